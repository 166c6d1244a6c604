/*
 * Runs protocol decoders over capture files and recordings and prints annotations or binary output
 * while the decode proceeds. The -P, -A and -B texts are checked against the decoder catalogue
 * before any file is opened, but channel values stay text in TStackSpec, because the names they
 * refer to differ from file to file. For each file OpenSource yields samples and channel names,
 * ResolveChannels binds the stacks to them, and DecodeSource feeds the library, whose sinks print.
 * The settings are shared by the files and not changed between them; a file that fails does not
 * stop the next one.
 */
#include "cli/DecodeCommand.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

#include "analyzer/files/RecordingStream.h"
#include "analyzer/srd/DecoderLines.h"
#include "analyzer/srd/SigrokDecode.h"
#include "cli/FileCommands.h"
#include "cli/Json.h"
#include "cli/Options.h"
#include "common/Csv.h"

namespace ruva::cli {

namespace files = ruva::analyzer::files;
namespace srd = ruva::analyzer::srd;

namespace {

constexpr const char* kUsage =
    "usage: ruva-cli decode FILE... -P DECODER[:key=value...][,STACKED[:key=value...]...]\n"
    "                       [-A DECODER[=class[:class...]]...] [-B DECODER[=class]...]\n"
    "                       [--format text|csv|ranges|json] [--cursors A,B] [--rate HZ]\n"
    "                       [--timeout SECONDS]\n"
    "       ruva-cli decode --list\n"
    "       ruva-cli decode --show DECODER\n"
    "  Runs protocol decoders of the sigrok decoder library on capture files\n"
    "  (FILE.DAT: the whole buffer or, with --cursors, the samples from the lower\n"
    "  to the higher cursor, at the rate of the capture's clock; none under an\n"
    "  external clock or in STATE mode) and on recordings of other tools (sigrok\n"
    "  sessions, VCD, Saleae Logic CSV), each decoded whole at its own rate: a\n"
    "  VCD gives a sample per step of its timescale, a CSV one per step of its\n"
    "  times (--rate samples it at another rate). A recording is read a piece at\n"
    "  a time, so any length fits.\n"
    "  -P as in sigrok-cli: a stack of decoders, each with its options and\n"
    "  channels (a channel name of the recording, CH0..CH7 in a capture file, or\n"
    "  the logic channel's number; without any, decoder channel n reads channel\n"
    "  n), and initial_pin.CHANNEL=0|1 for the level a line had before the first\n"
    "  sample (2: as the first sample); -P again for another stack.\n"
    "  -A shows only the decoders named, and of them only the classes or rows\n"
    "  named. -B writes the binary output of a decoder (of the class named) to\n"
    "  stdout instead of annotations: the bytes as they are, or with --format\n"
    "  ranges or json a line per chunk with its samples and the bytes in hex.\n"
    "  --format: text is sigrok-cli's (\"uart-1: 48\"); csv (or --csv) prints start\n"
    "  sample, end sample, start time in seconds, decoder, row, class and text;\n"
    "  ranges prints \"START-END DECODER: CLASS: \"TEXT\" ...\" with every text;\n"
    "  json one object a line with samples, times in seconds (when the rate is\n"
    "  known), decoder, instance, row, class and texts. --timeout stops a file's\n"
    "  decode after that many seconds (exit status 5, what came so far printed).\n";

// The channel names of a capture file.
std::vector<std::string> CaptureChannelNames() {
  std::vector<std::string> names;
  for (int c = 0; c < 8; ++c) names.push_back("CH" + std::to_string(c));
  return names;
}

// "CH0..CH7" for names that count up from 0 after one prefix, else the list.
std::string NamesText(const std::vector<std::string>& all) {
  // Channels without a name are left out; OpenSource fills a recording's list with empty names for
  // the bits that have none.
  std::vector<std::string> names;
  std::copy_if(all.begin(), all.end(), std::back_inserter(names),
               [](const std::string& n) { return !n.empty(); });
  if (names.empty()) return "none";
  // The prefix is the first name without its last character: "D0", "D1", "D2" has the prefix "D"
  // and gives "D0..D2", while "D1", "D2" does not start at 0 and is listed in full.
  std::string prefix = names[0].substr(0, names[0].size() - 1);
  bool counted = names[0] == prefix + "0";
  for (std::size_t i = 0; i < names.size() && counted; ++i)
    counted = names[i] == prefix + std::to_string(i);
  // A single name is shown as it is, not as a range from itself to itself.
  if (counted && names.size() > 1) return names.front() + ".." + names.back();
  std::string text;
  // At most 16 names are spelled out, so that a wide recording does not flood the message; the
  // 17th and later ones become ", ...".
  for (std::size_t i = 0; i < names.size() && i < 16; ++i) text += (i ? ", " : "") + names[i];
  return names.size() > 16 ? text + ", ..." : text;
}

// The logic channel a -P value names: a channel's own name first, then its
// number, then a name in another case ("ch3").
std::optional<int> ChannelOf(std::string_view text, const std::vector<std::string>& names) {
  const int count = static_cast<int>(names.size());
  if (text.empty()) return std::nullopt;
  // The exact name goes first because a recording may name its channels with digits: if channel 0
  // is called "1", then "1" means channel 0, not channel 1.
  for (int i = 0; i < count; ++i)
    if (names[static_cast<std::size_t>(i)] == text) return i;
  // The number must lie within the channels of this file, and a text with a leading minus such as
  // "-0" does not count as one.
  if (const auto n = IntegerIn(text, 0, count - 1); n && !text.empty() && text[0] != '-') return n;
  std::optional<int> found;
  for (int i = 0; i < count; ++i)
    if (!names[static_cast<std::size_t>(i)].empty() &&
        SameWord(names[static_cast<std::size_t>(i)], text)) {
      // Two names that differ only in case, such as "Clk" and "CLK", make "clk" ambiguous, so it
      // finds nothing instead of the first of them.
      if (found) return std::nullopt;
      found = i;
    }
  return found;
}

// The decoder's entry; an unknown one's message tells where the names are.
ruva::TResult<srd::TDecoderInfo> DescribeOrHint(const std::string& id) {
  auto info = srd::Describe(id);
  // The hint is added only when the message is exactly this one, and other failures pass through
  // unchanged. The comparison depends on the wording in srd::Describe: if that changes, the hint
  // disappears without an error.
  if (!info && info.Error() == "unknown decoder \"" + id + "\"")
    return ruva::Fail(info.Error() + " (ruva-cli decode --list shows them)");
  return info;
}

}  // namespace

// Option, channel or initial pin is told by the decoder's catalogue entry,
// options first, as sigrok-cli does.
ruva::TResult<TStackSpec> ParseStackSpec(const std::string& text) {
  // spec.stack and spec.channels run in parallel: entry n of channels holds the channel texts of
  // decoder n of the stack.
  TStackSpec spec;
  // "uart:rx=2,midi" splits into the items "uart:rx=2" and "midi", and the first of them into
  // "uart" and "rx=2". Since the splitting comes before anything else, a value cannot contain a
  // comma or a colon.
  for (const std::string& item : Split(text, ',')) {
    const std::vector<std::string> fields = Split(item, ':');
    if (fields[0].empty())
      return Fail(std::string("-P: a decoder name is missing in \"" + text + "\""));
    auto info = DescribeOrHint(fields[0]);
    if (!info) return Fail(info.Error());
    const srd::TDecoderInfo& d = info.Value();
    srd::TDecoderSetup setup{d.id, {}, {}, {}};
    std::vector<std::pair<std::string, std::string>> channels;
    for (std::size_t i = 1; i < fields.size(); ++i) {
      // The first "=" ends the key, and later ones belong to the value: "a=b=c" is key "a" with
      // value "b=c". An empty key is refused here, an empty value is left to the checks below.
      const auto eq = fields[i].find('=');
      if (eq == std::string::npos || eq == 0)
        return Fail("-P: \"" + fields[i] + "\" of decoder \"" + d.id + "\" is not key=value");
      const std::string key = fields[i].substr(0, eq);
      const std::string value = fields[i].substr(eq + 1);
      constexpr std::string_view kPin = "initial_pin.";
      if (const srd::TOptionInfo* option = d.Option(key)) {
        // The value is parsed against the option's own description, so a bad one is refused before
        // any file is read.
        auto v = srd::ParseOptionValue(d, *option, value);
        if (!v) return Fail(v.Error());
        setup.options.emplace_back(key, v.Value());
      } else if (d.ChannelIndex(key) >= 0) {
        // Kept as text until ResolveChannels knows the channel names of the file.
        channels.emplace_back(key, value);
      } else if (key.starts_with(kPin)) {
        const std::string channel = key.substr(kPin.size());
        if (d.ChannelIndex(channel) < 0)
          return Fail("-P: decoder \"" + d.id + "\" has no channel \"" + channel + "\" for " + key);
        if (value != "0" && value != "1" && value != "2")
          return Fail("-P: " + key + " of decoder \"" + d.id +
                      "\" takes 0 or 1 (2: as the first sample), not \"" + value + "\"");
        // The value is one digit from 0 to 2 at this point, so its first character gives the
        // number.
        setup.initialPins.emplace_back(channel, value[0] - '0');
      } else {
        return Fail("decoder \"" + d.id + "\" has no option or channel \"" + key + "\"");
      }
    }
    // Both lists grow together; pushing to one without the other would attach channels to the
    // wrong decoder.
    spec.stack.push_back(std::move(setup));
    spec.channels.push_back(std::move(channels));
  }
  return spec;
}

ruva::TResult<srd::TStack> ResolveChannels(const TStackSpec& spec,
                                           const std::vector<std::string>& names,
                                           const std::string& where) {
  // Works on a copy, so that one spec can be bound again to each file of the command line, where
  // the same name may be another channel.
  srd::TStack stack = spec.stack;
  for (std::size_t d = 0; d < stack.size() && d < spec.channels.size(); ++d)
    for (const auto& [key, value] : spec.channels[d]) {
      const auto channel = ChannelOf(value, names);
      // The message offers the numbers and the names side by side, and `where` tells which
      // recording they belong to; it is empty for a capture file, whose channels are the same each
      // time.
      if (!channel)
        return Fail("channel \"" + key + "\" of decoder \"" + stack[d].id + "\" takes 0.." +
                    std::to_string(names.size() - 1) + " or " + NamesText(names) + where +
                    ", not \"" + value + "\"");
      stack[d].channels.emplace_back(key, *channel);
    }
  return stack;
}

ruva::TResult<srd::TStack> ParseDecoderStack(const std::string& text) {
  auto spec = ParseStackSpec(text);
  if (!spec) return Fail(spec.Error());
  // Does both steps at once against CH0..CH7, for use without a recording that could bring other
  // names.
  return ResolveChannels(spec.Value(), CaptureChannelNames(), "");
}

// Collects the -P options in the order given, one stack each, and stops at the first bad one.
// Without any -P the result is an empty list, not an error.
ruva::TResult<std::vector<srd::TStack>> ParseDecoderStacks(const TParsedArgs& args) {
  std::vector<srd::TStack> stacks;
  for (const auto& [name, value] : args.options) {
    if (name != "P") continue;
    auto stack = ParseDecoderStack(value);
    if (!stack) return Fail(stack.Error());
    stacks.push_back(std::move(stack).Value());
  }
  return stacks;
}

std::optional<double> DecodeTimeoutOf(std::string text) {
  const auto seconds = TimeoutSeconds(std::move(text));
  // The upper limit is one day, 24 * 3600 = 86400 seconds; that value itself is still taken.
  if (!seconds || *seconds > 24 * 3600.0) return std::nullopt;
  return seconds;
}

std::string AnnotationLine(const srd::TAnnotation& a) { return srd::DecoderLineText(a); }

namespace {

// -A: which classes of which decoders are shown; an empty set shows all of
// that decoder's. Class names win over row names, as in sigrok-cli.
using TShown = std::map<std::string, std::set<int>>;

// Adds one -A value to the filter and returns an empty string on success, else the message. Rows
// are turned into their classes here, so that Shown has only class numbers to compare.
std::string AddShown(const std::string& text, TShown& shown) {
  for (const std::string& item : Split(text, ',')) {
    const auto eq = item.find('=');
    // Without "=", find gives npos and substr then takes the whole item as the decoder's name.
    const std::string id = item.substr(0, eq);
    auto info = DescribeOrHint(id);
    if (!info) return "-A: " + info.Error();
    const srd::TDecoderInfo& d = info.Value();
    // Indexing creates the entry, and that alone matters for a decoder named without classes: its
    // set stays empty, which means all. Repeated -A options for one decoder add to the same set.
    std::set<int>& classes = shown[id];
    if (eq == std::string::npos) continue;
    for (const std::string& name : Split(std::string_view(item).substr(eq + 1), ':')) {
      bool found = false;
      for (std::size_t c = 0; c < d.annotations.size() && !found; ++c)
        if (d.annotations[c].id == name) {
          classes.insert(static_cast<int>(c));
          found = true;
        }
      // Rows are searched only if no class had the name, which gives classes their precedence. A
      // row found adds each of its classes, and classes already in the set stay there once.
      for (std::size_t r = 0; r < d.rows.size() && !found; ++r)
        if (d.rows[r].id == name) {
          classes.insert(d.rows[r].classes.begin(), d.rows[r].classes.end());
          found = true;
        }
      if (!found)
        return "-A: decoder \"" + id + "\" has no annotation class or row \"" + name +
               "\" (ruva-cli decode --show " + id + ")";
    }
  }
  return {};
}

bool Shown(const TShown& shown, const srd::TAnnotation& a) {
  // No -A at all shows everything. As soon as one decoder is named, the annotations of the others
  // in the stack are hidden.
  if (shown.empty()) return true;
  const auto it = shown.find(a.decoder);
  return it != shown.end() && (it->second.empty() || it->second.count(a.annotationClass));
}

std::string Joined(const std::vector<std::string>& v) {
  std::string t;
  for (const auto& s : v) t += (t.empty() ? "" : ", ") + s;
  // The dash keeps an empty list visible in the text that --show prints.
  return t.empty() ? "-" : t;
}

int List(std::ostream& out, std::ostream& err) {
  auto catalogue = srd::Catalogue();
  if (!catalogue) {
    err << "ruva-cli: " << catalogue.Error() << "\n";
    // The listing depends on the decoder library alone, so a failure to get the catalogue counts
    // as a decoder failure.
    return kExitDecoder;
  }
  for (const srd::TDecoderInfo& d : catalogue.Value()) {
    std::string id = d.id;
    // Pads short ids to a column of 20; the test keeps longer ones from being cut.
    if (id.size() < 20) id.resize(20, ' ');
    out << id << " " << d.longname << "\n";
  }
  // Flushed before the stream is tested, since a write error can stay hidden in the buffer until
  // then.
  out.flush();
  return out ? kExitOk : kExitFile;
}

void ShowChannels(std::ostream& out, const char* title, const std::vector<srd::TChannelInfo>& cs) {
  out << title << (cs.empty() ? " none\n" : "\n");
  for (const auto& c : cs) out << "  " << c.id << " (" << c.name << "): " << c.desc << "\n";
}

int Show(const std::string& id, std::ostream& out, std::ostream& err) {
  auto info = DescribeOrHint(id);
  if (!info) {
    err << "ruva-cli: " << info.Error() << "\n";
    // The decoder's name came from the command line, so a failed lookup counts as a bad argument
    // here.
    return kExitUsage;
  }
  const srd::TDecoderInfo& d = info.Value();
  out << "ID: " << d.id << "\nName: " << d.name << "\nLong name: " << d.longname
      << "\nDescription: " << d.desc << "\nInputs: " << Joined(d.inputs)
      << "\nOutputs: " << Joined(d.outputs) << "\n";
  ShowChannels(out, "Required channels:", d.channels);
  ShowChannels(out, "Optional channels:", d.optionalChannels);
  out << "Options:" << (d.options.empty() ? " none\n" : "\n");
  for (const auto& o : d.options) {
    out << "  " << o.id << ": " << o.desc << " (default " << srd::OptionText(o.def);
    if (!o.values.empty()) {
      std::vector<std::string> values;
      for (const auto& v : o.values) values.push_back(srd::OptionText(v));
      out << "; one of " << Joined(values);
    }
    out << ")\n";
  }
  out << "Annotation classes:\n";
  for (const auto& c : d.annotations) out << "  " << c.id << ": " << c.desc << "\n";
  out << "Annotation rows:" << (d.rows.empty() ? " none\n" : "\n");
  for (const auto& r : d.rows) {
    std::vector<std::string> classes;
    // A row lists its classes by index; an index outside the annotation list is passed over before
    // it is used as one.
    for (int c : r.classes)
      if (c >= 0 && static_cast<std::size_t>(c) < d.annotations.size())
        classes.push_back(d.annotations[static_cast<std::size_t>(c)].id);
    out << "  " << r.id << " (" << r.desc << "): " << Joined(classes) << "\n";
  }
  out.flush();
  return out ? kExitOk : kExitFile;
}

// -B: which binary classes of which decoders go to stdout; an empty set: all
// of that decoder's.
std::string AddBinary(const std::string& text, TShown& binary) {
  // Unlike -A, one -B takes a single decoder with at most one class; further ones need another -B.
  // A text without "=" leaves the set empty and selects all of the decoder's binary classes.
  const auto eq = text.find('=');
  const std::string id = text.substr(0, eq);
  auto info = DescribeOrHint(id);
  if (!info) return "-B: " + info.Error();
  const srd::TDecoderInfo& d = info.Value();
  std::set<int>& classes = binary[id];
  if (eq == std::string::npos) return {};
  const std::string name = text.substr(eq + 1);
  for (std::size_t c = 0; c < d.binaries.size(); ++c)
    if (d.binaries[c].id == name) {
      classes.insert(static_cast<int>(c));
      return {};
    }
  // For a wrong class the message lists those the decoder has, or "none" where it has no binary
  // output.
  std::vector<std::string> names;
  for (const auto& b : d.binaries) names.push_back(b.id);
  return "-B: decoder \"" + id + "\" has no binary class \"" + name + "\" (it has " +
         (names.empty() ? std::string("none") : Joined(names)) + ")";
}

enum class EFormat { Text, Csv, Ranges, Json };

std::optional<EFormat> FormatOf(std::string_view text) {
  // The comparison is exact, so "JSON" is not accepted. The first element fixes the pair type that
  // the braces after it are read as.
  for (const auto& [name, format] : {std::pair{"text", EFormat::Text},
                                     {"csv", EFormat::Csv},
                                     {"ranges", EFormat::Ranges},
                                     {"json", EFormat::Json}})
    if (text == name) return format;
  return std::nullopt;
}

// "48000", "500k", "1M", "1MHz", "2.5 MHz" is not taken (a rate is whole Hz).
std::optional<std::uint64_t> RateOf(std::string_view text) {
  std::uint64_t v = 0;
  // from_chars stops at the first character that is no digit, and `end` then marks where the unit
  // begins. "1MHz" gives 1 and "mhz", which shrinks to "m" and a factor of 1000000. "2.5 MHz"
  // gives 2 and a rest starting with ".5", which is no known unit and is refused.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  std::string unit = LowerCase(std::string_view(end, text.data() + text.size() - end));
  if (unit.size() >= 2 && unit.ends_with("hz")) unit.resize(unit.size() - 2);
  std::uint64_t factor = 1;
  if (unit == "k")
    factor = 1000;
  else if (unit == "m")
    factor = 1000000;
  else if (unit == "g")
    factor = 1000000000;
  else if (!unit.empty())
    return std::nullopt;
  // Tested by division because the product itself could wrap around: with "g" the largest number
  // that fits in 64 bits is 18446744073. A rate of 0 is refused as well.
  if (v == 0 || v > UINT64_MAX / factor) return std::nullopt;
  return v * factor;
}

// The ids of classes and rows, looked up once before the decode: the library
// is busy while results come.
struct TNames {
  std::map<std::string, srd::TDecoderInfo, std::less<>> decoders;

  // Gives null for a decoder that was not looked up; the pointer leads into the map and is valid
  // as long as the entry is.
  const srd::TDecoderInfo* Of(const std::string& id) const {
    const auto it = decoders.find(id);
    return it == decoders.end() ? nullptr : &it->second;
  }
  std::string ClassId(const srd::TAnnotation& a) const {
    const auto* d = Of(a.decoder);
    // The class number comes from the decoder's output, so it is checked against the list before
    // indexing; an unknown one gives an empty id.
    if (!d || a.annotationClass < 0 ||
        static_cast<std::size_t>(a.annotationClass) >= d->annotations.size())
      return {};
    return d->annotations[static_cast<std::size_t>(a.annotationClass)].id;
  }
  std::string RowId(const srd::TAnnotation& a) const {
    const auto* d = Of(a.decoder);
    // An annotation may belong to no row, and the empty id says so: CSV then leaves the field
    // empty and JSON writes null.
    if (!d || a.row < 0 || static_cast<std::size_t>(a.row) >= d->rows.size()) return {};
    return d->rows[static_cast<std::size_t>(a.row)].id;
  }
};

std::string Seconds(std::uint64_t sample, std::uint64_t rate) {
  char text[64];
  // Six decimals resolve a microsecond: sample 1 at 1 MHz is "0.000001". The rate must not be 0.
  // The buffer is ample, as a 64-bit sample number has at most 20 digits before the point.
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(sample) / static_cast<double>(rate));
  return text;
}

void PrintAnnotation(std::ostream& out, EFormat format, const TNames& names,
                     const srd::TAnnotation& a, const std::optional<std::uint64_t>& rate,
                     const std::string* file) {
  // Binding the temporary to a const reference keeps it alive to the end of the function. An
  // annotation without texts thus prints an empty CSV field.
  const std::string& first = a.texts.empty() ? std::string() : a.texts[0];
  switch (format) {
    case EFormat::Text:
      out << AnnotationLine(a) << '\n';
      break;
    case EFormat::Csv:
      // The fields follow the heading that RunDecode prints, and an unknown rate leaves the time
      // empty so that the columns do not shift. The decoder column holds the instance, such as
      // "uart-1", which tells two decoders of the same kind apart.
      out << a.start << ',' << a.end << ',' << (rate ? Seconds(a.start, *rate) : std::string())
          << ',' << CsvField(a.instance) << ',' << CsvField(names.RowId(a)) << ','
          << CsvField(names.ClassId(a)) << ',' << CsvField(first) << '\n';
      break;
    case EFormat::Ranges:
      // The decoder library's test suite's form; texts as they are, unquoted inside.
      out << a.start << '-' << a.end << ' ' << a.decoder << ": " << names.ClassId(a) << ':';
      for (const std::string& t : a.texts) out << " \"" << t << '"';
      out << '\n';
      break;
    case EFormat::Json: {
      TJsonObject o;
      // `file` is set only when several files are decoded, as JSON lines carry no "==>" heading
      // that would separate them.
      if (file) o.Add("file", *file);
      o.Add("start", a.start).Add("end", a.end);
      // Without a rate both time members are left out, not written as null.
      if (rate) {
        o.Add("start_time", static_cast<double>(a.start) / static_cast<double>(*rate));
        o.Add("end_time", static_cast<double>(a.end) / static_cast<double>(*rate));
      }
      o.Add("decoder", a.decoder).Add("instance", a.instance);
      if (const std::string row = names.RowId(a); !row.empty())
        o.Add("row", row);
      else
        o.AddNull("row");
      o.Add("class", names.ClassId(a)).Add("texts", a.texts);
      out << o.Text() << '\n';
      break;
    }
  }
}

// The bytes as they are (sigrok-cli's -B), or each chunk as a line: "START-END
// DECODER: 48 69" (the decoder library's test suite's form) or JSON.
void PrintBinary(std::ostream& out, EFormat format, const TNames& names, const srd::TBinaryChunk& b,
                 const std::optional<std::uint64_t>& rate, const std::string* file) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // Each byte becomes its high and then its low four bits: 0x4A is index 4 and index 10, hence
  // "4a".
  for (std::size_t i = 0; i < b.bytes.size(); ++i) {
    if (i) hex += ' ';
    hex += kHex[b.bytes[i] >> 4];
    hex += kHex[b.bytes[i] & 15];
  }
  if (format == EFormat::Ranges) {
    out << b.start << '-' << b.end << ' ' << b.decoder << ": " << hex << '\n';
  } else if (format == EFormat::Json) {
    TJsonObject o;
    if (file) o.Add("file", *file);
    o.Add("start", b.start).Add("end", b.end);
    if (rate) {
      o.Add("start_time", static_cast<double>(b.start) / static_cast<double>(*rate));
      o.Add("end_time", static_cast<double>(b.end) / static_cast<double>(*rate));
    }
    const auto* d = names.Of(b.decoder);
    // An unknown decoder or class number gives an empty "class", and the bytes are still printed.
    const bool known =
        d && b.binaryClass >= 0 && static_cast<std::size_t>(b.binaryClass) < d->binaries.size();
    o.Add("decoder", b.decoder).Add("instance", b.instance);
    o.Add("class", known ? d->binaries[static_cast<std::size_t>(b.binaryClass)].id : "");
    o.Add("bytes", hex);
    out << o.Text() << '\n';
  } else {
    // No separator and no newline is added, so consecutive chunks join into one continuous byte
    // stream, as a file of decoded data needs.
    out.write(reinterpret_cast<const char*>(b.bytes.data()),
              static_cast<std::streamsize>(b.bytes.size()));
  }
}

// One FILE of the command line, opened: its samples and the names by which
// -P finds its channels.
struct TSource {
  // The index is the logic channel's number, and an empty string marks a channel that has no name
  // but can still be given by number.
  std::vector<std::string> channelNames;
  std::string where;  // how a channel message names the file ("" for a capture file)
  // Without a value the output has sample numbers but no times.
  std::optional<std::uint64_t> sampleRate;
  // A capture file (its samples are taken when it decodes: the source moves),
  // or a recording's stream.
  std::optional<TLoadedCapture> loaded;
  bool betweenCursors = false;
  std::unique_ptr<files::IRecordingStream> recording;
  bool readFailed = false;  // the recording broke off: a file fault, not the decoder's
};

// Carries the exit status with the message, because opening can fail through a file that cannot be
// read or through an option that does not suit the kind of file.
struct TOpenFailure {
  std::string message;
  int status;
};

// A capture file by its name (.DAT in any case); any other file is a
// recording, its format told by its content.
bool IsCaptureFile(const std::string& path) {
  // The length is tested first, since size() - 4 would wrap around for a shorter path.
  return path.size() >= 4 && SameWord(std::string_view(path).substr(path.size() - 4), ".dat");
}

std::variant<TSource, TOpenFailure> OpenSource(const std::string& path,
                                               const std::optional<std::pair<int, int>>& cursors,
                                               const std::optional<std::uint64_t>& rate) {
  TSource source;
  if (!IsCaptureFile(path)) {
    // An option that does not suit the file is refused, not ignored, so that nobody takes a whole
    // recording for the part between cursors. The same goes for --rate on a capture file below.
    if (cursors)
      return TOpenFailure{path + ": --cursors takes samples of a capture file, not of a recording",
                          kExitUsage};
    files::TRecordingOptions options;
    options.rateHz = rate;
    auto opened = files::OpenRecording(path, options);
    if (!opened) {
      // Named once: by the reader where it names the file, else here.
      const std::string name = std::filesystem::path(path).filename().string();
      // For "data/x.vcd" the reader's message is searched for "x.vcd"; if it is there, the path is
      // not put in front a second time.
      const bool named = !name.empty() && opened.Error().find(name) != std::string::npos;
      return TOpenFailure{(named ? "" : path + ": ") + opened.Error(), kExitFile};
    }
    source.recording = std::move(opened).Value();
    const files::TRecordingHeader& h = source.recording->Header();
    // Every bit of the sample is a channel by number, named or not.
    source.channelNames = h.channelNames;
    // A sample of unitSize bytes has eight times as many bits: 2 bytes and 5 names make 16
    // entries, the last 11 empty. ChannelOf then accepts the numbers 0 to 15. A list that is
    // already longer is not cut.
    if (source.channelNames.size() < 8u * h.unitSize) source.channelNames.resize(8u * h.unitSize);
    source.sampleRate = h.sampleRate;
    source.where = " of " + path;
    return source;
  }
  if (rate)
    return TOpenFailure{path + ": --rate is for recordings; a capture file has its clock",
                        kExitUsage};
  auto loaded = LoadCaptureFile(path);
  if (auto* message = std::get_if<std::string>(&loaded)) return TOpenFailure{*message, kExitFile};
  source.loaded = std::get<TLoadedCapture>(std::move(loaded));
  ruva::analyzer::TAnalyzerState& s = source.loaded->state;
  if (cursors) {
    // Only the state in memory changes, not the file. Sample numbers up to 2047 fit the 16-bit
    // cursors.
    s.Cursor1 = static_cast<std::int16_t>(cursors->first);
    s.Cursor2 = static_cast<std::int16_t>(cursors->second);
  }
  // Cursors stored in the file do not limit the decode; without --cursors the whole buffer is
  // taken.
  source.betweenCursors = cursors.has_value();
  source.sampleRate = srd::SampleRateOf(ruva::analyzer::CaptureOf(s));
  source.channelNames = CaptureChannelNames();
  return source;
}

// Decodes the source, the results to the sinks as they come: a recording a
// chunk at a time, never held whole.
srd::TStreamResult DecodeSource(std::span<const srd::TStack> stacks, TSource& source,
                                const srd::TDecodeSinks& sinks, const srd::TDecodeLimits& limits) {
  srd::TStreamInput input;
  input.sampleRate = source.sampleRate;
  if (source.recording) {
    input.unitSize = source.recording->Header().unitSize;
    // The library pulls the samples by calling this until the decode ends, so the source must stay
    // open for the whole of DecodeStream.
    input.next = [&]() -> ruva::TResult<std::span<const std::uint8_t>> {
      auto chunk = source.recording->Next();
      if (!chunk) {
        // The stream result brings back only an error text, so the flag is what lets DecodeFile
        // tell a broken recording from a failing decoder.
        source.readFailed = true;
        return Fail(chunk.Error());
      }
      return chunk.Value();
    };
    return srd::DecodeStream(stacks, input, sinks, limits);
  }
  // The samples are taken from the state here and not in OpenSource, because a TSource is moved on
  // its way out of there. Both locals below must live until DecodeStream returns, as the callback
  // hands out their samples.
  const ruva::analyzer::TAnalyzerState& s = source.loaded->state;
  const ruva::analyzer::TCapture captured = ruva::analyzer::CaptureOf(s);
  const srd::TDecodeInput capture =
      srd::CaptureInput(captured, source.betweenCursors ? ruva::analyzer::CursorRange(s)
                                                        : ruva::analyzer::kWholeBuffer);
  // Passes on where the range begins, so that results with --cursors 100,200 can be numbered from
  // sample 100 of the buffer and not from 0.
  input.firstSample = capture.firstSample;
  bool given = false;
  input.next = [&]() -> ruva::TResult<std::span<const std::uint8_t>> {
    // The buffer goes out as one chunk; the empty one on the next call marks the end of the input.
    if (given) return std::span<const std::uint8_t>{};
    given = true;
    return capture.samples;
  };
  return srd::DecodeStream(stacks, input, sinks, limits);
}

// What the options ask for, as the table takes them.
struct TDecodeSettings {
  std::optional<std::pair<int, int>> cursors;
  std::optional<std::uint64_t> rate;
  srd::TDecodeLimits limits;
  EFormat format = EFormat::Text;
  std::vector<TStackSpec> specs;
  TShown shown, binary;  // -A, -B
};

// -P, -A and -B, each in the order given; the first bad one's message.
std::optional<std::string> TakeStacks(const TParsedArgs& a, TDecodeSettings& c) {
  // Walks the options themselves, not just the last of each name, since all three may be repeated
  // and the order of the -P stacks is kept. An empty message means the option was accepted.
  for (const auto& [name, value] : a.options) {
    std::string message;
    if (name == "P") {
      auto spec = ParseStackSpec(value);
      if (!spec)
        message = spec.Error();
      else
        c.specs.push_back(std::move(spec).Value());
    } else if (name == "A") {
      message = AddShown(value, c.shown);
    } else if (name == "B") {
      message = AddBinary(value, c.binary);
    }
    if (!message.empty()) return message;
  }
  return std::nullopt;
}

// Every decoder -A and -B name is one of -P; -B goes alone.
std::optional<std::string> CheckShown(const TParsedArgs&, TDecodeSettings& c) {
  // Needs the specs and filters that TakeStacks has filled and the format already set, so it has
  // to run after both. Comparing the address tells which of the two options the message must name.
  for (const TShown* named : {&c.shown, &c.binary})
    for (const auto& entry : *named) {
      const std::string& id = entry.first;
      const bool inStacks = std::any_of(c.specs.begin(), c.specs.end(), [&](const TStackSpec& s) {
        return std::any_of(s.stack.begin(), s.stack.end(),
                           [&](const auto& d) { return d.id == id; });
      });
      if (!inStacks)
        return std::string(named == &c.shown ? "-A" : "-B") + ": decoder \"" + id +
               "\" is not among the -P decoders";
    }
  // Both kinds of output would share stdout, and raw bytes have no place in CSV columns.
  if (!c.binary.empty() && (!c.shown.empty() || c.format == EFormat::Csv))
    return "-B writes binary data instead of annotations: it takes no -A and no csv";
  return std::nullopt;
}

// The setters store a value and return whether it was good; a false one leads to the message
// beside it. The check functions hang on -A and -B but look at the options together: TakeStacks
// also reads -P and must come before CheckShown.
constexpr TOption<TDecodeSettings> kDecodeOptions[] = {
    {"list", false},
    {"show", true},
    {"help", false},
    {.name = "P",
     .takesValue = true,
     .missing = "-P names the decoders to run (ruva-cli decode --list shows them)"},
    {"cursors", true,
     [](const std::string& v, TDecodeSettings& c) {
       // The assignment and the test are one step: a bad pair leaves the optional empty, which
       // counts as a refusal.
       return (c.cursors = ParseSamplePair(v)).has_value();
     },
     "--cursors takes two sample numbers 0..2047, as in --cursors 0,2047"},
    {"rate", true,
     [](const std::string& v, TDecodeSettings& c) { return (c.rate = RateOf(v)).has_value(); },
     "--rate takes a sample rate in Hz, as in --rate 1000000 or --rate 1MHz"},
    {"timeout", true,
     [](const std::string& v, TDecodeSettings& c) {
       const auto seconds = DecodeTimeoutOf(v);
       c.limits.timeoutSeconds = seconds.value_or(0);
       return seconds.has_value();
     },
     "--timeout takes seconds, more than 0 and at most 86400"},
    {"csv", false,
     [](const std::string&, TDecodeSettings& c) { return c.format = EFormat::Csv, true; }},
    {"format", true,
     [](const std::string& v, TDecodeSettings& c) {
       const auto f = FormatOf(v);
       // A bad word leaves the format as it was, and the return value reports it.
       c.format = f.value_or(c.format);
       return f.has_value();
     },
     "--format takes text, csv, ranges or json, not \"{}\""},
    {.name = "A", .takesValue = true, .check = TakeStacks},
    {.name = "B", .takesValue = true, .check = CheckShown}};

// Decodes one capture file or recording onto `out`: the status for it.
int DecodeFile(const std::string& path, const TDecodeSettings& c, const TNames& names, bool several,
               std::ostream& out, std::ostream& err) {
  auto opened = OpenSource(path, c.cursors, c.rate);
  // A failure to open ends only this file; its message and status come from OpenSource.
  if (auto* failure = std::get_if<TOpenFailure>(&opened))
    return Refuse(err, failure->message, failure->status);
  TSource& source = std::get<TSource>(opened);
  std::vector<srd::TStack> stacks;
  for (const TStackSpec& spec : c.specs) {
    // Bound anew for each file, so a channel name that only one recording has fails for the others
    // with a usage error, before their decode starts.
    auto stack = ResolveChannels(spec, source.channelNames, source.where);
    if (!stack) return Refuse(err, stack.Error());
    stacks.push_back(std::move(stack).Value());
  }
  const EFormat format = c.format;
  // The heading is only for output that people read. CSV, JSON and the raw bytes of -B would be
  // spoiled by it; with -B only the ranges format gets one.
  if (several && (c.binary.empty() ? format == EFormat::Text || format == EFormat::Ranges
                                   : format == EFormat::Ranges))
    out << "==> " << path << " <==\n";
  const std::optional<std::uint64_t> sampleRate = source.sampleRate;
  srd::TDecodeSinks sinks;
  sinks.annotation = [&](const srd::TAnnotation& ann) {
    // With -B the annotations are dropped here, so stdout carries the binary output alone.
    if (!c.binary.empty() || !Shown(c.shown, ann)) return;
    PrintAnnotation(out, format, names, ann, sampleRate, several ? &path : nullptr);
  };
  if (!c.binary.empty())
    sinks.binary = [&](const srd::TBinaryChunk& chunk) {
      // A decoder that -B does not name is passed over, and an empty set lets all of its classes
      // through.
      const auto it = c.binary.find(chunk.decoder);
      if (it == c.binary.end() || (!it->second.empty() && !it->second.count(chunk.binaryClass)))
        return;
      PrintBinary(out, format, names, chunk, sampleRate, several ? &path : nullptr);
    };
  const srd::TStreamResult result = DecodeSource(stacks, source, sinks, c.limits);
  if (result.Ok()) return kExitOk;
  // What was decoded before the failure is pushed out first, so that it stands before the message
  // when both streams go to one terminal.
  out.flush();
  // A recording that broke off while being read counts as a file fault; other stream errors, a
  // timeout among them, count as the decoder's.
  return Refuse(err, path + ": " + result.error, source.readFailed ? kExitFile : kExitDecoder);
}

}  // namespace

int RunDecode(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseCommandArgs(args, kDecodeOptions, kUsage, out, err);
  // A status instead of arguments means that the command is already finished, for example after
  // its help.
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const TParsedArgs& a = std::get<TParsedArgs>(parsed);
  // --list and --show need no FILE, so they are answered before the test for one.
  if (a.Has("list")) return List(out, err);
  if (const auto id = a.Last("show")) return Show(*id, out, err);
  if (a.positional.empty())
    return Refuse(err, "expected one or more capture files or recordings (see --help)");
  TDecodeSettings c;
  if (const auto refusal = TakeOptions(a, kDecodeOptions, c)) return Refuse(err, *refusal);
  // A decoder used in several stacks is stored once, as emplace keeps the first entry. One that
  // cannot be described is left out, and its class and row ids then come out empty.
  TNames names;
  for (const TStackSpec& spec : c.specs)
    for (const srd::TDecoderSetup& d : spec.stack)
      if (auto info = DescribeOrHint(d.id); info) names.decoders.emplace(d.id, info.Value());

  const bool several = a.positional.size() > 1;
  int status = kExitOk;
  // One heading for the whole output, however many files follow.
  if (c.format == EFormat::Csv)
    out << "start_sample,end_sample,start_time,decoder,row,class,text\n";
  // A failed file does not stop the rest. The status of the last failure is returned: 4 for the
  // first file and 5 for the third give 5, even if a fourth succeeds.
  for (const std::string& path : a.positional)
    if (const int fileStatus = DecodeFile(path, c, names, several, out, err); fileStatus != kExitOk)
      status = fileStatus;
  out.flush();
  // A failed write outweighs the status of the files, since the output is then incomplete whatever
  // the decoders did.
  return out ? status : kExitFile;
}

}  // namespace ruva::cli
