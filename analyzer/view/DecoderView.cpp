#include "analyzer/view/DecoderView.h"

#include <algorithm>
#include <cstdio>

#include "analyzer/view/Diagram.h"

namespace ruva::analyzer::view {

namespace {

TRgb Darker(TRgb c) {
  return {static_cast<std::uint8_t>(c.r * 3 / 5), static_cast<std::uint8_t>(c.g * 3 / 5),
          static_cast<std::uint8_t>(c.b * 3 / 5)};
}

std::string RowLabel(const TDecoderTrack& t, const TAnnotationRow& r) {
  std::string label = t.name + " " + r.name;
  const std::size_t fits = (kLabelWidth - 4) / TextAdvance(1);
  if (label.size() > fits) label.resize(fits);
  return label;
}

void DrawTrace(const TAnalyzerState& s, const TDecoderViewLayout& l, ICanvas& c, int k,
               int channel) {
  const int scale = l.Scale();
  const int yHigh = l.TraceTop(k) + (kTracePitch - kSwing) / 2 * scale;
  const int yLow = yHigh + kSwing * scale;
  const int left = l.PlotLeft();
  const int right = l.Width();
  c.DrawText(2 * scale, yHigh + (kSwing * scale - TextHeight(scale)) / 2 + scale,
             l.TraceLabel(channel), kLabelColour, scale);
  c.SetPen(kGrey, 1, EPenStyle::Solid, EPenMode::Copy);
  c.MoveTo(left, yLow);
  c.LineTo(right, yLow);
  c.MoveTo(left, yHigh);
  c.LineTo(right, yHigh);
  c.SetPen(kYellow, scale, EPenStyle::Solid, EPenMode::Copy);
  const TSampleRange view = l.View();
  const auto mask = static_cast<std::uint8_t>(1u << channel);
  bool prev = false;
  for (int i = view.first; i <= view.last; ++i) {
    const bool level = (s.Samples[static_cast<std::size_t>(i)] & mask) != 0;
    const int y = level ? yHigh : yLow;
    const int x = l.XOfSample(i);
    if (i == view.first)
      c.MoveTo(x, y);
    else if (level != prev)
      c.LineTo(x, y);
    // Runs of equal samples draw as one line at the run's end.
    if (i == view.last || ((s.Samples[static_cast<std::size_t>(i + 1)] & mask) != 0) != level)
      c.LineTo(l.XOfSample(i + 1), y);
    prev = level;
  }
}

void DrawBox(const TAnnotation& a, const TDecoderViewLayout& l, ICanvas& c, int top) {
  const int scale = l.Scale();
  const int x0 = std::max(l.XOfSample(a.start), l.PlotLeft());
  // A box narrower than a pixel still gets one.
  const int x1 = std::min(std::max(l.XOfSample(a.end + 1), x0 + 1), l.Width());
  if (x1 <= x0) return;
  const TRgb fill = ClassColour(a.annotationClass);
  const int h = kRowHeight * scale;
  if (x1 - x0 < 3) {
    c.SetBrush(fill);
    c.FillRect(x0, top, x1, top + h);
    return;
  }
  c.SetBrush(Darker(fill));
  c.FillRect(x0, top, x1, top + h);
  c.SetBrush(fill);
  c.FillRect(x0 + 1, top + 1, x1 - 1, top + h - 1);
  const int inner = x1 - x0 - 2;
  const int textTop = top + (h - TextHeight(scale)) / 2 + scale / 2 + 1;
  if (const std::string* text = FittingText(a, x1 - x0, scale)) {
    const int x = x0 + (x1 - x0 - TextWidth(text->size(), scale)) / 2;
    c.DrawText(x, textTop, *text, kTextColour, scale);
  } else if (inner >= 2 * scale + 2) {
    const int cx = x0 + (x1 - x0) / 2 - scale;
    const int cy = top + h / 2 - scale;
    c.SetBrush(kTextColour);
    c.FillRect(cx, cy, cx + 2 * scale, cy + 2 * scale);
  }
}

void DrawBand(const TDecoderViewLayout& l, ICanvas& c, int p, TRgb colour, int top, int bottom) {
  const TSampleRange view = l.View();
  if (p < view.first || p > view.last) return;
  c.SetPen(colour, 1, EPenStyle::Solid, EPenMode::Xor);
  const int x = l.XOfSample(p);
  const int width = l.XOfSample(p + 1) - x;
  int k = width > 2 ? 1 : 0;
  do {
    c.MoveTo(x + k, top);
    c.LineTo(x + k, bottom);
    k += 2;
  } while (k < width);
}

}  // namespace

TDecoderViewLayout::TDecoderViewLayout(const TAnalyzerState& s, const TAnnotationModel& m,
                                       TDecoderViewStyle style, int width)
    : m_scale(std::max(style.scale, 1)),
      m_width(width),
      m_view(SafeView(s)),
      m_traceNames(style.traceNames ? *style.traceNames : std::array<std::string, 8>{}) {
  bool used[8] = {};
  for (const TDecoderTrack& t : m)
    for (int ch : t.channels)
      if (ch >= 0 && ch < 8) used[ch] = true;
  for (int ch = 0; ch < 8; ++ch)
    if (style.allChannels || used[ch]) m_channels.push_back(ch);
  for (int t = 0; t < static_cast<int>(m.size()); ++t)
    for (int r = 0; r < static_cast<int>(m[t].rows.size()); ++r) m_rows.emplace_back(t, r);
}

int TDecoderViewLayout::RowTop(int k) const {
  return TraceTop(static_cast<int>(m_channels.size())) + (kRowPitch - kRowHeight) * m_scale +
         k * kRowPitch * m_scale;
}

std::string TDecoderViewLayout::TraceLabel(int channel) const {
  std::string label = m_traceNames[static_cast<std::size_t>(channel & 7)];
  if (label.empty()) return "CH" + std::to_string(channel);
  const std::size_t fits = (kLabelWidth - 4) / TextAdvance(1);
  if (label.size() <= fits) return label;
  // Cut at a character's start, not inside its UTF-8 bytes.
  std::size_t cut = fits;
  while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
  label.resize(cut);
  return label;
}

int TDecoderViewLayout::XOfSample(int i) const {
  const long long plot = std::max(m_width - PlotLeft(), 1);
  return PlotLeft() + static_cast<int>(plot * (i - m_view.first) / m_view.Length());
}

int TDecoderViewLayout::SampleAt(int x) const {
  const long long plot = std::max(m_width - PlotLeft(), 1);
  const long long offset = std::max(x - PlotLeft(), 0);
  // The largest i whose left edge is at or before x.
  long long i = m_view.first + offset * m_view.Length() / plot;
  while (i > m_view.first && XOfSample(static_cast<int>(i)) > x) --i;
  while (i < m_view.last && XOfSample(static_cast<int>(i + 1)) <= x) ++i;
  return std::clamp(static_cast<int>(i), m_view.first, m_view.last);
}

std::optional<TAnnotationRef> TDecoderViewLayout::BoxAt(const TAnnotationModel& m, int x,
                                                        int y) const {
  if (x < PlotLeft()) return std::nullopt;
  for (int k = 0; k < RowCount(); ++k) {
    if (y < RowTop(k) || y >= RowTop(k) + kRowHeight * m_scale) continue;
    const auto [t, r] = RowOf(k);
    const auto& boxes = m[static_cast<std::size_t>(t)].rows[static_cast<std::size_t>(r)].boxes;
    const int sample = SampleAt(x);
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
      const TAnnotation& a = boxes[static_cast<std::size_t>(i)];
      // Narrow boxes are at least one pixel wide: test by pixels too.
      const int x0 = XOfSample(a.start);
      const int x1 = std::max(XOfSample(a.end + 1), x0 + 1);
      if ((a.start <= sample && sample <= a.end) || (x0 <= x && x < x1))
        return TAnnotationRef{t, r, i};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

const std::string* FittingText(const TAnnotation& a, int width, int scale) {
  // Two border pixels and a dot's width of air on each side.
  const int room = width - 2 - 2 * std::max(scale, 1);
  const std::string* best = nullptr;
  for (const std::string& t : a.texts)
    if (TextWidth(t.size(), scale) <= room && (!best || t.size() > best->size())) best = &t;
  return best;
}

void DrawDecoderView(const TAnalyzerState& s, const TAnnotationModel& m,
                     const TDecoderViewLayout& l, ICanvas& c) {
  const int scale = l.Scale();
  c.SetBrush(kViewBackground);
  c.FillRect(0, 0, c.Width(), c.Height());
  const TSampleRange view = l.View();
  const int textTop = (kRulerHeight * scale - TextHeight(scale)) / 2 + scale;
  c.DrawText(l.PlotLeft(), textTop, std::to_string(view.first), kLabelColour, scale);
  const std::string lastText = std::to_string(view.last);
  c.DrawText(l.Width() - TextWidth(lastText.size(), scale) - 2 * scale, textTop, lastText,
             kLabelColour, scale);

  for (int k = 0; k < static_cast<int>(l.Channels().size()); ++k)
    DrawTrace(s, l, c, k, l.Channels()[static_cast<std::size_t>(k)]);

  for (int k = 0; k < l.RowCount(); ++k) {
    const auto [t, r] = l.RowOf(k);
    const TDecoderTrack& track = m[static_cast<std::size_t>(t)];
    const TAnnotationRow& row = track.rows[static_cast<std::size_t>(r)];
    const int top = l.RowTop(k);
    if (top >= c.Height()) break;
    c.DrawText(2 * scale, top + (kRowHeight * scale - TextHeight(scale)) / 2 + scale,
               RowLabel(track, row), kLabelColour, scale);
    // Boxes are ordered by start; a long one may reach in from far left.
    for (const TAnnotation& a : row.boxes) {
      if (a.start > view.last) break;
      if (a.end >= view.first) DrawBox(a, l, c, top);
    }
  }

  const int top = l.TraceTop(0);
  const int bottom = std::min(l.NaturalHeight(), c.Height());
  DrawBand(l, c, s.Cursor1, kCyan, top, bottom);
  DrawBand(l, c, s.Cursor2, kGreen, top, bottom);
  DrawBand(l, c, s.PreTriggerOffset, kRed, top, bottom);
}

std::string SampleTimeText(const TAnalyzerState& s, long long samples) {
  if (!HasSampleTime(ModeOf(s)) || s.SampleTime <= 0) return {};
  const long long us = samples * s.SampleTime;
  char text[32];
  if (us < 1000 && us > -1000)
    std::snprintf(text, sizeof text, "%lld us", us);
  else
    std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(us) / 1000.0);
  return text;
}

}  // namespace ruva::analyzer::view
