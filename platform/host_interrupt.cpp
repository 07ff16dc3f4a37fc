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

bool hostInterruptPending() {
  if (octave_interrupt_state > 0) return true;
  // Another signal Octave caught (SIGTERM, SIGHUP, SIGCHLD, ...): let Octave
  // act on it now, as its own loops do; on a terminating one it saves the
  // workspace and exits instead of waiting for the call to end.
  if (octave_signal_caught) octave_quit();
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
