// chain4_linearize through the MEX host harness, on the .mexa64 file: every
// one of its evaluations is chain4_rollout_many's module in acceleration
// mode with one sub-step, on random batches with NaN and Inf samples whose
// sizes are no multiple of the lanes; the thread count moving no bit; the
// bad calls; Ctrl-C.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "tests/harness/bad_calls.h"
#include "tests/harness/host_failures.h"
#include "tests/harness/mex_harness.h"
#include "tests/support/same_bits.h"

namespace {

// Random values in [-scale, scale], with a NaN and an Inf at `special`
// elements when the batch has them.
std::vector<double> randomValues(size_t count, double scale, unsigned seed, size_t special) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-scale, scale);
  std::vector<double> v(count);
  for (double& x : v) x = u(rng);
  if (special < count) v[special] = NAN;
  if (2 * special + 3 < count) v[2 * special + 3] = -INFINITY;
  return v;
}

std::vector<Array> call(Array states, Array torques, std::vector<Array> extra = {}) {
  std::vector<Array> in;
  in.push_back(std::move(states));
  in.push_back(std::move(torques));
  in.push_back(row({4, 3, 2, 1}));
  in.push_back(row({2, 2, 2, 2}));
  in.push_back(row({1, 2, 3, 4}));
  in.push_back(scalar(10));
  in.push_back(row({1, 2, 3, 4}));
  for (Array& a : extra) in.push_back(std::move(a));
  return in;
}

// chain4_rollout_many(x, u, 1, ..., 1): the accelerations, 4 per sample.
std::vector<double> accelerations(const MexModule& many, const std::vector<double>& x,
                                  const std::vector<double>& u, size_t N) {
  std::vector<Array> in = call(realMatrix(8, N, x), realMatrix(4, N, u));
  in.insert(in.begin() + 2, scalar(1));
  in.push_back(scalar(1));
  const CallResult r = many.call(1, in);
  EXPECT_FALSE(r.raised) << r.errorMessage;
  return valuesOf(r.outputs[0].get());
}

// Component k (0-7 the state's, 8-11 the torques') of every sample moved
// as the linearization moves it, in place.
void move(std::vector<double>& x, std::vector<double>& u, size_t N, int k, double by,
          bool first) {
  for (size_t n = 0; n < N; ++n) {
    double& c = k < 8 ? x[8 * n + k] : u[4 * n + (k - 8)];
    c = first ? by + c : c - by;
  }
}

// qdd, then every column from a plus and a minus call of
// chain4_rollout_many, the moved component as it came back for the later
// columns.
TEST(Chain4Linearize, EveryEvaluationIsChain4RolloutMany) {
  const MexModule linearize("chain4_linearize");
  const MexModule many("chain4_rollout_many");
  for (size_t N : {1, 3, 13, 21}) {
    SCOPED_TRACE("N = " + std::to_string(N));
    std::vector<double> x = randomValues(8 * N, 2, N, 8 * 5 + 2);
    std::vector<double> u = randomValues(4 * N, 10, 3 * N, 4 * 7 + 1);
    const CallResult got = linearize.call(3, call(realMatrix(8, N, x), realMatrix(4, N, u)));
    ASSERT_FALSE(got.raised) << got.errorMessage;
    EXPECT_EQ(mxGetNumberOfDimensions_730(got.outputs[1].get()), N > 1 ? 3u : 2u);
    EXPECT_EQ(mxGetM(got.outputs[1].get()), 4u);
    EXPECT_EQ(mxGetN(got.outputs[1].get()), 8 * N);
    EXPECT_EQ(mxGetN(got.outputs[2].get()), 4 * N);
    const std::vector<double> qdd = valuesOf(got.outputs[0].get());
    const std::vector<double> A = valuesOf(got.outputs[1].get());
    const std::vector<double> B = valuesOf(got.outputs[2].get());
    for (const std::vector<double>* v : {&qdd, &A, &B})
      for (double e : *v) ASSERT_FALSE(standinIsUnwritten(e));
    EXPECT_TRUE(sameBits(qdd, accelerations(many, x, u, N)));
    for (int k = 0; k < 12; ++k) {
      SCOPED_TRACE("column " + std::to_string(k));
      move(x, u, N, k, 1e-05, true);
      const std::vector<double> plus = accelerations(many, x, u, N);
      move(x, u, N, k, 2e-05, false);
      const std::vector<double> minus = accelerations(many, x, u, N);
      move(x, u, N, k, 1e-05, true);
      for (size_t n = 0; n < N; ++n) {
        for (int r = 0; r < 4; ++r) {
          const double want = (plus[4 * n + r] - minus[4 * n + r]) / 2e-05;
          const double have = k < 8 ? A[r + 4 * (k + 8 * n)] : B[r + 4 * ((k - 8) + 4 * n)];
          ASSERT_TRUE(sameBits(have, want)) << "sample " << n << " row " << r;
        }
      }
    }
  }
}

// A batch worth several threads, and fewer outputs asked for: the bits of
// one thread's three outputs.
TEST(Chain4Linearize, TheThreadCountAndTheOutputCountMoveNoBit) {
  const MexModule linearize("chain4_linearize");
  const size_t N = 3001;
  auto run = [&](int nlhs, std::vector<Array> w) {
    const CallResult r = linearize.call(
        nlhs, call(realMatrix(8, N, randomValues(8 * N, 2, 1, 17)),
                   realMatrix(4, N, randomValues(4 * N, 10, 2, 9)), std::move(w)));
    EXPECT_FALSE(r.raised) << r.errorMessage;
    EXPECT_EQ(r.strayArrays, 0);
    std::vector<double> all;
    for (const Array& out : r.outputs) {
      const std::vector<double> v = valuesOf(out.get());
      all.insert(all.end(), v.begin(), v.end());
    }
    return all;
  };
  std::vector<Array> one;
  one.push_back(scalar(1));
  const std::vector<double> want = run(3, std::move(one));
  ASSERT_EQ(want.size(), 52 * N);
  for (double w : {2.0, 7.0, 1024.0, -1.0}) {
    SCOPED_TRACE(w);
    std::vector<Array> given;
    given.push_back(w < 0 ? realMatrix(0, 0) : scalar(w));
    EXPECT_TRUE(sameBits(run(3, std::move(given)), want));
  }
  const std::vector<double> two = run(2, {});
  EXPECT_TRUE(sameBits(two, std::vector<double>(want.begin(), want.begin() + 36 * N)));
  const std::vector<double> first = run(0, {});
  EXPECT_TRUE(sameBits(first, std::vector<double>(want.begin(), want.begin() + 4 * N)));
}

std::vector<Array> validCall() {
  return call(realMatrix(8, 5, randomValues(40, 2, 4, 99)),
              realMatrix(4, 5, randomValues(20, 10, 4, 99)));
}

TEST(Chain4Linearize, BadCallsRaiseIdentifiedErrors) {
  const MexModule linearize("chain4_linearize");
  auto set = [](int slot, std::function<Array()> a) {
    return [slot, a](std::vector<Array>& in) { in[slot] = a(); };
  };
  expectBadCallsRaise(
      linearize, "chain4_linearize", validCall,
      {{"N = 0", set(0, [] { return realMatrix(8, 0); }), 1, "noSamples", "8x0 double"},
       {"torques of 4 samples", set(1, [] { return realMatrix(4, 4); }), 1, "tooFewElements",
        "N = 5"},
       {"states too few", set(0, [] { return realMatrix(7, 5); }), 1, "tooFewElements",
        "states"},
       {"damping too few", set(6, [] { return row({1, 2, 3}); }), 1, "tooFewElements",
        "damping"},
       {"empty g", set(5, [] { return realMatrix(1, 0); }), 1, "tooFewElements", "g"},
       {"int32 states", set(0, [] { return typedMatrix(mxINT32_CLASS, 8, 5); }), 1,
        "notDouble", "states"},
       {"complex torques", set(1, [] { return complexMatrix(4, 5); }), 1, "complex", "torques"},
       {"sparse masses", set(2, [] { return sparseMatrix(1, 4); }), 1, "sparse", "masses"},
       {"NaN threads", [](std::vector<Array>& in) { in.push_back(scalar(NAN)); }, 1,
        "threadCount", "threads"},
       {"too many threads", [](std::vector<Array>& in) { in.push_back(scalar(1025)); }, 1,
        "threadCount", "1024"},
       {"six inputs", [](std::vector<Array>& in) { in.pop_back(); }, 1, "nrhs", "got 6"},
       {"nine inputs",
        [](std::vector<Array>& in) {
          in.push_back(scalar(1));
          in.push_back(scalar(1));
        },
        1, "nrhs", "at most 8"},
       {"four outputs", [](std::vector<Array>&) {}, 4, "nlhs", "at most 3"}});
}

// A pending interrupt, or one at a later poll of a large batch on 4
// threads: the module's error, every array freed.
TEST(Chain4Linearize, Interrupted) {
  const MexModule linearize("chain4_linearize");
  auto large = [] {
    std::vector<Array> w;
    w.push_back(scalar(4));
    return call(realMatrix(8, 400000), realMatrix(4, 400000), std::move(w));
  };
  expectHostFailuresRaise(linearize, large,
                          {{"pending", interruptPending(), 3, "chain4_linearize:interrupted",
                            "interrupted"},
                           {"at the 2nd poll", interruptAtQuery(2), 1,
                            "chain4_linearize:interrupted", "Ctrl-C"}});
}

}  // namespace
