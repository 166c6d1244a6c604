#pragma once
// ruva-sim on TCP instead of a pseudo-terminal: --listen rfc2217://HOST:PORT
// or socket://HOST:PORT. One program at a time; the next connection is taken
// when the current one ends, and each begins with the instrument reset.
//
// RFC 2217: DTR dropping is the reset pulse (logged on stderr as "ruva-sim:
// reset"), a purge drops the reply bytes not yet sent. Raw TCP carries the
// bytes only: there is no reset but the one at connect.

#include <signal.h>
#include <sys/types.h>

#include <csignal>
#include <string>
#include <variant>

#include "link/Rfc2217.h"
#include "sim/Instrument.h"

namespace ruva::sim {

struct TListener {
  int fd = -1;
  ruva::link::TNetPortName where;  // with the port actually bound (PORT 0 picks one)
};

// Binds and listens; on failure the reason.
std::variant<TListener, std::string> Listen(const ruva::link::TNetPortName& where);

// The name a program opens to reach the listener, e.g. "rfc2217://127.0.0.1:40123".
std::string ListenerName(const TListener& listener);

// Serves connections until stop is set (signals are delivered only inside the
// waits, through waitMask) or the parent process ends. Closes the listener.
int ServeListener(TListener& listener, TSimInstrument& sim, const sigset_t& waitMask, pid_t parent,
                  const volatile std::sig_atomic_t& stop);

}  // namespace ruva::sim
