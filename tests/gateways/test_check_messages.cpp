// The words of the input checks, through the MEX host harness: exact
// messages for N-D shapes, too few inputs and misshapen batches, K far
// below 1, and the warnings about batches whose row counts decide nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/standin/standin_warnings.h"
#include "tests/harness/bad_calls.h"
#include "tests/harness/mex_harness.h"

namespace {

Array ndArray(std::vector<size_t> dims, mxClassID classId = mxDOUBLE_CLASS) {
  return Array(mxCreateNumericArray_730(dims.size(), dims.data(), classId, mxREAL));
}

// Values 0.1, 0.2, ... so that a misread layout shows.
Array counting(size_t rows, size_t cols) {
  std::vector<double> values(rows * cols);
  for (size_t k = 0; k < values.size(); ++k) values[k] = 0.1 * static_cast<double>(k + 1);
  return realMatrix(rows, cols, values);
}

std::vector<Array> dynamicsTerms(Array state) {
  std::vector<Array> in;
  in.push_back(std::move(state));
  in.push_back(row({4, 3, 2, 1}));
  in.push_back(row({2, 2, 2, 2}));
  in.push_back(row({1, 2, 3, 4}));
  in.push_back(scalar(10));
  in.push_back(row({1, 2, 3, 4}));
  return in;
}

std::vector<Array> rolloutMany(Array states, Array torques, Array masses = row({4, 3, 2, 1})) {
  std::vector<Array> in;
  in.push_back(std::move(states));
  in.push_back(std::move(torques));
  in.push_back(scalar(0.02));
  in.push_back(std::move(masses));
  in.push_back(row({2, 2, 2, 2}));
  in.push_back(row({1, 2, 3, 4}));
  in.push_back(scalar(10));
  in.push_back(row({1, 2, 3, 4}));
  in.push_back(scalar(0.01));
  return in;
}

// Two dimensions, three forcing columns.
std::vector<Array> attractor(double K) {
  std::vector<Array> in;
  in.push_back(column({0.3, -1.7}));
  in.push_back(column({0.1, 0.45}));
  in.push_back(column({1.1, 0.7}));
  in.push_back(column({2.3, -1.7}));
  in.push_back(scalar(25.3));
  in.push_back(scalar(6.1));
  in.push_back(counting(2, 3));
  in.push_back(column({1.7, -0.9}));
  in.push_back(scalar(1.1));
  in.push_back(scalar(0.021));
  in.push_back(scalar(K));
  return in;
}

enum class Outcome { kRaises, kWarns, kSilent };

struct MessageCase {
  const char* what;
  const char* module;
  int nlhs;
  std::function<std::vector<Array>()> inputs;
  Outcome outcome;
  const char* id;       // "<module>:<mnemonic>" raised or warned
  const char* message;  // raised: the whole message; warned: text it holds
  // Warned or silent: a call whose outputs these equal, shapes and bits.
  std::function<std::vector<Array>()> sameAs = {};
};

void expectSameOutputs(const CallResult& got, const CallResult& want) {
  ASSERT_FALSE(want.raised) << want.errorMessage;
  ASSERT_EQ(got.outputs.size(), want.outputs.size());
  for (size_t k = 0; k < got.outputs.size(); ++k) {
    SCOPED_TRACE("output " + std::to_string(k + 1));
    ASSERT_NE(got.outputs[k], nullptr);
    EXPECT_EQ(mxGetM(got.outputs[k].get()), mxGetM(want.outputs[k].get()));
    EXPECT_EQ(mxGetN(got.outputs[k].get()), mxGetN(want.outputs[k].get()));
    EXPECT_TRUE(sameBits(valuesOf(got.outputs[k].get()), valuesOf(want.outputs[k].get())));
  }
}

TEST(CheckMessages, SayWhatWasGivenAndWarnOnlyAboutMisshapenBatches) {
  const char* kTerms = "chain4_dynamics_terms";
  const char* kMany = "chain4_rollout_many";
  const char* kAttractor = "attractor_rollout";
  const auto threeSamples = [] { return rolloutMany(counting(8, 3), counting(4, 3)); };
  const auto atZero = [] { return attractor(0); };
  const std::vector<MessageCase> cases = {
      // Too few inputs, where more are accepted.
      {"five inputs", kTerms, 1, [] { auto in = dynamicsTerms(counting(8, 1)); in.pop_back(); return in; },
       Outcome::kRaises, "chain4_dynamics_terms:nrhs",
       "Expected at least 6 input arguments (state, masses, lengths, inertias, g, damping); "
       "got 5."},
      // Every dimension is shown.
      {"1x1x7 state", kTerms, 1, [] { return dynamicsTerms(ndArray({1, 1, 7})); },
       Outcome::kRaises, "chain4_dynamics_terms:tooFewElements",
       "Input 1 (state) must hold at least 8 values; got a 1x1x7 double array with 7."},
      {"2x2x0x5 masses", kMany, 1,
       [] { return rolloutMany(counting(8, 3), counting(4, 3), ndArray({2, 2, 0, 5})); },
       Outcome::kRaises, "chain4_rollout_many:tooFewElements",
       "Input 4 (masses) must hold at least 4 values; got a 2x2x0x5 double array with 0."},
      {"ten dimensions", kMany, 1,
       [] { return rolloutMany(ndArray({1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, mxINT8_CLASS), counting(4, 3)); },
       Outcome::kRaises, "chain4_rollout_many:notDouble",
       "Input 1 (states) must be a real double array; got a 1x1x1x1x1x1x1x1x... int8 array."},
      // A refused batch not laid out one column per sample is told how.
      {"one sample as a row", kMany, 1, [] { return rolloutMany(counting(1, 8), counting(4, 1)); },
       Outcome::kRaises, "chain4_rollout_many:tooFewElements",
       "Input 1 (states) must hold at least 64 values, 8 per column of input 1 (N = 8); got a "
       "1x8 double array with 8 (states are 8 x N, one column per sample)."},
      {"torques for two of three samples", kMany, 1,
       [] { return rolloutMany(counting(8, 3), counting(4, 2)); }, Outcome::kRaises,
       "chain4_rollout_many:tooFewElements",
       "Input 2 (torques) must hold at least 12 values, 4 per column of input 1 (N = 3); got a "
       "4x2 double array with 8."},
      // Accepted batches with other row counts are read as before, and warned about.
      {"16 x 3 states", kMany, 1, [] { return rolloutMany(counting(16, 3), counting(4, 3)); },
       Outcome::kWarns, "chain4_rollout_many:stateRows",
       "Input 1 (states) is a 16x3 double array; states are 8 x N, one column per sample",
       threeSamples},
      {"2 x 6 torques", kMany, 1, [] { return rolloutMany(counting(8, 3), counting(2, 6)); },
       Outcome::kWarns, "chain4_rollout_many:torqueRows",
       "Input 2 (torques) is a 2x6 double array; torques are 4 x N", threeSamples},
      {"torques as one column", kMany, 1,
       [] { return rolloutMany(counting(8, 3), counting(12, 1)); }, Outcome::kWarns,
       "chain4_rollout_many:torqueRows", "12x1 double", threeSamples},
      {"wrong torques beside an empty batch", kMany, 1,
       [] { return rolloutMany(realMatrix(0, 0), counting(2, 2)); }, Outcome::kWarns,
       "chain4_rollout_many:torqueRows", "2x2",
       [] { return rolloutMany(realMatrix(8, 0), realMatrix(4, 0)); }},
      {"8 x N and 4 x N", kMany, 1, threeSamples, Outcome::kSilent, "", "", threeSamples},
      {"[] and [], N = 0", kMany, 1, [] { return rolloutMany(realMatrix(0, 0), realMatrix(0, 0)); },
       Outcome::kSilent, "", "", [] { return rolloutMany(realMatrix(8, 0), realMatrix(4, 0)); }},
      // Every finite K below 1 gives outputs without columns.
      {"K = -5", kAttractor, 3, [] { return attractor(-5); }, Outcome::kSilent, "", "", atZero},
      {"K = -2^31", kAttractor, 3, [] { return attractor(-2147483648.0); }, Outcome::kSilent, "",
       "", atZero},
      {"K = -2^31 - 1", kAttractor, 3, [] { return attractor(-2147483649.0); }, Outcome::kSilent,
       "", "", atZero},
      {"K = -3e9", kAttractor, 3, [] { return attractor(-3e9); }, Outcome::kSilent, "", "",
       atZero},
      {"K = -1e300", kAttractor, 3, [] { return attractor(-1e300); }, Outcome::kSilent, "", "",
       atZero},
  };

  std::map<std::string, std::unique_ptr<MexModule>> modules;
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MexModule>& module = modules[c.module];
    if (!module) module = std::make_unique<MexModule>(c.module);
    const std::vector<Array> in = c.inputs();
    standinResetWarnings();
    const CallResult r = module->call(c.nlhs, in);
    if (c.outcome == Outcome::kRaises) {
      ASSERT_TRUE(r.raised);
      EXPECT_EQ(r.errorId, c.id);
      EXPECT_EQ(r.errorMessage, c.message);
      EXPECT_EQ(r.strayArrays, 0);
      EXPECT_EQ(standinWarningCount(), 0) << standinLastWarningMessage();
      continue;
    }
    ASSERT_FALSE(r.raised) << r.errorMessage;
    if (c.outcome == Outcome::kWarns) {
      EXPECT_EQ(standinWarningCount(), 1);
      EXPECT_EQ(standinLastWarningId(), c.id);
      EXPECT_NE(standinLastWarningMessage().find(c.message), std::string::npos)
          << standinLastWarningMessage();
    } else {
      EXPECT_EQ(standinWarningCount(), 0) << standinLastWarningMessage();
    }
    expectSameOutputs(r, module->call(c.nlhs, c.sameAs()));
  }
}

}  // namespace
