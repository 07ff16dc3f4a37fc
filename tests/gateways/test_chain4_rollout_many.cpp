// chain4_rollout_many through the MEX host harness, on the .mexa64 file.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "chain4/chain4.h"
#include "chain4/rollout_many.h"
#include "common/rollout_schedule.h"
#include "tests/harness/bad_calls.h"
#include "tests/harness/mex_harness.h"
#include "tests/harness/valid_calls.h"
#include "tests/support/same_bits.h"

namespace {

// Checks the chain4_rollout_many module, which rolls out one chain from many start states, against
// a plain Euler loop, rounded worked values and the library's own batch function. Tests pass flat
// vectors with 8 state values and 4 torques per sample to the fixture's run, which builds the call
// through inputs and returns the output column. That column holds one block per sample, 4
// accelerations or 12 state-mode values, so sample j starts at j times the block size. The chain
// itself is fixed by the constants below.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Angle and rate alternate for each of the four joints, the layout that a column of the states
// input uses.
const std::vector<double> kState = {0.3, 1, 0.2, 2, 0.1, 3, -0.4, 4};
const std::vector<double> kTorques = {1, -1, 0.5, 0};
// The chain's constants are written out again as literals in inputs; change both together, or the
// module and the reference work on different chains.
const double kMasses[4] = {4, 3, 2, 1};
const double kLengths[4] = {2, 2, 2, 2};
const double kInertias[4] = {1, 2, 3, 4};
const double kGravity = 10;
const double kDamping[4] = {1, 2, 3, 4};
// Holds pointers, so the arrays above must outlive it.
const chain4::ChainParameters kParameters = {kMasses, kLengths, kInertias, &kGravity, kDamping};

// Inputs in call order; states and torques hold one column per sample.
std::vector<Array> inputs(const std::vector<double>& states, const std::vector<double>& torques,
                          double T, double dt) {
  std::vector<Array> in;
  // The column count is the number of samples. Empty vectors give 8x0 and 4x0 matrices, a valid
  // call without samples.
  in.push_back(realMatrix(8, states.size() / 8, states));
  in.push_back(realMatrix(4, torques.size() / 4, torques));
  in.push_back(scalar(T));
  in.push_back(row({4, 3, 2, 1}));
  in.push_back(row({2, 2, 2, 2}));
  in.push_back(row({1, 2, 3, 4}));
  in.push_back(scalar(kGravity));
  in.push_back(row({1, 2, 3, 4}));
  in.push_back(scalar(dt));
  return in;
}

// A plain Euler rollout of one sample on the forward model's own entry:
// theta1 carried, angles advanced with the rates from the sub-step's start.
std::vector<double> referenceRollout(const double* x, const double* tau, int nsteps,
                                     bool accelerationMode, double dt) {
  double angles[4] = {common::kPi + x[0], x[2], x[4], x[6]};
  double rates[4] = {x[1], x[3], x[5], x[7]};
  // NaN stays in place when nsteps is 0, which is the result expected for values that no sub-step
  // computed.
  double qdd[4] = {kNan, kNan, kNan, kNan}, h[4] = {kNan, kNan, kNan, kNan};
  for (int step = 0; step < nsteps; ++step) {
    forwardModelQuadLink(angles, rates, tau, kParameters, qdd, h);
    for (int k = 0; k < 4; ++k) {
      // The angle has to move before its rate is updated, otherwise it would use the new rate.
      // With angle 0.3, rate 1, dt = 2 and acceleration 12.1, the angle becomes 0.3 + 2 * 1 = 2.3
      // and the rate 1 + 2 * 12.1 = 25.2.
      angles[k] = angles[k] + dt * rates[k];
      rates[k] = rates[k] + dt * qdd[k];
    }
  }
  if (accelerationMode) return {qdd[0], qdd[1], qdd[2], qdd[3]};
  // h dates from the start of the last sub-step, so the passive torques belong to that point and
  // not to the final state returned beside them.
  return {angles[0] - common::kPi, rates[0], angles[1], rates[1], angles[2], rates[2],
          angles[3], rates[3], -h[0], -h[1], -h[2], -h[3]};
}

// Equal, or both NaN.  (A passive torque -h and (-d qd) - n differ at most
// in the sign of a zero.)
bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The size check is fatal because the loop indexes want by the positions of got.
void expectSameValues(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_TRUE(sameValue(got[i], want[i])) << "element " << i << ": " << got[i] << " vs "
                                             << want[i];
}

// Holds one module for the whole suite. run returns an empty vector after a raised error, so the
// caller's size checks fail too and outputs[0] is left unread.
class Chain4RolloutMany : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = new MexModule("chain4_rollout_many"); }
  static void TearDownTestSuite() { delete module_; }

  static std::vector<double> run(const std::vector<double>& states,
                                 const std::vector<double>& torques, double T, double dt) {
    const CallResult r = module_->call(1, inputs(states, torques, T, dt));
    EXPECT_FALSE(r.raised) << r.errorId << ": " << r.errorMessage;
    if (r.raised) return {};
    EXPECT_EQ(mxGetN(r.outputs[0].get()), 1u);
    EXPECT_EQ(r.strayArrays, 0);
    return valuesOf(r.outputs[0].get());
  }

  static MexModule* module_;
};

MexModule* Chain4RolloutMany::module_ = nullptr;

TEST_F(Chain4RolloutMany, WorkedExamples) {
  const struct { double T, dt; std::vector<double> out; } cases[] = {
      {1, 1, {12.1, -19.1, -4.69, 17.8}},
      {2, 2, {2.3, 25.2, 4.2, -36.1, 6.1, -6.37, 7.6, 39.5, 124, -24.1, -38.3, 19.5}},
      {0.02, 0.01,
       {0.321, 1.25, 0.238, 1.62, 0.160, 2.90, -0.318, 4.34, 177, -1.17, -36.7, 14.6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.T);
    const std::vector<double> out = run(kState, kTorques, c.T, c.dt);
    ASSERT_EQ(out.size(), c.out.size());
    // The expected values carry three significant digits. Rounding to three digits is off by at
    // most 0.005 in 1.00, or 0.5 percent, and 0.0051 leaves a little room above that.
    for (size_t i = 0; i < out.size(); ++i)
      EXPECT_NEAR(out[i], c.out[i], 0.0051 * std::fabs(c.out[i])) << i;
  }
  // One state-mode sub-step: the passive torques are minus the bias vector
  // at the input state.
  double M[16], h[4];
  inverseModelQuadLink(kState.data(), kParameters, M, h);
  // 2 / 2 is one sub-step, and T = 2 selects state mode, so h is evaluated at the input state and
  // can be compared exactly.
  const std::vector<double> out = run(kState, kTorques, 2, 2);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(out[8 + k], -h[k]);
}

TEST_F(Chain4RolloutMany, StepCountAndModeFollowTAndDt) {
  // Halves round away from zero: 2.5 gives 3, where rounding to even would give 2. 0.95 / 0.1
  // falls just below 9.5 in doubles and gives 9. A negative ratio such as -1 / 0.5, a NaN or a
  // division by zero gives no sub-step.
  const struct { double T, dt; int steps; bool acceleration; } cases[] = {
      {1, 1, 1, true},          {2, 2, 1, false},       {0.02, 0.01, 2, false},
      {2.5, 1, 3, false},       {1.5, 1, 2, false},     {0.95, 0.1, 9, false},
      {1.001, 0.5, 2, true},    {0.999, 0.5, 2, false}, {1, 0.25, 4, true},
      {-0.5, -0.1, 5, false},   {kNan, 1, 0, false},    {0, 0, 0, false},
      {1, 0, 0, true},          {1, 3, 0, true},        {0.3, 1, 0, false},
      {-1, 0.5, 0, false},
  };
  // Two samples, so that a carry-over between samples would show too.
  std::vector<double> states = kState, torques = kTorques;
  const std::vector<double> second = {-2.1, -0.5, 1.2, 0.7, -0.6, 0, 2.5, -1.5};
  states.insert(states.end(), second.begin(), second.end());
  torques.insert(torques.end(), {0, 3, -2, 1});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "T = " << c.T << ", dt = " << c.dt);
    std::vector<double> want;
    // Each sample is rolled out alone from its own 8 state values and 4 torques, and the blocks
    // are joined in column order.
    for (int j = 0; j < 2; ++j) {
      const std::vector<double> block =
          referenceRollout(&states[8 * j], &torques[4 * j], c.steps, c.acceleration, c.dt);
      want.insert(want.end(), block.begin(), block.end());
    }
    expectSameValues(run(states, torques, c.T, c.dt), want);
  }
  // T = 1, dt = 0.25 returns the 4th sub-step's accelerations, not the first.
  EXPECT_NE(run(kState, kTorques, 1, 0.25), run(kState, kTorques, 1, 1));
  // Negative T and dt integrate backwards: the first angle falls (qd1 = 1).
  EXPECT_LT(run(kState, kTorques, -0.5, -0.1)[0], 0.3 - 0.4);
}

TEST_F(Chain4RolloutMany, WithoutSubStepsTheStateComesBackAndNothingElseIsComputed) {
  // 0.3 goes through pi + q1 and back: three units in the last place lower.
  const double q1 = nextafter(nextafter(nextafter(0.3, 0.0), 0.0), 0.0);
  // Four ways to no sub-step in state mode: a ratio that rounds to 0, 0 / 0, a negative ratio and
  // a NaN T.
  for (double T : {0.3, 0.0, -2.0, kNan}) {
    SCOPED_TRACE(T);
    const std::vector<double> out = run(kState, kTorques, T, T == 0 ? 0.0 : 1.0);
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[0], q1);
    // These values do not pass through pi, so they come back exact.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(out[i], kState[i]);
    for (int i = 8; i < 12; ++i) EXPECT_TRUE(std::isnan(out[i]));  // no passive torque
  }
  // 1 / 3 rounds to 0 and 1 / 0 is infinite; both leave the accelerations uncomputed.
  for (double dt : {3.0, 0.0}) {
    const std::vector<double> out = run(kState, kTorques, 1, dt);
    ASSERT_EQ(out.size(), 4u);
    for (double a : out) EXPECT_TRUE(std::isnan(a));
  }
}

TEST_F(Chain4RolloutMany, NoSamplesGiveAnEmptyColumnInEitherMode) {
  // T = 1 is acceleration mode and T = 2 state mode. The module is called directly because the
  // shape matters here: 0x1, not 0x0.
  for (double T : {1.0, 2.0}) {
    const CallResult r = module_->call(1, inputs({}, {}, T, 0.5));
    ASSERT_FALSE(r.raised) << r.errorMessage;
    EXPECT_EQ(mxGetM(r.outputs[0].get()), 0u);
    EXPECT_EQ(mxGetN(r.outputs[0].get()), 1u);
  }
}

TEST_F(Chain4RolloutMany, SamplesAreIndependentAndPermuteWithTheirColumns) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> u(-3, 3);
  const int n = 6;
  std::vector<double> states(8 * n), torques(4 * n);
  for (double& v : states) v = u(rng);
  for (double& v : torques) v = 10 * u(rng);
  // Element 4 of sample 3 is its third angle.
  states[8 * 3 + 4] = kNan;  // one sample's NaN stays its own
  // order[j] names the original sample placed in column j, so column 0 of the permuted batch holds
  // sample 4.
  const int order[n] = {4, 1, 5, 0, 3, 2};
  std::vector<double> permStates, permTorques;
  for (int j : order) {
    permStates.insert(permStates.end(), &states[8 * j], &states[8 * j + 8]);
    permTorques.insert(permTorques.end(), &torques[4 * j], &torques[4 * j + 4]);
  }
  for (const auto& [T, dt] : std::vector<std::pair<double, double>>{{1, 0.1}, {0.2, 0.01}}) {
    SCOPED_TRACE(T);
    const std::vector<double> all = run(states, torques, T, dt);
    const std::vector<double> permuted = run(permStates, permTorques, T, dt);
    // Works out to 4 or 12 values per sample, depending on the mode that T selects.
    const size_t size = all.size() / n;
    for (int j = 0; j < n; ++j) {
      const std::vector<double> alone =
          run(std::vector<double>(&states[8 * j], &states[8 * j + 8]),
              std::vector<double>(&torques[4 * j], &torques[4 * j + 4]), T, dt);
      ASSERT_EQ(alone.size(), size);
      // Compares bytes because the NaN sample would not equal itself under ==.
      EXPECT_EQ(memcmp(&all[size * j], alone.data(), size * sizeof(double)), 0) << j;
      EXPECT_EQ(memcmp(&permuted[size * j], &all[size * order[j]], size * sizeof(double)), 0);
      // Element 1 is an acceleration in one mode and a rate in the other. It must be NaN for
      // sample 3, showing that the NaN takes effect, and for no other sample.
      EXPECT_EQ(std::isnan(all[size * j + 1]), j == 3);
    }
  }
}

// The module advances samples several at a time where the CPU allows; a
// batch that fills many lane groups and ends in a tail, with NaN and
// infinite samples among finite ones, gets the scalar loop's bits.
TEST_F(Chain4RolloutMany, ABatchGetsTheBitsOfTheScalarLoop) {
  std::mt19937_64 rng(10);
  std::uniform_real_distribution<double> u(-3, 3);
  // 1003 leaves a remainder of 3 for groups of 4 or 8, so the batch does end in a tail.
  const int n = 1003;
  std::vector<double> states(8 * n), torques(4 * n);
  for (double& v : states) v = u(rng);
  for (double& v : torques) v = 10 * u(rng);
  // Marks samples 5, 102, 199 and so on. The step of 97 moves the marked element on by one each
  // time, so all eight get a turn. Odd samples get NaN in a rate, even ones infinity in an angle.
  for (int j = 5; j < n; j += 97) states[8 * j + j % 8] = j % 2 ? kNan : HUGE_VAL;
  for (const auto& [T, dt] : std::vector<std::pair<double, double>>{{1, 0.1}, {0.2, 0.01}}) {
    SCOPED_TRACE(T);
    // Mode and step count come from the shared schedule functions here, so this test is about the
    // batch arithmetic; the tables above pin the schedule itself.
    const bool acc = common::rolloutAccelerationMode(T);
    std::vector<double> want((acc ? 4 : 12) * n);
    chain4::rolloutMany(n, states.data(), torques.data(), common::rolloutStepCount(T, dt), acc,
                        dt, kParameters, want.data());
    EXPECT_TRUE(sameBits(run(states, torques, T, dt), want));
  }
}

// N is the column count of input 1, so a sample passed as a 1x8 row reads as eight samples with
// one value each. 178956970 * 12 = 2147483640 still fits a signed 32-bit int, and one more column
// gives 2147483652, which does not. Matrices with 0 rows reach these sizes without storage, and
// the tooLarge case shows that the batch limit is checked before the missing elements.
TEST_F(Chain4RolloutMany, BadCallsRaiseIdentifiedErrorsAndTheHostCarriesOn) {
  // Three samples.
  const std::vector<BadCall> cases = {
      {"eight inputs", [](auto& in) { in.pop_back(); }, 1, "nrhs", "got 8"},
      {"ten inputs", [](auto& in) { in.push_back(scalar(8)); }, 1, "nrhs",
       "at most 9 input arguments"},
      {"two outputs", [](auto&) {}, 2, "nlhs", "2"},
      {"char states", [](auto& in) { in[0] = charArray("abcdefgh"); }, 1, "notDouble",
       "states"},
      {"int8 torques", [](auto& in) { in[1] = typedMatrix(mxINT8_CLASS, 4, 3); }, 1,
       "notDouble", "torques"},
      {"single dt", [](auto& in) { in[8] = typedMatrix(mxSINGLE_CLASS, 1, 1); }, 1,
       "notDouble", "dt"},
      {"complex T", [](auto& in) { in[2] = complexMatrix(1, 1); }, 1, "complex", "T"},
      {"complex states", [](auto& in) { in[0] = complexMatrix(8, 3); }, 1, "complex",
       "states"},
      {"sparse masses", [](auto& in) { in[3] = sparseMatrix(4, 1); }, 1, "sparse", "masses"},
      {"seven state rows", [](auto& in) { in[0] = realMatrix(7, 3); }, 1, "tooFewElements",
       "8 per column of input 1 (N = 3)"},
      {"one sample as a row", [](auto& in) { in[0] = realMatrix(1, 8); }, 1,
       "tooFewElements", "(N = 8)"},
      {"torques for two samples", [](auto& in) { in[1] = realMatrix(4, 2); }, 1,
       "tooFewElements", "4 per column of input 1 (N = 3)"},
      {"three masses", [](auto& in) { in[3] = realMatrix(3, 1); }, 1, "tooFewElements",
       "masses"},
      {"three lengths", [](auto& in) { in[4] = realMatrix(1, 3); }, 1, "tooFewElements",
       "lengths"},
      {"three inertias", [](auto& in) { in[5] = realMatrix(1, 3); }, 1, "tooFewElements",
       "inertias"},
      {"empty g", [](auto& in) { in[6] = realMatrix(0, 0); }, 1, "tooFewElements", "g"},
      {"three damping values", [](auto& in) { in[7] = realMatrix(3, 1); }, 1,
       "tooFewElements", "damping"},
      {"empty dt", [](auto& in) { in[8] = realMatrix(1, 0); }, 1, "tooFewElements", "dt"},
      // 12 output values per sample must fit a 32-bit signed int.
      {"batch too large", [](auto& in) { in[0] = realMatrix(0, 178956971); }, 1, "tooLarge",
       "at most 178956970 columns"},
      {"largest batch, no data", [](auto& in) { in[0] = realMatrix(0, 178956970); }, 1,
       "tooFewElements", "(N = 178956970)"},
  };
  expectBadCallsRaise(*module_, "chain4_rollout_many", validChain4RolloutManyCall, cases);
  // A good state-mode call after the errors must still return the 12 values of one sample.
  EXPECT_EQ(run(kState, kTorques, 2, 2).size(), 12u);
}

}  // namespace
