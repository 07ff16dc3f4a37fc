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
#include "chain2/rollout_plan.h"
#include "platform/host_interrupt.h"
#include "platform/mex_args.h"

enum { kState, kTorques, kT, kMasses, kLengths, kInertias, kG, kDamping, kDt, kLimits, kGains };
static const char* const kInputs[] = {"state",    "torques", "T",       "masses",
                                      "lengths",  "inertias", "g",      "damping",
                                      "dt",       "limits",  "gains"};

// What the messages call the limits and gains once they are on.
static_assert(kLimits + 1 == 10 && kGains + 1 == 11, "the roles below name both positions");
static const char kLimitsOn[] =
    "limits L1..L4, on since input 10 has a row and input 11 a column";
static const char kGainsOn[] = "gains K1..K4, on since input 10 has a row and input 11 a column";

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const platform::GatewayCall call("chain2_rollout", kInputs, nlhs, nrhs, prhs);
  call.checkCounts(1);
  const double* state = call.real(kState, 4);
  const double* torques = call.real(kTorques, 2);
  const double T = call.scalar(kT);
  chain2::ChainParameters p;
  p.masses = call.real(kMasses, 2);
  p.lengths = call.real(kLengths, 2);
  p.inertias = call.real(kInertias, 2);
  p.gravity = call.real(kG, 1);
  p.damping = call.real(kDamping, 2);
  const double dt = call.scalar(kDt);
  call.requireReal(kLimits);
  call.requireReal(kGains);

  const chain2::RolloutPlan plan =
      chain2::planRollout(T, dt, mxGetM(prhs[kLimits]), mxGetN(prhs[kGains]));
  const double* limits = nullptr;
  const double* gains = nullptr;
  if (plan.limitsOn) {
    limits = call.real(kLimits, 4, kLimitsOn);
    gains = call.real(kGains, 4, kGainsOn);
  }

  platform::warnUnlessSubsteps(call.module, T, dt, plan.nsteps,
                               plan.accelerationMode
                                   ? "both accelerations are NaN"
                                   : "the start state comes back, its q1 through pi + q1 "
                                     "and back (not always the same bits), then 0, 0");
  plhs[0] = platform::createRealMatrix(plan.outputValues, 1);
  // Ctrl-C stops a long rollout; the output is then freed with the error.
  if (!chain2::rollout(state, torques, plan.nsteps, plan.accelerationMode, dt, p, limits, gains,
                       mxGetPr(plhs[0]), platform::hostInterruptPoll())) {
    platform::raiseInterrupted(call.module);
  }
}
