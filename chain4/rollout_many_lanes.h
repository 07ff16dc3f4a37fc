// The batch rollout of chain4_rollout_many, W samples at a time in
// structure-of-arrays form: lane i of every vector belongs to sample i of
// the group.  Included only by the per-instruction-set sources
// (rollout_many_avx2.cpp, rollout_many_avx512.cpp), each under its own
// target and with -fno-builtin-sincos, so that every sincos call writes its
// two results straight into the lane arrays.
//
// The arithmetic is the scalar kernels' (chain4/terms.h, chain4/solve.h,
// chain4/rollout_many.h) operation for operation: the same operands, the
// same grouping, only on W lanes at once, so that every value that is not a
// NaN rounds in its lane exactly as the scalar loop rounds it for the
// sample.  (Which of two NaN operands comes through is the compiler's
// choice in either; rollout_many_paths.cpp deals with that.)  Each sine and cosine is still the C library's scalar
// sincos, called lane by lane and, within a lane, in the scalar kernel's
// order (theta1, q2, q3, q4).
//
// Everything here is static: this header is compiled once per target, and
// no function of one target may stand in for another's at link time.  Its
// includes must already have been read, outside the target.
#pragma once

#include <math.h>
#include <string.h>

#include "chain4/terms.h"

namespace chain4 {
namespace lanes {

#define CHAIN4_LANE_KERNEL static inline __attribute__((always_inline))

// Loads and stores of a lane vector from and to W consecutive doubles.
template <typename V>
CHAIN4_LANE_KERNEL V load(const double* p) {
  V v;
  memcpy(&v, p, sizeof v);
  return v;
}
template <typename V>
CHAIN4_LANE_KERNEL void store(double* p, V v) {
  memcpy(p, &v, sizeof v);
}
// x in every lane, its sign of zero and NaN bits included.
template <typename V>
CHAIN4_LANE_KERNEL V broadcast(double x) {
  V v;
  for (unsigned i = 0; i < sizeof(V) / sizeof(double); ++i) v[i] = x;
  return v;
}

// Mass matrix and n (the bias without damping), as termsTheta1, from the
// sines and cosines already taken.
template <typename V>
struct Terms {
  V m11, m12, m13, m14, m22, m23, m24, m33, m34, m44;
  V n[4];
};

template <typename V>
CHAIN4_LANE_KERNEL void terms(V st1, V ct1, V s2, V c2, V s3, V c3, V s4, V c4,
                              const V qd[4], const LinkConstants& c,
                              Terms<V>* t) {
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

  const V a12 = c.K12 * c2;
  const V a13 = c.K13 * c23;
  const V a14 = c.K14 * c234;
  const V a23 = c.K23 * c3;
  const V a24 = c.K24 * c34;
  const V a34 = c.K34 * c4;
  const V u23 = a23 + a24;
  const V u13 = a13 + a14;

  const V m44 = broadcast<V>(c.D4);
  const V m34 = m44 + a34;
  const V m24 = m34 + a24;
  const V m14 = m24 + a14;
  const V m33 = (m34 + c.D3) + a34;
  const V m23 = m33 + u23;
  const V m13 = m23 + u13;
  const V m22 = (m23 + c.D2) + u23;
  const V m12 = (m22 + u13) + a12;
  const V m11 = (2.0 * m12 - m22) + c.D1;

  const V G4 = c.gE4 * st1234;
  const V G3 = c.gE3 * st123 + G4;
  const V G2 = c.gE2 * st12 + G3;
  const V G1 = c.gE1 * st1 + G2;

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

  const V y23 = b23 * (W2 - W3);
  const V y24 = b24 * (W2 - W4);
  const V y34 = b34 * (W3 - W4);

  t->n[0] = b12 * (W1 - W2) + b13 * (W1 - W3) + b14 * (W1 - W4) + y23 + y24 + y34 + G1;
  t->n[1] = (b12 + b13 + b14) * W1 + y23 + y24 + y34 + G2;
  t->n[2] = (b13 + b14) * W1 + (b23 + b24) * W2 + y34 + G3;
  t->n[3] = b14 * W1 + b24 * W2 + b34 * W3 + G4;

  t->m11 = m11; t->m12 = m12; t->m13 = m13; t->m14 = m14;
  t->m22 = m22; t->m23 = m23; t->m24 = m24;
  t->m33 = m33; t->m34 = m34;
  t->m44 = m44;
}

// qdd = M^-1 b by the adjugate, as chain4::solve.
template <typename V>
CHAIN4_LANE_KERNEL void solve(const Terms<V>& M, const V b[4], V qdd[4]) {
  const V a = M.m11, p = M.m12, c = M.m13, d = M.m14;
  const V e = M.m22, f = M.m23, g = M.m24;
  const V h = M.m33, i = M.m34;
  const V j = M.m44;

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

  const V s12 = cg - df;
  const V s13 = ci - dh;
  const V s14 = cj - di;
  const V s23 = fi - gh;
  const V s24 = fj - gi;
  const V s34 = hj - ii;
  const V t12 = ae - pp;
  const V t13 = af - cp;
  const V t14 = ag - dp;
  const V t23 = pf - ce;
  const V t24 = pg - de;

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

// Rolls groups * W samples, group by group, as chain4::rolloutMany rolls
// each of them (same arguments, except that the parameter-only
// quantities come formed: c the link constants, negDamping -d_k), and
// counts its work in `budget` as that loop does, a sub-step of a group
// being W units and a group's blocks W more.  False: the budget's poll
// asked to stop, and the loop stopped there.
template <typename V>
CHAIN4_LANE_KERNEL bool rolloutGroups(int groups, const double* states, const double* torques,
                                      int nsteps, bool accelerationMode, double dt,
                                      const LinkConstants& c, const double negDamping[4],
                                      double* out, common::InterruptBudget& budget) {
  constexpr int W = sizeof(V) / sizeof(double);
  const double nan = NAN;
  for (int group = 0; group < groups; ++group) {
    const int first = group * W;
    // The group's state, torques and sines and cosines, lane by lane.
    alignas(sizeof(V)) double angle[4][W], rate[4][W], tau[4][W];
    alignas(sizeof(V)) double sine[4][W], cosine[4][W];
    for (int i = 0; i < W; ++i) {
      const double* x = states + 8 * (first + i);
      const double* t = torques + 4 * (first + i);
      for (int k = 0; k < 4; ++k) {
        angle[k][i] = x[2 * k];
        rate[k][i] = x[2 * k + 1];
        tau[k][i] = t[k];
      }
    }
    V theta1 = common::kPi + load<V>(angle[0]);
    V q2 = load<V>(angle[1]), q3 = load<V>(angle[2]), q4 = load<V>(angle[3]);
    V qd[4], tauV[4];
    for (int k = 0; k < 4; ++k) {
      qd[k] = load<V>(rate[k]);
      tauV[k] = load<V>(tau[k]);
    }
    const V none = broadcast<V>(nan);
    V qdd[4] = {none, none, none, none};
    V passive[4] = {none, none, none, none};

    if (nsteps > 0) {
      V n[4], qdStart[4];
      for (int left = nsteps; left > 0;) {
        const int stretch = budget.stretch(left, W);
        left -= stretch;
        for (int step = 0; step < stretch; ++step) {
          store(angle[0], theta1);
          store(angle[1], q2);
          store(angle[2], q3);
          store(angle[3], q4);
          for (int i = 0; i < W; ++i)
            for (int k = 0; k < 4; ++k) sincos(angle[k][i], &sine[k][i], &cosine[k][i]);

          Terms<V> M;
          terms(load<V>(sine[0]), load<V>(cosine[0]), load<V>(sine[1]), load<V>(cosine[1]),
                load<V>(sine[2]), load<V>(cosine[2]), load<V>(sine[3]), load<V>(cosine[3]), qd,
                c, &M);
          const V b[4] = {(tauV[0] + negDamping[0] * qd[0]) - M.n[0],
                          (tauV[1] + negDamping[1] * qd[1]) - M.n[1],
                          (tauV[2] + negDamping[2] * qd[2]) - M.n[2],
                          (tauV[3] + negDamping[3] * qd[3]) - M.n[3]};
          solve(M, b, qdd);
          for (int k = 0; k < 4; ++k) {
            n[k] = M.n[k];
            qdStart[k] = qd[k];
          }
          theta1 = theta1 + dt * qd[0];
          q2 = q2 + dt * qd[1];
          q3 = q3 + dt * qd[2];
          q4 = q4 + dt * qd[3];
          qd[0] = qd[0] + dt * qdd[0];
          qd[1] = qd[1] + dt * qdd[1];
          qd[2] = qd[2] + dt * qdd[2];
          qd[3] = qd[3] + dt * qdd[3];
        }
        if (budget.spend(static_cast<long>(stretch) * W)) return false;
      }
      for (int k = 0; k < 4; ++k) passive[k] = negDamping[k] * qdStart[k] - n[k];
    }

    // Back to one block per sample; the lane arrays serve as staging.
    if (accelerationMode) {
      for (int k = 0; k < 4; ++k) store(sine[k], qdd[k]);
      for (int i = 0; i < W; ++i)
        for (int k = 0; k < 4; ++k) out[4 * (first + i) + k] = sine[k][i];
    } else {
      store(angle[0], theta1 - common::kPi);
      store(angle[1], q2);
      store(angle[2], q3);
      store(angle[3], q4);
      for (int k = 0; k < 4; ++k) {
        store(rate[k], qd[k]);
        store(sine[k], passive[k]);
      }
      for (int i = 0; i < W; ++i) {
        double* block = out + 12 * (first + i);
        for (int k = 0; k < 4; ++k) {
          block[2 * k] = angle[k][i];
          block[2 * k + 1] = rate[k][i];
          block[8 + k] = sine[k][i];
        }
      }
    }
    if (budget.spend(W)) return false;
  }
  return true;
}

#undef CHAIN4_LANE_KERNEL

}  // namespace lanes
}  // namespace chain4
