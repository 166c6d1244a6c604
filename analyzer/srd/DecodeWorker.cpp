#include "analyzer/srd/DecodeWorker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "analyzer/srd/WorkerProtocol.h"

extern char** environ;

namespace ruva::analyzer::srd::worker {

namespace {

namespace fs = std::filesystem;
using protocol::TFrame;
using protocol::TWriter;
using TClock = std::chrono::steady_clock;

// A catalogue or a description that takes longer comes from a decoder that
// hangs as it loads.
constexpr double kLoadSeconds = 30;

// Chunks of a stream go to the worker in frames of at most this many bytes.
constexpr std::size_t kChunkBytes = 1u << 20;

struct TWorker {
  pid_t pid = -1;
  int fd = -1;
  unsigned decodes = 0;
  protocol::TFrameBuffer in;
  bool everStarted = false;
};

TWorker& Worker() {
  static TWorker* w = new TWorker;  // never destroyed: the worker ends with its socket
  return *w;
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

// "uart", "i2c, eeprom24xx": the decoders of the stacks, each once.
std::string Names(std::span<const TStack> stacks) {
  std::vector<std::string> ids;
  for (const TStack& stack : stacks)
    for (const TDecoderSetup& s : stack)
      if (std::find(ids.begin(), ids.end(), s.id) == ids.end()) ids.push_back(s.id);
  std::string text;
  for (const std::string& id : ids) text += (text.empty() ? "" : ", ") + id;
  return text;
}

// How an ended worker ended, for a message.
std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

// Ends the worker (if it still runs), closes its socket and gives how it
// ended (nothing when it was reaped already).
std::string Stop(TWorker& w, bool kill) {
  std::string how;
  if (w.pid >= 0) {
    int status = 0;
    if (kill) {
      ::kill(w.pid, SIGKILL);
    } else {
      // It is ending on its own: give it a moment before the kill.
      const auto until = TClock::now() + std::chrono::seconds(1);
      while (::waitpid(w.pid, &status, WNOHANG) == 0) {
        if (TClock::now() > until) {
          ::kill(w.pid, SIGKILL);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    how = HowItEnded(status);
  }
  if (w.fd >= 0) ::close(w.fd);
  w.pid = -1;
  w.fd = -1;
  w.decodes = 0;
  w.in = protocol::TFrameBuffer{};
  return how;
}

bool Executable(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// Starts the worker unless it runs; fails with a message when it cannot.
TStatus Start(TWorker& w) {
  if (w.pid >= 0) {
    // A worker that ended between calls is replaced without a word; waitpid
    // reaped it, its socket is left.
    int status = 0;
    if (::waitpid(w.pid, &status, WNOHANG) == 0) return Done();
    w.pid = -1;
    Stop(w, false);
  }
  const std::string program = ProgramPath();
  if (program.empty())
    return Fail("the decoder process (ruva-decoder) is not installed beside this program");
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
    return Fail(std::string("the decoder process did not start: ") + std::strerror(errno));
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&files);
  ::posix_spawnattr_init(&attr);
  ::posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&files, sv[1], 3);
  // Nothing else of the program's (its serial port, its files) goes along.
  ::posix_spawn_file_actions_addclosefrom_np(&files, 4);
  // Its own process group: the terminal's Ctrl+C is the program's to handle.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, s);
  ::posix_spawnattr_setflags(
      &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  ::posix_spawnattr_setpgroup(&attr, 0);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &defaults);
  char* argv[] = {const_cast<char*>("ruva-decoder"), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &files, &attr, argv, environ);
  ::posix_spawn_file_actions_destroy(&files);
  ::posix_spawnattr_destroy(&attr);
  ::close(sv[1]);
  if (rc != 0) {
    ::close(sv[0]);
    return Fail("the decoder process " + program + " did not start: " + std::strerror(rc));
  }
  w.pid = pid;
  w.fd = sv[0];
  w.decodes = 0;
  w.everStarted = true;
  return Done();
}

enum class TEnd { kAnswered, kTimedOut, kCancelled, kGone, kMalformed };

// One question and its answer. `refill` gives the next bytes to send when
// all are sent (false: nothing more); `onFrame` takes each frame of the
// answer (true: the answer is complete). Sending and receiving interleave,
// so neither side can block the other however much the answer holds.
TEnd Exchange(TWorker& w, std::string out, const std::function<bool(std::string&)>& refill,
              const std::function<bool(TFrame&)>& onFrame, const TDecodeLimits& limits) {
  const bool timed = limits.timeoutSeconds > 0;
  const auto deadline =
      TClock::now() + std::chrono::duration_cast<TClock::duration>(
                          std::chrono::duration<double>(timed ? limits.timeoutSeconds : 0));
  std::size_t sent = 0;
  bool more = static_cast<bool>(refill), answered = false;
  for (;;) {
    if (sent == out.size() && more) {
      out.clear();
      sent = 0;
      more = refill(out);
    }
    if (answered && sent == out.size() && !more) return TEnd::kAnswered;
    int wait = -1;
    if (limits.cancel) wait = 50;
    if (timed) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
      if (left <= 0) return TEnd::kTimedOut;
      wait = wait < 0 ? static_cast<int>(std::min<long long>(left + 1, 60000))
                      : std::min(wait, static_cast<int>(left + 1));
    }
    if (limits.cancel && limits.cancel->load()) return TEnd::kCancelled;
    pollfd p{w.fd, static_cast<short>(POLLIN | (sent < out.size() ? POLLOUT : 0)), 0};
    const int n = ::poll(&p, 1, wait);
    if (n < 0 && errno != EINTR) return TEnd::kGone;
    if (n <= 0) continue;
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[65536];
      const ssize_t got = ::recv(w.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got == 0) return TEnd::kGone;
      if (got < 0 && errno != EAGAIN && errno != EINTR) return TEnd::kGone;
      if (got > 0) {
        w.in.Append(buffer, static_cast<std::size_t>(got));
        while (auto f = w.in.Take())
          if (!answered && onFrame(*f)) answered = true;
        if (w.in.Bad()) return TEnd::kMalformed;
      }
    }
    if ((p.revents & POLLOUT) && sent < out.size()) {
      const ssize_t put =
          ::send(w.fd, out.data() + sent, out.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (put < 0 && errno != EAGAIN && errno != EINTR) return TEnd::kGone;
      if (put > 0) sent += static_cast<std::size_t>(put);
    }
  }
}

// The message for an exchange that did not end with its answer; the worker
// is ended. `what` says what it was doing: "while uart was decoding".
std::string Failure(TWorker& w, TEnd end, const std::string& what) {
  switch (end) {
    case TEnd::kGone:
      return "the decoder process ended (" + Stop(w, false) + ") " + what;
    case TEnd::kMalformed:
      Stop(w, true);
      return "the decoder process gave a malformed answer " + what;
    case TEnd::kTimedOut:
      Stop(w, true);
      return "the decoder process gave no answer in " + Seconds(kLoadSeconds) + " " + what;
    default:
      Stop(w, true);
      return "the decoder process was stopped " + what;
  }
}

// Catalogue and Describe: one frame out, kInfos or kError back.
TResult<std::vector<TDecoderInfo>> Ask(const std::string& request, const std::string& what) {
  TWorker& w = Worker();
  if (const TStatus started = Start(w); !started) return Fail(started.Error());
  std::optional<TResult<std::vector<TDecoderInfo>>> answer;
  const TEnd end = Exchange(
      w, request, {},
      [&](TFrame& f) {
        protocol::TReader r(f.payload);
        if (f.kind == protocol::kError) {
          answer = Fail(r.Text());
        } else if (f.kind == protocol::kInfos) {
          std::vector<TDecoderInfo> infos;
          for (std::uint32_t n = r.U32(); n > 0 && !r.Failed(); --n) infos.push_back(r.Info());
          if (r.Failed()) return false;
          answer = std::move(infos);
        } else {
          return false;
        }
        return true;
      },
      TDecodeLimits{kLoadSeconds, nullptr});
  if (end != TEnd::kAnswered || !answer) return Fail(Failure(w, end, what));
  return std::move(*answer);
}

}  // namespace

std::string ProgramPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path dir = self.parent_path();
    for (const fs::path& p :
         {dir / "ruva-decoder", dir.parent_path() / "libexec/ruva/ruva-decoder"})
      if (Executable(p)) return p.string();
#ifdef RUVA_BUILD_DIR
    // Tests and tools of the build tree use the build's worker.
    const std::string build = RUVA_BUILD_DIR "/";
    if (self.string().compare(0, build.size(), build) == 0 && Executable(RUVA_DECODER_BUILD_PATH))
      return RUVA_DECODER_BUILD_PATH;
#endif
  }
  return {};
}

TResult<std::vector<TDecoderInfo>> Catalogue() {
  TWriter w(protocol::kCatalogue);
  return Ask(w.Frame(), "while loading the decoders");
}

TResult<TDecoderInfo> Describe(std::string_view id) {
  TWriter w(protocol::kDescribe);
  w.Text(id);
  auto infos = Ask(w.Frame(), "while loading decoder " + std::string(id));
  if (!infos) return Fail(infos.Error());
  auto& list = infos.Value();
  if (list.size() != 1) return Fail("the decoder process gave a malformed answer");
  return std::move(list[0]);
}

TStreamResult DecodeStream(std::span<const TStack> stacks, const TStreamInput& input,
                           const TDecodeSinks& sinks, const TDecodeLimits& limits) {
  TStreamResult result;
  const std::string names = Names(stacks);
  TWorker& w = Worker();
  if (const TStatus started = Start(w); !started) {
    result.error = started.Error();
    return result;
  }
  TWriter request(protocol::kDecode);
  request.Stacks(stacks)
      .U8(static_cast<std::uint8_t>(std::min(input.unitSize, 255u)))
      .U8(input.sampleRate ? 1 : 0)
      .U64(input.sampleRate.value_or(0))
      .U64(input.firstSample)
      .U8(sinks.binary ? 1 : 0);
  bool answered = false, ended = false;
  std::string inputError;
  // The chunk being sent, in frames of at most kChunkBytes.
  std::span<const std::uint8_t> pending;
  const std::size_t unit = std::max(1u, input.unitSize);
  const std::size_t frameBytes = std::max(unit, kChunkBytes / unit * unit);
  bool inputDone = !input.next;
  auto refill = [&](std::string& out) {
    if (ended) return false;
    while (pending.empty() && !answered && inputError.empty() && !inputDone) {
      auto chunk = input.next();
      if (!chunk) {
        inputError = chunk.Error();
        break;
      }
      const auto bytes = chunk.Value();
      if (bytes.empty()) inputDone = true;
      pending = bytes.first(bytes.size() / unit * unit);  // whole samples only
    }
    if (!pending.empty() && !answered && inputError.empty()) {
      const std::size_t n = std::min(pending.size(), frameBytes);
      TWriter chunk(protocol::kChunk);
      out = chunk.Bytes(pending.first(n)).Frame();
      pending = pending.subspan(n);
      return true;
    }
    TWriter end(protocol::kEnd);
    out = end.Frame();
    ended = true;
    return false;
  };
  auto onFrame = [&](TFrame& f) {
    protocol::TReader r(f.payload);
    switch (f.kind) {
      case protocol::kAnnotation:
        if (TAnnotation a = r.Annotation(); !r.Failed() && sinks.annotation) sinks.annotation(a);
        return false;
      case protocol::kBinary:
        if (TBinaryChunk b = r.Binary(); !r.Failed() && sinks.binary) sinks.binary(b);
        return false;
      case protocol::kResult:
        result.error = r.Text();
        result.instances = r.Instances();
        answered = true;
        return true;
      default:
        return false;
    }
  };
  const TEnd end = Exchange(w, request.Frame(), refill, onFrame, limits);
  switch (end) {
    case TEnd::kAnswered:
      if (!inputError.empty()) result.error = inputError;
      if (++w.decodes >= kDecodesPerWorker) {
        // Its successor starts now and readies itself while the program
        // does other things.
        Stop(w, true);
        Start(w);
      }
      break;
    case TEnd::kTimedOut:
      Stop(w, true);
      result.timedOut = true;
      result.error = "decoder " + names + " stopped after " + Seconds(limits.timeoutSeconds);
      break;
    case TEnd::kCancelled:
      Stop(w, true);
      result.cancelled = true;
      result.error = "the decode with " + names + " was cancelled";
      break;
    default:
      result.error = Failure(w, end, "while " + names + " was decoding");
      break;
  }
  return result;
}

bool Started() { return Worker().everStarted; }

void Retire() { Stop(Worker(), true); }

std::optional<pid_t> RunningPid() {
  const TWorker& w = Worker();
  if (w.pid < 0) return std::nullopt;
  return w.pid;
}

}  // namespace ruva::analyzer::srd::worker
