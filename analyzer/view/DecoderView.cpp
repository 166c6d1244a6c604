/*
 * Lays out the decoder view, draws it on a canvas and finds the sample, box, channel or name under
 * a point. A TDecoderViewLayout is built first from the state, the model and a style; it fixes the
 * visible samples, the shown channels and the shown rows. Drawing and hit tests take their
 * geometry from it, so a point is matched against what was painted. Its rows are index pairs into
 * the model, so later calls need that model with its rows unchanged. DrawDecoderView paints traces
 * and boxes, then the XOR bands, then the ruler over whatever has scrolled up.
 */
#include "analyzer/view/DecoderView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analyzer/view/Diagram.h"

namespace ruva::analyzer::view {

namespace {

// The products are computed as int, so they do not wrap at 255 before the division: 200 becomes
// 600, then 120.
TRgb Darker(TRgb c) {
  return {static_cast<std::uint8_t>(c.r * 3 / 5), static_cast<std::uint8_t>(c.g * 3 / 5),
          static_cast<std::uint8_t>(c.b * 3 / 5)};
}

// A baseline that centres capitals of size px on the middle of top..top+h.
int CentredBaseline(int top, int h, double px) {
  // With h 18 and px 11 this is 9 + 3.96 + 0.5, cut to 13 pixels below top.
  return top + static_cast<int>(h / 2.0 + px * 0.36 + 0.5);
}

void DrawTrace(const TAnalyzerState& s, const TDecoderViewLayout& l, ICanvas& c, int k,
               int channel) {
  // At scale 1 the swing of 14 sits in the pitch of 24 with 5 pixels above and 5 below.
  const int yHigh = l.TraceTop(k) + l.Px((kTracePitch - kSwing) / 2.0);
  const int yLow = yHigh + l.Px(kSwing);
  // A trace partly under the ruler is still drawn whole; the ruler, painted later, covers the
  // excess.
  if (yLow < l.RulerBottom() || yHigh >= c.Height()) return;
  const int left = l.PlotLeft();
  const int right = l.Width();
  const double px = kLabelPx * l.Scale();
  c.DrawLabel(l.Px(4), CentredBaseline(yHigh, yLow - yHigh, px),
              Elided(c, ChannelName(l.Style(), channel), px, left - l.Px(8)), kLabelColour, px);
  c.SetPen(kGrey, 1, EPenStyle::Solid, EPenMode::Copy);
  c.MoveTo(left, yLow);
  c.LineTo(right, yLow);
  c.MoveTo(left, yHigh);
  c.LineTo(right, yHigh);
  c.SetPen(kYellow, l.Scale() >= 1.5 ? 2 : 1, EPenStyle::Solid, EPenMode::Copy);
  const TSampleRange view = l.View();
  const auto mask = static_cast<std::uint8_t>(1u << channel);
  // The start value does not matter: the first sample moves the pen and is never compared with
  // prev.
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

// The caller must leave out boxes that end before the view: the one-pixel minimum would put such a
// box at the plot's left edge. A box starting right of the canvas ends up with x1 <= x0 and is
// dropped.
void DrawBox(const TAnnotation& a, int decoder, const TDecoderViewLayout& l, ICanvas& c, int top,
             bool marked) {
  const int x0 = std::max(l.XOfSample(a.start), l.PlotLeft());
  // A box narrower than a pixel still gets one.
  const int x1 = std::min(std::max(l.XOfSample(a.end + 1), x0 + 1), l.Width());
  if (x1 <= x0) return;
  const TRgb fill = ClassColour(decoder, a.annotationClass);
  const int h = l.RowHeight();
  // The frame is a larger rectangle painted first; the box then covers its middle and leaves two
  // pixels showing on each side.
  if (marked) {
    c.SetBrush(kMarkColour);
    c.FillRect(x0 - 2, top - 2, x1 + 2, top + h + 2);
  }
  // At one or two pixels the inner fill below would be empty and just the darker border would
  // show, so the class colour fills the whole width.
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
  const double px = kBoxPx * l.Scale();
  if (const std::string* text = FittingText(a, x1 - x0, c, l.Scale())) {
    const int x = x0 + (x1 - x0 - c.LabelWidth(*text, px)) / 2;
    c.DrawLabel(x, CentredBaseline(top, h, px), *text, kTextColour, px);
  } else if (const int side = std::max(l.Px(2), 2); inner >= side + 2) {
    const int cx = x0 + (x1 - x0 - side) / 2;
    const int cy = top + (h - side) / 2;
    c.SetBrush(kTextColour);
    c.FillRect(cx, cy, cx + side, cy + side);
  }
}

// Fills the sample's width with vertical lines two pixels apart, so what lies beneath stays
// readable. A sample 10 pixels wide gets lines at 1, 3, 5, 7 and 9. The loop body runs before its
// test, so a sample narrower than a pixel still gets one line.
void DrawBand(const TDecoderViewLayout& l, ICanvas& c, int p, TRgb colour, int top, int bottom) {
  const TSampleRange view = l.View();
  if (p < view.first || p > view.last || bottom <= top) return;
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

// The longest prefix of text, cut between UTF-8 characters, that with "…"
// takes at most room pixels.
std::string ElideFit(const ICanvas& c, const std::string& text, double px, int room) {
  static const std::string kEllipsis = "\xE2\x80\xA6";
  // Byte offsets at which a character starts, leaving out 0. The full length is not among them, so
  // the uncut text is never a candidate here.
  std::vector<std::size_t> cuts;
  for (std::size_t i = 1; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  std::size_t lo = 0, hi = cuts.size();  // cuts[0..lo) fit
  while (lo < hi) {
    // Rounding up makes mid at least lo + 1, so the loop advances even when hi is lo + 1. The
    // search relies on a longer prefix not measuring narrower than a shorter one.
    const std::size_t mid = (lo + hi + 1) / 2;
    if (c.LabelWidth(text.substr(0, cuts[mid - 1]) + kEllipsis, px) <= room)
      lo = mid;
    else
      hi = mid - 1;
  }
  // When no prefix fits, the ellipsis is returned alone, even if it is itself wider than room.
  return (lo == 0 ? std::string() : text.substr(0, cuts[lo - 1])) + kEllipsis;
}

// 1, 2 or 5 times a power of ten: the smallest at least v.
double NiceStep(double v, int& mantissa) {
  const double p = std::pow(10.0, std::floor(std::log10(v)));
  for (int m : {1, 2, 5, 10})
    if (m * p >= v * (1 - 1e-9)) {
      mantissa = m == 10 ? 1 : m;
      return m * p;
    }
  mantissa = 1;
  return 10 * p;
}

// value, step and largest (the view's far end) in µs; one unit for the
// whole ruler, picked by the largest time it shows, so that labels read alike.
std::string TickLabel(double value, double step, double largest, bool timed) {
  char text[48];
  if (!timed) {
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  double div = 1;
  const char* unit = "\xC2\xB5s";
  if (largest >= 1e6) {
    div = 1e6;
    unit = "s";
  } else if (largest >= 1e3) {
    div = 1e3;
    unit = "ms";
  }
  // Enough decimals to tell neighbouring labels apart: a step of 200 µs shown in ms is 0.2, whose
  // negated logarithm 0.7 rounds up to one decimal. The 1e-9 keeps an exact power of ten from
  // gaining a digit through rounding.
  const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step / div) - 1e-9)));
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value / div, unit);
  return text;
}

}  // namespace

// The key carries no index, so two decoders of the same name share keys and their equally named
// rows are switched off together.
std::string RowKey(const TDecoderTrack& t, const TAnnotationRow& r) {
  return t.name + " " + r.name;
}

std::string ChannelName(const TDecoderViewStyle& style, int channel) {
  if (channel >= 0 && channel < static_cast<int>(style.channelNames.size()) &&
      !style.channelNames[static_cast<std::size_t>(channel)].empty())
    return style.channelNames[static_cast<std::size_t>(channel)];
  return "CH" + std::to_string(channel);
}

TDecoderViewLayout::TDecoderViewLayout(const TAnalyzerState& s, const TAnnotationModel& m,
                                       TDecoderViewStyle style, int width)
    : m_style(std::move(style)), m_width(width), m_view(SafeView(s)) {
  // Written as a negation so that a NaN scale also becomes 1.
  if (!(m_style.scale >= 1)) m_style.scale = 1;
  // The inner max keeps the upper bound from falling below 40 on a narrow view; std::clamp
  // requires ordered bounds.
  m_style.labelWidth = std::clamp(m_style.labelWidth, 40, std::max(40, width / 2));
  m_style.scrollY = std::max(m_style.scrollY, 0);
  // Flags instead of a list: a channel read by several decoders gets one trace, and traces come
  // out in ascending order whatever the decoders' wiring order.
  bool used[8] = {};
  for (const TDecoderTrack& t : m)
    for (int ch : t.channels)
      if (ch >= 0 && ch < 8) used[ch] = true;
  for (int ch = 0; ch < 8; ++ch)
    if (m_style.allChannels || used[ch]) m_channels.push_back(ch);
  const auto& hidden = m_style.hiddenRows;
  for (int t = 0; t < static_cast<int>(m.size()); ++t)
    for (int r = 0; r < static_cast<int>(m[t].rows.size()); ++r) {
      const TAnnotationRow& row = m[t].rows[r];
      if (!m_style.allRows && row.boxes.empty()) continue;
      // Applies with allRows too: a row switched off stays hidden.
      if (std::find(hidden.begin(), hidden.end(), RowKey(m[t], row)) != hidden.end()) continue;
      m_rows.emplace_back(t, r);
    }
}

// The offset is summed before scaling, so rounding errors do not add up from row to row. With two
// channels at scale 1, unscrolled, the first row is at 26 + 48 + 2 = 76 and the next at 96. k may
// equal RowCount(), as NaturalHeight uses it.
int TDecoderViewLayout::RowTop(int k) const {
  return RulerBottom() - m_style.scrollY +
         Px(static_cast<int>(m_channels.size()) * kTracePitch + (kRowPitch - kRowHeight) +
            k * kRowPitch);
}

// Multiplies before dividing, in long long, so neighbouring samples share an edge without gaps or
// drift. With a plot of 1000 pixels and a view length of 300, successive samples start at 0, 3, 6
// and 10 from PlotLeft().
int TDecoderViewLayout::XOfSample(int i) const {
  const long long plot = std::max(m_width - PlotLeft(), 1);
  return PlotLeft() + static_cast<int>(plot * (i - m_view.first) / m_view.Length());
}

// Inverts XOfSample by an estimate, then corrects it, since both divisions round down. With 1000
// pixels for 300 samples, offset 3 estimates sample 0, but sample 1 already starts at 3, so the
// second loop moves on to it. Where several samples start on one pixel, the last of them is
// returned.
int TDecoderViewLayout::SampleAt(int x) const {
  const long long plot = std::max(m_width - PlotLeft(), 1);
  const long long offset = std::max(x - PlotLeft(), 0);
  // The largest i whose left edge is at or before x.
  long long i = m_view.first + offset * m_view.Length() / plot;
  while (i > m_view.first && XOfSample(static_cast<int>(i)) > x) --i;
  while (i < m_view.last && XOfSample(static_cast<int>(i + 1)) <= x) ++i;
  return std::clamp(static_cast<int>(i), m_view.first, m_view.last);
}

// Rows do not overlap, so the search ends with the first row that contains y. If several boxes
// cover the same pixel, the lowest index wins.
std::optional<TAnnotationRef> TDecoderViewLayout::BoxAt(const TAnnotationModel& m, int x,
                                                        int y) const {
  if (x < PlotLeft() || y < RulerBottom()) return std::nullopt;
  for (int k = 0; k < RowCount(); ++k) {
    if (y < RowTop(k) || y >= RowTop(k) + RowHeight()) continue;
    const auto [t, r] = RowOf(k);
    const auto& boxes = m[static_cast<std::size_t>(t)].rows[static_cast<std::size_t>(r)].boxes;
    const int sample = SampleAt(x);
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
      const TAnnotation& a = boxes[static_cast<std::size_t>(i)];
      // Narrow boxes are at least one pixel wide: test by pixels too.
      const int x0 = XOfSample(a.start);
      const int x1 = std::max(XOfSample(a.end + 1), x0 + 1);
      // The sample test alone would miss boxes when many samples share a pixel, because SampleAt
      // returns just one of them.
      if ((a.start <= sample && sample <= a.end) || (x0 <= x && x < x1))
        return TAnnotationRef{t, r, i};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// Returns the names uncut, in the order of Channels() and then of the shown rows.
std::vector<std::string> TDecoderViewLayout::Labels(const TAnnotationModel& m) const {
  std::vector<std::string> labels;
  for (int ch : m_channels) labels.push_back(ChannelName(m_style, ch));
  for (const auto& [t, r] : m_rows)
    labels.push_back(
        RowKey(m[static_cast<std::size_t>(t)], m[static_cast<std::size_t>(t)].rows[r]));
  return labels;
}

// The whole pitch counts, including the space above and below the swing.
std::optional<int> TDecoderViewLayout::ChannelAt(int y) const {
  if (y < RulerBottom()) return std::nullopt;
  for (int k = 0; k < static_cast<int>(m_channels.size()); ++k)
    if (y >= TraceTop(k) && y < TraceTop(k + 1)) return m_channels[static_cast<std::size_t>(k)];
  return std::nullopt;
}

std::optional<std::string> TDecoderViewLayout::LabelAt(const TAnnotationModel& m, int x,
                                                       int y) const {
  if (x < 0 || x >= PlotLeft()) return std::nullopt;
  if (const auto ch = ChannelAt(y)) return ChannelName(m_style, *ch);
  for (int k = 0; k < RowCount(); ++k)
    if (y >= RowTop(k) && y < RowTop(k) + RowHeight()) {
      const auto [t, r] = RowOf(k);
      return RowKey(m[static_cast<std::size_t>(t)], m[static_cast<std::size_t>(t)].rows[r]);
    }
  return std::nullopt;
}

// Length is compared in bytes, and of equally long texts the first that fits wins. The pointer
// refers into a.texts, so it is valid only as long as the annotation's texts stay unchanged.
const std::string* FittingText(const TAnnotation& a, int width, const ICanvas& c, double scale) {
  const double px = kBoxPx * std::max(scale, 1.0);
  // Two border pixels and some air on each side.
  const int room = width - 2 - 2 * static_cast<int>(2 * std::max(scale, 1.0));
  const std::string* best = nullptr;
  for (const std::string& t : a.texts) {
    if (best && t.size() <= best->size()) continue;
    // No font draws a character narrower than a quarter of its size: most
    // texts of narrow boxes are passed over without measuring.
    if (0.25 * px * static_cast<double>(t.size()) > room) continue;
    if (c.LabelWidth(t, px) <= room) best = &t;
  }
  return best;
}

std::string Elided(const ICanvas& c, const std::string& text, double px, int room) {
  // The whole text must be tried first, as ElideFit always appends an ellipsis.
  if (c.LabelWidth(text, px) <= room) return text;
  return ElideFit(c, text, px, room);
}

std::vector<TRulerTick> RulerTicks(const TAnalyzerState& s, const TDecoderViewLayout& l) {
  return RulerTicks(s, l.View(), l.PlotLeft(), l.Width() - l.PlotLeft(), l.Scale());
}

void DrawRulerBand(const TAnalyzerState& s, const std::vector<TRulerTick>& ticks, int top,
                   int height, int plotLeft, double scale, bool below, ICanvas& c) {
  const auto px = [scale](double v) { return static_cast<int>(v * scale + 0.5); };
  const int bottom = top + height;
  c.SetBrush(kRulerBackground);
  c.FillRect(0, top, c.Width(), bottom);
  const double size = kLabelPx * scale;
  // Must match the test in RulerTicks, or the name at the left would contradict the tick labels.
  const bool timed = HasSampleTime(ModeOf(s)) && s.SampleTime > 0;
  // The edge the ticks stand on, and the labels' baseline beyond them.
  const int edge = below ? top : bottom;
  const int direction = below ? 1 : -1;
  const int baseline = below ? top + px(20) : bottom - px(10);
  c.DrawLabel(px(4), below ? baseline : bottom - px(9), timed ? "time" : "sample", kLabelColour,
              size);
  c.SetPen(kLabelColour, 1, EPenStyle::Solid, EPenMode::Copy);
  int labelEnd = plotLeft;  // labels never overlap
  // Ticks must come in ascending x, because labelEnd only moves right. A tick whose label is
  // dropped keeps its line.
  for (const TRulerTick& t : ticks) {
    c.MoveTo(t.x, edge);
    c.LineTo(t.x, edge + direction * px(t.major ? 7 : 3));
    if (t.label.empty()) continue;
    const int w = c.LabelWidth(t.label, size);
    // Centred over the tick, pushed inside at the plot's ends.
    const int x = std::min(std::max(t.x - w / 2, labelEnd), c.Width() - 2 - w);
    // Drops a label that was pushed off its own tick or back into the previous one. With plotLeft
    // 150, a label 40 wide for a tick at 160 moves from 140 to 150, still covers its tick and is
    // drawn.
    if (x > t.x || x + w < t.x || x < labelEnd) continue;
    c.DrawLabel(x, baseline, t.label, kLabelColour, size);
    labelEnd = x + w + px(6);
  }
  c.SetPen(kGrey, 1, EPenStyle::Solid, EPenMode::Copy);
  c.MoveTo(0, below ? top : bottom - 1);
  c.LineTo(c.Width(), below ? top : bottom - 1);
}

// A plot of 1000 pixels for 500 samples of 10 µs has 0.2 pixels per µs; 100 pixels are then 500
// µs, so the step is 500 with a minor tick every 100 µs, or 20 pixels.
std::vector<TRulerTick> RulerTicks(const TAnalyzerState& s, TSampleRange view, int plotLeft,
                                   int width, double scale) {
  const bool timed = HasSampleTime(ModeOf(s)) && s.SampleTime > 0;
  const double perSample = timed ? s.SampleTime : 1.0;  // µs or samples
  const double plot = std::max(width, 1);
  const double pxPerUnit = plot / (view.Length() * perSample);
  // Sample numbers step by whole samples.
  int mantissa = 1;
  const double step =
      std::max(NiceStep(100 * std::max(scale, 1.0) / pxPerUnit, mantissa), timed ? 0.0 : 1.0);
  // Four parts of a 2 and five of a 1 or 5 keep the minor ticks on round values. For sample
  // numbers a step of 2 would give halves, so minors drops to 2.
  int minors = mantissa == 2 ? 4 : 5;
  if (!timed && step / minors < 1) minors = static_cast<int>(step);
  const double minor = step / minors;
  const double firstUnit = view.first * perSample;
  const double lastUnit = (view.last + 1) * perSample;
  std::vector<TRulerTick> ticks;
  // Counts multiples of minor from sample 0, not from the view's start, so ticks keep round values
  // as the view moves, and multiplying by k avoids accumulated rounding.
  for (long long k = static_cast<long long>(std::ceil(firstUnit / minor - 1e-9));
       k * minor <= lastUnit + 1e-9; ++k) {
    const double u = k * minor;
    const int x = plotLeft + static_cast<int>(std::floor((u - firstUnit) * pxPerUnit));
    if (x >= plotLeft + width) break;
    const bool major = k % minors == 0;
    ticks.push_back({x, major, major ? TickLabel(u, step, lastUnit, timed) : std::string()});
  }
  return ticks;
}

void DrawDecoderView(const TAnalyzerState& s, const TAnnotationModel& m,
                     const TDecoderViewLayout& l, ICanvas& c) {
  c.SetBrush(kViewBackground);
  c.FillRect(0, 0, c.Width(), c.Height());
  const TSampleRange view = l.View();

  for (int k = 0; k < static_cast<int>(l.Channels().size()); ++k)
    DrawTrace(s, l, c, k, l.Channels()[static_cast<std::size_t>(k)]);

  const double px = kLabelPx * l.Scale();
  const auto& marked = l.Style().marked;
  for (int k = 0; k < l.RowCount(); ++k) {
    const auto [t, r] = l.RowOf(k);
    const TDecoderTrack& track = m[static_cast<std::size_t>(t)];
    const TAnnotationRow& row = track.rows[static_cast<std::size_t>(r)];
    const int top = l.RowTop(k);
    // Row tops increase with k, so no later row can be visible either.
    if (top >= c.Height()) break;
    if (top + l.RowHeight() < l.RulerBottom()) continue;
    c.DrawLabel(l.Px(4), CentredBaseline(top, l.RowHeight(), px),
                Elided(c, RowKey(track, row), px, l.PlotLeft() - l.Px(8)), kLabelColour, px);
    // Boxes are ordered by start; a long one may reach in from far left.
    for (int i = 0; i < static_cast<int>(row.boxes.size()); ++i) {
      const TAnnotation& a = row.boxes[static_cast<std::size_t>(i)];
      if (a.start > view.last) break;
      const bool isMarked = marked && marked->track == t && marked->row == r && marked->index == i;
      if (a.end >= view.first) DrawBox(a, t, l, c, top, isMarked);
    }
  }

  // NaturalHeight() is unscrolled, hence the subtraction. The bands come after traces and boxes
  // because XOR changes the pixels already there; an opaque fill afterwards would wipe them out.
  const int top = std::max(l.TraceTop(0), l.RulerBottom());
  const int bottom = std::min(l.NaturalHeight() - l.Style().scrollY, c.Height());
  DrawBand(l, c, s.Cursor1, kCyan, top, bottom);
  DrawBand(l, c, s.Cursor2, kGreen, top, bottom);
  DrawBand(l, c, s.PreTriggerOffset, kRed, top, bottom);
  // Last, so that what scrolled up is hidden under it.
  DrawRulerBand(s, RulerTicks(s, l), 0, l.RulerBottom(), l.PlotLeft(), l.Scale(), false, c);
}

namespace {

// The product is taken in long long. With a period of 10, 99 samples give "990 us" and 100 give
// "1.000 ms"; negative distances keep their sign.
std::string TimeText(std::int32_t periodUs, long long samples) {
  if (periodUs <= 0) return {};
  const long long us = samples * periodUs;
  char text[32];
  if (us < 1000 && us > -1000)
    std::snprintf(text, sizeof text, "%lld us", us);
  else
    std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(us) / 1000.0);
  return text;
}

}  // namespace

// A mode without a sample time passes a period of 0, which TimeText turns into an empty string.
std::string SampleTimeText(const TAnalyzerState& s, long long samples) {
  return TimeText(HasSampleTime(ModeOf(s)) ? s.SampleTime : 0, samples);
}

std::string SampleTimeText(const TCapture& c, long long samples) {
  return TimeText(SamplePeriodUs(c), samples);
}

}  // namespace ruva::analyzer::view
