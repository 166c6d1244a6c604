/*
 * Renders the 2048 samples of a capture as VCD or CSV text, built whole in memory and returned as
 * one string. VcdText writes a header, the starting level of all eight channels and then only the
 * changes, with TimescaleOf deciding how sample numbers become time stamps. CsvText writes a row
 * for every sample. In both, a period of zero or less means untimed, and one time step then stands
 * for one sample.
 */
#include "analyzer/files/Export.h"

namespace ruva::analyzer::files {

using ruva::analyzer::kSampleCount;
using ruva::analyzer::TCapture;

namespace {

constexpr int kChannels = 8;

// VCD identifiers of CH0..CH7 (letters: no reader mistakes them for a keyword).
char WireId(int channel) { return static_cast<char>('a' + channel); }

struct TTimescale {
  std::string text;        // "10 us"
  std::int64_t perSample;  // time units per sample
};

TTimescale TimescaleOf(std::int32_t periodUs) {
  if (periodUs <= 0) return {"1 us", 1};
  static constexpr const char* kUnits[] = {"us", "ms", "s"};
  std::int64_t p = periodUs;
  for (int unit = 0; unit < 3; ++unit, p /= 1000) {
    for (std::int64_t m : {1, 10, 100})
      if (p == m) return {std::to_string(m) + " " + kUnits[unit], 1};
    // Stops before an inexact division: 1500 us would otherwise become 1 and pass as "1 ms". A
    // period of 20 us ends here too and is written as "1 us" with 20 units per sample.
    if (p % 1000 != 0) break;
  }
  return {"1 us", periodUs};
}

}  // namespace

std::string VcdText(const TCapture& s, std::string_view writer) {
  const TTimescale ts = TimescaleOf(SamplePeriodUs(s));
  std::string out;
  out += "$comment ";
  out += writer;
  out += ", 2048 samples";
  if (SamplePeriodUs(s) <= 0) out += ", one time unit per sample (external clock)";
  out += " $end\n";
  out += "$timescale " + ts.text + " $end\n";
  out += "$scope module ruva $end\n";
  for (int c = 0; c < kChannels; ++c)
    out += std::string("$var wire 1 ") + WireId(c) + " CH" + std::to_string(c) + " $end\n";
  out += "$upscope $end\n$enddefinitions $end\n";
  out += "#0\n$dumpvars\n";
  for (int c = 0; c < kChannels; ++c) {
    out += (s.samples[0] >> c) & 1 ? '1' : '0';
    out += WireId(c);
    out += '\n';
  }
  out += "$end\n";
  for (int i = 1; i < kSampleCount; ++i) {
    // The bits that differ from the sample before: 0x01 followed by 0x03 gives 0x02, so only CH1
    // is written, as "1b".
    const unsigned changed = s.samples[i] ^ s.samples[i - 1];
    if (!changed) continue;
    out += '#' + std::to_string(i * ts.perSample) + '\n';
    for (int c = 0; c < kChannels; ++c) {
      if (!((changed >> c) & 1)) continue;
      out += (s.samples[i] >> c) & 1 ? '1' : '0';
      out += WireId(c);
      out += '\n';
    }
  }
  out += '#' + std::to_string(kSampleCount * ts.perSample) + '\n';
  return out;
}

std::string CsvText(const TCapture& s) {
  const std::int64_t period = SamplePeriodUs(s) > 0 ? SamplePeriodUs(s) : 1;
  std::string out = "sample,time,CH0,CH1,CH2,CH3,CH4,CH5,CH6,CH7\n";
  out.reserve(out.size() + kSampleCount * 32);
  for (int i = 0; i < kSampleCount; ++i) {
    out += std::to_string(i) + ',' + std::to_string(i * period);
    for (int c = 0; c < kChannels; ++c) {
      out += ',';
      out += (s.samples[i] >> c) & 1 ? '1' : '0';
    }
    out += '\n';
  }
  return out;
}

}  // namespace ruva::analyzer::files
