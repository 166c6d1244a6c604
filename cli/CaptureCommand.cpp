/*
 * Runs the capture command: arms the instrument over a serial port, waits for the samples and
 * writes capture files, either a fixed number or until a condition is met. The option table fills
 * one settings struct, and its checks derive the stacks, condition, output, names and start state
 * from it before the port is opened. RunCapture then wires port, pump, tick counter and session
 * around a single analyzer state, which the session fills and the progress line, the condition and
 * the writer read. Each round arms, waits, sorts out a wait that ended badly, asks the condition
 * and writes. Every way out returns an exit status.
 */
#include "cli/CaptureCommand.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <ostream>

#include "analyzer/acquisition/CaptureSession.h"
#include "analyzer/files/CaptureRecord.h"
#include "analyzer/files/Cp1252.h"
#include "analyzer/srd/DecoderLines.h"
#include "cli/ArmSettings.h"
#include "cli/CaptureJson.h"
#include "cli/ChannelNames.h"
#include "cli/DecodeCommand.h"
#include "cli/FileCommands.h"
#include "cli/FileOutput.h"
#include "cli/Options.h"
#include "cli/PollPump.h"
#include "cli/PosixSerialPort.h"
#include "cli/StopSignals.h"
#include "cli/UntilOptions.h"
#include "link/TickCounter.h"

namespace ruva::cli {

namespace files = ruva::analyzer::files;
namespace srd = ruva::analyzer::srd;
using ruva::analyzer::TAnalyzerState;

namespace {

// The limits and defaults named here are plain text. The limits are enforced by the option table
// and the functions it calls, and the defaults come from StartupSettings through ArmState, so a
// change there has to be repeated here.
constexpr const char* kUsage =
    "usage: ruva-cli capture --port COMn|DEVICE [--trigger WORD] [--clock TEXT]\n"
    "         [--pretrigger TEXT] [--mode N | --test-pattern counter|aa55|walking-zero]\n"
    "         [--remark TEXT] [--count N] [--timeout SECONDS] -o OUT.DAT\n"
    "       ruva-cli capture ... (--until REGEX [--report i2c|lcd]... [-P STACK]... |\n"
    "         --until-change [--report i2c|lcd]... [-P STACK]... | --glitch CH:N |\n"
    "         --dead-line CH) [--max N] [--keep] [--decode-timeout SECONDS] -o OUT.DAT\n"
    "  Arms the instrument as the analyzer's START does and writes the capture file.\n"
    "  WORD: 0, 1 or X per channel, CH 7 first (default XXXXXXXX). TEXT as the lists\n"
    "  show it: --clock \"1 ms\" (EXT., 2 us .. 16 ms; default 10 us), --pretrigger\n"
    "  \"50,0 %\" (0,0 % .. 87,5 %; default 12,5 %). N: 0 internal clock, 1/2 external\n"
    "  clock rising/falling, 3/4 external trigger rising/falling, 5 STATE.\n"
    "  --count N repeats like AUTO-REPT: OUT0001.DAT .. OUTnnnn.DAT. --timeout\n"
    "  SECONDS gives each capture that long, then stops it like BREAK and exits 1;\n"
    "  without it the wait has no limit. Ctrl+C, SIGTERM and SIGHUP stop like BREAK\n"
    "  and exit 128 + the signal's number.\n"
    "  The second form captures again and again until a capture has a report line\n"
    "  matching REGEX (of the I2C report, or of those --report names and of the\n"
    "  decoders -P gives), differs from the one before (in its samples or those\n"
    "  reports), shows a pulse shorter than N samples on CH, or no edge at all on\n"
    "  CH. It writes that capture to OUT.DAT, says on stdout why it stopped and\n"
    "  exits 0. --keep also writes every capture before it, OUT0001.DAT on. --max\n"
    "  N gives up after N captures and exits 1, as --timeout does.\n"
    "  REGEX is matched anywhere in one line at a time (RE2, in time linear in the\n"
    "  line: the usual syntax without backreferences or lookaround). A decoder's\n"
    "  line is \"INSTANCE: TEXT\" with the annotation's longest text, one per\n"
    "  annotation, ordered by first sample: \"uart-1: 41\", \"i2c-1: Address read:\n"
    "  50\". The lines ruva-cli decode prints, and those the window's report pane\n"
    "  shows after the sample and time; AUTO-REPT's condition reads the same. A\n"
    "  decode that fails ends the run with the decoder's message and exit 5;\n"
    "  --decode-timeout SECONDS stops a decode of -P that runs longer, and so\n"
    "  ends the run too.\n"
    "  -o - writes the capture file to stdout (not to a terminal), with --count\n"
    "  the files one after the other; -o DIR/ writes every capture to DIR as Save\n"
    "  all... in the history does, CAPTURE0001.DAT on.\n"
    "  --format json prints one JSON object a line, one after each capture: the\n"
    "  file written (null when none), the capture number, the status byte, the\n"
    "  condition, whether it was met, why and the matching line, the seconds\n"
    "  since the start, the source mode, the sample time and the channel names.\n"
    "  --names NAMES names the channels (i2c, lcd or a list such as SCL,SDA);\n"
    "  without it --report and the -P channels name them.\n";

// What the break procedure found, for the message after a stop.
std::string StopOutcome(ruva::analyzer::EBreakEnd end, const std::string& shortNote) {
  // A note about a short reply goes before the result of the break, as it says more about what
  // went wrong.
  if (!shortNote.empty()) return shortNote + "; the instrument was reset";
  if (end == ruva::analyzer::EBreakEnd::Answered) return "the instrument stopped";
  return "no answer to the break; the instrument was reset";
}

// SECONDS: a decimal number (point or comma), more than 0, at most a week.
std::optional<int> TimeoutTicks(std::string text) {
  // The limit counts in tenths of a second, rounded up so that a short time never becomes zero:
  // 0.01 s gives 1 tick, 0.25 s gives 3. A week is 6048000 ticks, well within an int.
  const auto seconds = TimeoutSeconds(text);
  if (!seconds) return std::nullopt;
  return static_cast<int>(std::ceil(*seconds * 10));
}

// The -P decoders' lines of a capture, by the rule the window's AUTO-REPT
// reads them with; a decode that fails or is stopped by its limit is the
// condition's error.
ruva::analyzer::history::TExtraReport DecoderReport(std::vector<srd::TStack> stacks,
                                                    srd::TDecodeLimits limits) {
  // The closure owns its stacks and limits, so it stays usable after the call that made it; it
  // decodes anew for each capture it is handed.
  return [stacks = std::move(stacks), limits](
             const ruva::analyzer::TCapture& c,
             ruva::analyzer::TSampleRange range) -> ruva::TResult<std::vector<std::string>> {
    return srd::DecodeLineTexts(c, range, stacks, {}, limits);
  };
}

// What the options ask for, as the table takes them.
struct TCaptureSettings {
  // Filled in two ways: the option values go in as given, then the checks work out stacks, until,
  // sink, names and state from them.
  std::string port, output;
  int count = 1;
  int limitTicks = ruva::analyzer::kNoLimit;
  // Kept beside the ticks so that the time-out message can repeat the user's own words instead of
  // a rounded number.
  std::string limitText;  // --timeout as given
  TArmRequest request;
  std::vector<srd::TStack> stacks;
  srd::TDecodeLimits decodeLimits;
  std::optional<TUntilRequest> until;
  // Where the files go, worked out from output: a folder, stdout or a file path.
  TCaptureOutput sink;
  bool json = false;
  files::TChannelNames names;
  std::string remark;  // in the file's character set
  TAnalyzerState state;
};

bool TakeTestPattern(const std::string& v, TCaptureSettings& c) {
  // An unknown name leaves the field empty, and that emptiness is the refusal.
  return (c.request.testPattern = TestPatternOfName(v)).has_value();
}

bool TakeDecodeTimeout(const std::string& v, TCaptureSettings& c) {
  const auto seconds = DecodeTimeoutOf(v);
  // The 0 is only a filler for a refused value, as the false returned with it ends the command.
  c.decodeLimits.timeoutSeconds = seconds.value_or(0);
  return seconds.has_value();
}

// The checks that read more than their own option's value.
std::optional<std::string> CheckTestPattern(const TParsedArgs&, TCaptureSettings& c) {
  // Both would decide the one mode byte that the arm command carries.
  return RefusedIf(c.request.testPattern && c.request.mode,
                   "--mode and --test-pattern exclude each other");
}

std::optional<std::string> TakeStacks(const TParsedArgs& a, TCaptureSettings& c) {
  // A stack that does not parse is reported before the question whether -P belongs here at all.
  if (auto message = Into(ParseDecoderStacks(a), c.stacks)) return message;
  // Only these two conditions read decoder lines; --glitch and --dead-line look at the samples of
  // a channel.
  return RefusedIf(!c.stacks.empty() && !a.Has("until") && !a.Has("until-change"),
                   "-P goes with --until or --until-change");
}

std::optional<std::string> CheckDecodeTimeout(const TParsedArgs& a, TCaptureSettings& c) {
  // Has to run after TakeStacks, which fills c.stacks.
  return RefusedIf(a.Has("decode-timeout") && c.stacks.empty(), "--decode-timeout goes with -P");
}

std::optional<std::string> TakeUntil(const TParsedArgs& a, TCaptureSettings& c) {
  // Without -P the condition gets an empty report function. With it the stacks are copied, not
  // moved, because TakeNames still reads c.stacks later.
  auto until = UntilOfArgs(a, c.stacks.empty() ? ruva::analyzer::history::TExtraReport()
                                               : DecoderReport(c.stacks, c.decodeLimits));
  if (auto message = Into(std::move(until), c.until)) return message;
  return RefusedIf(c.until && a.Has("count"),
                   "--count does not go with a condition; --max limits it");
}

std::optional<std::string> TakeSink(const TParsedArgs& a, TCaptureSettings& c) {
  // Whether stdout is a terminal is asked here and passed on, since the capture file is binary and
  // "-o -" is not meant for a screen.
  return Into(CaptureOutputOf(c.output, a, ::isatty(STDOUT_FILENO) == 1), c.sink);
}

std::optional<std::string> TakeNames(const TParsedArgs& a, TCaptureSettings& c) {
  return Into(ChannelNamesOfArgs(a, c.stacks), c.names);
}

std::optional<std::string> TakeArmState(const TParsedArgs&, TCaptureSettings& c) {
  // Conflicts between clock and mode show up here, after each value was accepted on its own.
  return Into(ArmState(c.request), c.state);
}

// The order of the rows matters. Each check reads only its own row, the parsed arguments and what
// earlier rows fill in: decode-timeout needs the stacks of P, until needs both, names needs the
// stacks, and the nameless rows for the output and the arm state come after the options they
// combine. A new check belongs below the rows it depends on.
constexpr TOption<TCaptureSettings> kOptions[] = {
    {"help", false},
    {.name = "port",
     .takesValue = true,
     .take = [](const std::string& v, TCaptureSettings& c) { return c.port = v, true; },
     .missing = "capture needs --port COMn or a device"},
    {"output", true,  // -o too
     [](const std::string& v, TCaptureSettings& c) { return !(c.output = v).empty(); },
     "capture needs -o OUT.DAT", "capture needs -o OUT.DAT"},
    {"count", true,
     [](const std::string& v, TCaptureSettings& c) {
       // On a refused number the default of 1 stays in place.
       const auto n = IntegerIn(v, 1, 9999);
       c.count = n.value_or(c.count);
       return n.has_value();
     },
     "--count takes 1..9999"},
    {"timeout", true,
     [](const std::string& v, TCaptureSettings& c) {
       const auto ticks = TimeoutTicks(v);
       c.limitTicks = ticks.value_or(c.limitTicks);
       c.limitText = v;
       return ticks.has_value();
     },
     "--timeout takes seconds, more than 0 and at most 604800"},
    {"trigger", true,
     [](const std::string& v, TCaptureSettings& c) { return c.request.trigger = v, true; }},
    {"clock", true,
     [](const std::string& v, TCaptureSettings& c) { return c.request.clock = v, true; }},
    {"pretrigger", true,
     [](const std::string& v, TCaptureSettings& c) { return c.request.preTrigger = v, true; }},
    {"mode", true,
     [](const std::string& v, TCaptureSettings& c) {
       int mode = -1;
       // The whole text has to be a number, so "3x" is refused although from_chars reads the 3.
       // Which modes exist is left to ArmState.
       const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), mode);
       c.request.mode = mode;
       return ec == std::errc() && end == v.data() + v.size();
     },
     "--mode takes 0..5"},
    {.name = "test-pattern",
     .takesValue = true,
     .take = TakeTestPattern,
     .refusal = "--test-pattern takes counter, aa55 or walking-zero",
     .check = CheckTestPattern},
    {.name = "P", .takesValue = true, .check = TakeStacks},
    {.name = "decode-timeout",
     .takesValue = true,
     .take = TakeDecodeTimeout,
     .refusal = "--decode-timeout takes seconds, more than 0 and at most 86400",
     .check = CheckDecodeTimeout},
    // The condition and its own options (UntilOfArgs).
    {.name = "until", .takesValue = true, .check = TakeUntil},
    {"report", true},
    {"until-change", false},
    {"glitch", true},
    {"dead-line", true},
    {"max", true},
    {"keep", false},
    {.name = "", .check = TakeSink},
    // --format json, --names: the lines for scripts (CaptureJson.h)
    {"format", true,
     [](const std::string& v, TCaptureSettings& c) {
       c.json = SameWord(v, "json");
       return c.json || SameWord(v, "text");
     },
     "--format takes text or json"},
    {.name = "names", .takesValue = true, .check = TakeNames},
    {"remark", true,
     [](const std::string& v, TCaptureSettings& c) {
       // The file's character set, one byte a character; a line break is CR LF.
       c.remark = files::RemarkOfUtf8(v);
       // Measured after the conversion, because a character such as "é" takes two bytes in UTF-8
       // but one in the file.
       return c.remark.size() <= files::kRemarkCapacity;
     },
     "--remark holds at most 255 characters (a line break counts two)"},
    {.name = "", .check = TakeArmState}};

// Writes capture `k` of `count` where -o sends it: its path, or the failure
// ("" on stdout, whose caller says why).
ruva::TResult<std::string> WriteCapture(const TCaptureSettings& c, const TAnalyzerState& s, int k,
                                        int count, bool met, std::ostream& out) {
  // Works on a copy, since the session goes on using the live state for the next capture.
  TAnalyzerState saved = s;
  if (c.request.testPattern) saved.SourceMode = 0;  // as the window is left after a test pattern
  // Built after the source mode is changed, so that the record's state and settings agree.
  const auto bytes = files::BuildCaptureRecord(saved, files::SettingsOfState(saved));
  // A kept capture that did not match passes 2 as the count to force a number: with --max 1 it
  // becomes OUT0001.DAT, and OUT.DAT stays reserved for a match.
  const TCaptureOutput& sink = c.sink;
  // With a condition: the match is OUT.DAT, the captures before it (--keep) numbered.
  std::string path = sink.kind == TCaptureOutput::EKind::Folder   ? FolderCaptureName(sink.path, k)
                     : sink.kind == TCaptureOutput::EKind::Stdout ? sink.path
                     : c.until ? (met ? c.output : NumberedPath(c.output, k, 2))
                               : NumberedPath(c.output, k, count);
  const std::string_view record(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (sink.kind == TCaptureOutput::EKind::Stdout) {
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
    // Flushed for each capture, so that a write error such as a closed pipe shows here and not
    // after further captures.
    out.flush();
    if (!out) return ruva::Fail("");
  } else if (const auto failure = WriteWholeFile(path, record)) {
    return ruva::Fail(*failure);
  }
  return path;
}

// One status line on stderr that is rewritten in place. It prints only to a terminal, so a log or
// a pipe gets none of the carriage returns.
class TProgress {
 public:
  // With a time limit the wait ends by itself, so timed drops the hint about Ctrl+C.
  TProgress(std::ostream& err, bool timed)
      : m_err(err), m_tty(::isatty(STDERR_FILENO) == 1), m_timed(timed) {}
  // count 0: no limit known.
  void Show(int k, int count, const TAnalyzerState& s) {
    if (!m_tty) return;
    char which[32];
    if (count > 0)
      std::snprintf(which, sizeof which, "capture %d/%d", k, count);
    else
      std::snprintf(which, sizeof which, "capture %d", k);
    char text[96];
    // No sample stored yet means that the trigger is still awaited.
    if (s.ReceiveIndex <= 0)
      std::snprintf(text, sizeof text, "%s: waiting for the trigger%s ...", which,
                    m_timed ? "" : " (Ctrl+C ends it)");
    else
      std::snprintf(text, sizeof text, "%s: %4d of 2048 samples", which, s.ReceiveIndex);
    // Padded, so that a shorter line covers the longer one before it.
    char line[104];
    // The carriage return moves back to the start of the line without a new one, so the next call
    // overwrites this text.
    std::snprintf(line, sizeof line, "\r%-64s", text);
    m_err << line << std::flush;
  }
  void Done(const std::string& path) {
    if (!m_tty) return;
    std::string text = path + " written";
    // Padded to the same 64 columns as Show, to cover what it left; a longer path is kept whole.
    if (text.size() < 64) text.resize(64, ' ');
    m_err << "\r" << text << "\n" << std::flush;
  }
  // Ends the status line, so that the message that follows starts on a line of its own.
  void Clear() {
    if (m_tty) m_err << "\n" << std::flush;
  }

 private:
  std::ostream& m_err;
  bool m_tty;
  bool m_timed;
};

// How a capture's wait ended, for UnfinishedCapture.
struct TCaptureEnd {
  ruva::analyzer::ECaptureEnd end;
  int sinceArm;                  // bytes received since the arm
  // This and device refer to strings of the caller, so the struct must not outlive the call it is
  // built for.
  const std::string& limitText;  // --timeout as given
  const std::string& device;
};

// The status that a capture which did not come whole ends the run with, its
// message on err; nothing for a whole capture.
std::optional<int> UnfinishedCapture(const TCaptureEnd& e, ruva::analyzer::TCaptureSession& session,
                                     TPosixSerialPort& serial, TProgress& progress,
                                     std::ostream& err) {
  using ruva::analyzer::ECaptureEnd;
  // In both cases the instrument may still be armed, so it is stopped before the port is closed.
  if (e.end == ECaptureEnd::Stopped || e.end == ECaptureEnd::TimedOut) {
    const int signo = TStopSignals::Caught();  // read once: another signal may follow
    // Read before Stop, so that it describes the capture's own reply and not the break.
    const std::string shortNote = session.ShortReply() ? session.ReplyNote() : std::string();
    const auto stopped = session.Stop();
    // Asked after Stop, so that a device that vanishes during the break is noticed too; its loss
    // then replaces the outcome of the break.
    const bool lost = session.IsLost();
    serial.Close();
    progress.Clear();
    const std::string outcome = lost ? e.device + " went away" : StopOutcome(stopped, shortNote);
    if (e.end == ECaptureEnd::TimedOut)
      return Refuse(err, "no capture within " + e.limitText + " s; " + outcome, kExitNotMet);
    err << "ruva-cli: " << StoppedBy(signo) << "; " << outcome << "\n";
    // The shell's convention: SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
    return 128 + signo;
  }
  if (e.end == ECaptureEnd::Ended) {  // only the device going away clears Acquiring here
    progress.Clear();
    return Refuse(err, e.device + " went away during the capture", kExitNoPort);
  }
  // A device that sends more than a reply is not the instrument, or not
  // alone on the line: its samples cannot be trusted.
  if (serial.DroppedBytes() > 0 || e.sinceArm > ruva::link::kMostBytesPerArm) {
    progress.Clear();
    return Refuse(err, e.device + ": " + ruva::link::kFloodText + "; no capture written",
                  kExitNoPort);
  }
  if (e.end == ECaptureEnd::NotDone) {
    progress.Clear();
    return Refuse(err, session.ReplyNote(), kExitNoPort);
  }
  // Reached only by a capture that came whole, which tells the caller to go on.
  return std::nullopt;
}

}  // namespace

// A count of 1 or less keeps the path as given, so a single capture lands in exactly the file
// named by -o.
std::string NumberedPath(const std::string& path, int k, int count) {
  if (count <= 1) return path;
  // The names the history's Save all... gives.
  return ruva::analyzer::history::NumberedFileName(path, static_cast<std::uint64_t>(k));
}

int RunCapture(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto parsedOr = ParseCommandArgs(args, kOptions, kUsage, out, err);
  // The parser has already settled the run, and the variant holds its exit status instead of
  // arguments.
  if (const int* status = std::get_if<int>(&parsedOr)) return *status;
  const TParsedArgs& a = std::get<TParsedArgs>(parsedOr);
  if (!a.positional.empty()) return Refuse(err, "capture takes no file argument; use -o OUT.DAT");
  TCaptureSettings c;
  // Option values and their combinations are refused here, before a port is opened or the
  // instrument touched.
  if (const auto refusal = TakeOptions(a, kOptions, c)) return Refuse(err, *refusal);
  auto& until = c.until;
  const TCaptureOutput& sink = c.sink;
  const bool json = c.json;
  const int limitTicks = c.limitTicks;
  // Captures at most, and the count the progress line shows (0: no limit).
  const int shownCount = until ? until->max : c.count;
  // One less than the largest int for a run without limit: the loop ends when current exceeds
  // count, so current has to reach count + 1 without overflowing.
  const int count = !until           ? c.count
                    : until->max > 0 ? until->max
                                     : std::numeric_limits<int>::max() - 1;
  // Taken before the port is opened, so the seconds in the JSON lines include the opening.
  const auto began = std::chrono::steady_clock::now();
  TAnalyzerState& s = c.state;
  // Set only now, because TakeArmState assigns the whole state and would wipe a remark stored
  // earlier.
  s.Remarks = c.remark;
  const TArmRequest& request = c.request;

  const std::string device = DeviceOfPortArgument(c.port, err);
  // Before the open, so that a stop signal never ends the program holding
  // the port's lock; one that comes first ends it before the first arm.
  TStopSignals signals;
  TPosixSerialPort serial;
  if (!serial.Open(device, ruva::link::kAnalyzerSerialSettings))
    return Refuse(err, "cannot open " + device + ": " + serial.OpenFailure(), kExitNoPort);
  TProgress progress(err, limitTicks != ruva::analyzer::kNoLimit);
  // Shared by the loop, the receive handler and the JSON report, which take it by reference and so
  // see the capture now running.
  int current = 1;
  int sinceArm = 0;  // bytes received since the last arm, up to more than a reply
  TPollPump pump(serial);
  // Counter and pump need each other: the counter switches the pump's ticking, and the pump calls
  // the counter. So both are built first and the callback is handed over afterwards, with ticking
  // still off.
  ruva::link::TTickCounter ticks(
      pump, [&](bool on) { pump.SetTicking(on); }, [&s] { s.TimerTicks = 0; });
  pump.SetTicking(false, [&ticks, &s] {
    ticks.Tick();
    // The state has its own tick count, which the counter's reset callback above sets back to 0.
    ++s.TimerTicks;
  });
  // Declared after the state, port and counter it refers to, so that it is destroyed before them.
  ruva::analyzer::TCaptureSession session(s, serial, ticks);
  serial.SetReceiveHandler([&](const std::uint8_t* data, int n) {
    // Held at one above the limit, which is enough for the flood test and keeps an endless stream
    // from overflowing the int.
    sinceArm = std::min(sinceArm + n, ruva::link::kMostBytesPerArm + 1);
    session.Receive(data, n);
    // After Receive, so that the line shows the sample count including these bytes.
    progress.Show(current, shownCount, s);
  });
  serial.SetLostHandler([&session] { session.Lost(); });

  using ruva::analyzer::ECaptureEnd;
  // Fixed for the whole run. A test pattern replaces only the byte sent; the state keeps its
  // source mode.
  const std::uint8_t modeByte = request.testPattern.value_or(s.SourceMode);
  // --format json: the line of capture `current`, written or not.
  auto report = [&](std::optional<std::string> file, const std::optional<std::string>& met) {
    // An empty file becomes null in the line, as for a capture that missed the condition and is
    // not kept.
    if (!json) return;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;
    out << CaptureJsonLine({std::move(file), current, &s, until ? &until->watch : nullptr, met,
                            elapsed.count()},
                           c.names)
        << "\n"
        << std::flush;
  };
  // A round ends in one of four ways: a return on a stop or failure, a continue for a capture that
  // missed its condition, a written file and the next round, or a return on the first match.
  for (; current <= count; ++current) {
    if (const int signo = TStopSignals::Caught()) {  // between two captures: nothing to stop
      serial.Close();
      err << "ruva-cli: " << StoppedBy(signo) << " after " << current - 1;
      if (shownCount > 0) err << " of " << shownCount;
      err << " captures\n";
      return 128 + signo;
    }
    session.Arm(modeByte);
    // Zeroed after Arm, so that bytes counted for the capture before do not add to this one's
    // flood test.
    sinceArm = 0;
    progress.Show(current, shownCount, s);
    // The instrument waits for its trigger, then sends "D" and the samples.
    const ECaptureEnd end = session.Wait(limitTicks, [] { return TStopSignals::Caught() != 0; });
    if (const auto status =
            UnfinishedCapture({end, sinceArm, c.limitText, device}, session, serial, progress, err))
      return *status;
    std::optional<std::string> met;
    if (until) {
      // Three answers are possible: an error, an empty value for a miss, or the text that says why
      // the condition was met.
      auto verdict = until->watch.Next(ruva::analyzer::CaptureOf(s));
      if (!verdict) {  // a decoder failed: the condition cannot be decided
        serial.Close();
        progress.Clear();
        return Refuse(err, "capture " + std::to_string(current) + ": " + verdict.Error(),
                      kExitDecoder);
      }
      met = std::move(verdict).Value();
      // With --keep a miss falls through and is written under its number; without it only the JSON
      // line records it.
      if (!met && !until->keep) {
        report(std::nullopt, met);
        continue;
      }
    }
    // Without a condition met is empty and every capture gets here; count then decides whether the
    // name is numbered.
    const auto written = WriteCapture(c, s, current, count, met.has_value(), out);
    if (!written) {
      progress.Clear();
      // On stdout: the caller says why.
      return written.Error().empty() ? kExitFile : Refuse(err, written.Error(), kExitFile);
    }
    const std::string& path = written.Value();
    progress.Done(path);
    report(path, met);
    // Only a condition sets met, so a run with --count never leaves here.
    if (met) {
      serial.Close();
      // On stdout the capture file itself goes; the reason then on stderr.
      if (!json)
        (sink.kind == TCaptureOutput::EKind::Stdout ? err : out)
            << path << ": capture " << current << " met " << *met << "\n";
      return kExitOk;
    }
  }
  // The rounds are used up: a success for a plain run, whose files are all written, but a failure
  // when a condition was awaited.
  serial.Close();
  if (until)
    return Refuse(err, "the condition was not met in " + std::to_string(until->max) + " captures",
                  kExitNotMet);
  return kExitOk;
}

}  // namespace ruva::cli
