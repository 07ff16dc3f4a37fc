// Four-link forward-dynamics kernels: the joint accelerations qdd solving
// M qdd = tau - h, in closed form by the cofactors and the determinant of
// M.  For the batch rollout loop (chain4/rollout_many.h), the out-of-line
// forwardModelQuadLink, tests and benchmarks; the kernels take the link
// constants formed once per parameter set and evaluate many states.
//
// Grouping: the rule of common/strict_arithmetic.h.
#pragma once

#include "chain4/terms.h"

namespace chain4 {

// qdd = M^-1 b for the symmetric mass matrix M, by its adjugate: each
// cofactor a 3 x 3 determinant (six terms) and det(M) the 24-term expansion
// along the first row.  The products of two entries of rows 3 and 4 and of
// rows 1 and 2 are formed once and shared by the cofactors.  No pivoting,
// no test of det(M); one division per joint.  A singular M gives IEEE
// infinities or NaNs.  V as for terms (chain4/terms.h).
template <typename V>
CHAIN4_KERNEL void solve(const MassMatrixOf<V>& M, const V b[4], V qdd[4]) {
  const V a = M.m11, p = M.m12, c = M.m13, d = M.m14;
  const V e = M.m22, f = M.m23, g = M.m24;
  const V h = M.m33, i = M.m34;
  const V j = M.m44;

  // Products of two entries, each formed once.
  const V cg = c * g, df = d * f;
  const V ci = c * i, dh = d * h;
  const V cj = c * j, di = d * i;
  const V fi = f * i, gh = g * h;
  const V fj = f * j, gi = g * i;
  const V hj = h * j, ii = i * i;
  const V ae = a * e, pp = p * p;
  const V af = a * f, cp = c * p;
  const V ag = a * g, dp = d * p;
  const V pf = p * f, ce = c * e;
  const V pg = p * g, de = d * e;

  // 2 x 2 minors of rows 3 and 4 (columns named 1..4) ...
  const V s12 = cg - df;
  const V s13 = ci - dh;
  const V s14 = cj - di;
  const V s23 = fi - gh;
  const V s24 = fj - gi;
  const V s34 = hj - ii;
  // ... and of rows 1 and 2.
  const V t12 = ae - pp;
  const V t13 = af - cp;
  const V t14 = ag - dp;
  const V t23 = pf - ce;
  const V t24 = pg - de;

  // Cofactors C_jk = C_kj.
  const V C11 = (e * s34 - f * s24) + g * s23;
  const V C12 = (f * s14 - p * s34) - g * s13;
  const V C13 = (p * s24 - e * s14) + g * s12;
  const V C14 = (e * s13 - p * s23) - f * s12;
  const V C22 = (a * s34 - c * s14) + d * s13;
  const V C23 = (p * s14 - a * s24) - d * s12;
  const V C24 = (a * s23 - p * s13) + c * s12;
  const V C33 = (d * t24 - g * t14) + j * t12;
  const V C34 = (g * t13 - d * t23) - i * t12;
  const V C44 = (c * t23 - f * t13) + h * t12;

  const V det = ((a * C11 + p * C12) + c * C13) + d * C14;

  const V b1 = b[0], b2 = b[1], b3 = b[2], b4 = b[3];
  qdd[0] = (((C11 * b1 + C12 * b2) + C13 * b3) + C14 * b4) / det;
  qdd[1] = (((C12 * b1 + C22 * b2) + C23 * b3) + C24 * b4) / det;
  qdd[2] = (((C13 * b1 + C23 * b2) + C33 * b3) + C34 * b4) / det;
  qdd[3] = (((C14 * b1 + C24 * b2) + C34 * b3) + C44 * b4) / det;
}

// The accelerations qdd under the torques tau from M and n (terms) at the
// rates qd; negDamping: -d_k.  The damping torque d_k qd_k is subtracted
// from tau_k before n_k: b_k = (tau_k - d_k qd_k) - n_k.
template <typename V>
CHAIN4_KERNEL void accelerations(const MassMatrixOf<V>& M, const V n[4], const V qd[4],
                                 const V tau[4], const double negDamping[4], V qdd[4]) {
  // tau + (-d) qd is tau - d qd to the bit.
  const V b[4] = {(tau[0] + negDamping[0] * qd[0]) - n[0],
                  (tau[1] + negDamping[1] * qd[1]) - n[1],
                  (tau[2] + negDamping[2] * qd[2]) - n[2],
                  (tau[3] + negDamping[3] * qd[3]) - n[3]};
  solve(M, b, qdd);
}

// One forward evaluation from the sines and cosines of the four angles
// (terms), the rates qd and the torques tau.  c: the parameter products
// (parameterProducts); negDamping: -d_k.  Writes qdd and n, the bias without
// its damping torques.
template <typename V>
CHAIN4_KERNEL void forward(const JointSines<V>& t, const V qd[4], const V tau[4],
                           const ParameterProducts& c, const double negDamping[4], V qdd[4],
                           V n[4]) {
  MassMatrixOf<V> M;
  terms(t, qd, c, &M, n);
  accelerations(M, n, qd, tau, negDamping, qdd);
}

// The same for one sample at the absolute first-link angle theta1 and the
// relative angles q2, q3, q4: four sincos calls, in this order.
CHAIN4_KERNEL void forwardTheta1(double theta1, double q2, double q3, double q4,
                                 const double qd[4], const double tau[4],
                                 const ParameterProducts& c, const double negDamping[4],
                                 double qdd[4], double n[4]) {
  MassMatrix M;
  termsTheta1(theta1, q2, q3, q4, qd, c, &M, n);
  accelerations(M, n, qd, tau, negDamping, qdd);
}

// One explicit Euler sub-step of length dt: qdStart takes the rates at the
// sub-step's start; the angles theta1, q2, q3, q4 advance with them, the
// rates qd with the accelerations qdd.
template <typename V>
CHAIN4_KERNEL void eulerStep(double dt, const V qdd[4], V& theta1, V& q2, V& q3, V& q4,
                             V qd[4], V qdStart[4]) {
  qdStart[0] = qd[0];
  qdStart[1] = qd[1];
  qdStart[2] = qd[2];
  qdStart[3] = qd[3];
  theta1 = theta1 + dt * qd[0];
  q2 = q2 + dt * qd[1];
  q3 = q3 + dt * qd[2];
  q4 = q4 + dt * qd[3];
  qd[0] = qd[0] + dt * qdd[0];
  qd[1] = qd[1] + dt * qdd[1];
  qd[2] = qd[2] + dt * qdd[2];
  qd[3] = qd[3] + dt * qdd[3];
}

// Passive torques -h_k of an evaluation, from its n and the rates qd it
// was evaluated at: (-d_k) qd_k - n_k, which is -(n_k + d_k qd_k) to the bit.
template <typename V>
CHAIN4_KERNEL void passiveTorques(const double negDamping[4], const V qd[4], const V n[4],
                                  V passive[4]) {
  for (int k = 0; k < 4; ++k) passive[k] = negDamping[k] * qd[k] - n[k];
}

// -d_k, formed once per parameter set.
inline void negatedDamping(const double* damping, double negDamping[4]) {
  negDamping[0] = -damping[0];
  negDamping[1] = -damping[1];
  negDamping[2] = -damping[2];
  negDamping[3] = -damping[3];
}

}  // namespace chain4
