#include "analyzer/srd/DecoderChoice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "link/AtomicFile.h"

namespace ruva::analyzer::srd {

namespace {

bool Word(const std::string& s) {
  return !s.empty() && s.find_first_of(" \t\r\n") == std::string::npos;
}

// Time of a sample from the start of the capture, in the unit that suits.
std::string TimeText(std::uint64_t sample, std::uint64_t rate) {
  const double us = static_cast<double>(sample) * 1e6 / static_cast<double>(rate);
  char text[32];
  if (us < 1000)
    std::snprintf(text, sizeof text, "%.0f us", us);
  else
    std::snprintf(text, sizeof text, "%.3f ms", us / 1000);
  return text;
}

}  // namespace

std::string ChoiceText(const TDecoderChoice& c) {
  std::string t;
  for (const TDecoderSetup& d : c.stack) {
    t += "decoder " + d.id + "\n";
    for (const auto& [id, ch] : d.channels) t += "channel " + id + " " + std::to_string(ch) + "\n";
    for (const auto& [id, v] : d.options) {
      const char* type = v.index() == 0 ? "i" : v.index() == 1 ? "d" : "s";
      std::string value = OptionText(v);
      if (const auto* dv = std::get_if<double>(&v)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", *dv);
        value = text;
      }
      t += "option " + id + " " + type + " " + value + "\n";
    }
  }
  for (const TShownRow& r : c.shown) t += "show " + r.decoder + " " + r.row + "\n";
  return t;
}

TOrError<TDecoderChoice> ParseChoice(const std::string& text) {
  TDecoderChoice c;
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string kind, id;
    words >> kind >> id;
    const std::string bad =
        "line " + std::to_string(n) + " of the decoder choice: \"" + line + "\"";
    if (!Word(id)) return bad;
    if (kind == "decoder") {
      c.stack.push_back({id, {}, {}, {}});
    } else if (kind == "channel" && !c.stack.empty()) {
      int ch = -1;
      if (!(words >> ch) || ch < 0 || ch > 7) return bad;
      c.stack.back().channels.emplace_back(id, ch);
    } else if (kind == "option" && !c.stack.empty()) {
      std::string type, value;
      words >> type;
      std::getline(words, value);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      const auto like = type == "i"   ? std::optional<TOptionValue>(std::int64_t{0})
                        : type == "d" ? std::optional<TOptionValue>(0.0)
                        : type == "s" ? std::optional<TOptionValue>(std::string())
                                      : std::nullopt;
      if (!like) return bad;
      auto v = ValueOfType(*like, value);
      if (!v) return bad;
      c.stack.back().options.emplace_back(id, *std::move(v));
    } else if (kind == "show") {
      std::string row;
      if (!(words >> row)) return bad;
      c.shown.push_back({id, row});
    } else {
      return bad;
    }
  }
  return c;
}

std::string WriteChoiceFile(const std::string& path, const TDecoderChoice& c) {
  // The shared atomic writer: a side file created exclusively, never through a link.
  if (const auto why = ruva::link::WriteFileAtomically(path, ChoiceText(c)))
    return "cannot write " + path + ": " + *why;
  return {};
}

std::string ReadChoiceText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TOrError<TDecoderChoice> ReadChoiceFile(const std::string& path) {
  return ParseChoice(ReadChoiceText(path));
}

TOrError<std::vector<std::string>> DecoderReportLines(const TAnalyzerState& s,
                                                      const TDecoderChoice& c) {
  const TDecodeInput input = CaptureInput(s, true);
  TDecodeResult r = Decode({&c.stack, 1}, input);
  if (!r.Ok()) return r.error;
  // In time order: a decoder puts a field's summary after its parts.
  std::stable_sort(r.annotations.begin(), r.annotations.end(),
                   [](const TAnnotation& a, const TAnnotation& b) { return a.start < b.start; });
  // The shown rows as classes per decoder; a decoder without any shows all.
  std::vector<std::pair<std::string, std::vector<int>>> classes;
  for (const TShownRow& row : c.shown) {
    auto info = Describe(row.decoder);
    const auto* d = std::get_if<TDecoderInfo>(&info);
    if (!d) continue;
    for (const TAnnotationRowInfo& ri : d->rows)
      if (ri.id == row.row) {
        auto it = std::find_if(classes.begin(), classes.end(),
                               [&](const auto& p) { return p.first == row.decoder; });
        if (it == classes.end()) it = classes.insert(classes.end(), {row.decoder, {}});
        it->second.insert(it->second.end(), ri.classes.begin(), ri.classes.end());
      }
  }
  std::string names;
  for (const TDecoderSetup& d : c.stack) names += (names.empty() ? "" : " > ") + d.id;
  std::vector<std::string> lines = {
      "* Protocol decoder: " + names,
      "* Samples " + std::to_string(input.firstSample) + " to " +
          std::to_string(input.firstSample + input.samples.size() - 1) +
          (input.sampleRate ? "" : ", no sample clock (external clock or STATE)"),
      ""};
  for (const TAnnotation& a : r.annotations) {
    if (!classes.empty()) {
      auto it = std::find_if(classes.begin(), classes.end(),
                             [&](const auto& p) { return p.first == a.decoder; });
      if (it == classes.end() ||
          std::find(it->second.begin(), it->second.end(), a.annotationClass) == it->second.end())
        continue;
    }
    std::string line = "  " + std::to_string(a.start);
    if (input.sampleRate) line += "\t" + TimeText(a.start, *input.sampleRate);
    line += "\t" + a.instance + ": " + (a.texts.empty() ? std::string() : a.texts[0]);
    lines.push_back(std::move(line));
  }
  lines.push_back("");
  lines.push_back("* END");
  return lines;
}

}  // namespace ruva::analyzer::srd
