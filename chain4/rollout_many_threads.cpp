// The threads of one batch call: POSIX threads, a mutex and a condition
// variable, so the module needs no more of the C++ runtime than one call.
#include "chain4/rollout_many_threads.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>

#include "chain4/linearize.h"
#include "chain4/rollout_many_plan.h"
#include "chain4/rollout_sequence.h"
#include "common/compute_threads.h"
#include "common/exact_sincos.h"

// Bound to the versions every x86-64 glibc has (2.34 only moved them from
// libpthread into libc, at the same addresses), so that the MATLAB module
// loads on the older systems the other modules load on.  An Octave module
// runs on the system that built it, and its build may use LTO, which does
// not carry such bindings.
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(MEX_HOST_OCTAVE)
__asm__(".symver pthread_create,pthread_create@GLIBC_2.2.5");
__asm__(".symver pthread_join,pthread_join@GLIBC_2.2.5");
__asm__(".symver pthread_attr_setstacksize,pthread_attr_setstacksize@GLIBC_2.2.5");
__asm__(".symver pthread_condattr_setclock,pthread_condattr_setclock@GLIBC_2.3.3");
__asm__(".symver pthread_sigmask,pthread_sigmask@GLIBC_2.2.5");
#endif

namespace chain4 {

int lanePathWidth(LanePath path) {
  // rolloutMany runs a path this CPU lacks on the scalar loop, so its ranges need no alignment to
  // lanes.
  if (!lanePathRuns(path)) return 1;
  switch (path) {
    case LanePath::avx512: return 8;
    case LanePath::avx2: return 4;
    case LanePath::scalar: return 1;
  }
  return 1;
}

// The count is the smallest of the threads, the full lane groups and units / minUnits, and at
// least 1. For 100 samples of 50 units at width 8, with 16 threads and minUnits 1000, there are 12
// groups and 5000 units, so 5 ranges.
int rangeCount(LanePath path, int samples, long unitsPerSample, int threads, long minUnits) {
  const long long groups = samples > 0 ? samples / lanePathWidth(path) : 0;
  // A sample counts as at least one unit, so a call with nsteps <= 0 is still split by its sample
  // count. The product is formed in long long because samples times units can exceed an int.
  const long long units = static_cast<long long>(samples > 0 ? samples : 0) *
                          (unitsPerSample > 1 ? unitsPerSample : 1);
  long long ranges = threads < groups ? threads : groups;
  if (minUnits > 0 && units / minUnits < ranges) ranges = units / minUnits;
  // With fewer samples than one lane group, or threads <= 0, the minimum above is 0 or less; one
  // range still takes the whole call.
  return ranges < 1 ? 1 : static_cast<int>(ranges);
}

// Writes count + 1 bounds, so starts must have room for one more than the ranges returned. Range k
// is starts[k] up to but excluding starts[k + 1].
int ranges(LanePath path, int samples, long unitsPerSample, int threads, int* starts,
           long minUnits) {
  const long long width = lanePathWidth(path);
  const long long groups = samples > 0 ? samples / width : 0;
  const long long count = rangeCount(path, samples, unitsPerSample, threads, minUnits);
  // Inner bounds fall on whole lane groups, so only the last range has leftover samples for the
  // scalar loop. For 100 samples, width 8 and 5 ranges, the 12 groups give 0, 16, 32, 56, 72 and
  // the end 100; the last range holds 28 samples, 4 of them beyond a full group.
  for (long long k = 0; k < count; ++k)
    starts[k] = static_cast<int>(width * (groups * k / count));
  starts[count] = samples > 0 ? samples : 0;
  return static_cast<int>(count);
}

int rolloutRangeCount(LanePath path, int samples, int nsteps, int threads, long minUnits) {
  return rangeCount(path, samples, nsteps, threads, minUnits);
}

int rolloutRanges(LanePath path, int samples, int nsteps, int threads, int* starts,
                  long minUnits) {
  return ranges(path, samples, nsteps, threads, starts, minUnits);
}

namespace {

// State shared by the threads of one runRanges call. It lives on that function's stack, so every
// started thread must be joined before the function returns or throws.
struct Call {
  RangeWork work;

  pthread_mutex_t mutex;
  pthread_cond_t changed;
  // Read and written under mutex once threads exist; changed is signalled when it drops.
  int running;  // threads started and not yet done
  // Goes from false to true once and is never cleared within a call. The threads poll it without
  // taking the mutex.
  std::atomic<bool> cancel;
};

// One thread's share of the samples, begin up to but excluding end. The thread handle may be
// joined only when started is true; the calling thread alone writes and reads that flag.
struct Range {
  Call* call;
  int begin, end;
  bool started;
  pthread_t thread;
};

bool cancelRequested(void* context) {
  // Relaxed order is enough: the flag only asks for a stop, and the results are published by
  // joining the threads.
  return static_cast<Call*>(context)->cancel.load(std::memory_order_relaxed);
}

bool rollRange(const Call& c, int begin, int end, common::InterruptPoll poll) {
  return c.work.roll(c.work.context, begin, end, poll);
}

void* runRange(void* argument) {
  Range* r = static_cast<Range*>(argument);
  Call* c = r->call;
  // The result can be dropped: this poll answers true only once cancel is set, and runRanges reads
  // that flag itself at the end.
  rollRange(*c, r->begin, r->end, {&cancelRequested, c});
  pthread_mutex_lock(&c->mutex);
  // This comes after the last write to the outputs. The count drops under the mutex so that the
  // waiting caller cannot miss the signal between its test and its wait.
  --c->running;
  pthread_cond_signal(&c->changed);
  pthread_mutex_unlock(&c->mutex);
  return nullptr;
}

// The calling thread's poll: the caller's own, which also stops the others.
struct CallerPoll {
  common::InterruptPoll poll;
  Call* call;
};

bool callerStop(void* context) {
  CallerPoll* cp = static_cast<CallerPoll*>(context);
  // A caller without a poll never stops the call. Otherwise a true answer is passed on through
  // cancel, which the started threads see at their next poll.
  if (cp->poll.stop == nullptr || !cp->poll.stop(cp->poll.context)) return false;
  cp->call->cancel.store(true, std::memory_order_relaxed);
  return true;
}

void joinStarted(Range* ranges, int count) {
  for (int k = 0; k < count; ++k)
    if (ranges[k].started) pthread_join(ranges[k].thread, nullptr);
}

// Waits until every started thread is done, asking the caller's poll every
// pollMillis ms until it answers true.
void waitForThreads(Call& c, CallerPoll& poll, int pollMillis) {
  pthread_mutex_lock(&c.mutex);
  while (c.running > 0) {
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // The wait takes an absolute time with nanoseconds below one second, so the excess is carried.
    // At 700000000 ns, a pollMillis of 2500 gives 3200000000, which becomes 3 more seconds and
    // 200000000 ns. The clock must be the one that the condition was initialised with.
    deadline.tv_nsec += static_cast<long>(pollMillis) * 1000000L;
    while (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_nsec -= 1000000000L;
      ++deadline.tv_sec;
    }
    // One thread's end or a spurious wakeup resumes the wait for the same deadline, so neither
    // makes the caller's poll run early.
    while (c.running > 0 &&
           pthread_cond_timedwait(&c.changed, &c.mutex, &deadline) != ETIMEDOUT) {
    }
    // After a cancel the poll is not asked again, but the loop still waits until the running
    // threads have counted themselves out.
    if (c.running == 0 || c.cancel.load(std::memory_order_relaxed)) continue;
    // The poll runs without the mutex, so that threads can finish meanwhile. If it throws while
    // the mutex is held, they could not end and the handler's join would hang.
    pthread_mutex_unlock(&c.mutex);
    callerStop(&poll);  // may throw: the caller's handler stops and joins
    pthread_mutex_lock(&c.mutex);
  }
  pthread_mutex_unlock(&c.mutex);
}

}  // namespace

// Splits the samples into ranges, starts a thread for each but the first (for the first too if
// callerWaits), rolls the rest on the calling thread, then waits. Only the calling thread asks the
// caller's poll. Returns false if a stop was asked for, and rethrows what the poll throws after
// the threads are joined.
bool runRanges(LanePath path, int threads, int samples, long unitsPerSample, RangeWork work,
               common::InterruptPoll poll, int pollMillis, long minUnits, bool callerWaits) {
  // Read here, once, before any other thread runs.
  if (!lanePathRuns(path)) path = LanePath::scalar;
  exact_sincos::chosenVariant();

  // Clamped before the arrays are sized, since there are never more ranges than threads.
  if (threads > kMaxRolloutThreads) threads = kMaxRolloutThreads;
  if (threads < 1) threads = 1;
  int* starts = threads > 1 || callerWaits ? static_cast<int*>(malloc(sizeof(int) * (threads + 1))) : nullptr;
  Range* ranges = starts != nullptr ? static_cast<Range*>(malloc(sizeof(Range) * threads)) : nullptr;
  const int count = ranges != nullptr
                        ? chain4::ranges(path, samples, unitsPerSample, threads, starts, minUnits)
                        : 1;
  // With a single range and no waiting caller, the work runs directly with the caller's own poll,
  // as there is no other thread to cancel.
  if (count == 1 && !callerWaits) {
    free(ranges);
    free(starts);
    return work.roll(work.context, 0, samples > 0 ? samples : 0, poll);
  }

  Call c;
  c.work = work;
  c.running = 0;
  c.cancel.store(false);
  pthread_mutex_init(&c.mutex, nullptr);
  common::initMonotonicCondition(&c.changed);

  // New threads inherit the signal mask, so signals are blocked while they are created and the
  // calling thread's mask is restored afterwards. Handlers then run on the host's threads, not on
  // these.
  sigset_t old;
  common::blockAllSignals(&old);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kRolloutThreadStackBytes);
  for (int k = 0; k < count; ++k) {
    ranges[k] = {&c, starts[k], starts[k + 1], false, pthread_t()};
    // Left unstarted on purpose: the calling thread rolls this range itself below.
    if (k == 0 && !callerWaits) continue;
    pthread_mutex_lock(&c.mutex);
    // Counted before the thread exists, since it may finish and decrement before pthread_create
    // returns. A failed creation takes the count back, and the range stays unstarted for the
    // calling thread.
    ++c.running;
    pthread_mutex_unlock(&c.mutex);
    if (pthread_create(&ranges[k].thread, &attributes, &runRange, &ranges[k]) == 0) {
      ranges[k].started = true;
    } else {
      pthread_mutex_lock(&c.mutex);
      --c.running;
      pthread_mutex_unlock(&c.mutex);
    }
  }
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);

  CallerPoll callerPoll = {poll, &c};
  const common::InterruptPoll own = {&callerStop, &callerPoll};
  bool finished = true;
  try {
    // The first range unless it has a thread, then any whose thread did
    // not start.
    for (int k = 0; k < count && finished; ++k)
      if (!ranges[k].started) finished = rollRange(c, ranges[k].begin, ranges[k].end, own);
    // Lets the started threads stop at their next poll, so the wait that follows is short.
    if (!finished) c.cancel.store(true);
    waitForThreads(c, callerPoll, pollMillis);
  } catch (...) {
    // The order matters: cancel first so that the join ends soon, and join before destroying or
    // freeing anything, because the threads still use the call and their ranges.
    c.cancel.store(true);
    joinStarted(ranges, count);
    pthread_cond_destroy(&c.changed);
    pthread_mutex_destroy(&c.mutex);
    free(ranges);
    free(starts);
    throw;
  }
  // A running count of 0 does not mean that the threads have left the mutex; only the join makes
  // it fit to destroy.
  joinStarted(ranges, count);
  pthread_cond_destroy(&c.changed);
  pthread_mutex_destroy(&c.mutex);
  free(ranges);
  free(starts);
  // A stop asked for during the wait shows only in cancel, since the calling thread's own ranges
  // had already finished.
  return finished && !c.cancel.load();
}

namespace {

// What one range of each loop rolls: its samples of the call, on `path`,
// straight into their part of the outputs.
struct ManyCall {
  LanePath path;
  const double* states;
  const double* torques;
  int nsteps;
  bool accelerationMode;
  double dt;
  const ChainParameters* p;
  double* out;
};

// Moves each pointer to sample begin, so that rolloutMany can count from 0. In state mode, begin =
// 16 gives states + 128, torques + 64 and out + 192. The ranges' outputs do not overlap, so they
// need no lock.
bool rollMany(const void* context, int begin, int end, common::InterruptPoll poll) {
  const ManyCall& c = *static_cast<const ManyCall*>(context);
  const long block = rolloutBlockValues(c.accelerationMode);
  return rolloutMany(c.path, end - begin, c.states + 8 * static_cast<long>(begin),
                     c.torques + 4 * static_cast<long>(begin), c.nsteps, c.accelerationMode,
                     c.dt, *c.p, c.out + block * begin, poll);
}

struct SequenceCall {
  LanePath path;
  const double* states;
  const double* torques;
  int intervals, nsteps;
  double dt;
  const ChainParameters* p;
  double* trajectory;
  double* accelerations;
};

bool rollSequence(const void* context, int begin, int end, common::InterruptPoll poll) {
  const SequenceCall& c = *static_cast<const SequenceCall*>(context);
  // Long keeps the products below from overflowing an int. With 10 intervals and begin = 16, the
  // torques start at 640 and the trajectory at 1280.
  const long H = c.intervals, j = begin;
  return rolloutSequence(c.path, end - begin, c.states + 8 * j, c.torques + 4 * H * j,
                         c.intervals, c.nsteps, c.dt, *c.p, c.trajectory + 8 * H * j,
                         c.accelerations ? c.accelerations + 4 * H * j : nullptr, poll);
}

struct LinearizeCall {
  LanePath path;
  const double* states;
  const double* torques;
  const ChainParameters* p;
  double *qdd, *A, *B;
};

// Per sample there are 4 values of qdd, 32 of A and 16 of B, so a range from sample 16 writes A
// from 512 and B from 256.
bool rollLinearize(const void* context, int begin, int end, common::InterruptPoll poll) {
  const LinearizeCall& c = *static_cast<const LinearizeCall*>(context);
  const long j = begin;
  return linearize(c.path, end - begin, c.states + 8 * j, c.torques + 4 * j, *c.p,
                   c.qdd + 4 * j, c.A + 32 * j, c.B + 16 * j, poll);
}

}  // namespace

bool rolloutManyThreads(LanePath path, int threads, int samples, const double* states,
                        const double* torques, int nsteps, bool accelerationMode, double dt,
                        const ChainParameters& p, double* out, common::InterruptPoll poll,
                        int pollMillis, long minUnits, bool callerWaits) {
  // The description stays on this stack while the threads read it through a pointer, which holds
  // because runRanges joins them before it returns.
  const ManyCall c = {lanePathRuns(path) ? path : LanePath::scalar,
                      states, torques, nsteps, accelerationMode, dt, &p, out};
  return runRanges(c.path, threads, samples, nsteps, {&rollMany, &c}, poll, pollMillis,
                   minUnits, callerWaits);
}

bool rolloutSequenceThreads(LanePath path, int threads, int samples, const double* states,
                            const double* torques, int intervals, int nsteps, double dt,
                            const ChainParameters& p, double* trajectory,
                            double* accelerations, common::InterruptPoll poll, int pollMillis,
                            long minUnits, bool callerWaits) {
  const SequenceCall c = {lanePathRuns(path) ? path : LanePath::scalar,
                          states, torques, intervals, nsteps, dt, &p, trajectory,
                          accelerations};
  // The work per sample covers the whole sequence, so a few samples with many intervals can still
  // earn several threads.
  return runRanges(c.path, threads, samples, sequenceUnitsPerSample(intervals, nsteps),
                   {&rollSequence, &c}, poll, pollMillis, minUnits, callerWaits);
}

bool linearizeThreads(LanePath path, int threads, int samples, const double* states,
                      const double* torques, const ChainParameters& p, double* qdd, double* A,
                      double* B, common::InterruptPoll poll, int pollMillis, long minUnits,
                      bool callerWaits) {
  const LinearizeCall c = {lanePathRuns(path) ? path : LanePath::scalar,
                           states, torques, &p, qdd, A, B};
  // A sample's work is a fixed number of evaluations here, so with minUnits the split depends on
  // the sample count alone.
  return runRanges(c.path, threads, samples, kLinearizeEvaluations, {&rollLinearize, &c}, poll,
                   pollMillis, minUnits, callerWaits);
}

}  // namespace chain4
