/*
 * Runs the pulse command: options become entries into a pulse session, the session yields a start
 * command, and the command goes to the instrument over a serial link. RunPulse checks the options,
 * makes the entries in the order given, opens the port for --start, prints the fields and only
 * then sends. TGeneratorLink joins port, pump and tick counter and keeps the latest status byte,
 * which both the wait for the end of the output and the stop sequence read. With --stop the
 * session is bypassed and StopPulses does the work on a link of its own.
 */
#include "cli/PulseCommand.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ostream>

#include "cli/FileCommands.h"
#include "cli/Options.h"
#include "cli/PollPump.h"
#include "cli/PosixSerialPort.h"
#include "cli/PulseSetup.h"
#include "cli/StopSignals.h"
#include "link/InstrumentLink.h"
#include "link/TickCounter.h"
#include "pulsegen/NumberSyntax.h"

namespace ruva::cli {

namespace pg = ruva::pulsegen;
using EF = pg::EValueField;

namespace {

constexpr const char* kUsage =
    "usage: ruva-cli pulse [--lock ti|tp|pw|per] [--ti T] [--tp T] [--pw P] [--per T]\n"
    "                      [--frq F] [--burst N] [--port COMn|DEVICE --start [--wait]]\n"
    "       ruva-cli pulse --port COMn|DEVICE --stop\n"
    "  Applies the entries in the order given, each as the field's whole text\n"
    "  followed by Enter, starting from 500 us high, 500 us low, duty cycle locked.\n"
    "  T: us, or with a unit us, ms, s (2.6, 20ms). F: Hz, or kHz, MHz. P: percent.\n"
    "  Units and --lock in any case.\n"
    "  Prints the fields, the timer range, the counts and the start command; an\n"
    "  entry the generator cannot make is named with the reason, and nothing is\n"
    "  sent. With --port and --start the command is sent; --wait then waits for\n"
    "  the end of the burst (Ctrl+C, SIGTERM and SIGHUP stop the output as BREAK\n"
    "  does and exit 128 + the signal's number). --stop sends\n"
    "  the stop byte as BREAK does and waits for the instrument's answer.\n";

std::string HexByte(std::uint8_t b) {
  char h[8];
  std::snprintf(h, sizeof h, "0x%02X", b);
  return h;
}

// The generator program's end of the link: the first byte of each chunk is
// the status byte, as the window's receive handler keeps it.
struct TGeneratorLink {
  // The order of these members matters: the pump is built on the port and the tick counter on the
  // pump, so each must be declared after the one it uses. The callbacks capture this, so the
  // struct has to stay where it was constructed and must not be copied or moved.
  TPosixSerialPort serial;
  TPollPump pump{serial};
  ruva::link::TTickCounter ticks{pump, [this](bool on) { pump.SetTicking(on); }, {}};
  bool byteReceived = false;
  std::uint8_t statusByte = ruva::link::StatusBlank;
  bool lost = false;

  TGeneratorLink() {
    // Registers the tick handler with ticking off; the counter's own callback above switches
    // ticking on and off later.
    pump.SetTicking(false, [this] { ticks.Tick(); });
    serial.SetReceiveHandler([this](const std::uint8_t* data, int n) {
      // Guards data[0] against an empty chunk. A later chunk overwrites the status byte of an
      // earlier one, so the last answer counts.
      if (n <= 0) return;
      statusByte = data[0];
      byteReceived = true;
    });
    serial.SetLostHandler([this] { lost = true; });
  }
  void SendByte(std::uint8_t b) { serial.Send(&b, 1); }

  // The stop byte and up to 5 ticks for an answer; without "D" the reset
  // pulse follows. True when the instrument answered "D".
  bool Stop() {
    // Both are cleared before the stop byte goes out, so that an answer kept from earlier cannot
    // pass for the answer to this stop.
    byteReceived = false;
    statusByte = ruva::link::StatusBlank;
    SendByte(ruva::link::BreakByte);
    serial.WriteOut();
    ticks.TimedWait(
        ruva::link::AnswerTicks(ruva::link::kPulseBreakTicks, serial),
        [this] { return byteReceived || lost; },
        /*atLeastOnce=*/true);
    // The status byte alone decides: it was blanked above, so it can hold "D" only if a chunk
    // beginning with it arrived during this call.
    if (statusByte == ruva::link::StatusDone) return true;
    // A lost port is closed by now and has no lines to pulse. Otherwise DTR is held off for the
    // reset time, a wait that a loss cuts short, and then DTR and RTS are both switched on.
    if (serial.IsOpen()) {
      serial.SetDtr(false);
      ticks.TimedWait(ruva::link::kResetPulseTicks, [this] { return lost; });
      serial.SetDtr(true);
      serial.SetRts(true);
    }
    return false;
  }
  // Meant for use after Stop has returned false, because two of the three texts say that the
  // instrument was reset. The loss is tested first, since a device that went away may have sent a
  // byte before.
  std::string NoAnswerText(const char* after) const {
    if (lost) return "the device went away";
    if (byteReceived)
      return "the instrument answered " + HexByte(statusByte) + " instead of \"D\" " + after +
             "; it was reset";
    return std::string("no answer ") + after + "; the instrument was reset";
  }
};

// Decimal exponent of a unit relative to us or Hz.
// Any case: "MS" is ms, and "mhz" MHz (the generator makes no millihertz).
std::optional<int> UnitExponent(std::string_view unit, bool isFrequency) {
  // FieldText passes both the typed unit and the field's caption through here, so a caption
  // spelled in a way not listed would make each entry in that field fail. An empty unit counts as
  // us or Hz.
  const std::string u = LowerCase(unit);
  if (isFrequency) {
    if (u == "" || u == "hz") return 0;
    if (u == "khz") return 3;
    if (u == "mhz") return 6;
    return std::nullopt;
  }
  if (u == "" || u == "us" || u == "\u00B5s") return 0;
  if (u == "ms") return 3;
  if (u == "s") return 6;
  return std::nullopt;
}

// Two digits per byte with a space between, so the bytes 0x0A and 0xFF give "0A FF".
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

// One row per field, used by EnterFields to find the field of an option and by PrintFields for the
// lines it prints. The option text must equal the name in kOptions, and the labels are padded to
// three characters to keep the columns aligned.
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

// Except for the percent sign, the units come from the session's captions, so they are asked for
// anew at each use and not kept.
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

// The frequency has no lock, so "frq" yields nothing and is refused by the caller.
std::optional<pg::ELock> LockOfName(std::string_view name) {
  if (SameWord(name, "ti")) return pg::ELock::TI;
  if (SameWord(name, "tp")) return pg::ELock::TP;
  if (SameWord(name, "pw")) return pg::ELock::PW;
  if (SameWord(name, "per")) return pg::ELock::PER;
  return std::nullopt;
}

// What the options ask for, as the table takes them; the fields' entries
// are made in the order given (EnterFields).
struct TPulseSettings {
  bool start = false, stop = false, wait = false;
  std::string port;
};

// The checks of options that go together.
std::optional<std::string> CheckStart(const TParsedArgs& a, TPulseSettings& c) {
  // The checks of port, wait and stop read these flags, so this one has to run before them; its
  // row stands ahead of theirs in kOptions.
  c.start = a.Has("start"), c.stop = a.Has("stop"), c.wait = a.Has("wait");
  return RefusedIf(c.start && c.stop, "--start and --stop exclude each other");
}

std::optional<std::string> CheckPort(const TParsedArgs& a, TPulseSettings& c) {
  // Refuses both mismatches with one message: --port without --start or --stop, and either of
  // those without --port.
  return RefusedIf((c.start || c.stop) != a.Has("port"), "--port goes with --start or --stop");
}

std::optional<std::string> CheckWait(const TParsedArgs&, TPulseSettings& c) {
  return RefusedIf(c.wait && !c.start, "--wait goes with --start");
}

std::optional<std::string> CheckStop(const TParsedArgs& a, TPulseSettings& c) {
  // Names the first option that does not belong, so --stop with --port and --ti is refused because
  // of ti.
  if (c.stop)
    for (const auto& [name, value] : a.options)
      if (name != "port" && name != "stop") return "--stop takes only --port, not --" + name;
  return std::nullopt;
}

// --lock, --burst and the fields are entered in the order given (EnterFields).
constexpr TOption<TPulseSettings> kOptions[] = {
    {"lock", true},
    {"ti", true},
    {"tp", true},
    {"pw", true},
    {"per", true},
    {"frq", true},
    {"burst", true},
    {.name = "start", .check = CheckStart},
    {.name = "port",
     .takesValue = true,
     .take = [](const std::string& v, TPulseSettings& c) { return c.port = v, true; },
     .check = CheckPort},
    {.name = "wait", .check = CheckWait},
    {.name = "stop", .check = CheckStop},
    {"help", false}};

// --lock, --burst and the fields' values into the session, in the order given,
// as typed into the window one after the other; the first refused one's message.
std::optional<std::string> EnterFields(const TParsedArgs& a, TPulseSession& p, bool& burst) {
  for (const auto& [name, value] : a.options) {
    if (name == "lock") {
      const auto lock = LockOfName(value);
      if (!lock) return "--lock takes ti, tp, pw or per";
      p.Lock(*lock);
    } else if (name == "burst") {
      // Marks burst mode even before the count is judged; a refused count ends the command anyway.
      burst = true;
      if (p.EnterBurstCount(value) != pg::EFieldColor::Window)
        return "--burst takes a count 1..65535";
    } else {
      // Options that belong to no field, such as start, port and wait, match no row here and pass
      // through without effect.
      for (const TFieldRow& row : kFields) {
        if (name != row.option) continue;
        const bool isFrequency = row.field == EF::FRQ;
        // A percentage goes in as typed, while times and frequencies are first rescaled to the
        // unit that the field shows at this moment. The number check below is therefore the only
        // syntax check that a percentage gets here.
        std::optional<std::string> text = row.field == EF::PW
                                              ? std::optional<std::string>(value)
                                              : FieldText(value, isFrequency, UnitOf(p, row.field));
        if (!text || !pg::ParseValueText(*text))
          return "--" + name + " " + value + ": not a " +
                 (isFrequency           ? "frequency"
                  : row.field == EF::PW ? "number"
                                        : "time");
        // A value the generator cannot make ends the command: the window
        // would mark the field and refuse START.
        const auto outcome = p.Enter(row.field, *text);
        // Returning at the first refusal leaves the earlier entries in the session, which is
        // harmless because the caller then gives up without opening the port.
        if (outcome != TPulseSession::EOutcome::Taken)
          return "--" + name + " " + value + ": " + p.RefusalText(row.field, outcome) +
                 "; nothing sent";
      }
    }
  }
  return std::nullopt;
}

// The fields as the generator's window shows them, and what START would send.
void PrintFields(std::ostream& out, const TPulseSession& p, bool burst,
                 const std::optional<ruva::link::TCommandBytes>& command) {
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
  // Flushing here brings a write error to light before RunPulse tests the stream and decides
  // whether to send.
  out.flush();
}

}  // namespace

std::optional<std::string> FieldText(std::string_view value, bool isFrequency,
                                     std::string_view fieldUnit) {
  // Scans back from the end to the last digit or point; whatever follows is the unit. "20ms"
  // splits into "20" and "ms", and "1e3" has no unit at all.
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
  // Powers of ten between the typed unit and the field's: 20ms into a field in us gives 3 - 0 = 3
  // and the text "20E3", while a bare 500 into a field in ms gives 0 - 3 = -3 and "500E-3".
  const int shift = *given - *field;
  if (shift == 0) return number;
  int exponent = 0;
  // An exponent already typed is cut off and added to the shift, since a number can carry only
  // one: "1e3" in ms for a field in us becomes "1E6".
  if (const auto e = number.find_first_of("eE"); e != std::string::npos) {
    std::string_view digits = std::string_view(number).substr(e + 1);
    // std::from_chars accepts a minus sign but no leading plus, so the plus is removed first.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    number.resize(e);
  }
  return number + "E" + std::to_string(exponent + shift);
}

int RunPulse(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto parsedOr = ParseCommandArgs(args, kOptions, kUsage, out, err);
  // An int here means that parsing has already settled the command, and it is the exit status to
  // return.
  if (const int* status = std::get_if<int>(&parsedOr)) return *status;
  const TParsedArgs& a = std::get<TParsedArgs>(parsedOr);
  if (!a.positional.empty()) return Refuse(err, "pulse takes no file argument");
  TPulseSettings c;
  if (const auto refusal = TakeOptions(a, kOptions, c)) return Refuse(err, *refusal);
  if (c.stop) return StopPulses(DeviceOfPortArgument(c.port, err), out, err);

  TPulseSession p;
  bool burst = false;
  if (const auto refusal = EnterFields(a, p, burst)) return Refuse(err, *refusal);
  const auto command = p.StartCommand(burst);
  TGeneratorLink link;
  std::string device;
  if (c.start) {
    // Tested before the port is opened, so a refused START does not touch the device.
    if (!command) return Refuse(err, "START is refused; nothing sent");
    device = DeviceOfPortArgument(c.port, err);
    if (!link.serial.Open(device, ruva::link::kPulseGenSerialSettings))
      return Refuse(err, "cannot open " + device + ": " + link.serial.OpenFailure(), kExitNoPort);
  }
  PrintFields(out, p, burst, command);

  if (!c.start) return kExitOk;
  // If the fields could not be written, the output is not started, because the user would not see
  // what is running.
  if (!out) return kExitFile;  // nothing sent; the caller says why
  // Taken before the command goes out, so that no signal can end the program
  // with the output running unseen.
  std::optional<TStopSignals> signals;
  if (c.wait) signals.emplace();
  // Discards input left from before the command, so that an old byte is not taken for the answer.
  link.serial.Flush();
  for (std::uint8_t b : *command) link.SendByte(b);
  // Without --wait the function returns right after this and the link is destroyed, so the command
  // has to be written out first.
  link.serial.WriteOut();
  if (!c.wait) return kExitOk;

  // As the generator's START: wait, with no limit, for the instrument's
  // answer at the end of the output.
  link.ticks.Wait([&] { return link.byteReceived || link.lost || TStopSignals::Caught() != 0; });
  if (link.lost) return Refuse(err, device + " went away during the output", kExitNoPort);
  // The wait ends on a byte, a loss or a signal, so with the first two ruled out a signal was
  // caught. An answer that arrived together with a signal wins and is reported as usual.
  if (!link.byteReceived) {
    const int signo = TStopSignals::Caught();  // read once: another signal may follow
    const bool stopped = link.Stop();
    err << "ruva-cli: " << StoppedBy(signo) << "; "
        << (stopped ? "the output stopped" : link.NoAnswerText("to the stop byte")) << "\n";
    // SIGINT, number 2, gives 130 and SIGTERM, number 15, gives 143, whether or not the instrument
    // confirmed the stop.
    return 128 + signo;
  }
  if (link.statusByte != ruva::link::StatusDone)
    return Refuse(err, "the instrument answered " + HexByte(link.statusByte) + " instead of \"D\"",
                  kExitNoPort);
  out << (burst ? "burst done: " + std::to_string(p.State.BurstCount) + " pulses\n"
                : std::string("output stopped\n"));
  return kExitOk;
}

// Needs no session, only a port with the generator's settings. An instrument that does not answer
// "D" gets the reset pulse inside Stop, yet the result is still kExitNoPort, the same status as
// for a port that cannot be opened.
int StopPulses(const std::string& device, std::ostream& out, std::ostream& err) {
  TGeneratorLink link;
  if (!link.serial.Open(device, ruva::link::kPulseGenSerialSettings)) {
    err << "ruva-cli: cannot open " << device << ": " << link.serial.OpenFailure() << "\n";
    return kExitNoPort;
  }
  if (!link.Stop()) {
    err << "ruva-cli: " << link.NoAnswerText("to the stop byte") << "\n";
    return kExitNoPort;
  }
  out << "output stopped\n";
  return kExitOk;
}

}  // namespace ruva::cli
