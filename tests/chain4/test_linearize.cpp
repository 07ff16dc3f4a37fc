// The batched four-link linearization against the batch rollout's
// acceleration mode, bit for bit, on every lane path this CPU runs and on
// the scalar loop.
#include <gtest/gtest.h>
#include <math.h>

#include <Eigen/Dense>
#include <utility>
#include <vector>

#include "chain4/linearize.h"
#include "chain4/linearize_plan.h"
#include "chain4/rollout_many.h"
#include "common/rollout_schedule.h"
#include "tests/chain4/lane_cases.h"
#include "tests/support/same_bits.h"

namespace {

using chain4::LanePath;
using lane_cases::Chain;
using lane_cases::kChains;
using lane_cases::Samples;

class LinearizePaths : public lane_cases::LanePathTest {};

struct Linearization {
  std::vector<double> qdd, A, B;
};

Linearization linearize(LanePath path, const Samples& s, int n, const Chain& p) {
  Linearization out{std::vector<double>(4 * n), std::vector<double>(32 * n),
                    std::vector<double>(16 * n)};
  EXPECT_TRUE(chain4::linearize(path, n, s.states.data(), s.torques.data(), p.parameters(),
                                out.qdd.data(), out.A.data(), out.B.data()));
  return out;
}

// The 25 evaluation points of every sample, moved as the two-link
// linearization moves its own (plus point 1e-05 + x, minus point
// plus - 2e-05, then 1e-05 added back and kept), evaluated all together by
// one acceleration-mode batch rollout call with T = dt = 1; the columns
// (plus - minus) / 2e-05 of them.
Linearization fromBatchRollout(const Samples& s, int n, const Chain& p) {
  std::vector<double> points, torques;
  for (int j = 0; j < n; ++j) {
    double x[8], u[4];
    for (int k = 0; k < 8; ++k) x[k] = s.states[8 * j + k];
    for (int k = 0; k < 4; ++k) u[k] = s.torques[4 * j + k];
    const auto point = [&] {
      points.insert(points.end(), x, x + 8);
      torques.insert(torques.end(), u, u + 4);
    };
    point();
    for (int k = 0; k < 12; ++k) {
      double& c = k < 8 ? x[k] : u[k - 8];
      c = 1e-05 + c;
      point();
      c = c - 2e-05;
      point();
      c = 1e-05 + c;
    }
  }
  const int evaluations = 25 * n;
  std::vector<double> f(4 * evaluations);
  chain4::rolloutMany(evaluations, points.data(), torques.data(), common::rolloutStepCount(1, 1),
                      common::rolloutAccelerationMode(1), 1, p.parameters(), f.data());
  Linearization out;
  for (int j = 0; j < n; ++j) {
    const double* e = &f[100 * j];
    out.qdd.insert(out.qdd.end(), e, e + 4);
    for (int k = 0; k < 12; ++k)
      for (int r = 0; r < 4; ++r)
        (k < 8 ? out.A : out.B).push_back((e[4 + 8 * k + r] - e[8 + 8 * k + r]) / 2e-05);
  }
  return out;
}

// Thousands of random samples (NaN and infinite ones among them, and angles
// far outside one turn), every chain, n not a multiple of the lane width.
TEST_P(LinearizePaths, EveryEvaluationIsTheBatchRolloutsAccelerationMode) {
  const int n = 2003;
  const Samples s(n, 77);
  for (const Chain& p : kChains) {
    SCOPED_TRACE(testing::Message() << "chain " << (&p - kChains));
    const Linearization got = linearize(GetParam(), s, n, p);
    const Linearization want = fromBatchRollout(s, n, p);
    EXPECT_TRUE(sameBits(got.qdd, want.qdd));
    EXPECT_TRUE(sameBits(got.A, want.A));
    EXPECT_TRUE(sameBits(got.B, want.B));
  }
}

// Every sample count up to three lane groups and a tail, into outputs of
// exactly their size.
TEST_P(LinearizePaths, EverySampleCountUpToThreeGroupsAndATail) {
  const Samples s(27, 9);
  for (int n = 0; n <= 27; ++n) {
    SCOPED_TRACE(testing::Message() << "N = " << n);
    const Linearization got = linearize(GetParam(), s, n, kChains[1]);
    const Linearization want = linearize(LanePath::scalar, s, n, kChains[1]);
    EXPECT_TRUE(sameBits(got.qdd, want.qdd));
    EXPECT_TRUE(sameBits(got.A, want.A));
    EXPECT_TRUE(sameBits(got.B, want.B));
  }
}

struct PollCount {
  long polls, stopAt;
};
bool countingPoll(void* context) {
  PollCount* count = static_cast<PollCount*>(context);
  return ++count->polls == count->stopAt;
}

// A unit is one sample's linearization, on every path: 10^4 samples poll
// twice; a poll that asks to stop ends the call.
TEST_P(LinearizePaths, PollEvery4096SamplesAndStopAtOnce) {
  const int n = 10003;
  const Samples s(n, 1);
  std::vector<double> qdd(4 * n), A(32 * n), B(16 * n);
  const auto run = [&](long stop) {
    PollCount count{0, stop};
    const bool finished =
        chain4::linearize(GetParam(), n, s.states.data(), s.torques.data(), kChains[0].parameters(),
                          qdd.data(), A.data(), B.data(), {&countingPoll, &count});
    return std::make_pair(finished, count.polls);
  };
  EXPECT_EQ(run(0), std::make_pair(true, 2L));
  EXPECT_EQ(run(1), std::make_pair(false, 1L));
  EXPECT_EQ(run(2), std::make_pair(false, 2L));
}

INSTANTIATE_TEST_SUITE_P(, LinearizePaths,
                         ::testing::Values(LanePath::scalar, LanePath::avx2, LanePath::avx512),
                         [](const auto& info) { return chain4::lanePathName(info.param); });

// What the differences mean, on the worked example's chain at moderate
// states: the accelerations are affine in the torques, so B is M^-1 of the
// state the torque columns see, to the rounding of 2e-05 differences; and a
// component that does not come back from its column exactly (0.5 comes back
// as the double below it) is seen so by the later columns.
TEST(Linearize, TorqueColumnsAreTheInverseMassMatrixAndMovedComponentsStayMoved) {
  const Chain& p = kChains[0];
  const double x[8] = {0.3, 1, 0.5, 2, 0.1, 3, -0.4, 4};
  const double u[4] = {1, -1, 0.5, 0};
  double qdd[4], A[32], B[16];
  chain4::linearizeSample(x, u, p.parameters(), qdd, A, B);
  double M[16], h[4];
  inverseModelQuadLink(x, p.parameters(), M, h);
  const Eigen::Matrix4d product =
      Eigen::Map<const Eigen::Matrix4d>(M) * Eigen::Map<const Eigen::Matrix4d>(B);
  EXPECT_LT((product - Eigen::Matrix4d::Identity()).cwiseAbs().maxCoeff(), 1e-6);

  // q2 = 0.5 comes back one unit lower: the qd2 column is taken there.
  double w[8];
  for (int k = 0; k < 8; ++k) w[k] = x[k];
  w[2] = 1e-05 + ((1e-05 + w[2]) - 2e-05);
  ASSERT_EQ(w[2], nextafter(0.5, 0));
  for (int k : {0, 1}) w[k] = 1e-05 + ((1e-05 + w[k]) - 2e-05);  // 0.3 and 1 come back
  EXPECT_EQ(w[0], 0.3);
  EXPECT_EQ(w[1], 1.0);
  w[3] = 1e-05 + w[3];
  double plus[4], minus[4];
  chain4::rolloutMany(1, w, u, 1, true, 1, p.parameters(), plus);
  w[3] = w[3] - 2e-05;
  chain4::rolloutMany(1, w, u, 1, true, 1, p.parameters(), minus);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(bitsOf(A[12 + r]), bitsOf((plus[r] - minus[r]) / 2e-05));
}

TEST(LinearizePlan, SizesOfACall) {
  const chain4::LinearizePlan plan = chain4::planLinearize(10000, 80000, 40000);
  EXPECT_EQ(plan.samples, 10000);
  EXPECT_EQ(plan.qddValues, 40000u);
  EXPECT_EQ(plan.stateDerivativeValues, 320000u);
  EXPECT_EQ(plan.torqueDerivativeValues, 160000u);
  EXPECT_EQ(plan.workingSet.inputBytes, 8u * 120000);
  EXPECT_EQ(plan.workingSet.outputBytes, 8u * 520000);
  EXPECT_EQ(plan.workingSet.scratchBytes, 0u);
}

}  // namespace
