/*
 * Turns one channel's samples around a position, and the distance between the cursors, into
 * readout text. PulseAt measures in samples by scanning outwards for level changes, and PulseText
 * formats its result. Without a usable sample clock, lengths stay in samples and frequencies are
 * left out. No state is kept between calls.
 */
#include "analyzer/view/Readout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analyzer/view/ViewMath.h"
#include "common/HertzText.h"

namespace ruva::analyzer::view {

namespace {

// Channel n is bit n of each sample. Neither index is checked here; PulseAt clamps both before the
// first call.
bool Level(const TAnalyzerState& s, int channel, int i) {
  return (s.Samples[static_cast<std::size_t>(i)] >> channel) & 1;
}

bool Timed(const TAnalyzerState& s) { return HasSampleTime(ModeOf(s)) && s.SampleTime > 0; }

// The run holding sample i: first..last, and whether it is bounded by edges.
void Run(const TAnalyzerState& s, int channel, int i, int& first, int& last, bool& whole) {
  const bool level = Level(s, channel, i);
  first = last = i;
  while (first > 0 && Level(s, channel, first - 1) == level) --first;
  while (last < kLastSample && Level(s, channel, last + 1) == level) ++last;
  // A run touching sample 0 or kLastSample does not count as whole, because its real edge may lie
  // outside the buffer.
  whole = first > 0 && last < kLastSample;
}

std::string Samples(long long n) { return std::to_string(n) + (n == 1 ? " sample" : " samples"); }

}  // namespace

TPulse PulseAt(const TAnalyzerState& s, int channel, int sample) {
  TPulse p;
  channel = std::clamp(channel, 0, 7);
  sample = ClampSample(sample);
  p.high = Level(s, channel, sample);
  Run(s, channel, sample, p.first, p.last, p.whole);
  if (!p.whole) return p;
  // The other run of the cycle: after a high run, before a low one.
  int first = 0, last = 0;
  bool whole = false;
  // p.whole guarantees a sample on either side of the run, so both indexes are in range. With high
  // at 10..14 and low at 15..24, samples 12 and 20 give the same cycle: period 15, high 5.
  Run(s, channel, p.high ? p.last + 1 : p.first - 1, first, last, whole);
  if (!whole) return p;
  const int high = p.high ? p.last - p.first + 1 : last - first + 1;
  const int low = p.high ? last - first + 1 : p.last - p.first + 1;
  p.periodSamples = high + low;
  p.highSamples = high;
  return p;
}

std::string DurationText(const TAnalyzerState& s, long long samples) {
  if (!Timed(s)) return Samples(samples);
  const double us = static_cast<double>(samples) * s.SampleTime;
  char text[40];
  if (std::abs(us) < 1e3)
    std::snprintf(text, sizeof text, "%.0f \xC2\xB5s", us);
  else if (std::abs(us) < 1e6)
    std::snprintf(text, sizeof text, "%.3f ms", us / 1e3);
  else
    std::snprintf(text, sizeof text, "%.4f s", us / 1e6);
  return text;
}

std::string FrequencyText(const TAnalyzerState& s, long long samples) {
  // A zero length would divide by zero. 24 samples at 4 µs give 1e6 / 96, about 10417 Hz.
  if (!Timed(s) || samples == 0) return {};
  return HertzText(1e6 / (static_cast<double>(std::llabs(samples)) * s.SampleTime));
}

std::string PulseText(const TAnalyzerState& s, const TPulse& p, const std::string& channelName) {
  const long long width = p.last - p.first + 1;
  std::string text = channelName + (p.high ? " high " : " low ");
  if (!p.whole) return text + "at least " + DurationText(s, width) + " (runs to the buffer's end)";
  const bool timed = Timed(s);
  text += timed ? DurationText(s, width) + " (" + Samples(width) + ")" : Samples(width);
  // PulseAt sets periodSamples and highSamples together, so testing one covers both.
  if (p.periodSamples) {
    text += "  \xC2\xB7  period " + DurationText(s, *p.periodSamples);
    if (timed) text += " (" + FrequencyText(s, *p.periodSamples) + ")";
    char duty[32];
    std::snprintf(duty, sizeof duty, "%.1f %%", 100.0 * *p.highSamples / *p.periodSamples);
    text += "  \xC2\xB7  duty " + std::string(duty);
  }
  return text;
}

std::string CursorDeltaText(const TAnalyzerState& s) {
  // Widened before subtracting, so that cursor values far apart cannot overflow an int.
  const long long d = std::llabs(static_cast<long long>(s.Cursor2) - s.Cursor1);
  if (!Timed(s)) return "\xCE\x94 " + Samples(d);
  std::string text = "\xCE\x94t " + DurationText(s, d);
  if (d > 0) text += "   1/\xCE\x94t " + FrequencyText(s, d);
  return text;
}

}  // namespace ruva::analyzer::view
