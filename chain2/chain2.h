// The planar two-link chain: its parameters and its forward dynamics, for
// the chain2_* gateways, the tests and the benchmarks.  The inline kernel
// taking theta1 sits in chain2/forward_theta1.h, the loops beside it in
// chain2/rollout.h (rollout with joint limits) and chain2/linearize.h
// (central differences).
//
// State convention: a JointState q1, qd1, q2, qd2.  theta1 = pi + q1 is the
// absolute angle of link 1 measured from the direction gravity pulls
// (theta1 = 0, q2 = 0 is the hanging rest position, stable for g > 0); q2
// is the angle of link 2 relative to link 1, so q1 = 0 is upright.  The
// kernel that takes theta1 in place of q1 carries "Theta1" in its name.
//
// Both links are uniform rods: centre of mass at half length, inertias given
// about the centres of mass.
//
// Mass matrix, bias and accelerations (r1 = l1/2, r2 = l2/2):
//   M11 = I1 + I2 + m1 r1^2 + m2 (l1^2 + r2^2 + 2 l1 r2 cos q2)
//   M12 = I2 + m2 (r2^2 + l1 r2 cos q2)
//   M22 = I2 + m2 r2^2
//   n1  = g (m1 r1 + m2 l1) sin theta1 + g m2 r2 sin(theta1 + q2)
//         - m2 l1 r2 sin q2 (2 qd1 qd2 + qd2^2)
//   n2  = g m2 r2 sin(theta1 + q2) + m2 l1 r2 sin q2 qd1^2
//   b_k = tau_k - d_k qd_k - n_k,    qdd = M^-1 b
#pragma once

#include "common/strict_arithmetic.h"

namespace chain2 {

// Physical parameters of the chain, pointers to the caller's arrays (two
// values each; g as a pointer of which only the first element is read).
struct ChainParameters {
  const double* masses;    // m1, m2
  const double* lengths;   // l1, l2
  const double* inertias;  // I1, I2, about each centre of mass
  const double* gravity;   // g: only gravity[0] is read
  const double* damping;   // d1, d2, viscous, per joint
};

}  // namespace chain2

// Forward dynamics of one JointState:
//   state:         q1, qd1, q2, qd2 with theta1 = pi + q1 (q1 = -pi hangs)
//   torques:       tau1, tau2
//   accelerations: qdd1, qdd2 (written after every input has been read, so
//                  it may alias any of the inputs)
void forwardModelDoubleLink(const double* state, const double* torques,
                            const chain2::ChainParameters& p, double* accelerations) noexcept;
