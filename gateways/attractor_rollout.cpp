// [Y, Yd, Z] = attractor_rollout(y0, yd0, g, gd, alpha, beta, F, w, tau, dt, K):
// the call is attractor/rollout_call.h.
#include "attractor/rollout.h"
#include "attractor/rollout_call.h"
#include "platform/host_interrupt.h"
#include "platform/mex_args.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  using Call = attractor::RolloutCall;
  const Call::Checked c = platform::checkedCall<Call>(nlhs, nrhs, prhs);
  const attractor::RolloutPlan& plan = c.plan;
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
  if (!attractor::rollout(plan.dims, plan.points, c.y0, c.yd0, c.p, mxGetPr(positions),
                          mxGetPr(velocities), plan.velocities, platform::hostInterruptPoll())) {
    platform::raiseInterrupted(Call::kModule);
  }
  if (!plan.velocitiesReturned) mxDestroyArray(velocities);
}
