// The sequence rollout against the batch rollout, bit for bit, on every lane
// path this CPU runs and on the scalar loop.
#include <gtest/gtest.h>
#include <math.h>

#include <utility>
#include <vector>

#include "chain4/rollout_many.h"
#include "chain4/rollout_sequence.h"
#include "chain4/rollout_sequence_plan.h"
#include "tests/chain4/lane_cases.h"
#include "tests/support/same_bits.h"

namespace {

using chain4::LanePath;
using lane_cases::Chain;
using lane_cases::kChains;
using lane_cases::Samples;

class SequencePaths : public lane_cases::LanePathTest {};

struct Sequence {
  std::vector<double> trajectory, accelerations;
};

// The sequence of `samples` samples of `s` over H intervals, torques 4 x H x N.
Sequence sequence(LanePath path, const Samples& s, const std::vector<double>& torques, int samples,
                  int H, int nsteps, double dt, const Chain& p, bool withAccelerations = true) {
  Sequence out{std::vector<double>(8L * H * samples),
               std::vector<double>(withAccelerations ? 4L * H * samples : 0)};
  EXPECT_TRUE(chain4::rolloutSequence(path, samples, s.states.data(), torques.data(), H, nsteps, dt,
                                      p.parameters(), out.trajectory.data(),
                                      withAccelerations ? out.accelerations.data() : nullptr));
  return out;
}

std::vector<double> many(const Samples& s, int samples, int nsteps, bool acc, double dt,
                         const Chain& p) {
  std::vector<double> out((acc ? 4 : 12) * samples);
  chain4::rolloutMany(samples, s.states.data(), s.torques.data(), nsteps, acc, dt, p.parameters(),
                      out.data());
  return out;
}

// Rows `first` .. `first + rows - 1` of every `every`-row block.
std::vector<double> rows(const std::vector<double>& v, int every, int first, int rows) {
  std::vector<double> out;
  for (size_t b = 0; b + every <= v.size(); b += every)
    out.insert(out.end(), v.begin() + b + first, v.begin() + b + first + rows);
  return out;
}

// Each sample's torques repeated over H intervals: 4 x H x N.
std::vector<double> repeated(const Samples& s, int samples, int H) {
  std::vector<double> t;
  for (int j = 0; j < samples; ++j)
    for (int i = 0; i < H; ++i) t.insert(t.end(), &s.torques[4 * j], &s.torques[4 * j + 4]);
  return t;
}

// The sub-step counts of the tables: one, several, none, negative.
const struct {
  int nsteps;
  double dt;
} kRuns[] = {{1, 1}, {7, 0.01}, {0, 0.5}, {-3, 0.1}};

// Thousands of random samples (NaN and infinite ones among them), every
// chain: with torques that never change, interval i holds the state (rows
// 1-8) and the accelerations that the batch rollout gives for (i + 1) nsteps
// sub-steps, every byte; H = 1 is the first interval of it.
TEST_P(SequencePaths, ConstantTorquesGiveTheBatchRolloutAtEveryInterval) {
  const int n = 2003, H = 4;  // n neither a multiple of 4 nor of 8
  const Samples s(n, 2027);
  const std::vector<double> torques = repeated(s, n, H);
  for (const Chain& p : kChains) {
    for (const auto& run : kRuns) {
      SCOPED_TRACE(testing::Message() << "chain " << (&p - kChains) << ", nsteps " << run.nsteps);
      const Sequence got = sequence(GetParam(), s, torques, n, H, run.nsteps, run.dt, p);
      for (int i = 0; i < H; ++i) {
        SCOPED_TRACE(testing::Message() << "interval " << i);
        const int steps = (i + 1) * run.nsteps;
        EXPECT_TRUE(sameBits(rows(got.trajectory, 8 * H, 8 * i, 8),
                             rows(many(s, n, steps, false, run.dt, p), 12, 0, 8)));
        EXPECT_TRUE(
            sameBits(rows(got.accelerations, 4 * H, 4 * i, 4), many(s, n, steps, true, run.dt, p)));
      }
      const Sequence one = sequence(GetParam(), s, s.torques, n, 1, run.nsteps, run.dt, p);
      EXPECT_TRUE(
          sameBits(one.trajectory, rows(many(s, n, run.nsteps, false, run.dt, p), 12, 0, 8)));
    }
  }
}

// Torques that change from interval to interval: every path gives the
// scalar loop's bits, with or without the accelerations, and interval i
// runs under the torques at (:, i, n): it goes on from interval i - 1's
// state (up to the rounding of q1 = theta1 - pi there) as the batch rollout
// does under those torques.
TEST_P(SequencePaths, ChangingTorquesAreTakenIntervalByInterval) {
  const int n = 301, H = 5, nsteps = 20;
  const double dt = 1e-3;
  const Samples s(n, 41);
  std::vector<double> torques(4L * H * n);
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-20, 20);
  for (double& t : torques) t = u(rng);
  for (const Chain& p : kChains) {
    SCOPED_TRACE(testing::Message() << "chain " << (&p - kChains));
    const Sequence scalar = sequence(LanePath::scalar, s, torques, n, H, nsteps, dt, p);
    const Sequence got = sequence(GetParam(), s, torques, n, H, nsteps, dt, p);
    EXPECT_TRUE(sameBits(got.trajectory, scalar.trajectory));
    EXPECT_TRUE(sameBits(got.accelerations, scalar.accelerations));
    EXPECT_TRUE(sameBits(sequence(GetParam(), s, torques, n, H, nsteps, dt, p, false).trajectory,
                         scalar.trajectory));
  }
  // On the worked example's chain, moderate samples only.
  const Chain& p = kChains[0];
  const Sequence got = sequence(GetParam(), s, torques, n, H, nsteps, dt, p);
  int checked = 0;
  for (int j = 0; j < n; ++j) {
    for (int i = 1; i < H; ++i) {
      const double* from = &got.trajectory[8 * (i - 1 + H * j)];
      bool moderate = true;
      for (int k = 0; k < 8; ++k) moderate = moderate && fabs(from[k]) < 100;
      if (!moderate) continue;
      double next[12];
      chain4::rolloutMany(1, from, &torques[4 * (i + H * j)], nsteps, false, dt, p.parameters(),
                          next);
      for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(got.trajectory[8 * (i + H * j) + k], next[k], 1e-9 * (1 + fabs(next[k])))
            << "sample " << j << ", interval " << i << ", row " << k;
      ++checked;
    }
  }
  EXPECT_GT(checked, 3 * n);
}

// Every sample count up to three lane groups and a tail, backwards in time
// too: each sample's intervals land in its own blocks and nowhere else (the
// outputs are exactly as long as the blocks; the sanitized build catches a
// write beyond them).
TEST_P(SequencePaths, EverySampleCountUpToThreeGroupsAndATail) {
  const int H = 3;
  const Samples s(27, 5);
  std::vector<double> torques(4 * H * 27);
  for (size_t k = 0; k < torques.size(); ++k) torques[k] = 0.37 * static_cast<double>(k % 11) - 2;
  for (int n = 0; n <= 27; ++n) {
    SCOPED_TRACE(testing::Message() << "N = " << n);
    const Sequence scalar = sequence(LanePath::scalar, s, torques, n, H, 40, -0.003, kChains[0]);
    const Sequence got = sequence(GetParam(), s, torques, n, H, 40, -0.003, kChains[0]);
    EXPECT_TRUE(sameBits(got.trajectory, scalar.trajectory));
    EXPECT_TRUE(sameBits(got.accelerations, scalar.accelerations));
  }
}

struct PollCount {
  long polls, stopAt;
};
bool countingPoll(void* context) {
  PollCount* count = static_cast<PollCount*>(context);
  return ++count->polls == count->stopAt;
}

// Units are a sub-step of a sample and an interval's results of a sample,
// counted alike on every path, so every path polls as often as the scalar
// loop; a poll that asks to stop ends the call there, in the lanes or in
// the scalar tail.
TEST_P(SequencePaths, PollAsOftenAsTheScalarLoopAndStopAtOnce) {
  const int n = 103, H = 4;
  std::vector<double> states(8 * n), torques(4 * H * n, 1);
  for (int k = 0; k < 8 * n; ++k) states[k] = 0.001 * (k % 97);
  std::vector<double> trajectory(8 * H * n), accelerations(4 * H * n);
  const auto run = [&](LanePath path, int nsteps, long stop) {
    PollCount count{0, stop};
    const bool finished = chain4::rolloutSequence(path, n, states.data(), torques.data(), H, nsteps,
                                                  1e-4, kChains[0].parameters(), trajectory.data(),
                                                  accelerations.data(), {&countingPoll, &count});
    return std::make_pair(finished, count.polls);
  };
  // 103 samples of 4 intervals of 250 sub-steps and their results.
  const long everyPoll = 103L * 4 * 251 / 4096;
  EXPECT_EQ(run(LanePath::scalar, 250, 0), std::make_pair(true, everyPoll));
  EXPECT_EQ(run(GetParam(), 250, 0), std::make_pair(true, everyPoll));
  EXPECT_EQ(run(GetParam(), 2147483647, 3), std::make_pair(false, 3L));
  EXPECT_EQ(run(GetParam(), 250, everyPoll), std::make_pair(false, everyPoll));
}

INSTANTIATE_TEST_SUITE_P(, SequencePaths,
                         ::testing::Values(LanePath::scalar, LanePath::avx2, LanePath::avx512),
                         [](const auto& info) { return chain4::lanePathName(info.param); });

// The plan's sizes: 8 H N and 4 H N values, the accelerations only when
// asked for, and counts that overflow saturate instead of wrapping.
TEST(RolloutSequencePlan, SizesAndSubStepsOfACall) {
  const chain4::RolloutSequencePlan plan =
      chain4::planRolloutSequence(4000, 50, 8 * 4000, 4 * 50 * 4000, 0.05, 0.001, true);
  EXPECT_EQ(plan.samples, 4000);
  EXPECT_EQ(plan.intervals, 50);
  EXPECT_EQ(plan.nsteps, 50);
  EXPECT_EQ(plan.trajectoryValues, 8u * 50 * 4000);
  EXPECT_EQ(plan.accelerationValues, 4u * 50 * 4000);
  EXPECT_EQ(plan.workingSet.inputBytes, 8u * (8 * 4000 + 4 * 50 * 4000));
  EXPECT_EQ(plan.workingSet.outputBytes, 8u * 12 * 50 * 4000);
  EXPECT_EQ(plan.workingSet.scratchBytes, 0u);
  EXPECT_EQ(chain4::planRolloutSequence(1, 1, 8, 4, 0.3, 1, false).accelerationValues, 0u);
  EXPECT_EQ(chain4::planRolloutSequence(1, 1, 8, 4, 0.3, 1, false).nsteps, 0);
  EXPECT_EQ(chain4::planRolloutSequence(chain4::kMaxSequenceSamples, chain4::kMaxSequenceIntervals,
                                        8, 4, 1, 1, true)
                .workingSet.outputBytes,
            SIZE_MAX);
}

}  // namespace
