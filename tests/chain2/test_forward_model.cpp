/*
 * Checks the two-link forward model through both of its entries, one taking q1 and the other the
 * absolute angle theta1 = pi + q1. CallArrays holds one set of inputs, InputDrawer or unitChain
 * fills it, and run and runTheta1 pass it to the two entries. Results are then held against a
 * bitwise transcription of the arithmetic, stored bit patterns, long double physics or IEEE
 * limits. The bitwise tests depend on the order of operations, while the physics tests use
 * tolerances scaled to the problem.
 */
#include "chain2/chain2.h"

#include <gtest/gtest.h>

#include <math.h>  // sincos (glibc, _GNU_SOURCE is predefined by g++)

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "chain2/forward_theta1.h"
#include "tests/support/same_bits.h"

namespace {

using common::kPi;

// One model call's arrays: the state, the torques and the storage behind a
// chain2::ChainParameters.
struct CallArrays {
  double state[4];  // q1, qd1, q2, qd2
  double torques[2];
  double masses[2];
  double lengths[2];
  double inertias[2];
  double gravity[1];
  double damping[2];
  // The result refers to this object's arrays, so the object must outlive the call. The brace
  // order is masses, lengths, inertias, gravity, damping; as these are all double arrays, a swap
  // would compile silently.
  chain2::ChainParameters parameters() const {
    return {masses, lengths, inertias, gravity, damping};
  }
};

// Goes through the q1 entry, where q1 = -pi is the hanging pose.
std::array<double, 2> run(const CallArrays& in) {
  std::array<double, 2> out{};
  forwardModelDoubleLink(in.state, in.torques, in.parameters(), out.data());
  return out;
}

// Replaces just the first state element. The caller must form theta1 as kPi + q1 in double,
// because another rounding of that sum would change the result bits.
std::array<double, 2> runTheta1(const CallArrays& in, double theta1) {
  const double theta1State[4] = {theta1, in.state[1], in.state[2], in.state[3]};
  std::array<double, 2> out{};
  chain2::forwardTheta1(theta1State, in.torques, in.parameters(), out.data());
  return out;
}

::testing::AssertionResult samePair(const std::array<double, 2>& actual,
                                    const std::array<double, 2>& expected) {
  // Stops at the first mismatch, so a message about qdd1 does not mean that qdd2 agreed.
  for (int k = 0; k < 2; ++k) {
    ::testing::AssertionResult r = sameBits(actual[k], expected[k]);
    if (!r) return ::testing::AssertionFailure() << "qdd" << (k + 1) << ": " << r.message();
  }
  return ::testing::AssertionSuccess();
}

// Unit rods hanging straight down, at rest, no torque, no damping.
CallArrays unitChain() {
  // Value initialisation zeroes q2, both rates, the torques and the damping, so the lines below
  // set just the non-zero entries.
  CallArrays in{};
  // Adding kPi back gives exactly 0, which makes the sine of theta1 exactly 0 as well.
  in.state[0] = -kPi;
  in.lengths[0] = in.lengths[1] = 1.0;
  in.masses[0] = in.masses[1] = 1.0;
  // A uniform rod has inertia m l^2 / 12 about its centre, which is 1/12 for unit mass and length.
  in.inertias[0] = in.inertias[1] = 1.0 / 12.0;
  in.gravity[0] = 9.81;
  return in;
}

// Written out again, one named value per line of the model's operation table,
// independently of the implementation.  Must agree bit for bit.
std::array<double, 2> tableModel(const CallArrays& in) {
  const double q1 = in.state[0], qd1 = in.state[1], q2 = in.state[2], qd2 = in.state[3];
  const double tau1 = in.torques[0], tau2 = in.torques[1];
  const double l1 = in.lengths[0], l2 = in.lengths[1];
  const double m1 = in.masses[0], m2 = in.masses[1];
  const double I1 = in.inertias[0], I2 = in.inertias[1];
  const double g = in.gravity[0];
  const double d1 = in.damping[0], d2 = in.damping[1];

  // Spelled out as a literal so that this transcription does not depend on common::kPi.
  const double piNearest = 3.141592653589793;
  double s1, c1;
  // The sum is rounded to double before the sine is taken, and that rounding is part of the
  // expected result.
  sincos(piNearest + q1, &s1, &c1);
  double s2, c2;
  sincos(q2, &s2, &c2);

  // The centre of mass of a link lies at half its length.
  const double r1 = l1 * 0.5;
  const double r2 = 0.5 * l2;

  // Floating-point sums and products are not associative, so regrouping these steps could change
  // the last bits and break the comparison. For unitChain with c2 = 1 they give M11 = 1/4 + 1/6 +
  // 1 + 1/4 + 1 = 8/3.
  double M11 = r1 * r1;
  M11 = M11 * m1;
  M11 = M11 + (I2 + I1);
  M11 = M11 + (l1 * l1) * m2;
  M11 = M11 + (r2 * r2) * m2;
  // Builds 2 l1 r2 m2 c2, the part of M11 that varies with the elbow angle. Doubling by addition
  // is exact.
  double coupling = l1 + l1;
  coupling = coupling * r2;
  coupling = coupling * m2;
  coupling = coupling * c2;
  M11 = M11 + coupling;

  const double M22 = (r2 * r2) * m2 + I2;

  // Half of the coupling term plus M22; for unitChain that is 1/2 + 1/3 = 5/6.
  double M12 = l1 * r2;
  M12 = M12 * m2;
  M12 = M12 * c2;
  M12 = M12 + M22;

  // For unitChain this is 8/9 - 25/36 = 7/36.
  const double det = M11 * M22 - M12 * M12;

  // Gravity on the second mass, acting at the far end of link 1.
  double p1 = g * l1;
  p1 = p1 * m2;
  p1 = p1 * s1;

  // Gravity on link 1 itself, acting at its centre.
  double p2 = r1 * g;
  p2 = p2 * m1;
  p2 = p2 * s1;

  // p3 and p6 together are g r2 m2 sin(theta1 + q2), split by the angle-sum formula into c2 s1 and
  // c1 s2. Both joints feel this torque, so both terms enter n1 and n2.
  const double gr2m2 = (g * r2) * m2;
  const double p3 = (c2 * gr2m2) * s1;

  // Coriolis term 2 qd1 qd2 l1 r2 m2 s2; like p5 and p7 it vanishes when the links are aligned.
  double p4 = qd1 + qd1;
  p4 = p4 * qd2;
  p4 = p4 * l1;
  p4 = p4 * r2;
  p4 = p4 * m2;
  p4 = p4 * s2;

  double p5 = qd2 * qd2;
  p5 = p5 * l1;
  p5 = p5 * r2;
  p5 = p5 * m2;
  p5 = p5 * s2;

  double p6 = g * r2;
  p6 = p6 * m2;
  p6 = p6 * c1;
  p6 = p6 * s2;

  // The centrifugal effect of the first joint's rate on the second joint, hence its use in n2
  // alone.
  double p7 = qd1 * qd1;
  p7 = p7 * l1;
  p7 = r2 * p7;
  p7 = p7 * m2;
  p7 = s2 * p7;

  double n1 = p1 + p2;
  n1 = n1 + p3;
  n1 = n1 - p4;
  n1 = n1 - p5;
  n1 = n1 + p6;

  // p3 + p7 is summed first; adding from left to right could round differently.
  const double n2 = p6 + (p3 + p7);

  // Damping is taken from the torque before the bias is subtracted, and this order also affects
  // the rounding.
  const double b1 = (tau1 - qd1 * d1) - n1;
  const double b2 = (tau2 - qd2 * d2) - n2;

  // Cramer's rule for the symmetric 2x2 system M qdd = b.
  const double num1 = M22 * b1 - b2 * M12;
  const double num2 = b2 * M11 - M12 * b1;
  // There is no test for det = 0, so a singular matrix yields infinities or NaN, as
  // SingularMassMatrixFollowsIeeeDivision expects.
  return {num1 / det, num2 / det};
}

// Random inputs over wide ranges: any sign, magnitudes from 1e-3 to 1e3.
class InputDrawer {
 public:
  // A fixed seed makes failures repeatable. Draws share one generator, so adding or reordering a
  // draw changes the values after it.
  explicit InputDrawer(std::uint64_t seed) : rng_(seed) {}

  // Spans a little over three turns either way, so the sine and cosine also see angles far outside
  // one period.
  double angle() { return std::uniform_real_distribution<double>(-20.0, 20.0)(rng_); }
  double signedMagnitude() {
    // The exponent is uniform, so each decade is equally likely; an exponent of 1.5 gives about
    // 31.6.
    const double mag = std::pow(10.0, std::uniform_real_distribution<double>(-3.0, 3.0)(rng_));
    return std::bernoulli_distribution(0.5)(rng_) ? mag : -mag;
  }
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
  }

  // Masses, lengths and inertias may be negative here and M may be nearly singular. Such points
  // suit bitwise comparisons but not comparisons with a tolerance.
  CallArrays wild() {
    CallArrays in{};
    in.state[0] = angle();
    in.state[1] = signedMagnitude();
    in.state[2] = angle();
    in.state[3] = signedMagnitude();
    for (double* p : {&in.torques[0], &in.torques[1], &in.lengths[0], &in.lengths[1],
                      &in.masses[0], &in.masses[1], &in.inertias[0], &in.inertias[1],
                      &in.gravity[0], &in.damping[0], &in.damping[1]}) {
      *p = signedMagnitude();
    }
    return in;
  }

  // Physically sensible chain with a well-conditioned mass matrix.
  CallArrays physical() {
    // Positive masses and inertias make M positive definite, so det stays above zero and the
    // tolerance tests can divide by it.
    CallArrays in{};
    in.state[0] = angle();
    in.state[1] = uniform(-5.0, 5.0);
    in.state[2] = angle();
    in.state[3] = uniform(-5.0, 5.0);
    in.torques[0] = uniform(-10.0, 10.0);
    in.torques[1] = uniform(-10.0, 10.0);
    in.lengths[0] = uniform(0.2, 2.0);
    in.lengths[1] = uniform(0.2, 2.0);
    in.masses[0] = uniform(0.1, 5.0);
    in.masses[1] = uniform(0.1, 5.0);
    in.inertias[0] = uniform(0.01, 1.0);
    in.inertias[1] = uniform(0.01, 1.0);
    // Either sign is allowed, since gravity enters the bias linearly and does not touch M.
    in.gravity[0] = uniform(-20.0, 20.0);
    in.damping[0] = uniform(0.0, 2.0);
    in.damping[1] = uniform(0.0, 2.0);
    return in;
  }

 private:
  std::mt19937_64 rng_;
};

TEST(Chain2ForwardModel, MatchesOperationTableBitForBitOnRandomInputs) {
  InputDrawer draw(0x5eed2111);
  for (int i = 0; i < 100000; ++i) {
    // Even points are wild and odd ones physical, 50000 of each, drawn alternately from the same
    // generator.
    const CallArrays in = (i % 2 == 0) ? draw.wild() : draw.physical();
    const std::array<double, 2> got = run(in);
    ASSERT_TRUE(samePair(got, tableModel(in))) << "point " << i;
    // kPi + q1 is the same rounded sum that the table forms, so the second entry has to reproduce
    // the bits of the first.
    ASSERT_TRUE(samePair(runTheta1(in, kPi + in.state[0]), got)) << "theta1 entry, point " << i;
  }
}

// With theta1 = 0 and q2 = 0 exactly, sincos returns exact (0, 1) pairs, so the
// expected bits do not depend on the sine implementation.  Expected values were
// evaluated separately in double precision from the operation table.
TEST(Chain2ForwardModel, GoldenBitsInStraightHangingPose) {
  // Lengths come before masses here, unlike in CallArrays. The expected results are stored as raw
  // 64-bit patterns so that no decimal conversion can disturb them.
  struct Case {
    double qd1, qd2, tau1, tau2, l1, l2, m1, m2, I1, I2, g, d1, d2;
    std::uint64_t qdd1, qdd2;
  };
  // In the first case the sines vanish, so b1 = 0.4 - 1.5 * 0.2 = 0.1 and b2 = -0.25 + 0.8 * 0.15
  // = -0.13. With M11 = 1.9775, M12 = 0.81975 and M22 = 0.41025 the accelerations are about 1.060
  // and -2.434.
  const Case cases[] = {
      {1.5, -0.8, 0.4, -0.25, 0.7, 1.3, 2.1, 0.9, 0.05, 0.03, 9.81, 0.2, 0.15,
       0x3ff0f47a87ba3d04u, 0xc003797b32bcf443u},
      {-3.7, 2.9, -1.3, 0.77, 1.1, 0.45, 0.35, 1.7, 0.013, 0.0021, -3.3, 0.07, -0.11,
       0xc045d2df579fbcffu, 0x407084de6e715e30u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "qd1 = " << c.qd1);
    // Aggregate order is state, torques, masses, lengths, inertias, gravity, damping. The -kPi
    // turns into theta1 = 0 inside the model.
    const CallArrays in{{-kPi, c.qd1, 0.0, c.qd2}, {c.tau1, c.tau2}, {c.m1, c.m2}, {c.l1, c.l2},
                    {c.I1, c.I2},              {c.g},            {c.d1, c.d2}};
    double want[2];
    // Copying the bytes is the well-defined way to read an integer's bits as a double.
    std::memcpy(&want[0], &c.qdd1, sizeof(double));
    std::memcpy(&want[1], &c.qdd2, sizeof(double));
    EXPECT_TRUE(samePair(run(in), {want[0], want[1]}));
    EXPECT_TRUE(samePair(runTheta1(in, 0.0), {want[0], want[1]}));
  }
}

TEST(Chain2ForwardModel, HangingRestIsExactEquilibrium) {
  // With theta1 and q2 exactly 0, each gravity term has a zero sine as a factor, so no rounding is
  // left to tolerate.
  const std::array<double, 2> qdd = run(unitChain());
  EXPECT_TRUE(samePair(qdd, {0.0, 0.0}));
}

// pi is not a double: q1 = 0 (theta1 = kPi) and q1 = +pi (theta1 = 2 kPi) leave
// a sine of about 1e-16, which shows up as a tiny, non-zero acceleration.
TEST(Chain2ForwardModel, UprightRestIsOffByTheRoundingOfPi) {
  for (double q1 : {0.0, kPi}) {
    SCOPED_TRACE(::testing::Message() << "q1 = " << q1);
    CallArrays in = unitChain();
    in.state[0] = q1;
    const std::array<double, 2> qdd = run(in);
    for (double a : qdd) {
      // For unitChain the accelerations are about -12.6 and 16.8 times the sine of theta1, so a
      // few 1e-15 at most. An exact zero would mean that the sine of the rounded angle had been
      // replaced by 0.
      EXPECT_NE(a, 0.0);
      EXPECT_LT(std::fabs(a), 1e-13);
    }
  }
}

// Without gravity and motion the model reduces to qdd = M^-1 tau.
TEST(Chain2ForwardModel, WithoutGravityOrMotionSolvesMassMatrixForTorque) {
  InputDrawer draw(42);
  for (int i = 0; i < 200; ++i) {
    CallArrays in = draw.physical();
    // Zero rates remove damping and the velocity terms, and zero gravity removes the rest of the
    // bias, leaving b = tau.
    in.state[1] = in.state[3] = 0.0;
    in.gravity[0] = 0.0;
    const double l1 = in.lengths[0], r1 = in.lengths[0] / 2, r2 = in.lengths[1] / 2;
    const double m1 = in.masses[0], m2 = in.masses[1], I1 = in.inertias[0], I2 = in.inertias[1];
    const long double c2 = std::cos(static_cast<long double>(in.state[2]));
    const long double M11 = I1 + I2 + m1 * r1 * r1 + m2 * (l1 * l1 + r2 * r2 + 2 * l1 * r2 * c2);
    const long double M12 = I2 + m2 * (r2 * r2 + l1 * r2 * c2);
    const long double M22 = I2 + m2 * r2 * r2;
    const long double det = M11 * M22 - M12 * M12;
    const long double want1 = (M22 * in.torques[0] - M12 * in.torques[1]) / det;
    const long double want2 = (M11 * in.torques[1] - M12 * in.torques[0]) / det;
    const std::array<double, 2> qdd = run(in);
    // Both magnitudes go into the scale because a component that nearly cancels carries rounding
    // from the larger terms.
    const double scale = static_cast<double>(std::fabs(want1) + std::fabs(want2));
    EXPECT_NEAR(qdd[0], static_cast<double>(want1), 1e-12 * scale) << "point " << i;
    EXPECT_NEAR(qdd[1], static_cast<double>(want2), 1e-12 * scale) << "point " << i;
  }
}

// Equations of motion set up from scratch in long double (sin of the summed
// angle, no shared factoring), on well-conditioned random chains.
TEST(Chain2ForwardModel, AgreesWithLongDoubleDynamics) {
  InputDrawer draw(7);
  for (int i = 0; i < 2000; ++i) {
    const CallArrays in = draw.physical();
    using LD = long double;
    // The reference starts from the angle as rounded to double, the one the model sees; otherwise
    // that rounding would count as a model error.
    const LD th1 = static_cast<double>(kPi + in.state[0]);
    const LD qd1 = in.state[1], q2 = in.state[2], qd2 = in.state[3];
    const LD l1 = in.lengths[0], r1 = l1 / 2, r2 = LD(in.lengths[1]) / 2;
    const LD m1 = in.masses[0], m2 = in.masses[1], I1 = in.inertias[0], I2 = in.inertias[1];
    const LD g = in.gravity[0], d1 = in.damping[0], d2 = in.damping[1];
    const LD tau1 = in.torques[0], tau2 = in.torques[1];

    // Shared factor of the elbow coupling in M and of the velocity terms.
    const LD h = m2 * l1 * r2;
    const LD M11 = I1 + I2 + m1 * r1 * r1 + m2 * (l1 * l1 + r2 * r2) + 2 * h * std::cos(q2);
    const LD M12 = I2 + m2 * r2 * r2 + h * std::cos(q2);
    const LD M22 = I2 + m2 * r2 * r2;
    const LD gravity1 = g * (m1 * r1 + m2 * l1) * std::sin(th1) + g * m2 * r2 * std::sin(th1 + q2);
    const LD gravity2 = g * m2 * r2 * std::sin(th1 + q2);
    // Negative here, which matches the subtraction of p4 and p5 in tableModel.
    const LD coriolis1 = -h * std::sin(q2) * (2 * qd1 * qd2 + qd2 * qd2);
    const LD coriolis2 = h * std::sin(q2) * qd1 * qd1;
    const LD b1 = tau1 - d1 * qd1 - gravity1 - coriolis1;
    const LD b2 = tau2 - d2 * qd2 - gravity2 - coriolis2;
    const LD det = M11 * M22 - M12 * M12;
    const LD want1 = (M22 * b1 - M12 * b2) / det;
    const LD want2 = (M11 * b2 - M12 * b1) / det;

    // Rounding error in the double evaluation scales with the condition of M
    // and with the magnitudes that enter the bias.
    const LD normM = std::fabs(M11) + std::fabs(M12) + std::fabs(M22);
    // The inverse of a symmetric 2x2 matrix has the same entries up to sign and place, divided by
    // det. Its norm is therefore normM / det, and the product of both norms is normM^2 / det.
    const LD cond = normM * normM / det;
    const LD sizeB = std::fabs(tau1) + std::fabs(d1 * qd1) + std::fabs(gravity1) +
                     std::fabs(coriolis1) + std::fabs(tau2) + std::fabs(d2 * qd2) +
                     std::fabs(gravity2) + std::fabs(coriolis2);
    // The sizeB part covers torques, damping and bias terms that cancel and leave small
    // accelerations. The factor 1e-14 is about 45 double epsilons.
    const double tol = static_cast<double>(
        1e-14L * cond * (std::fabs(want1) + std::fabs(want2) + normM / det * sizeB));
    const std::array<double, 2> qdd = run(in);
    EXPECT_NEAR(qdd[0], static_cast<double>(want1), tol) << "point " << i;
    EXPECT_NEAR(qdd[1], static_cast<double>(want2), tol) << "point " << i;
  }
}

// Each input array allocated at exactly the documented length, so a read past
// the end shows under AddressSanitizer; values beyond gravity[0] must not matter.
TEST(Chain2ForwardModel, ReadsOnlyGravityZero) {
  InputDrawer draw(3);
  const CallArrays in = draw.physical();
  // Allocates exactly n elements on the heap, so that the sanitizer's red zone begins right after
  // the last valid one.
  const auto copy = [](const double* src, std::size_t n) {
    std::unique_ptr<double[]> p(new double[n]);
    std::copy(src, src + n, p.get());
    return p;
  };
  const auto state = copy(in.state, 4), torques = copy(in.torques, 2),
             lengths = copy(in.lengths, 2), masses = copy(in.masses, 2),
             inertias = copy(in.inertias, 2), gravity = copy(in.gravity, 1),
             damping = copy(in.damping, 2);
  std::array<double, 2> tight{};
  forwardModelDoubleLink(state.get(), torques.get(),
                         {masses.get(), lengths.get(), inertias.get(), gravity.get(), damping.get()},
                         tight.data());

  // A NaN that entered the arithmetic would spread to the results, so matching bits show that the
  // extra elements were not used.
  const double gravityWithJunk[3] = {in.gravity[0], std::nan(""), 1e300};
  std::array<double, 2> padded{};
  forwardModelDoubleLink(in.state, in.torques,
                         {in.masses, in.lengths, in.inertias, gravityWithJunk, in.damping},
                         padded.data());

  EXPECT_TRUE(samePair(tight, run(in)));
  EXPECT_TRUE(samePair(padded, run(in)));
}

TEST(Chain2ForwardModel, LeavesInputsAloneAndWritesExactlyTwoValues) {
  InputDrawer draw(11);
  const CallArrays in = draw.wild();
  CallArrays work = in;
  const double sentinel = -12345.678;
  // The call receives out + 1, so the sentinels sit directly before and after the two result
  // slots.
  double out[4] = {sentinel, 0.0, 0.0, sentinel};
  forwardModelDoubleLink(work.state, work.torques, work.parameters(), out + 1);
  // CallArrays consists of 15 doubles without padding, so comparing raw bytes is meaningful.
  EXPECT_EQ(std::memcmp(&work, &in, sizeof in), 0);
  EXPECT_TRUE(sameBits(out[0], sentinel));
  EXPECT_TRUE(sameBits(out[3], sentinel));
  EXPECT_TRUE(samePair({out[1], out[2]}, tableModel(in)));

  double theta1State[4] = {kPi + in.state[0], in.state[1], in.state[2], in.state[3]};
  const double theta1Copy[4] = {theta1State[0], theta1State[1], theta1State[2], theta1State[3]};
  double outAbs[4] = {sentinel, 0.0, 0.0, sentinel};
  chain2::forwardTheta1(theta1State, work.torques, work.parameters(), outAbs + 1);
  EXPECT_EQ(std::memcmp(theta1State, theta1Copy, sizeof theta1State), 0);
  EXPECT_EQ(std::memcmp(&work, &in, sizeof in), 0);
  EXPECT_TRUE(sameBits(outAbs[0], sentinel));
  EXPECT_TRUE(sameBits(outAbs[3], sentinel));
  EXPECT_TRUE(samePair({outAbs[1], outAbs[2]}, {out[1], out[2]}));
}

// The outputs are written only after every input is read, so callers may
// update an input array in place.
TEST(Chain2ForwardModel, OutputMayAliasAnyInput) {
  InputDrawer draw(5);
  const CallArrays in = draw.wild();
  const std::array<double, 2> want = run(in);
  // Two-element windows inside the input arrays.
  struct Window {
    const char* name;
    // Lambdas without captures convert to this pointer type. Taking the struct as an argument lets
    // one window serve both copies, x and y.
    double* (*pick)(CallArrays&);
  };
  // Gravity is absent because it has one element and cannot hold two results.
  const Window windows[] = {
      {"state[0..1]", [](CallArrays& x) { return x.state; }},
      {"state[1..2]", [](CallArrays& x) { return x.state + 1; }},
      {"state[2..3]", [](CallArrays& x) { return x.state + 2; }},
      {"torques", [](CallArrays& x) { return x.torques; }},
      {"lengths", [](CallArrays& x) { return x.lengths; }},
      {"masses", [](CallArrays& x) { return x.masses; }},
      {"inertias", [](CallArrays& x) { return x.inertias; }},
      {"damping", [](CallArrays& x) { return x.damping; }},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    // A fresh copy per window is needed, since the call overwrites part of its own input.
    CallArrays x = in;
    double* out = w.pick(x);
    forwardModelDoubleLink(x.state, x.torques, x.parameters(), out);
    EXPECT_TRUE(samePair({out[0], out[1]}, want));

    // x has been changed by now, so the second entry starts again from the original input.
    CallArrays y = in;
    y.state[0] = kPi + in.state[0];  // the same call through the theta1 entry
    double* outAbs = w.pick(y);
    chain2::forwardTheta1(y.state, y.torques, y.parameters(), outAbs);
    EXPECT_TRUE(samePair({outAbs[0], outAbs[1]}, want));
  }
}

// Degenerate parameters go straight through IEEE division: no guard.
TEST(Chain2ForwardModel, SingularMassMatrixFollowsIeeeDivision) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double m1, m2, I1, I2, tau1, tau2;
    // A marker is needed because NaN compares unequal to everything, itself included.
    double qdd1, qdd2;  // NaN means "any NaN"
  };
  // With m1 = I1 = I2 = 0, m2 = 1, unit lengths and q2 = 0 the mass matrix is
  // [[9/4, 3/4], [3/4, 1/4]]: det is exactly +0 and the numerators are
  // 1/4 tau1 - 3/4 tau2 and 9/4 tau2 - 3/4 tau1.
  const Case cases[] = {
      {"massless chain", 0, 0, 0, 0, 1.0, 2.0, nan, nan},
      {"rank-one mass matrix, torque (1, 2)", 0, 1, 0, 0, 1.0, 2.0, -inf, inf},
      {"rank-one mass matrix, torque (-1, -2)", 0, 1, 0, 0, -1.0, -2.0, inf, -inf},
      {"rank-one mass matrix, no torque", 0, 1, 0, 0, 0.0, 0.0, nan, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallArrays in = unitChain();
    in.state[1] = 0.3;  // damping enters, gravity does not (theta1 = 0, q2 = 0)
    // With zero damping the rate contributes nothing to b1, and its square is multiplied by
    // sin(q2) = 0 in the bias, so the right-hand side is exactly the torque.
    in.damping[0] = 0.0;
    in.masses[0] = c.m1;
    in.masses[1] = c.m2;
    in.inertias[0] = c.I1;
    in.inertias[1] = c.I2;
    in.torques[0] = c.tau1;
    in.torques[1] = c.tau2;
    // For torque (1, 2) the numerators are 1/4 - 3/2 = -5/4 and 9/2 - 3/4 = 15/4, and dividing by
    // +0 gives -inf and +inf. Without torque both are 0, and 0 / 0 is NaN.
    const std::array<double, 2> qdd = run(in);
    const double want[2] = {c.qdd1, c.qdd2};
    for (int k = 0; k < 2; ++k) {
      if (std::isnan(want[k])) {
        EXPECT_TRUE(std::isnan(qdd[k])) << "qdd" << k + 1 << " = " << qdd[k];
      } else {
        // Infinities compare equal when their signs match, so this also checks the direction.
        EXPECT_EQ(qdd[k], want[k]) << "qdd" << k + 1;
      }
    }
  }
}

}  // namespace
