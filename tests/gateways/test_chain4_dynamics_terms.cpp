// chain4_dynamics_terms through the MEX host harness, on the .mexa64 file.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <functional>
#include <limits>
#include <vector>

#include "chain4/chain4.h"
#include "tests/harness/bad_calls.h"
#include "tests/harness/mex_harness.h"
#include "tests/harness/valid_calls.h"

namespace {

// The example's state and damping, as the shared valid call holds them.
const std::vector<double> kState = valuesOf(validChain4DynamicsTermsCall()[0].get());
// Position 5 is the last input; the order is state, masses, lengths, inertias, g, damping.
const std::vector<double> kDamping = valuesOf(validChain4DynamicsTermsCall()[5].get());

// Compares the module's outputs with inverseModelQuadLink called directly on the same values. The
// comparison is by bytes, so a wrong argument order, shape or copy in the module shows up without
// any tolerance to hide it.
class Chain4DynamicsTerms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = new MexModule("chain4_dynamics_terms"); }
  static void TearDownTestSuite() { delete module_; }

  // The worked example.
  static std::vector<Array> exampleInputs() { return validChain4DynamicsTermsCall(); }

  // The model evaluated directly on the same values.
  static void expected(double* M, double* h) {
    // Keeps the arrays alive during the model call, which gets bare pointers into them.
    const std::vector<Array> in = exampleInputs();
    inverseModelQuadLink(mxGetPr(in[0].get()),
                         {mxGetPr(in[1].get()), mxGetPr(in[2].get()), mxGetPr(in[3].get()),
                          mxGetPr(in[4].get()), mxGetPr(in[5].get())},
                         M, h);
  }

  // Pass withBias as false when one output was requested, since outputs[1] does not exist then. A
  // failed ASSERT here leaves this helper but not the test that called it.
  static void expectExampleResult(const CallResult& r, bool withBias = true) {
    ASSERT_FALSE(r.raised) << r.errorId << ": " << r.errorMessage;
    double M[16], h[4];
    expected(M, h);
    const mxArray* outM = r.outputs[0].get();
    ASSERT_EQ(mxGetM(outM), 4u);
    ASSERT_EQ(mxGetN(outM), 4u);
    EXPECT_EQ(memcmp(mxGetPr(outM), M, sizeof M), 0);
    if (withBias) {
      const mxArray* outH = r.outputs[1].get();
      ASSERT_EQ(mxGetM(outH), 4u);
      ASSERT_EQ(mxGetN(outH), 1u);
      EXPECT_EQ(memcmp(mxGetPr(outH), h, sizeof h), 0);
    }
    EXPECT_EQ(r.strayArrays, 0);
  }

  static MexModule* module_;
};

MexModule* Chain4DynamicsTerms::module_ = nullptr;

TEST_F(Chain4DynamicsTerms, ReturnsTheModelsMassMatrixAndBias) {
  const std::vector<Array> in = exampleInputs();
  expectExampleResult(module_->call(2, in));
  EXPECT_EQ(valuesOf(in[0].get()), kState);  // inputs untouched
}

TEST_F(Chain4DynamicsTerms, WorkedExampleHangingChain) {
  std::vector<Array> in = exampleInputs();
  // Angles and rates alternate. With q1 = -pi the first angle is exactly 0 like the others, so
  // sines vanish, cosines are 1 and whole-number results can be compared exactly.
  in[0] = row({-M_PI, 1, 0, 2, 0, 3, 0, 4});
  const CallResult r = module_->call(2, in);
  ASSERT_FALSE(r.raised) << r.errorMessage;
  // The last entry, for example, is I4 + m4 (l4 / 2)^2 = 4 + 1 * 1 = 5.
  EXPECT_EQ(valuesOf(r.outputs[0].get()),
            (std::vector<double>{140, 83, 38, 11, 83, 55, 28, 9, 38, 28, 18, 7, 11, 9, 7, 5}));
  // Gravity and velocity coupling vanish in this pose, which leaves damping times rate: 1 * 1, 2 *
  // 2, 3 * 3, 4 * 4.
  EXPECT_EQ(valuesOf(r.outputs[1].get()), (std::vector<double>{1, 4, 9, 16}));
}

TEST_F(Chain4DynamicsTerms, ShapesAreFreeAndExtraElementsIgnored) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> wide = kState;  // first column of an 8 x 3 matrix
  // Two more columns of eight. NaN would spread into the outputs if the module read past the first
  // eight elements.
  wide.insert(wide.end(), 16, nan);
  // Each variant keeps the needed values first in column-major order and changes just the shape or
  // the surplus, so the expected result stays the same.
  const std::vector<std::function<void(std::vector<Array>&)>> variants = {
      [](std::vector<Array>& in) { in[0] = realMatrix(2, 4, kState); },
      [](std::vector<Array>& in) { in[0] = realMatrix(1, 8, kState); },
      [&](std::vector<Array>& in) { in[0] = realMatrix(8, 3, wide); },
      [&](std::vector<Array>& in) { in[4] = row({10, nan, nan}); },
      [&](std::vector<Array>& in) { in[1] = realMatrix(4, 2, {4, 3, 2, 1, nan, nan, nan, nan}); },
      [](std::vector<Array>& in) { in[5] = realMatrix(2, 2, kDamping); },
  };
  for (size_t v = 0; v < variants.size(); ++v) {
    SCOPED_TRACE(v);
    // Starts from fresh inputs, so that one variant's change does not carry over to the next.
    std::vector<Array> in = exampleInputs();
    variants[v](in);
    expectExampleResult(module_->call(2, in));
  }
}

// Swapping masses and lengths must change the result. Element 15 is the bottom right entry of the
// column-major 4x4 matrix: mass 4 and length 8 give 4 + 4 * 16 = 68, whereas the swapped roles
// would give 4 + 8 * 4 = 36.
TEST_F(Chain4DynamicsTerms, MassesAndLengthsArePositional) {
  std::vector<Array> in = exampleInputs();
  in[1] = row({1, 2, 3, 4});
  in[2] = row({5, 6, 7, 8});
  const CallResult a = module_->call(2, in);
  std::swap(in[1], in[2]);
  const CallResult b = module_->call(2, in);
  ASSERT_FALSE(a.raised || b.raised);
  EXPECT_NE(valuesOf(a.outputs[0].get()), valuesOf(b.outputs[0].get()));
  // M44 = I4 + m4 (l4 / 2)^2 with masses in input 2, lengths in input 3.
  EXPECT_EQ(mxGetPr(a.outputs[0].get())[15], 4 + 4 * 4.0 * 4.0);
}

TEST_F(Chain4DynamicsTerms, OneOrNoRequestedOutputGivesTheMassMatrixAlone) {
  // MATLAB calls with nlhs = 0 when the result is not assigned, yet still takes a first output for
  // ans, so both counts must produce one array.
  for (int nlhs : {0, 1}) {
    const CallResult r = module_->call(nlhs, exampleInputs());
    ASSERT_EQ(r.outputs.size(), 1u);
    expectExampleResult(r, false);
  }
}

// Each edit spoils a valid call in one way, and the expected text ties the error to the right
// input, class or shape. The good call at the end shows that the module still computes the same
// bits after the errors.
TEST_F(Chain4DynamicsTerms, BadCallsRaiseIdentifiedErrorsAndTheHostCarriesOn) {
  const std::vector<BadCall> cases = {
      {"five inputs", [](auto& in) { in.pop_back(); }, 2, "nrhs", "got 5"},
      {"no inputs", [](auto& in) { in.clear(); }, 1, "nrhs", "got 0"},
      {"seven inputs", [](auto& in) { in.push_back(scalar(1)); }, 2, "nrhs",
       "at most 6 input arguments"},
      {"three outputs", [](auto&) {}, 3, "nlhs", "3"},
      {"char state", [](auto& in) { in[0] = charArray("abcdefgh"); }, 2, "notDouble", "state"},
      {"int8 masses", [](auto& in) { in[1] = typedMatrix(mxINT8_CLASS, 4, 1); }, 2,
       "notDouble", "masses"},
      {"single g", [](auto& in) { in[4] = typedMatrix(mxSINGLE_CLASS, 1, 1); }, 2,
       "notDouble", "single"},
      {"logical damping", [](auto& in) { in[5] = typedMatrix(mxLOGICAL_CLASS, 4, 1); }, 2,
       "notDouble", "damping"},
      {"complex lengths", [](auto& in) { in[2] = complexMatrix(4, 1); }, 2, "complex",
       "lengths"},
      {"sparse inertias", [](auto& in) { in[3] = sparseMatrix(4, 1); }, 2, "sparse",
       "inertias"},
      {"seven state values", [](auto& in) { in[0] = realMatrix(1, 7); }, 2,
       "tooFewElements", "state"},
      {"three masses", [](auto& in) { in[1] = realMatrix(3, 1); }, 2, "tooFewElements",
       "3x1"},
      {"empty g", [](auto& in) { in[4] = realMatrix(0, 0); }, 2, "tooFewElements", "g"},
      {"three damping values", [](auto& in) { in[5] = realMatrix(1, 3); }, 2,
       "tooFewElements", "at least 4"},
  };
  expectBadCallsRaise(*module_, "chain4_dynamics_terms", exampleInputs, cases);
  expectExampleResult(module_->call(2, exampleInputs()));
}

}  // namespace
