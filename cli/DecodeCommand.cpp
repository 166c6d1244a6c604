#include "cli/DecodeCommand.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "analyzer/srd/DecoderLines.h"
#include "analyzer/srd/SigrokDecode.h"
#include "cli/FileCommands.h"
#include "cli/Options.h"

namespace ruva::cli {

namespace srd = ruva::analyzer::srd;

namespace {

constexpr TOptionSpec kDecodeOptions[] = {{"P", true},    {"A", true},     {"cursors", true},
                                          {"csv", false}, {"list", false}, {"show", true},
                                          {"help", false}, {"timeout", true}};

constexpr const char* kUsage =
    "usage: ruva-cli decode FILE.DAT... -P DECODER[:key=value...][,STACKED[:key=value...]...]\n"
    "                       [-A DECODER[=class[:class...]]...] [--cursors A,B] [--csv]\n"
    "                       [--timeout SECONDS]\n"
    "       ruva-cli decode --list\n"
    "       ruva-cli decode --show DECODER\n"
    "  Runs protocol decoders of the sigrok decoder library on the capture's\n"
    "  samples, the whole buffer or those from the lower to the higher cursor,\n"
    "  at the rate of the capture's clock (none under an external clock or in\n"
    "  STATE mode). -P as in sigrok-cli: a stack of decoders, each with its\n"
    "  options and channels (0..7 or CH0..CH7; without any, decoder channel n\n"
    "  reads CH n); -P again for another stack. -A shows only the decoders\n"
    "  named, and of them only the classes or rows named. The output is\n"
    "  sigrok-cli's (\"uart-1: 48\"); --csv prints start sample, end sample,\n"
    "  start time in seconds, decoder, row, class and text instead. --timeout\n"
    "  SECONDS stops a file's decode that runs longer (a decoder that never\n"
    "  returns) with a message naming the decoder; the exit status is then 5.\n";

std::optional<int> ParseChannel(std::string_view t) {
  if (t.size() == 3 && (t[0] == 'C' || t[0] == 'c') && (t[1] == 'H' || t[1] == 'h'))
    t.remove_prefix(2);
  if (t.size() == 1 && t[0] >= '0' && t[0] <= '7') return t[0] - '0';
  return std::nullopt;
}

}  // namespace

// Option or channel is told by the decoder's catalogue entry, options first,
// as sigrok-cli does.
srd::TOrError<srd::TStack> ParseDecoderStack(const std::string& text) {
  srd::TStack stack;
  for (const std::string& item : Split(text, ',')) {
    const std::vector<std::string> fields = Split(item, ':');
    if (fields[0].empty()) return std::string("-P: a decoder name is missing in \"" + text + "\"");
    auto info = srd::Describe(fields[0]);
    if (auto* message = std::get_if<std::string>(&info)) return *message;
    const srd::TDecoderInfo& d = std::get<srd::TDecoderInfo>(info);
    srd::TDecoderSetup setup{d.id, {}, {}};
    for (std::size_t i = 1; i < fields.size(); ++i) {
      const auto eq = fields[i].find('=');
      if (eq == std::string::npos || eq == 0)
        return "-P: \"" + fields[i] + "\" of decoder \"" + d.id + "\" is not key=value";
      const std::string key = fields[i].substr(0, eq);
      const std::string value = fields[i].substr(eq + 1);
      if (const srd::TOptionInfo* option = d.Option(key)) {
        auto v = srd::ParseOptionValue(d, *option, value);
        if (auto* message = std::get_if<std::string>(&v)) return *message;
        setup.options.emplace_back(key, std::get<srd::TOptionValue>(v));
      } else if (d.ChannelIndex(key) >= 0) {
        const auto channel = ParseChannel(value);
        if (!channel)
          return "channel \"" + key + "\" of decoder \"" + d.id +
                 "\" takes 0..7 or CH0..CH7, not \"" + value + "\"";
        setup.channels.emplace_back(key, *channel);
      } else {
        return "decoder \"" + d.id + "\" has no option or channel \"" + key + "\"";
      }
    }
    stack.push_back(std::move(setup));
  }
  return stack;
}

srd::TOrError<std::vector<srd::TStack>> ParseDecoderStacks(const TParsedArgs& args) {
  std::vector<srd::TStack> stacks;
  for (const auto& [name, value] : args.options) {
    if (name != "P") continue;
    auto stack = ParseDecoderStack(value);
    if (auto* message = std::get_if<std::string>(&stack)) return *message;
    stacks.push_back(std::get<srd::TStack>(std::move(stack)));
  }
  return stacks;
}

std::optional<double> DecodeTimeoutOf(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  double seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec != std::errc() || end != text.data() + text.size() || !(seconds > 0) ||
      seconds > 24 * 3600.0)
    return std::nullopt;
  return seconds;
}

std::string AnnotationLine(const srd::TAnnotation& a) { return srd::DecoderLineText(a); }

namespace {

// -A: which classes of which decoders are shown; an empty set shows all of
// that decoder's. Class names win over row names, as in sigrok-cli.
using TShown = std::map<std::string, std::set<int>>;

std::string AddShown(const std::string& text, TShown& shown) {
  for (const std::string& item : Split(text, ',')) {
    const auto eq = item.find('=');
    const std::string id = item.substr(0, eq);
    auto info = srd::Describe(id);
    if (auto* message = std::get_if<std::string>(&info)) return "-A: " + *message;
    const srd::TDecoderInfo& d = std::get<srd::TDecoderInfo>(info);
    std::set<int>& classes = shown[id];
    if (eq == std::string::npos) continue;
    for (const std::string& name : Split(std::string_view(item).substr(eq + 1), ':')) {
      bool found = false;
      for (std::size_t c = 0; c < d.annotations.size() && !found; ++c)
        if (d.annotations[c].id == name) {
          classes.insert(static_cast<int>(c));
          found = true;
        }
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
  if (shown.empty()) return true;
  const auto it = shown.find(a.decoder);
  return it != shown.end() && (it->second.empty() || it->second.count(a.annotationClass));
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string Joined(const std::vector<std::string>& v) {
  std::string t;
  for (const auto& s : v) t += (t.empty() ? "" : ", ") + s;
  return t.empty() ? "-" : t;
}

int List(std::ostream& out, std::ostream& err) {
  auto catalogue = srd::Catalogue();
  if (auto* message = std::get_if<std::string>(&catalogue)) {
    err << "ruva-cli: " << *message << "\n";
    return kExitDecoder;
  }
  for (const srd::TDecoderInfo& d : std::get<std::vector<srd::TDecoderInfo>>(catalogue)) {
    std::string id = d.id;
    if (id.size() < 20) id.resize(20, ' ');
    out << id << " " << d.longname << "\n";
  }
  out.flush();
  return out ? kExitOk : kExitFile;
}

void ShowChannels(std::ostream& out, const char* title, const std::vector<srd::TChannelInfo>& cs) {
  out << title << (cs.empty() ? " none\n" : "\n");
  for (const auto& c : cs) out << "  " << c.id << " (" << c.name << "): " << c.desc << "\n";
}

int Show(const std::string& id, std::ostream& out, std::ostream& err) {
  auto info = srd::Describe(id);
  if (auto* message = std::get_if<std::string>(&info)) {
    err << "ruva-cli: " << *message << "\n";
    return kExitUsage;
  }
  const srd::TDecoderInfo& d = std::get<srd::TDecoderInfo>(info);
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
    for (int c : r.classes)
      if (c >= 0 && static_cast<std::size_t>(c) < d.annotations.size())
        classes.push_back(d.annotations[static_cast<std::size_t>(c)].id);
    out << "  " << r.id << " (" << r.desc << "): " << Joined(classes) << "\n";
  }
  out.flush();
  return out ? kExitOk : kExitFile;
}

void PrintCsv(std::ostream& out, const srd::TAnnotation& a,
              const std::optional<std::uint64_t>& rate) {
  std::string time;
  if (rate) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f",
                  static_cast<double>(a.start) / static_cast<double>(*rate));
    time = text;
  }
  std::string row, cls;
  if (auto info = srd::Describe(a.decoder); auto* d = std::get_if<srd::TDecoderInfo>(&info)) {
    if (a.row >= 0 && static_cast<std::size_t>(a.row) < d->rows.size())
      row = d->rows[static_cast<std::size_t>(a.row)].id;
    if (a.annotationClass >= 0 &&
        static_cast<std::size_t>(a.annotationClass) < d->annotations.size())
      cls = d->annotations[static_cast<std::size_t>(a.annotationClass)].id;
  }
  out << a.start << ',' << a.end << ',' << time << ',' << CsvField(a.instance) << ','
      << CsvField(row) << ',' << CsvField(cls) << ','
      << CsvField(a.texts.empty() ? std::string() : a.texts[0]) << '\n';
}

}  // namespace

int RunDecode(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseCommandArgs(args, kDecodeOptions, kUsage, out, err);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const TParsedArgs& a = std::get<TParsedArgs>(parsed);
  if (a.Has("list")) return List(out, err);
  if (const auto id = a.Last("show")) return Show(*id, out, err);
  if (a.positional.empty()) {
    err << "ruva-cli: expected one or more capture files (see --help)\n";
    return kExitUsage;
  }
  if (!a.Has("P")) {
    err << "ruva-cli: -P names the decoders to run (ruva-cli decode --list shows them)\n";
    return kExitUsage;
  }
  std::optional<std::pair<int, int>> cursors;
  if (const auto text = a.Last("cursors")) {
    const auto parts = Split(*text, ',');
    int c[2] = {-1, -1};
    for (std::size_t i = 0; i < parts.size() && i < 2; ++i) {
      const std::string& p = parts[i];
      if (!p.empty() && p.size() <= 4 &&
          std::all_of(p.begin(), p.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        c[i] = std::stoi(p);
    }
    if (parts.size() != 2 || c[0] < 0 || c[1] < 0 || c[0] > 2047 || c[1] > 2047) {
      err << "ruva-cli: --cursors takes two sample numbers 0..2047, as in --cursors 0,2047\n";
      return kExitUsage;
    }
    cursors = std::pair(c[0], c[1]);
  }
  srd::TDecodeLimits limits;
  if (const auto t = a.Last("timeout")) {
    const auto seconds = DecodeTimeoutOf(*t);
    if (!seconds) {
      err << "ruva-cli: --timeout takes seconds, more than 0 and at most 86400\n";
      return kExitUsage;
    }
    limits.timeoutSeconds = *seconds;
  }
  std::vector<srd::TStack> stacks;
  TShown shown;
  for (const auto& [name, value] : a.options) {
    std::string message;
    if (name == "P") {
      auto stack = ParseDecoderStack(value);
      if (auto* m = std::get_if<std::string>(&stack))
        message = *m;
      else
        stacks.push_back(std::get<srd::TStack>(std::move(stack)));
    } else if (name == "A") {
      message = AddShown(value, shown);
    }
    if (!message.empty()) {
      err << "ruva-cli: " << message << "\n";
      return kExitUsage;
    }
  }
  for (const auto& [id, classes] : shown) {
    const bool inStacks = std::any_of(stacks.begin(), stacks.end(), [&](const srd::TStack& s) {
      return std::any_of(s.begin(), s.end(), [&](const auto& d) { return d.id == id; });
    });
    if (!inStacks) {
      err << "ruva-cli: -A: decoder \"" << id << "\" is not among the -P decoders\n";
      return kExitUsage;
    }
  }
  const bool csv = a.Has("csv");
  const bool several = a.positional.size() > 1;
  int status = kExitOk;
  if (csv) out << "start_sample,end_sample,start_time,decoder,row,class,text\n";
  for (const std::string& path : a.positional) {
    auto loaded = LoadCaptureFile(path);
    if (auto* message = std::get_if<std::string>(&loaded)) {
      err << "ruva-cli: " << *message << "\n";
      status = kExitFile;
      continue;
    }
    TLoadedCapture& capture = std::get<TLoadedCapture>(loaded);
    if (cursors) {
      capture.state.Cursor1 = static_cast<std::int16_t>(cursors->first);
      capture.state.Cursor2 = static_cast<std::int16_t>(cursors->second);
    }
    const srd::TDecodeInput input = srd::CaptureInput(capture.state, cursors.has_value());
    const srd::TDecodeResult result = srd::Decode(stacks, input, limits);
    if (several && !csv) out << "==> " << path << " <==\n";
    for (const srd::TAnnotation& ann : result.annotations) {
      if (!Shown(shown, ann)) continue;
      if (csv)
        PrintCsv(out, ann, input.sampleRate);
      else
        out << AnnotationLine(ann) << '\n';
    }
    if (!result.Ok()) {
      out.flush();
      err << "ruva-cli: " << path << ": " << result.error << "\n";
      status = kExitDecoder;
    }
  }
  out.flush();
  return out ? status : kExitFile;
}

}  // namespace ruva::cli
