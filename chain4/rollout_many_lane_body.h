// The body of a lane source (rollout_many_avx2.cpp, rollout_many_avx512.cpp):
// the batch and sequence rollouts and the linearization W samples at a time
// in structure-of-arrays form, lane i of every vector belonging to sample i
// of the group.  A lane source defines CHAIN4_LANE_TARGET (its instruction
// set, as GCC's target attribute names it), CHAIN4_LANE_WIDTH (W),
// CHAIN4_LANE_ENTRY and CHAIN4_LANE_LINEARIZE_ENTRY (the entries of
// chain4/rollout_many_lane_entries.h it defines) and then includes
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
#if !defined(CHAIN4_LANE_TARGET) || !defined(CHAIN4_LANE_WIDTH) || \
    !defined(CHAIN4_LANE_ENTRY) || !defined(CHAIN4_LANE_LINEARIZE_ENTRY)
#error "a lane source defines CHAIN4_LANE_TARGET, _WIDTH, _ENTRY and _LINEARIZE_ENTRY first"
#endif

#include "chain4/rollout_many_lane_entries.h"

#if CHAIN_X86_64
CHAIN_TARGET_PUSH(CHAIN4_LANE_TARGET)

namespace chain4 {
namespace lanes {
namespace {

#define CHAIN4_LANE_KERNEL static inline __attribute__((always_inline))
#define CHAIN4_LANE_LAMBDA __attribute__((always_inline))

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

// Rolls G lane groups, G * W samples from sample `first` on, side by side,
// through `intervals` intervals as chain4::rolloutIntervals rolls each of
// them: each sub-step takes every group's sines and cosines, then every
// group's arithmetic.  The budget counts a sub-step as G * W units and an
// interval's results as G * W more, and the loop stops as rolloutGroups
// says.
template <int G, typename V, typename SinCos>
CHAIN4_LANE_KERNEL bool rolloutFlight(SinCos sinCos, int first, const double* states,
                                      const double* torques, long torquesPerSample,
                                      int intervals, int nsteps, double dt,
                                      const ParameterProducts& c, const double negDamping[4],
                                      const RolloutResults& out,
                                      common::InterruptBudget& budget) {
  constexpr int W = sizeof(V) / sizeof(double);
  // Whole sub-steps of the groups fill the units between two polls, so that
  // the polls come after the same units of work as in the scalar loop.
  static_assert(common::kInterruptPollUnits % (G * W) == 0, "sub-steps fill a poll's units");
  // The groups' state, torques and sines and cosines, lane by lane.
  alignas(sizeof(V)) double angle[G][4][W], rate[G][4][W], tau[G][4][W];
  alignas(sizeof(V)) double sine[G][4][W], cosine[G][4][W];
  for (int g = 0; g < G; ++g) {
    for (int i = 0; i < W; ++i) {
      const double* x = states + 8 * static_cast<long>(first + g * W + i);
      for (int k = 0; k < 4; ++k) {
        angle[g][k][i] = x[2 * k];
        rate[g][k][i] = x[2 * k + 1];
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
      qdd[g][k] = none;
      passive[g][k] = none;
    }
  }

  for (int interval = 0; interval < intervals; ++interval) {
    for (int g = 0; g < G; ++g) {
      for (int i = 0; i < W; ++i) {
        const double* t = torques + (first + g * W + i) * torquesPerSample + 4L * interval;
        for (int k = 0; k < 4; ++k) tau[g][k][i] = t[k];
      }
      for (int k = 0; k < 4; ++k) tauV[g][k] = load<V>(tau[g][k]);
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
      if (out.passive.at)
        for (int g = 0; g < G; ++g) passiveTorques(negDamping, qdStart[g], n[g], passive[g]);
    }

    // Back to one block per sample; the lane arrays serve as staging.
    for (int g = 0; g < G; ++g) {
      const int base = first + g * W;
      if (out.accelerations.at) {
        for (int k = 0; k < 4; ++k) store(sine[g][k], qdd[g][k]);
        for (int i = 0; i < W; ++i) {
          double* block = out.accelerations.of(base + i, interval);
          for (int k = 0; k < 4; ++k) block[k] = sine[g][k][i];
        }
      }
      if (out.states.at) {
        store(angle[g][0], theta1[g] - common::kPi);
        store(angle[g][1], q2[g]);
        store(angle[g][2], q3[g]);
        store(angle[g][3], q4[g]);
        for (int k = 0; k < 4; ++k) store(rate[g][k], qd[g][k]);
        for (int i = 0; i < W; ++i) {
          double* block = out.states.of(base + i, interval);
          for (int k = 0; k < 4; ++k) {
            block[2 * k] = angle[g][k][i];
            block[2 * k + 1] = rate[g][k][i];
          }
        }
      }
      if (out.passive.at) {
        for (int k = 0; k < 4; ++k) store(sine[g][k], passive[g][k]);
        for (int i = 0; i < W; ++i) {
          double* block = out.passive.of(base + i, interval);
          for (int k = 0; k < 4; ++k) block[k] = sine[g][k][i];
        }
      }
    }
    if (budget.spend(G * W)) return false;
  }
  return true;
}

// Rolls groups * W samples as chain4::rolloutIntervals rolls each of them
// (same arguments, except that the parameter-only quantities come formed: c
// the parameter products, negDamping -d_k), kGroupsInFlight groups at a time
// and the groups left over one by one, and counts its work in `budget` as
// that loop does, a sub-step of a group being W units and a group's results
// of an interval W more.  sinCos gives the sines and cosines of W lanes, a
// LaneSinCos or any callable of its form; it is called for theta1, q2, q3
// and q4 of every group's sub-step, in that order.  False: the budget's
// poll asked to stop, and the loop stopped there.
template <typename V, typename SinCos>
CHAIN4_LANE_KERNEL bool rolloutGroups(SinCos sinCos, int groups, const double* states,
                                      const double* torques, long torquesPerSample,
                                      int intervals, int nsteps, double dt,
                                      const ParameterProducts& c, const double negDamping[4],
                                      const RolloutResults& out,
                                      common::InterruptBudget& budget) {
  constexpr int W = sizeof(V) / sizeof(double);
  constexpr int G = kGroupsInFlight;
  int group = 0;
  for (; group + G <= groups; group += G)
    if (!rolloutFlight<G, V>(sinCos, group * W, states, torques, torquesPerSample, intervals,
                             nsteps, dt, c, negDamping, out, budget))
      return false;
  for (; group < groups; ++group)
    if (!rolloutFlight<1, V>(sinCos, group * W, states, torques, torquesPerSample, intervals,
                             nsteps, dt, c, negDamping, out, budget))
      return false;
  return true;
}

// The central differences of chain4/linearize.h for the W samples of one
// lane group from sample `first` on: the 25 evaluations, each the first
// sub-step's accelerations of chain4::rolloutMany at its point, in lanes.
// An angle's sine and cosine are taken again only when that angle moves, so
// the group takes 16 lane sincos calls instead of 100; everything else is
// the forward kernel at each point, as one sub-step evaluates it.
template <typename V, typename SinCos>
CHAIN4_LANE_KERNEL void linearizeGroup(SinCos sinCos, int first, const double* states,
                                       const double* torques, const ParameterProducts& c,
                                       const double negDamping[4], double* qddOut, double* A,
                                       double* B) {
  constexpr int W = sizeof(V) / sizeof(double);
  alignas(sizeof(V)) double x[8][W], u[4][W];
  for (int i = 0; i < W; ++i) {
    const double* xs = states + 8 * static_cast<long>(first + i);
    const double* us = torques + 4 * static_cast<long>(first + i);
    for (int k = 0; k < 8; ++k) x[k][i] = xs[k];
    for (int k = 0; k < 4; ++k) u[k][i] = us[k];
  }
  V w[8], v[4];
  for (int k = 0; k < 8; ++k) w[k] = load<V>(x[k]);
  for (int k = 0; k < 4; ++k) v[k] = load<V>(u[k]);

  // The sine and cosine of angle a (theta1 = pi + q1, q2, q3, q4) as the
  // working state holds it.
  alignas(sizeof(V)) double argument[W], sine[W], cosine[W];
  V sn[4], cs[4];
  const auto angleMoved = [&](int a) CHAIN4_LANE_LAMBDA {
    store(argument, a == 0 ? common::kPi + w[0] : w[2 * a]);
    sinCos(argument, sine, cosine);
    sn[a] = load<V>(sine);
    cs[a] = load<V>(cosine);
  };
  for (int a = 0; a < 4; ++a) angleMoved(a);
  const auto evaluate = [&](V f[4]) CHAIN4_LANE_LAMBDA {
    const V qd[4] = {w[1], w[3], w[5], w[7]};
    V n[4];
    forward(JointSines<V>{sn[0], cs[0], sn[1], cs[1], sn[2], cs[2], sn[3], cs[3]}, qd, v, c,
            negDamping, f, n);
  };

  // Staging of the results, value by value, lane by lane.
  alignas(sizeof(V)) double qddLanes[4][W], aLanes[32][W], bLanes[16][W];
  V f[4];
  evaluate(f);
  for (int r = 0; r < 4; ++r) store(qddLanes[r], f[r]);
  // One column: `component` of the working state or torques moved as
  // chain4/linearize.h moves it (when it is angle a, its sine and cosine
  // follow), the differences into `lanes`.
  const auto differences = [&](V& component, bool angle, int a,
                               double (*lanes)[W]) CHAIN4_LANE_LAMBDA {
    V plus[4], minus[4];
    component = kDifferenceStep + component;
    if (angle) angleMoved(a);
    evaluate(plus);
    component = component - kDifferenceDivisor;
    if (angle) angleMoved(a);
    evaluate(minus);
    component = kDifferenceStep + component;
    if (angle) angleMoved(a);
    for (int r = 0; r < 4; ++r) store(lanes[r], (plus[r] - minus[r]) / kDifferenceDivisor);
  };
  for (int k = 0; k < 8; ++k) differences(w[k], k % 2 == 0, k / 2, aLanes + 4 * k);
  for (int k = 0; k < 4; ++k) differences(v[k], false, 0, bLanes + 4 * k);

  for (int i = 0; i < W; ++i) {
    const long j = first + i;
    for (int r = 0; r < 4; ++r) qddOut[4 * j + r] = qddLanes[r][i];
    for (int k = 0; k < 32; ++k) A[32 * j + k] = aLanes[k][i];
    for (int k = 0; k < 16; ++k) B[16 * j + k] = bLanes[k][i];
  }
}

// linearizeGroup for `groups` lane groups from sample 0 on, the budget
// spent W units a group (a unit is one sample's linearization).  False: the
// budget's poll asked to stop, and the loop stopped there.
template <typename V, typename SinCos>
CHAIN4_LANE_KERNEL bool linearizeGroups(SinCos sinCos, int groups, const double* states,
                                        const double* torques, const ParameterProducts& c,
                                        const double negDamping[4], double* qdd, double* A,
                                        double* B, common::InterruptBudget& budget) {
  constexpr int W = sizeof(V) / sizeof(double);
  for (int group = 0; group < groups; ++group) {
    linearizeGroup<V>(sinCos, group * W, states, torques, c, negDamping, qdd, A, B);
    if (budget.spend(W)) return false;
  }
  return true;
}

#undef CHAIN4_LANE_KERNEL
#undef CHAIN4_LANE_LAMBDA

typedef double Lanes __attribute__((vector_size(8 * CHAIN4_LANE_WIDTH)));

}  // namespace

bool CHAIN4_LANE_ENTRY(LaneSinCos sinCos, int groups, const double* states,
                       const double* torques, long torquesPerSample, int intervals,
                       int nsteps, double dt, const ParameterProducts& c,
                       const double negDamping[4], const RolloutResults& out,
                       common::InterruptBudget& budget) {
  return rolloutGroups<Lanes>(sinCos, groups, states, torques, torquesPerSample, intervals,
                              nsteps, dt, c, negDamping, out, budget);
}

bool CHAIN4_LANE_LINEARIZE_ENTRY(LaneSinCos sinCos, int groups, const double* states,
                                 const double* torques, const ParameterProducts& c,
                                 const double negDamping[4], double* qdd, double* A,
                                 double* B, common::InterruptBudget& budget) {
  return linearizeGroups<Lanes>(sinCos, groups, states, torques, c, negDamping, qdd, A, B,
                                budget);
}

}  // namespace lanes
}  // namespace chain4

CHAIN_TARGET_POP()
#endif
