// The central-difference step of the four-link linearization
// (chain4/linearize.h) and its divisor, two separate constants.
#pragma once

namespace chain4 {

constexpr double kDifferenceStep = 1e-05;
constexpr double kDifferenceDivisor = 2e-05;
static_assert(kDifferenceDivisor == 2 * kDifferenceStep, "the divisor is twice the step");

// Evaluations per sample: the point itself, then a plus and a minus point
// for each of the 8 state components and 4 torques.
constexpr int kLinearizeEvaluations = 25;

}  // namespace chain4
