// The call of chain4_rollout_many, for any host:
//   out = chain4_rollout_many(states, torques, T, masses, lengths, inertias, g, damping, dt)
// Rolls N independent four-link chains (the columns of the 8 x N states)
// forward for round(T / dt) explicit Euler sub-steps under constant torques
// (4 x N), into one column of a block per sample (the plan's layout,
// chain4/rollout_many_plan.h).
#pragma once

#include "chain4/chain4.h"
#include "chain4/rollout_many_plan.h"
#include "common/call_contract.h"

namespace chain4 {

struct RolloutManyCall {
  static constexpr const char* kModule = "chain4_rollout_many";
  enum Slot { kStates, kTorques, kT, kMasses, kLengths, kInertias, kG, kDamping, kDt, kSlots };
  static constexpr const char* const kInputs[kSlots] = {
      "states", "torques", "T", "masses", "lengths", "inertias", "g", "damping", "dt"};
  static constexpr const char* const kOutputs[] = {"out", nullptr};
  static constexpr const char* const kWarnings[] = {"stateRows", "torqueRows", "noSubsteps",
                                                    nullptr};

  struct Checked {
    const double* states;
    const double* torques;
    double T, dt;
    ChainParameters p;
    RolloutManyPlan plan;
  };

  static contract::Shape outputShape(const RolloutManyPlan& plan, int) {
    return {static_cast<size_t>(plan.outputValues), 1};
  }

  // The nine inputs, read and checked in order; chain4_rollout_threads
  // takes the same nine first.
  static bool readInputs(const contract::Call& call, Checked* c, int* samples) {
    return call.requireReal(kStates) &&
           call.columns(kStates, samples, kMaxSamples,
                        "one per sample; 12 output values per sample must fit a 32-bit index") &&
           call.realPerColumn(kStates, 8, kStates, &c->states) &&
           call.realPerColumn(kTorques, 4, kStates, &c->torques) && call.scalar(kT, &c->T) &&
           call.real(kMasses, 4, &c->p.masses) && call.real(kLengths, 4, &c->p.lengths) &&
           call.real(kInertias, 4, &c->p.inertias) && call.real(kG, 1, &c->p.gravity) &&
           call.real(kDamping, 4, &c->p.damping) && call.scalar(kDt, &c->dt);
  }

  static void warnUnlessRows(const contract::Call& call) {
    call.warnUnlessRows(kStates, 8, "stateRows",
                        "To roll on from a 12 x N result S, pass its states S(1:8, :).");
    call.warnUnlessRows(kTorques, 4, "torqueRows");
  }

  // Time asked and no sub-step run is said; the results are as ever.
  static void warnUnlessSubsteps(const contract::Call& call, const Checked& c) {
    call.warnUnlessSubsteps(
        c.T, c.dt, c.plan.nsteps,
        c.plan.accelerationMode
            ? "every acceleration is NaN"
            : "each sample's start state comes back, its q1 through pi + q1 and "
              "back (not always the same bits), with NaN passive torques");
  }

  // mode: the output by the rule on T, unless the host names it.
  static bool check(const contract::Call& call, Checked* c,
                    common::RolloutMode mode = common::RolloutMode::byT) {
    int samples;
    if (!(call.checkCounts(1) && readInputs(call, c, &samples))) return false;
    warnUnlessRows(call);

    c->plan = planRolloutMany(static_cast<size_t>(samples), call.in[kStates].elements,
                              call.in[kTorques].elements, c->T, c->dt, mode);
    // A batch whose output cannot fit beside its inputs (and the host's
    // copy of it, where the host makes one) is refused before anything is
    // made.
    if (!call.workingSetFits(c->plan.workingSet,
                             "The call for N = %d samples (the columns of input %d, %s), with "
                             "its inputs and its %d output values,",
                             c->plan.samples, call.position(kStates), kInputs[kStates],
                             c->plan.outputValues)) {
      return false;
    }
    warnUnlessSubsteps(call, *c);
    return true;
  }
};

}  // namespace chain4
