// chain4_rollout_threads through the MEX host harness, on the .mexa64 file:
// the bytes of chain4_rollout_many's .mexa64 for batches that take many
// threads, and Ctrl-C with every thread joined.
#include <dirent.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <functional>
#include <random>
#include <vector>

#include "tests/harness/host_failures.h"
#include "tests/harness/mex_harness.h"
#include "tests/support/same_bits.h"

namespace {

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

// The nine inputs of chain4_rollout_many: states as `stateDims` (8 x N, or
// N-D), random values with a NaN now and then; then `extra` inputs.
std::vector<Array> batch(const std::vector<size_t>& stateDims, double T, double dt,
                         std::vector<Array> extra = {}) {
  size_t samples = 1;
  for (size_t k = 1; k < stateDims.size(); ++k) samples *= stateDims[k];
  std::vector<Array> in;
  in.push_back(numericArray(stateDims));
  std::mt19937_64 rng(samples);
  std::uniform_real_distribution<double> u(-2, 2);
  double* x = mxGetPr(in[0].get());
  for (size_t k = 0; k < 8 * samples; ++k) x[k] = k % 997 == 5 ? NAN : u(rng);
  std::vector<double> torques(4 * samples);
  for (double& t : torques) t = 5 * u(rng);
  in.push_back(realMatrix(4, samples, torques));
  in.push_back(scalar(T));
  in.push_back(row({4, 3, 2, 1}));
  in.push_back(row({2, 2, 2, 2}));
  in.push_back(row({1, 2, 3, 4}));
  in.push_back(scalar(10));
  in.push_back(row({1, 2, 3, 4}));
  in.push_back(scalar(dt));
  for (Array& a : extra) in.push_back(std::move(a));
  return in;
}

// {state dimensions, T, dt, threads (NaN: left out, -1: []), threads run}
TEST(Chain4RolloutThreads, TheBytesOfOneCallOnManyThreads) {
  const MexModule many("chain4_rollout_many");
  const MexModule threads("chain4_rollout_threads");
  struct Case {
    std::vector<size_t> dims;
    double T, dt, w;
    int ran;
  } const cases[] = {
      {{8, 4001}, 0.05, 0.001, 7, 6},     // 200050 sub-steps: 6 threads' worth
      {{8, 4001}, 1, 0.02, 3, 3},         // acceleration mode
      {{8, 50, 80}, 0.1, 0.001, 16, 12},  // N-D states: 4000 samples, 12 threads' worth
      {{8, 20000}, 0.004, 0.001, 1024, 2},
      {{8, 3, 0}, 0.05, 0.001, 4, 1},
      {{8, 9}, 0.05, 0.001, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dims[1]) + " columns, T " + std::to_string(c.T));
    const CallResult one = many.call(1, batch(c.dims, c.T, c.dt));
    std::vector<Array> w;
    w.push_back(scalar(c.w));
    const CallResult got = threads.call(2, batch(c.dims, c.T, c.dt, std::move(w)));
    ASSERT_FALSE(one.raised || got.raised) << one.errorId << got.errorId << got.errorMessage;
    EXPECT_TRUE(sameBits(valuesOf(got.outputs[0].get()), valuesOf(one.outputs[0].get())));
    EXPECT_EQ(valuesOf(got.outputs[1].get()), std::vector<double>{double(c.ran)});
  }
  // Left out or []: the CPUs of the process, the same bytes.
  const CallResult one = many.call(1, batch({8, 5000}, 0.05, 0.001));
  std::vector<Array> empty;
  empty.push_back(realMatrix(0, 0));
  for (bool given : {false, true}) {
    const CallResult got = threads.call(
        1, given ? batch({8, 5000}, 0.05, 0.001, std::move(empty)) : batch({8, 5000}, 0.05, 0.001));
    ASSERT_FALSE(got.raised) << got.errorMessage;
    EXPECT_TRUE(sameBits(valuesOf(got.outputs[0].get()), valuesOf(one.outputs[0].get())));
  }
}

// A pending interrupt, or one that comes at a later poll of a batch of
// hours on 8 threads: the module's error, every array freed, every
// thread joined.
TEST(Chain4RolloutThreads, InterruptedWithEveryThreadJoined) {
  const MexModule threads("chain4_rollout_threads");
  const int before = threadsListed();
  auto longBatch = [] {
    std::vector<Array> w;
    w.push_back(scalar(8));
    return batch({8, 400}, 2147483647, 1, std::move(w));
  };
  expectHostFailuresRaise(threads, longBatch,
                          {{"pending", interruptPending(), 1, "chain4_rollout_threads:interrupted",
                            "interrupted"},
                           {"at the 3rd poll", interruptAtQuery(3), 2,
                            "chain4_rollout_threads:interrupted", "Ctrl-C"},
                           {"at the 40th poll", interruptAtQuery(40), 1,
                            "chain4_rollout_threads:interrupted", "no result"}});
  EXPECT_EQ(threadsOfProcess(before), before);
}

}  // namespace
