#include "cli/PulseCommand.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ostream>

#include "cli/FileCommands.h"
#include "cli/Options.h"
#include "cli/PosixSerialPort.h"
#include "cli/PulseSetup.h"
#include "pulsegen/NumberSyntax.h"

namespace ruva::cli {

namespace pg = ruva::pulsegen;
using EF = pg::EValueField;

namespace {

constexpr TOptionSpec kOptions[] = {
    {"lock", true}, {"ti", true},    {"tp", true},   {"pw", true},     {"per", true},
    {"frq", true},  {"burst", true}, {"port", true}, {"start", false}, {"help", false}};

constexpr const char* kUsage =
    "usage: ruva-cli pulse [--lock ti|tp|pw|per] [--ti T] [--tp T] [--pw P] [--per T]\n"
    "                      [--frq F] [--burst N] [--port COMn|DEVICE --start]\n"
    "  Applies the entries in the order given, each as the field's whole text\n"
    "  followed by Enter, starting from 500 us high, 500 us low, duty cycle locked.\n"
    "  T: us, or with a unit us, ms, s (2.6, 20ms). F: Hz, or kHz, MHz. P: percent.\n"
    "  Prints the fields, the timer range, the counts and the start command; with\n"
    "  --port and --start the command is sent.\n";

// Decimal exponent of a unit relative to us or Hz.
std::optional<int> UnitExponent(std::string_view unit, bool isFrequency) {
  if (isFrequency) {
    if (unit == "" || unit == "Hz" || unit == "hz") return 0;
    if (unit == "kHz" || unit == "khz") return 3;
    if (unit == "MHz" || unit == "mhz") return 6;
    return std::nullopt;
  }
  if (unit == "" || unit == "us" || unit == "\u00B5s") return 0;
  if (unit == "ms") return 3;
  if (unit == "s") return 6;
  return std::nullopt;
}

std::string Hex(const ruva::link::TCommandBytes& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    char h[4];
    std::snprintf(h, sizeof h, "%02X", b);
    if (!text.empty()) text += ' ';
    text += h;
  }
  return text;
}

struct TFieldRow {
  EF field;
  const char* label;
  const char* option;
};
constexpr TFieldRow kFields[] = {{EF::TI, "Ti ", "ti"},
                                 {EF::TP, "Tp ", "tp"},
                                 {EF::PW, "Pw ", "pw"},
                                 {EF::PER, "Per", "per"},
                                 {EF::FRQ, "Frq", "frq"}};

std::string UnitOf(const TPulseSession& p, EF f) {
  switch (f) {
    case EF::TI:
      return p.Caption(pg::ECaption::PanelTIunits);
    case EF::TP:
      return p.Caption(pg::ECaption::PanelTPunits);
    case EF::PW:
      return "%";
    case EF::PER:
      return p.Caption(pg::ECaption::LabelPERunits);
    case EF::FRQ:
      return p.Caption(pg::ECaption::LabelFRQunits);
  }
  return {};
}

const char* ColorName(pg::EFieldColor c) {
  switch (c) {
    case pg::EFieldColor::Silver:
      return "  (locked)";
    case pg::EFieldColor::Red:
      return "  (not a number)";
    case pg::EFieldColor::Yellow:
      return "  (out of range or no count)";
    case pg::EFieldColor::Window:
      break;
  }
  return "";
}

std::optional<pg::ELock> LockOfName(std::string_view name) {
  if (name == "ti") return pg::ELock::TI;
  if (name == "tp") return pg::ELock::TP;
  if (name == "pw") return pg::ELock::PW;
  if (name == "per") return pg::ELock::PER;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FieldText(std::string_view value, bool isFrequency,
                                     std::string_view fieldUnit) {
  std::size_t unitAt = value.size();
  while (unitAt > 0) {
    const unsigned char c = static_cast<unsigned char>(value[unitAt - 1]);
    if (std::isdigit(c) || c == '.') break;
    --unitAt;
  }
  std::string number(value.substr(0, unitAt));
  std::string_view unit = value.substr(unitAt);
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  // "1e3" keeps its exponent letter with the number, not as a unit.
  const auto given = UnitExponent(unit, isFrequency);
  const auto field = UnitExponent(fieldUnit, isFrequency);
  if (!given || !field || !pg::ParseValueText(number)) return std::nullopt;
  const int shift = *given - *field;
  if (shift == 0) return number;
  int exponent = 0;
  if (const auto e = number.find_first_of("eE"); e != std::string::npos) {
    std::string_view digits = std::string_view(number).substr(e + 1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    number.resize(e);
  }
  return number + "E" + std::to_string(exponent + shift);
}

int RunPulse(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  auto parsedOr = ParseArgs(args, kOptions);
  if (auto* message = std::get_if<std::string>(&parsedOr)) {
    err << "ruva-cli: " << *message << "\n";
    return kExitUsage;
  }
  const TParsedArgs& a = std::get<TParsedArgs>(parsedOr);
  auto fail = [&err](const std::string& message, int status) {
    err << "ruva-cli: " << message << "\n";
    return status;
  };
  if (a.Has("help")) {
    out << kUsage;
    return kExitOk;
  }
  if (!a.positional.empty()) return fail("pulse takes no file argument", kExitUsage);
  if (a.Has("start") != a.Has("port")) return fail("--start and --port go together", kExitUsage);

  TPulseSession p;
  bool burst = false;
  for (const auto& [name, value] : a.options) {
    if (name == "lock") {
      const auto lock = LockOfName(value);
      if (!lock) return fail("--lock takes ti, tp, pw or per", kExitUsage);
      p.Lock(*lock);
    } else if (name == "burst") {
      burst = true;
      if (p.EnterBurstCount(value) != pg::EFieldColor::Window)
        return fail("--burst takes a count 1..65535", kExitUsage);
    } else {
      for (const TFieldRow& row : kFields) {
        if (name != row.option) continue;
        const bool isFrequency = row.field == EF::FRQ;
        std::optional<std::string> text = row.field == EF::PW
                                              ? std::optional<std::string>(value)
                                              : FieldText(value, isFrequency, UnitOf(p, row.field));
        if (!text || !pg::ParseValueText(*text))
          return fail("--" + name + " " + value + ": not a " +
                          (isFrequency           ? "frequency"
                           : row.field == EF::PW ? "number"
                                                 : "time"),
                      kExitUsage);
        if (!p.Enter(row.field, *text))
          return fail("--" + name + ": the field is locked (--lock)", kExitUsage);
      }
    }
  }

  const auto command = p.StartCommand(burst);
  TPosixSerialPort serial;
  if (a.Has("start")) {
    if (!command) return fail("START is refused; nothing sent", kExitFailed);
    const std::string device = DeviceOfPortArgument(*a.Last("port"));
    if (!serial.Open(device, ruva::link::kPulseGenSerialSettings))
      return fail("cannot open " + device + ": " + serial.OpenFailure(), kExitFailed);
  }

  for (const TFieldRow& row : kFields) {
    std::string unit = UnitOf(p, row.field);
    out << row.label << "  " << p.Text(row.field) << " " << unit << ColorName(p.Color(row.field))
        << "\n";
  }
  out << "range  " << int(p.State.TimerRange)
      << (p.State.TimerRange == 2 ? " (125 us steps)" : " (0.25 us steps)") << "\n";
  out << "counts Ti " << p.State.CountTi << ", Tp " << p.State.CountTp << ", burst "
      << p.State.BurstCount << (burst ? " (burst mode)" : " (continuous)") << "\n";
  out << "START  " << (command ? "allowed" : "refused: a time has no count in the range") << "\n";
  out << "start command  " << (command ? Hex(*command) : "none") << "\n";
  out.flush();

  if (!a.Has("start")) return kExitOk;
  serial.Flush();
  for (std::uint8_t b : *command) serial.Send(&b, 1);
  serial.WriteOut();
  serial.Close();
  return kExitOk;
}

}  // namespace ruva::cli
