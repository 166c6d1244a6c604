// ruva-decoder: the decode worker. RuVA's programs start it and talk to it
// over the socket on fd 3 (WorkerProtocol.h); it runs the decoder library,
// so that a decoder that crashes, aborts or never returns ends only this
// process. It ends when its program closes the socket or goes away.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "analyzer/srd/SrdLibrary.h"
#include "analyzer/srd/WorkerProtocol.h"
#include "common/Sanitizers.h"

#ifdef RUVA_ASAN
// A decoder's crash is the decoder's: it ends this process by its signal, as
// without the sanitizer, so that the program names it alike.
extern "C" const char* __asan_default_options() { return "handle_segv=0:handle_sigbus=0"; }
#endif

namespace {

namespace srd = ruva::analyzer::srd;
namespace protocol = srd::protocol;

constexpr int kSocket = 3;

// Frames wait here until the worker is about to wait itself (for the next
// chunk, or with the result), or for at most kFlushEvery: one write for many
// annotations, and those before a decoder that hangs still reach the program.
// A crash loses at most the last kFlushEvery of them.
std::mutex g_outLock;
std::string g_out;
constexpr std::size_t kFlushBytes = 1u << 16;
constexpr auto kFlushEvery = std::chrono::milliseconds(10);

// Ends the process on any failure to write: the program is gone.
void WriteAll(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::send(kSocket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(0);
    at += static_cast<std::size_t>(n);
  }
}

void Flush() {
  std::lock_guard guard(g_outLock);
  if (g_out.empty()) return;
  WriteAll(g_out);
  g_out.clear();
}

void Send(protocol::TWriter& w) {
  std::lock_guard guard(g_outLock);
  g_out += w.Frame();
  if (g_out.size() >= kFlushBytes) {
    WriteAll(g_out);
    g_out.clear();
  }
}

class TInput {
 public:
  // The next frame; the end of the socket ends the process.
  protocol::TFrame Next() {
    Flush();
    for (;;) {
      if (auto f = m_buffer.Take()) return std::move(*f);
      if (m_buffer.Bad()) ::_exit(3);
      char chunk[65536];
      const ssize_t n = ::recv(kSocket, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(0);
      m_buffer.Append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  protocol::TFrameBuffer m_buffer;
};

void SendError(const std::string& message) {
  protocol::TWriter w(protocol::kError);
  w.Text(message);
  Send(w);
}

void Decode(TInput& in, protocol::TReader& request) {
  const std::vector<srd::TStack> stacks = request.Stacks();
  srd::TStreamInput input;
  input.unitSize = request.U8();
  const bool hasRate = request.U8() != 0;
  const std::uint64_t rate = request.U64();
  if (hasRate) input.sampleRate = rate;
  input.firstSample = request.U64();
  const bool binary = request.U8() != 0;
  bool ended = false;
  protocol::TFrame chunk;
  input.next = [&]() -> ruva::TResult<std::span<const std::uint8_t>> {
    if (ended) return std::span<const std::uint8_t>{};
    chunk = in.Next();
    if (chunk.kind == protocol::kEnd) {
      ended = true;
      return std::span<const std::uint8_t>{};
    }
    if (chunk.kind != protocol::kChunk) ::_exit(3);
    return std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(chunk.payload.data()), chunk.payload.size());
  };
  srd::TDecodeSinks sinks;
  sinks.annotation = [](const srd::TAnnotation& a) {
    protocol::TWriter w(protocol::kAnnotation);
    Send(w.Annotation(a));
  };
  if (binary)
    sinks.binary = [](const srd::TBinaryChunk& b) {
      protocol::TWriter w(protocol::kBinary);
      Send(w.Binary(b));
    };
  srd::TStreamResult r;
  if (request.Failed())
    r.error = "the decoder process got a malformed request";
  else
    r = srd::library::DecodeStream(stacks, input, sinks);
  protocol::TWriter w(protocol::kResult);
  Send(w.Text(r.error).Instances(r.instances));
  // The program sends until it sees the result; the rest is not decoded.
  while (!ended)
    if (in.Next().kind == protocol::kEnd) ended = true;
}

}  // namespace

int main() {
  struct stat st {};
  if (::fstat(kSocket, &st) != 0 || !S_ISSOCK(st.st_mode)) {
    std::fprintf(stderr, "ruva-decoder: started by RuVA's programs only\n");
    return 2;
  }
  // A program that ends without closing (killed) leaves this process to its
  // parent's heir; it stops then, even inside a decoder that never returns.
  const pid_t parent = ::getppid();
  std::thread([parent] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (::getppid() != parent) ::_exit(0);
    }
  }).detach();
  std::thread([] {
    for (;;) {
      std::this_thread::sleep_for(kFlushEvery);
      Flush();
    }
  }).detach();
  // The interpreter starts before the first question: a worker started
  // ahead of need is ready when it comes.
  srd::library::Open();
  TInput in;
  for (;;) {
    const protocol::TFrame f = in.Next();
    protocol::TReader request(f.payload);
    switch (f.kind) {
      case protocol::kCatalogue: {
        auto all = srd::library::Catalogue();
        if (!all) {
          SendError(all.Error());
          break;
        }
        const auto& list = all.Value();
        protocol::TWriter w(protocol::kInfos);
        w.U32(static_cast<std::uint32_t>(list.size()));
        for (const srd::TDecoderInfo& d : list) w.Info(d);
        Send(w);
        break;
      }
      case protocol::kDescribe: {
        auto one = srd::library::Describe(request.Text());
        if (!one) {
          SendError(one.Error());
          break;
        }
        protocol::TWriter w(protocol::kInfos);
        Send(w.U32(1).Info(one.Value()));
        break;
      }
      case protocol::kDecode:
        Decode(in, request);
        break;
      default:
        ::_exit(3);
    }
  }
}
