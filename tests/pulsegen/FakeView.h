/*
 * Lets the timing rules run without a window by keeping texts, colours, enabled states and
 * captions in maps that a test can preset and read back. WriteText stores the text before it calls
 * onChange, so a rule that reads the field through Text sees the new value, and it may write more
 * fields from inside that call. The other setters only store and raise nothing.
 */
#pragma once
// The timing model's view of the window as plain members. Writing a field
// raises its change rule, as the window's change event does.

#include <functional>
#include <map>
#include <string>

#include "pulsegen/PulseView.h"

namespace ruva::pulsegen::test {

struct TFakeView : IPulseView {
  std::map<EValueField, std::string> texts;
  std::map<EValueField, EFieldColor> colors;
  // Enabled and Caption look up with at, which throws for a missing key, so these maps start
  // filled.
  std::map<EValueField, bool> enabled{{EValueField::TI, true},
                                      {EValueField::TP, true},
                                      {EValueField::PW, true},
                                      {EValueField::PER, true},
                                      {EValueField::FRQ, true}};
  std::map<ECaption, std::string> captions{{ECaption::PanelTIunits, "us"},
                                           {ECaption::PanelTPunits, "us"},
                                           {ECaption::LabelPERunits, "us"},
                                           {ECaption::LabelFRQunits, "Hz"},
                                           {ECaption::Label1, "*"}};
  bool start = true;
  ELock lock = ELock::None;
  std::function<void(EValueField)> onChange;
  // Counts each WriteText call, including nested ones and those that repeat the same text.
  int writes = 0;

  std::string Text(EValueField f) const override { return Get(texts, f, std::string()); }
  void WriteText(EValueField f, const std::string& t) override {
    ++writes;
    texts[f] = t;
    if (onChange) onChange(f);
  }
  EFieldColor Color(EValueField f) const override { return Get(colors, f, EFieldColor::Window); }
  void SetColor(EValueField f, EFieldColor c) override { colors[f] = c; }
  bool Enabled(EValueField f) const override { return enabled.at(f); }
  void SetEnabled(EValueField f, bool on) override { enabled[f] = on; }
  std::string Caption(ECaption c) const override { return captions.at(c); }
  void SetCaption(ECaption c, const std::string& t) override { captions[c] = t; }
  bool StartEnabled() const override { return start; }
  void SetStartEnabled(bool on) override { start = on; }
  ELock CheckedLock() const override { return lock; }

 private:
  // A field not yet written yields the fallback, and the map gains no entry.
  template <typename M, typename V>
  static V Get(const M& m, EValueField f, V fallback) {
    const auto it = m.find(f);
    return it == m.end() ? fallback : it->second;
  }
};

}  // namespace ruva::pulsegen::test
