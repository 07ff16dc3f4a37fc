// Four-link forward-dynamics kernels: the joint accelerations qdd solving
// M qdd = tau - h, in closed form by the cofactors and the determinant of
// M.  For the batch rollout loop (chain4/rollout_many.h), the out-of-line
// forwardModelQuadLink, tests and benchmarks; the kernels take the link
// constants formed once per parameter set and evaluate many states.
//
// Grouping: every parenthesis and the left-to-right order of each chain of
// operations (a + b + c is (a + b) + c) are part of the result; swapping
// the two operands of a single + or * cannot change a value (only which of
// two NaN operands comes through, which the compiler decides).
#pragma once

#include "chain4/terms.h"

namespace chain4 {

// qdd = M^-1 b for the symmetric mass matrix M, by its adjugate: each
// cofactor a 3 x 3 determinant (six terms) and det(M) the 24-term expansion
// along the first row.  The products of two entries of rows 3 and 4 and of
// rows 1 and 2 are formed once and shared by the cofactors.  No pivoting,
// no test of det(M); one division per joint.  A singular M gives IEEE
// infinities or NaNs.
CHAIN4_KERNEL void solve(const MassMatrix& M, const double b[4], double qdd[4]) {
  const double a = M.m11, p = M.m12, c = M.m13, d = M.m14;
  const double e = M.m22, f = M.m23, g = M.m24;
  const double h = M.m33, i = M.m34;
  const double j = M.m44;

  // Products of two entries, each formed once.
  const double cg = c * g, df = d * f;
  const double ci = c * i, dh = d * h;
  const double cj = c * j, di = d * i;
  const double fi = f * i, gh = g * h;
  const double fj = f * j, gi = g * i;
  const double hj = h * j, ii = i * i;
  const double ae = a * e, pp = p * p;
  const double af = a * f, cp = c * p;
  const double ag = a * g, dp = d * p;
  const double pf = p * f, ce = c * e;
  const double pg = p * g, de = d * e;

  // 2 x 2 minors of rows 3 and 4 (columns named 1..4) ...
  const double s12 = cg - df;
  const double s13 = ci - dh;
  const double s14 = cj - di;
  const double s23 = fi - gh;
  const double s24 = fj - gi;
  const double s34 = hj - ii;
  // ... and of rows 1 and 2.
  const double t12 = ae - pp;
  const double t13 = af - cp;
  const double t14 = ag - dp;
  const double t23 = pf - ce;
  const double t24 = pg - de;

  // Cofactors C_jk = C_kj.
  const double C11 = (e * s34 - f * s24) + g * s23;
  const double C12 = (f * s14 - p * s34) - g * s13;
  const double C13 = (p * s24 - e * s14) + g * s12;
  const double C14 = (e * s13 - p * s23) - f * s12;
  const double C22 = (a * s34 - c * s14) + d * s13;
  const double C23 = (p * s14 - a * s24) - d * s12;
  const double C24 = (a * s23 - p * s13) + c * s12;
  const double C33 = (d * t24 - g * t14) + j * t12;
  const double C34 = (g * t13 - d * t23) - i * t12;
  const double C44 = (c * t23 - f * t13) + h * t12;

  const double det = ((a * C11 + p * C12) + c * C13) + d * C14;

  const double b1 = b[0], b2 = b[1], b3 = b[2], b4 = b[3];
  qdd[0] = (((C11 * b1 + C12 * b2) + C13 * b3) + C14 * b4) / det;
  qdd[1] = (((C12 * b1 + C22 * b2) + C23 * b3) + C24 * b4) / det;
  qdd[2] = (((C13 * b1 + C23 * b2) + C33 * b3) + C34 * b4) / det;
  qdd[3] = (((C14 * b1 + C24 * b2) + C34 * b3) + C44 * b4) / det;
}

// One forward evaluation at the absolute first-link angle theta1, the
// relative angles q2, q3, q4 and the rates qd, under the torques tau.
// c: the link constants (linkConstants); negDamping: -d_k.
// Writes qdd and n, the bias without its damping torques; the damping torque
// d_k qd_k is subtracted from tau_k before n_k: b_k = (tau_k - d_k qd_k) - n_k.
CHAIN4_KERNEL void forwardTheta1(double theta1, double q2, double q3, double q4,
                                 const double qd[4], const double tau[4],
                                 const LinkConstants& c, const double negDamping[4],
                                 double qdd[4], double n[4]) {
  MassMatrix M;
  termsTheta1(theta1, q2, q3, q4, qd, c, &M, n);
  // tau + (-d) qd is tau - d qd to the bit.
  const double b[4] = {(tau[0] + negDamping[0] * qd[0]) - n[0],
                       (tau[1] + negDamping[1] * qd[1]) - n[1],
                       (tau[2] + negDamping[2] * qd[2]) - n[2],
                       (tau[3] + negDamping[3] * qd[3]) - n[3]};
  solve(M, b, qdd);
}

// -d_k, formed once per parameter set.
inline void negatedDamping(const double* damping, double negDamping[4]) {
  negDamping[0] = -damping[0];
  negDamping[1] = -damping[1];
  negDamping[2] = -damping[2];
  negDamping[3] = -damping[3];
}

}  // namespace chain4
