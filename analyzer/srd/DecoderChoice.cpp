/*
 * Holds the logic behind a choice of decoder stacks: checking it against the catalogue, reducing
 * it to what runs, storing it as text and printing a decode as a report. Active() is the common
 * filter, and both the channel names and the report work from its stacks, while CheckChoice walks
 * the choice itself by the same on and off rules so that its problems keep their original stack
 * and decoder indices. ChoiceText and ParseChoice are two halves of one line format, so a change
 * to either needs its match in the other. The file functions add only reading and writing around
 * that pair.
 */
#include "analyzer/srd/DecoderChoice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string_view>

#include "analyzer/srd/DecoderLines.h"
#include "analyzer/view/DecoderView.h"
#include "link/AtomicFile.h"
#include "link/SmallFile.h"

namespace ruva::analyzer::srd {

namespace {

// ParseChoice uses this to refuse a line whose keyword has no id after it, since extraction then
// leaves the id empty.
bool Word(const std::string& s) {
  return !s.empty() && s.find_first_of(" \t\r\n") == std::string::npos;
}

// The decoders of libsigrokdecode 0.5.3 that refuse a capture without a
// sample rate ("Cannot decode without samplerate"): they measure time.
// clang-format off
constexpr std::string_view kNeedSampleTime[] = {
    "am230x", "can", "cec", "dali", "dcf77", "dmx512", "dsi", "em4100", "em4305", "flexray",
    "guess_bitrate", "ir_nec", "ir_rc5", "ir_rc6", "jitter", "onewire_link", "pwm", "qi",
    "rgb_led_ws281x", "spdif", "swim", "t55xx", "timing", "uart", "usb_power_delivery",
    "usb_request", "usb_signalling", "wiegand"};
// clang-format on

// Options that are a rate or a size: 0 or less makes the decoders divide by
// zero or shift by a negative count. Checked only where the default is above 0
// (parallel's word size 0 means "as many as mapped").
constexpr std::string_view kPositiveOptions[] = {"baudrate",     "bitrate",  "nominal_bitrate",
                                                 "fast_bitrate", "wordsize", "coilfreq"};
// Of those, the ones in bits per second.
constexpr std::string_view kBitRateOptions[] = {"baudrate", "bitrate", "nominal_bitrate",
                                                "fast_bitrate"};

// Taking the array by reference lets the compiler deduce N, so a list can grow without a separate
// count.
template <std::size_t N>
bool In(const std::string_view (&list)[N], std::string_view id) {
  return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

// Text counts as 0, so an option whose default is a string never passes the "default above 0" test
// in CheckChoice.
double NumberOf(const TOptionValue& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  return 0;
}

}  // namespace

// Both indices count from 0 and at() throws when one is out of range. The message counts stacks
// from 1: stack 1 of two gives "uart in stack 2", while a single stack gives just "uart".
std::string DecoderPlace(const TDecoderChoice& c, int stack, int level) {
  const std::string& id = c.stacks.at(static_cast<std::size_t>(stack))
                              .decoders.at(static_cast<std::size_t>(level))
                              .setup.id;
  return c.stacks.size() > 1 ? id + " in stack " + std::to_string(stack + 1) : id;
}

// Problems come out in stack order, then decoder order, and an empty result means nothing was
// found. A missing sampleRate stands for a capture without sample time: it brings up the time
// check and turns off the bit rate check.
std::vector<TChoiceProblem> CheckChoice(const TDecoderChoice& c,
                                        std::span<const TDecoderInfo> catalogue,
                                        std::optional<std::uint64_t> sampleRate) {
  std::vector<TChoiceProblem> problems;
  for (int si = 0; si < static_cast<int>(c.stacks.size()); ++si) {
    const TChosenStack& st = c.stacks[static_cast<std::size_t>(si)];
    if (!st.on) continue;
    for (int li = 0; li < static_cast<int>(st.decoders.size()); ++li) {
      const TChosenDecoder& chosen = st.decoders[static_cast<std::size_t>(li)];
      // Ends the walk instead of skipping one decoder, as Active() does: whatever follows a
      // decoder that is off does not run either, so its settings must not raise problems.
      if (!chosen.on) break;
      const TDecoderSetup& d = chosen.setup;
      const auto info = std::find_if(catalogue.begin(), catalogue.end(),
                                     [&](const TDecoderInfo& i) { return i.id == d.id; });
      // Without a catalogue entry there are no channels or options to check against, so an unknown
      // decoder passes here without a problem.
      if (info == catalogue.end()) continue;
      const std::string place = DecoderPlace(c, si, li);
      // An empty field marks a problem that no single channel or option causes, such as the
      // missing sample time. Problems count as errors unless the caller passes true for the
      // warning.
      auto add = [&](std::string field, std::string message, bool warning = false) {
        problems.push_back({si, li, std::move(field), std::move(message), warning});
      };
      // Channel mappings and sample time are checked for the first decoder only, the one that
      // reads the capture; those after it in the stack work on decoder output.
      if (li == 0) {
        // A negative channel number counts as not mapped, the same as no entry at all.
        auto mapped = [&](const std::string& id) {
          return std::any_of(d.channels.begin(), d.channels.end(),
                             [&](const auto& ch) { return ch.first == id && ch.second >= 0; });
        };
        for (const TChannelInfo& ch : info->channels)
          if (!mapped(ch.id))
            add("channel " + ch.id, "Channel " + ch.name + " of " + place +
                                        " is not mapped: choose the capture channel it reads.");
        // A decoder that lists only optional channels would pass the loop above with nothing
        // mapped, so at least one of them is required here.
        if (info->channels.empty() && !info->optionalChannels.empty() &&
            std::none_of(info->optionalChannels.begin(), info->optionalChannels.end(),
                         [&](const TChannelInfo& ch) { return mapped(ch.id); })) {
          std::string names;
          // Joins the names as prose: one gives "A", two give "A or B", three give "A, B or C".
          for (std::size_t i = 0; i < info->optionalChannels.size(); ++i)
            names += (i == 0                                   ? ""
                      : i + 1 == info->optionalChannels.size() ? " or "
                                                               : ", ") +
                     info->optionalChannels[i].name;
          add("channel " + info->optionalChannels[0].id,
              "Decoder " + place + " reads no channel: map " + names + " to a capture channel.");
        }
        if (!sampleRate && In(kNeedSampleTime, d.id))
          add("", "Decoder " + place +
                      " measures time, and this capture has no sample time: under an external "
                      "clock or in STATE mode a sample has no time. Capture with an internal "
                      "clock to decode it.");
      }
      // Options are checked for each running decoder, not just the first. Those the catalogue does
      // not know are passed over.
      for (const auto& [id, value] : d.options) {
        const TOptionInfo* o = info->Option(id);
        if (!o || !In(kPositiveOptions, id) || NumberOf(o->def) <= 0) continue;
        const double v = NumberOf(value);
        // The comparison with half the rate is strict: at 200000 Hz the limit is 100000, so 115200
        // bit/s gives a warning, while at 230400 Hz it equals the limit and passes.
        if (v <= 0) {
          add("option " + id, o->desc + " of " + place + " must be above 0.");
        } else if (sampleRate && In(kBitRateOptions, id) && v > *sampleRate / 2.0) {
          char text[160];
          std::snprintf(text, sizeof text, "%g bit/s is above half the sample rate (%g Hz)", v,
                        static_cast<double>(*sampleRate));
          add("option " + id,
              o->desc + " of " + place + ": " + text +
                  ": the capture cannot resolve it. Choose a faster clock or check the rate.",
              true);
        }
      }
    }
  }
  return problems;
}

// Active() drops empty stacks, so front() has an element. The first claim on a channel wins and a
// name is given out once: with rx on channel 0 in one stack and on channel 3 in the next, channel
// 3 stays unnamed.
std::array<std::string, 8> ChannelNamesOfChoice(const TDecoderChoice& c) {
  std::array<std::string, 8> names;
  for (const TStack& stack : c.Active())
    for (const auto& [id, ch] : stack.front().channels)
      if (ch >= 0 && ch < 8 && names[static_cast<std::size_t>(ch)].empty() &&
          std::find(names.begin(), names.end(), id) == names.end())
        names[static_cast<std::size_t>(ch)] = id;
  return names;
}

// The cause is recognised by a piece of the library's wording; an error without it is returned
// unchanged.
std::string PlainDecodeError(const std::string& error) {
  if (error.find("without samplerate") != std::string::npos)
    return "The decoder measures time, and this capture has no sample time: under an external "
           "clock or in STATE mode a sample has no time. Capture with an internal clock to "
           "decode it.";
  return error;
}

// Each stack is cut at its first decoder that is off: on, off, on leaves one decoder. A stack that
// is off or left with no decoder is dropped, so indices into the result can differ from indices
// into stacks.
std::vector<TStack> TDecoderChoice::Active() const {
  std::vector<TStack> out;
  for (const TChosenStack& st : stacks) {
    if (!st.on) continue;
    TStack run;
    for (const TChosenDecoder& d : st.decoders) {
      if (!d.on) break;
      run.push_back(d.setup);
    }
    if (!run.empty()) out.push_back(std::move(run));
  }
  return out;
}

// The setups are moved out of the by-value argument, and each decoder is switched on. No rows are
// marked as shown.
TDecoderChoice ChoiceOf(std::vector<TStack> stacks) {
  TDecoderChoice c;
  for (TStack& st : stacks) {
    TChosenStack& chosen = c.stacks.emplace_back();
    for (TDecoderSetup& d : st) chosen.decoders.push_back({std::move(d), true});
  }
  return c;
}

// Position carries the structure: channel and option lines belong to the decoder line before them,
// and decoders to the stack line before them. An example is "stack", "decoder uart", "channel rx
// 0", "option baudrate i 9600".
std::string ChoiceText(const TDecoderChoice& c) {
  std::string t;
  for (const TChosenStack& st : c.stacks) {
    t += st.on ? "stack\n" : "stack off\n";
    for (const TChosenDecoder& chosen : st.decoders) {
      const TDecoderSetup& d = chosen.setup;
      t += "decoder " + d.id + (chosen.on ? "\n" : " off\n");
      for (const auto& [id, ch] : d.channels)
        t += "channel " + id + " " + std::to_string(ch) + "\n";
      for (const auto& [id, v] : d.options) {
        // The letter records which type the variant holds, so that ParseChoice rebuilds the same
        // one; without it the text 1 could be an integer, a double or a string.
        const char* type = v.index() == 0 ? "i" : v.index() == 1 ? "d" : "s";
        std::string value = OptionText(v);
        if (const auto* dv = std::get_if<double>(&v)) {
          char text[64];
          // Seventeen significant digits are enough for a double to read back as exactly the same
          // value.
          std::snprintf(text, sizeof text, "%.17g", *dv);
          value = text;
        }
        t += "option " + id + " " + type + " " + value + "\n";
      }
    }
  }
  for (const TShownRow& r : c.shown) t += "show " + r.decoder + " " + r.row + "\n";
  return t;
}

// Stops at the first bad line and returns its number and text, never a partial choice. Empty lines
// are skipped but still counted, and empty text gives an empty choice.
TResult<TDecoderChoice> ParseChoice(const std::string& text) {
  TDecoderChoice c;
  std::istringstream in(text);
  int n = 0;
  // The decoder the channel and option lines belong to.
  auto current = [&c]() -> TDecoderSetup* {
    // Looked up afresh on each call, because adding a stack or decoder can move the vectors'
    // elements. With no decoder yet in the latest stack it gives null, and a channel or option
    // line then falls through to the final failure.
    if (c.stacks.empty() || c.stacks.back().decoders.empty()) return nullptr;
    return &c.stacks.back().decoders.back().setup;
  };
  for (std::string line; std::getline(in, line);) {
    ++n;
    // getline leaves the carriage return of a CRLF file on the line, where it would end up in a
    // string option's value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string kind, id;
    words >> kind >> id;
    const std::string bad =
        "line " + std::to_string(n) + " of the decoder choice: \"" + line + "\"";
    std::string more;
    // Handled before the test for an id, since a plain "stack" line has none.
    if (kind == "stack") {
      if ((!id.empty() && id != "off") || words >> more) return Fail(bad);
      c.stacks.push_back({{}, id.empty()});
      continue;
    }
    if (!Word(id)) return Fail(bad);
    if (kind == "decoder") {
      std::string state;
      words >> state;
      if ((!state.empty() && state != "off") || words >> more) return Fail(bad);
      // A decoder line with no stack line before it opens the first stack itself.
      if (c.stacks.empty()) c.stacks.emplace_back();
      c.stacks.back().decoders.push_back({{id, {}, {}, {}}, state.empty()});
    } else if (kind == "channel" && current()) {
      int ch = -1;
      if (!(words >> ch) || ch < 0 || ch > 7) return Fail(bad);
      current()->channels.emplace_back(id, ch);
    } else if (kind == "option" && current()) {
      std::string type, value;
      words >> type;
      // The value is the rest of the line, so it may hold spaces. Just the one separating space is
      // removed; further leading spaces belong to the value.
      std::getline(words, value);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      // The sample value's content is not used for the option: it tells ValueOfType which type to
      // parse the text as. An unknown letter leaves it empty and fails the line.
      const auto like = type == "i"   ? std::optional<TOptionValue>(std::int64_t{0})
                        : type == "d" ? std::optional<TOptionValue>(0.0)
                        : type == "s" ? std::optional<TOptionValue>(std::string())
                                      : std::nullopt;
      if (!like) return Fail(bad);
      auto v = ValueOfType(*like, value);
      if (!v) return Fail(bad);
      current()->options.emplace_back(id, *std::move(v));
    } else if (kind == "show") {
      std::string row;
      if (!(words >> row)) return Fail(bad);
      c.shown.push_back({id, row});
    } else {
      return Fail(bad);
    }
  }
  return c;
}

TStatus WriteChoiceFile(const std::string& path, const TDecoderChoice& c) {
  // The shared atomic writer: a side file created exclusively, never through a link.
  if (const TStatus written = ruva::link::WriteFileAtomically(path, ChoiceText(c)); !written)
    return Fail("cannot write " + path + ": " + written.Error());
  return Done();
}

// A failed read gives empty text too, so a caller cannot tell it from an empty file;
// ReadChoiceFile passes the error on instead.
std::string ReadChoiceText(const std::string& path) {
  auto text = ruva::link::ReadSmallFile(path, ruva::link::kMaxSettingsFile,
                                        ruva::link::EMissingFile::Empty);
  return text ? std::move(text).Value() : std::string();
}

TResult<TDecoderChoice> ReadChoiceFile(const std::string& path) {
  auto text = ruva::link::ReadSmallFile(path, ruva::link::kMaxSettingsFile,
                                        ruva::link::EMissingFile::Empty);
  if (!text) return Fail(text.Error());
  return ParseChoice(text.Value());
}

// Nothing is formatted unless the decode succeeds; its error is returned as it stands.
TResult<std::vector<std::string>> DecoderReportLines(const TCapture& capture, TSampleRange range,
                                                     const TDecoderChoice& c,
                                                     const TDecodeLimits& limits) {
  const TDecodeInput input = CaptureInput(capture, range);
  const std::vector<TStack> stacks = c.Active();
  auto decoded = DecodeLines(capture, range, stacks, c.shown, limits);
  if (!decoded) return Fail(decoded.Error());
  std::string names;
  for (const TStack& st : stacks) {
    if (!names.empty()) names += "; ";
    // Stacks are parted by "; " and the decoders within one by " > ", as in "uart; i2c >
    // eeprom24xx".
    for (std::size_t i = 0; i < st.size(); ++i) names += (i ? " > " : "") + st[i].id;
  }
  // The last sample is inclusive, hence the minus 1: 50 samples from 100 on read "100 to 149".
  std::vector<std::string> lines = {
      "* Protocol decoder: " + names,
      "* Samples " + std::to_string(input.firstSample) + " to " +
          std::to_string(input.firstSample + input.samples.size() - 1) +
          (input.sampleRate ? "" : ", no sample clock (external clock or STATE)"),
      ""};
  for (const TDecoderLine& l : decoded.Value()) {
    // The time as the decoder view gives it: from the capture's sample time.
    const std::string time = view::SampleTimeText(capture, static_cast<long long>(l.start));
    // The time column goes together with its tab when there is no time, so such a line has two
    // fields instead of three.
    lines.push_back("  " + std::to_string(l.start) + (time.empty() ? "" : "\t" + time) + "\t" +
                    l.text);
  }
  lines.push_back("");
  lines.push_back("* END");
  return lines;
}

}  // namespace ruva::analyzer::srd
