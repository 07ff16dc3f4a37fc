// attractor_rollout through the MEX host harness, on the .mexa64 file.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/harness/bad_calls.h"
#include "tests/harness/mex_harness.h"
#include "tests/harness/valid_calls.h"

namespace {

// Exercises the attractor_rollout module the way a host calls it. A Rollout holds one set of
// arguments, inputs() turns it into arrays in call order, and the fixture passes them to one
// loaded module shared by the suite. Outputs have a row for each dimension and a column for each
// time point, stored by column, and are compared by bit pattern where rounding or signed zeros
// matter. Expected values come from fixed bits, steps worked by hand, one-dimensional runs and the
// continuous solution.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Inputs in call order: y0, yd0, g, gd, alpha, beta, F, w, tau, dt, K.
struct Rollout {
  std::vector<double> y0, yd0, g, gd;
  double alpha = 1, beta = 1;
  // The size of F is kept apart from its data because F without columns still sets the number of
  // dimensions D through its rows; the default 1 x 0 means one dimension and no forcing.
  size_t forcingRows = 1, forcingCols = 0;
  std::vector<double> forcing;
  std::vector<double> w;
  double tau = 1, dt = 1, K = 1;

  // Builds new arrays on each call, so a test can compare those it passed with a fresh set. The
  // push order must match the argument order, since tests index the result by position.
  std::vector<Array> inputs() const {
    std::vector<Array> in;
    in.push_back(realMatrix(y0.size(), 1, y0));
    in.push_back(realMatrix(yd0.size(), 1, yd0));
    in.push_back(realMatrix(g.size(), 1, g));
    in.push_back(realMatrix(gd.size(), 1, gd));
    in.push_back(scalar(alpha));
    in.push_back(scalar(beta));
    in.push_back(realMatrix(forcingRows, forcingCols, forcing));
    in.push_back(realMatrix(w.size(), 1, w));
    in.push_back(scalar(tau));
    in.push_back(scalar(dt));
    in.push_back(scalar(K));
    return in;
  }
};

// One dimension with unit gains, time scale and step, goal 0 at rest.
Rollout unitRollout(std::vector<double> forcing, double K) {
  Rollout r;
  // With these values a step reduces to new velocity = f - y and new position = f, so results can
  // be worked out by hand: y = 100 and f = 200 give velocity 100 and position 200.
  r.y0 = r.yd0 = r.g = r.gd = {0};
  r.w = {1};
  r.forcingCols = forcing.size();
  r.forcing = forcing;
  r.K = K;
  return r;
}

// Three dimensions, the shared valid call; F has a fourth column that must
// never be read.
Rollout threeDimensions() {
  const std::vector<Array> in = validAttractorRolloutCall();
  const auto at = [&](int position) { return valuesOf(in[position].get()); };
  Rollout r;
  r.y0 = at(0);
  r.yd0 = at(1);
  r.g = at(2);
  r.gd = at(3);
  r.alpha = at(4)[0];
  r.beta = at(5)[0];
  r.forcingRows = mxGetM(in[6].get());
  r.forcingCols = mxGetN(in[6].get());
  r.forcing = at(6);
  r.w = at(7);
  r.tau = at(8)[0];
  r.dt = at(9)[0];
  r.K = at(10)[0];
  return r;
}

std::vector<uint64_t> bitsOfAll(const mxArray* array) {
  std::vector<uint64_t> bits;
  for (double x : valuesOf(array)) bits.push_back(bitsOf(x));
  return bits;
}

// Element by element the same double, signed zeros told apart; any NaN
// matches any NaN.
void expectSameValues(const std::vector<double>& expected, const mxArray* array) {
  const std::vector<double> got = valuesOf(array);
  // A size mismatch ends this helper before the loop can index past the shorter vector; the
  // calling test goes on.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (isnan(expected[i]))
      EXPECT_TRUE(isnan(got[i])) << "element " << i;
    else
      EXPECT_EQ(bitsOf(got[i]), bitsOf(expected[i])) << "element " << i << ": " << got[i];
  }
}

void expectShape(const mxArray* array, size_t rows, size_t cols) {
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(mxGetM(array), rows);
  EXPECT_EQ(mxGetN(array), cols);
}

class AttractorRollout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = new MexModule("attractor_rollout"); }
  static void TearDownTestSuite() { delete module_; }

  // All three outputs of a call that must succeed.
  static CallResult run(const Rollout& r, int nlhs = 3) {
    CallResult result = module_->call(nlhs, r.inputs());
    // The fatal ASSERT macros need a void function, so a failure is only recorded here. A test
    // that goes on to index the outputs checks raised itself.
    EXPECT_FALSE(result.raised) << result.errorId << ": " << result.errorMessage;
    EXPECT_EQ(result.strayArrays, 0);
    return result;
  }

  static MexModule* module_;
};

MexModule* AttractorRollout::module_ = nullptr;

TEST_F(AttractorRollout, BitsOfEveryStepFollowTheFixedEvaluationOrder) {
  // Computed independently in Python floats (attractor_golden.py beside this
  // file); each reassociation tried there changes some of these bits.
  const std::vector<uint64_t> positions = {
      0x3fd3333333333333, 0xbffb333333333333, 0x4002000000000000, 0x3fd83d485b1d18ea,
      0xbff8161f2eff6f9c, 0x40003cb69c91c9f1, 0x3fdedfdc3a152676, 0xbff416ce92a21d38,
      0x3ffbf1645d9cd0f2, 0x3fe30b098d74a7a9, 0xbff00d9df09d449a, 0x3ff775c0555ff809,
      0x3fe695f4cf293009, 0xbfe8ca6c8f601c0c, 0x3ff34c67df9baa0a, 0x3fe9f34de541e8c3,
      0xbfe27ec74a48e740, 0x3fef437dff18698a};
  const std::vector<uint64_t> velocities = {
      0x3fb999999999999a, 0x3fdccccccccccccd, 0xbfe3333333333333, 0x400dff1036b96388,
      0x4022888355f72ab5, 0xc024fc75dca62207, 0x4013bf4a60bdae69, 0x4027cb28f8131b2c,
      0xc02af8f7c55f1a9e, 0x401576af84c091fc, 0x402805f0b8353a27, 0xc02aaf31e7e41754,
      0x40151653c40e072f, 0x4025c5d6bcc0ef89, 0xc028c557b0cd6ec0, 0x40140712469326fc,
      0x4022bc907232c7ce, 0xc025d3428b06add7};
  const Rollout r = threeDimensions();
  // The call bypasses run() so that the arrays passed in stay at hand for the check that the
  // module did not write to them.
  const std::vector<Array> in = r.inputs();
  const CallResult result = module_->call(3, in);
  ASSERT_FALSE(result.raised) << result.errorMessage;
  EXPECT_EQ(result.strayArrays, 0);
  // Three dimensions and K = 6 give 18 elements per output. Element 3 * n + j is dimension j at
  // time point n, so the first three are the start state.
  for (const Array& out : result.outputs) expectShape(out.get(), 3, 6);
  EXPECT_EQ(bitsOfAll(result.outputs[0].get()), positions);
  EXPECT_EQ(bitsOfAll(result.outputs[1].get()), velocities);
  EXPECT_EQ(valuesOf(result.outputs[2].get()), std::vector<double>(18, 0.0));
  EXPECT_EQ(valuesOf(in[0].get()), r.y0);  // inputs untouched
  EXPECT_EQ(bitsOfAll(in[6].get()), bitsOfAll(r.inputs()[6].get()));
}

TEST_F(AttractorRollout, ForcingColumnsStepCountAndMovingGoal) {
  struct Case {
    const char* what;
    Rollout rollout;
    std::vector<double> positions, velocities;
  };
  // K points take K - 1 steps, and step n reads column n of F. In the first row f = 100 and 200
  // give those positions; the third step is unforced although column three holds 300, so the
  // velocity is 0 - 200 = -200 and the position 200 - 200 = 0. In the second row five steps use
  // columns one to five, and a read of the NaN in column six would spoil the result.
  std::vector<Case> cases = {
      {"NF < K: column NF unused, later steps unforced",
       unitRollout({100, 200, 300}, 6), {0, 100, 200, 0, 0, 0}, {0, 100, 100, -200, 0, 0}},
      {"NF >= K: columns past K - 1 unused",
       unitRollout({100, 200, 300, 0, 0, kNan, kNan}, 6), {0, 100, 200, 300, 0, 0},
       {0, 100, 100, 100, -300, 0}},
      {"K = 7.9 truncates to 7", unitRollout({100, 200, 300}, 7.9),
       {0, 100, 200, 0, 0, 0, 0}, {0, 100, 100, -200, 0, 0, 0}},
      {"K = 5.5 truncates to 5", unitRollout({100, 200, 300}, 5.5), {0, 100, 200, 0, 0},
       {0, 100, 100, -200, 0}},
      {"K = 1: the start alone", unitRollout({kNan, kNan}, 1), {0}, {0}},
      {"K = 1.99 truncates to 1", unitRollout({kNan}, 1.99), {0}, {0}},
      {"D x 0 forcing: none at all", unitRollout({}, 4), {1, 0, 0, 0}, {0, -1, 0, 0}},
      {"goal moving at tau gd reaches g at K dt", unitRollout({}, 3), {0, 9, 10}, {0, 9, 1}},
      {"zero forcing times an infinite amplitude is NaN", unitRollout({}, 3),
       {0, kNan, kNan}, {0, kNan, kNan}},
  };
  // These edits address cases by index, so a row inserted further up would send them to the wrong
  // case. Four and five are the cases with K = 1 and K = 1.99, which take no step.
  cases[4].rollout.g = cases[4].rollout.gd = cases[4].rollout.w = {};  // not read
  cases[5].rollout.g = cases[5].rollout.gd = cases[5].rollout.w = {};
  cases[6].rollout.y0 = {1};
  // Positions use the velocity just updated: 0 + 9 = 9, then 9 + 1 = 10. With the old velocity the
  // second point would still be at 0.
  cases[7].rollout.g = {10};
  cases[7].rollout.gd = {1};
  // The amplitude is multiplied in even when F has no columns, and 0 times infinity is NaN.
  // Skipping the product on unforced steps would give finite numbers here.
  cases[8].rollout.w = {kInf};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CallResult r = run(c.rollout);
    ASSERT_FALSE(r.raised);
    for (const Array& out : r.outputs) expectShape(out.get(), 1, c.positions.size());
    expectSameValues(c.positions, r.outputs[0].get());
    expectSameValues(c.velocities, r.outputs[1].get());
    EXPECT_EQ(valuesOf(r.outputs[2].get()), std::vector<double>(c.positions.size(), 0.0));
  }
}

TEST_F(AttractorRollout, EmptyOutputs) {
  struct Case {
    const char* what;
    size_t forcingRows, forcingCols;
    double K;
    size_t rows, cols;
  };
  // Limits on K apply after truncation: 2147483647.9 becomes 2^31 - 1 and is accepted, as D * K
  // stays 0 without rows. A negative K counts as no time points and is not an error.
  const Case cases[] = {
      {"0 x NF forcing gives 0 x K", 0, 3, 5, 0, 5},
      {"0 x NF forcing, largest K", 0, 3, 2147483647.9, 0, 2147483647},
      {"K = 0", 2, 3, 0, 2, 0},
      {"K = 0.9 truncates to 0", 2, 0, 0.9, 2, 0},
      {"K = -0.5 truncates to 0", 2, 3, -0.5, 2, 0},
      {"negative K", 2, 3, -7, 2, 0},
      {"most negative K", 2, 3, -2147483648.0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rollout r;
    r.y0 = r.yd0 = std::vector<double>(c.forcingRows, kNan);
    r.forcingRows = c.forcingRows;
    r.forcingCols = c.forcingCols;
    r.K = c.K;
    const CallResult result = run(r);
    ASSERT_FALSE(result.raised);
    for (const Array& out : result.outputs) expectShape(out.get(), c.rows, c.cols);
  }
}

TEST_F(AttractorRollout, StartAtAFixedGoalStaysThereExactly) {
  Rollout r = threeDimensions();
  // Distance to the goal, velocity, goal velocity and forcing are all zero, so each step adds
  // exactly zero and no rounding can move the state. Forty points of three dimensions make the 120
  // elements checked.
  r.g = r.y0;
  r.yd0 = r.gd = {0, 0, 0};
  r.forcing.assign(r.forcing.size(), 0.0);
  r.K = 40;
  const CallResult result = run(r);
  ASSERT_FALSE(result.raised);
  std::vector<double> start;
  for (int n = 0; n < 40; ++n) start.insert(start.end(), r.y0.begin(), r.y0.end());
  EXPECT_EQ(valuesOf(result.outputs[0].get()), start);
  EXPECT_EQ(valuesOf(result.outputs[1].get()), std::vector<double>(120, 0.0));
}

TEST_F(AttractorRollout, ZeroTauGivesNanFromTheSecondColumnOn) {
  Rollout r = threeDimensions();
  r.yd0 = {0, 0.45, -0.6};  // 0/0 and +-v/0 in the damper
  // Dividing by this tau gives NaN for the zero velocity and infinities for the other two, which
  // become NaN when multiplied by tau. The first column involves no step and keeps the start
  // values.
  r.tau = 0;
  const CallResult result = run(r);
  ASSERT_FALSE(result.raised);
  for (int k = 0; k < 2; ++k) {
    const std::vector<double> out = valuesOf(result.outputs[k].get());
    const std::vector<double>& start = k == 0 ? r.y0 : r.yd0;
    for (size_t i = 0; i < out.size(); ++i) {
      if (i < 3)
        EXPECT_EQ(out[i], start[i]);
      else
        EXPECT_TRUE(isnan(out[i])) << "output " << k << " element " << i;
    }
  }
  EXPECT_EQ(valuesOf(result.outputs[2].get()), std::vector<double>(18, 0.0));
}

TEST_F(AttractorRollout, DimensionsAreIndependent) {
  // Nineteen dimensions against nineteen one-dimensional rollouts.
  const int dims = 19, points = 9, forcingCols = 5;
  // Nineteen is not a multiple of 2, 4 or 8, so if dimensions were handled in groups, some would
  // be left over and would still have to give the same bits.
  Rollout all;
  all.alpha = 12.5;
  all.beta = 3.25;
  all.tau = 0.8;
  all.dt = 0.05;
  all.K = points;
  all.forcingRows = dims;
  all.forcingCols = forcingCols;
  for (int j = 0; j < dims; ++j) {
    all.y0.push_back(0.1 * j - 0.7);
    all.yd0.push_back(0.3 - 0.05 * j);
    all.g.push_back(1.0 / (j + 1));
    all.gd.push_back(0.02 * j);
    all.w.push_back(1.5 - 0.1 * j);
  }
  for (int k = 0; k < dims * forcingCols; ++k) all.forcing.push_back(sin(0.37 * k));
  const CallResult whole = run(all);
  ASSERT_FALSE(whole.raised);
  const std::vector<double> Y = valuesOf(whole.outputs[0].get());
  const std::vector<double> Yd = valuesOf(whole.outputs[1].get());
  for (int j = 0; j < dims; ++j) {
    SCOPED_TRACE(j);
    Rollout one = all;
    one.y0 = {all.y0[j]};
    one.yd0 = {all.yd0[j]};
    one.g = {all.g[j]};
    one.gd = {all.gd[j]};
    one.w = {all.w[j]};
    one.forcingRows = 1;
    one.forcing.clear();
    // F is stored by column, so row j of column m is element m * 19 + j; for j = 2 these are
    // elements 2, 21, 40, 59 and 78.
    for (int m = 0; m < forcingCols; ++m) one.forcing.push_back(all.forcing[m * dims + j]);
    const CallResult single = run(one);
    ASSERT_FALSE(single.raised);
    const std::vector<double> y = valuesOf(single.outputs[0].get());
    const std::vector<double> yd = valuesOf(single.outputs[1].get());
    for (int n = 0; n < points; ++n) {
      EXPECT_EQ(bitsOf(Y[n * dims + j]), bitsOf(y[n]));
      EXPECT_EQ(bitsOf(Yd[n * dims + j]), bitsOf(yd[n]));
    }
  }
}

// Largest deviation from the critically damped solution towards a fixed
// goal over tau * t in [0, 3]; the time scale tau = 2 runs it twice as fast.
double deviationFromContinuousSolution(const MexModule& module, double dt) {
  // Taking beta = alpha / 4 makes the damping critical: r^2 + alpha r + alpha beta has the
  // discriminant 64 - 4 * 8 * 2 = 0. The closed form below holds only for this double root, so
  // beta has to follow any change of alpha.
  const double alpha = 8, beta = alpha / 4, tau = 2, y0 = 1, yd0 = 1, goal = 3;
  const int points = static_cast<int>(1.5 / dt) + 1;
  Rollout r;
  r.y0 = {y0};
  r.yd0 = {yd0};
  r.g = {goal};
  r.gd = {0};
  r.w = {1};
  r.alpha = alpha;
  r.beta = beta;
  r.tau = tau;
  r.dt = dt;
  r.K = points;
  const CallResult result = module.call(1, r.inputs());
  EXPECT_FALSE(result.raised);
  const std::vector<double> Y = valuesOf(result.outputs[0].get());
  // y'' = tau^2 alpha (beta (goal - y) - y' / tau): with s = tau t,
  // y = goal + (c1 + c2 s) exp(-alpha s / 2).
  const double c1 = y0 - goal, c2 = yd0 / tau + alpha / 2 * c1;
  // The constants come to c1 = 1 - 3 = -2 and c2 = 0.5 + 4 * -2 = -7.5; yd0 is divided by tau
  // because c2 belongs to a slope in s, not in t.
  double worst = 0;
  for (int n = 0; n < points; ++n) {
    const double s = tau * n * dt;
    worst = fmax(worst, fabs(Y[n] - (goal + (c1 + c2 * s) * exp(-alpha * s / 2))));
  }
  // At s = 3 the exact solution is 24.5 * exp(-12), about 0.00015, short of the goal, so nearly
  // all of the 0.01 is left for the step error.
  EXPECT_NEAR(Y.back(), goal, 0.01);
  return worst;
}

TEST_F(AttractorRollout, ConvergesToTheContinuousSolutionAtFirstOrderInTheStep) {
  const double coarse = deviationFromContinuousSolution(*module_, 0.002);
  const double fine = deviationFromContinuousSolution(*module_, 0.001);
  EXPECT_LT(coarse, 6 * 0.002);
  // Halving the step halves a first-order error, so the ratio lies near 2. Second order would give
  // about 4, and an error that does not shrink would give 1.
  EXPECT_GT(coarse / fine, 1.8);
  EXPECT_LT(coarse / fine, 2.2);
}

TEST_F(AttractorRollout, OutputsGoOnlyIntoTheSlotsProvided) {
  const CallResult full = run(threeDimensions(), 3);
  for (int nlhs = 0; nlhs <= 2; ++nlhs) {
    SCOPED_TRACE(nlhs);
    const CallResult r = run(threeDimensions(), nlhs);
    // A call with nlhs = 0 still returns one array, which the host can assign to ans, so 0 and 1
    // both expect one output.
    ASSERT_EQ(r.outputs.size(), static_cast<size_t>(nlhs < 1 ? 1 : nlhs));
    for (int k = 0; k < static_cast<int>(r.outputs.size()); ++k)
      EXPECT_EQ(bitsOfAll(r.outputs[k].get()), bitsOfAll(full.outputs[k].get()));
  }
}

TEST_F(AttractorRollout, BadCallsRaiseIdentifiedErrorsAndTheHostCarriesOn) {
  // Each row edits a valid call and gives the output count, the error identifier and a piece of
  // the message. Some rows also fix the order of checks: thirteen inputs with a cell among them
  // must report the count, and 65536 rows with a three-element y0 must report the size. K =
  // 715827883 is the smallest count whose product with three rows, 2147483649, exceeds 2^31 - 1.
  const std::vector<BadCall> cases = {
      {"ten inputs", [](auto& in) { in.pop_back(); }, 3, "nrhs", "got 10"},
      {"thirteen inputs, one a cell",
       [](auto& in) { in.push_back(scalar(1)); in.push_back(typedMatrix(mxCELL_CLASS, 1, 1)); },
       3, "nrhs", "got 13"},
      {"four outputs", [](auto&) {}, 4, "nlhs", "4"},
      {"char y0", [](auto& in) { in[0] = charArray("abc"); }, 3, "notDouble", "y0"},
      {"single yd0", [](auto& in) { in[1] = typedMatrix(mxSINGLE_CLASS, 3, 1); }, 3,
       "notDouble", "yd0"},
      {"int8 g", [](auto& in) { in[2] = typedMatrix(mxINT8_CLASS, 3, 1); }, 3, "notDouble",
       "(g)"},
      {"logical alpha", [](auto& in) { in[4] = typedMatrix(mxLOGICAL_CLASS, 1, 1); }, 3,
       "notDouble", "alpha"},
      {"char K", [](auto& in) { in[10] = charArray("6"); }, 3, "notDouble", "K"},
      {"single F", [](auto& in) { in[6] = typedMatrix(mxSINGLE_CLASS, 3, 4); }, 3,
       "notDouble", "F"},
      {"complex gd", [](auto& in) { in[3] = complexMatrix(3, 1); }, 3, "complex", "gd"},
      {"complex F", [](auto& in) { in[6] = complexMatrix(3, 4); }, 3, "complex", "F"},
      {"complex tau", [](auto& in) { in[8] = complexMatrix(1, 1); }, 3, "complex", "tau"},
      {"sparse w", [](auto& in) { in[7] = sparseMatrix(3, 1); }, 3, "sparse", "w"},
      {"sparse dt", [](auto& in) { in[9] = sparseMatrix(1, 1); }, 3, "sparse", "dt"},
      {"sparse F", [](auto& in) { in[6] = sparseMatrix(3, 4); }, 3, "sparse", "F"},
      {"two y0 values", [](auto& in) { in[0] = realMatrix(1, 2); }, 3, "tooFewElements",
       "y0"},
      {"two yd0 values, K = 0", [](auto& in) { in[1] = realMatrix(2, 1); in[10] = scalar(0); },
       3, "tooFewElements", "yd0"},
      {"two goals", [](auto& in) { in[2] = realMatrix(2, 1); }, 3, "tooFewElements", "(g)"},
      {"two goal velocities, K = 2", [](auto& in) { in[3] = realMatrix(2, 1); in[10] = scalar(2); },
       3, "tooFewElements", "gd"},
      {"two amplitudes", [](auto& in) { in[7] = realMatrix(1, 2); }, 3, "tooFewElements",
       "at least 3"},
      {"empty alpha", [](auto& in) { in[4] = realMatrix(0, 0); }, 3, "tooFewElements",
       "alpha"},
      {"empty beta", [](auto& in) { in[5] = realMatrix(1, 0); }, 3, "tooFewElements", "beta"},
      {"empty tau", [](auto& in) { in[8] = realMatrix(0, 1); }, 3, "tooFewElements", "tau"},
      {"empty dt", [](auto& in) { in[9] = realMatrix(0, 0); }, 3, "tooFewElements", "dt"},
      {"empty K", [](auto& in) { in[10] = realMatrix(0, 0); }, 3, "tooFewElements", "K"},
      {"NaN K", [](auto& in) { in[10] = scalar(kNan); }, 3, "notFinite", "K"},
      {"infinite K", [](auto& in) { in[10] = scalar(kInf); }, 3, "notFinite", "inf"},
      {"-inf K", [](auto& in) { in[10] = scalar(-kInf); }, 3, "notFinite", "K"},
      {"K = 2^31", [](auto& in) { in[10] = scalar(2147483648.0); }, 3, "tooLarge",
       "2147483648"},
      {"K = 3e9", [](auto& in) { in[10] = scalar(3e9); }, 3, "tooLarge", "32-bit"},
      {"D K = 2^31",
       [](auto& in) { in[6] = realMatrix(65536, 0); in[10] = scalar(32768); }, 3, "tooLarge",
       "65536 x 32768"},
      {"D K = 2^31 - 1 + D",
       [](auto& in) { in[6] = realMatrix(3, 0); in[10] = scalar(715827883); }, 3, "tooLarge",
       "2^31"},
  };
  expectBadCallsRaise(*module_, "attractor_rollout", validAttractorRolloutCall, cases);
  // Goal, goal velocity and amplitudes are not read for a single time point.
  std::vector<Array> in = threeDimensions().inputs();
  // Zero, two and zero elements are too few for three dimensions and pass only because K = 1.5
  // truncates to 1. The call also shows that the module still works after the errors above.
  in[2] = realMatrix(0, 0);
  in[3] = realMatrix(1, 2);
  in[7] = realMatrix(0, 1);
  in[10] = scalar(1.5);
  const CallResult r = module_->call(3, in);
  ASSERT_FALSE(r.raised) << r.errorMessage;
  EXPECT_EQ(valuesOf(r.outputs[0].get()), threeDimensions().y0);
}

}  // namespace
