#include "cli/CaptureCommand.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <ostream>

#include "analyzer/acquisition/CaptureSession.h"
#include "analyzer/files/CaptureRecord.h"
#include "analyzer/files/Cp1252.h"
#include "cli/ArmSettings.h"
#include "cli/CaptureJson.h"
#include "cli/ChannelNames.h"
#include "cli/FileCommands.h"
#include "cli/FileOutput.h"
#include "cli/Options.h"
#include "cli/PollPump.h"
#include "cli/PosixSerialPort.h"
#include "cli/DecodeCommand.h"
#include "cli/StopSignals.h"
#include "cli/UntilOptions.h"
#include "analyzer/srd/DecoderLines.h"
#include "link/TickCounter.h"

namespace ruva::cli {

namespace files = ruva::analyzer::files;
namespace srd = ruva::analyzer::srd;
using ruva::analyzer::TAnalyzerState;

namespace {

constexpr TOptionSpec kOptions[] = {{"port", true},       {"trigger", true}, {"clock", true},
                                    {"pretrigger", true}, {"mode", true},    {"test-pattern", true},
                                    {"remark", true},     {"count", true},   {"timeout", true},
                                    {"output", true},     {"help", false},   {"until", true},
                                    {"report", true},     {"until-change", false},
                                    {"glitch", true},     {"dead-line", true}, {"max", true},
                                    {"keep", false},      {"P", true},
                                    {"decode-timeout", true},
                                    // --format json, --names: the lines for scripts (CaptureJson.h)
                                    {"format", true},     {"names", true}};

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
  if (!shortNote.empty()) return shortNote + "; the instrument was reset";
  if (end == ruva::analyzer::EBreakEnd::Answered) return "the instrument stopped";
  return "no answer to the break; the instrument was reset";
}

// SECONDS: a decimal number (point or comma), more than 0, at most a week.
std::optional<int> TimeoutTicks(std::string text) {
  const auto seconds = TimeoutSeconds(text);
  if (!seconds) return std::nullopt;
  return static_cast<int>(std::ceil(*seconds * 10));
}

// The -P decoders' lines of a capture, by the rule the window's AUTO-REPT
// reads them with; a decode that fails or is stopped by its limit is the
// condition's error.
ruva::analyzer::history::TExtraReport DecoderReport(std::vector<srd::TStack> stacks, srd::TDecodeLimits limits) {
  return [stacks = std::move(stacks), limits](
             const ruva::analyzer::TCapture& c,
             ruva::analyzer::TSampleRange range) -> ruva::TResult<std::vector<std::string>> {
    auto lines = srd::DecodeLines(c, range, stacks, {}, limits);
    if (!lines) return ruva::Fail(lines.Error());
    return srd::LineTexts(lines.Value());
  };
}

class TProgress {
 public:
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
    if (s.ReceiveIndex <= 0)
      std::snprintf(text, sizeof text, "%s: waiting for the trigger%s ...", which,
                    m_timed ? "" : " (Ctrl+C ends it)");
    else
      std::snprintf(text, sizeof text, "%s: %4d of 2048 samples", which, s.ReceiveIndex);
    // Padded, so that a shorter line covers the longer one before it.
    char line[104];
    std::snprintf(line, sizeof line, "\r%-64s", text);
    m_err << line << std::flush;
  }
  void Done(const std::string& path) {
    if (!m_tty) return;
    std::string text = path + " written";
    if (text.size() < 64) text.resize(64, ' ');
    m_err << "\r" << text << "\n" << std::flush;
  }
  void Clear() {
    if (m_tty) m_err << "\n" << std::flush;
  }

 private:
  std::ostream& m_err;
  bool m_tty;
  bool m_timed;
};

}  // namespace

std::string NumberedPath(const std::string& path, int k, int count) {
  if (count <= 1) return path;
  // The names the history's Save all... gives.
  return ruva::analyzer::history::NumberedFileName(path, static_cast<std::uint64_t>(k));
}

int RunCapture(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto parsedOr = ParseCommandArgs(args, kOptions, kUsage, out, err);
  if (const int* status = std::get_if<int>(&parsedOr)) return *status;
  const TParsedArgs& a = std::get<TParsedArgs>(parsedOr);
  auto fail = [&err](const std::string& message, int status) {
    err << "ruva-cli: " << message << "\n";
    return status;
  };
  if (!a.positional.empty())
    return fail("capture takes no file argument; use -o OUT.DAT", kExitUsage);
  const auto port = a.Last("port");
  if (!port) return fail("capture needs --port COMn or a device", kExitUsage);
  const auto output = a.Last("output");  // -o too
  if (!output || output->empty()) return fail("capture needs -o OUT.DAT", kExitUsage);
  int count = 1;
  if (const auto c = a.Last("count")) {
    const auto n = IntegerIn(*c, 1, 9999);
    if (!n) return fail("--count takes 1..9999", kExitUsage);
    count = *n;
  }
  int limitTicks = ruva::analyzer::kNoLimit;
  std::string limitText;
  if (const auto l = a.Last("timeout")) {
    const auto ticks = TimeoutTicks(*l);
    if (!ticks) return fail("--timeout takes seconds, more than 0 and at most 604800", kExitUsage);
    limitTicks = *ticks;
    limitText = *l;
  }
  TArmRequest request{a.Last("trigger"), a.Last("clock"), a.Last("pretrigger"), {}, {}};
  if (const auto m = a.Last("mode")) {
    int mode = -1;
    const auto [end, ec] = std::from_chars(m->data(), m->data() + m->size(), mode);
    if (ec != std::errc() || end != m->data() + m->size())
      return fail("--mode takes 0..5", kExitUsage);
    request.mode = mode;
  }
  if (const auto t = a.Last("test-pattern")) {
    request.testPattern = TestPatternOfName(*t);
    if (!request.testPattern)
      return fail("--test-pattern takes counter, aa55 or walking-zero", kExitUsage);
    if (request.mode) return fail("--mode and --test-pattern exclude each other", kExitUsage);
  }
  auto stacksOr = ParseDecoderStacks(a);
  if (!stacksOr) return fail(stacksOr.Error(), kExitUsage);
  auto& stacks = stacksOr.Value();
  if (!stacks.empty() && !a.Has("until") && !a.Has("until-change"))
    return fail("-P goes with --until or --until-change", kExitUsage);
  srd::TDecodeLimits decodeLimits;
  if (const auto t = a.Last("decode-timeout")) {
    const auto seconds = DecodeTimeoutOf(*t);
    if (!seconds) return fail("--decode-timeout takes seconds, more than 0 and at most 86400", kExitUsage);
    if (stacks.empty()) return fail("--decode-timeout goes with -P", kExitUsage);
    decodeLimits.timeoutSeconds = *seconds;
  }
  auto untilOr = UntilOfArgs(a, stacks.empty() ? ruva::analyzer::history::TExtraReport()
                                               : DecoderReport(stacks, decodeLimits));
  if (auto* message = std::get_if<std::string>(&untilOr)) return fail(*message, kExitUsage);
  auto& until = std::get<std::optional<TUntilRequest>>(untilOr);
  if (until && a.Has("count")) return fail("--count does not go with a condition; --max limits it", kExitUsage);
  // Captures at most, and the count the progress line shows (0: no limit).
  const int shownCount = until ? until->max : count;
  if (until) count = until->max > 0 ? until->max : std::numeric_limits<int>::max() - 1;
  const auto outputOr = CaptureOutputOf(*output, a, ::isatty(STDOUT_FILENO) == 1);
  if (auto* message = std::get_if<std::string>(&outputOr)) return fail(*message, kExitUsage);
  const TCaptureOutput& sink = std::get<TCaptureOutput>(outputOr);
  bool json = false;
  if (const auto format = a.Last("format")) {
    json = SameWord(*format, "json");
    if (!json && !SameWord(*format, "text")) return fail("--format takes text or json", kExitUsage);
  }
  const auto namesOr = ChannelNamesOfArgs(a, stacks);
  if (auto* message = std::get_if<std::string>(&namesOr)) return fail(*message, kExitUsage);
  const auto& names = std::get<ruva::analyzer::files::TChannelNames>(namesOr);
  const auto began = std::chrono::steady_clock::now();
  // The file's character set, one byte a character; a line break is CR LF.
  const std::string remark = files::RemarkOfUtf8(a.Last("remark").value_or(""));
  if (remark.size() > files::kRemarkCapacity)
    return fail("--remark holds at most 255 characters (a line break counts two)", kExitUsage);
  auto stateOr = ArmState(request);
  if (auto* message = std::get_if<std::string>(&stateOr)) return fail(*message, kExitUsage);
  TAnalyzerState s = std::get<TAnalyzerState>(stateOr);
  s.Remarks = remark;

  const std::string device = DeviceOfPortArgument(*port, err);
  // Before the open, so that a stop signal never ends the program holding
  // the port's lock; one that comes first ends it before the first arm.
  TStopSignals signals;
  TPosixSerialPort serial;
  if (!serial.Open(device, ruva::link::kAnalyzerSerialSettings))
    return fail("cannot open " + device + ": " + serial.OpenFailure(), kExitNoPort);
  TProgress progress(err, limitTicks != ruva::analyzer::kNoLimit);
  int current = 1;
  int sinceArm = 0;  // bytes received since the last arm, up to more than a reply
  TPollPump pump(serial);
  ruva::link::TTickCounter ticks(
      pump, [&](bool on) { pump.SetTicking(on); }, [&s] { s.TimerTicks = 0; });
  pump.SetTicking(false, [&ticks, &s] {
    ticks.Tick();
    ++s.TimerTicks;
  });
  ruva::analyzer::TCaptureSession session(s, serial, ticks);
  serial.SetReceiveHandler([&](const std::uint8_t* data, int n) {
    sinceArm = std::min(sinceArm + n, ruva::link::kMostBytesPerArm + 1);
    session.Receive(data, n);
    progress.Show(current, shownCount, s);
  });
  serial.SetLostHandler([&session] { session.Lost(); });

  using ruva::analyzer::ECaptureEnd;
  const std::uint8_t modeByte = request.testPattern.value_or(s.SourceMode);
  // --format json: the line of capture `current`, written or not.
  auto report = [&](std::optional<std::string> file, const std::optional<std::string>& met) {
    if (!json) return;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;
    out << CaptureJsonLine({std::move(file), current, &s, until ? &until->watch : nullptr, met,
                            elapsed.count()},
                           names)
        << "\n"
        << std::flush;
  };
  for (; current <= count; ++current) {
    if (const int signo = TStopSignals::Caught()) {  // between two captures: nothing to stop
      serial.Close();
      err << "ruva-cli: " << StoppedBy(signo) << " after " << current - 1;
      if (shownCount > 0) err << " of " << shownCount;
      err << " captures\n";
      return 128 + signo;
    }
    session.Arm(modeByte);
    sinceArm = 0;
    progress.Show(current, shownCount, s);
    // The instrument waits for its trigger, then sends "D" and the samples.
    const ECaptureEnd end = session.Wait(limitTicks, [] { return TStopSignals::Caught() != 0; });
    if (end == ECaptureEnd::Stopped || end == ECaptureEnd::TimedOut) {
      const int signo = TStopSignals::Caught();  // read once: another signal may follow
      const std::string shortNote = session.ShortReply() ? session.ReplyNote() : std::string();
      const auto stopped = session.Stop();
      const bool lost = session.IsLost();
      serial.Close();
      progress.Clear();
      const std::string outcome = lost ? device + " went away" : StopOutcome(stopped, shortNote);
      if (end == ECaptureEnd::TimedOut)
        return fail("no capture within " + limitText + " s; " + outcome, kExitNotMet);
      err << "ruva-cli: " << StoppedBy(signo) << "; " << outcome << "\n";
      return 128 + signo;
    }
    if (end == ECaptureEnd::Ended) {  // only the device going away clears Acquiring here
      progress.Clear();
      return fail(device + " went away during the capture", kExitNoPort);
    }
    // A device that sends more than a reply is not the instrument, or not
    // alone on the line: its samples cannot be trusted.
    if (serial.DroppedBytes() > 0 || sinceArm > ruva::link::kMostBytesPerArm) {
      progress.Clear();
      return fail(device + ": " + ruva::link::kFloodText + "; no capture written", kExitNoPort);
    }
    if (end == ECaptureEnd::NotDone) {
      progress.Clear();
      return fail(session.ReplyNote(), kExitNoPort);
    }
    std::optional<std::string> met;
    if (until) {
      auto verdict = until->watch.Next(ruva::analyzer::CaptureOf(s));
      if (!verdict) {  // a decoder failed: the condition cannot be decided
        serial.Close();
        progress.Clear();
        return fail("capture " + std::to_string(current) + ": " + verdict.Error(), kExitDecoder);
      }
      met = std::move(verdict).Value();
      if (!met && !until->keep) {
        report(std::nullopt, met);
        continue;
      }
    }
    TAnalyzerState saved = s;
    if (request.testPattern) saved.SourceMode = 0;  // as the window is left after a test pattern
    const auto bytes = files::BuildCaptureRecord(saved, files::SettingsOfState(saved));
    // With a condition: the match is OUT.DAT, the captures before it (--keep) numbered.
    const std::string path = sink.kind == TCaptureOutput::EKind::Folder
                                 ? FolderCaptureName(sink.path, current)
                             : sink.kind == TCaptureOutput::EKind::Stdout ? sink.path
                             : until ? (met ? *output : NumberedPath(*output, current, 2))
                                     : NumberedPath(*output, current, count);
    const std::string_view record(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (sink.kind == TCaptureOutput::EKind::Stdout) {
      out.write(record.data(), static_cast<std::streamsize>(record.size()));
      out.flush();
      if (!out) {
        progress.Clear();
        return kExitFile;  // the caller says why
      }
    } else if (const auto failure = WriteWholeFile(path, record)) {
      progress.Clear();
      return fail(*failure, kExitFile);
    }
    progress.Done(path);
    report(path, met);
    if (met) {
      serial.Close();
      // On stdout the capture file itself goes; the reason then on stderr.
      if (!json)
        (sink.kind == TCaptureOutput::EKind::Stdout ? err : out)
            << path << ": capture " << current << " met " << *met << "\n";
      return kExitOk;
    }
  }
  serial.Close();
  if (until)
    return fail("the condition was not met in " + std::to_string(until->max) + " captures",
                kExitNotMet);
  return kExitOk;
}

}  // namespace ruva::cli
