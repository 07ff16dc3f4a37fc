// y = chain2_rollout(state, torques, T, masses, lengths, inertias, g, damping,
//                    dt, limits, gains)
//
// Rolls the planar two-link chain forward over T with round(T / dt) explicit
// Euler sub-steps under constant torques, with optional soft joint limits.
// State mode: y = [q1; qd1; q2; qd2; 0; 0] after the last sub-step.
// Acceleration mode (T within 0.001 of 1): y = [qdd1; qdd2] of the last
// sub-step, NaN when no sub-step runs.
//
// Joint limits are on when `limits` has a row and `gains` a column; then
// limits = L1..L4 (angle bound and rate value per joint, the first bound
// compared with the absolute angle theta1 = pi + q1) and gains = K1..K4
// (spring and damper gain per joint).
#include "chain2/rollout.h"
#include "common/rollout_schedule.h"
#include "platform/host_interrupt.h"
#include "platform/mex_args.h"

static const char kModule[] = "chain2_rollout";

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  checkArgumentCounts(kModule, nlhs, 1, nrhs, 11,
                      "state, torques, T, masses, lengths, inertias, g, damping, dt, "
                      "limits, gains");
  const double* state = realDoubleInput(kModule, prhs, 1, "state", 4);
  const double* torques = realDoubleInput(kModule, prhs, 2, "torques", 2);
  const double T = *realDoubleInput(kModule, prhs, 3, "T", 1);
  chain2::ChainParameters p;
  p.masses = realDoubleInput(kModule, prhs, 4, "masses", 2);
  p.lengths = realDoubleInput(kModule, prhs, 5, "lengths", 2);
  p.inertias = realDoubleInput(kModule, prhs, 6, "inertias", 2);
  p.gravity = realDoubleInput(kModule, prhs, 7, "g", 1);
  p.damping = realDoubleInput(kModule, prhs, 8, "damping", 2);
  const double dt = *realDoubleInput(kModule, prhs, 9, "dt", 1);
  realDoubleInput(kModule, prhs, 10, "limits", 0);
  realDoubleInput(kModule, prhs, 11, "gains", 0);
  const bool limitsOn = inputRows(kModule, prhs, 10, "limits") >= 1 &&
                        inputColumns(kModule, prhs, 11, "gains") >= 1;
  const double* limits = nullptr;
  const double* gains = nullptr;
  if (limitsOn) {
    limits = realDoubleInput(kModule, prhs, 10,
                             "limits L1..L4, on since input 10 has a row and input 11 a column",
                             4);
    gains = realDoubleInput(kModule, prhs, 11,
                            "gains K1..K4, on since input 10 has a row and input 11 a column", 4);
  }

  const int nsteps = common::rolloutStepCount(T, dt);
  const bool accelerationMode = common::rolloutAccelerationMode(T);
  plhs[0] = createRealMatrix(accelerationMode ? 2 : 6, 1);
  // Ctrl-C stops a long rollout; the output is then freed with the error.
  if (!chain2::rollout(state, torques, nsteps, accelerationMode, dt, p, limits, gains,
                       mxGetPr(plhs[0]), &hostInterruptPending)) {
    raiseInterrupted(kModule);
  }
}
