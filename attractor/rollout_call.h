// The call of attractor_rollout, for any host:
//   [Y, Yd, Z] = attractor_rollout(y0, yd0, g, gd, alpha, beta, F, w, tau, dt, K)
// Positions Y and velocities Yd (each D x K) of D independent movement-
// primitive attractors integrated by semi-implicit Euler, with the forcing
// matrix F (D x NF) consumed one column per step; Z is D x K zeros.
#pragma once

#include <stdio.h>

#include "attractor/attractor.h"
#include "attractor/rollout_plan.h"
#include "common/call_contract.h"

namespace attractor {

struct RolloutCall {
  static constexpr const char* kModule = "attractor_rollout";
  enum Slot { kY0, kYd0, kGoal, kGoalVelocity, kAlpha, kBeta, kF, kW, kTau, kDt, kK, kSlots };
  static constexpr const char* const kInputs[kSlots] = {
      "y0", "yd0", "g", "gd", "alpha", "beta", "F", "w", "tau", "dt", "K"};
  static constexpr const char* const kOutputs[] = {"Y", "Yd", "Z", nullptr};
  static constexpr const char* const kWarnings[] = {"dimensionMismatch", nullptr};

  struct Checked {
    const double* y0;
    const double* yd0;
    AttractorParameters p;
    RolloutPlan plan;
  };

  static contract::Shape outputShape(const RolloutPlan& plan, int) {
    return {static_cast<size_t>(plan.dims), static_cast<size_t>(plan.points)};
  }

  static bool check(const contract::Call& call, Checked* c) {
    // F gives the dimension count D and the forcing column count NF, and K
    // decides which inputs are read at all: check these two first.
    const double* forcing;
    int dims, forcingColumns, requestedPoints;
    if (!(call.checkCounts(3) && call.real(kF, 0, &forcing) && call.rows(kF, &dims) &&
          call.columns(kF, &forcingColumns) && call.truncatedInt(kK, &requestedPoints))) {
      return false;
    }
    static const int kArrayInputs[] = {kY0, kYd0, kGoal, kGoalVelocity, kF, kW};
    size_t arrayInputValues = 0;
    for (int slot : kArrayInputs) {
      arrayInputValues = common::bytesPlus(arrayInputValues, call.in[slot].elements);
    }
    RolloutPlan& plan = c->plan;
    plan = planRollout(dims, requestedPoints, call.nlhs, arrayInputValues);
    if (!plan.outputsFit) {
      return call.fail("tooLarge",
                       "The outputs (D x K = %d x %d, D the rows of input %d, %s) must hold "
                       "fewer than 2^31 elements.",
                       plan.dims, plan.points, call.position(kF), kInputs[kF]);
    }
    AttractorParameters& p = c->p;
    if (!(call.real(kY0, plan.startValues, &c->y0) &&
          call.real(kYd0, plan.startValues, &c->yd0) &&
          call.real(kGoal, plan.stepValues, &p.goal) &&
          call.real(kGoalVelocity, plan.stepValues, &p.goalVelocity) &&
          call.scalar(kAlpha, &p.alpha) && call.scalar(kBeta, &p.beta))) {
      return false;
    }
    p.forcing = forcing;
    p.forcingColumns = forcingColumns;
    if (!(call.real(kW, plan.stepValues, &p.amplitudes) && call.scalar(kTau, &p.tau) &&
          call.scalar(kDt, &p.dt))) {
      return false;
    }
    // Outputs that cannot fit beside the inputs (and the host's copy of
    // them, where the host makes one) are refused before anything is made.
    if (!call.workingSetFits(plan.workingSet,
                             "The call for D x K = %d x %d (D the rows of input %d, %s; K input "
                             "%d), with its inputs and %d output%s of D x K values,",
                             plan.dims, plan.points, call.position(kF), kInputs[kF],
                             call.position(kK), plan.outputCount,
                             plan.outputCount == 1 ? "" : "s")) {
      return false;
    }
    warnUnlessDimensions(call, plan.dims, plan.points);
    return true;
  }

  // Warns attractor_rollout:dimensionMismatch when an input read per
  // dimension holds other than D values: y0 and yd0 once there is a column
  // (K >= 1), the goal, its velocity and the amplitudes once there is a
  // step (K >= 2).  D, the rows of F, decides; the call reads the first D
  // values of each, its results unchanged.  For inputs that passed their
  // checks, so none holds fewer than D values it is read for.
  static void warnUnlessDimensions(const contract::Call& call, int dims, int points) {
    struct PerDimension {
      int slot;
      int fromPoints;
    };
    static const PerDimension kPerDimension[] = {
        {kY0, 1}, {kYd0, 1}, {kGoal, 2}, {kGoalVelocity, 2}, {kW, 2}};
    const size_t expected = static_cast<size_t>(dims);
    char list[256];
    size_t used = 0;
    int mismatched = 0;
    for (const PerDimension& in : kPerDimension) {
      const size_t count = call.in[in.slot].elements;
      if (points < in.fromPoints || count == expected) continue;
      if (used < sizeof list) {
        used += static_cast<size_t>(snprintf(list + used, sizeof list - used,
                                             "%sinput %d (%s) has %zu element%s",
                                             mismatched == 0 ? "" : ", ", call.position(in.slot),
                                             kInputs[in.slot], count, count == 1 ? "" : "s"));
      }
      ++mismatched;
    }
    if (mismatched == 0) return;
    if (dims == 0) {
      call.warn("dimensionMismatch",
                "D = 0, the rows of input %d (%s), but %s; none of their values is read and "
                "the outputs are 0 x %d (for no forcing pass zeros(D, 0), which keeps D rows).",
                call.position(kF), kInputs[kF], list, points);
    } else {
      call.warn("dimensionMismatch",
                "D = %d, the rows of input %d (%s), but %s; the call reads the first %d of %s.",
                dims, call.position(kF), kInputs[kF], list, dims,
                mismatched == 1 ? "them" : "each");
    }
  }
};

}  // namespace attractor
