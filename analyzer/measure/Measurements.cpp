/*
 * Measures edges, period, duty and pulse lengths of the eight channels between two cursors and
 * lays them out as a text report. MeasureChannels works purely in samples; MeasureReport calls it
 * and converts its results to microseconds, milliseconds or plain sample counts with the unit
 * chosen by UnitOf. The cursors may come in either order, are clamped to the buffer, and both
 * belong to the range. The text helpers keep the columns of the two tables aligned.
 */
#include "analyzer/measure/Measurements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/HertzText.h"

namespace ruva::analyzer::measure {

namespace {

// One sample's duration in the unit the read-outs use, and that unit.
struct TUnit {
  double perSample;
  std::string name;     // "us", "ms"; "samples" when samples are counted
  double microseconds;  // of one unit; 0 when samples are counted
};

// SampleTime counts microseconds; from 1000 on the read-outs turn to milliseconds, so 2500 gives
// 2.5 ms per sample.
TUnit UnitOf(const TAnalyzerState& s) {
  if (!HasSampleTime(ModeOf(s))) return {1, "samples", 0};
  if (s.SampleTime < 1000) return {static_cast<double>(s.SampleTime), "us", 1};
  return {s.SampleTime / 1000.0, "ms", 1000};
}

std::string Number(double v) {
  char buf[32];
  // The tolerance absorbs rounding from the division to milliseconds, so whole values print
  // without a decimal.
  if (std::fabs(v - std::round(v)) < 1e-9)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The period must not be zero; EdgeRow passes one only after two rises, which lie at least two
// samples apart. A period of 2.5 ms gives 1e6 / (2.5 * 1000) = 400 Hz, and one of 8 samples gives
// 0.125/Sp.
std::string Frequency(double periodUnits, const TUnit& u) {
  char buf[32];
  if (u.microseconds == 0) {  // cycles per sample
    std::snprintf(buf, sizeof buf, "%.4g/Sp", 1.0 / periodUnits);
    return buf;
  }
  return HertzText(1e6 / (periodUnits * u.microseconds), "");
}

// Right-aligned in `width` columns.
std::string Cell(const std::string& text, std::size_t width) {
  // Text as wide as the column or wider still gets one blank ahead: the row shifts, but
  // neighbouring values do not run together.
  return text.size() < width ? std::string(width - text.size(), ' ') + text : " " + text;
}

std::string Left(const std::string& text, std::size_t width) {
  return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// Over a group of columns: centred, the odd blank on the left.
std::string Centred(const std::string& text, std::size_t width) {
  // The text must not be longer than the width, as the subtraction is unsigned. "HIGH" in 25
  // columns gets 10 blanks on the right and 11 on the left.
  const std::size_t right = (width - text.size()) / 2;
  return Cell(text + std::string(right, ' '), width);
}

std::string ChannelName(int ch) { return "CH " + std::to_string(ch); }

void Widen(std::optional<TPulseSpan>& span, int length) {
  // The first pulse sets both ends, so the minimum and maximum below need no starting values.
  if (!span) span = TPulseSpan{length, length};
  span->shortest = std::min(span->shortest, length);
  span->longest = std::max(span->longest, length);
}

// Columns of the two tables; the titles are cut to fit them.
constexpr std::size_t kName = 4, kEdges = 6, kPeriod = 10, kFreq = 10, kDuty = 7;
constexpr std::size_t kTotal = 8, kShortest = 9, kLongest = 8;

std::string EdgeRow(const TChannelMeasure& c, const TUnit& u) {
  std::string row = Cell(std::to_string(c.rises), kEdges) + Cell(std::to_string(c.falls), kEdges);
  // Period and duty are set together in MeasureChannels, so this one test covers both.
  if (!c.periodSamples) return row + Cell("-", kPeriod) + Cell("-", kFreq) + Cell("-", kDuty);
  const double period = *c.periodSamples * u.perSample;
  char duty[16];
  std::snprintf(duty, sizeof duty, "%.1f%%", *c.duty * 100);
  return row + Cell(Number(period), kPeriod) + Cell(Frequency(period, u), kFreq) +
         Cell(duty, kDuty);
}

std::string PulseCells(int total, const std::optional<TPulseSpan>& span, const TUnit& u) {
  std::string cells = Cell(Number(total * u.perSample), kTotal);
  // The total includes runs cut by the range's ends, while the span holds complete pulses only, so
  // a total can stand beside two dashes.
  if (!span) return cells + Cell("-", kShortest) + Cell("-", kLongest);
  return cells + Cell(Number(span->shortest * u.perSample), kShortest) +
         Cell(Number(span->longest * u.perSample), kLongest);
}

}  // namespace

// Levels 0 1 1 0 0 1 1 0 have rises at 1 and 5 and falls at 3 and 7: the period is 4 samples, 2 of
// the samples 1 to 4 are high, so the duty is 0.5, and the complete pulses are two high and one
// low, each of 2 samples.
std::array<TChannelMeasure, 8> MeasureChannels(const TAnalyzerState& s, int cursorA, int cursorB) {
  const int lo = std::clamp(std::min(cursorA, cursorB), 0, kSampleCount - 1);
  const int hi = std::clamp(std::max(cursorA, cursorB), 0, kSampleCount - 1);
  std::array<TChannelMeasure, 8> out{};
  for (int ch = 0; ch < 8; ++ch) {
    TChannelMeasure& m = out[static_cast<std::size_t>(ch)];
    auto level = [&](int i) { return (s.Samples[static_cast<std::size_t>(i)] >> ch) & 1; };
    int firstRise = -1, lastRise = -1;
    int lastEdge = -1;  // where the current run began with an edge; -1: at lo, no pulse
    for (int i = lo; i <= hi; ++i) {
      (level(i) ? m.highSamples : m.lowSamples)++;
      // The sample before the range is not looked at, so a level change exactly at lo is no edge;
      // this also keeps the index from going below 0.
      if (i == lo || level(i) == level(i - 1)) continue;
      // The run before this edge is a pulse when an edge began it too.
      if (lastEdge >= 0) Widen(level(i - 1) ? m.highPulse : m.lowPulse, i - lastEdge);
      lastEdge = i;
      if (level(i)) {
        ++m.rises;
        if (firstRise < 0) firstRise = i;
        lastRise = i;
      } else {
        ++m.falls;
      }
    }
    if (m.rises >= 2) {
      // Averages over all periods between the first and last rise; n rises enclose n - 1 periods.
      m.periodSamples = static_cast<double>(lastRise - firstRise) / (m.rises - 1);
      int high = 0;
      // Leaves out the last rise so that only whole periods count; a partial one would skew the
      // duty.
      for (int i = firstRise; i < lastRise; ++i) high += level(i);
      m.duty = static_cast<double>(high) / (lastRise - firstRise);
    }
  }
  return out;
}

std::vector<std::string> MeasureReport(const TAnalyzerState& s, int cursorA, int cursorB) {
  // Same limits as in MeasureChannels, so the range in the header matches what is measured.
  const int lo = std::clamp(std::min(cursorA, cursorB), 0, kSampleCount - 1);
  const int hi = std::clamp(std::max(cursorA, cursorB), 0, kSampleCount - 1);
  const TUnit u = UnitOf(s);
  char range[64];
  std::snprintf(range, sizeof range, "* Samples: %04d..%04d (%d)", lo, hi, hi - lo + 1);
  std::vector<std::string> lines{"* MEASURE", range, "* Times in " + u.name, ""};
  const auto m = MeasureChannels(s, cursorA, cursorB);

  const std::string nameTitle = Left("CH", kName);
  lines.push_back(nameTitle + Cell("RISE", kEdges) + Cell("FALL", kEdges) +
                  Cell("PERIOD", kPeriod) + Cell("FREQ", kFreq) + Cell("DUTY", kDuty));
  for (int ch = 7; ch >= 0; --ch)
    lines.push_back(ChannelName(ch) + EdgeRow(m[static_cast<std::size_t>(ch)], u));

  lines.push_back("");
  const std::size_t group = kTotal + kShortest + kLongest;
  std::string groups = Left("", kName) + Centred("HIGH", group) + Centred("LOW", group);
  // Centring pads the last group on the right too; those blanks are dropped from the line.
  groups.erase(groups.find_last_not_of(' ') + 1);
  lines.push_back(groups);
  const std::string levelTitles =
      Cell("TOTAL", kTotal) + Cell("SHORTEST", kShortest) + Cell("LONGEST", kLongest);
  lines.push_back(nameTitle + levelTitles + levelTitles);
  for (int ch = 7; ch >= 0; --ch) {
    const TChannelMeasure& c = m[static_cast<std::size_t>(ch)];
    lines.push_back(ChannelName(ch) + PulseCells(c.highSamples, c.highPulse, u) +
                    PulseCells(c.lowSamples, c.lowPulse, u));
  }
  lines.push_back("");
  lines.push_back("* END");
  return lines;
}

}  // namespace ruva::analyzer::measure
