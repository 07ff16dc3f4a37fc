#include "platform/host_interrupt.h"

#include "platform/mex_api.h"
#include "platform/mex_args.h"

#if defined(MEX_HOST_OCTAVE)
#include <csignal>

#include <octave/quit.h>
#include <octave/version.h>
#endif

namespace platform {

#if defined(MEX_HOST_OCTAVE)
// octave_interrupt_state: > 0 an interrupt is pending, 0 none, < 0 Octave is
// handling one.  Its SIGINT handler, possibly on another thread, raises
// octave_signal_caught and then counts the interrupt here.  octave_quit()
// hands Octave every signal it caught; with an interrupt counted it throws
// Octave's own interrupt exception, which carries no identifier and which a
// try/catch in the caller cannot catch.  So the poll reads the count itself
// first, and an interrupt counted between that read and octave_quit() (a
// Ctrl-C just after another signal) is caught on its way out and reported
// like any other.

#if OCTAVE_MAJOR_VERSION >= 9
// From Octave 9 the count is a std::atomic<int>, and octave_signal_caught a
// std::atomic<bool>: read and cleared through atomic loads and stores, as
// Octave's own code does.
static int pendingInterrupts() { return octave_interrupt_state.load(); }

static void clearPendingInterrupt() { octave_interrupt_state.store(0); }
#else
// Before Octave 9 the count is a plain sig_atomic_t, written by a signal
// handler: read and cleared through a volatile access, which no
// optimisation may hoist out of a polling loop.
static sig_atomic_t pendingInterrupts() {
  return *static_cast<volatile sig_atomic_t*>(&octave_interrupt_state);
}

static void clearPendingInterrupt() {
  *static_cast<volatile sig_atomic_t*>(&octave_interrupt_state) = 0;
}
#endif

bool hostInterruptPending() {
  if (pendingInterrupts() > 0) return true;
  if (!octave_signal_caught) return false;
  // Some other signal (SIGTERM, SIGHUP, SIGCHLD, ...), or a Ctrl-C whose
  // count has not landed yet: Octave acts on the others now, as its own
  // loops do (on a terminating one it saves the workspace and exits rather
  // than wait for the call to end).  A Ctrl-C counted meanwhile makes
  // octave_quit() throw; one counted later is seen at the next poll.
  try {
    octave_quit();
  } catch (const octave::interrupt_exception&) {
    return true;
  }
  return pendingInterrupts() > 0;
}

#else

bool hostInterruptPending() { return utIsInterruptPending(); }

// Left pending, MATLAB would stop the calling code with "Operation
// terminated by user" once the call returns, past any try/catch.
static void clearPendingInterrupt() { utSetInterruptPending(false); }

#endif

static bool hostInterruptPendingFor(void*) { return hostInterruptPending(); }

common::InterruptPoll hostInterruptPoll() { return {&hostInterruptPendingFor, nullptr}; }

void raiseInterrupted(const char* module) {
  clearPendingInterrupt();
  contract::Message message;
  contract::interruptedMessage(module, &message);
  raise(message);
}

}  // namespace platform
