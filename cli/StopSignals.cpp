/*
 * Notes SIGINT, SIGTERM and SIGHUP in one global flag while a guard object lives, and puts the
 * former handlers back when it goes.
 */
#include "cli/StopSignals.h"

#include <iterator>

namespace ruva::cli {

namespace {
volatile std::sig_atomic_t g_signal = 0;
extern "C" void OnStopSignal(int signo) { g_signal = signo; }
}  // namespace

TStopSignals::TStopSignals() {
  // Cleared before the handlers go in, so a signal from an earlier guard is not reported again.
  g_signal = 0;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // The three block one another while the handler runs.
  for (int signo : kSignals) sigaddset(&sa.sa_mask, signo);
  sa.sa_flags = 0;  // no SA_RESTART: poll returns with EINTR
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &sa, &m_old[i]);
}

TStopSignals::~TStopSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    ::sigaction(kSignals[i], &m_old[i], nullptr);
}

int TStopSignals::Caught() { return g_signal; }

std::string StoppedBy(int signo) {
  if (signo == SIGINT) return "interrupted";
  return std::string("stopped by ") + (signo == SIGTERM ? "SIGTERM" : "SIGHUP");
}

}  // namespace ruva::cli
