// The call of chain4_rollout_threads, for any host:
//   [out, used, sincos] = chain4_rollout_threads(states, torques, T, masses, lengths,
//                                                 inertias, g, damping, dt, threads)
// chain4_rollout_many's batch on several threads of this call
// (chain4/rollout_many_threads.h), with the bytes of one chain4_rollout_many
// call.  threads left out or []: the CPUs this process may use.  The second
// output is the number of threads the call runs (never more than its lane
// groups); the third what decides the bits of sines and cosines in this
// process: the exact sine/cosine's variant (1 fma, 2 baseline, 3 the
// library's own call) and the C library's version, major and minor (0 0
// when not glibc).
#pragma once

#include "chain4/chain4.h"
#include "chain4/rollout_many_call.h"
#include "chain4/rollout_many_paths.h"
#include "chain4/rollout_many_plan.h"
#include "chain4/rollout_many_threads.h"
#include "common/call_contract.h"
#include "common/usable_cpus.h"

namespace chain4 {

// The trailing optional thread count at `slot` of a threaded call: a whole
// number from 1 to kMaxRolloutThreads; left out or []: the CPUs this
// process may use.  A bad count fails threadCount.
inline bool readThreadCount(const contract::Call& call, int slot, int* threads) {
  if (call.nrhs <= slot || call.in[slot].elements == 0) {
    *threads = common::usableCpus();
    if (*threads > kMaxRolloutThreads) *threads = kMaxRolloutThreads;
    return true;
  }
  double w = 0;
  if (!call.scalar(slot, &w)) return false;
  if (!(w >= 1 && w <= kMaxRolloutThreads && w == static_cast<int>(w))) {
    return call.fail("threadCount",
                     "Input %d (%s) must be a whole number from 1 to %d, or [] for the CPUs "
                     "this process may use; got %.17g.",
                     call.position(slot), call.names[slot], kMaxRolloutThreads, w);
  }
  *threads = static_cast<int>(w);
  return true;
}

// The samples of a batch that needs at least one: the columns of the real
// double input at `slot`, from 1 to maxSamples; none fails noSamples.
inline bool readSampleCount(const contract::Call& call, int slot, size_t maxSamples,
                            int* samples) {
  if (!(call.requireReal(slot) &&
        call.columns(slot, samples, maxSamples,
                     "one per sample; the loops count them in a 32-bit int"))) {
    return false;
  }
  if (*samples > 0) return true;
  char text[200];
  call.shapeText(slot, text, sizeof text);
  return call.fail("noSamples",
                   "Input %d (%s) must have at least one column, one per sample; got a %s "
                   "array.",
                   call.position(slot), call.names[slot], text);
}

// What a threaded call adds to its working set besides its outputs: the
// stacks of the threads it starts (all its ranges but the calling thread's).
inline size_t threadStackBytes(int ranges) {
  return common::bytesTimes(static_cast<size_t>(ranges - 1), kRolloutThreadStackBytes);
}

struct RolloutThreadsCall {
  static constexpr const char* kModule = "chain4_rollout_threads";
  enum Slot {
    kStates, kTorques, kT, kMasses, kLengths, kInertias, kG, kDamping, kDt, kThreads, kSlots
  };
  static constexpr const char* const kInputs[kSlots] = {
      "states", "torques", "T",  "masses", "lengths", "inertias",
      "g",      "damping", "dt", "threads"};
  static constexpr const char* const kOutputs[] = {"out", "used", "sincos", nullptr};
  static constexpr const char* const kWarnings[] = {"stateRows", "torqueRows", "noSubsteps",
                                                    nullptr};
  static constexpr int kOptionalInputs = 1;  // threads
  static_assert(static_cast<int>(kDt) == static_cast<int>(RolloutManyCall::kDt),
                "the batch's nine inputs come first, in its order");

  // The batch's inputs as chain4_rollout_many reads them, and the threads.
  struct Checked : RolloutManyCall::Checked {
    LanePath path;
    int threads;  // asked for, or the usable CPUs
    int ranges;   // the threads the call runs
  };

  static contract::Shape outputShape(const RolloutManyPlan& plan, int k) {
    if (k > 0) return {1, k == 1 ? size_t{1} : size_t{3}};
    return {static_cast<size_t>(plan.outputValues), 1};
  }

  static bool check(const contract::Call& call, Checked* c,
                    common::RolloutMode mode = common::RolloutMode::byT) {
    int samples;
    if (!(call.checkCounts(3, kThreads) && RolloutManyCall::readInputs(call, c, &samples))) {
      return false;
    }
    if (!readThreadCount(call, kThreads, &c->threads)) return false;
    RolloutManyCall::warnUnlessRows(call);

    c->plan = planRolloutMany(static_cast<size_t>(samples), call.in[kStates].elements,
                              call.in[kTorques].elements, c->T, c->dt, mode);
    c->path = fastestLanePath();
    c->ranges = rolloutRangeCount(c->path, c->plan.samples, c->plan.nsteps, c->threads);
    // What the call adds: its output (and the host's copy of it) and the
    // stacks of the threads it starts; the inputs are held already.
    c->plan.workingSet.scratchBytes = threadStackBytes(c->ranges);
    if (!call.workingSetFits(c->plan.workingSet,
                             "The call for N = %d samples (the columns of input %d, %s) on %d "
                             "threads, with its %d output values,",
                             c->plan.samples, call.position(kStates), kInputs[kStates],
                             c->ranges, c->plan.outputValues)) {
      return false;
    }
    RolloutManyCall::warnUnlessSubsteps(call, *c);
    return true;
  }
};

}  // namespace chain4
