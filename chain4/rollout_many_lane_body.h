// The body of a lane source (rollout_many_avx2.cpp, rollout_many_avx512.cpp):
// the batch rollout W samples at a time in structure-of-arrays form, lane i
// of every vector belonging to sample i of the group.  A lane source
// defines CHAIN4_LANE_TARGET (its instruction set, as GCC's target
// attribute names it), CHAIN4_LANE_WIDTH (W) and CHAIN4_LANE_ENTRY (the
// entry of chain4/rollout_many_lane_entries.h it defines) and then includes
// this file once, which therefore has no include guard.  Every header the
// body uses is read first, for the baseline, and only then is the target
// pushed.  On other architectures than x86-64 the source compiles to
// nothing.  Its sines and cosines come from the lane function the caller
// passes (common/exact_sincos.h): the C library's bits, W lanes at a time.
//
// The arithmetic is the scalar loop's own: the kernels of chain4/terms.h
// and chain4/solve.h instantiated for a vector of W doubles, so that every
// value that is not a NaN rounds in its lane exactly as the scalar loop
// rounds it for the sample.  (Which of two NaN operands comes through is
// the compiler's choice in either; rollout_many_paths.cpp deals with that.)
//
// Everything here is static: this body is compiled once per target, and no
// function of one target may stand in for another's at link time.
#if !defined(CHAIN4_LANE_TARGET) || !defined(CHAIN4_LANE_WIDTH) || !defined(CHAIN4_LANE_ENTRY)
#error "a lane source defines CHAIN4_LANE_TARGET, _WIDTH and _ENTRY before it includes this body"
#endif

#include "chain4/rollout_many_lane_entries.h"

#if CHAIN_X86_64
CHAIN_TARGET_PUSH(CHAIN4_LANE_TARGET)

namespace chain4 {
namespace lanes {
namespace {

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

// Rolls groups * W samples, group by group, as chain4::rolloutMany rolls
// each of them (same arguments, except that the parameter-only quantities
// come formed: c the parameter products, negDamping -d_k), and counts its work
// in `budget` as that loop does, a sub-step of a group being W units and a
// group's blocks W more.  sinCos gives the sines and cosines of W lanes, a
// LaneSinCos or any callable of its form; it is called for theta1, q2, q3
// and q4 of every sub-step, in that order.  False: the budget's poll asked
// to stop, and the loop stopped there.
template <typename V, typename SinCos>
CHAIN4_LANE_KERNEL bool rolloutGroups(SinCos sinCos, int groups, const double* states,
                                      const double* torques, int nsteps,
                                      bool accelerationMode, double dt,
                                      const ParameterProducts& c, const double negDamping[4],
                                      double* out, common::InterruptBudget& budget) {
  constexpr int W = sizeof(V) / sizeof(double);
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
    V none;
    splat(NAN, none);
    V qdd[4] = {none, none, none, none};
    V passive[4] = {none, none, none, none};

    if (nsteps > 0) {
      V n[4], qdStart[4];
      // A sub-step of the group is W units, one per sample.
      common::PolledStretches stretch(budget, nsteps, W);
      while (stretch.next()) {
        for (int step = stretch.begin; step < stretch.end; ++step) {
          store(angle[0], theta1);
          store(angle[1], q2);
          store(angle[2], q3);
          store(angle[3], q4);
          for (int k = 0; k < 4; ++k) sinCos(angle[k], sine[k], cosine[k]);
          const V st1 = load<V>(sine[0]), ct1 = load<V>(cosine[0]);
          const V s2 = load<V>(sine[1]), c2 = load<V>(cosine[1]);
          const V s3 = load<V>(sine[2]), c3 = load<V>(cosine[2]);
          const V s4 = load<V>(sine[3]), c4 = load<V>(cosine[3]);
          forward(JointSines<V>{st1, ct1, s2, c2, s3, c3, s4, c4}, qd, tauV, c, negDamping,
                  qdd, n);
          eulerStep(dt, qdd, theta1, q2, q3, q4, qd, qdStart);
        }
      }
      if (stretch.stopped) return false;
      passiveTorques(negDamping, qdStart, n, passive);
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

typedef double Lanes __attribute__((vector_size(8 * CHAIN4_LANE_WIDTH)));

}  // namespace

bool CHAIN4_LANE_ENTRY(LaneSinCos sinCos, int groups, const double* states,
                       const double* torques, int nsteps, bool accelerationMode, double dt,
                       const ParameterProducts& c, const double negDamping[4], double* out,
                       common::InterruptBudget& budget) {
  return rolloutGroups<Lanes>(sinCos, groups, states, torques, nsteps, accelerationMode, dt, c,
                              negDamping, out, budget);
}

}  // namespace lanes
}  // namespace chain4

CHAIN_TARGET_POP()
#endif
