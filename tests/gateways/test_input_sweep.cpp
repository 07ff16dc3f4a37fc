// Every module against inputs it must survive: each argument in turn
// replaced by arrays of every refused kind, every argument count and output
// count, and many calls with randomly shaped double inputs.  A call either
// returns its outputs or raises an error of its own module; it never leaves
// an array behind.  Run under the sanitizers, any read or write outside an
// array fails the test.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/harness/mex_harness.h"
#include "tests/harness/valid_calls.h"

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct ModuleCase {
  const char* name;
  int maxOutputs;
  std::function<std::vector<Array>()> validInputs;
};

Array filled(size_t rows, size_t cols, double value) {
  return realMatrix(rows, cols, std::vector<double>(rows * cols, value));
}

const std::vector<ModuleCase>& modules() {
  static const std::vector<ModuleCase> all = {
      {"chain4_dynamics_terms", 2, validChain4DynamicsTermsCall},
      {"chain4_rollout_many", 1, validChain4RolloutManyCall},
      {"chain2_linearize", 3, validChain2LinearizeCall},
      {"chain2_rollout", 1, validChain2RolloutCall},
      {"attractor_rollout", 3, validAttractorRolloutCall},
  };
  return all;
}

// A call either returns every requested output or raises its module's error.
void expectSurvived(const CallResult& r, const ModuleCase& m, int nlhs) {
  EXPECT_EQ(r.strayArrays, 0);
  if (r.raised) {
    EXPECT_EQ(r.errorId.rfind(std::string(m.name) + ":", 0), 0u) << r.errorId;
    EXPECT_FALSE(r.errorMessage.empty());
    for (const Array& out : r.outputs) EXPECT_EQ(out, nullptr);
  } else {
    ASSERT_EQ(r.outputs.size(), static_cast<size_t>(nlhs < 1 ? 1 : nlhs));
    for (const Array& out : r.outputs) EXPECT_NE(out, nullptr);
  }
}

class InputSweep : public ::testing::TestWithParam<size_t> {
 protected:
  const ModuleCase& module() const { return modules()[GetParam()]; }
};

TEST_P(InputSweep, ValidCallsSucceedForEveryOutputCount) {
  const ModuleCase& m = module();
  MexModule mex(m.name);
  for (int nlhs = 0; nlhs <= m.maxOutputs; ++nlhs) {
    const CallResult r = mex.call(nlhs, m.validInputs());
    EXPECT_FALSE(r.raised) << r.errorId << ": " << r.errorMessage;
    expectSurvived(r, m, nlhs);
  }
  // Inputs beyond those the module reads are ignored.
  std::vector<Array> in = m.validInputs();
  in.push_back(charArray("extra"));
  EXPECT_FALSE(mex.call(1, in).raised);
}

TEST_P(InputSweep, TooFewInputsOrTooManyOutputsAreRefused) {
  const ModuleCase& m = module();
  MexModule mex(m.name);
  const size_t count = m.validInputs().size();
  for (size_t given = 0; given < count; ++given) {
    std::vector<Array> in = m.validInputs();
    in.resize(given);
    const CallResult r = mex.call(1, in);
    EXPECT_EQ(r.errorId, std::string(m.name) + ":nrhs") << given << " inputs";
    expectSurvived(r, m, 1);
  }
  for (int nlhs : {m.maxOutputs + 1, m.maxOutputs + 5}) {
    const CallResult r = mex.call(nlhs, m.validInputs());
    EXPECT_EQ(r.errorId, std::string(m.name) + ":nlhs");
    expectSurvived(r, m, nlhs);
  }
}

TEST_P(InputSweep, EveryArgumentReplacedByEveryRefusedOrOddKind) {
  const ModuleCase& m = module();
  MexModule mex(m.name);
  const std::vector<std::function<Array()>> replacements = {
      [] { return realMatrix(0, 0); },
      [] { return realMatrix(1, 0); },
      [] { return realMatrix(0, 7); },
      [] { return scalar(0.5); },
      [] { return scalar(kNan); },
      [] { return scalar(kInf); },
      [] { return scalar(-kInf); },
      [] { return scalar(3e9); },
      [] { return filled(1, 3, 2.0); },
      [] { return filled(3, 1, kNan); },
      [] { return charArray("abcdefgh"); },
      [] { return charArray(""); },
      [] { return typedMatrix(mxINT8_CLASS, 8, 4); },
      [] { return typedMatrix(mxSINGLE_CLASS, 8, 4); },
      [] { return typedMatrix(mxLOGICAL_CLASS, 8, 4); },
      [] { return typedMatrix(mxCELL_CLASS, 1, 4); },
      [] { return complexMatrix(8, 4); },
      [] { return sparseMatrix(8, 4); },
  };
  const size_t count = m.validInputs().size();
  for (size_t position = 0; position < count; ++position) {
    for (size_t k = 0; k < replacements.size(); ++k) {
      SCOPED_TRACE("input " + std::to_string(position + 1) + ", replacement " +
                   std::to_string(k));
      std::vector<Array> in = m.validInputs();
      in[position] = replacements[k]();
      for (int nlhs = 0; nlhs <= m.maxOutputs; ++nlhs) expectSurvived(mex.call(nlhs, in), m, nlhs);
    }
  }
}

TEST_P(InputSweep, RandomlyShapedDoubleInputs) {
  const ModuleCase& m = module();
  MexModule mex(m.name);
  std::mt19937_64 rng(0x5eed + GetParam());
  // Values that keep the sub-step and time-point counts small: |T / dt| and
  // K stay below 10 wherever they are finite.
  const double values[] = {-1, -0.5, 0, 0.25, 0.5, 1, 2, kNan, kInf};
  std::uniform_int_distribution<int> extent(0, 9), pick(0, 8), coin(0, 3);
  const size_t count = m.validInputs().size();
  int returned = 0, raised = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    std::vector<Array> in = m.validInputs();
    for (size_t position = 0; position < count; ++position) {
      if (coin(rng) != 0) continue;  // keep a valid argument three times in four
      const size_t rows = extent(rng), cols = extent(rng);
      std::vector<double> data(rows * cols);
      for (double& v : data) v = values[pick(rng)];
      in[position] = realMatrix(rows, cols, data);
    }
    const int nlhs = trial % (m.maxOutputs + 1);
    const CallResult r = mex.call(nlhs, in);
    expectSurvived(r, m, nlhs);
    (r.raised ? raised : returned) += 1;
  }
  // Both outcomes occur, so the sweep exercises the computations too.
  EXPECT_GT(returned, 100);
  EXPECT_GT(raised, 100);
}

INSTANTIATE_TEST_SUITE_P(AllModules, InputSweep,
                         ::testing::Range<size_t>(0, modules().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(modules()[info.param].name);
                         });

}  // namespace
