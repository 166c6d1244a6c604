#include "analyzer/window/DecodeWait.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace ruva::analyzer {

namespace {

using TLines = TResult<std::vector<std::string>>;

// Shared by the waiting window and the decode's thread, which may outlive the wait.
struct TJob {
  std::mutex lock;
  std::condition_variable doneSignal;
  std::optional<TLines> result;
  std::atomic<bool> cancel{false};  // read by the decode
  bool cancelled = false;           // by BREAK or quitting; window's thread only
};

// The decodes the window is waiting for, innermost last (window's thread only).
std::vector<std::shared_ptr<TJob>>& Waiting() {
  static std::vector<std::shared_ptr<TJob>> jobs;
  return jobs;
}

// A short decode ends before this, and the window never notices the wait.
constexpr auto kQuietWait = std::chrono::milliseconds(40);
constexpr int kPollMs = 5;
// How long a decode told to stop may take to return before it is given up.
constexpr double kStopGraceSeconds = 2.0;

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", s);
  return text;
}

}  // namespace

TLines DecodeWhileServingEvents(const std::string& what, TDecodeWork work, double limitSeconds,
                                const std::function<bool()>& stop) {
  auto job = std::make_shared<TJob>();
  std::thread([job, work = std::move(work), limitSeconds]() mutable {
    TLines lines = work(job->cancel, limitSeconds);
    std::lock_guard guard(job->lock);
    job->result.emplace(std::move(lines));
    job->doneSignal.notify_all();
  }).detach();

  // The decode's own limit ends it first; this one is for work that does not return.
  using TClock = std::chrono::steady_clock;
  auto after = [](double seconds) {
    return TClock::now() +
           std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(seconds));
  };
  TClock::time_point deadline = after(limitSeconds + kStopGraceSeconds);
  auto finished = [&job] {
    std::lock_guard guard(job->lock);
    return job->result.has_value();
  };
  {
    std::unique_lock guard(job->lock);
    job->doneSignal.wait_for(guard, kQuietWait, [&job] { return job->result.has_value(); });
  }
  if (!finished()) {
    Waiting().push_back(job);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    bool told = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (finished()) return loop.quit();
      if (stop && stop()) job->cancelled = true;
      if (job->cancelled && !told) {  // BREAK: the decode is told, and given a moment to end
        told = true;
        job->cancel = true;
        deadline = std::min(deadline, after(kStopGraceSeconds));
      }
      if (TClock::now() >= deadline) loop.quit();
    });
    poll.start();
    loop.exec();
    std::erase(Waiting(), job);
  }
  std::lock_guard guard(job->lock);
  // Stopped by BREAK: said so, whatever the decode made of being cancelled.
  if (job->cancelled) return Fail("the decode with " + what + " was stopped (BREAK)");
  if (job->result) return std::move(*job->result);
  // Left to finish by itself; what it gives is dropped with its job.
  job->cancel = true;
  return Fail("the decoder " + what + " did not finish within " + Seconds(limitSeconds) +
              " s and was given up");
}

bool CancelWindowDecodes() {
  for (const auto& job : Waiting()) job->cancelled = true;
  return !Waiting().empty();
}

bool WindowDecodeRunning() { return !Waiting().empty(); }

}  // namespace ruva::analyzer
