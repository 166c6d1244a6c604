/*
 * Turns one loaded capture into a one-line JSON document for each kind of report. The builders
 * share one frame: Head opens the object and writes the common members, the builder adds its own
 * figures to the returned writer, and Finished closes the object and takes the text. Decoding and
 * measuring work on the capture's state, while the stored settings come from its record. Times go
 * through Seconds, which writes null where samples have no duration, so that the set of members
 * does not depend on the clock.
 */
#include "cli/FileJson.h"

#include <algorithm>
#include <optional>

#include "analyzer/acquisition/SettingsTables.h"
#include "analyzer/acquisition/SourceMode.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdDecoder.h"
#include "analyzer/files/Export.h"
#include "analyzer/measure/Measurements.h"
#include "cli/Json.h"

namespace ruva::cli {

namespace decoders = ruva::analyzer::decoders;
namespace files = ruva::analyzer::files;
using ruva::analyzer::TAnalyzerState;

namespace {

// Divided last, so that whole microseconds print as short decimals (0.0018,
// not 0.0018000000000000002).
void Seconds(TJsonWriter& w, std::string_view key, const TAnalyzerState& s, double samples) {
  // The key is written in either case, so the member is there even when its value is null. At 100
  // us per sample, sample 18 gives 18 * 100 / 1e6 = 0.0018.
  w.Key(key);
  if (const std::int32_t us = ruva::analyzer::SamplePeriodUs(ruva::analyzer::CaptureOf(s)); us > 0)
    w.Number(samples * us / 1e6);
  else
    w.Null();
}

// The members every document starts with; the object is left open.
TJsonWriter Head(const TJsonContext& at, const TLoadedCapture& c) {
  const TAnalyzerState& s = c.state;
  TJsonWriter w;
  w.BeginObject();
  w.Key("file").String(at.path);
  w.Key("source_mode").Int(c.record.SourceMode);
  w.Key("source_mode_name")
      .String(ruva::analyzer::SourceModeName(ruva::analyzer::SourceModeOf(c.record.SourceMode)));
  // The time of one sample is the sample period itself.
  Seconds(w, "sample_time_s", s, 1);
  w.Key("channels").BeginArray();
  for (const std::string& name : at.names) w.String(name);
  w.EndArray();
  w.Key("cursors").BeginArray().Int(s.Cursor1).Int(s.Cursor2).EndArray();
  return w;
}

// Must come last: arrays and objects that the builder began have to be ended before it, or this
// brace would close the wrong one.
std::string Finished(TJsonWriter& w) {
  w.EndObject();
  return w.Text();
}

}  // namespace

std::string I2cJson(const TJsonContext& at, const TLoadedCapture& c) {
  const TAnalyzerState& s = c.state;
  TJsonWriter w = Head(at, c);
  w.Key("events").BeginArray();
  for (const decoders::TI2cEvent& e : decoders::DecodeI2c(s)) {
    w.BeginObject();
    // The members of an event depend on its kind: a count only for START and STOP, a sample span
    // and an acknowledge only for a byte.
    switch (e.kind) {
      case decoders::EI2cEvent::Start:
      case decoders::EI2cEvent::Stop:
        w.Key("event").String(e.kind == decoders::EI2cEvent::Start ? "start" : "stop");
        w.Key("count").Int(e.count);
        w.Key("sample").Int(e.sample);
        Seconds(w, "time_s", s, e.sample);
        break;
      case decoders::EI2cEvent::Restart:
        w.Key("event").String("restart");
        w.Key("sample").Int(e.sample);
        Seconds(w, "time_s", s, e.sample);
        break;
      case decoders::EI2cEvent::Byte:
        // The frame as the report's label names it: the address, or the
        // data byte of a write or a read.
        w.Key("event").String(e.frame == 0 ? "address" : e.read ? "read" : "write");
        w.Key("frame").Int(e.frame);
        w.Key("value").Int(e.value);
        // An I2C address byte holds the address in its upper seven bits and the read/write bit
        // below them, so 161 (0xA1) gives address 80 (0x50). "value" keeps the whole byte.
        if (e.frame == 0) w.Key("address").Int(e.value >> 1);
        w.Key("ack").Bool(!e.nack);
        w.Key("first_sample").Int(e.span.first);
        w.Key("last_sample").Int(e.span.last);
        // A byte covers a span of samples; its time is that of the first one.
        Seconds(w, "time_s", s, e.span.first);
        break;
    }
    w.EndObject();
  }
  w.EndArray();
  return Finished(w);
}

std::string LcdJson(const TJsonContext& at, const TLoadedCapture& c) {
  const TAnalyzerState& s = c.state;
  TJsonWriter w = Head(at, c);
  w.Key("strobes").BeginArray();
  for (const decoders::TLcdStrobe& strobe : decoders::DecodeLcd(s)) {
    w.BeginObject();
    w.Key("sample").Int(strobe.sample);
    Seconds(w, "time_s", s, strobe.sample);
    w.Key("access").String(strobe.read ? "read" : "write");
    w.Key("register").String(strobe.data ? "data" : "control");
    w.Key("nibble").Int(strobe.nibble);
    w.Key("byte");
    // A negative byte stands for none and becomes null, which keeps it apart from a real byte 0.
    if (strobe.byte >= 0)
      w.Int(strobe.byte);
    else
      w.Null();
    w.EndObject();
  }
  w.EndArray();
  return Finished(w);
}

std::string LcdScreenJson(const TJsonContext& at, const TLoadedCapture& c,
                          decoders::TLcdGeometry geometry) {
  // The capture is replayed without regard to the geometry, which only decides how the rows are
  // read out of the controller afterwards.
  const decoders::TLcdReplay replay = decoders::ReplayLcd(c.state);
  TJsonWriter w = Head(at, c);
  w.Key("geometry").String(decoders::LcdGeometryName(geometry));
  w.Key("screen").BeginArray();
  for (const std::string& row : decoders::ScreenText(replay.controller, geometry)) w.String(row);
  w.EndArray();
  w.Key("display_on").Bool(replay.controller.DisplayOn());
  return Finished(w);
}

std::string DumpJson(const TJsonContext& at, const TLoadedCapture& c,
                     const std::string& triggerText) {
  const TAnalyzerState& s = c.state;
  TJsonWriter w = Head(at, c);
  w.Key("trigger_word").String(triggerText);
  w.Key("trigger_sample").Int(s.PreTriggerOffset);
  constexpr int kLast = ruva::analyzer::kSampleCount - 1;
  // The cursors may stand in either order, and the clamp keeps n inside the sample array whatever
  // they hold. Cursors 100 and 40 give lo 40 and hi 100, which makes 61 entries as both ends are
  // included.
  const int lo = std::clamp<int>(std::min(s.Cursor1, s.Cursor2), 0, kLast);
  const int hi = std::clamp<int>(std::max(s.Cursor1, s.Cursor2), 0, kLast);
  w.Key("samples").BeginArray();
  for (int n = lo; n <= hi; ++n) {
    const std::uint8_t v = s.Samples[static_cast<std::size_t>(n)];
    w.BeginObject();
    w.Key("sample").Int(n);
    Seconds(w, "time_s", s, n);
    w.Key("value").Int(v);
    w.Key("levels").BeginObject();
    // Bit ch of the sample is the level of channel ch: a value of 5 (binary 101) gives 1 for the
    // first and third names and 0 for the others.
    for (std::size_t ch = 0; ch < at.names.size(); ++ch) w.Key(at.names[ch]).Int((v >> ch) & 1);
    w.EndObject();
    w.EndObject();
  }
  w.EndArray();
  return Finished(w);
}

std::string InfoJson(const TJsonContext& at, const TLoadedCapture& c,
                     const std::string& triggerText, const std::string& remark) {
  const files::TCaptureRecord& r = c.record;
  TJsonWriter w = Head(at, c);
  w.Key("trigger_word").String(triggerText);
  // ClockIndex is used as it stands, so the record has to be one whose index was checked on
  // loading.
  const auto& clock = ruva::analyzer::kClockTable[r.ClockIndex].text;
  // Only the view is shortened, the table's text stays as it is. The tests for empty end both
  // loops on a text of nothing but spaces.
  std::string_view clockText(clock);
  while (!clockText.empty() && clockText.front() == ' ') clockText.remove_prefix(1);
  while (!clockText.empty() && clockText.back() == ' ') clockText.remove_suffix(1);
  w.Key("sample_clock").String(clockText);
  // The record counts the trigger position in blocks, so it is multiplied by the block size to
  // give a sample number.
  const int triggerSample = r.PreTriggerIndex * ruva::analyzer::kPreTriggerBlock;
  w.Key("trigger_sample").Int(triggerSample);
  Seconds(w, "trigger_time_s", c.state, triggerSample);
  w.Key("view").BeginArray().Int(r.ViewFirst).Int(r.ViewLast).EndArray();
  w.Key("remark").String(remark);
  return Finished(w);
}

std::string MeasureJson(const TJsonContext& at, const TLoadedCapture& c) {
  const TAnalyzerState& s = c.state;
  // The results are indexed by channel and the same index picks the name, so there must be at
  // least as many names as measured channels.
  const auto channels = ruva::analyzer::measure::MeasureChannels(s, s.Cursor1, s.Cursor2);
  TJsonWriter w = Head(at, c);
  w.Key("measure").BeginObject();
  for (std::size_t ch = 0; ch < channels.size(); ++ch) {
    const auto& m = channels[ch];
    w.Key(at.names[ch]).BeginObject();
    w.Key("channel").Int(static_cast<std::int64_t>(ch));
    w.Key("rises").Int(m.rises);
    w.Key("falls").Int(m.falls);
    w.Key("high_samples").Int(m.highSamples);
    Seconds(w, "high_s", s, m.highSamples);
    w.Key("low_samples").Int(m.lowSamples);
    Seconds(w, "low_s", s, m.lowSamples);
    // Both kinds of pulse share one body. std::pair turns the two names into const char*, which
    // gives the list elements one type although the literals differ in length.
    for (const auto& [name, pulse] :
         {std::pair("high_pulse", m.highPulse), std::pair("low_pulse", m.lowPulse)}) {
      w.Key(name);
      if (!pulse) {
        w.Null();
        continue;
      }
      w.BeginObject();
      w.Key("shortest_samples").Int(pulse->shortest);
      Seconds(w, "shortest_s", s, pulse->shortest);
      w.Key("longest_samples").Int(pulse->longest);
      Seconds(w, "longest_s", s, pulse->longest);
      w.EndObject();
    }
    w.Key("period_samples");
    if (m.periodSamples)
      w.Number(*m.periodSamples);
    else
      w.Null();
    const std::int32_t us = ruva::analyzer::SamplePeriodUs(ruva::analyzer::CaptureOf(s));
    // Seconds takes a plain number, so a missing period is turned into null here instead of being
    // dereferenced.
    if (m.periodSamples) {
      Seconds(w, "period_s", s, *m.periodSamples);
    } else {
      w.Key("period_s").Null();
    }
    w.Key("frequency_hz");
    // A frequency needs a period, a sample time and a divisor above zero. A period of 50 samples
    // at 10 us lasts 500 us and gives 1e6 / 500 = 2000 Hz.
    if (m.periodSamples && us > 0 && *m.periodSamples > 0)
      w.Number(1e6 / (*m.periodSamples * us));
    else
      w.Null();
    w.Key("duty");
    if (m.duty)
      w.Number(*m.duty);
    else
      w.Null();
    w.EndObject();
  }
  w.EndObject();
  return Finished(w);
}

}  // namespace ruva::cli
