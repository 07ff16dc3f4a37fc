#include "platform/host_interrupt.h"

#include "platform/mex_api.h"
#include "platform/mex_args.h"

#if defined(MEX_HOST_OCTAVE)
// octave_interrupt_state: > 0 an interrupt is pending, 0 none, < 0 Octave is
// handling one.  Its SIGINT handler increments it; octave_quit() would throw
// Octave's own interrupt exception, which carries no identifier and which a
// try/catch in the caller cannot catch, so the poll reads the count itself
// and hands Octave only the other signals.
#include <octave/quit.h>
#include <time.h>

static double monotonicSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

bool hostInterruptPending() {
  if (octave_interrupt_state > 0) return true;
  // Octave flags every signal it catches in octave_signal_caught, and for
  // SIGINT then counts it in octave_interrupt_state, possibly on another
  // thread: a flag without a count may be a Ctrl-C not counted yet.  Handing
  // the signal to Octave then (octave_quit) would end the call with Octave's
  // own interrupt, so the flag has to stay up uncounted for a while first.
  // After that it is another signal (SIGTERM, SIGHUP, SIGCHLD, ...) and
  // Octave acts on it now, as its own loops do; on a terminating one it
  // saves the workspace and exits instead of waiting for the call to end.
  static double flaggedSince = -1;
  if (!octave_signal_caught) {
    flaggedSince = -1;
    return false;
  }
  const double now = monotonicSeconds();
  if (flaggedSince < 0) flaggedSince = now;
  if (now - flaggedSince < 0.05) return false;
  flaggedSince = -1;
  octave_quit();
  return octave_interrupt_state > 0;
}

static void clearPendingInterrupt() { octave_interrupt_state = 0; }

#else

bool hostInterruptPending() { return utIsInterruptPending(); }

// Left pending, MATLAB would stop the calling code with "Operation
// terminated by user" once the call returns, past any try/catch.
static void clearPendingInterrupt() { utSetInterruptPending(false); }

#endif

void raiseInterrupted(const char* module) {
  clearPendingInterrupt();
  raiseError(module, "interrupted",
             "The call was interrupted (Ctrl-C) before it finished; no result was "
             "returned.");
}
