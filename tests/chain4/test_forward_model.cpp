/*
 * Checks the four-link forward model, which returns the accelerations together with the bias
 * vector h, against the inverse model of the same chain. The forward helper converts an
 * interleaved state into the entry's separate angles and rates, while luReference gets M and h
 * from the inverse model and solves with Eigen. Random tests scale their tolerances with the
 * condition number of M. The rest cover rest poses, massless chains, the inline core and outputs
 * that overlap inputs.
 */
#include "chain4/chain4.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <random>

#include "chain4/solve.h"

namespace {

// Storage for one chain4::ChainParameters, fields in the modules' order.
struct ChainArrays {
  // Masses come before lengths, and parameters() passes them in the same order. It refers to these
  // arrays, so the object must outlive the call.
  double m[4], l[4], I[4], g[1], d[4];
  chain4::ChainParameters parameters() const { return {m, l, I, g, d}; }
};

// The worked example's parameters.
const ChainArrays kExample = {{4, 3, 2, 1}, {2, 2, 2, 2}, {1, 2, 3, 4}, {10}, {1, 2, 3, 4}};

struct Result {
  double qdd[4];
  double h[4];
};

// state: q1, qd1, ..., q4, qd4 as the chain modules take it.
Result forward(const double* state, const double* tau, const ChainArrays& p = kExample) {
  // The first angle alone is shifted by kPi, because it is absolute while the others are relative
  // to the previous link.
  const double angles[4] = {common::kPi + state[0], state[2], state[4], state[6]};
  const double rates[4] = {state[1], state[3], state[5], state[7]};
  Result r;
  forwardModelQuadLink(angles, rates, tau, p.parameters(), r.qdd, r.h);
  return r;
}

// M and h of the same state, and qdd = M^-1 (tau - h) by LU with partial pivoting.
struct Reference {
  Eigen::Matrix4d M;
  Eigen::Vector4d h;
  Eigen::Vector4d qdd;
};

Reference luReference(const double* state, const double* tau, const ChainArrays& p = kExample) {
  double M[16], h[4];
  inverseModelQuadLink(state, p.parameters(), M, h);
  Reference ref;
  // Assigning to a fixed-size matrix copies the mapped values, so the reference does not point
  // into the local arrays. Eigen reads them column by column, which makes no difference for a
  // symmetric matrix.
  ref.M = Eigen::Map<const Eigen::Matrix4d>(M);
  ref.h = Eigen::Map<const Eigen::Vector4d>(h);
  ref.qdd = ref.M.partialPivLu().solve(Eigen::Map<const Eigen::Vector4d>(tau) - ref.h);
  return ref;
}

// Rounding of the closed form grows with the condition number of M.
double conditionNumber(const Eigen::Matrix4d& M) {
  // Reads the lower triangle alone. The ratio is a condition number only when the eigenvalues are
  // positive, so the caller asserts that it is above zero.
  const Eigen::Vector4d eig = M.selfadjointView<Eigen::Lower>().eigenvalues();
  return eig.maxCoeff() / eig.minCoeff();
}

double maxAbs(const double* v) {
  return std::max(std::max(std::fabs(v[0]), std::fabs(v[1])),
                  std::max(std::fabs(v[2]), std::fabs(v[3])));
}

struct RandomChain {
  // Each test creates its own RandomChain and so starts the same sequence again.
  std::mt19937_64 rng{424242};
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  }
  void fill(double* v, int n, double lo, double hi) {
    for (int k = 0; k < n; ++k) v[k] = uniform(lo, hi);
  }
  // The lower bounds for masses and inertias are above zero, which keeps M positive definite.
  // Reordering the fills would change the chains drawn.
  ChainArrays chain() {
    ChainArrays p;
    fill(p.l, 4, 0.3, 2.5);
    fill(p.m, 4, 0.2, 5);
    fill(p.I, 4, 0.05, 2);
    fill(p.d, 4, 0, 2);
    p.g[0] = uniform(-20, 20);
    return p;
  }
};

TEST(Chain4ForwardModel, WorkedExample) {
  const double state[8] = {0.3, 1, 0.2, 2, 0.1, 3, -0.4, 4};
  // The expected values carry three significant digits, and rounding to three digits can be off by
  // up to 0.5 percent. Hence the relative tolerance of 0.0051, which is about 0.062 for 12.1.
  const struct { double tau[4], qdd[4]; } cases[] = {
      {{1, -1, 0.5, 0}, {12.1, -19.1, -4.69, 17.8}},
      {{0, 0, 0, 0}, {11.7, -18.2, -5.53, 18.1}},
  };
  for (const auto& c : cases) {
    const Result r = forward(state, c.tau);
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(r.qdd[k], c.qdd[k], 0.0051 * std::fabs(c.qdd[k])) << k;
    // The bias vector is the inverse model's, bit for bit.
    double M[16], h[4];
    inverseModelQuadLink(state, kExample.parameters(), M, h);
    EXPECT_EQ(memcmp(r.h, h, sizeof h), 0);
  }
}

TEST(Chain4ForwardModel, AgreesWithPartialPivotLuAndIsLinearInTheTorques) {
  RandomChain rnd;
  for (int trial = 0; trial < 2000; ++trial) {
    const ChainArrays p = rnd.chain();
    double state[8], tau[4], tau2[4], tauSum[4];
    rnd.fill(state, 8, -3, 3);
    rnd.fill(tau, 4, -50, 50);
    rnd.fill(tau2, 4, -50, 50);
    for (int k = 0; k < 4; ++k) tauSum[k] = tau[k] + tau2[k];
    const Reference ref = luReference(state, tau, p);
    const Result r = forward(state, tau, p);

    const double cond = conditionNumber(ref.M);
    ASSERT_GT(cond, 0) << trial;
    // The added 1 keeps the tolerance from collapsing when the accelerations are close to zero.
    const double scale = ref.qdd.cwiseAbs().maxCoeff() + 1;
    for (int k = 0; k < 4; ++k) {
      ASSERT_NEAR(r.qdd[k], ref.qdd[k], 1e-14 * cond * scale) << trial << " cond " << cond;
      // h has to match in bits rather than within a tolerance, since both models are expected to
      // evaluate the bias identically.
      ASSERT_EQ(memcmp(&r.h[k], &ref.h[k], sizeof(double)), 0) << trial;
    }

    // qdd(tau + tau2) = qdd(tau) + qdd(tau2) - qdd(0), up to rounding.
    const double zero[4] = {0, 0, 0, 0};
    // qdd = M^-1 (tau - h), so adding two results counts -h twice; the zero-torque result removes
    // one of them.
    const Result a = forward(state, tau2, p), o = forward(state, zero, p);
    const Result s = forward(state, tauSum, p);
    const double big = std::max({maxAbs(r.qdd), maxAbs(a.qdd), maxAbs(o.qdd), 1.0});
    for (int k = 0; k < 4; ++k)
      ASSERT_NEAR(s.qdd[k], (r.qdd[k] + a.qdd[k]) - o.qdd[k], 1e-14 * cond * big) << trial;
  }
}

TEST(Chain4ForwardModel, TorquesEqualToTheBiasGiveNoAcceleration) {
  RandomChain rnd;
  for (int trial = 0; trial < 500; ++trial) {
    const ChainArrays p = rnd.chain();
    double state[8];
    rnd.fill(state, 8, -3, 3);
    const double zero[4] = {0, 0, 0, 0};
    // h does not depend on the torques, so the bias from a torque-free call can be fed back as the
    // torque for the same state.
    const Result free = forward(state, zero, p);
    const Result held = forward(state, free.h, p);
    const Reference ref = luReference(state, zero, p);
    const double cond = conditionNumber(ref.M);
    for (int k = 0; k < 4; ++k)
      ASSERT_NEAR(held.qdd[k], 0.0, 1e-14 * cond * (maxAbs(free.qdd) + 1)) << trial;
  }
}

TEST(Chain4ForwardModel, RestStatesAndDegenerateChains) {
  const double zero[4] = {0, 0, 0, 0};
  const double tau[4] = {1, -2, 3, -4};

  // Hanging at rest: every sine is 0, so the accelerations are exactly 0.
  const double hanging[8] = {-M_PI, 0, 0, 0, 0, 0, 0, 0};
  // Binding the loop to the member array keeps the temporary Result alive until the loop ends.
  for (double a : forward(hanging, zero).qdd) EXPECT_EQ(a, 0.0);

  // Upright at rest: sin(pi rounded) is not 0, so neither are the accelerations.
  const double upright[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  const Result up = forward(upright, zero);
  for (double a : up.qdd) {
    EXPECT_NE(a, 0.0);
    EXPECT_LT(std::fabs(a), 1e-14);
  }

  // No masses and no inertias: M = 0, so 0 / 0 everywhere.
  const double state[8] = {0.7, 1, -0.3, 2, 1.1, 3, 0.4, 4};
  ChainArrays empty = kExample;
  for (int k = 0; k < 4; ++k) empty.m[k] = empty.I[k] = 0;
  for (double a : forward(state, tau, empty).qdd) EXPECT_TRUE(std::isnan(a));

  // No masses, positive inertias: M_jk = I_max(j,k) + ... + I4, only damping
  // acts, qdd = M^-1 (tau - d qd).
  ChainArrays rods = kExample;
  for (int k = 0; k < 4; ++k) rods.m[k] = 0;
  Eigen::Matrix4d M;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      M(i, j) = 0;
      // Joint i turns link k when k >= i, so an entry sums the inertias of the links that both
      // joints move: M(0, 0) = 1 + 2 + 3 + 4 = 10 and M(2, 1) = 3 + 4 = 7.
      for (int k = std::max(i, j); k < 4; ++k) M(i, j) += rods.I[k];
    }
  Eigen::Vector4d b;
  // Rates sit at the odd state indices. This gives b = (0, -6, -6, -20), for which the exact
  // solution is (6, -6, 14/3, -29/3).
  for (int k = 0; k < 4; ++k) b(k) = tau[k] - rods.d[k] * state[2 * k + 1];
  const Eigen::Vector4d expected = M.partialPivLu().solve(b);
  const Result r = forward(state, tau, rods);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(r.qdd[k], expected(k), 1e-13 * expected.cwiseAbs().maxCoeff());
}

TEST(Chain4ForwardModel, InlineCoreWithPreformedConstantsMatchesTheEntry) {
  // What a rollout does per sub-step: constants formed once, -d once.
  using namespace chain4;
  const double state[8] = {0.3, 1, 0.2, 2, 0.1, 3, -0.4, 4};
  const double tau[4] = {1, -1, 0.5, 0};
  double r[4], negDamping[4], qdd[4], n[4];
  const ChainArrays& p = kExample;
  // The centres must be filled before parameterProductsFromCentres reads them, and the core takes
  // the damping already negated.
  linkCentres(p.parameters(), r);
  negatedDamping(p.d, negDamping);
  ParameterProducts c;
  parameterProductsFromCentres(p.parameters(), r, &c);
  const double qd[4] = {state[1], state[3], state[5], state[7]};
  forwardTheta1(common::kPi + state[0], state[2], state[4], state[6], qd, tau, c, negDamping,
                qdd, n);
  const Result e = forward(state, tau);
  EXPECT_EQ(memcmp(qdd, e.qdd, sizeof qdd), 0);
  // The core returns its bias without damping, so d qd is added here; the sum must equal the
  // entry's h exactly.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(n[k] + p.d[k] * qd[k], e.h[k]);
}

TEST(Chain4ForwardModel, OutputsMayAliasTheInputs) {
  // Every input is read before the first output is written.
  const double state[8] = {0.3, 1, 0.2, 2, 0.1, 3, -0.4, 4};
  const double tau[4] = {1, -1, 0.5, 0};
  const Result e = forward(state, tau);
  double angles[4] = {common::kPi + state[0], state[2], state[4], state[6]};
  double rates[4] = {state[1], state[3], state[5], state[7]};
  double torques[4] = {1, -1, 0.5, 0};
  // A writable copy is needed because kExample is const and this array also receives h.
  double damping[4] = {1, 2, 3, 4};
  const ChainArrays& p = kExample;
  // The accelerations land on the angles and h lands on the damping, so writing a result before
  // the last read would corrupt the remaining arithmetic.
  forwardModelQuadLink(angles, rates, torques, {p.m, p.l, p.I, p.g, damping}, angles, damping);
  EXPECT_EQ(memcmp(angles, e.qdd, sizeof angles), 0);
  EXPECT_EQ(memcmp(damping, e.h, sizeof damping), 0);
}

}  // namespace
