// What the threads that only compute are started with: no signal (the
// host's handlers run on the host's own thread) and timed waits on the
// monotonic clock.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace common {

// A condition variable whose timed waits read CLOCK_MONOTONIC.
inline void initMonotonicCondition(pthread_cond_t* condition) {
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(condition, &attributes);
  pthread_condattr_destroy(&attributes);
}

// Blocks every signal on this thread, so that the threads it starts next
// take none; *old is the mask to give back with pthread_sigmask.
inline void blockAllSignals(sigset_t* old) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, old);
}

}  // namespace common
