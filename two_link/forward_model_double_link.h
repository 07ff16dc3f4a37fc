// Forward dynamics of a planar two-link pendulum.
//
// Angles: theta1 is the absolute angle of link 1 measured from the direction
// gravity pulls (theta1 = 0, q2 = 0 is the hanging rest position, stable for
// g > 0); q2 is the angle of link 2 relative to link 1.  The public state
// carries q1 with theta1 = pi + q1, so q1 = 0 is the upright configuration.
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
//
// The results are reproducible to the last bit: every operation is a single
// IEEE double operation in a fixed order, so this code must be compiled with
// -ffp-contract=off and without -ffast-math.  The order of operations below
// is part of the contract; do not regroup, factor or "simplify" anything.
//
// No allocation, no branches, no state; a singular mass matrix gives inf/NaN
// exactly as IEEE division does.

#ifndef TWO_LINK_FORWARD_MODEL_DOUBLE_LINK_H
#define TWO_LINK_FORWARD_MODEL_DOUBLE_LINK_H

#include <math.h>  // sincos (glibc)

#ifdef __FAST_MATH__
#error "forward_model_double_link.h needs IEEE semantics; do not build with -ffast-math"
#endif

namespace two_link {

// The double nearest pi; theta1 = kPi + q1.
inline constexpr double kPi = 3.141592653589793;

}  // namespace two_link

// Same as forwardModelDoubleLink, but the state carries the absolute angle
// theta1 in place of q1:
//   absState:      theta1, qd1, q2, qd2
//   torques:       tau1, tau2
//   lengths:       l1, l2
//   masses:        m1, m2
//   inertias:      I1, I2
//   gravity:       g (only gravity[0] is read)
//   damping:       d1, d2
//   accelerations: qdd1, qdd2 (written after every input has been read, so it
//                  may alias any of the inputs)
// Inline so that rollout loops carrying theta1 across sub-steps can inline it.
inline void forwardModelDoubleLinkAbsolute(const double* absState, const double* torques,
                                           const double* lengths, const double* masses,
                                           const double* inertias, const double* gravity,
                                           const double* damping, double* accelerations) noexcept {
  const double theta1 = absState[0];
  const double qd1 = absState[1];
  const double q2 = absState[2];
  const double qd2 = absState[3];
  const double tau1 = torques[0];
  const double tau2 = torques[1];
  const double l1 = lengths[0];
  const double l2 = lengths[1];
  const double m1 = masses[0];
  const double m2 = masses[1];
  const double I1 = inertias[0];
  const double I2 = inertias[1];
  const double g = gravity[0];
  const double d1 = damping[0];
  const double d2 = damping[1];

  // One sincos per angle, theta1 first.
  double s1, c1, s2, c2;
  sincos(theta1, &s1, &c1);
  sincos(q2, &s2, &c2);

  const double r1 = l1 * 0.5;
  const double r2 = 0.5 * l2;

  const double M11 = ((((r1 * r1) * m1 + (I2 + I1)) + (l1 * l1) * m2) + (r2 * r2) * m2) +
                     (((l1 + l1) * r2) * m2) * c2;
  const double M22 = (r2 * r2) * m2 + I2;
  const double M12 = ((l1 * r2) * m2) * c2 + M22;
  const double det = M11 * M22 - M12 * M12;

  const double p1 = ((g * l1) * m2) * s1;
  const double p2 = ((r1 * g) * m1) * s1;
  const double p3 = (c2 * ((g * r2) * m2)) * s1;
  const double p4 = (((((qd1 + qd1) * qd2) * l1) * r2) * m2) * s2;
  const double p5 = ((((qd2 * qd2) * l1) * r2) * m2) * s2;
  const double p6 = (((g * r2) * m2) * c1) * s2;
  const double p7 = s2 * ((r2 * ((qd1 * qd1) * l1)) * m2);

  const double n1 = ((((p1 + p2) + p3) - p4) - p5) + p6;
  const double n2 = p6 + (p3 + p7);

  const double b1 = (tau1 - qd1 * d1) - n1;
  const double b2 = (tau2 - qd2 * d2) - n2;

  accelerations[0] = (M22 * b1 - b2 * M12) / det;
  accelerations[1] = (b2 * M11 - M12 * b1) / det;
}

// Forward dynamics in the public convention:
//   state: q1, qd1, q2, qd2 with theta1 = kPi + q1 (q1 = -pi is hanging);
//   all other arguments as for forwardModelDoubleLinkAbsolute.
void forwardModelDoubleLink(const double* state, const double* torques, const double* lengths,
                            const double* masses, const double* inertias, const double* gravity,
                            const double* damping, double* accelerations) noexcept;

#endif  // TWO_LINK_FORWARD_MODEL_DOUBLE_LINK_H
