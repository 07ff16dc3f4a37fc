// The batch over threads against one call of the same path, byte for byte,
// on every path this CPU runs; stopping, and an exception out of the poll,
// with every thread joined.
#include "chain4/rollout_many_threads.h"

#include <dirent.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "chain4/linearize.h"
#include "chain4/rollout_many.h"
#include "chain4/rollout_sequence.h"
#include "tests/support/same_bits.h"

namespace {

using chain4::LanePath;

const double kM[4] = {4, 3, 2, 1}, kL[4] = {2, 2, 2, 2}, kI[4] = {1, 2, 3, 4}, kG = 10,
             kD[4] = {1, 2, 3, 4};
const chain4::ChainParameters kChain = {kM, kL, kI, &kG, kD};

// Moderate samples, one in eleven holding a NaN of either sign (rolled again
// by the scalar loop) and one in thirteen a huge angle.
struct Samples {
  std::vector<double> states, torques;
  Samples(int n, unsigned seed) : states(8 * static_cast<size_t>(n)), torques(4 * static_cast<size_t>(n)) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < 8; ++k) states[8 * j + k] = (k % 2 ? 6 : 3) * u(rng);
      for (int k = 0; k < 4; ++k) torques[4 * j + k] = 10 * u(rng);
      if (j % 11 == 3) states[8 * j + 2 * (j % 4)] = j % 2 ? NAN : -NAN;
      if (j % 13 == 5) states[8 * j] = 1e6;
    }
  }
};

std::vector<LanePath> pathsHere() {
  std::vector<LanePath> paths;
  for (LanePath path : {LanePath::scalar, LanePath::avx2, LanePath::avx512})
    if (chain4::lanePathRuns(path)) paths.push_back(path);
  return paths;
}

int threadsListed() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) count += e->d_name[0] != '.';
    closedir(d);
  }
  return count;
}

// The threads of this process, once a thread that was joined has also left
// /proc (the kernel lets a join return a moment before it reaps the
// thread): up to a second for the count to come down to `expected`.
int threadsOfProcess(int expected) {
  int count = threadsListed();
  for (int k = 0; k < 1000 && count > expected; ++k) {
    usleep(1000);
    count = threadsListed();
  }
  return count;
}

// Every byte of one call, for thread counts below, at and above the number
// of lane groups, and sample counts around the lane widths; in both modes
// and without a sub-step.
TEST(RolloutManyThreads, EveryByteOfOneCall) {
  const int sampleCounts[] = {0, 1, 7, 8, 9, 15, 16, 17, 63, 100, 1001};
  const int threadCounts[] = {1, 2, 3, 4, 5, 8, 15, 64, 1024};
  struct Mode {
    int nsteps;
    bool acceleration;
  } const modes[] = {{7, false}, {3, true}, {0, false}};
  for (LanePath path : pathsHere()) {
    for (int n : sampleCounts) {
      const Samples s(n, 17 + n);
      for (const Mode& mode : modes) {
        const size_t values = static_cast<size_t>(n) * (mode.acceleration ? 4 : 12);
        std::vector<double> one(values + 1, 7.0);
        ASSERT_TRUE(chain4::rolloutMany(path, n, s.states.data(), s.torques.data(), mode.nsteps,
                                        mode.acceleration, 0.01, kChain, one.data()));
        for (int w : threadCounts) {
          // Every thread count taken, however little the work; the calling
          // thread rolling the first range, or only waiting.
          for (bool waits : {false, true}) {
            std::vector<double> got(values + 1, 7.0);
            ASSERT_TRUE(chain4::rolloutManyThreads(path, w, n, s.states.data(), s.torques.data(),
                                                   mode.nsteps, mode.acceleration, 0.01, kChain,
                                                   got.data(), nullptr, 5, 1, waits));
            EXPECT_TRUE(sameBits(got, one)) << chain4::lanePathName(path) << " N = " << n
                                            << " W = " << w << " nsteps " << mode.nsteps
                                            << (waits ? " waiting" : "");
          }
        }
      }
    }
  }
}

// The sequence rollout and the linearization on the same runner: every
// byte of one call, with and without the accelerations and without a
// sub-step, for thread counts below, at and above the number of lane groups.
TEST(RolloutManyThreads, SequenceAndLinearizationGiveEveryByteOfOneCall) {
  const int H = 3;
  for (LanePath path : pathsHere()) {
    for (int n : {0, 1, 9, 17, 100, 1001}) {
      const Samples s(n, 29 + n);
      std::vector<double> torques(4 * H * static_cast<size_t>(n));
      for (size_t k = 0; k < torques.size(); ++k)
        torques[k] = s.torques[k / (4 * H) * 4 + k % 4] + 0.1 * static_cast<double>(k % 3);
      for (int w : {1, 2, 3, 8, 1024}) {
        SCOPED_TRACE(testing::Message() << chain4::lanePathName(path) << " N = " << n
                                        << " W = " << w);
        for (int nsteps : {7, 0}) {
          for (bool withAccelerations : {true, false}) {
            std::vector<double> one(8 * H * n + 1, 7.0), got(8 * H * n + 1, 7.0);
            std::vector<double> oneA(4 * H * n + 1, 7.0), gotA(4 * H * n + 1, 7.0);
            ASSERT_TRUE(chain4::rolloutSequence(path, n, s.states.data(), torques.data(), H,
                                                nsteps, 0.01, kChain, one.data(),
                                                withAccelerations ? oneA.data() : nullptr));
            ASSERT_TRUE(chain4::rolloutSequenceThreads(
                path, w, n, s.states.data(), torques.data(), H, nsteps, 0.01, kChain,
                got.data(), withAccelerations ? gotA.data() : nullptr, nullptr, 5, 1));
            EXPECT_TRUE(sameBits(got, one));
            EXPECT_TRUE(sameBits(gotA, oneA));
          }
        }
        std::vector<double> one(52 * n + 1, 7.0), got(52 * n + 1, 7.0);
        ASSERT_TRUE(chain4::linearize(path, n, s.states.data(), s.torques.data(), kChain,
                                      one.data(), one.data() + 4 * n, one.data() + 36 * n));
        ASSERT_TRUE(chain4::linearizeThreads(path, w, n, s.states.data(), s.torques.data(),
                                             kChain, got.data(), got.data() + 4 * n,
                                             got.data() + 36 * n, nullptr, 5, 1));
        EXPECT_TRUE(sameBits(got, one));
      }
    }
  }
}

// Ranges of whole lane groups, the tail in the last, never more ranges
// than groups, nor than the work is worth.
TEST(RolloutManyThreads, RangesOfWholeGroups) {
  for (LanePath path : pathsHere()) {
    const int width = chain4::lanePathWidth(path);
    for (int n : {0, 1, 8, 9, 100, 4000, 100000}) {
      for (int w : {1, 2, 4, 7, 15, 1024}) {
        std::vector<int> starts(w + 1, -1);
        const int count = chain4::rolloutRanges(path, n, 1, w, starts.data(), 1);
        const int groups = n / width;
        EXPECT_EQ(count, std::max(1, std::min(w, groups))) << n << " " << w;
        EXPECT_EQ(chain4::rolloutRangeCount(path, n, 50, w),
                  std::max(1, std::min({w, groups, n * 50 / 32768})));
        EXPECT_EQ(starts[0], 0);
        EXPECT_EQ(starts[count], n);
        for (int k = 1; k < count; ++k) {
          EXPECT_EQ(starts[k] % width, 0);
          EXPECT_LT(starts[k - 1], starts[k]);
        }
      }
    }
  }
}

struct StopAfter {
  int calls, left;
};
bool stopAfter(void* context) {
  StopAfter* s = static_cast<StopAfter*>(context);
  ++s->calls;
  return --s->left < 0;
}
bool throwAfter(void* context) {
  if (stopAfter(context)) throw std::runtime_error("host");
  return false;
}

// A long batch stopped by the caller's poll (at once, or a few polls in)
// returns false with every thread joined, and so does one whose poll
// throws, whether the calling thread rolls a range or only waits; the next
// call gives one call's bytes.
TEST(RolloutManyThreads, StopsAndJoins) {
  const LanePath path = chain4::fastestLanePath();
  const int n = 800;
  const Samples s(n, 5);
  std::vector<double> out(12 * n), one(12 * n), again(12 * n);
  const int before = threadsListed();
  for (int threads : {8, 1}) {
    for (bool waits : {false, true}) {
      if (threads == 1 && !waits) continue;  // nothing but the caller's loop
      for (int polls : {0, 1, 5}) {
        SCOPED_TRACE(testing::Message() << threads << (waits ? " waiting " : " ") << polls);
        StopAfter stop = {0, polls};
        EXPECT_FALSE(chain4::rolloutManyThreads(path, threads, n, s.states.data(),
                                                s.torques.data(), 1 << 30, false, 1e-3, kChain,
                                                out.data(), {&stopAfter, &stop}, 1,
                                                chain4::kMinRolloutUnitsPerThread, waits));
        EXPECT_EQ(stop.calls, polls + 1);
        EXPECT_EQ(threadsOfProcess(before), before);
        StopAfter boom = {0, polls};
        EXPECT_THROW(chain4::rolloutManyThreads(path, threads, n, s.states.data(),
                                                s.torques.data(), 1 << 30, false, 1e-3, kChain,
                                                out.data(), {&throwAfter, &boom}, 1,
                                                chain4::kMinRolloutUnitsPerThread, waits),
                     std::runtime_error);
        EXPECT_EQ(threadsOfProcess(before), before);
      }
    }
  }
  // A long sequence likewise.
  for (int polls : {0, 3}) {
    StopAfter stop = {0, polls};
    EXPECT_FALSE(chain4::rolloutSequenceThreads(path, 8, n, s.states.data(), s.torques.data(),
                                                1, 1 << 30, 1e-3, kChain, out.data(), nullptr,
                                                {&stopAfter, &stop}, 1));
    EXPECT_EQ(stop.calls, polls + 1);
    EXPECT_EQ(threadsOfProcess(before), before);
  }
  ASSERT_TRUE(chain4::rolloutMany(path, n, s.states.data(), s.torques.data(), 20, false, 1e-3,
                                  kChain, one.data()));
  ASSERT_TRUE(chain4::rolloutManyThreads(path, 8, n, s.states.data(), s.torques.data(), 20,
                                         false, 1e-3, kChain, again.data(), nullptr));
  EXPECT_TRUE(sameBits(again, one));
}

}  // namespace
