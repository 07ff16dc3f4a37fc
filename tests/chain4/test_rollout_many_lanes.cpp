// The lane paths of the batch rollout against the scalar loop, bit for bit,
// on every path this CPU runs.
#include "chain4/rollout_many_paths.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "chain4/rollout_many.h"
#include "tests/chain4/lane_cases.h"
#include "tests/support/same_bits.h"

namespace {

using chain4::LanePath;
using lane_cases::Chain;
using lane_cases::kChains;
using lane_cases::Samples;

// Runs `samples` of `s` on `path`, into an output of exactly the block size,
// and returns it.
std::vector<double> roll(LanePath path, const Samples& s, int samples, int nsteps, bool acc,
                         double dt, const Chain& p) {
  std::vector<double> out((acc ? 4 : 12) * samples);
  chain4::rolloutMany(path, samples, s.states.data(), s.torques.data(), nsteps, acc, dt,
                      p.parameters(), out.data());
  return out;
}

std::vector<double> scalarLoop(const Samples& s, int samples, int nsteps, bool acc, double dt,
                               const Chain& p) {
  std::vector<double> out((acc ? 4 : 12) * samples);
  chain4::rolloutMany(samples, s.states.data(), s.torques.data(), nsteps, acc, dt,
                      p.parameters(), out.data());
  return out;
}

class LanePaths : public ::testing::TestWithParam<LanePath> {
 protected:
  void SetUp() override {
    if (!chain4::lanePathRuns(GetParam()))
      GTEST_SKIP() << chain4::lanePathName(GetParam()) << " does not run on this CPU";
  }
};

TEST(LanePathChoice, TheFastestPathRunsHereAndTheScalarPathRunsAnywhere) {
  EXPECT_TRUE(chain4::lanePathRuns(LanePath::scalar));
  EXPECT_TRUE(chain4::lanePathRuns(chain4::fastestLanePath()));
  // AVX-512F implies AVX2, so a CPU with the wider lanes takes them.
  if (chain4::lanePathRuns(LanePath::avx512)) {
    EXPECT_EQ(chain4::fastestLanePath(), LanePath::avx512);
  } else if (chain4::lanePathRuns(LanePath::avx2)) {
    EXPECT_EQ(chain4::fastestLanePath(), LanePath::avx2);
  }
  printf("lane path on this CPU: %s\n", chain4::lanePathName(chain4::fastestLanePath()));
}

// Thousands of random samples, each chain, both modes, sub-step counts with
// and without sub-steps: every bit as the scalar loop's.
TEST_P(LanePaths, ThousandsOfRandomSamplesMatchTheScalarLoopBitForBit) {
  const int n = 2003;  // neither a multiple of 4 nor of 8
  const Samples s(n, 2026);
  const struct { int nsteps; double dt; } runs[] = {{1, 1}, {13, 0.01}, {0, 0.5}, {-3, 0.1}};
  for (const Chain& p : kChains) {
    for (const auto& run : runs) {
      for (bool acc : {false, true}) {
        SCOPED_TRACE(testing::Message() << "chain " << (&p - kChains) << ", nsteps "
                                        << run.nsteps << (acc ? ", acceleration" : ", state"));
        EXPECT_TRUE(sameBits(roll(GetParam(), s, n, run.nsteps, acc, run.dt, p),
                             scalarLoop(s, n, run.nsteps, acc, run.dt, p)));
      }
    }
  }
}

// Every sample count up to three lane groups and a tail: the tail samples
// and the groups before them land in their own blocks and nowhere else (the
// output is exactly as long as the blocks; the sanitized build catches a
// write beyond it).  Backwards in time too.
TEST_P(LanePaths, EverySampleCountUpToThreeGroupsAndATail) {
  const Samples s(27, 5);
  for (int n = 0; n <= 27; ++n) {
    for (bool acc : {false, true}) {
      SCOPED_TRACE(testing::Message() << "N = " << n << (acc ? ", acceleration" : ", state"));
      EXPECT_TRUE(sameBits(roll(GetParam(), s, n, 40, acc, -0.003, kChains[0]),
                           scalarLoop(s, n, 40, acc, -0.003, kChains[0])));
    }
  }
}

// A poll that counts its calls in its context and asks to stop at the
// stopAt-th.
struct PollCount {
  long polls, stopAt;
};
bool countingPoll(void* context) {
  PollCount* count = static_cast<PollCount*>(context);
  return ++count->polls == count->stopAt;
}

// The lanes count their work as the scalar loop does (a sub-step of a lane
// group is one unit per sample), so a batch polls exactly as often on every
// path, and a poll that asks to stop ends the call there, whether it comes
// in the lanes or in the scalar tail after them.
TEST_P(LanePaths, PollAsOftenAsTheScalarLoopAndStopAtOnce) {
  const int n = 103;  // 12 groups of 8 or 25 of 4, then a tail
  std::vector<double> states(8 * n), torques(4 * n, 1);
  for (int k = 0; k < 8 * n; ++k) states[k] = 0.001 * (k % 97);
  const chain4::ChainParameters p = kChains[0].parameters();
  std::vector<double> out(12 * n);
  const auto run = [&](LanePath path, int nsteps, long stop) {
    PollCount count{0, stop};
    const bool finished =
        chain4::rolloutMany(path, n, states.data(), torques.data(), nsteps, false, 1e-4, p,
                            out.data(), {&countingPoll, &count});
    return std::make_pair(finished, count.polls);
  };
  // 103 samples of 1000 sub-steps and their blocks: 103103 units.
  const long everyPoll = 103103 / 4096;
  EXPECT_EQ(run(LanePath::scalar, 1000, 0), std::make_pair(true, everyPoll));
  EXPECT_EQ(run(GetParam(), 1000, 0), std::make_pair(true, everyPoll));
  // The 3rd poll, in the lanes, of 2^31 - 1 sub-steps each; the last one,
  // in the scalar tail (the lanes take 100 or 96 samples, 100100 or 96096
  // units, and 24 or 23 polls).
  EXPECT_EQ(run(GetParam(), 2147483647, 3), std::make_pair(false, 3L));
  EXPECT_EQ(run(GetParam(), 1000, everyPoll), std::make_pair(false, everyPoll));
}

INSTANTIATE_TEST_SUITE_P(, LanePaths, ::testing::Values(LanePath::avx2, LanePath::avx512),
                         [](const auto& info) { return chain4::lanePathName(info.param); });

}  // namespace
