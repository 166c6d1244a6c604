#pragma once
// The pulse generator's fields without its window: a Qt-free stand-in for
// the generator window's value fields, captions, START and lock buttons,
// driven through the generator's own timing model (pulsegen/TimingModel.h).
//
// It starts as the window's start-up leaves it (500 us high, 500 us low,
// duty cycle locked, burst count 100, range 1) and takes entries as the
// window does: the field's whole text is written (its change rule runs),
// then Enter runs the rule once more for Ti and Tp and refreshes every field.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/WireContract.h"
#include "pulsegen/PulseGenState.h"
#include "pulsegen/PulseView.h"

namespace ruva::cli {

class TPulseSession final : public ruva::pulsegen::IPulseView {
 public:
  using EValueField = ruva::pulsegen::EValueField;
  using EFieldColor = ruva::pulsegen::EFieldColor;
  using ECaption = ruva::pulsegen::ECaption;
  using ELock = ruva::pulsegen::ELock;

  TPulseSession();

  ruva::pulsegen::TPulseGenState State;

  // A click on a lock button: the locked field and its partner are disabled.
  void Lock(ELock lock);
  // What an entry did. The window shows a refusal as a yellow field until the
  // next refresh; here it is kept for the caller to explain.
  enum class EOutcome : std::uint8_t {
    Taken,
    Locked,       // the field is disabled: nothing changed
    NotANumber,   // red: nothing changed
    OutOfLimits,  // yellow duty cycle, period or frequency: nothing changed
    NoCount,      // a time has no count in the timer range: START is refused
  };
  // The text typed over the field's whole text, then Enter.
  EOutcome Enter(EValueField f, const std::string& text);
  // The burst count field's text: the colour it takes (red: not a number,
  // yellow: outside 1..65535, kept); the count is taken when accepted.
  EFieldColor EnterBurstCount(const std::string& text);

  // The start command as START would send it (the mode byte for the range
  // and the burst switch); nullopt while START is refused.
  std::optional<ruva::link::TCommandBytes> StartCommand(bool burst) const;
  bool StartRefused() const { return State.SettingsInvalid == 1; }
  // Why the entry into `entered` did not take, in words, with the limits the
  // timing model has; empty for an entry that took.
  std::string RefusalText(EValueField entered, EOutcome outcome) const;

  // IPulseView
  std::string Text(EValueField f) const override { return m_text[Index(f)]; }
  void WriteText(EValueField f, const std::string& text) override;
  EFieldColor Color(EValueField f) const override { return m_color[Index(f)]; }
  void SetColor(EValueField f, EFieldColor c) override { m_color[Index(f)] = c; }
  bool Enabled(EValueField f) const override { return m_enabled[Index(f)]; }
  void SetEnabled(EValueField f, bool on) override { m_enabled[Index(f)] = on; }
  std::string Caption(ECaption c) const override { return m_caption[static_cast<int>(c)]; }
  void SetCaption(ECaption c, const std::string& text) override {
    m_caption[static_cast<int>(c)] = text;
  }
  bool StartEnabled() const override { return m_start; }
  void SetStartEnabled(bool on) override { m_start = on; }
  ELock CheckedLock() const override { return m_lock; }

 private:
  static int Index(EValueField f) { return static_cast<int>(f); }

  std::array<std::string, 5> m_text;
  std::array<EFieldColor, 5> m_color{};
  std::array<bool, 5> m_enabled{true, true, true, true, true};
  std::array<std::string, 5> m_caption{"us", "us", "us", "Hz", "*"};
  bool m_start = true;
  ELock m_lock = ELock::None;
};

}  // namespace ruva::cli
