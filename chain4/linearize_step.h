// The central-difference step of the four-link linearization
// (chain4/linearize.h) and its divisor, two separate constants.
#pragma once

namespace chain4 {

constexpr double kDifferenceStep = 1e-05;
constexpr double kDifferenceDivisor = 2e-05;
static_assert(kDifferenceDivisor == 2 * kDifferenceStep, "the divisor is twice the step");

}  // namespace chain4
