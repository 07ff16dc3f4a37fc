// chain2_linearize through the MEX host harness, on the .mexa64 file.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/chain2/loop_reference.h"
#include "tests/harness/bad_calls.h"
#include "tests/harness/mex_harness.h"
#include "tests/harness/valid_calls.h"

namespace {

// Checks the accelerations that chain2_linearize returns for a two-link chain, and their
// central-difference derivatives by state and torque. A Chain2Case is turned into seven argument
// arrays by inputsOf, run() calls the module shared by the suite and copies out its three outputs,
// and the tests compare these with a reference sweep, fixed bits or the analytic mass matrix. Both
// Jacobians are stored by column with two rows, so column k starts at element 2 * k.
const double kInf = std::numeric_limits<double>::infinity();

// Masses (1, 1), lengths (1, 1), inertias (0.1, 0.1), g = 9.81, damping (0.1, 0.1).
Chain2Case unitChain(double q1, double qd1, double q2, double qd2, double tau1 = 0,
                         double tau2 = 0) {
  return {{q1, qd1, q2, qd2}, {tau1, tau2}, {1, 1}, {1, 1}, {0.1, 0.1}, 9.81, {0.1, 0.1}};
}

std::vector<Array> inputsOf(const Chain2Case& c) {
  std::vector<Array> in;
  // Each pointer pair is a range, so the braces build a vector from the C array; the end offset
  // has to match the array's length of four or two.
  in.push_back(realMatrix(4, 1, {c.state, c.state + 4}));
  in.push_back(realMatrix(2, 1, {c.torques, c.torques + 2}));
  in.push_back(realMatrix(1, 2, {c.masses, c.masses + 2}));
  in.push_back(realMatrix(1, 2, {c.lengths, c.lengths + 2}));
  in.push_back(realMatrix(2, 1, {c.inertias, c.inertias + 2}));
  in.push_back(scalar(c.g));
  in.push_back(realMatrix(1, 2, {c.damping, c.damping + 2}));
  return in;
}

::testing::AssertionResult sameBits(const std::vector<double>& got, const double* want,
                                    size_t n) {
  // The leading :: is needed because this overload hides the global sameBits from unqualified
  // calls. The pointer want must have at least n values behind it.
  return ::sameBits(got, std::vector<double>(want, want + n));
}

class Chain2Linearize : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = new MexModule("chain2_linearize"); }
  static void TearDownTestSuite() { delete module_; }

  struct Outputs {
    std::vector<double> qdd, stateJacobian, torqueJacobian;
  };

  static Outputs run(const Chain2Case& c) {
    const CallResult r = module_->call(3, inputsOf(c));
    EXPECT_FALSE(r.raised) << r.errorId << ": " << r.errorMessage;
    EXPECT_EQ(r.strayArrays, 0);
    // After an error there are no outputs whose shape could be read, so the caller gets empty
    // vectors.
    if (r.raised) return {};
    const size_t rows[3] = {2, 2, 2}, cols[3] = {1, 4, 2};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(mxGetM(r.outputs[k].get()), rows[k]);
      EXPECT_EQ(mxGetN(r.outputs[k].get()), cols[k]);
    }
    return {valuesOf(r.outputs[0].get()), valuesOf(r.outputs[1].get()),
            valuesOf(r.outputs[2].get())};
  }

  static MexModule* module_;
};

MexModule* Chain2Linearize::module_ = nullptr;

// Output 1 is the model itself, and every derivative follows the drifting
// sweep, bit for bit, over random chains.
TEST_F(Chain2Linearize, MatchesTheModelAndTheDriftingSweepBitForBit) {
  std::mt19937_64 rng(0xc2a11e);
  for (int i = 0; i < 2000; ++i) {
    Chain2Case c = randomChain(rng);
    if (i % 4 == 0) c.state[2] = 0.5;  // drifts to the double below 0.5
    const ReferenceLinearization want = referenceLinearization(c);
    const Outputs got = run(c);
    ASSERT_TRUE(sameBits(got.qdd, want.qdd, 2)) << "point " << i;
    ASSERT_TRUE(sameBits(got.stateJacobian, want.stateJacobian, 8)) << "point " << i;
    ASSERT_TRUE(sameBits(got.torqueJacobian, want.torqueJacobian, 4)) << "point " << i;
  }
}

// Golden bits in the straight hanging pose, where the nominal point and the
// rate and torque columns need no sine (theta1 = 0, q2 = 0 exactly).  From
// tests/gateways/chain2_golden.py, an independent transcription in Python.
TEST_F(Chain2Linearize, GoldenBitsWhereNoSineDecides) {
  const Chain2Case c = {{-M_PI, 1.5, 0, -0.8}, {0.4, -0.25}, {2.1, 0.9}, {0.7, 1.3},
                            {0.05, 0.03},          9.81,         {0.2, 0.15}};
  const Outputs got = run(c);
  // Only columns 1 and 3 of the state Jacobian are fixed, elements 2, 3, 6 and 7. Columns 0 and 2
  // perturb the joint angles, which brings in sines of nonzero angles whose last bit can differ
  // between math libraries.
  const uint64_t qdd[2] = {0x3ff0f47a87ba3d04u, 0xc003797b32bcf443u};
  const uint64_t dqd1[2] = {0xbfe2d9f0a150d740u, 0x3ff2d58757af4f80u};
  const uint64_t dqd2[2] = {0x3fec404b038b8b1fu, 0xc00109a71c5370e0u};
  const uint64_t dtau[4] = {0x4007906cc9a50d0fu, 0xc0178ae92d9d0ba7u, 0xc0178ae92d9d0ba7u,
                            0x402c656bd9e08757u};
  // Stops before the indexing below if the call failed and run() returned empty vectors.
  ASSERT_EQ(got.stateJacobian.size(), 8u);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(bitsOf(got.qdd[row]), qdd[row]);
    EXPECT_EQ(bitsOf(got.stateJacobian[2 + row]), dqd1[row]);
    EXPECT_EQ(bitsOf(got.stateJacobian[6 + row]), dqd2[row]);
  }
  for (int k = 0; k < 4; ++k) EXPECT_EQ(bitsOf(got.torqueJacobian[k]), dtau[k]);
}

// Columns after a drifting component see its round-trip value.  At q2 = 0.1
// the round trip ends one double below 0.1, which moves the qd2 and tau1
// columns by about 1e-11 from a sweep that restores q2; at the zero state
// nothing drifts.
TEST_F(Chain2Linearize, DriftOfThePerturbedComponentIsKept) {
  // This is the round trip of the sweep: add the step, take off twice the step, add it back. If it
  // restored 0.1 exactly, the first case would have no drift to find.
  EXPECT_EQ(1e-05 + ((0.1 + 1e-05) - 2e-05), nextafter(0.1, 0.0));
  const struct {
    const char* name;
    Chain2Case c;
    std::vector<int> driftedColumns;  // 0..3 state, 4..5 torques
  } cases[] = {
      {"q2 = 0.1", unitChain(0, 0, 0.1, 0), {3, 4}},
      {"zero state", unitChain(0, 0, 0, 0), {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const Outputs got = run(tc.c);
    // The flag selects the reference that restores each component, so a column that differs from
    // it shows the drift. The nominal accelerations involve no perturbation and must still agree
    // bit for bit.
    const ReferenceLinearization reset = referenceLinearization(tc.c, true);
    ASSERT_TRUE(sameBits(got.qdd, reset.qdd, 2));
    for (int k = 0; k < 6; ++k) {
      const double* want = k < 4 ? &reset.stateJacobian[2 * k] : &reset.torqueJacobian[2 * (k - 4)];
      const double* have = k < 4 ? &got.stateJacobian[2 * k] : &got.torqueJacobian[2 * (k - 4)];
      bool drifted = false;
      // Column 5 also comes after q2 but is not listed, so it is expected to match the restoring
      // sweep exactly.
      for (int d : tc.driftedColumns) drifted |= d == k;
      SCOPED_TRACE(::testing::Message() << "column " << k);
      if (!drifted) {
        EXPECT_TRUE(sameBits({have[0], have[1]}, want, 2));
        continue;
      }
      const double difference = fabs(have[0] - want[0]) + fabs(have[1] - want[1]);
      // The lower bound shows that the drift is really present, the upper one that it stays near
      // rounding size and is not a wrong derivative.
      EXPECT_GT(difference, 1e-13);
      EXPECT_LT(difference, 1e-9);
    }
  }
}

TEST_F(Chain2Linearize, SingularPointsGiveInfinitiesAndNaNs) {
  // m1 = I1 = I2 = 0, q2 = 0: the mass matrix is exactly singular, but the
  // q2 column's perturbed points are not.
  Chain2Case c = unitChain(0.3, 0.1, 0, -0.1, 1, 2);
  // With unit lengths, m2 = 1 and q2 = 0 the mass matrix becomes M11 = 1 + 0.25 + 1 = 2.25, M12 =
  // 0.25 + 0.5 = 0.75 and M22 = 0.25, so the determinant is 0.5625 - 0.5625 = 0. These fractions
  // are exact in binary, so no rounding hides the zero.
  c.masses[0] = 0;
  c.inertias[0] = c.inertias[1] = 0;
  Outputs got = run(c);
  EXPECT_EQ(got.qdd, (std::vector<double>{-kInf, kInf}));
  for (int k = 0; k < 8; ++k) {
    // Differences of equal infinities are NaN. Moving q2 by 1e-05 makes the determinant positive,
    // which leaves elements 4 and 5 finite; q2 then returns to exactly 0, so the columns after it
    // are singular again.
    const bool q2Column = k == 4 || k == 5;
    EXPECT_EQ(std::isfinite(got.stateJacobian[k]), q2Column) << k << ": " << got.stateJacobian[k];
    if (!q2Column) {
      EXPECT_TRUE(std::isnan(got.stateJacobian[k])) << k;
    }
  }
  for (double x : got.torqueJacobian) EXPECT_TRUE(std::isnan(x));

  c.masses[1] = 0;  // nothing has mass: all NaN
  got = run(c);
  for (const auto* v : {&got.qdd, &got.stateJacobian, &got.torqueJacobian})
    for (double x : *v) EXPECT_TRUE(std::isnan(x));
}

// The accelerations are affine in the torques, so output 3 is the inverse
// mass matrix up to rounding, whatever the torques.
TEST_F(Chain2Linearize, TorqueJacobianIsTheInverseMassMatrix) {
  std::mt19937_64 rng(99);
  for (int i = 0; i < 50; ++i) {
    const Chain2Case c = randomChain(rng);
    const long double l1 = c.lengths[0], r1 = l1 / 2, r2 = (long double)c.lengths[1] / 2;
    const long double m1 = c.masses[0], m2 = c.masses[1], I1 = c.inertias[0], I2 = c.inertias[1];
    const long double c2 = cosl(c.state[2]);
    const long double M11 = I1 + I2 + m1 * r1 * r1 + m2 * (l1 * l1 + r2 * r2 + 2 * l1 * r2 * c2);
    const long double M12 = I2 + m2 * (r2 * r2 + l1 * r2 * c2);
    const long double M22 = I2 + m2 * r2 * r2;
    const long double det = M11 * M22 - M12 * M12;
    const long double inverse[4] = {M22 / det, -M12 / det, -M12 / det, M11 / det};
    const Outputs got = run(c);
    // A few units in the last place of the accelerations, over 2e-05.
    const double tol = 64 * 2.2e-16 * (fabs(got.qdd[0]) + fabs(got.qdd[1]) + 10) / 2e-05;
    // With accelerations near zero the tolerance is 64 * 2.2e-16 * 10 / 2e-05, about 7e-09.
    // Dividing by twice the step magnifies rounding 50000 times, while a central difference of an
    // affine function has no truncation error.
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(got.torqueJacobian[k], (double)inverse[k], tol) << "point " << i << ", " << k;
  }
}

TEST_F(Chain2Linearize, InputsAreLeftAloneAndUnrequestedOutputsAreNotCreated) {
  const Chain2Case c = unitChain(0.5, -0.7, 0.1, 1, 0.3, -0.2);
  const ReferenceLinearization want = referenceLinearization(c);
  for (int nlhs : {0, 1, 2, 3}) {
    SCOPED_TRACE(nlhs);
    const std::vector<Array> in = inputsOf(c);
    const CallResult r = module_->call(nlhs, in);
    ASSERT_FALSE(r.raised) << r.errorMessage;
    ASSERT_EQ(r.outputs.size(), size_t(nlhs < 1 ? 1 : nlhs));
    EXPECT_TRUE(sameBits(valuesOf(r.outputs[0].get()), want.qdd, 2));
    if (nlhs >= 2) {
      EXPECT_TRUE(sameBits(valuesOf(r.outputs[1].get()), want.stateJacobian, 8));
    }
    if (nlhs >= 3) {
      EXPECT_TRUE(sameBits(valuesOf(r.outputs[2].get()), want.torqueJacobian, 4));
    }
    EXPECT_EQ(r.strayArrays, 0);
    // A second set built from the same case stands for the values before the call, so a write by
    // the module into its inputs shows as a difference.
    const std::vector<Array> fresh = inputsOf(c);
    for (size_t k = 0; k < in.size(); ++k)
      EXPECT_EQ(valuesOf(in[k].get()), valuesOf(fresh[k].get())) << "input " << k + 1;
  }
}

TEST_F(Chain2Linearize, BadCallsRaiseIdentifiedErrorsAndTheHostCarriesOn) {
  // An eighth input is refused even when it is empty. The rows that pass a scalar for the inertias
  // or the damping supply one value where two are needed.
  const std::vector<BadCall> cases = {
      {"six inputs", [](auto& in) { in.pop_back(); }, 3, "nrhs", "got 6"},
      {"eight inputs", [](auto& in) { in.push_back(realMatrix(0, 0)); }, 1, "nrhs",
       "at most 7 input arguments"},
      {"four outputs", [](auto&) {}, 4, "nlhs", "4"},
      {"char state", [](auto& in) { in[0] = charArray("abcd"); }, 1, "notDouble", "state"},
      {"single torques", [](auto& in) { in[1] = typedMatrix(mxSINGLE_CLASS, 2, 1); }, 1,
       "notDouble", "torques"},
      {"complex masses", [](auto& in) { in[2] = complexMatrix(2, 1); }, 1, "complex", "masses"},
      {"sparse lengths", [](auto& in) { in[3] = sparseMatrix(2, 1); }, 1, "sparse", "lengths"},
      {"three state values", [](auto& in) { in[0] = realMatrix(1, 3); }, 3, "tooFewElements",
       "state"},
      {"one inertia", [](auto& in) { in[4] = scalar(1); }, 3, "tooFewElements", "inertias"},
      {"empty g", [](auto& in) { in[5] = realMatrix(0, 0); }, 3, "tooFewElements", "g"},
      {"one damping value", [](auto& in) { in[6] = scalar(1); }, 3, "tooFewElements",
       "damping"},
  };
  expectBadCallsRaise(*module_, "chain2_linearize", validChain2LinearizeCall, cases);
  // A raised error is recorded inside run(), so this call checks that the module still answers
  // after the rejected ones.
  run(unitChain(0, 0, 0, 0));
}

}  // namespace
