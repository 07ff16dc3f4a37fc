// How a binding runs a model's loop with Python waiting: short loops on the
// calling thread (with the GIL released once they are worth it), long ones
// on a worker thread while the calling thread waits with the GIL released
// and, on Python's main thread, lets Python act on its signals every 20 ms
// (Ctrl-C raises KeyboardInterrupt there).  A loop stops at its next poll
// (common/interrupt_poll.h) once a signal handler raised or the call's
// cancel token is set; the worker is joined before the call returns.  A
// long loop on threads of its own is waited on by the calling thread
// itself.  The loop's arithmetic is the same wherever it runs.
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

// A loop that starts threads for its work and, told onlyWait, leaves all
// of it to them, asking its poll while it waits (chain4::runRanges).
struct ThreadedWork {
  bool (*run)(void* context, common::InterruptPoll poll, bool onlyWait);
  void* context;
};

// Runs `work` as runWork does, except that a long one runs onlyWait on
// the calling thread, the GIL released, no worker thread started: its
// poll lets Python act on its signals every kSignalMillis (on the main
// thread).  A worker rolling the first range shared its CPU with the
// first thread it started in about a third of the calls.
Ended runThreadedWork(ThreadedWork work, long units, const CancelFlag* cancel);

template <class F>
Ended runThreaded(F& loop, long units, const CancelFlag* cancel) {
  const ThreadedWork work = {[](void* context, common::InterruptPoll poll, bool onlyWait) {
                               return (*static_cast<F*>(context))(poll, onlyWait);
                             },
                             &loop};
  return runThreadedWork(work, units, cancel);
}

// Records Python's main thread, the one whose waits look at signals.
void noteMainThread(unsigned long ident);

}  // namespace pyhost
