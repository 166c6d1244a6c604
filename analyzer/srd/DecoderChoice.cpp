#include "analyzer/srd/DecoderChoice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "analyzer/srd/DecoderLines.h"
#include "analyzer/view/DecoderView.h"
#include "link/AtomicFile.h"
#include "link/SmallFile.h"

namespace ruva::analyzer::srd {

namespace {

bool Word(const std::string& s) {
  return !s.empty() && s.find_first_of(" \t\r\n") == std::string::npos;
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
      c.stack.push_back({id, {}, {}});
    } else if (kind == "channel" && !c.stack.empty()) {
      int ch = -1;
      if (!(words >> ch) || ch < 0 || ch > 7) return bad;
      c.stack.back().channels.emplace_back(id, ch);
    } else if (kind == "option" && !c.stack.empty()) {
      std::string type, value;
      words >> type;
      std::getline(words, value);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      char* end = nullptr;
      if (type == "i") {
        const long long v = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end) return bad;
        c.stack.back().options.emplace_back(id, std::int64_t{v});
      } else if (type == "d") {
        const double v = std::strtod(value.c_str(), &end);
        if (value.empty() || *end) return bad;
        c.stack.back().options.emplace_back(id, v);
      } else if (type == "s") {
        c.stack.back().options.emplace_back(id, value);
      } else {
        return bad;
      }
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
  if (const auto why = ruva::link::WriteFileAtomically(path, ChoiceText(c))) return "cannot write " + path + ": " + *why;
  return {};
}

std::string ReadChoiceText(const std::string& path) {
  auto text = ruva::link::ReadSmallFile(path, ruva::link::kMaxSettingsFile, ruva::link::EMissingFile::Empty);
  return text ? std::move(text).Value() : std::string();
}

TOrError<TDecoderChoice> ReadChoiceFile(const std::string& path) {
  auto text = ruva::link::ReadSmallFile(path, ruva::link::kMaxSettingsFile, ruva::link::EMissingFile::Empty);
  if (!text) return text.Error();
  return ParseChoice(text.Value());
}

TOrError<std::vector<std::string>> DecoderReportLines(const TAnalyzerState& s,
                                                      const TDecoderChoice& c, const TDecodeLimits& limits) {
  const TDecodeInput input = CaptureInput(s, true);
  auto decoded = DecodeLines(s, {&c.stack, 1}, c.shown, true, limits);
  if (!decoded) return decoded.Error();
  std::string names;
  for (const TDecoderSetup& d : c.stack) names += (names.empty() ? "" : " > ") + d.id;
  std::vector<std::string> lines = {
      "* Protocol decoder: " + names,
      "* Samples " + std::to_string(input.firstSample) + " to " +
          std::to_string(input.firstSample + input.samples.size() - 1) +
          (input.sampleRate ? "" : ", no sample clock (external clock or STATE)"),
      ""};
  for (const TDecoderLine& l : decoded.Value()) {
    // The time as the decoder view gives it: from the capture's sample time.
    const std::string time = view::SampleTimeText(s, static_cast<long long>(l.start));
    lines.push_back("  " + std::to_string(l.start) + (time.empty() ? "" : "\t" + time) + "\t" + l.text);
  }
  lines.push_back("");
  lines.push_back("* END");
  return lines;
}

}  // namespace ruva::analyzer::srd
