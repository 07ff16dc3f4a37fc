// The two-link loops written out again for the chain2_* gateway tests, on
// top of the separately pinned two-link model: the central-difference sweep
// of chain2_linearize and the limited Euler rollout of chain2_rollout
// (chain2/linearize.h and chain2/rollout.h), independently of their code.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <random>

#include "chain2/forward_theta1.h"
#include "tests/support/same_bits.h"

// One two-link call's arrays, parameters in the modules' order.
struct Chain2Case {
  double state[4];  // q1, qd1, q2, qd2
  double torques[2];
  double masses[2];
  double lengths[2];
  double inertias[2];
  double g;
  double damping[2];
  chain2::ChainParameters parameters() const { return {masses, lengths, inertias, &g, damping}; }
};

inline void referenceModel(const Chain2Case& c, const double* state, const double* torques,
                           double* qdd) {
  forwardModelDoubleLink(state, torques, c.parameters(), qdd);
}

struct ReferenceLinearization {
  double qdd[2];
  double stateJacobian[8];
  double torqueJacobian[4];
};

// resetEachColumn = false: the perturbed component keeps its round trip
// 1e-05 + ((x + 1e-05) - 2e-05), as the module does.  true: the component is
// restored to its saved value after its column (what the module does not do).
inline ReferenceLinearization referenceLinearization(const Chain2Case& c,
                                                     bool resetEachColumn = false) {
  ReferenceLinearization r;
  referenceModel(c, c.state, c.torques, r.qdd);
  double x[4] = {c.state[0], c.state[1], c.state[2], c.state[3]};
  double u[2] = {c.torques[0], c.torques[1]};
  for (int k = 0; k < 6; ++k) {
    double* component = k < 4 ? &x[k] : &u[k - 4];
    double* column = k < 4 ? &r.stateJacobian[2 * k] : &r.torqueJacobian[2 * (k - 4)];
    const double saved = *component;
    double plus[2], minus[2];
    *component = saved + 1e-05;
    referenceModel(c, x, u, plus);
    *component = *component - 2e-05;
    referenceModel(c, x, u, minus);
    *component = resetEachColumn ? saved : 1e-05 + *component;
    for (int row = 0; row < 2; ++row) column[row] = (plus[row] - minus[row]) / 2e-05;
  }
  return r;
}

struct ReferenceRollout {
  double state[4];  // q1, qd1, q2, qd2 after the last sub-step
  double qdd[2];    // of the last sub-step, NaN without one
};

// nsteps sub-steps of length dt; limits/gains null for limits off.
inline ReferenceRollout referenceRollout(const Chain2Case& c, int nsteps, double dt,
                                         const double* limits = nullptr,
                                         const double* gains = nullptr) {
  const double pi = 3.141592653589793;
  double theta1 = pi + c.state[0], qd1 = c.state[1], q2 = c.state[2], qd2 = c.state[3];
  ReferenceRollout r;
  r.qdd[0] = r.qdd[1] = NAN;
  for (int n = 0; n < nsteps; ++n) {
    double tau1 = c.torques[0], tau2 = c.torques[1];
    if (limits) {
      const double* L = limits;
      const double* K = gains;
      if (theta1 < -L[0]) tau1 = (K[0] * (-L[0] - theta1) + K[1] * (-L[1] - qd1)) + c.torques[0];
      if (theta1 > L[0]) tau1 = tau1 + (K[0] * (L[0] - theta1) + K[1] * (L[1] - qd1));
      if (q2 < -L[2]) tau2 = (K[2] * (-L[2] - q2) + K[3] * (-L[3] - qd2)) + c.torques[1];
      if (q2 > L[2]) tau2 = tau2 + (K[2] * (L[2] - q2) + K[3] * (L[3] - qd2));
    }
    const double theta1State[4] = {theta1, qd1, q2, qd2};
    const double tau[2] = {tau1, tau2};
    chain2::forwardTheta1(theta1State, tau, c.parameters(), r.qdd);
    const double nextTheta1 = dt * qd1 + theta1;
    const double nextQd1 = dt * r.qdd[0] + qd1;
    const double nextQ2 = dt * qd2 + q2;
    const double nextQd2 = dt * r.qdd[1] + qd2;
    theta1 = nextTheta1, qd1 = nextQd1, q2 = nextQ2, qd2 = nextQd2;
  }
  r.state[0] = theta1 - pi;
  r.state[1] = qd1;
  r.state[2] = q2;
  r.state[3] = qd2;
  return r;
}

// A sensible chain at a random state.
inline Chain2Case randomChain(std::mt19937_64& rng) {
  auto draw = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  Chain2Case c;
  c.state[0] = draw(-4, 4);
  c.state[1] = draw(-3, 3);
  c.state[2] = draw(-4, 4);
  c.state[3] = draw(-3, 3);
  c.torques[0] = draw(-5, 5);
  c.torques[1] = draw(-5, 5);
  c.masses[0] = draw(0.2, 3);
  c.masses[1] = draw(0.2, 3);
  c.lengths[0] = draw(0.3, 2);
  c.lengths[1] = draw(0.3, 2);
  c.inertias[0] = draw(0.01, 0.5);
  c.inertias[1] = draw(0.01, 0.5);
  c.g = draw(0, 12);
  c.damping[0] = draw(0, 1);
  c.damping[1] = draw(0, 1);
  return c;
}
