#include "analyzer/view/Navigation.h"

#include <algorithm>
#include <cstdint>

#include "analyzer/view/ViewMath.h"

namespace ruva::analyzer::view {

namespace {

int Length(const TAnalyzerState& s) { return s.ViewLast - s.ViewFirst + 1; }

void SetView(TAnalyzerState& s, int first, int last) {
  s.ViewFirst = static_cast<std::int16_t>(first);
  s.ViewLast = static_cast<std::int16_t>(last);
}

// Puts the window of length n at first, pushed back inside the buffer.
void ClampKeepingLength(TAnalyzerState& s, int first, int n) {
  if (first < 0) first = 0;
  int last = first + n - 1;
  if (last > kLastSample) {
    last = kLastSample;
    first = kLastSample - n + 1;
  }
  SetView(s, first, last);
}

void Redraw(TAnalyzerState& s, IViewHost& host) { RedrawView(s, host, s.ViewFirst, s.ViewLast); }

}  // namespace

bool HideReportPane(TAnalyzerState& s, IViewHost& host) {
  if (!host.ReportPaneVisible()) return false;
  host.HideReportPaneNow();
  // The uncovered chart is painted again from the state, as a repaint does:
  // a trigger point or clock chosen while the pane was shown shows now.
  Redraw(s, host);
  return true;
}

void CenterView(TAnalyzerState& s, IViewHost& host, int p) {
  const int n = Length(s);
  ClampKeepingLength(s, p - n / 2, n);
  Redraw(s, host);
}

void ZoomInClick(TAnalyzerState& s, IViewHost& host) {
  if (HideReportPane(s, host)) return;
  const int n = Length(s);
  if (n <= 16) return;
  const int q = n / 4;
  SetView(s, s.ViewFirst + q, s.ViewLast - q);
  Redraw(s, host);
}

void ZoomOutClick(TAnalyzerState& s, IViewHost& host) {
  if (HideReportPane(s, host)) return;
  const int n = Length(s);
  const int m = 2 * n;
  if (m >= 2 * kSampleCount) return;
  if (m > kSampleCount) {
    // 1025..2047 samples (only a loaded file holds such a window): the doubled
    // window does not fit, so show the whole buffer.
    SetView(s, 0, kLastSample);
  } else {
    int first = s.ViewFirst - m / 4;
    int last = s.ViewLast + m / 4;
    if (first < 0) {
      first = 0;
      last = m - 1;
    }
    if (last > kLastSample) {
      last = kLastSample;
      first = kSampleCount - m;
    }
    SetView(s, first, last);
  }
  Redraw(s, host);
}

void Button1Click(TAnalyzerState& s, IViewHost& host) {
  if (HideReportPane(s, host)) return;
  if (s.ViewFirst <= 0) return;
  const int n = Length(s);
  const int first = std::max(s.ViewFirst - n, 0);
  SetView(s, first, first + n - 1);
  Redraw(s, host);
}

void Button2Click(TAnalyzerState& s, IViewHost& host) {
  if (HideReportPane(s, host)) return;
  if (s.ViewFirst <= 0) return;
  const int q = Length(s) / 4;
  // A window under 4 samples has no quarter to move by; 4 * q would make it
  // empty, so it stays as it is.
  if (q > 0) {
    const int first = std::max(s.ViewFirst - q, 0);
    SetView(s, first, first + 4 * q - 1);
  }
  Redraw(s, host);
}

void Button4Click(TAnalyzerState& s, IViewHost& host) {
  if (HideReportPane(s, host)) return;
  if (s.ViewLast >= kLastSample) return;
  const int q = Length(s) / 4;
  if (q > 0) {  // see Button2Click
    const int last = std::min(s.ViewLast + q, kLastSample);
    SetView(s, last - 4 * q + 1, last);
  }
  Redraw(s, host);
}

void Button5Click(TAnalyzerState& s, IViewHost& host) {
  if (HideReportPane(s, host)) return;
  if (s.ViewLast >= kLastSample) return;
  const int n = Length(s);
  const int last = std::min(s.ViewLast + n, kLastSample);
  SetView(s, last - n + 1, last);
  Redraw(s, host);
}

void Button3Click(TAnalyzerState& s, IViewHost& host) {
  if (HideReportPane(s, host)) return;
  CenterView(s, host, s.PreTriggerOffset);
}

void Lab_C1PosClick(TAnalyzerState& s, IViewHost& host) {
  if (HideReportPane(s, host)) return;
  CenterView(s, host, s.Cursor1);
}

void Lab_C2PosClick(TAnalyzerState& s, IViewHost& host) {
  if (HideReportPane(s, host)) return;
  CenterView(s, host, s.Cursor2);
}

void PaintBox1MouseDown(TAnalyzerState& s, IViewHost& host, EMouseButton button, int x, int /*y*/) {
  if (button == EMouseButton::Middle) return;
  const int width = host.Chart().Width();
  if (width <= 0) return;  // no chart, no column to click on
  const int n = std::max(Length(s), 1);
  const double pps = static_cast<double>(width) / n;
  const int sample = s.ViewFirst + static_cast<int>(x / pps);  // truncates toward zero
  if (button == EMouseButton::Left)
    PlaceCursor1(s, host, sample, true);
  else
    PlaceCursor2(s, host, sample, true);
}

void PaintBox2MouseDown(TAnalyzerState& s, IViewHost& host, EMouseButton button, int x, int /*y*/) {
  if (button != EMouseButton::Left) return;
  const int w2 = host.Overview().Width();
  const int x1 = s.ViewFirst * w2 / kLastSample;
  const int x2 = s.ViewLast * w2 / kLastSample;
  if (x < x1 || x > x2) return;  // beside the bar: the view does not jump there
  s.DragActive = 1;
  s.DragLastX = static_cast<std::int16_t>(x);
}

void PaintBox2MouseMove(TAnalyzerState& s, IViewHost& host, int x, int y) {
  const ICanvas& strip = host.Overview();
  // Moves outside the strip arrive while the button is held; the next move
  // inside is measured from the last position inside.
  if (s.DragActive == 0 || strip.Width() <= 0 || x == s.DragLastX || x < 0 || x > strip.Width() ||
      y < 0 || y > strip.Height())
    return;
  const int old = s.ViewFirst;
  const int d = RoundHalfEven(static_cast<double>(kLastSample) / strip.Width() * (x - s.DragLastX));
  ClampKeepingLength(s, s.ViewFirst + d, Length(s));
  if (s.ViewFirst != old) Redraw(s, host);
  s.DragLastX = static_cast<std::int16_t>(x);
}

void PaintBox2MouseUp(TAnalyzerState& s) { s.DragActive = 0; }

void CheckBox2Click(TAnalyzerState& s, IViewHost& host) { Redraw(s, host); }

void ChartWheelZoom(TAnalyzerState& s, IViewHost& host, int x, bool zoomIn) {
  if (HideReportPane(s, host)) return;
  WheelZoomAt(s, host, x, host.Chart().Width(), zoomIn);
}

void WheelZoomAt(TAnalyzerState& s, IViewHost& host, int x, int width, bool zoomIn) {
  const int n = Length(s);
  if (width <= 0 || n <= 0) return;
  const int newLength = zoomIn ? n - 2 * (n / 4) : 2 * n;
  if (zoomIn ? n <= 16 : newLength >= 2 * kSampleCount) return;
  if (newLength > kSampleCount) {  // as ZoomOutClick: the doubled window does not fit
    SetView(s, 0, kLastSample);
  } else {
    x = std::clamp(x, 0, width - 1);
    // The sample under the pointer now, and the first sample that puts it
    // under the pointer again at the new scale.
    const int p = s.ViewFirst + static_cast<int>(x / (static_cast<double>(width) / n));
    const int offset = static_cast<int>(x / (static_cast<double>(width) / newLength));
    ClampKeepingLength(s, p - offset, newLength);
  }
  Redraw(s, host);
}

void PanViewTo(TAnalyzerState& s, IViewHost& host, int first) {
  const TSampleRange v = SafeView(s);
  const int before = s.ViewFirst;
  ClampKeepingLength(s, first, v.Length());
  if (s.ViewFirst != before || v.first != before) Redraw(s, host);
}

void ShowRange(TAnalyzerState& s, IViewHost& host, int a, int b) {
  int first = ClampSample(std::min(a, b));
  int last = ClampSample(std::max(a, b));
  constexpr int kShortest = 16;  // as far as "Z+" goes
  if (last - first + 1 < kShortest) {
    first = (first + last) / 2 - kShortest / 2;
    last = first + kShortest - 1;
    ClampKeepingLength(s, first, kShortest);
  } else {
    SetView(s, first, last);
  }
  Redraw(s, host);
}

void ChartWheelScroll(TAnalyzerState& s, IViewHost& host, bool right) {
  right ? Button4Click(s, host) : Button2Click(s, host);
}

void FormKeyDown(TAnalyzerState& s, IViewHost& host, int& key, TShiftState shift) {
  // The visible report pane gets every key, to scroll its text.
  if (host.ReportPaneVisible()) return;
  const int d = s.ViewLast - s.ViewFirst;
  const int step = shift.ctrl && !shift.shift && !shift.alt ? 16 : 1;
  switch (key) {
    case kVkPrior: {
      const int first = std::max(s.ViewFirst - step, 0);
      SetView(s, first, first + d);
      break;
    }
    case kVkNext: {
      const int last = std::min(s.ViewLast + step, kLastSample);
      SetView(s, last - d, last);
      break;
    }
    case kVkHome:
      SetView(s, 0, d);
      break;
    case kVkEnd:
      SetView(s, kLastSample - d, kLastSample);
      break;
    default:
      return;
  }
  Redraw(s, host);
  key = 0;
}

}  // namespace ruva::analyzer::view
