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

// Lane groups in flight per loop: their sub-steps interleave, so that one
// group's arithmetic fills the pipes while another's waits on its results.
constexpr int kGroupsInFlight = 2;

// Rolls G lane groups, G * W samples from sample `first` on, side by side:
// each sub-step takes every group's sines and cosines, then every group's
// arithmetic.  The budget counts a sub-step as G * W units and the blocks as
// G * W more, and the loop stops as rolloutGroups says.
template <int G, typename V, typename SinCos>
CHAIN4_LANE_KERNEL bool rolloutFlight(SinCos sinCos, int first, const double* states,
                                      const double* torques, int nsteps,
                                      bool accelerationMode, double dt,
                                      const ParameterProducts& c, const double negDamping[4],
                                      double* out, common::InterruptBudget& budget) {
  constexpr int W = sizeof(V) / sizeof(double);
  // Whole sub-steps of the groups fill the units between two polls, so that
  // the polls come after the same units of work as in the scalar loop.
  static_assert(common::kInterruptPollUnits % (G * W) == 0, "sub-steps fill a poll's units");
  // The groups' state, torques and sines and cosines, lane by lane.
  alignas(sizeof(V)) double angle[G][4][W], rate[G][4][W], tau[G][4][W];
  alignas(sizeof(V)) double sine[G][4][W], cosine[G][4][W];
  for (int g = 0; g < G; ++g) {
    for (int i = 0; i < W; ++i) {
      const double* x = states + 8 * (first + g * W + i);
      const double* t = torques + 4 * (first + g * W + i);
      for (int k = 0; k < 4; ++k) {
        angle[g][k][i] = x[2 * k];
        rate[g][k][i] = x[2 * k + 1];
        tau[g][k][i] = t[k];
      }
    }
  }
  V theta1[G], q2[G], q3[G], q4[G], qd[G][4], tauV[G][4];
  V none;
  splat(NAN, none);
  V qdd[G][4], passive[G][4];
  for (int g = 0; g < G; ++g) {
    theta1[g] = common::kPi + load<V>(angle[g][0]);
    q2[g] = load<V>(angle[g][1]);
    q3[g] = load<V>(angle[g][2]);
    q4[g] = load<V>(angle[g][3]);
    for (int k = 0; k < 4; ++k) {
      qd[g][k] = load<V>(rate[g][k]);
      tauV[g][k] = load<V>(tau[g][k]);
      qdd[g][k] = none;
      passive[g][k] = none;
    }
  }

  if (nsteps > 0) {
    V n[G][4], qdStart[G][4];
    // A sub-step of the groups is G * W units, one per sample.
    common::PolledStretches stretch(budget, nsteps, G * W);
    while (stretch.next()) {
      for (int step = stretch.begin; step < stretch.end; ++step) {
        for (int g = 0; g < G; ++g) {
          store(angle[g][0], theta1[g]);
          store(angle[g][1], q2[g]);
          store(angle[g][2], q3[g]);
          store(angle[g][3], q4[g]);
        }
        for (int g = 0; g < G; ++g)
          for (int k = 0; k < 4; ++k) sinCos(angle[g][k], sine[g][k], cosine[g][k]);
        for (int g = 0; g < G; ++g) {
          const V st1 = load<V>(sine[g][0]), ct1 = load<V>(cosine[g][0]);
          const V s2 = load<V>(sine[g][1]), c2 = load<V>(cosine[g][1]);
          const V s3 = load<V>(sine[g][2]), c3 = load<V>(cosine[g][2]);
          const V s4 = load<V>(sine[g][3]), c4 = load<V>(cosine[g][3]);
          forward(JointSines<V>{st1, ct1, s2, c2, s3, c3, s4, c4}, qd[g], tauV[g], c,
                  negDamping, qdd[g], n[g]);
          eulerStep(dt, qdd[g], theta1[g], q2[g], q3[g], q4[g], qd[g], qdStart[g]);
        }
      }
    }
    if (stretch.stopped) return false;
    for (int g = 0; g < G; ++g) passiveTorques(negDamping, qdStart[g], n[g], passive[g]);
  }

  // Back to one block per sample; the lane arrays serve as staging.
  for (int g = 0; g < G; ++g) {
    const int base = first + g * W;
    if (accelerationMode) {
      for (int k = 0; k < 4; ++k) store(sine[g][k], qdd[g][k]);
      for (int i = 0; i < W; ++i)
        for (int k = 0; k < 4; ++k) out[4 * (base + i) + k] = sine[g][k][i];
    } else {
      store(angle[g][0], theta1[g] - common::kPi);
      store(angle[g][1], q2[g]);
      store(angle[g][2], q3[g]);
      store(angle[g][3], q4[g]);
      for (int k = 0; k < 4; ++k) {
        store(rate[g][k], qd[g][k]);
        store(sine[g][k], passive[g][k]);
      }
      for (int i = 0; i < W; ++i) {
        double* block = out + 12 * (base + i);
        for (int k = 0; k < 4; ++k) {
          block[2 * k] = angle[g][k][i];
          block[2 * k + 1] = rate[g][k][i];
          block[8 + k] = sine[g][k][i];
        }
      }
    }
  }
  return !budget.spend(G * W);
}

// Rolls groups * W samples as chain4::rolloutMany rolls each of them (same
// arguments, except that the parameter-only quantities come formed: c the
// parameter products, negDamping -d_k), kGroupsInFlight groups at a time and
// the groups left over one by one, and counts its work in `budget` as that
// loop does, a sub-step of a group being W units and a group's blocks W
// more.  sinCos gives the sines and cosines of W lanes, a LaneSinCos or any
// callable of its form; it is called for theta1, q2, q3 and q4 of every
// group's sub-step, in that order.  False: the budget's poll asked to stop,
// and the loop stopped there.
template <typename V, typename SinCos>
CHAIN4_LANE_KERNEL bool rolloutGroups(SinCos sinCos, int groups, const double* states,
                                      const double* torques, int nsteps,
                                      bool accelerationMode, double dt,
                                      const ParameterProducts& c, const double negDamping[4],
                                      double* out, common::InterruptBudget& budget) {
  constexpr int W = sizeof(V) / sizeof(double);
  constexpr int G = kGroupsInFlight;
  int group = 0;
  for (; group + G <= groups; group += G)
    if (!rolloutFlight<G, V>(sinCos, group * W, states, torques, nsteps, accelerationMode, dt,
                             c, negDamping, out, budget))
      return false;
  for (; group < groups; ++group)
    if (!rolloutFlight<1, V>(sinCos, group * W, states, torques, nsteps, accelerationMode, dt,
                             c, negDamping, out, budget))
      return false;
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
