// The decode worker: a decoder that loops, raises, aborts or crashes ends
// at most the worker, with a message naming it and the cause; the next
// decode works. The library's borrowed False and True do not abort a
// process however many decodes it runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <thread>

#include "analyzer/srd/DecodeWorker.h"
#include "analyzer/srd/Signals.h"
#include "analyzer/srd/SigrokDecode.h"
#include "analyzer/srd/SrdLibrary.h"
#include "analyzer/srd/WorkerProtocol.h"

namespace ruva::analyzer::srd {
namespace {

using namespace ruva::analyzer::test;

// The line is read from channel 0. The decodes with this stack serve as the known-good decode:
// they show that a worker runs, or that a new one works after a fault.
const TStack kUart = {{"uart", {{"baudrate", std::int64_t{9600}}}, {{"rx", 0}}}};

// Keeps the first text of the uart decoder's class 0 annotations, which are the data bytes in hex:
// a capture of "Hi!" gives 48, 69, 21. Annotations of other classes or decoders are dropped, so
// the tests can compare whole lists.
std::vector<std::string> UartData(const TDecodeResult& r) {
  std::vector<std::string> out;
  for (const TAnnotation& a : r.annotations)
    if (a.decoder == "uart" && a.annotationClass == 0) out.push_back(a.texts.at(0));
  return out;
}

// The capture goes low at sample 100: the first edge of the test decoders.
TStreamInput EdgeInput(const std::vector<std::uint8_t>& samples) {
  TStreamInput in;
  in.sampleRate = 100000;
  // The flag is copied into the lambda and changed there, so an input hands out its capture once;
  // the empty span on the next call ends the stream. A further decode needs a fresh input. The
  // samples are held by reference and must outlive the decode.
  bool given = false;
  in.next = [&samples, given]() mutable -> TResult<std::span<const std::uint8_t>> {
    if (given) return std::span<const std::uint8_t>{};
    given = true;
    return std::span<const std::uint8_t>(samples);
  };
  return in;
}

// Only bit 0 falls, from 0xFF to 0xFE, so a stack that is to see the edge must map its channel to
// 0.
std::vector<std::uint8_t> EdgeSamples() {
  std::vector<std::uint8_t> s(kSampleCount, 0xFF);
  for (std::size_t i = 100; i < s.size(); ++i) s[i] = 0xFE;
  return s;
}

// One way for a decoder to go wrong and what must be left afterwards. An empty error skips the
// exact comparison, and an empty within matches any message, so a case fills in just the one it
// needs.
struct TFaultCase {
  const char* name;
  const char* decoder;
  double timeout;
  std::string error;   // the whole message, or
  std::string within;  // a part of it
  bool workerEnds;
  bool timedOut;
  bool keepsFirst;  // what came before the fault still came (a crash may lose it)
};

class WorkerFaults : public ::testing::TestWithParam<TFaultCase> {};

TEST_P(WorkerFaults, EndOnlyTheWorkerWithAMessageAndTheNextDecodeWorks) {
  const TFaultCase& c = GetParam();
  // A worker that runs before the fault.
  const TAnalyzerState uart = UartCapture("Hi!");
  // A decode first, so that a worker exists and its pid can be compared after the fault. Without
  // it, a worker that was kept could not be told from one started anew.
  ASSERT_EQ(UartData(Decode(std::vector<TStack>{kUart},
                            CaptureInput(CaptureOf(uart), ruva::analyzer::kWholeBuffer))),
            (std::vector<std::string>{"48", "69", "21"}));
  const auto before = worker::RunningPid();
  ASSERT_TRUE(before.has_value());

  const std::vector<std::uint8_t> samples = EdgeSamples();
  std::vector<std::string> texts;
  TDecodeSinks sinks;
  // Collects what arrives before the fault; the result itself carries the error and the two flags.
  sinks.annotation = [&](const TAnnotation& a) { texts.push_back(a.texts.at(0)); };
  TDecodeLimits limits;
  limits.timeoutSeconds = c.timeout;
  const TStack stack = {{c.decoder, {}, {{"d", 0}}}};
  const TStreamResult r =
      DecodeStream(std::vector<TStack>{stack}, EdgeInput(samples), sinks, limits);
  if (!c.error.empty()) {
    EXPECT_EQ(r.error, c.error);
  }
  EXPECT_NE(r.error.find(c.within), std::string::npos) << r.error;
  EXPECT_EQ(r.timedOut, c.timedOut);
  EXPECT_FALSE(r.cancelled);
  if (c.keepsFirst) {
    EXPECT_EQ(texts, std::vector<std::string>{"First edge"});
  }
  // A fault that ends the worker leaves no pid until the next decode starts another. An error the
  // worker can report, as in the raises case, must leave the same process running.
  if (c.workerEnds) {
    EXPECT_FALSE(worker::RunningPid().has_value());
  } else {
    EXPECT_EQ(worker::RunningPid(), before);
  }

  EXPECT_EQ(UartData(Decode(std::vector<TStack>{kUart},
                            CaptureInput(CaptureOf(uart), ruva::analyzer::kWholeBuffer))),
            (std::vector<std::string>{"48", "69", "21"}));
  // The good decode just above had to start a new process, so the pid differs from the one noted
  // before the fault.
  if (c.workerEnds) {
    EXPECT_NE(worker::RunningPid(), before);
  }
}

// The looping decoder gets 1 s, as the limit is what must end it. The others get 20 s, far more
// than they need, so that their own fault is reported and not a timeout. Signal 6 is SIGABRT and
// 11 is SIGSEGV.
INSTANTIATE_TEST_SUITE_P(
    Decoders, WorkerFaults,
    ::testing::Values(
        TFaultCase{"loops", "ruva_loops", 1.0, "decoder ruva_loops stopped after 1.0 s", "", true,
                   true, true},
        TFaultCase{"aborts", "ruva_aborts", 20,
                   "the decoder process ended (signal 6) while ruva_aborts was decoding", "", true,
                   false, false},
        TFaultCase{"crashes", "ruva_crashes", 20,
                   "the decoder process ended (signal 11) while ruva_crashes was decoding", "",
                   true, false, false},
        TFaultCase{"raises", "ruva_fails", 20, "", "failed on purpose", false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeWorker, ACancelledDecodeEndsTheWorkerAtOnce) {
  const std::vector<std::uint8_t> samples = EdgeSamples();
  std::atomic<bool> cancel{false};
  TDecodeLimits limits;
  // The decode watches the flag through this pointer, so the flag has to live until DecodeStream
  // has returned.
  limits.cancel = &cancel;
  // The decode blocks this thread, so the cancel has to come from another one. After 300 ms the
  // decoder is meant to be in its endless loop.
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  const TStack stack = {{"ruva_loops", {}, {{"d", 0}}}};
  const TStreamResult r = DecodeStream(std::vector<TStack>{stack}, EdgeInput(samples), {}, limits);
  // Joined before the checks: destroying a thread that is still joinable would terminate the test
  // program.
  canceller.join();
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.error, "the decode with ruva_loops was cancelled");
  EXPECT_FALSE(worker::RunningPid().has_value());
  const TAnalyzerState uart = UartCapture("ok");
  EXPECT_EQ(UartData(Decode(std::vector<TStack>{kUart},
                            CaptureInput(CaptureOf(uart), ruva::analyzer::kWholeBuffer))),
            (std::vector<std::string>{"6F", "6B"}));
}

TEST(DecodeWorker, WhatIsDescribedIsAnsweredDuringAnotherThreadsDecode) {
  // Described once beforehand, so that the question asked during the decode is one already
  // answered.
  ASSERT_TRUE(Describe("uart").Ok());
  const std::vector<std::uint8_t> samples = EdgeSamples();
  std::atomic<bool> started{false}, done{false}, cancel{false};
  std::thread decoding([&] {
    TDecodeLimits limits;
    limits.cancel = &cancel;
    TDecodeSinks sinks;
    // The looping decoder sends an annotation at the first edge and then hangs, so this flag tells
    // that the decode is under way and will not end by itself.
    sinks.annotation = [&](const TAnnotation&) { started = true; };
    const TStack stack = {{"ruva_loops", {}, {{"d", 0}}}};
    DecodeStream(std::vector<TStack>{stack}, EdgeInput(samples), sinks, limits);
    done = true;
  });
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The decode hangs until cancelled: an answer now did not wait for it.
  EXPECT_EQ(Describe("uart").Value().id, "uart");
  // Still false after the answer, which proves that the decode was running all the while.
  EXPECT_FALSE(done);
  // Must come before the join, which would otherwise wait for a decoder that loops.
  cancel = true;
  decoding.join();
}

TEST(DecodeWorker, IsReplacedAfterItsShareOfDecodes) {
  const TAnalyzerState uart = UartCapture("N");
  const std::vector<TStack> stacks{kUart};
  ASSERT_TRUE(Decode(stacks, CaptureInput(CaptureOf(uart), ruva::analyzer::kWholeBuffer)).Ok());
  // The pid of the worker that did the first decode; the loop runs until another one, or none, is
  // in its place.
  const auto first = worker::RunningPid();
  // Counts the decodes done so far, the one above included. With a share of 3, the loop does at
  // most three more and ends with n at 4, by which time the first worker must be gone.
  unsigned n = 1;
  for (; n <= worker::kDecodesPerWorker && worker::RunningPid() == first; ++n)
    ASSERT_EQ(UartData(Decode(stacks, CaptureInput(CaptureOf(uart), ruva::analyzer::kWholeBuffer))),
              std::vector<std::string>{"4E"});
  EXPECT_LE(n, worker::kDecodesPerWorker + 1);
  EXPECT_NE(worker::RunningPid(), first);
}

// Counts this process's open descriptors. The one that reads the directory is counted too, but
// equally in each call, so two counts can be compared.
std::size_t OpenFiles() {
  const auto fds = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(begin(fds), end(fds)));
}

// Until the child has ended and can be reaped (left unreaped), 5 s at most.
void AwaitEnd(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    // Zeroed because waitid with WNOHANG also returns 0 when the child has not ended yet; only
    // si_pid tells the two apart.
    siginfo_t info{};
    // WNOWAIT leaves the ended child to be reaped by the code under test, which would otherwise
    // find it already gone.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(DecodeWorker, OneEndedBetweenDecodesIsReplacedAndLeavesNoSocket) {
  const TAnalyzerState uart = UartCapture("N");
  const std::vector<TStack> stacks{kUart};
  const auto decode = [&] {
    const TDecodeResult r =
        Decode(stacks, CaptureInput(CaptureOf(uart), ruva::analyzer::kWholeBuffer));
    EXPECT_EQ(r.error, "");
    return UartData(r);
  };
  ASSERT_EQ(decode(), std::vector<std::string>{"4E"});
  // Counted while one worker runs, as it will be at the end; a socket left behind at each
  // replacement would make the last count higher by three.
  const std::size_t files = OpenFiles();
  for (int i = 0; i < 3; ++i) {
    const auto pid = worker::RunningPid();
    ASSERT_TRUE(pid.has_value());
    ASSERT_EQ(::kill(*pid, SIGKILL), 0);
    // SIGKILL takes effect a little later than kill returns. Waiting makes sure that the next
    // decode meets a worker that has ended, not one that is about to.
    AwaitEnd(*pid);
    EXPECT_EQ(decode(), std::vector<std::string>{"4E"});
    EXPECT_NE(worker::RunningPid(), pid);
  }
  EXPECT_EQ(OpenFiles(), files);
}

TEST(DecodeWorker, AStreamOfManyAnnotationsFlowsBothWaysAtOnce) {
  // 4 MB of a busy line, sent while the worker sends back its annotations:
  // neither side may wait for the other.
  const TAnalyzerState uart = UartCapture("Hi!");
  std::vector<std::uint8_t> chunk(uart.Samples.begin(), uart.Samples.end());
  int left = 2000;
  TStreamInput in;
  in.sampleRate = 100000;
  in.next = [&]() -> TResult<std::span<const std::uint8_t>> {
    // Hands out the same chunk 2000 times and then an empty span, which ends the stream. The chunk
    // is not changed meanwhile, so the spans stay valid.
    if (left-- <= 0) return std::span<const std::uint8_t>{};
    return std::span<const std::uint8_t>(chunk);
  };
  std::size_t data = 0, all = 0;
  TDecodeSinks sinks;
  // Runs while the stream is still flowing, so the lookup inside it must not wait for the decode
  // that called it.
  sinks.annotation = [&](const TAnnotation& a) {
    ++all;
    if (a.annotationClass == 0) ++data;
    // The sinks may look up the decoders they hear of.
    EXPECT_TRUE(Describe(a.decoder).Ok());
  };
  const TStreamResult r = DecodeStream(std::vector<TStack>{kUart}, in, sinks);
  ASSERT_TRUE(r.Ok()) << r.error;
  // Three bytes in each of 2000 chunks make 6000: none is lost or doubled, also where one chunk
  // meets the next.
  EXPECT_EQ(data, 3u * 2000u);
  EXPECT_GT(all, 10000u);
}

TEST(DecodeWorker, TakesNoneOfTheProgramsFiles) {
  char name[] = "/tmp/ruva-worker-fdXXXXXX";
  const int fd = ::mkstemp(name);  // not close-on-exec
  ASSERT_GE(fd, 0);
  // Clears the close-on-exec flag, so exec alone would not close the file and the worker would
  // inherit it unless it is closed on purpose.
  ASSERT_EQ(::fcntl(fd, F_SETFD, 0), 0);
  // A worker started earlier could not hold a file opened just now. Retiring it makes the next
  // decode start one while the file is open.
  worker::Retire();
  const TAnalyzerState uart = UartCapture("f");
  ASSERT_TRUE(Decode(std::vector<TStack>{kUart},
                     CaptureInput(CaptureOf(uart), ruva::analyzer::kWholeBuffer))
                  .Ok());
  const auto pid = worker::RunningPid();
  ASSERT_TRUE(pid.has_value());
  std::vector<int> fds;
  for (const auto& e :
       std::filesystem::directory_iterator("/proc/" + std::to_string(*pid) + "/fd")) {
    // The entries are named by descriptor number and come in no promised order, hence the sort
    // before the lowest is checked.
    fds.push_back(std::stoi(e.path().filename().string()));
    std::error_code ec;
    // A descriptor closed since it was listed gives an error and an empty path, which passes as
    // not being the file.
    EXPECT_NE(std::filesystem::read_symlink(e.path(), ec).string(), name);
  }
  std::sort(fds.begin(), fds.end());
  EXPECT_EQ(fds.front(), 0);
  EXPECT_LE(fds.size(), 6u);  // stdin, stdout, stderr, the socket, what Python holds
  ::close(fd);
  ::unlink(name);
}

TEST(WorkerProtocol, DescriptionsAndStacksComeThroughWhole) {
  // The description is read through the library directly and is the reference for what the
  // protocol gives back.
  auto info = library::Describe("i2c");
  ASSERT_TRUE(info.Ok());
  const TDecoderInfo& d = info.Value();
  protocol::TWriter w(protocol::kInfos);
  protocol::TFrameBuffer in;
  // One option of each value type, with a negative number and an empty string among them, and a
  // second decoder whose lists are all empty.
  const TStack stack = {{"uart",
                         {{"baudrate", std::int64_t{-5}}, {"x", 2.5}, {"parity", std::string("")}},
                         {{"rx", 3}},
                         {{"rx", 1}}},
                        {"midi", {}, {}, {}}};
  protocol::TWriter s(protocol::kDecode);
  // Both frames go in before one is taken out, so the buffer has to find the border between them;
  // a third Take then finds nothing.
  for (const std::string* frame : {&w.Info(d).Frame(), &s.Stacks({&stack, 1}).Frame()})
    in.Append(frame->data(), frame->size());
  auto first = in.Take();
  auto second = in.Take();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(in.Take().has_value());
  protocol::TReader r1(first->payload), r2(second->payload);
  const TDecoderInfo back = r1.Info();
  EXPECT_FALSE(r1.Failed());
  // Nothing may be left over: a field written but not read would show here even if the compared
  // ones agree.
  EXPECT_TRUE(r1.AtEnd());
  EXPECT_EQ(back.id, d.id);
  EXPECT_EQ(back.longname, d.longname);
  ASSERT_EQ(back.options.size(), d.options.size());
  for (std::size_t i = 0; i < d.options.size(); ++i) {
    EXPECT_EQ(back.options[i].def, d.options[i].def);
    EXPECT_EQ(back.options[i].values, d.options[i].values);
  }
  ASSERT_EQ(back.rows.size(), d.rows.size());
  EXPECT_EQ(back.rows.back().classes, d.rows.back().classes);
  EXPECT_EQ(back.optionalChannels.size(), d.optionalChannels.size());
  // i2c's binary classes (data-read ... address-write), which -B names.
  ASSERT_EQ(back.binaries.size(), d.binaries.size());
  ASSERT_FALSE(d.binaries.empty());
  EXPECT_EQ(back.binaries.front().id, "address-read");
  EXPECT_EQ(back.binaries.back().desc, d.binaries.back().desc);
  const std::vector<TStack> stacks = r2.Stacks();
  EXPECT_FALSE(r2.Failed());
  // The two decoders must come back as one stack of two, in their order, not as two stacks.
  ASSERT_EQ(stacks.size(), 1u);
  ASSERT_EQ(stacks[0].size(), 2u);
  EXPECT_EQ(stacks[0][0].options, stack[0].options);
  EXPECT_EQ(stacks[0][0].channels, stack[0].channels);
  EXPECT_EQ(stacks[0][0].initialPins, stack[0].initialPins);
  EXPECT_EQ(stacks[0][1].id, "midi");
}

TEST(WorkerProtocol, ShortAndOversizedInputIsRefused) {
  protocol::TWriter w(protocol::kAnnotation);
  const std::string frame = w.Annotation({5, 9, "uart-1", "uart", 0, 0, {"48", "H"}}).Frame();
  // Every cut of the payload reads as failed, never past its end.
  for (std::size_t n = 0; n + 5 < frame.size(); ++n) {
    protocol::TReader r(std::string_view(frame).substr(5, n));
    r.Annotation();
    EXPECT_TRUE(r.Failed()) << n;
  }
  // A count larger than the payload could hold is not believed.
  protocol::TWriter many(protocol::kResult);
  // An empty text, then a count of 4294967295 with nothing behind it. The text is read first so
  // that the reader stands at the count.
  many.Text("").U32(0xFFFFFFFFu);
  protocol::TReader r(std::string_view(many.Frame()).substr(5));
  r.Text();
  EXPECT_TRUE(r.Instances().empty());
  EXPECT_TRUE(r.Failed());
  // A frame longer than any the peer may send.
  protocol::TFrameBuffer in;
  const char huge[] = {'\xff', '\xff', '\xff', '\x7f', 'a'};
  in.Append(huge, sizeof huge);
  EXPECT_FALSE(in.Take().has_value());
  // An empty Take can also mean that more bytes are awaited; Bad tells that the stream cannot go
  // on.
  EXPECT_TRUE(in.Bad());
}

// In this process, not in a worker: the stock of references itself.
TEST(DecoderLibrary, BorrowedFalseAndTrueDoNotAbortThousandsOfDecodes) {
  std::vector<std::uint8_t> counter(kSampleCount);
  // The cast wraps at 256, so the samples count from 0 to 255 over and over and all eight lines
  // change, the lowest at each sample.
  for (std::size_t i = 0; i < counter.size(); ++i) counter[i] = static_cast<std::uint8_t>(i);
  TStack parallel = {{"parallel", {}, {}}};
  for (int d = 0; d < 8; ++d) parallel[0].channels.emplace_back("d" + std::to_string(d), d);
  const TAnalyzerState uart = UartCapture("Hi!");
  const std::vector<std::uint8_t> line(uart.Samples.begin(), uart.Samples.end());
  // Holds references, so the stacks and samples named in the loop below must outlive it, as the
  // locals above and kUart do.
  struct TRun {
    const TStack& stack;
    const std::vector<std::uint8_t>& samples;
  };
  for (const TRun& run : {TRun{parallel, counter}, TRun{kUart, line}}) {
    std::size_t annotations = 0;
    TDecodeSinks sinks;
    sinks.annotation = [&](const TAnnotation&) { ++annotations; };
    // A thousand decodes for each stack in this one process. An abort would end the whole test
    // program, so reaching the end is itself part of the check.
    for (int i = 0; i < 1000; ++i) {
      const TStreamResult r =
          library::DecodeStream(std::vector<TStack>{run.stack}, EdgeInput(run.samples), sinks);
      ASSERT_TRUE(r.Ok()) << r.error << " at decode " << i;
    }
    // More than one annotation per decode on average, so the runs did decode and did not just
    // return without an error.
    EXPECT_GT(annotations, 1000u) << run.stack[0].id;
  }
}

}  // namespace
}  // namespace ruva::analyzer::srd
