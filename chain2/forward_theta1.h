// The two-link forward-dynamics kernel at the absolute first-link angle
// theta1, inline for the rollout loop (chain2/rollout.h) that carries theta1
// across its sub-steps, and for forwardModelDoubleLink, tests and
// benchmarks.  The formulas are those listed in chain2/chain2.h.
//
// The results are reproducible to the last bit.  Grouping: the rule of
// common/strict_arithmetic.h.
//
// No allocation, no branches, no state; a singular mass matrix gives inf/NaN
// exactly as IEEE division does.
#pragma once

#include <math.h>  // sincos (glibc)

#include "chain2/chain2.h"

// The kernel is forced inline: the rollout loop keeps the state and the
// accelerations in registers instead of passing them through memory at
// every sub-step (left to GCC's size heuristic it was called out of line).
#define CHAIN2_KERNEL inline __attribute__((always_inline))

namespace chain2 {

// The parameter products of the kernel: every factor and sum below depends
// on the parameters alone and is a complete operand (or the leading part of
// a left-to-right chain) of the kernel's formulas, grouped exactly as there,
// so that forming it once per call gives the very bits of forming it at
// every evaluation.  A loop over many evaluations with one set of parameters
// forms these once, before the loop.
struct ParameterProducts {
  double l1, r2, m2;   // the factors of the rate chains p4, p5, p7
  double d1, d2;       // viscous damping
  double M11Base;      // M11 less its cos q2 term
  double M11Coupling;  // ((l1 + l1) * r2) * m2, times c2 in M11
  double M22;
  double M12Coupling;  // (l1 * r2) * m2, times c2 in M12
  double gravityL1;    // (g * l1) * m2 of p1
  double gravityR1;    // (r1 * g) * m1 of p2
  double gravityR2;    // (g * r2) * m2 of p3 and p6
};

CHAIN2_KERNEL ParameterProducts parameterProducts(const ChainParameters& p) noexcept {
  const double l1 = p.lengths[0];
  const double l2 = p.lengths[1];
  const double m1 = p.masses[0];
  const double m2 = p.masses[1];
  const double I1 = p.inertias[0];
  const double I2 = p.inertias[1];
  const double g = p.gravity[0];

  const double r1 = l1 * 0.5;
  const double r2 = 0.5 * l2;

  ParameterProducts k;
  k.l1 = l1;
  k.r2 = r2;
  k.m2 = m2;
  k.d1 = p.damping[0];
  k.d2 = p.damping[1];
  k.M11Base = (((r1 * r1) * m1 + (I2 + I1)) + (l1 * l1) * m2) + (r2 * r2) * m2;
  k.M11Coupling = ((l1 + l1) * r2) * m2;
  k.M22 = (r2 * r2) * m2 + I2;
  k.M12Coupling = (l1 * r2) * m2;
  k.gravityL1 = (g * l1) * m2;
  k.gravityR1 = (r1 * g) * m1;
  k.gravityR2 = (g * r2) * m2;
  return k;
}

// The kernel past its two sincos calls: the accelerations from s1, c1
// (of theta1) and s2, c2 (of q2), the rates qd1, qd2 of theta1State, the
// torques and the parameter products.  accelerations is written after
// every input has been read, so it may alias any of them.
CHAIN2_KERNEL void accelerationsFromSines(const double* theta1State, const double* torques,
                                          double s1, double c1, double s2, double c2,
                                          const ParameterProducts& k,
                                          double* accelerations) noexcept {
  const double qd1 = theta1State[1];
  const double qd2 = theta1State[3];
  const double tau1 = torques[0];
  const double tau2 = torques[1];
  const double l1 = k.l1;
  const double r2 = k.r2;
  const double m2 = k.m2;

  const double M11 = k.M11Base + k.M11Coupling * c2;
  const double M22 = k.M22;
  const double M12 = k.M12Coupling * c2 + M22;
  const double det = M11 * M22 - M12 * M12;

  const double p1 = k.gravityL1 * s1;
  const double p2 = k.gravityR1 * s1;
  const double p3 = (c2 * k.gravityR2) * s1;
  const double p4 = (((((qd1 + qd1) * qd2) * l1) * r2) * m2) * s2;
  const double p5 = ((((qd2 * qd2) * l1) * r2) * m2) * s2;
  const double p6 = (k.gravityR2 * c1) * s2;
  const double p7 = s2 * ((r2 * ((qd1 * qd1) * l1)) * m2);

  const double n1 = ((((p1 + p2) + p3) - p4) - p5) + p6;
  const double n2 = p6 + (p3 + p7);

  const double b1 = (tau1 - qd1 * k.d1) - n1;
  const double b2 = (tau2 - qd2 * k.d2) - n2;

  accelerations[0] = (M22 * b1 - b2 * M12) / det;
  accelerations[1] = (b2 * M11 - M12 * b1) / det;
}

// forwardModelDoubleLink with theta1 in place of q1, on the products formed
// by parameterProducts:
//   theta1State:   theta1, qd1, q2, qd2
//   torques:       tau1, tau2
//   accelerations: qdd1, qdd2 (written after every input has been read, so
//                  it may alias any of the inputs)
CHAIN2_KERNEL void forwardTheta1(const double* theta1State, const double* torques,
                                 const ParameterProducts& k, double* accelerations) noexcept {
  // One sincos per angle, theta1 first.
  double s1, c1, s2, c2;
  sincos(theta1State[0], &s1, &c1);
  sincos(theta1State[2], &s2, &c2);
  accelerationsFromSines(theta1State, torques, s1, c1, s2, c2, k, accelerations);
}

// The same on the parameters themselves, their products formed for this one
// evaluation after the sincos calls, so that none of them is kept across a
// call.
CHAIN2_KERNEL void forwardTheta1(const double* theta1State, const double* torques,
                                 const ChainParameters& p, double* accelerations) noexcept {
  double s1, c1, s2, c2;
  sincos(theta1State[0], &s1, &c1);
  sincos(theta1State[2], &s2, &c2);
  accelerationsFromSines(theta1State, torques, s1, c1, s2, c2, parameterProducts(p),
                         accelerations);
}

}  // namespace chain2
