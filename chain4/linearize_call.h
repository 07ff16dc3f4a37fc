// The call of chain4_linearize, for any host:
//   [qdd, A, B] = chain4_linearize(states, torques, masses, lengths, inertias, g, damping,
//                                  threads)
// For N samples (the columns of the 8 x N states, torques 4 x N): the
// accelerations qdd (4 x N) and their central differences with respect to
// the state, A (4 x 8 x N, column k for q1, qd1, ..., q4, qd4), and to the
// torques, B (4 x 4 x N) (chain4/linearize.h).  threads left out or []:
// the CPUs this process may use.
#pragma once

#include "chain4/chain4.h"
#include "chain4/linearize_plan.h"
#include "chain4/linearize_step.h"
#include "chain4/rollout_many_paths.h"
#include "chain4/rollout_many_threads.h"
#include "chain4/rollout_threads_call.h"
#include "common/call_contract.h"

namespace chain4 {

struct LinearizeCall {
  static constexpr const char* kModule = "chain4_linearize";
  enum Slot { kStates, kTorques, kMasses, kLengths, kInertias, kG, kDamping, kThreads, kSlots };
  static constexpr const char* const kInputs[kSlots] = {
      "states", "torques", "masses", "lengths", "inertias", "g", "damping", "threads"};
  static constexpr const char* const kOutputs[] = {"qdd", "A", "B", nullptr};
  static constexpr const char* const kWarnings[] = {"stateRows", "torqueRows", nullptr};
  static constexpr int kOptionalInputs = 1;  // threads

  struct Checked {
    const double* states;
    const double* torques;
    ChainParameters p;
    LinearizePlan plan;
    LanePath path;
    int threads;  // asked for, or the usable CPUs
    int ranges;   // the threads the call runs
  };

  // qdd 4 x N, A 4 x 8 x N, B 4 x 4 x N.
  static contract::Shape outputShape(const LinearizePlan& plan, int k) {
    const size_t N = static_cast<size_t>(plan.samples);
    if (k == 0) return {4, N};
    return {4, k == 1 ? size_t{8} : size_t{4}, N};
  }

  static bool check(const contract::Call& call, Checked* c) {
    int samples = 0;
    if (!(call.checkCounts(3, kThreads) &&
          readSampleCount(call, kStates, kMaxLinearizeSamples, &samples))) {
      return false;
    }
    if (!(call.realPerColumn(kStates, 8, kStates, &c->states) &&
          call.realPerColumn(kTorques, 4, kStates, &c->torques) &&
          call.real(kMasses, 4, &c->p.masses) && call.real(kLengths, 4, &c->p.lengths) &&
          call.real(kInertias, 4, &c->p.inertias) && call.real(kG, 1, &c->p.gravity) &&
          call.real(kDamping, 4, &c->p.damping) &&
          readThreadCount(call, kThreads, &c->threads))) {
      return false;
    }
    call.warnUnlessRows(kStates, 8, "stateRows");
    call.warnUnlessRows(kTorques, 4, "torqueRows");

    c->plan = planLinearize(static_cast<size_t>(samples), call.in[kStates].elements,
                            call.in[kTorques].elements);
    c->path = fastestLanePath();
    c->ranges = rangeCount(c->path, c->plan.samples, kLinearizeEvaluations, c->threads);
    // What the call adds: its three outputs (and the host's copies of them)
    // and the stacks of the threads it starts; the inputs are held already.
    c->plan.workingSet.scratchBytes = threadStackBytes(c->ranges);
    return call.workingSetFits(c->plan.workingSet,
                               "The call for N = %d samples (the columns of input %d, %s) on %d "
                               "threads, with its %d x 52 output values,",
                               c->plan.samples, call.position(kStates), kInputs[kStates],
                               c->ranges, c->plan.samples);
  }
};

}  // namespace chain4
