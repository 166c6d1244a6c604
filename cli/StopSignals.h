#pragma once
// Ctrl+C, and SIGTERM and SIGHUP (timeout(1), a closed terminal), while a
// command waits for the instrument: they end the current poll without ending
// the program (no SA_RESTART), so the wait can stop the instrument as BREAK
// does. One guard at a time; the old handlers come back when it ends.

#include <csignal>
#include <string>

namespace ruva::cli {

class TStopSignals {
 public:
  TStopSignals();
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // The last stop signal caught since the guard began, 0 if none.
  static int Caught();

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction m_old[std::size(kSignals)]{};
};

// How a stop by the signal is told: "interrupted", "stopped by SIGTERM"...
std::string StoppedBy(int signo);

}  // namespace ruva::cli
