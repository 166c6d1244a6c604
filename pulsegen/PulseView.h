#pragma once
// What the timing model reads and writes of the window: the five value
// fields, the captions that carry units and the range mark, START and the
// lock buttons. The window implements it over its controls; tests with plain
// members.

#include <string>

namespace ruva::pulsegen {

enum class EValueField { TI, TP, PW, PER, FRQ };
inline constexpr EValueField kValueFields[] = {EValueField::TI, EValueField::TP, EValueField::PW,
                                               EValueField::PER, EValueField::FRQ};

// Window = accepted; Silver = locked and disabled; Red = not a number;
// Yellow = out of limits or a time without a count.
enum class EFieldColor { Window, Silver, Red, Yellow };

// The checked lock button; None before start-up checks one.
enum class ELock { None, TI, TP, PW, PER };

enum class ECaption {
  PanelTIunits,   // "us" or "ms": unit of EditTI
  PanelTPunits,   // "us" or "ms": unit of EditTP
  LabelPERunits,  // "us" (range 1) or "ms" (range 2): unit of EditPER
  LabelFRQunits,  // "Hz" or "kHz": unit of EditFRQ
  Label1,         // "*" range 1, "**" range 2
};

class IPulseView {
 public:
  virtual ~IPulseView() = default;
  virtual std::string Text(EValueField f) const = 0;
  // Writes the field as the program does: the field's change event follows at
  // once (the caller holds the field's change guard at 0 around it).
  virtual void WriteText(EValueField f, const std::string& text) = 0;
  virtual EFieldColor Color(EValueField f) const = 0;
  virtual void SetColor(EValueField f, EFieldColor c) = 0;
  virtual bool Enabled(EValueField f) const = 0;
  virtual void SetEnabled(EValueField f, bool on) = 0;
  virtual std::string Caption(ECaption c) const = 0;
  virtual void SetCaption(ECaption c, const std::string& text) = 0;
  virtual bool StartEnabled() const = 0;
  virtual void SetStartEnabled(bool on) = 0;
  virtual ELock CheckedLock() const = 0;
};

}  // namespace ruva::pulsegen
