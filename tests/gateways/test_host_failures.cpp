// The rollout modules under calls that fail through the host rather than
// through a bad argument: Ctrl-C while a long loop runs (the stand-in
// libut's flag) and working sets that the machine cannot hold.  The
// bad-argument tables are in each module's own test.
#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/sysinfo.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/harness/host_failures.h"
#include "tests/harness/mex_harness.h"
#include "tests/harness/valid_calls.h"
#include "tests/host/small_machine.h"

#ifndef SMALL_MACHINE_DIR
#define SMALL_MACHINE_DIR "."
#endif

namespace {

// Largest step count of a rollout: about 3 minutes of chain4 sub-steps for
// one sample, 90 s for chain2.
constexpr double kLongest = 2147483647;

// The valid call of each module with some inputs replaced.
template <typename Valid>
std::function<std::vector<Array>()> changed(Valid valid,
                                            std::function<void(std::vector<Array>&)> change) {
  return [valid, change] {
    std::vector<Array> in = valid();
    change(in);
    return in;
  };
}

// chain4_rollout_many on N samples with T and dt.
std::function<std::vector<Array>()> batch(size_t samples, double T, double dt,
                                          size_t torqueColumns = 0) {
  return changed(validChain4RolloutManyCall, [=](std::vector<Array>& in) {
    in[0] = realMatrix(8, samples, std::vector<double>(8 * samples, 0.25));
    in[1] = realMatrix(4, torqueColumns ? torqueColumns : samples);
    in[2] = scalar(T);
    in[8] = scalar(dt);
  });
}

// chain2_rollout (limits on) with T and dt.
std::function<std::vector<Array>()> chain2(double T, double dt) {
  return changed(validChain2RolloutCall, [=](std::vector<Array>& in) {
    in[2] = scalar(T);
    in[8] = scalar(dt);
  });
}

// attractor_rollout on D dimensions (F is D x NF) and K points; y0 may hold
// more than D values.
std::function<std::vector<Array>()> attractor(size_t dims, double points,
                                              size_t forcingColumns = 0,
                                              size_t startValues = 0) {
  return changed(validAttractorRolloutCall, [=](std::vector<Array>& in) {
    in[0] = realMatrix(startValues ? startValues : dims, 1);
    in[1] = realMatrix(dims, 1);
    in[2] = realMatrix(dims, 1, std::vector<double>(dims, 1));
    in[3] = realMatrix(dims, 1);
    in[6] = realMatrix(dims, forcingColumns);
    in[7] = realMatrix(dims, 1);
    in[10] = scalar(points);
  });
}

void expectRaises(const MexModule& module, const std::vector<HostFailure>& cases,
                  const std::vector<std::function<std::vector<Array>()>>& inputs) {
  ASSERT_EQ(cases.size(), inputs.size());
  for (size_t k = 0; k < cases.size(); ++k) expectHostFailuresRaise(module, inputs[k], {cases[k]});
}

TEST(Interrupt, LongRolloutsStopWithTheirIdentifierAndFreeWhatTheyMade) {
  // Every case either runs for minutes or has its interrupt pending before
  // the call; each must end at its first poll that sees it.
  const MexModule many("chain4_rollout_many");
  expectRaises(many,
               {{"pending, 100 samples of 100 sub-steps", interruptPending(), 1,
                 "chain4_rollout_many:interrupted", "interrupted"},
                {"pending, 5000 samples without sub-steps", interruptPending(), 1,
                 "chain4_rollout_many:interrupted", "interrupted"},
                {"at the 3rd poll of 100 samples of 2^31 - 1 sub-steps", interruptAtQuery(3), 1,
                 "chain4_rollout_many:interrupted", "Ctrl-C"},
                {"at the 2nd poll of 3 samples of 2e9 sub-steps, acceleration mode", interruptAtQuery(2), 1,
                 "chain4_rollout_many:interrupted", "no result"}},
               {batch(100, 100, 1), batch(5000, 0.3, 1), batch(100, kLongest, 1),
                batch(3, 1, 5e-10)});

  const MexModule two("chain2_rollout");
  expectRaises(two,
               {{"pending, 10000 sub-steps", interruptPending(), 1,
                 "chain2_rollout:interrupted", "interrupted"},
                {"at the 3rd poll of 2^31 - 1 sub-steps", interruptAtQuery(3), 1,
                 "chain2_rollout:interrupted", "interrupted"}},
               {chain2(10000, 1), chain2(kLongest, 1)});

  // One output: the single velocity column the call keeps is freed too.
  const MexModule mp("attractor_rollout");
  expectRaises(mp,
               {{"pending, one time step of 10000 dimensions", interruptPending(), 3,
                 "attractor_rollout:interrupted", "interrupted"},
                {"at the 100th poll of 10^6 points, one output", interruptAtQuery(100), 1,
                 "attractor_rollout:interrupted", "interrupted"},
                {"pending, no output requested", interruptPending(), 0,
                 "attractor_rollout:interrupted", "interrupted"}},
               {attractor(10000, 2), attractor(1, 1e6), attractor(2, 1e5)});
}

// Polls once per 4096 units of work (sub-steps of any sample plus one per
// sample for chain4; dimension-steps for the attractor, whose time steps of
// up to 4096 dimensions count whole), however the units fall into samples
// or time steps, so that a pending interrupt is seen within a fraction of a
// millisecond of work.
TEST(Interrupt, EveryStretchOf4096UnitsPolls) {
  const MexModule many("chain4_rollout_many");
  const MexModule two("chain2_rollout");
  const MexModule mp("attractor_rollout");
  struct Case {
    const char* what;
    const MexModule& module;
    std::function<std::vector<Array>()> inputs;
    long polls;
  };
  const Case cases[] = {
      {"3 samples of 4096 sub-steps", many, batch(3, 4096, 1), (3 * 4096 + 3) / 4096},
      {"5000 samples without sub-steps", many, batch(5000, 0.3, 1), 1},
      {"4095 samples of 1 sub-step", many, batch(4095, 2, 2), 1},
      {"10000 sub-steps", two, chain2(10000, 1), 2},
      {"4095 sub-steps", two, chain2(4095, 1), 0},
      {"one step of 10000 dimensions", mp, attractor(10000, 2), 2},
      {"4096 steps of one dimension", mp, attractor(1, 4097), 1},
      {"3 steps of 3000 dimensions, whole columns", mp, attractor(3000, 4), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Array> in = c.inputs();
    const long before = standinInterruptQueries();
    const CallResult r = c.module.call(1, in);
    ASSERT_FALSE(r.raised) << r.errorMessage;
    EXPECT_EQ(standinInterruptQueries() - before, c.polls);
  }
}

// Physical memory plus swap.
size_t ramPlusSwapBytes() {
  struct sysinfo info;
  if (sysinfo(&info) != 0) return SIZE_MAX;
  const size_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
  return (static_cast<size_t>(info.totalram) + static_cast<size_t>(info.totalswap)) * unit;
}

TEST(TooLarge, OutputsFillingTheWholeMachineAreRefusedUnmade) {
  // Two outputs of D x K = 1 x K doubles and six one-value inputs, as many
  // bytes as all of memory and swap: some of that is always in use, so the
  // process cannot get it.  The MATLAB flavour's host keeps the outputs it
  // is given, without a copy.
  const size_t machine = ramPlusSwapBytes();
  const size_t points = (machine - 48) / 16;
  if (points > INT32_MAX) GTEST_SKIP() << "this machine holds any 1 x K pair of outputs";
  const std::string bytes = "needs " + std::to_string(48 + 16 * points) + " bytes, " +
                            std::to_string(16 * points) + " of them beyond its inputs, and ";
  const MexModule mp("attractor_rollout");
  expectHostFailuresRaise(mp, attractor(1, static_cast<double>(points), 1),
                          {{"Y and Yd", hostAsIs(), 2, "attractor_rollout:tooLarge",
                            bytes.c_str()}});
}

// The limit met to the byte, on the small-machine builds of the modules:
// exactly the machine is accepted, one more input value or torque column
// refused, with the bytes needed and those the machine has.
TEST(TooLarge, WorkingSetCountsInputsOutputsAndScratchToTheByte) {
  static_assert(kSmallMachineBytes == 131072 * 8, "the sizes below fill 2^20 bytes");
  const std::string over8 = "needs 1048584 bytes; this machine has 1048576 bytes";
  const std::string over32 = "needs 1048608 bytes; this machine has 1048576 bytes";
  const MexModule many("chain4_rollout_many", SMALL_MACHINE_DIR);
  const MexModule mp("attractor_rollout", SMALL_MACHINE_DIR);
  struct Case {
    const char* what;
    const MexModule& module;
    int nlhs;
    std::function<std::vector<Array>()> inputs;
    const char* mentions;  // empty: fits
  };
  const Case cases[] = {
      // State mode: 8N + 4(N + 2) state and torque values, 12N output values.
      {"state mode, N = 5461, two spare torque columns", many, 1,
       batch(5461, 2, 1, 5463), ""},
      {"state mode, three spare torque columns", many, 1, batch(5461, 2, 1, 5464),
       over32.c_str()},
      // Acceleration mode: 8N + 4N values in, 4N out.
      {"acceleration mode, N = 8192", many, 1, batch(8192, 1, 0.5), ""},
      {"acceleration mode, one spare torque column", many, 1, batch(8192, 1, 0.5, 8193),
       over32.c_str()},
      // One output: Y (D x K), one column of velocities, F (D x NF), five
      // D-value inputs.
      {"attractor, one output, D = 2, K = 65000, NF = 530", mp, 1, attractor(2, 65000, 530),
       ""},
      {"attractor, one output, a third y0 value", mp, 1, attractor(2, 65000, 530, 3),
       over8.c_str()},
      {"attractor, no output requested", mp, 0, attractor(2, 65000, 530, 3), over8.c_str()},
      // Three outputs, no scratch.
      {"attractor, three outputs, D = 2, K = 21000, NF = 2531", mp, 3,
       attractor(2, 21000, 2531), ""},
      {"attractor, three outputs, a third y0 value", mp, 3, attractor(2, 21000, 2531, 3),
       over8.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.mentions == '\0') {
      const CallResult r = c.module.call(c.nlhs, c.inputs());
      EXPECT_FALSE(r.raised) << r.errorId << ": " << r.errorMessage;
    } else {
      const std::string id = &c.module == &many ? "chain4_rollout_many:tooLarge"
                                                : "attractor_rollout:tooLarge";
      expectHostFailuresRaise(c.module, c.inputs,
                              {{c.what, hostAsIs(), c.nlhs, id.c_str(), c.mentions}});
    }
  }
}

// chain4_rollout_sequence on N samples through H intervals of
// round(T / dt) sub-steps, and chain4_linearize on N samples, each with a
// thread count.
std::vector<Array> sequence(size_t samples, size_t intervals, double T, double dt, int threads) {
  std::vector<Array> in;
  in.push_back(realMatrix(8, samples, std::vector<double>(8 * samples, 0.25)));
  in.push_back(numericArray({4, intervals, samples}));
  in.push_back(scalar(T));
  // masses, lengths, inertias, g, damping
  std::vector<Array> parameters = validCall("chain4_linearize");
  for (int k = 2; k < 7; ++k) in.push_back(std::move(parameters[k]));
  in.push_back(scalar(dt));
  in.push_back(scalar(threads));
  return in;
}

std::vector<Array> linearized(size_t samples) {
  std::vector<Array> in = validCall("chain4_linearize");
  in[0] = realMatrix(8, samples, std::vector<double>(8 * samples, 0.25));
  in[1] = realMatrix(4, samples);
  in[7] = scalar(1);
  return in;
}

// The same to the byte for the sequence (8N state and 4HN torque values
// in, 8HN out, 4HN more with the accelerations, and 512 KiB a thread
// started) and the linearization (12N values in, 52N out).
TEST(TooLarge, SequenceAndLinearizationCountOutputsAndThreadStacks) {
  const MexModule seq("chain4_rollout_sequence", SMALL_MACHINE_DIR);
  const MexModule lin("chain4_linearize", SMALL_MACHINE_DIR);
  const auto fits = [](const MexModule& m, int nlhs, std::vector<Array> in) {
    const CallResult r = m.call(nlhs, in);
    EXPECT_FALSE(r.raised) << r.errorId << ": " << r.errorMessage;
  };
  fits(seq, 1, sequence(1024, 10, 0.006, 0.001, 2));  // 2^20 bytes; one thread's worth of work
  fits(lin, 3, linearized(2048));
  expectHostFailuresRaise(
      seq, [] { return sequence(1024, 10, 0.01, 0.001, 1); },
      {{"with the accelerations", hostAsIs(), 2, "chain4_rollout_sequence:tooLarge",
        "needs 1376256 bytes; this machine has 1048576 bytes"}});
  expectHostFailuresRaise(
      seq, [] { return sequence(1024, 10, 0.1, 0.001, 2); },
      {{"on 2 threads", hostAsIs(), 1, "chain4_rollout_sequence:tooLarge",
        "needs 1572864 bytes; this machine has 1048576 bytes"}});
  expectHostFailuresRaise(lin, [] { return linearized(2049); },
                          {{"one sample more", hostAsIs(), 1, "chain4_linearize:tooLarge",
                            "needs 1049088 bytes; this machine has 1048576 bytes"}});
}

}  // namespace
