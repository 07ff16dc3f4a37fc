/*
 * Tables of literal cases pin down the step count expected for T and dt, and which T selects
 * acceleration mode.
 */
#include "common/rollout_schedule.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using common::rolloutAccelerationMode;
using common::rolloutStepCount;

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The quotient is the rounded double: 0.25 / 0.1 gives exactly 2.5 and so 3, but 0.95 / 0.1 falls
// just under 9.5 and gives 9. NaN, infinite or out-of-int results expect 0, as with 2147483647.6,
// which would round to 2^31.
TEST(RolloutSchedule, StepCountRoundsTheQuotientHalfAwayFromZero) {
  const struct { double T, dt; int steps; } cases[] = {
      {1, 1, 1},       {2, 2, 1},         {1, 2, 1},        {0.25, 0.1, 3},
      {2.5, 1, 3},     {1.5, 1, 2},       {0.95, 0.1, 9},   {0.3, 1, 0},
      {0.5, 2, 0},     {-2.5, 1, -3},     {-1, -0.25, 4},   {1, 0.01, 100},
      {0, 0, 0},       {1, 0, 0},         {kNan, 1, 0},     {1, kNan, 0},
      {kInf, 1, 0},    {1, kInf, 0},      {3e9, 1, 0},      {-3e9, 1, 0},
      {2147483647, 1, 2147483647},        {-2147483648.0, 1, -2147483647 - 1},
      {2147483647.6, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rolloutStepCount(c.T, c.dt), c.steps) << c.T << " / " << c.dt;
}

TEST(RolloutSchedule, AccelerationModeOnlyWithinAThousandthOfOne) {
  const struct { double T; bool acceleration; } cases[] = {
      {1, true},        {1.001, true},  {0.999, false}, {1.0009, true},
      {0.9991, true},   {1.0011, false}, {2, false},    {0, false},
      {-1, false},      {kNan, false},  {kInf, false},
  };
  for (const auto& c : cases) EXPECT_EQ(rolloutAccelerationMode(c.T), c.acceleration) << c.T;
}

}  // namespace
