// Strict IEEE double arithmetic for every model of the project: the guard
// that refuses a fast-math build and the one constant pi that all models
// share.  Included first by each model's public header.
//
// Every floating-point operation in the models is a separately rounded IEEE
// double operation: compiled with -ffp-contract=off (the CMake build
// and toolbox/build_chain_modules.m give it, from modules.txt), never with
// -ffast-math, no fused multiply-adds.
//
// The grouping rule, which every model file follows and refers to: every
// parenthesis and the left-to-right order of each chain of operations
// (a + b + c is (a + b) + c) are part of the result; do not regroup, factor
// or "simplify" anything.  Swapping the two operands of a single + or *
// cannot change a value, only which of two NaN operands comes through (x86
// returns the first, and the register allocator picks the order), so NaN
// signs and payloads are not pinned by the source.
#pragma once

#ifdef __FAST_MATH__
#error "the chain models need strict IEEE double arithmetic; do not build with -ffast-math"
#endif

namespace common {

// The double nearest pi.  The first absolute link angle is theta1 = kPi + q1.
inline constexpr double kPi = 0x1.921fb54442d18p+1;
static_assert(kPi == 3.141592653589793, "kPi must be the double nearest pi");

}  // namespace common
