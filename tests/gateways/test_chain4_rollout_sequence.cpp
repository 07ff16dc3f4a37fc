// chain4_rollout_sequence through the MEX host harness, on the .mexa64
// file: its bits against chain4_rollout_many's module (one interval; the
// same torques in every interval), on random batches with NaN and Inf
// samples whose sizes are no multiple of the lanes; the thread count moving
// no bit; the bad calls; Ctrl-C.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "tests/harness/bad_calls.h"
#include "tests/harness/host_failures.h"
#include "platform/standin/standin_warnings.h"
#include "tests/harness/mex_harness.h"
#include "tests/support/same_bits.h"

namespace {

// Random states of N samples, a NaN and an Inf among them.
std::vector<double> randomStates(size_t N, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-2, 2);
  std::vector<double> x(8 * N);
  for (double& v : x) v = u(rng);
  if (N > 5) x[8 * 5 + 3] = NAN;
  if (N > 9) x[8 * 9 + 6] = INFINITY;
  return x;
}

// Torques 4 x H x N: sample n's torques in interval h at 4 * (h + H n),
// sample 11's second torque -Inf; `constant`: the same in every interval.
Array torqueArray(size_t H, size_t N, unsigned seed, bool constant) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-10, 10);
  Array a = numericArray({4, H, N});
  double* t = mxGetPr(a.get());
  for (size_t n = 0; n < N; ++n)
    for (size_t h = 0; h < H; ++h)
      for (size_t r = 0; r < 4; ++r)
        t[r + 4 * (h + H * n)] = constant && h > 0   ? t[r + 4 * H * n]
                                 : n == 11 && r == 1 ? -INFINITY
                                                     : u(rng);
  return a;
}

// Interval h's torques of every sample, 4 x N.
Array torquesOf(const mxArray* torques, size_t H, size_t N, size_t h) {
  std::vector<double> v(4 * N);
  const double* t = mxGetPr(torques);
  for (size_t n = 0; n < N; ++n)
    for (size_t r = 0; r < 4; ++r) v[r + 4 * n] = t[r + 4 * (h + H * n)];
  return realMatrix(4, N, v);
}

std::vector<Array> call(std::vector<Array> first, double T, double dt,
                        std::vector<Array> extra = {}) {
  first.push_back(scalar(T));
  first.push_back(row({4, 3, 2, 1}));
  first.push_back(row({2, 2, 2, 2}));
  first.push_back(row({1, 2, 3, 4}));
  first.push_back(scalar(10));
  first.push_back(row({1, 2, 3, 4}));
  first.push_back(scalar(dt));
  for (Array& a : extra) first.push_back(std::move(a));
  return first;
}

std::vector<Array> pair(Array states, Array torques) {
  std::vector<Array> v;
  v.push_back(std::move(states));
  v.push_back(std::move(torques));
  return v;
}

// Element (r, h, n) of an R x H x N output.
double at(const std::vector<double>& v, size_t R, size_t H, size_t r, size_t h, size_t n) {
  return v[r + R * (h + H * n)];
}

void expectAllWritten(const std::vector<double>& v) {
  for (double x : v) ASSERT_FALSE(standinIsUnwritten(x));
}

// The same torques in every interval: interval h (from 1) holds what
// chain4_rollout_many gives for h * 4 sub-steps of dt = 1/16 (T = h / 4,
// dyadic, so the step counts agree), and the accelerations of interval 4
// are its acceleration mode at T = 1.  One interval: rows 1-8 of its
// state-mode blocks.
TEST(Chain4RolloutSequence, TheBitsOfChain4RolloutMany) {
  const MexModule sequence("chain4_rollout_sequence");
  const MexModule many("chain4_rollout_many");
  const double dt = 1.0 / 16;
  for (size_t N : {1, 3, 13, 21}) {
    SCOPED_TRACE("N = " + std::to_string(N));
    const size_t H = 6;
    const std::vector<double> x = randomStates(N, 7 * N);
    Array torques = torqueArray(H, N, 11 * N, true);
    const Array u = torquesOf(torques.get(), H, N, 0);
    const CallResult got =
        sequence.call(2, call(pair(realMatrix(8, N, x), std::move(torques)), 0.25, dt));
    ASSERT_FALSE(got.raised) << got.errorMessage;
    ASSERT_EQ(mxGetNumberOfDimensions_730(got.outputs[0].get()), N > 1 ? 3u : 2u);
    EXPECT_EQ(mxGetM(got.outputs[0].get()), 8u);
    EXPECT_EQ(mxGetN(got.outputs[0].get()), H * N);
    EXPECT_EQ(mxGetM(got.outputs[1].get()), 4u);
    const std::vector<double> X = valuesOf(got.outputs[0].get());
    const std::vector<double> A = valuesOf(got.outputs[1].get());
    expectAllWritten(X);
    expectAllWritten(A);
    for (size_t h = 1; h <= H; ++h) {
      SCOPED_TRACE("interval " + std::to_string(h));
      std::vector<Array> in = pair(realMatrix(8, N, x), realMatrix(4, N, valuesOf(u.get())));
      const CallResult one = many.call(1, call(std::move(in), h / 4.0, dt));
      ASSERT_FALSE(one.raised) << one.errorMessage;
      const std::vector<double> blocks = valuesOf(one.outputs[0].get());
      for (size_t n = 0; n < N; ++n) {
        for (size_t r = 0; r < (h == 4 ? 4u : 8u); ++r) {
          const double want = blocks[(h == 4 ? 4 : 12) * n + r];
          ASSERT_TRUE(sameBits(at(h == 4 ? A : X, h == 4 ? 4 : 8, H, r, h - 1, n), want))
              << "sample " << n << " row " << r;
        }
      }
    }
  }
  // One interval of random torques: the state-mode blocks' first 8 rows.
  for (size_t N : {5, 17}) {
    const std::vector<double> x = randomStates(N, 3 * N);
    Array torques = torqueArray(1, N, 5 * N, false);
    const Array u = torquesOf(torques.get(), 1, N, 0);
    const CallResult got =
        sequence.call(1, call(pair(realMatrix(8, N, x), std::move(torques)), 0.05, 0.001));
    std::vector<Array> in = pair(realMatrix(8, N, x), realMatrix(4, N, valuesOf(u.get())));
    const CallResult one = many.call(1, call(std::move(in), 0.05, 0.001));
    ASSERT_FALSE(got.raised || one.raised) << got.errorMessage << one.errorMessage;
    const std::vector<double> X = valuesOf(got.outputs[0].get());
    const std::vector<double> blocks = valuesOf(one.outputs[0].get());
    for (size_t n = 0; n < N; ++n)
      ASSERT_TRUE(sameBits(&X[8 * n], &blocks[12 * n], 8)) << "sample " << n;
  }
}

// A batch worth several threads: the bits of one thread, for thread counts
// below, at and above its lane groups, and for the CPUs of the process.
TEST(Chain4RolloutSequence, TheThreadCountMovesNoBit) {
  const MexModule sequence("chain4_rollout_sequence");
  const size_t N = 4003, H = 6;
  auto run = [&](std::vector<Array> w) {
    const CallResult r = sequence.call(
        2, call(pair(realMatrix(8, N, randomStates(N, 1)), torqueArray(H, N, 2, false)), 0.004,
                0.001, std::move(w)));
    EXPECT_FALSE(r.raised) << r.errorMessage;
    std::vector<double> all = valuesOf(r.outputs[0].get());
    const std::vector<double> a = valuesOf(r.outputs[1].get());
    all.insert(all.end(), a.begin(), a.end());
    return all;
  };
  std::vector<Array> one;
  one.push_back(scalar(1));
  const std::vector<double> want = run(std::move(one));
  for (double w : {2.0, 3.0, 1024.0, -1.0}) {
    SCOPED_TRACE(w);
    std::vector<Array> given;
    given.push_back(w < 0 ? realMatrix(0, 0) : scalar(w));
    EXPECT_TRUE(sameBits(run(std::move(given)), want));
  }
  EXPECT_TRUE(sameBits(run({}), want));
}

std::vector<Array> validCall() {
  return call(pair(realMatrix(8, 5, randomStates(5, 4)), torqueArray(3, 5, 4, false)), 0.02,
              0.01);
}

TEST(Chain4RolloutSequence, BadCallsRaiseIdentifiedErrors) {
  const MexModule sequence("chain4_rollout_sequence");
  auto set = [](int slot, std::function<Array()> a) {
    return [slot, a](std::vector<Array>& in) { in[slot] = a(); };
  };
  expectBadCallsRaise(
      sequence, "chain4_rollout_sequence", validCall,
      {{"N = 0", set(0, [] { return realMatrix(8, 0); }), 1, "noSamples", "at least one column"},
       {"H = 0", set(1, [] { return numericArray({4, 0, 5}); }), 1, "noIntervals", "4x0x5"},
       {"torques of 4 samples", set(1, [] { return numericArray({4, 3, 4}); }), 1,
        "torqueShape", "N = 5"},
       {"torques 4 x (H N)", set(1, [] { return realMatrix(4, 15); }), 1, "torqueShape",
        "4x15 double"},
       {"torques 3 x H x N", set(1, [] { return numericArray({3, 3, 5}); }), 1, "torqueShape",
        "4 x H x N"},
       {"states too few", set(0, [] { return realMatrix(7, 5); }), 1, "tooFewElements",
        "states"},
       {"masses too few", set(3, [] { return row({1, 2, 3}); }), 1, "tooFewElements", "masses"},
       {"single torques", set(1, [] { return typedMatrix(mxSINGLE_CLASS, 4, 3); }), 1,
        "notDouble", "torques"},
       {"complex Tinterval", set(2, [] { return complexMatrix(1, 1); }), 1, "complex",
        "Tinterval"},
       {"sparse states", set(0, [] { return sparseMatrix(8, 5); }), 1, "sparse", "states"},
       {"empty dt", set(8, [] { return realMatrix(0, 0); }), 1, "tooFewElements", "dt"},
       {"no threads", [](std::vector<Array>& in) { in.push_back(scalar(0)); }, 1, "threadCount",
        "threads"},
       {"half a thread", [](std::vector<Array>& in) { in.push_back(scalar(2.5)); }, 1,
        "threadCount", "2.5"},
       {"eight inputs", [](std::vector<Array>& in) { in.pop_back(); }, 1, "nrhs", "got 8"},
       {"three outputs", [](std::vector<Array>&) {}, 3, "nlhs", "at most 2"}});
}

TEST(Chain4RolloutSequence, WarnsWhenNoSubStepRuns) {
  const MexModule sequence("chain4_rollout_sequence");
  standinResetWarnings();
  const std::vector<double> x = randomStates(3, 9);
  const CallResult r =
      sequence.call(2, call(pair(realMatrix(8, 3, x), torqueArray(2, 3, 9, false)), 0.3, 1));
  ASSERT_FALSE(r.raised);
  EXPECT_EQ(standinLastWarningId(), "chain4_rollout_sequence:noSubsteps");
  const std::vector<double> X = valuesOf(r.outputs[0].get());
  const std::vector<double> A = valuesOf(r.outputs[1].get());
  for (size_t n = 0; n < 3; ++n) {
    for (size_t h = 0; h < 2; ++h) {
      // The start state, q1 through pi + q1 and back.
      EXPECT_TRUE(sameBits(at(X, 8, 2, 0, h, n), (M_PI + x[8 * n]) - M_PI));
      EXPECT_TRUE(sameBits(&X[8 * (h + 2 * n) + 1], &x[8 * n + 1], 7));
      for (size_t r = 0; r < 4; ++r) EXPECT_TRUE(isnan(at(A, 4, 2, r, h, n)));
    }
  }
}

// A pending interrupt, or one at a later poll of a sequence of hours on 4
// threads: the module's error, every array freed.
TEST(Chain4RolloutSequence, Interrupted) {
  const MexModule sequence("chain4_rollout_sequence");
  auto longCall = [] {
    std::vector<Array> w;
    w.push_back(scalar(4));
    return call(pair(realMatrix(8, 400, randomStates(400, 5)), torqueArray(3, 400, 5, false)),
                2147483647, 1, std::move(w));
  };
  expectHostFailuresRaise(sequence, longCall,
                          {{"pending", interruptPending(), 2,
                            "chain4_rollout_sequence:interrupted", "interrupted"},
                           {"at the 3rd poll", interruptAtQuery(3), 1,
                            "chain4_rollout_sequence:interrupted", "Ctrl-C"}});
}

}  // namespace
