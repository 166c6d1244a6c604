#include "cli/CaptureCommand.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ostream>

#include "analyzer/acquisition/Reception.h"
#include "analyzer/files/CaptureRecord.h"
#include "cli/ArmSettings.h"
#include "cli/FileCommands.h"
#include "cli/FileOutput.h"
#include "cli/Options.h"
#include "cli/PollPump.h"
#include "cli/PosixSerialPort.h"
#include "link/TickCounter.h"

namespace ruva::cli {

namespace files = ruva::analyzer::files;
using ruva::analyzer::TAnalyzerState;

namespace {

constexpr int kExitInterrupted = 130;

constexpr TOptionSpec kOptions[] = {{"port", true},       {"trigger", true}, {"clock", true},
                                    {"pretrigger", true}, {"mode", true},    {"test-pattern", true},
                                    {"remark", true},     {"count", true},   {"o", true},
                                    {"output", true},     {"help", false}};

constexpr const char* kUsage =
    "usage: ruva-cli capture --port COMn|DEVICE [--trigger WORD] [--clock TEXT]\n"
    "         [--pretrigger TEXT] [--mode N | --test-pattern counter|aa55|walking-zero]\n"
    "         [--remark TEXT] [--count N] -o OUT.DAT\n"
    "  Arms the instrument as the analyzer's START does and writes the capture file.\n"
    "  WORD: 0, 1 or X per channel, CH 7 first (default XXXXXXXX). TEXT as the lists\n"
    "  show it: --clock \"1 ms\" (EXT., 2 us .. 16 ms; default 10 us), --pretrigger\n"
    "  \"50,0 %\" (0,0 % .. 87,5 %; default 12,5 %). N: 0 internal clock, 1/2 external\n"
    "  clock rising/falling, 3/4 external trigger rising/falling, 5 STATE.\n"
    "  --count N repeats like AUTO-REPT: OUT0001.DAT .. OUTnnnn.DAT. Ctrl+C stops\n"
    "  like BREAK.\n";

volatile sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }

// Ctrl+C ends the current poll without ending the program.
class TInterruptGuard {
 public:
  TInterruptGuard() {
    g_interrupted = 0;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: poll returns with EINTR
    ::sigaction(SIGINT, &sa, &m_old);
  }
  ~TInterruptGuard() { ::sigaction(SIGINT, &m_old, nullptr); }

 private:
  struct sigaction m_old {};
};

class TProgress {
 public:
  explicit TProgress(std::ostream& err) : m_err(err), m_tty(::isatty(STDERR_FILENO) == 1) {}
  void Show(int k, int count, const TAnalyzerState& s) {
    if (!m_tty) return;
    char text[96];
    if (s.ReceiveIndex <= 0)
      std::snprintf(text, sizeof text, "\rcapture %d/%d: waiting for the trigger ...   ", k, count);
    else
      std::snprintf(text, sizeof text, "\rcapture %d/%d: %4d of 2048 samples        ", k, count,
                    s.ReceiveIndex);
    m_err << text << std::flush;
  }
  void Done(const std::string& path) {
    if (m_tty) m_err << "\r" << path << " written" << std::string(24, ' ') << "\n" << std::flush;
  }
  void Clear() {
    if (m_tty) m_err << "\n" << std::flush;
  }

 private:
  std::ostream& m_err;
  bool m_tty;
};

}  // namespace

std::string NumberedPath(const std::string& path, int k, int count) {
  if (count <= 1) return path;
  const auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  char number[8];
  std::snprintf(number, sizeof number, "%04d", k);
  return path.substr(0, dot) + number + path.substr(dot);
}

int RunCapture(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  auto parsedOr = ParseArgs(args, kOptions);
  if (auto* message = std::get_if<std::string>(&parsedOr)) {
    err << "ruva-cli: " << *message << "\n";
    return kExitUsage;
  }
  const TParsedArgs& a = std::get<TParsedArgs>(parsedOr);
  if (a.Has("help")) {
    out << kUsage;
    return kExitOk;
  }
  auto fail = [&err](const std::string& message, int status) {
    err << "ruva-cli: " << message << "\n";
    return status;
  };
  if (!a.positional.empty())
    return fail("capture takes no file argument; use -o OUT.DAT", kExitUsage);
  const auto port = a.Last("port");
  if (!port) return fail("capture needs --port COMn or a device", kExitUsage);
  auto output = a.Last("o");
  if (const auto o = a.Last("output")) output = o;
  if (!output || output->empty()) return fail("capture needs -o OUT.DAT", kExitUsage);
  int count = 1;
  if (const auto c = a.Last("count")) {
    const auto [end, ec] = std::from_chars(c->data(), c->data() + c->size(), count);
    if (ec != std::errc() || end != c->data() + c->size() || count < 1 || count > 9999)
      return fail("--count takes 1..9999", kExitUsage);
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
  const std::string remark = a.Last("remark").value_or("");
  if (remark.size() > files::kRemarkCapacity)
    return fail("--remark holds at most 255 characters", kExitUsage);
  auto stateOr = ArmState(request);
  if (auto* message = std::get_if<std::string>(&stateOr)) return fail(*message, kExitUsage);
  TAnalyzerState s = std::get<TAnalyzerState>(stateOr);
  s.Remarks = remark;

  const std::string device = DeviceOfPortArgument(*port);
  TPosixSerialPort serial;
  if (!serial.Open(device, ruva::link::kAnalyzerSerialSettings))
    return fail("cannot open " + device + ": " + serial.OpenFailure(), kExitFailed);
  bool lost = false;
  TProgress progress(err);
  int current = 1;
  int sinceArm = 0;  // bytes received since the last arm, up to more than a reply
  serial.SetReceiveHandler([&](const std::uint8_t* data, int n) {
    sinceArm = std::min(sinceArm + n, ruva::link::kMostBytesPerArm + 1);
    ruva::analyzer::ReceiveBytes(s, data, n);
    progress.Show(current, count, s);
  });
  serial.SetLostHandler([&lost] { lost = true; });
  TPollPump pump(serial);
  ruva::link::TTickCounter ticks(
      pump, [&](bool on) { pump.SetTicking(on); }, [&s] { s.TimerTicks = 0; });
  pump.SetTicking(false, [&ticks, &s] {
    ticks.Tick();
    ++s.TimerTicks;
  });
  TInterruptGuard interrupt;

  const std::uint8_t modeByte = request.testPattern.value_or(s.SourceMode);
  const auto frame = ruva::link::ArmFrame(ArmFieldsOf(s, modeByte));
  for (; current <= count; ++current) {
    s.ReceiveIndex = -1;
    s.StatusByte = ruva::link::StatusBlank;
    s.BufferFull = 0;
    sinceArm = 0;
    for (std::uint8_t b : frame) serial.Send(&b, 1);
    serial.WriteOut();
    progress.Show(current, count, s);
    // The instrument waits for its trigger, then sends "D" and the samples.
    while (s.BufferFull == 0 && !lost && !g_interrupted) pump.WaitForEvents();
    if (g_interrupted) {
      // BREAK: the break byte, then up to 12 ticks for the instrument's "D".
      const std::uint8_t brk = ruva::link::BreakByte;
      serial.Send(&brk, 1);
      serial.WriteOut();
      const bool answered = ticks.TimedWait(ruva::link::kCaptureBreakTicks, [&] {
        return s.StatusByte == ruva::link::StatusDone || lost;
      });
      serial.Close();
      progress.Clear();
      err << "ruva-cli: interrupted; "
          << (answered && !lost ? "the instrument stopped" : "no answer to the break") << "\n";
      return kExitInterrupted;
    }
    if (lost) {
      progress.Clear();
      return fail(device + " went away during the capture", kExitFailed);
    }
    if (serial.DroppedBytes() > 0 || sinceArm > ruva::link::kMostBytesPerArm) {
      progress.Clear();
      return fail(device + ": " + ruva::link::kFloodText + "; no capture written", kExitFailed);
    }
    if (s.StatusByte != ruva::link::StatusDone) {
      progress.Clear();
      return fail("the instrument answered status byte " + std::to_string(s.StatusByte) +
                      " instead of \"D\"",
                  kExitFailed);
    }
    TAnalyzerState saved = s;
    if (request.testPattern) saved.SourceMode = 0;  // as the window is left after a test pattern
    const auto bytes = files::BuildCaptureRecord(saved, files::SettingsOfState(saved));
    const std::string path = NumberedPath(*output, current, count);
    if (const auto failure = WriteWholeFile(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
      progress.Clear();
      return fail(*failure, kExitFailed);
    }
    progress.Done(path);
  }
  serial.Close();
  return kExitOk;
}

}  // namespace ruva::cli
