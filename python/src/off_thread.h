// How a binding runs a model's loop with Python waiting: short loops on the
// calling thread (with the GIL released once they are worth it), long ones
// on a worker thread while the calling thread waits with the GIL released
// and, on Python's main thread, lets Python act on its signals every 20 ms
// (Ctrl-C raises KeyboardInterrupt there).  A loop stops at its next poll
// (common/interrupt_poll.h) once a signal handler raised or the call's
// cancel token is set; the worker is joined before the call returns.  The
// loop's arithmetic is the same wherever it runs.
#pragma once

#include <Python.h>

#include <atomic>

#include "common/interrupt_poll.h"

namespace pyhost {

// A token another thread sets to stop the calls given it.
struct CancelFlag {
  std::atomic<bool> set{false};
};

enum class Ended { finished, signalled, cancelled };

// Units of work (common/interrupt_poll.h) from which a loop runs with the
// GIL released, and from which it runs on a worker thread.
constexpr long kReleaseUnits = 256;
constexpr long kWorkerUnits = 32768;

// The calling thread waits this long between two looks at Python's signals.
constexpr int kSignalMillis = 20;

struct Work {
  bool (*run)(void* context, common::InterruptPoll poll);
  void* context;
};

// Runs `work` (about `units` units long) as above; the GIL held on entry
// and on return.  signalled: a Python exception is set (the handler's).
// cancelled: `cancel` stopped it.  Neither: it finished.
Ended runWork(Work work, long units, const CancelFlag* cancel);

template <class F>
Ended run(F& loop, long units, const CancelFlag* cancel) {
  const Work work = {
      [](void* context, common::InterruptPoll poll) { return (*static_cast<F*>(context))(poll); },
      &loop};
  return runWork(work, units, cancel);
}

// Records Python's main thread, the one whose waits look at signals.
void noteMainThread(unsigned long ident);

}  // namespace pyhost
