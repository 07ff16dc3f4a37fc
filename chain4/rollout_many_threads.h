// chain4_rollout_many's batch split over threads of one call, free of host
// types.  The samples are cut into contiguous ranges of whole lane groups of
// the path, so every sample takes the path and the lanes it takes in one
// call, and each range is rolled by rolloutMany (chain4/rollout_many_paths.h)
// straight into its part of the caller's output: the bytes are those of one
// call, for any thread count.  The sequence rollout and the linearization
// (chain4/rollout_sequence.h, chain4/linearize.h) split the same way.
#pragma once

#include "chain4/chain4.h"
#include "chain4/rollout_many_paths.h"
#include "common/interrupt_poll.h"

namespace chain4 {

// Most threads one call runs (the calling thread included).
constexpr int kMaxRolloutThreads = 1024;

// Stack of each thread the call starts: the loops need a few kilobytes.
constexpr unsigned long kRolloutThreadStackBytes = 512ul << 10;

// Fewest units of work (sample sub-steps, or samples without sub-steps)
// worth a thread: about 0.4 ms of work, some twenty times what starting and
// joining a thread costs.
constexpr long kMinRolloutUnitsPerThread = 32768;

// Lane width of `path` (1 for the scalar loop).
int lanePathWidth(LanePath path);

// How `samples` of `nsteps` sub-steps are cut for `threads` threads on
// `path`: the number of ranges (at most threads, at most one per lane
// group and per minUnits units of work, at least 1), range k being samples
// starts[k] .. starts[k + 1] - 1.  Every start is a multiple of the path's
// width; the last range takes the samples beyond the last full group.
// starts holds threads + 1 entries.
int rolloutRanges(LanePath path, int samples, int nsteps, int threads, int* starts,
                  long minUnits = kMinRolloutUnitsPerThread);

// The number of ranges alone: the threads a call runs, the calling one
// included.
int rolloutRangeCount(LanePath path, int samples, int nsteps, int threads,
                      long minUnits = kMinRolloutUnitsPerThread);

// The same for samples of unitsPerSample units each, as runRanges cuts
// them (a sequence rollout's or a linearization's threads).
int rangeCount(LanePath path, int samples, long unitsPerSample, int threads,
               long minUnits = kMinRolloutUnitsPerThread);

// A sequence rollout's units per sample: its intervals' sub-steps, or its
// intervals' results when no sub-step runs.
inline long sequenceUnitsPerSample(int intervals, int nsteps) {
  return static_cast<long>(intervals) * (nsteps > 1 ? nsteps : 1);
}

// rolloutMany on `path` over `threads` threads (1 to kMaxRolloutThreads;
// fewer for a small batch, rolloutRangeCount): the calling thread rolls
// the first range and starts one thread for each
// other; every thread it starts is joined before this returns or unwinds.
// Only the calling thread asks `poll`, between stretches of its own range
// and, while it waits for the others, every pollMillis milliseconds; when
// it answers true every thread stops at its next stretch (a cancel flag
// their polls read) and this returns false once all are joined.  An
// exception out of `poll` stops and joins every thread, then goes on.  A
// thread that cannot be started leaves its range to the calling thread.
// The variant of the exact sine/cosine and the CPU's features are read on
// the calling thread before any thread starts.  callerWaits: the first
// range (even the only one) gets a thread too and the calling thread only
// waits and polls, unless a thread cannot be started.
bool rolloutManyThreads(LanePath path, int threads, int samples, const double* states,
                        const double* torques, int nsteps, bool accelerationMode, double dt,
                        const ChainParameters& p, double* out, common::InterruptPoll poll,
                        int pollMillis = 5, long minUnits = kMinRolloutUnitsPerThread,
                        bool callerWaits = false);

// The same for a sequence rollout (chain4/rollout_sequence.h): a sample's
// units are its intervals' sub-steps; the bytes are those of one call.
bool rolloutSequenceThreads(LanePath path, int threads, int samples, const double* states,
                            const double* torques, int intervals, int nsteps, double dt,
                            const ChainParameters& p, double* trajectory,
                            double* accelerations, common::InterruptPoll poll,
                            int pollMillis = 5, long minUnits = kMinRolloutUnitsPerThread,
                            bool callerWaits = false);

// The same for a linearization (chain4/linearize.h): a sample's units are
// its 25 evaluations; the bytes are those of one call.
bool linearizeThreads(LanePath path, int threads, int samples, const double* states,
                      const double* torques, const ChainParameters& p, double* qdd, double* A,
                      double* B, common::InterruptPoll poll, int pollMillis = 5,
                      long minUnits = kMinRolloutUnitsPerThread, bool callerWaits = false);

// The runner behind the three: samples 0 .. samples - 1 cut as rolloutRanges
// cuts them (unitsPerSample standing for nsteps), range [begin, end) rolled
// by roll(context, begin, end, poll), on the threads and with the polls,
// cancellation and joins rolloutManyThreads describes.  roll returns false
// when its poll asked to stop.
struct RangeWork {
  bool (*roll)(const void* context, int begin, int end, common::InterruptPoll poll);
  const void* context;
};
bool runRanges(LanePath path, int threads, int samples, long unitsPerSample, RangeWork work,
               common::InterruptPoll poll, int pollMillis = 5,
               long minUnits = kMinRolloutUnitsPerThread, bool callerWaits = false);

}  // namespace chain4
