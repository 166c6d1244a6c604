#include "analyzer/measure/Measurements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ruva::analyzer::measure {

namespace {

bool ExternalClock(const TAnalyzerState& s) { return s.SourceMode == 1 || s.SourceMode == 2; }

// One sample's duration in the unit the read-outs use, and that unit.
struct TUnit {
  double perSample;
  std::string name;
  double microseconds;  // of one unit; 0 when samples are counted
};

TUnit UnitOf(const TAnalyzerState& s) {
  if (ExternalClock(s)) return {1, "Sp", 0};
  if (s.SampleTime < 1000) return {static_cast<double>(s.SampleTime), "us", 1};
  return {s.SampleTime / 1000.0, "ms", 1000};
}

std::string Number(double v) {
  char buf[32];
  if (std::fabs(v - std::round(v)) < 1e-9)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string Frequency(double periodUnits, const TUnit& u) {
  char buf[32];
  if (u.microseconds == 0) {  // cycles per sample
    std::snprintf(buf, sizeof buf, "%.4g/Sp", 1.0 / periodUnits);
    return buf;
  }
  const double hz = 1e6 / (periodUnits * u.microseconds);
  if (hz >= 1e6)
    std::snprintf(buf, sizeof buf, "%.4gMHz", hz / 1e6);
  else if (hz >= 1e3)
    std::snprintf(buf, sizeof buf, "%.4gkHz", hz / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.4gHz", hz);
  return buf;
}

std::string Cell(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::array<TChannelMeasure, 8> MeasureChannels(const TAnalyzerState& s, int cursorA, int cursorB) {
  const int lo = std::clamp(std::min(cursorA, cursorB), 0, kSampleCount - 1);
  const int hi = std::clamp(std::max(cursorA, cursorB), 0, kSampleCount - 1);
  std::array<TChannelMeasure, 8> out{};
  for (int ch = 0; ch < 8; ++ch) {
    TChannelMeasure& m = out[static_cast<std::size_t>(ch)];
    auto level = [&](int i) { return (s.Samples[static_cast<std::size_t>(i)] >> ch) & 1; };
    int firstRise = -1, lastRise = -1;
    for (int i = lo; i <= hi; ++i) {
      (level(i) ? m.highSamples : m.lowSamples)++;
      if (i == lo || level(i) == level(i - 1)) continue;
      if (level(i)) {
        ++m.rises;
        if (firstRise < 0) firstRise = i;
        lastRise = i;
      } else {
        ++m.falls;
      }
    }
    if (m.rises >= 2) {
      m.periodSamples = static_cast<double>(lastRise - firstRise) / (m.rises - 1);
      int high = 0;
      for (int i = firstRise; i < lastRise; ++i) high += level(i);
      m.duty = static_cast<double>(high) / (lastRise - firstRise);
    }
  }
  return out;
}

std::vector<std::string> MeasureReport(const TAnalyzerState& s, int cursorA, int cursorB) {
  const int lo = std::clamp(std::min(cursorA, cursorB), 0, kSampleCount - 1);
  const int hi = std::clamp(std::max(cursorA, cursorB), 0, kSampleCount - 1);
  const TUnit u = UnitOf(s);
  char range[64];
  std::snprintf(range, sizeof range, "* Samples: %04d..%04d (%d)", lo, hi, hi - lo + 1);
  std::vector<std::string> lines{
      "* MEASURE", range, "* Times in " + std::string(u.microseconds == 0 ? "samples" : u.name),
      ""};
  lines.push_back("CH    RISE  FALL  HIGH      LOW       PERIOD    FREQ        DUTY");
  const auto m = MeasureChannels(s, cursorA, cursorB);
  for (int ch = 7; ch >= 0; --ch) {
    const TChannelMeasure& c = m[static_cast<std::size_t>(ch)];
    std::string row = Cell("CH " + std::to_string(ch), 6) + Cell(std::to_string(c.rises), 6) +
                      Cell(std::to_string(c.falls), 6) +
                      Cell(Number(c.highSamples * u.perSample) + u.name, 10) +
                      Cell(Number(c.lowSamples * u.perSample) + u.name, 10);
    if (c.periodSamples) {
      const double period = *c.periodSamples * u.perSample;
      char duty[16];
      std::snprintf(duty, sizeof duty, "%.1f%%", *c.duty * 100);
      row += Cell(Number(period) + u.name, 10) + Cell(Frequency(period, u), 12) + duty;
    } else {
      row += Cell("-", 10) + Cell("-", 12) + "-";
    }
    lines.push_back(row);
  }
  lines.push_back("");
  lines.push_back("* END");
  return lines;
}

}  // namespace ruva::analyzer::measure
