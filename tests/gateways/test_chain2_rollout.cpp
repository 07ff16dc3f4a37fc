// chain2_rollout through the MEX host harness, on the .mexa64 file.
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

// Checks the chain2_rollout module against a reference rollout, stored bit patterns and the
// chain2_linearize module, comparing results bit for bit. A test starts from a Chain2Case, turns
// it into the eleven positional inputs with inputsOf and hands them to the fixture's run, which
// returns the module's output as a flat vector. expectedOutput lays a ReferenceRollout out the
// same way, so the two vectors compare directly. The suite shares one loaded module, so the tests
// also exercise repeated calls on it.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// A chain pushed out of its hanging pose: the state, torques and
// parameters of the shared valid call.
Chain2Case exampleChain() {
  const std::vector<Array> in = validChain2RolloutCall();
  Chain2Case c;
  // Copies the first n values of the input at a zero-based position; that input must hold at least
  // n values, since v is indexed without a range check.
  const auto take = [&](int position, double* into, size_t n) {
    const std::vector<double> v = valuesOf(in[position].get());
    for (size_t k = 0; k < n; ++k) into[k] = v[k];
  };
  take(0, c.state, 4);
  take(1, c.torques, 2);
  // Position 2 is skipped because it holds T, which belongs to the call and not to the chain; dt,
  // limits and gains from position 8 on are left out for the same reason.
  take(3, c.masses, 2);
  take(4, c.lengths, 2);
  take(5, c.inertias, 2);
  take(6, &c.g, 1);
  take(7, c.damping, 2);
  return c;
}

// Both bands narrow enough to be left within a few sub-steps.
const std::vector<double> kLimits = valuesOf(validChain2RolloutCall()[9].get());
// Positions here count from 0, while the module's messages count from 1: element 10 is reported as
// Input 11.
const std::vector<double> kGains = valuesOf(validChain2RolloutCall()[10].get());

// Builds the inputs in call order, mixing row and column shapes because the module reads by
// element and not by orientation. A pair such as {c.state, c.state + 4} is an iterator range, so
// it gives four values and not two. limits and gains are taken by value and moved in, so the
// returned list owns them.
std::vector<Array> inputsOf(const Chain2Case& c, double T, double dt, Array limits,
                            Array gains) {
  std::vector<Array> in;
  in.push_back(realMatrix(4, 1, {c.state, c.state + 4}));
  in.push_back(realMatrix(2, 1, {c.torques, c.torques + 2}));
  in.push_back(scalar(T));
  in.push_back(realMatrix(1, 2, {c.masses, c.masses + 2}));
  in.push_back(realMatrix(1, 2, {c.lengths, c.lengths + 2}));
  in.push_back(realMatrix(2, 1, {c.inertias, c.inertias + 2}));
  in.push_back(scalar(c.g));
  in.push_back(realMatrix(1, 2, {c.damping, c.damping + 2}));
  in.push_back(scalar(dt));
  in.push_back(std::move(limits));
  in.push_back(std::move(gains));
  return in;
}

// Switches the joint limits off: a 0x0 limits array has no row and a 0x0 gains array has no
// column.
std::vector<Array> inputsOf(const Chain2Case& c, double T, double dt) {
  return inputsOf(c, T, dt, realMatrix(0, 0), realMatrix(0, 0));
}

// What the module must return for `nsteps` sub-steps in the given mode.
std::vector<double> expectedOutput(const ReferenceRollout& r, bool accelerationMode) {
  // Acceleration mode gives two values, those of the last sub-step; state mode gives the four
  // state values followed by two zeros.
  if (accelerationMode) return {r.qdd[0], r.qdd[1]};
  return {r.state[0], r.state[1], r.state[2], r.state[3], 0, 0};
}

// Owns the module through a static pointer, since the suite's set-up and tear-down are static and
// run once around all its tests. run reports a raised error as a non-fatal failure and returns an
// empty vector, so that outputs[0] is not read after a failed call.
class Chain2Rollout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = new MexModule("chain2_rollout"); }
  static void TearDownTestSuite() { delete module_; }

  static std::vector<double> run(const std::vector<Array>& in) {
    const CallResult r = module_->call(1, in);
    EXPECT_FALSE(r.raised) << r.errorId << ": " << r.errorMessage;
    EXPECT_EQ(r.strayArrays, 0);
    if (r.raised) return {};
    // The result is a single column in both modes, so its length alone tells two accelerations
    // from six state-mode values.
    EXPECT_EQ(mxGetN(r.outputs[0].get()), 1u);
    return valuesOf(r.outputs[0].get());
  }

  static MexModule* module_;
};

MexModule* Chain2Rollout::module_ = nullptr;

// Random chains, step counts and modes, limits on and off (bounds of either
// sign), against the rollout written out again on the pinned model.
TEST_F(Chain2Rollout, FollowsTheLimitedEulerRolloutBitForBit) {
  // The fixed seed repeats the same points on each run. Chains and limits draw from one generator,
  // so an added draw changes every later point.
  std::mt19937_64 rng(0x2011);
  for (int i = 0; i < 400; ++i) {
    const Chain2Case c = randomChain(rng);
    // Runs from 0 to 36. Point 37 is a state-mode point with 0 sub-steps, so the empty rollout is
    // covered too.
    const int nsteps = i % 37;
    const double dt = (i % 3 == 0) ? 0.01 : 0.002;
    const bool accelerationMode = i % 2 == 0;
    // T = 1 selects acceleration mode and leaves the count to dt: 100 sub-steps for 0.01, 500 for
    // 0.002. In state mode T is at most 36 * 0.01 = 0.36, too far from 1 to switch the mode, and
    // rounding T / dt gives nsteps back although the product is inexact.
    const double T = accelerationMode ? 1 : nsteps * dt;
    const int steps = accelerationMode ? int(round(1 / dt)) : nsteps;
    // Drawn even when the limits are off, so the random sequence does not depend on limitsOn.
    std::vector<double> L(4), K(4);
    for (int k = 0; k < 4; ++k) {
      L[k] = std::uniform_real_distribution<double>(-1, 2)(rng);
      K[k] = std::uniform_real_distribution<double>(0, 20)(rng);
    }
    // With the mode taken from i % 2, the four remainders of i by 4 cover both modes with limits
    // on and off.
    const bool limitsOn = i % 4 < 2;
    SCOPED_TRACE(::testing::Message() << "point " << i << ", " << steps << " steps");
    const std::vector<Array> in =
        limitsOn ? inputsOf(c, T, dt, realMatrix(4, 1, L), realMatrix(1, 4, K))
                 : inputsOf(c, T, dt);
    const ReferenceRollout want = limitsOn ? referenceRollout(c, steps, dt, L.data(), K.data())
                                           : referenceRollout(c, steps, dt);
    ASSERT_TRUE(sameBits(run(in), expectedOutput(want, accelerationMode)));
  }
}

// From rest in the hanging pose two sub-steps need no sine.  Golden bits
// from tests/gateways/chain2_golden.py, an independent Python transcription.
TEST_F(Chain2Rollout, GoldenBitsWhereNoSineDecides) {
  // The state is q1, its rate, q2, its rate. pi + q1 is exactly 0 and both rates are 0, so the
  // first sub-step moves the rates but not the angles, and the second still evaluates the model at
  // zero angles.
  const Chain2Case c = {{-M_PI, 0, 0, 0}, {0.7, -0.3}, {2.1, 0.9}, {0.7, 1.3},
                            {0.05, 0.03},     9.81,        {0.2, 0.15}};
  const struct {
    const char* name;
    double T, dt;
    bool limits;  // (-0.5, 0.2, -0.25, -0.1): negative bounds, both terms on each joint
    // Backwards gives the same two angles as state mode because the angle change is dt * (dt *
    // qdd), where the sign of dt cancels; the rates do differ. The negative bounds also show up in
    // the rates alone.
    std::vector<uint64_t> bits;
  } cases[] = {
      {"acceleration mode", 1, 0.5, false, {0xbfeff57f3faa6221u, 0x40065ead3b556f09u}},
      {"state mode", 0.2, 0.1, false,
       {0xc008d397e37a2522u, 0x3fe5685674fce940u, 0xbfb573838aea3ca4u, 0xbff73ce2d0f22ddbu, 0,
        0}},
      {"backwards", -0.2, -0.1, false,
       {0xc008d397e37a2522u, 0xbfeb95d009481061u, 0xbfb573838aea3ca4u, 0x3ffe63e60a5769bdu, 0,
        0}},
      {"negative bounds", 0.2, 0.1, true,
       {0xc008d397e37a2522u, 0x3fbdd9b17540b974u, 0xbfb573838aea3ca4u, 0xbfc7b4dc3a90b2c0u, 0,
        0}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::vector<Array> in =
        tc.limits ? inputsOf(c, tc.T, tc.dt, column({-0.5, 0.2, -0.25, -0.1}),
                             column({3, 0.7, 2, 0.4}))
                  : inputsOf(c, tc.T, tc.dt);
    std::vector<double> want;
    // Stored as bit patterns so that no decimal conversion can shift the last place.
    for (uint64_t b : tc.bits) want.push_back(fromBits(b));
    EXPECT_TRUE(sameBits(run(in), want));
  }
}

// T = 1 and dt = 1 give round(1 / 1) = 1 sub-step in acceleration mode, so the rollout returns the
// accelerations at the input state, the quantity chain2_linearize gives as its first output.
TEST_F(Chain2Rollout, OneUnitStepEqualsTheLinearizationsAccelerations) {
  const MexModule linearize("chain2_linearize");
  std::mt19937_64 rng(5);
  for (int i = 0; i < 20; ++i) {
    const Chain2Case c = randomChain(rng);
    std::vector<Array> in = inputsOf(c, 1, 1);
    const std::vector<double> got = run(in);
    // The tail goes first: erasing T before it would move dt from position 8 to 7. Seven inputs
    // remain, from state to damping without T.
    in.erase(in.begin() + 8, in.end());  // drop dt, limits, gains
    in.erase(in.begin() + 2);            // and T
    const CallResult r = linearize.call(1, in);
    ASSERT_FALSE(r.raised) << r.errorMessage;
    EXPECT_TRUE(sameBits(got, valuesOf(r.outputs[0].get()))) << "point " << i;
  }
}

// Step count round(T / dt) and mode (T within 0.001 of 1), seen in the
// result; with no sub-step, the input state back (through pi + q1 and
// back) or NaN accelerations.
TEST_F(Chain2Rollout, StepCountAndModeFollowTAndDt) {
  const Chain2Case c = exampleChain();
  // Halves round away from zero: 0.25 / 0.1 = 2.5 gives 3 and 1 / 2 gives 1. A NaN T or a zero dt
  // gives no sub-step. In doubles 1.001 - 1 falls just below 0.001 and 1 - 0.999 just above it,
  // which is why 1.001 is acceleration mode and 0.999 is state mode.
  const struct {
    double T, dt;
    int steps;
    bool accelerationMode;
  } cases[] = {
      {1, 1, 1, true},        {1, 2, 1, true},         {0.25, 0.1, 3, false},
      {1, 0.01, 100, true},   {1.001, 1.001, 1, true}, {0.999, 0.999, 1, false},
      {0.5, 2, 0, false},     {0.5, 0, 0, false},      {kNan, 0.1, 0, false},
      {-0.3, -0.1, 3, false}, {1, 3, 0, true},         {1, 0, 0, true},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(::testing::Message() << "T = " << tc.T << ", dt = " << tc.dt);
    const std::vector<double> got = run(inputsOf(c, tc.T, tc.dt));
    // The reference gets the step count from the table, so the rounding of T / dt is left to the
    // module alone.
    EXPECT_TRUE(sameBits(got, expectedOutput(referenceRollout(c, tc.steps, tc.dt),
                                             tc.accelerationMode)));
    // Asks for NaN outright, as agreement with the reference would not show what both of them
    // hold.
    if (tc.steps == 0 && tc.accelerationMode) {
      EXPECT_TRUE(std::isnan(got[0]) && std::isnan(got[1]));
    }
  }
  // The last sub-step's accelerations, not the first's.
  EXPECT_FALSE(sameBits(run(inputsOf(c, 1, 0.01)),
                        expectedOutput(referenceRollout(c, 1, 0.01), true)));

  Chain2Case rest = c;
  rest.state[0] = 0.3;
  // pi + 0.3 lies between 2 and 4, where doubles are eight times as far apart as near 0.3. The sum
  // drops low bits that the subtraction cannot restore, which leaves the angle three units lower.
  // The other state values skip this detour and come back exact.
  const double threeBelow = nextafter(nextafter(nextafter(0.3, 0.0), 0.0), 0.0);
  EXPECT_TRUE(sameBits(run(inputsOf(rest, 0.5, 2)), {threeBelow, 0.6, 0.35, -0.4, 0, 0}));
}

// Limits act only when input 10 has a row and input 11 a column; their data
// are then read in column-major order, whatever the shape.
TEST_F(Chain2Rollout, LimitsAreOnExactlyWhenLimitsHaveARowAndGainsAColumn) {
  const Chain2Case c = exampleChain();
  const double T = 0.3, dt = 0.01;
  // 0.3 / 0.01 rounds to 30 sub-steps.
  const std::vector<double> off = expectedOutput(referenceRollout(c, 30, dt), false);
  const std::vector<double> on =
      expectedOutput(referenceRollout(c, 30, dt, kLimits.data(), kGains.data()), false);
  // If the limits never acted on this chain, on and off would be equal and the cases below could
  // not tell the two settings apart.
  ASSERT_FALSE(sameBits(on, off));
  const struct {
    const char* name;
    // Functions instead of arrays, because inputsOf takes over the arrays it is given. The 1x5
    // case writes the four gains out by hand, so they must follow any change to the shared valid
    // call; its fifth value is NaN and would spoil the result if it were read.
    std::function<Array()> limits, gains;
    bool limitsOn;
  } cases[] = {
      {"0x0, 0x0", [] { return realMatrix(0, 0); }, [] { return realMatrix(0, 0); }, false},
      {"0x0 limits", [] { return realMatrix(0, 0); }, [] { return realMatrix(4, 1, kGains); },
       false},
      {"0x0 gains", [] { return realMatrix(4, 1, kLimits); }, [] { return realMatrix(0, 0); },
       false},
      {"4x0 gains", [] { return realMatrix(4, 1, kLimits); }, [] { return realMatrix(4, 0); },
       false},
      {"0x4 limits", [] { return realMatrix(0, 4); }, [] { return realMatrix(4, 1, kGains); },
       false},
      {"4x1, 4x1", [] { return realMatrix(4, 1, kLimits); },
       [] { return realMatrix(4, 1, kGains); }, true},
      {"1x4, 1x4", [] { return realMatrix(1, 4, kLimits); },
       [] { return realMatrix(1, 4, kGains); }, true},
      {"2x2, 1x5", [] { return realMatrix(2, 2, kLimits); },
       [] { return realMatrix(1, 5, {30, 0.7, 20, 0.4, kNan}); }, true},
      // A dimension beyond 2^31 in an empty input counts as it is.
      {"0x2^31 limits", [] { return numericArray({0, size_t{1} << 31}); },
       [] { return realMatrix(4, 1, kGains); }, false},
      {"2^31x0 gains", [] { return realMatrix(4, 1, kLimits); },
       [] { return numericArray({size_t{1} << 31, 0}); }, false},
      {"2^31x0 limits, 0x0 gains", [] { return numericArray({size_t{1} << 31, 0}); },
       [] { return realMatrix(0, 0); }, false},
      {"0x0 limits, 0x2^31 gains", [] { return realMatrix(0, 0); },
       [] { return numericArray({0, size_t{1} << 31}); }, false},
  };
  // The 2^31 cases matter because that size does not fit a signed 32-bit int: a narrowed dimension
  // would turn negative and could fail a test for being above zero.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_TRUE(sameBits(run(inputsOf(c, T, dt, tc.limits(), tc.gains())),
                         tc.limitsOn ? on : off));
  }
}

// Within the bands (bounds included) no limit torque is added.
TEST_F(Chain2Rollout, InsideTheBandsLimitsChangeNothing) {
  Chain2Case c = exampleChain();
  c.state[0] = -M_PI;  // theta1 = 0
  c.state[1] = 0;
  c.state[3] = 0;
  // 0.35 is the second angle of exampleChain and must stay equal to it, or the state no longer
  // sits on the bound.
  const double theta1Bound = 0, q2Bound = 0.35;  // the state sits on both bounds
  const std::vector<double> off = run(inputsOf(c, 1, 1));
  // Gains of 100 make even a small limit torque visible in the accelerations.
  EXPECT_TRUE(sameBits(run(inputsOf(c, 1, 1, column({theta1Bound, 5, q2Bound, -5}),
                                    column({100, 100, 100, 100}))),
                       off));
  // Here the bands must hold over a whole path of 0.5 / 0.01 = 50 sub-steps, not just at the input
  // state.
  const std::vector<double> wideOff = run(inputsOf(c, 0.5, 0.01));
  EXPECT_TRUE(sameBits(run(inputsOf(c, 0.5, 0.01, column({10, 5, 10, -5}), column({1, 2, 3, 4}))),
                       wideOff));
}

// A MEX function receives the caller's own arrays, so a write to an input would change the
// caller's variables. The inputs are compared after the call with a second set built the same way.
TEST_F(Chain2Rollout, InputsAreLeftAlone) {
  const Chain2Case c = exampleChain();
  const std::vector<Array> in =
      inputsOf(c, 0.3, 0.01, realMatrix(4, 1, kLimits), realMatrix(4, 1, kGains));
  run(in);
  const std::vector<Array> fresh =
      inputsOf(c, 0.3, 0.01, realMatrix(4, 1, kLimits), realMatrix(4, 1, kGains));
  for (size_t k = 0; k < in.size(); ++k)
    EXPECT_EQ(valuesOf(in[k].get()), valuesOf(fresh[k].get())) << "input " << k + 1;
}

TEST_F(Chain2Rollout, BadCallsRaiseIdentifiedErrorsAndTheHostCarriesOn) {
  // Each entry holds a name, an edit applied to a valid call, the number of outputs asked for, and
  // the expected error identifier and message text. A 4x0 limits array still has rows, so with
  // gains present the limits count as on and the missing elements are an error, whereas 0x4 limits
  // would switch them off.
  const std::vector<BadCall> cases = {
      {"ten inputs", [](auto& in) { in.pop_back(); }, 1, "nrhs", "got 10"},
      {"twelve inputs", [](auto& in) { in.push_back(charArray("extra")); }, 1, "nrhs",
       "at most 11 input arguments"},
      {"two outputs", [](auto&) {}, 2, "nlhs", "2"},
      {"char state", [](auto& in) { in[0] = charArray("abcd"); }, 1, "notDouble", "state"},
      {"three state values", [](auto& in) { in[0] = realMatrix(3, 1); }, 1, "tooFewElements",
       "state"},
      {"one torque", [](auto& in) { in[1] = scalar(1); }, 1, "tooFewElements", "torques"},
      {"empty T", [](auto& in) { in[2] = realMatrix(0, 0); }, 1, "tooFewElements", "T"},
      {"complex masses", [](auto& in) { in[3] = complexMatrix(2, 1); }, 1, "complex", "masses"},
      {"sparse lengths", [](auto& in) { in[4] = sparseMatrix(2, 1); }, 1, "sparse", "lengths"},
      {"int32 inertias", [](auto& in) { in[5] = typedMatrix(mxINT32_CLASS, 2, 1); }, 1,
       "notDouble", "inertias"},
      {"empty g", [](auto& in) { in[6] = realMatrix(0, 0); }, 1, "tooFewElements", "g"},
      {"one damping value", [](auto& in) { in[7] = scalar(1); }, 1, "tooFewElements",
       "damping"},
      {"single dt", [](auto& in) { in[8] = typedMatrix(mxSINGLE_CLASS, 1, 1); }, 1,
       "notDouble", "dt"},
      {"char limits", [](auto& in) { in[9] = charArray("abcd"); }, 1, "notDouble", "limits"},
      {"logical gains", [](auto& in) { in[10] = typedMatrix(mxLOGICAL_CLASS, 1, 4); }, 1,
       "notDouble", "gains"},
      {"4x0 limits, gains on", [](auto& in) { in[9] = realMatrix(4, 0); }, 1,
       "tooFewElements", "Input 10"},
      {"0x4 gains, limits on", [](auto& in) { in[10] = realMatrix(0, 4); }, 1,
       "tooFewElements", "Input 11"},
      {"2^31x0 limits, gains on", [](auto& in) { in[9] = numericArray({size_t{1} << 31, 0}); },
       1, "tooFewElements", "Input 10"},
      {"0x2^31 gains, limits on", [](auto& in) { in[10] = numericArray({0, size_t{1} << 31}); },
       1, "tooFewElements", "Input 11"},
      {"1x2 limits", [](auto& in) { in[9] = row({1, 2}); }, 1, "tooFewElements", "1x2"},
      {"1x3 gains", [](auto& in) { in[10] = row({1, 2, 3}); }, 1, "tooFewElements", "gains"},
  };
  expectBadCallsRaise(*module_, "chain2_rollout", validChain2RolloutCall, cases);
  // A normal call after all the errors; run itself fails the test if the module raises or leaves
  // stray arrays.
  run(inputsOf(exampleChain(), 0.3, 0.01));
}

}  // namespace
