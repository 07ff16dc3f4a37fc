/* Preloaded into Octave by interrupt_race_test.sh: the first time Octave is
   asked to handle its caught signals while CHAIN_COUNT_INTERRUPT is set in
   the environment, a Ctrl-C is counted first, as Octave's SIGINT handler
   would count one arriving at that moment; then Octave handles the signals
   as always.  The variable is removed, so it happens once. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>

/* Weak: the shim also loads into processes without Octave. */
extern sig_atomic_t octave_interrupt_state __attribute__((weak));

void octave_handle_signal(void) {
  static void (*real)(void);
  if (real == NULL) real = (void (*)(void))dlsym(RTLD_NEXT, "octave_handle_signal");
  if (getenv("CHAIN_COUNT_INTERRUPT") != NULL) {
    unsetenv("CHAIN_COUNT_INTERRUPT");
    *(volatile sig_atomic_t*)&octave_interrupt_state += 1;
  }
  real();
}
