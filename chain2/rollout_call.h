// The call of chain2_rollout, for any host:
//   y = chain2_rollout(state, torques, T, masses, lengths, inertias, g, damping, dt,
//                      limits, gains)
// Rolls the planar two-link chain forward over T with round(T / dt)
// explicit Euler sub-steps under constant torques, with optional soft joint
// limits (chain2/rollout.h).  State mode: y = [q1; qd1; q2; qd2; 0; 0]
// after the last sub-step.  Acceleration mode (T within 0.001 of 1):
// y = [qdd1; qdd2] of the last sub-step, NaN when no sub-step runs.
//
// Joint limits are on when `limits` has a row and `gains` a column; then
// limits = L1..L4 (angle bound and rate value per joint, the first bound
// compared with the absolute angle theta1 = pi + q1) and gains = K1..K4
// (spring and damper gain per joint).
#pragma once

#include "chain2/chain2.h"
#include "chain2/rollout_plan.h"
#include "common/call_contract.h"

namespace chain2 {

struct RolloutCall {
  static constexpr const char* kModule = "chain2_rollout";
  enum Slot {
    kState, kTorques, kT, kMasses, kLengths, kInertias, kG, kDamping, kDt, kLimits, kGains,
    kSlots
  };
  static constexpr const char* const kInputs[kSlots] = {
      "state", "torques",  "T",      "masses", "lengths", "inertias",
      "g",     "damping", "dt",     "limits", "gains"};
  static constexpr const char* const kOutputs[] = {"y", nullptr};
  static constexpr const char* const kWarnings[] = {"noSubsteps", nullptr};

  struct Checked {
    const double* state;
    const double* torques;
    double T, dt;
    ChainParameters p;
    const double* limits;  // null unless plan.limitsOn
    const double* gains;
    RolloutPlan plan;
  };

  static contract::Shape outputShape(const RolloutPlan& plan, int) {
    return {static_cast<size_t>(plan.outputValues), 1};
  }

  // mode: the output by the rule on T, unless the host names it.
  static bool check(const contract::Call& call, Checked* c,
                    common::RolloutMode mode = common::RolloutMode::byT) {
    // What the messages call the limits and gains once they are on.
    static_assert(kLimits + 1 == 10 && kGains + 1 == 11, "the roles below name both positions");
    static const char kLimitsOn[] =
        "limits L1..L4, on since input 10 has a row and input 11 a column";
    static const char kGainsOn[] =
        "gains K1..K4, on since input 10 has a row and input 11 a column";
    if (!(call.checkCounts(1) && call.real(kState, 4, &c->state) &&
          call.real(kTorques, 2, &c->torques) && call.scalar(kT, &c->T) &&
          call.real(kMasses, 2, &c->p.masses) && call.real(kLengths, 2, &c->p.lengths) &&
          call.real(kInertias, 2, &c->p.inertias) && call.real(kG, 1, &c->p.gravity) &&
          call.real(kDamping, 2, &c->p.damping) && call.scalar(kDt, &c->dt) &&
          call.requireReal(kLimits) && call.requireReal(kGains))) {
      return false;
    }
    c->plan = planRollout(c->T, c->dt, call.rowsOf(kLimits), call.columnsOf(kGains), mode);
    c->limits = nullptr;
    c->gains = nullptr;
    if (c->plan.limitsOn && !(call.real(kLimits, 4, &c->limits, kLimitsOn) &&
                              call.real(kGains, 4, &c->gains, kGainsOn))) {
      return false;
    }
    call.warnUnlessSubsteps(c->T, c->dt, c->plan.nsteps,
                            c->plan.accelerationMode
                                ? "both accelerations are NaN"
                                : "the start state comes back, its q1 through pi + q1 "
                                  "and back (not always the same bits), then 0, 0");
    return true;
  }
};

}  // namespace chain2
