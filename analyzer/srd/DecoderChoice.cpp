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

TDecoderChoice ChoiceOf(std::vector<TStack> stacks) {
  TDecoderChoice c;
  for (TStack& st : stacks) {
    TChosenStack& chosen = c.stacks.emplace_back();
    for (TDecoderSetup& d : st) chosen.decoders.push_back({std::move(d), true});
  }
  return c;
}

std::string ChoiceText(const TDecoderChoice& c) {
  std::string t;
  for (const TChosenStack& st : c.stacks) {
    t += st.on ? "stack\n" : "stack off\n";
    for (const TChosenDecoder& chosen : st.decoders) {
      const TDecoderSetup& d = chosen.setup;
      t += "decoder " + d.id + (chosen.on ? "\n" : " off\n");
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
  }
  for (const TShownRow& r : c.shown) t += "show " + r.decoder + " " + r.row + "\n";
  return t;
}

TOrError<TDecoderChoice> ParseChoice(const std::string& text) {
  TDecoderChoice c;
  std::istringstream in(text);
  int n = 0;
  // The decoder the channel and option lines belong to.
  auto current = [&c]() -> TDecoderSetup* {
    if (c.stacks.empty() || c.stacks.back().decoders.empty()) return nullptr;
    return &c.stacks.back().decoders.back().setup;
  };
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string kind, id;
    words >> kind >> id;
    const std::string bad =
        "line " + std::to_string(n) + " of the decoder choice: \"" + line + "\"";
    std::string more;
    if (kind == "stack") {
      if ((!id.empty() && id != "off") || words >> more) return bad;
      c.stacks.push_back({{}, id.empty()});
      continue;
    }
    if (!Word(id)) return bad;
    if (kind == "decoder") {
      std::string state;
      words >> state;
      if ((!state.empty() && state != "off") || words >> more) return bad;
      if (c.stacks.empty()) c.stacks.emplace_back();
      c.stacks.back().decoders.push_back({{id, {}, {}}, state.empty()});
    } else if (kind == "channel" && current()) {
      int ch = -1;
      if (!(words >> ch) || ch < 0 || ch > 7) return bad;
      current()->channels.emplace_back(id, ch);
    } else if (kind == "option" && current()) {
      std::string type, value;
      words >> type;
      std::getline(words, value);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      char* end = nullptr;
      if (type == "i") {
        const long long v = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end) return bad;
        current()->options.emplace_back(id, std::int64_t{v});
      } else if (type == "d") {
        const double v = std::strtod(value.c_str(), &end);
        if (value.empty() || *end) return bad;
        current()->options.emplace_back(id, v);
      } else if (type == "s") {
        current()->options.emplace_back(id, value);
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
  const std::vector<TStack> stacks = c.Active();
  TDecodeResult r = Decode(stacks, input);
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
  for (const TStack& st : stacks) {
    if (!names.empty()) names += "; ";
    for (std::size_t i = 0; i < st.size(); ++i) names += (i ? " > " : "") + st[i].id;
  }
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
