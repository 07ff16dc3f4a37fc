#include "off_thread.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include "common/compute_threads.h"

namespace pyhost {

namespace {

unsigned long gMainThread = 0;

// What the loop's poll reads: the call's own stop and its cancel token.
struct Stop {
  std::atomic<bool> stop{false};
  const CancelFlag* cancel;
};

bool stopRequested(void* context) {
  const Stop* s = static_cast<const Stop*>(context);
  return s->stop.load(std::memory_order_relaxed) ||
         (s->cancel != nullptr && s->cancel->set.load(std::memory_order_relaxed));
}

struct Worker {
  Work work;
  common::InterruptPoll poll;
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed;
  bool done = false;
  bool finished = false;
};

void* runWorker(void* argument) {
  Worker* w = static_cast<Worker*>(argument);
  const bool finished = w->work.run(w->work.context, w->poll);
  pthread_mutex_lock(&w->mutex);
  w->finished = finished;
  w->done = true;
  pthread_cond_signal(&w->changed);
  pthread_mutex_unlock(&w->mutex);
  return nullptr;
}

// The worker's stack: the loops need a few kilobytes.
constexpr size_t kWorkerStackBytes = 1u << 20;

bool startWorker(Worker* w, pthread_t* thread) {
  common::initMonotonicCondition(&w->changed);
  // The worker takes no signal: Python's handlers run on its main thread.
  sigset_t old;
  common::blockAllSignals(&old);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
  const bool started = pthread_create(thread, &attributes, &runWorker, w) == 0;
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!started) pthread_cond_destroy(&w->changed);
  return started;
}

void deadlineIn(int millis, timespec* deadline) {
  clock_gettime(CLOCK_MONOTONIC, deadline);
  deadline->tv_nsec += static_cast<long>(millis) * 1000000L;
  while (deadline->tv_nsec >= 1000000000L) {
    deadline->tv_nsec -= 1000000000L;
    ++deadline->tv_sec;
  }
}

// Waits, the GIL released, until the worker is done; on the main thread
// takes the GIL every kSignalMillis to let Python act on its signals, and
// stops the worker once a handler raised.  True when one did.
bool waitForWorker(Worker* w, Stop* stop) {
  const bool looksAtSignals = PyThread_get_thread_ident() == gMainThread;
  bool signalled = false;
  PyThreadState* state = PyEval_SaveThread();
  pthread_mutex_lock(&w->mutex);
  while (!w->done) {
    timespec deadline;
    deadlineIn(kSignalMillis, &deadline);
    while (!w->done && pthread_cond_timedwait(&w->changed, &w->mutex, &deadline) == 0) {
    }
    if (w->done || !looksAtSignals || signalled) continue;
    pthread_mutex_unlock(&w->mutex);
    PyEval_RestoreThread(state);
    if (PyErr_CheckSignals() != 0) {
      signalled = true;
      stop->stop.store(true, std::memory_order_relaxed);
    }
    state = PyEval_SaveThread();
    pthread_mutex_lock(&w->mutex);
  }
  pthread_mutex_unlock(&w->mutex);
  PyEval_RestoreThread(state);
  return signalled;
}

// The poll of a loop that waits on its threads with the GIL released: the
// call's stop, and on the main thread Python's signals every kSignalMillis.
struct SignalPoll {
  Stop* stop;
  PyThreadState* state;
  bool looksAtSignals;
  bool signalled;
  timespec next;
};

bool later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

bool signalStop(void* context) {
  SignalPoll* s = static_cast<SignalPoll*>(context);
  if (stopRequested(s->stop)) return true;
  if (!s->looksAtSignals) return false;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (!later(now, s->next)) return false;
  PyEval_RestoreThread(s->state);
  if (PyErr_CheckSignals() != 0) s->signalled = true;
  s->state = PyEval_SaveThread();
  deadlineIn(kSignalMillis, &s->next);
  if (s->signalled) s->stop->stop.store(true, std::memory_order_relaxed);
  return s->signalled;
}

}  // namespace

void noteMainThread(unsigned long ident) { gMainThread = ident; }

Ended runWork(Work work, long units, const CancelFlag* cancel) {
  Stop stop;
  stop.cancel = cancel;
  const common::InterruptPoll poll = {&stopRequested, &stop};
  bool finished;
  if (units < kReleaseUnits) {
    finished = work.run(work.context, poll);
  } else {
    Worker w;
    w.work = work;
    w.poll = poll;
    pthread_t thread;
    if (units >= kWorkerUnits && startWorker(&w, &thread)) {
      const bool signalled = waitForWorker(&w, &stop);
      pthread_join(thread, nullptr);
      pthread_cond_destroy(&w.changed);
      if (signalled) return Ended::signalled;
      finished = w.finished;
    } else {
      Py_BEGIN_ALLOW_THREADS finished = work.run(work.context, poll);
      Py_END_ALLOW_THREADS
    }
  }
  return finished ? Ended::finished : Ended::cancelled;
}

Ended runThreadedWork(ThreadedWork work, long units, const CancelFlag* cancel) {
  if (units < kWorkerUnits) {
    auto loop = [&](common::InterruptPoll poll) { return work.run(work.context, poll, false); };
    return run(loop, units, cancel);
  }
  Stop stop;
  stop.cancel = cancel;
  SignalPoll s = {&stop, nullptr, PyThread_get_thread_ident() == gMainThread, false, {}};
  deadlineIn(kSignalMillis, &s.next);
  s.state = PyEval_SaveThread();
  const bool finished = work.run(work.context, {&signalStop, &s}, true);
  PyEval_RestoreThread(s.state);
  if (s.signalled) return Ended::signalled;
  return finished ? Ended::finished : Ended::cancelled;
}

}  // namespace pyhost
