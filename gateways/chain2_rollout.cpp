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
#include <math.h>

#include "gateways/rollout_schedule.h"
#include "platform/mex_args.h"
#include "two_link/forward_model_double_link.h"

static const char kModule[] = "chain2_rollout";

// A spring towards the band and a damper towards the rate value, added to
// the torque of a joint whose angle has left [-bound, bound]; below the band
// first, so a negative bound can add both terms.
static double limitedTorque(double torque, double angle, double rate, double bound,
                            double rateValue, double stiffness, double damperGain) {
  double effective = torque;
  if (-bound > angle)
    effective = (stiffness * (-bound - angle) + damperGain * (-rateValue - rate)) + torque;
  if (angle > bound)
    effective = effective + (stiffness * (bound - angle) + damperGain * (rateValue - rate));
  return effective;
}

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  checkArgumentCounts(kModule, nlhs, 1, nrhs, 11,
                      "state, torques, T, masses, lengths, inertias, g, damping, dt, "
                      "limits, gains");
  const double* state = realDoubleInput(kModule, prhs, 1, "state", 4);
  const double* torques = realDoubleInput(kModule, prhs, 2, "torques", 2);
  const double T = *realDoubleInput(kModule, prhs, 3, "T", 1);
  const double* masses = realDoubleInput(kModule, prhs, 4, "masses", 2);
  const double* lengths = realDoubleInput(kModule, prhs, 5, "lengths", 2);
  const double* inertias = realDoubleInput(kModule, prhs, 6, "inertias", 2);
  const double* gravity = realDoubleInput(kModule, prhs, 7, "g", 1);
  const double* damping = realDoubleInput(kModule, prhs, 8, "damping", 2);
  const double dt = *realDoubleInput(kModule, prhs, 9, "dt", 1);
  realDoubleInput(kModule, prhs, 10, "limits", 0);
  realDoubleInput(kModule, prhs, 11, "gains", 0);
  const bool limitsOn = mxGetM(prhs[9]) >= 1 && mxGetN(prhs[10]) >= 1;
  const double* limits = nullptr;
  const double* gains = nullptr;
  if (limitsOn) {
    limits = realDoubleInput(kModule, prhs, 10,
                             "limits L1..L4, on since input 10 has a row and input 11 a column",
                             4);
    gains = realDoubleInput(kModule, prhs, 11,
                            "gains K1..K4, on since input 10 has a row and input 11 a column", 4);
  }

  const int nsteps = rolloutStepCount(T, dt);
  const bool accelerationMode = rolloutAccelerationMode(T);
  plhs[0] = createRealMatrix(accelerationMode ? 2 : 6, 1);
  double* out = mxGetPr(plhs[0]);

  // theta1, qd1, q2, qd2: the first angle is carried in the model's frame.
  double x[4] = {two_link::kPi + state[0], state[1], state[2], state[3]};
  double qdd[2] = {NAN, NAN};
  for (int step = 0; step < nsteps; ++step) {
    double effective[2] = {torques[0], torques[1]};
    if (limitsOn) {
      effective[0] = limitedTorque(torques[0], x[0], x[1], limits[0], limits[1], gains[0],
                                   gains[1]);
      effective[1] = limitedTorque(torques[1], x[2], x[3], limits[2], limits[3], gains[2],
                                   gains[3]);
    }
    forwardModelDoubleLinkAbsolute(x, effective, lengths, masses, inertias, gravity, damping,
                                   qdd);
    // Explicit Euler: each angle moves with its rate from before the step.
    x[0] = dt * x[1] + x[0];
    x[1] = dt * qdd[0] + x[1];
    x[2] = dt * x[3] + x[2];
    x[3] = dt * qdd[1] + x[3];
  }

  if (accelerationMode) {
    out[0] = qdd[0];
    out[1] = qdd[1];
  } else {
    out[0] = x[0] - two_link::kPi;
    out[1] = x[1];
    out[2] = x[2];
    out[3] = x[3];
    out[4] = 0.0;
    out[5] = 0.0;
  }
}
