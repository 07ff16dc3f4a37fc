// [Y, Yd, Z] = attractor_rollout(y0, yd0, g, gd, alpha, beta, F, w, tau, dt, K)
//
// Positions Y and velocities Yd (each D x K) of D independent movement-
// primitive attractors integrated by semi-implicit Euler, with the forcing
// matrix F (D x NF) consumed one column per step; Z is D x K zeros.
#include <stdio.h>

#include "attractor/rollout.h"
#include "attractor/rollout_plan.h"
#include "platform/host_interrupt.h"
#include "platform/host_memory.h"
#include "platform/mex_args.h"

enum { kY0, kYd0, kGoal, kGoalVelocity, kAlpha, kBeta, kF, kW, kTau, kDt, kK };
static const char* const kInputs[] = {"y0",   "yd0", "g", "gd",  "alpha", "beta",
                                      "F",    "w",   "tau", "dt", "K"};

// Warns attractor_rollout:dimensionMismatch when an input read per
// dimension holds other than D values: y0 and yd0 once there is a column
// (K >= 1), the goal, its velocity and the amplitudes once there is a step
// (K >= 2).  D, the rows of F, decides; the call reads the first D values
// of each, its results unchanged.  For inputs that passed their checks, so
// none holds fewer than D values it is read for.
static void warnUnlessDimensions(const platform::GatewayCall& call, int dims, int points) {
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
    const size_t count = mxGetNumberOfElements(call.prhs[in.slot]);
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
    platform::warnAbout(
        call.module, "dimensionMismatch",
        "D = 0, the rows of input %d (%s), but %s; none of their values is read and "
        "the outputs are 0 x %d (for no forcing pass zeros(D, 0), which keeps D rows).",
        call.position(kF), kInputs[kF], list, points);
  } else {
    platform::warnAbout(
        call.module, "dimensionMismatch",
        "D = %d, the rows of input %d (%s), but %s; the call reads the first %d of %s.", dims,
        call.position(kF), kInputs[kF], list, dims, mismatched == 1 ? "them" : "each");
  }
}

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const platform::GatewayCall call("attractor_rollout", kInputs, nlhs, nrhs, prhs);
  call.checkCounts(3);
  // F gives the dimension count D and the forcing column count NF, and K
  // decides which inputs are read at all: check these two first.
  const double* forcing = call.real(kF, 0);
  const int dims = call.rows(kF);
  const int forcingColumns = call.columns(kF);
  const int requestedPoints = call.truncatedInt(kK);
  static const int kArrayInputs[] = {kY0, kYd0, kGoal, kGoalVelocity, kF, kW};
  size_t arrayInputValues = 0;
  for (int slot : kArrayInputs) {
    arrayInputValues = common::bytesPlus(arrayInputValues, mxGetNumberOfElements(prhs[slot]));
  }
  const attractor::RolloutPlan plan =
      attractor::planRollout(dims, requestedPoints, nlhs, arrayInputValues);
  if (!plan.outputsFit) {
    platform::raiseError(call.module, "tooLarge",
                         "The outputs (D x K = %d x %d, D the rows of input %d, %s) must hold "
                         "fewer than 2^31 elements.",
                         plan.dims, plan.points, call.position(kF), kInputs[kF]);
  }
  const double* y0 = call.real(kY0, plan.startValues);
  const double* yd0 = call.real(kYd0, plan.startValues);
  attractor::AttractorParameters p;
  p.goal = call.real(kGoal, plan.stepValues);
  p.goalVelocity = call.real(kGoalVelocity, plan.stepValues);
  p.alpha = call.scalar(kAlpha);
  p.beta = call.scalar(kBeta);
  p.forcing = forcing;
  p.forcingColumns = forcingColumns;
  p.amplitudes = call.real(kW, plan.stepValues);
  p.tau = call.scalar(kTau);
  p.dt = call.scalar(kDt);

  // Outputs that cannot fit beside the inputs (and, in Octave, the copy the
  // host makes on return) are refused before anything is made.
  platform::requireWorkingSetFits(
      call.module, plan.workingSet,
      "The call for D x K = %d x %d (D the rows of input %d, %s; K input %d), "
      "with its inputs and %d output%s of D x K values,",
      plan.dims, plan.points, call.position(kF), kInputs[kF], call.position(kK), plan.outputCount,
      plan.outputCount == 1 ? "" : "s");

  warnUnlessDimensions(call, plan.dims, plan.points);

  // All three are computed; each goes only into a slot the caller provides.
  // Unrequested velocities are still needed by the recurrence, which then
  // keeps only the latest column of them, freed after it; unrequested
  // zeros are never made.  The recurrence writes every element of Y and of
  // the velocities (column 0 from y0 and yd0, the others from their
  // predecessors) before the call returns; an interrupted call returns
  // neither.
  mxArray* positions = platform::createUninitializedRealMatrix(plan.dims, plan.points);
  mxArray* velocities = platform::createUninitializedRealMatrix(plan.dims, plan.velocityColumns);
  plhs[0] = positions;
  if (plan.velocitiesReturned) plhs[1] = velocities;
  if (plan.zerosReturned) plhs[2] = platform::createRealMatrix(plan.dims, plan.points);

  // Ctrl-C stops a long rollout; the outputs are then freed with the error.
  if (!attractor::rollout(plan.dims, plan.points, y0, yd0, p, mxGetPr(positions),
                          mxGetPr(velocities), plan.velocities, platform::hostInterruptPoll())) {
    platform::raiseInterrupted(call.module);
  }
  if (!plan.velocitiesReturned) mxDestroyArray(velocities);
}
