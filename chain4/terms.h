// Four-link kernels: the parameter products (formed once per call), and the
// mass matrix and bias terms at the absolute first-link angle theta1.
// Shared by the inverse model, the forward-dynamics solve (chain4/solve.h),
// the batch rollout loop and its lane paths; for model code, tests and
// benchmarks, not for gateways.  The per-evaluation kernels are templates
// over V, a double or a GCC vector of doubles whose lanes are samples:
// written once, they give every lane the bits the double code gives its
// sample.
//
// Everything here is inline so that a rollout loop can keep the whole
// evaluation in registers.  The parameter products depend on the parameters
// only; callers that evaluate many states with one parameter set form them
// once.
//
// Grouping: the rule of common/strict_arithmetic.h.
#pragma once

#include <math.h>

#include "chain4/chain4.h"

// The per-evaluation kernels are forced inline: a rollout loop keeps the
// whole evaluation in registers instead of passing M and n through memory.
#define CHAIN4_KERNEL inline __attribute__((always_inline))

namespace chain4 {

// Parameter-only quantities of the chain (r_k = l_k / 2):
//   D_k = I_k + m_k r_k^2 + (sum_{j>k} m_j) l_k^2   inertia of link k about joint k
//   E_k = m_k r_k + (sum_{j>k} m_j) l_k            first mass moment, gE_k = g E_k
//   K_ab = l_a E_b, a < b                          coupling of links a and b
struct ParameterProducts {
  double D1, D2, D3, D4;
  double gE1, gE2, gE3, gE4;
  double K12, K13, K14, K23, K24, K34;
};

// The ten distinct entries of the symmetric mass matrix, for one sample
// (V = double) or for the lanes of a vector of samples.
template <typename V>
struct MassMatrixOf {
  V m11, m12, m13, m14, m22, m23, m24, m33, m34, m44;
};
using MassMatrix = MassMatrixOf<double>;

// The sines and cosines of one evaluation's four angles, as sincos gives
// them: of theta1 (st1, ct1) and of q2, q3, q4.  References to where they
// were written, each read where it is first used.
template <typename V>
struct JointSines {
  const V &st1, &ct1, &s2, &c2, &s3, &c3, &s4, &c4;
};

// v = x: x itself for a double, x in every lane of a vector (its sign of
// zero and NaN bits included).
template <typename V>
CHAIN4_KERNEL void splat(double x, V& v) {
  if constexpr (sizeof(V) == sizeof(double)) {
    v = x;
  } else {
    for (unsigned i = 0; i < sizeof(V) / sizeof(double); ++i) v[i] = x;
  }
}

// Distances r_k = l_k / 2 from joint k to link k's centre of mass.
inline void linkCentres(const ChainParameters& p, double r[4]) {
  r[0] = 0.5 * p.lengths[0];
  r[1] = 0.5 * p.lengths[1];
  r[2] = 0.5 * p.lengths[2];
  r[3] = 0.5 * p.lengths[3];
}

// The parameter products from centres r already formed by linkCentres, for
// callers that form them once for many parameter-set evaluations.
inline void parameterProductsFromCentres(const ChainParameters& p, const double r[4],
                                         ParameterProducts* c) {
  const double* inertias = p.inertias;
  const double g = p.gravity[0];
  const double l1 = p.lengths[0], l2 = p.lengths[1], l3 = p.lengths[2];
  const double m1 = p.masses[0], m2 = p.masses[1], m3 = p.masses[2], m4 = p.masses[3];
  const double r1 = r[0], r2 = r[1], r3 = r[2], r4 = r[3];

  // Masses carried beyond joints 2, 3 and 4.
  const double m34 = m3 + m4;
  const double m234 = m2 + m34;

  const double E1 = m1 * r1 + m234 * l1;
  const double E2 = m2 * r2 + m34 * l2;
  const double E3 = m3 * r3 + m4 * l3;
  const double E4 = m4 * r4;

  c->D1 = (inertias[0] + m1 * r1 * r1) + m234 * l1 * l1;
  c->D2 = (inertias[1] + m2 * r2 * r2) + m34 * l2 * l2;
  c->D3 = (inertias[2] + m3 * r3 * r3) + m4 * l3 * l3;
  c->D4 = inertias[3] + m4 * r4 * r4;

  c->gE1 = g * E1;
  c->gE2 = g * E2;
  c->gE3 = g * E3;
  c->gE4 = g * E4;

  c->K12 = l1 * E2;
  c->K13 = l1 * E3;
  c->K14 = l1 * E4;
  c->K23 = l2 * E3;
  c->K24 = l2 * E4;
  c->K34 = l3 * E4;
}

inline void parameterProducts(const ChainParameters& p, ParameterProducts* c) {
  double r[4];
  linkCentres(p, r);
  parameterProductsFromCentres(p, r, c);
}

// Mass matrix M and velocity-product-plus-gravity torques n (the bias vector
// without its damping part) from the sines and cosines of the four angles
// (theta1 the absolute first-link angle, q2, q3, q4 relative) and the joint
// rates qd.  The sines and cosines of angle sums come from the addition
// theorems.  V is a double, or a vector whose lanes are samples: every lane
// rounds as the double code rounds its sample.
template <typename V>
CHAIN4_KERNEL void terms(const JointSines<V>& t, const V qd[4], const ParameterProducts& c,
                         MassMatrixOf<V>* M, V n[4]) {
  const V &st1 = t.st1, &ct1 = t.ct1, &s2 = t.s2, &c2 = t.c2;
  const V &s3 = t.s3, &c3 = t.c3, &s4 = t.s4, &c4 = t.c4;

  const V st12 = st1 * c2 + ct1 * s2;
  const V ct12 = ct1 * c2 - st1 * s2;
  const V s34 = s3 * c4 + c3 * s4;
  const V c34 = c3 * c4 - s3 * s4;
  const V st1234 = st12 * c34 + ct12 * s34;
  const V s234 = s2 * c34 + c2 * s34;
  const V c234 = c34 * c2 - s2 * s34;
  const V s23 = c2 * s3 + s2 * c3;
  const V c23 = c3 * c2 - s2 * s3;
  const V st123 = ct12 * s3 + c3 * st12;

  // Mass matrix, each entry built from a neighbour plus the couplings it
  // has beyond it.
  const V a12 = c.K12 * c2;
  const V a13 = c.K13 * c23;
  const V a14 = c.K14 * c234;
  const V a23 = c.K23 * c3;
  const V a24 = c.K24 * c34;
  const V a34 = c.K34 * c4;
  const V u23 = a23 + a24;
  const V u13 = a13 + a14;

  V m44;
  splat(c.D4, m44);
  const V m34 = m44 + a34;
  const V m24 = m34 + a24;
  const V m14 = m24 + a14;
  const V m33 = (m34 + c.D3) + a34;
  const V m23 = m33 + u23;
  const V m13 = m23 + u13;
  const V m22 = (m23 + c.D2) + u23;
  const V m12 = (m22 + u13) + a12;
  const V m11 = (2.0 * m12 - m22) + c.D1;

  // Gravity torques, accumulated from the outermost link inward.
  const V G4 = c.gE4 * st1234;
  const V G3 = c.gE3 * st123 + G4;
  const V G2 = c.gE2 * st12 + G3;
  const V G1 = c.gE1 * st1 + G2;

  // Squared absolute link rates.
  const V w1 = qd[0];
  const V w2 = w1 + qd[1];
  const V w3 = w2 + qd[2];
  const V w4 = w3 + qd[3];
  const V W1 = w1 * w1, W2 = w2 * w2, W3 = w3 * w3, W4 = w4 * w4;

  const V b12 = c.K12 * s2;
  const V b13 = c.K13 * s23;
  const V b14 = c.K14 * s234;
  const V b23 = c.K23 * s3;
  const V b24 = c.K24 * s34;
  const V b34 = c.K34 * s4;

  // Pairs of links beyond joint i contribute the difference of their
  // squared rates, pairs straddling joint i the inner link's squared rate.
  const V y23 = b23 * (W2 - W3);
  const V y24 = b24 * (W2 - W4);
  const V y34 = b34 * (W3 - W4);

  n[0] = b12 * (W1 - W2) + b13 * (W1 - W3) + b14 * (W1 - W4) + y23 + y24 + y34 + G1;
  n[1] = (b12 + b13 + b14) * W1 + y23 + y24 + y34 + G2;
  n[2] = (b13 + b14) * W1 + (b23 + b24) * W2 + y34 + G3;
  n[3] = b14 * W1 + b24 * W2 + b34 * W3 + G4;

  M->m11 = m11; M->m12 = m12; M->m13 = m13; M->m14 = m14;
  M->m22 = m22; M->m23 = m23; M->m24 = m24;
  M->m33 = m33; M->m34 = m34;
  M->m44 = m44;
}

// The same at the absolute first-link angle theta1 and the relative angles
// q2, q3, q4 of one sample: four sincos calls, in this order.
CHAIN4_KERNEL void termsTheta1(double theta1, double q2, double q3, double q4,
                               const double qd[4], const ParameterProducts& c, MassMatrix* M,
                               double n[4]) {
  double st1, ct1, s2, c2, s3, c3, s4, c4;
  sincos(theta1, &st1, &ct1);
  sincos(q2, &s2, &c2);
  sincos(q3, &s3, &c3);
  sincos(q4, &s4, &c4);
  terms(JointSines<double>{st1, ct1, s2, c2, s3, c3, s4, c4}, qd, c, M, n);
}

// Bias vector h_k = n_k + d_k qd_k: the damping torques added to n.
inline void addDamping(const double n[4], const double* damping, const double qd[4],
                       double h[4]) {
  h[0] = n[0] + damping[0] * qd[0];
  h[1] = n[1] + damping[1] * qd[1];
  h[2] = n[2] + damping[2] * qd[2];
  h[3] = n[3] + damping[3] * qd[3];
}

}  // namespace chain4
