/*
 * Checks the four-link inverse model, which turns a state and chain parameters into the mass
 * matrix M and the bias vector h. Most tests call evaluate, whose defaults are the worked example,
 * and override just the arrays they vary. Expected values come from exact integers, rounded worked
 * figures or an independent rigid-body reference in long double. Other tests use NaN inputs and
 * sentinels to show which elements are read and written.
 */
#include "chain4/chain4.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <cmath>
#include <limits>
#include <random>

#include "chain4/terms.h"
#include "tests/chain4/rigid_body_reference.h"
#include "tests/support/same_bits.h"

namespace {

const double kMasses[4] = {4, 3, 2, 1};
const double kLengths[4] = {2, 2, 2, 2};
const double kInertias[4] = {1, 2, 3, 4};
const double kGravity[1] = {10};
const double kDamping[4] = {1, 2, 3, 4};
// Angles and rates alternate: q1, qd1, q2, qd2 and so on, with q1 = -pi hanging straight down.
const double kExampleState[8] = {0.3, 1, 0.2, 2, 0.1, 3, -0.4, 4};

struct Terms {
  // Stored column by column, so the entry in row i and column j, counted from 0, is M[i + 4 * j].
  double M[16];
  double h[4];
};

// The parameters in the modules' order: masses, lengths, inertias, g, damping.
Terms evaluate(const double* state, const double* masses = kMasses,
               const double* lengths = kLengths, const double* inertias = kInertias,
               const double* gravity = kGravity, const double* damping = kDamping) {
  Terms t;
  inverseModelQuadLink(state, {masses, lengths, inertias, gravity, damping}, t.M, t.h);
  return t;
}

using ::sameBits;

// Compares bytes, so +0 and -0 differ while identical NaNs match. Declaring this overload would
// hide the global sameBits for doubles if the using declaration above were removed.
bool sameBits(const Terms& a, const Terms& b) {
  return memcmp(a.M, b.M, sizeof a.M) == 0 && memcmp(a.h, b.h, sizeof a.h) == 0;
}

// Indices count from 1 as in the written formulas; at(t, 2, 3) reads M[1 + 4 * 2] = M[9].
double at(const Terms& t, int i, int j) { return t.M[(i - 1) + 4 * (j - 1)]; }

struct RandomChain {
  std::mt19937_64 rng{20261218};
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  }
  // Angles and rates share one range, which covers more than a full turn.
  void state(double* s) {
    for (int k = 0; k < 8; ++k) s[k] = uniform(-4, 4);
  }
  // The values are positive only if the caller's lower bound is; damping, for instance, is also
  // drawn from 0.
  void positive(double* p, int n, double lo, double hi) {
    for (int k = 0; k < n; ++k) p[k] = uniform(lo, hi);
  }
};

TEST(Chain4InverseModel, WorkedExampleStraightChainGivesExactIntegers) {
  // With q2 = q3 = q4 = 0 every cosine is 1: M is exact whatever q1 and rates.
  const double expected[4][4] = {{140, 83, 38, 11},
                                 {83, 55, 28, 9},
                                 {38, 28, 18, 7},
                                 {11, 9, 7, 5}};
  const double states[][8] = {{0, 0, 0, 0, 0, 0, 0, 0},
                              {-M_PI, 1, 0, 2, 0, 3, 0, 4},
                              {1.7, -3, 0, 0.5, 0, -2, 0, 9}};
  for (const auto& s : states) {
    const Terms t = evaluate(s);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j)
        EXPECT_EQ(at(t, i, j), expected[i - 1][j - 1]) << i << "," << j;
  }
}

TEST(Chain4InverseModel, HangingWithRatesLeavesOnlyDamping) {
  const double s[8] = {-M_PI, 1, 0, 2, 0, 3, 0, 4};
  const Terms t = evaluate(s);
  // The sines are zero here, which removes gravity and the velocity terms. What remains is d_i
  // qd_i, that is 1 * 1, 2 * 2, 3 * 3 and 4 * 4.
  EXPECT_EQ(t.h[0], 1);
  EXPECT_EQ(t.h[1], 4);
  EXPECT_EQ(t.h[2], 9);
  EXPECT_EQ(t.h[3], 16);
}

TEST(Chain4InverseModel, WorkedExampleGeneralState) {
  const Terms t = evaluate(kExampleState);
  // The tolerance is half a unit in the last digit given, so 81.7 allows 0.05 and 8.75 allows
  // 0.005.
  const struct { int i, j; double value, tol; } m[] = {
      {1, 1, 138, 0.5},   {1, 2, 81.7, 0.05}, {1, 3, 37.2, 0.05}, {1, 4, 10.7, 0.05},
      {2, 2, 54.4, 0.05}, {2, 3, 27.6, 0.05}, {2, 4, 8.75, 0.005}, {3, 3, 17.7, 0.05},
      {3, 4, 6.84, 0.005}};
  for (const auto& e : m) EXPECT_NEAR(at(t, e.i, e.j), e.value, e.tol) << e.i << e.j;
  // No angle enters M44, so 4 + 1 * 1^2 = 5 is exact even in a bent pose.
  EXPECT_EQ(at(t, 4, 4), 5);
  EXPECT_NEAR(t.h[0], -124, 0.5);
  EXPECT_NEAR(t.h[1], 24.1, 0.05);
  EXPECT_NEAR(t.h[2], 38.3, 0.05);
  EXPECT_NEAR(t.h[3], -19.5, 0.05);
}

TEST(Chain4InverseModel, AgreesWithRigidBodyReferenceOnRandomChains) {
  RandomChain r;
  for (int trial = 0; trial < 2000; ++trial) {
    double s[8], l[4], m[4], I[4], d[4];
    r.state(s);
    r.positive(l, 4, 0.2, 3);
    r.positive(m, 4, 0.1, 5);
    r.positive(I, 4, 0.01, 2);
    r.positive(d, 4, 0, 2);
    const double g[1] = {r.uniform(-20, 20)};
    const Terms t = evaluate(s, m, l, I, g, d);
    const long double qd[4] = {s[1], s[3], s[5], s[7]};
    // The angle is summed in long double here, so it can differ from a sum in double by a rounding
    // error, which the tolerances absorb.
    const RigidBodyReference ref = rigidBodyReference(
        static_cast<long double>(common::kPi) + s[0], s[2], s[4], s[6], qd, l, m, I, g[0]);
    // The bias scale starts at 1 so that a chain with almost no bias does not demand an impossibly
    // small error.
    long double scaleM = 0, scaleH = 1;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) scaleM = std::max(scaleM, std::fabs(ref.M[i][j]));
    for (int i = 0; i < 4; ++i) scaleH = std::max(scaleH, std::fabs(ref.n[i]));
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j)
        ASSERT_NEAR(t.M[i + 4 * j], ref.M[i][j], 1e-13 * scaleM) << trial;
      // The reference bias has no damping, so d qd is added. It can reach 2 * 4 = 8, which scaleH
      // does not see, and the extra 10 covers it.
      ASSERT_NEAR(t.h[i], ref.n[i] + d[i] * qd[i], 1e-12 * (scaleH + 10)) << trial;
    }
  }
}

TEST(Chain4InverseModel, MassMatrixIsExactlySymmetricAndIgnoresQ1RatesGravityDamping) {
  RandomChain r;
  for (int trial = 0; trial < 500; ++trial) {
    double s[8];
    r.state(s);
    const Terms base = evaluate(s);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) ASSERT_TRUE(sameBits(base.M[i + 4 * j], base.M[j + 4 * i]));

    double moved[8];
    memcpy(moved, s, sizeof moved);
    // q1 and the rates change while q2 to q4 stay, because M depends on the relative angles alone.
    moved[0] = r.uniform(-4, 4);
    for (int k = 1; k < 8; k += 2) moved[k] = r.uniform(-9, 9);
    const double g[1] = {r.uniform(-30, 30)};
    const double d[4] = {r.uniform(-3, 3), r.uniform(-3, 3), r.uniform(-3, 3), r.uniform(-3, 3)};
    const Terms other = evaluate(moved, kMasses, kLengths, kInertias, g, d);
    ASSERT_EQ(memcmp(base.M, other.M, sizeof base.M), 0) << trial;
  }
}

TEST(Chain4InverseModel, HangingRestIsExactlyZeroForAnyParameters) {
  RandomChain r;
  const double s[8] = {-M_PI, 0, 0, 0, 0, 0, 0, 0};
  for (int trial = 0; trial < 100; ++trial) {
    double l[4], m[4], I[4], d[4];
    r.positive(l, 4, 0.1, 5);
    r.positive(m, 4, 0.1, 5);
    r.positive(I, 4, 0.1, 5);
    r.positive(d, 4, 0.1, 5);
    const double g[1] = {r.uniform(-50, 50)};
    // Damping is non-zero here but is multiplied by zero rates, so it leaves no trace in h.
    const Terms t = evaluate(s, m, l, I, g, d);
    for (double h : t.h) ASSERT_TRUE(sameBits(h, 0.0)) << h;
  }
}

TEST(Chain4InverseModel, UprightRestKeepsTheSineOfRoundedPi) {
  const double s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  const Terms t = evaluate(s);
  double sinPi, cosPi;
  sincos(common::kPi, &sinPi, &cosPi);
  // E = (16, 9, 4, 1): h_i = g sin(pi) (E_i + ... + E4).
  const double tails[4] = {30, 14, 5, 1};
  const double approx[4] = {3.7e-14, 1.7e-14, 6.1e-15, 1.2e-15};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(t.h[i], 0.0);
    // A few rounding errors relative to h are allowed. An absolute tolerance of ordinary size
    // would accept zero, as h itself is near 1e-14.
    EXPECT_NEAR(t.h[i], 10 * sinPi * tails[i], 1e-15 * std::fabs(t.h[i]) + 1e-30);
    EXPECT_NEAR(t.h[i], approx[i], 0.05 * approx[i]);
  }
}

TEST(Chain4InverseModel, MasslessChainLeavesDampingAndZeroMatrix) {
  const double zeros[4] = {0, 0, 0, 0};
  const double s[8] = {0.7, 1, -0.3, 2, 1.1, 3, 0.4, 4};
  // Masses and inertias are zero while gravity, lengths and the bent pose stay. Every bias term
  // except damping has a mass as a factor, so h is again d_i qd_i.
  const Terms t = evaluate(s, zeros, kLengths, zeros);
  for (double m : t.M) EXPECT_TRUE(sameBits(m, 0.0));
  EXPECT_EQ(t.h[0], 1);
  EXPECT_EQ(t.h[1], 4);
  EXPECT_EQ(t.h[2], 9);
  EXPECT_EQ(t.h[3], 16);
}

TEST(Chain4InverseModel, NoGravityAndNoMotionGivesZeroBias) {
  RandomChain r;
  const double g[1] = {0};
  for (int trial = 0; trial < 100; ++trial) {
    double s[8];
    r.state(s);
    for (int k = 1; k < 8; k += 2) s[k] = 0;
    const Terms t = evaluate(s, kMasses, kLengths, kInertias, g);
    for (double h : t.h) ASSERT_EQ(h, 0.0);
  }
}

TEST(Chain4InverseModel, NanParametersReachOnlyTheEntriesThatUseThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int k = 0; k < 4; ++k) {
    double d[4] = {1, 2, 3, 4};
    d[k] = nan;
    const Terms t = evaluate(kExampleState, kMasses, kLengths, kInertias, kGravity, d);
    // Each damping value must reach its own joint and no other, and must stay out of M.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::isnan(t.h[i]), i == k) << "damping " << k;
    for (double m : t.M) EXPECT_FALSE(std::isnan(m));
  }
  for (int k = 0; k < 4; ++k) {
    double I[4] = {1, 2, 3, 4};
    I[k] = nan;
    const Terms t = evaluate(kExampleState, kMasses, kLengths, I);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_EQ(std::isnan(t.M[i + 4 * j]), i <= k && j <= k) << "inertia " << k;
    // The links move in a plane, so their rotational inertias produce no velocity or gravity
    // terms.
    for (double h : t.h) EXPECT_FALSE(std::isnan(h));
  }
  const double nanAngle[8] = {0.3, 1, nan, 2, 0.1, 3, -0.4, 4};
  const Terms t = evaluate(nanAngle);
  for (double h : t.h) EXPECT_TRUE(std::isnan(h));
}

TEST(Chain4InverseModel, ReadsOnlyTheListedElements) {
  // Longer inputs whose extra elements are poison change nothing.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double s[9] = {0.3, 1, 0.2, 2, 0.1, 3, -0.4, 4, nan};
  const double l[5] = {2, 2, 2, 2, nan}, m[5] = {4, 3, 2, 1, nan};
  const double I[5] = {1, 2, 3, 4, nan}, d[5] = {1, 2, 3, 4, nan};
  // Gravity is passed as an array, but just its first element counts.
  const double g[3] = {10, nan, nan};
  EXPECT_TRUE(sameBits(evaluate(s, m, l, I, g, d), evaluate(kExampleState)));
}

TEST(Chain4InverseModel, UsesMassesAndLengthsAsNamed) {
  const double lengths[4] = {1, 2, 3, 4}, masses[4] = {5, 6, 7, 8};
  const Terms a = evaluate(kExampleState, masses, lengths);
  // The two arrays trade places, so a model that mixed up masses and lengths consistently would
  // still differ here but fail the exact check below.
  const Terms b = evaluate(kExampleState, lengths, masses);
  EXPECT_FALSE(sameBits(a, b));
  // Link 4 alone: M44 = I4 + m4 (l4 / 2)^2.
  EXPECT_EQ(a.M[15], 4 + 8 * 2.0 * 2.0);
}

TEST(Chain4InverseModel, WritesExactlySixteenPlusFourValues) {
  double M[17], h[5];
  const double sentinel = -12345.5;
  // One spare element behind each output shows a write past the end.
  M[16] = sentinel;
  h[4] = sentinel;
  inverseModelQuadLink(kExampleState, {kMasses, kLengths, kInertias, kGravity, kDamping}, M, h);
  EXPECT_EQ(M[16], sentinel);
  EXPECT_EQ(h[4], sentinel);
  EXPECT_TRUE(sameBits(evaluate(kExampleState).M[0], M[0]));
}

}  // namespace
