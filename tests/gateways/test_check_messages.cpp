// The words of the input checks, through the MEX host harness: exact
// messages for N-D shapes, too few inputs and misshapen batches, K far
// below 1, and the warnings about batches whose row counts decide nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/rollout_schedule.h"
#include "platform/standin/standin_warnings.h"
#include "tests/harness/bad_calls.h"
#include "tests/harness/mex_harness.h"

namespace {

// The element count is the product of dims, so {2, 2, 0, 5} is empty yet keeps its four
// dimensions. The ten-dimension case ends in 2 because trailing dimensions of 1 would be dropped.
// No values are filled in, since the calls given these arrays are refused for their count or
// class.
Array ndArray(std::vector<size_t> dims, mxClassID classId = mxDOUBLE_CLASS) {
  return Array(mxCreateNumericArray_730(dims.size(), dims.data(), classId, mxREAL));
}

// Values 0.1, 0.2, ... so that a misread layout shows.
Array counting(size_t rows, size_t cols) {
  // Values follow memory order and ignore the shape, so counting(16, 3) begins with the same 24
  // values as counting(8, 3), and counting(2, 6), counting(12, 1) and counting(4, 3) hold the same
  // 12. The misshapen batches below rely on this to give the results of a well-shaped one.
  std::vector<double> values(rows * cols);
  for (size_t k = 0; k < values.size(); ++k) values[k] = 0.1 * static_cast<double>(k + 1);
  return realMatrix(rows, cols, values);
}

// The state comes first, then the five model inputs. Damping is last, so popping one element
// leaves a call that is short by exactly that input.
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

// T = 0.02 and dt = 0.01 make two sub-steps, so a call built here does not raise the noSubsteps
// warning and a case can demand an exact warning count. The order is fixed by position:
// chain4RolloutMany overwrites slot 2 (T) and slot 8 (dt).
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
  // Cases replace inputs by index: 0 is y0, 1 yd0, 2 the goal, 3 gd, 6 F and 7 w. F is 2 x 3, so D
  // = 2 and each per-dimension column here holds exactly two values; a third value added by a case
  // is the only mismatch in its call.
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

// A raising call must match its whole message and warn about nothing. A warning call must give
// exactly one warning, a silent one none, and both must also reproduce the outputs of the case's
// sameAs call.
enum class Outcome { kRaises, kWarns, kSilent };

// Inputs are held as functions, so the arrays of a case are created just before its call and the
// table itself owns none. sameAs is left empty for raising cases, which never reach the
// comparison; any other case must set it, because calling an empty std::function throws.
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

// The caller has already checked that got did not raise; want is checked here. A failed ASSERT
// leaves only this helper, so the caller goes on with its next case.
void expectSameOutputs(const CallResult& got, const CallResult& want) {
  ASSERT_FALSE(want.raised) << want.errorMessage;
  // Equal counts must be established first, since the loop indexes both output lists with one k.
  ASSERT_EQ(got.outputs.size(), want.outputs.size());
  for (size_t k = 0; k < got.outputs.size(); ++k) {
    SCOPED_TRACE("output " + std::to_string(k + 1));
    ASSERT_NE(got.outputs[k], nullptr);
    // For an array of more than two dimensions mxGetN is the product of all dimensions after the
    // first, so these two checks compare rows and total columns, not each dimension.
    EXPECT_EQ(mxGetM(got.outputs[k].get()), mxGetM(want.outputs[k].get()));
    EXPECT_EQ(mxGetN(got.outputs[k].get()), mxGetN(want.outputs[k].get()));
    // Bits are compared rather than values because some expected results are NaN, which would
    // never compare equal with ==.
    EXPECT_TRUE(sameBits(valuesOf(got.outputs[k].get()), valuesOf(want.outputs[k].get())));
  }
}

// Runs every row of one table: call the module, check the error or the warnings, then compare the
// outputs of an accepted call with those of a well-formed call. That last step shows that a
// warning changes nothing in the result.
TEST(CheckMessages, SayWhatWasGivenAndWarnOnlyAboutMisshapenBatches) {
  const char* kTerms = "chain4_dynamics_terms";
  const char* kMany = "chain4_rollout_many";
  const char* kAttractor = "attractor_rollout";
  // The well-shaped reference for the misshapen batches. With 12 x 3 states, for instance, sample
  // 2 is read from elements 9 to 16, the last four of column 1 and the first four of column 2,
  // which equals column 2 of this 8 x 3 batch.
  const auto threeSamples = [] { return rolloutMany(counting(8, 3), counting(4, 3)); };
  // The reference for calls with K below 1. The cases step across -2147483648, the lowest 32-bit
  // integer, and far past it, so a K that does not fit an int must still end up like K = 0.
  const auto atZero = [] { return attractor(0); };
  // Messages number the inputs from 1 while the lambdas index from 0, so in[6] is "input 7 (F)". A
  // changed message text in a module has to be changed here too, word for word in the raising
  // cases.
  const std::vector<MessageCase> cases = {
      // Too few inputs, where more are accepted.
      {"five inputs", kTerms, 1, [] { auto in = dynamicsTerms(counting(8, 1)); in.pop_back(); return in; },
       Outcome::kRaises, "chain4_dynamics_terms:nrhs",
       "Expected at least 6 input arguments (state, masses, lengths, inertias, g, damping); "
       "got 5."},
      // Inputs beyond those taken.
      {"ten inputs", kMany, 1, [] { auto in = rolloutMany(counting(8, 3), counting(4, 3)); in.push_back(scalar(8)); return in; },
       Outcome::kRaises, "chain4_rollout_many:nrhs",
       "Expected at most 9 input arguments (states, torques, T, masses, lengths, inertias, g, "
       "damping, dt); got 10."},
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
      {"12 x 3 result fed back as states", kMany, 1,
       [] { return rolloutMany(counting(12, 3), counting(4, 3)); }, Outcome::kWarns,
       "chain4_rollout_many:stateRows",
       "Input 1 (states) is a 12x3 double array; states are 8 x N, one column per sample, and "
       "are read 8 values per sample in memory order: sample k from elements 8k-7 to 8k, not "
       "from column k. To roll on from a 12 x N result S, pass its states S(1:8, :).",
       threeSamples},
      {"2 x 6 torques", kMany, 1, [] { return rolloutMany(counting(8, 3), counting(2, 6)); },
       Outcome::kWarns, "chain4_rollout_many:torqueRows",
       "Input 2 (torques) is a 2x6 double array; torques are 4 x N", threeSamples},
      {"torques as one column", kMany, 1,
       [] { return rolloutMany(counting(8, 3), counting(12, 1)); }, Outcome::kWarns,
       "chain4_rollout_many:torqueRows",
       "Input 2 (torques) is a 12x1 double array; torques are 4 x N, one column per sample, and "
       "are read 4 values per sample in memory order: sample k from elements 4k-3 to 4k, not "
       "from column k.",
       threeSamples},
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
      // D comes from the rows of F; an input read per dimension that holds
      // more values is warned about, and read as before.
      {"three y0 values, two rows of F", kAttractor, 3,
       [] { auto in = attractor(6); in[0] = column({0.3, -1.7, 9}); return in; },
       Outcome::kWarns, "attractor_rollout:dimensionMismatch",
       "D = 2, the rows of input 7 (F), but input 1 (y0) has 3 elements; the call reads the "
       "first 2 of them.",
       [] { return attractor(6); }},
      {"yd0, gd and w of three", kAttractor, 3,
       [] {
         // K = 2 makes the call read all three of the changed inputs; with K = 1 a wrong w passes
         // silently, as a later case shows. The first two values of each stay those of
         // attractor(), so the outputs must equal the plain call's.
         auto in = attractor(2);
         in[1] = row({0.1, 0.45, 5});
         in[3] = column({2.3, -1.7, 5});
         in[7] = realMatrix(1, 3, {1.7, -0.9, 5});
         return in;
       },
       Outcome::kWarns, "attractor_rollout:dimensionMismatch",
       "but input 2 (yd0) has 3 elements, input 4 (gd) has 3 elements, input 8 (w) has 3 "
       "elements; the call reads the first 2 of each.",
       [] { return attractor(2); }},
      {"[] for no forcing", kAttractor, 3,
       [] { auto in = attractor(4); in[6] = realMatrix(0, 0); return in; }, Outcome::kWarns,
       "attractor_rollout:dimensionMismatch",
       "D = 0, the rows of input 7 (F), but input 1 (y0) has 2 elements",
       [] {
         // An empty F gives D = 0, so the matching call empties every input that is read per
         // dimension. The scalars at 4, 5, 8, 9 and 10 stay.
         auto in = attractor(4);
         for (int k : {0, 1, 2, 3, 6, 7}) in[k] = realMatrix(0, 0);
         return in;
       }},
      // Inputs a call does not read are not looked at.
      {"K = 1, three goals", kAttractor, 3,
       [] { auto in = attractor(1); in[2] = column({1, 2, 3}); in[7] = scalar(1); return in; },
       Outcome::kSilent, "", "", [] { return attractor(1); }},
      {"K = 0, three y0 values", kAttractor, 3,
       [] { auto in = attractor(0); in[0] = column({1, 2, 3}); return in; }, Outcome::kSilent,
       "", "", atZero},
  };

  // Each module is loaded at its first case and kept until the test ends, so the cases that share
  // a module run on one loaded instance.
  std::map<std::string, std::unique_ptr<MexModule>> modules;
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A reference into the map, so the module created on the next line is stored there for later
    // cases. The lookup inserts a null pointer for a name not seen before.
    std::unique_ptr<MexModule>& module = modules[c.module];
    if (!module) module = std::make_unique<MexModule>(c.module);
    const std::vector<Array> in = c.inputs();
    // Clears what the previous case left, including anything its sameAs call warned about, so the
    // counts below belong to this call alone.
    standinResetWarnings();
    const CallResult r = module->call(c.nlhs, in);
    if (c.outcome == Outcome::kRaises) {
      // ASSERT in the test body ends the whole test, so the rows after a failing one do not run;
      // the EXPECT lines below let the table go on.
      ASSERT_TRUE(r.raised);
      EXPECT_EQ(r.errorId, c.id);
      EXPECT_EQ(r.errorMessage, c.message);
      EXPECT_EQ(r.strayArrays, 0);
      // A refused call must stop at its error, without a warning before it.
      EXPECT_EQ(standinWarningCount(), 0) << standinLastWarningMessage();
      continue;
    }
    ASSERT_FALSE(r.raised) << r.errorMessage;
    if (c.outcome == Outcome::kWarns) {
      EXPECT_EQ(standinWarningCount(), 1);
      EXPECT_EQ(standinLastWarningId(), c.id);
      // Only a part of the text is searched for, since some cases give just the part that matters
      // to them, such as "2x2".
      EXPECT_NE(standinLastWarningMessage().find(c.message), std::string::npos)
          << standinLastWarningMessage();
    } else {
      EXPECT_EQ(standinWarningCount(), 0) << standinLastWarningMessage();
    }
    // Must stay after the warning checks: this second call would otherwise add its own warnings to
    // the count.
    expectSameOutputs(r, module->call(c.nlhs, c.sameAs()));
  }
}

// chain2_rollout at T and dt, limits off.
std::vector<Array> chain2Rollout(double T, double dt) {
  // Everything except T and dt is fixed, so two calls of this function differ only in their timing
  // and their outputs can be compared directly.
  std::vector<Array> in;
  in.push_back(column({0.3, 0.1, -0.2, 0.4}));
  in.push_back(column({1, 2}));
  in.push_back(scalar(T));
  in.push_back(row({1, 1}));
  in.push_back(row({1, 1}));
  in.push_back(row({0.1, 0.1}));
  in.push_back(scalar(9.81));
  in.push_back(row({0.1, 0.1}));
  in.push_back(scalar(dt));
  in.push_back(realMatrix(0, 0));
  in.push_back(realMatrix(0, 0));
  return in;
}

// Takes the same two arguments as chain2Rollout, so that both fit the table of modules in the test
// below.
std::vector<Array> chain4RolloutMany(double T, double dt) {
  std::vector<Array> in = rolloutMany(counting(8, 3), counting(4, 3));
  in[2] = scalar(T);
  in[8] = scalar(dt);
  return in;
}

// Time asked (T != 0, NaN included) and no sub-step run: the results stay
// what they were (the start state as with T = 0, or NaN accelerations),
// and the warning says why.  T = 0 and calls that run a sub-step are silent.
TEST(CheckMessages, RolloutsWarnWhenTimeIsAskedAndNoSubstepRuns) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The values sit on the edges of the rounding. 0.49999999999999994 is the largest double below
  // 0.5 and must give 0, though adding 0.5 and taking the floor would give 1; 0.5 itself gives one
  // sub-step. 2.2e9 exceeds 2147483647, -2147483649 is one below the lowest 32-bit integer, and
  // 1e300 / 1e-300 passes the largest double. -0.0 counts as T = 0, and with T = 0 even a NaN dt
  // is silent.
  const struct {
    double T, dt;
    const char* reason;  // null: silent
  } cases[] = {
      {1, 0, "dt is 0"},
      {0.3, 1, "T / dt = 0.3 rounds to 0"},
      {-0.3, 1, "T / dt = -0.3 rounds to 0"},
      {1, 3, "T / dt = 0.3333333333333333 rounds to 0"},
      {0.49999999999999994, 1, "T / dt = 0.49999999999999994 rounds to 0"},
      {nan, 1, "T is NaN"},
      {1, nan, "dt is NaN"},
      {inf, 1, "T is infinite"},
      {-inf, 0.01, "T is infinite"},
      {2, inf, "T / dt = 0 rounds to 0"},
      {inf, inf, "both are infinite, so T / dt is NaN"},
      {1e300, 1e-300, "T / dt overflows"},
      {2.2e9, 1, "round(T / dt) = 2200000000 lies outside the 32-bit signed range"},
      {-2147483649.0, 1, "round(T / dt) = -2147483649 lies outside the 32-bit signed range"},
      {2, -1, "round(T / dt) = -2 is negative: T and dt have opposite signs"},
      {1.0005, -1, "round(T / dt) = -1 is negative"},
      {0, 0, nullptr},
      {-0.0, 1, nullptr},
      {0, nan, nullptr},
      {0, inf, nullptr},
      {0.5, 1, nullptr},  // rounds to one sub-step
      {-2, -1, nullptr},
      {1, 1, nullptr},
  };
  const struct {
    const char* module;
    std::function<std::vector<Array>(double, double)> call;
  } modules[] = {{"chain4_rollout_many", chain4RolloutMany}, {"chain2_rollout", chain2Rollout}};
  for (const auto& m : modules) {
    MexModule module(m.module);
    // T = 0 asks for no time, so this call returns the start state without a warning. It is the
    // reference for each state-mode case that runs no sub-step.
    const CallResult atRest = module.call(1, m.call(0, 1));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(m.module) + " at T = " + std::to_string(c.T) + ", dt = " +
                   std::to_string(c.dt));
      // Needed before every call, because the count and the last message otherwise carry over from
      // the case before.
      standinResetWarnings();
      const CallResult r = module.call(1, m.call(c.T, c.dt));
      ASSERT_FALSE(r.raised) << r.errorMessage;
      if (c.reason == nullptr) {
        EXPECT_EQ(standinWarningCount(), 0) << standinLastWarningMessage();
        continue;
      }
      EXPECT_EQ(standinWarningCount(), 1);
      EXPECT_EQ(standinLastWarningId(), std::string(m.module) + ":noSubsteps");
      const std::string& message = standinLastWarningMessage();
      // The reason is matched right after the opening parenthesis but may be cut short: "round(T /
      // dt) = -1 is negative" leaves out the explanation that follows it.
      EXPECT_NE(message.find(" give no sub-step (" + std::string(c.reason)), std::string::npos)
          << message;
      // T alone selects the mode, so the expected result depends on it. T = 1 gives accelerations,
      // all NaN when nothing ran; T = 0.3 or NaN gives states, which must equal the rest call bit
      // for bit.
      if (common::rolloutAccelerationMode(c.T)) {
        for (double v : valuesOf(r.outputs[0].get())) EXPECT_TRUE(std::isnan(v));
      } else {
        expectSameOutputs(r, atRest);
      }
    }
  }
  // The whole text, in each mode.
  MexModule many("chain4_rollout_many"), two("chain2_rollout");
  // The only reset for the four calls that follow; each text is read before the next call replaces
  // it, and the count at the end covers all four.
  standinResetWarnings();
  many.call(1, chain4RolloutMany(1, 0));
  EXPECT_EQ(standinLastWarningMessage(),
            "T = 1 and dt = 0 give no sub-step (dt is 0): every acceleration is NaN.");
  // The state-mode text differs by module: chain2_rollout ends its output with 0, 0, while
  // chain4_rollout_many reports NaN passive torques.
  two.call(1, chain2Rollout(0.3, 1));
  EXPECT_EQ(standinLastWarningMessage(),
            "T = 0.3 and dt = 1 give no sub-step (T / dt = 0.3 rounds to 0): the start state "
            "comes back, its q1 through pi + q1 and back (not always the same bits), then 0, 0.");
  many.call(1, chain4RolloutMany(nan, 1));
  EXPECT_EQ(standinLastWarningMessage(),
            "T = NaN and dt = 1 give no sub-step (T is NaN): each sample's start state comes "
            "back, its q1 through pi + q1 and back (not always the same bits), with NaN "
            "passive torques.");
  two.call(1, chain2Rollout(1, inf));
  EXPECT_EQ(standinLastWarningMessage(),
            "T = 1 and dt = Inf give no sub-step (T / dt = 0 rounds to 0): both accelerations "
            "are NaN.");
  // One warning from each of the four calls, so none of them warned twice.
  EXPECT_EQ(standinWarningCount(), 4);
}

}  // namespace
