// The arithmetic bound of a lane path of the batch rollout: the cycles per
// sample-step that its floating-point operations take at the least, on a
// core with two multiply (and fused multiply-add) pipes and two add pipes
// of the path's width and one divider that takes a vector every 4 cycles
// (AMD Zen 3 to Zen 5 alike), every operation counted once:
//   - the chain arithmetic (terms, solve, Euler step), counted by running
//     the kernels of chain4/terms.h and chain4/solve.h on a value type that
//     counts its operations;
//   - the exact sine/cosine on the rollout's own arguments, counted by
//     walking the lane code's ranges and ways (common/exact_sincos_lanes.h)
//     for every W-lane call the lane path makes.
// Against a clock measured in the same process (bench/rounds.h's
// dependent-add chain), the module's cycles per sample-step over this
// bound say how far the rollout is from its arithmetic.
#pragma once

#include <math.h>

#include <vector>

#include "chain4/solve.h"

namespace bench {

// A double that counts the operations done on it.
struct CountedDouble {
  double v = 0;
  CountedDouble() = default;
  CountedDouble(double d) : v(d) {}  // NOLINT: the kernels mix doubles in
  static inline long multiplies = 0, adds = 0, divisions = 0;
};
inline CountedDouble operator*(CountedDouble a, CountedDouble b) {
  // A product with 2 is exact, and the compiler makes it an add (x + x);
  // no value of the fixture below is 2.
  ++(a.v == 2 || b.v == 2 ? CountedDouble::adds : CountedDouble::multiplies);
  return a.v * b.v;
}
inline CountedDouble operator/(CountedDouble a, CountedDouble b) {
  ++CountedDouble::divisions;
  return a.v / b.v;
}
inline CountedDouble operator+(CountedDouble a, CountedDouble b) {
  ++CountedDouble::adds;
  return a.v + b.v;
}
inline CountedDouble operator-(CountedDouble a, CountedDouble b) {
  ++CountedDouble::adds;
  return a.v - b.v;
}

struct ChainCounts {
  long multiplies, adds, divisions;
};

// The operations of one sample-step's chain arithmetic: one forward
// evaluation and one Euler step, as the rollout loops run them.
inline ChainCounts chainArithmetic() {
  using V = CountedDouble;
  const chain4::ParameterProducts c = {29, 17, 9, 5, 160, 90, 40, 10, 18, 8, 3, 7, 1.5, 2.5};
  const double negDamping[4] = {-1, -1.5, -3, -4};
  const V st1 = 0.1, ct1 = 0.9, s2 = 0.2, c2 = 0.9, s3 = 0.3, c3 = 0.9, s4 = 0.4, c4 = 0.9;
  V qd[4] = {1, 1.5, 3, 4}, tau[4] = {1, -1, 0.5, 0}, qdd[4], n[4], qdStart[4];
  V theta1 = 3, q2 = 0.2, q3 = 0.1, q4 = -0.4;
  CountedDouble::multiplies = CountedDouble::adds = CountedDouble::divisions = 0;
  chain4::forward(chain4::JointSines<V>{st1, ct1, s2, c2, s3, c3, s4, c4}, qd, tau, c, negDamping,
                  qdd, n);
  chain4::eulerStep(0.001, qdd, theta1, q2, q3, q4, qd, qdStart);
  return {CountedDouble::multiplies, CountedDouble::adds, CountedDouble::divisions};
}

// Vector operations on the multiply pipes (multiplies and fused
// multiply-adds) and on the add pipes (adds and subtracts).
struct PipeOps {
  double multiply = 0, add = 0;
};

// The exact sine/cosine's vector operations per W-lane call, averaged over
// the calls on x (call i on x[W i] ... x[W i + W - 1]): the blocks of
// common/exact_sincos_lanes.h as its run() and evaluate() pick them (each a
// count of multiplies, fused operations and adds), the fused variant
// counting a fused operation once, the baseline variant as a multiply and
// an add.  sineBranches: whether SIN skips a way no lane needs (the 4-lane
// code) or runs both (the 8-lane code; see the ops headers).  Lanes the
// library computes are not counted.
inline PipeOps sinCosOps(const std::vector<double>& x, int W, bool sineBranches, bool fused) {
  // Multiplies, fused operations, adds; and the adds of the baseline
  // variant's split fused operations (all of them, but where one adds a
  // constant -0, which the compiler drops).
  struct Block {
    int multiplies, fused, adds, splitAdds;
  };
  const Block evaluateBase = {0, 0, 3, 0}, cosine = {3, 7, 2, 7}, sineTable = {3, 8, 2, 8},
              sineTaylor = {2, 6, 1, 6}, reduce = {0, 7, 4, 7}, range3 = {0, 0, 4, 0};
  // Ranges 1 and 2 alone evaluate at da = 0: Taylor's 0.5 da is a constant.
  const Block sineTaylorAtZero = {1, 6, 1, 5};
  const double pi = 3.141592653589793;
  double mul = 0, add = 0;
  const auto run = [&](const Block& b) {
    mul += b.multiplies + b.fused;
    add += b.adds + (fused ? 0 : b.splitAdds);
  };
  const size_t calls = x.size() / static_cast<size_t>(W);
  for (size_t call = 0; call < calls; ++call) {
    const double* v = &x[call * W];
    bool any3 = false, any4 = false, all2 = true, anyTaylor = false, anyTable = false;
    for (int i = 0; i < W; ++i) {
      const double ax = fabs(v[i]);
      all2 = all2 && ax < 0x1.b6p-1;
      any3 = any3 || (ax >= 0x1.b6p-1 && ax < 0x1.368fdp+1);
      any4 = any4 || (ax >= 0x1.368fdp+1 && ax < 0x1.921fbp+26);
    }
    for (int i = 0; i < W; ++i) {
      const double ax = fabs(v[i]);
      double a = 0;  // the evaluated argument, near enough for its way
      if (all2 || ax < 0x1.b6p-1) a = v[i];
      else if (ax < 0x1.368fdp+1) a = pi / 2 - ax;
      else if (ax < 0x1.921fbp+26) a = v[i] - nearbyint(v[i] * (2 / pi)) * (pi / 2);
      (fabs(a) < 0x1.020c49ba5e354p-3 ? anyTaylor : anyTable) = true;
    }
    if (!all2) {
      if (any3) run(range3);
      if (any4) run(reduce);
    }
    run(evaluateBase);
    run(cosine);
    if (!sineBranches || anyTable) run(sineTable);
    if (!sineBranches || anyTaylor) run(all2 ? sineTaylorAtZero : sineTaylor);
  }
  return {mul / static_cast<double>(calls), add / static_cast<double>(calls)};
}

// The sine/cosine calls a lane path of W lanes makes on the rollout whose
// scalar loop passed `args` (4 per sample-step, sample after sample, each
// sample's sub-steps in order, theta1, q2, q3, q4 in each): the full groups
// of W samples, per sub-step and joint, W lanes each.
inline std::vector<double> laneCalls(const std::vector<double>& args, int samples, int nsteps,
                                     int W) {
  std::vector<double> calls;
  const int groups = samples / W;
  calls.reserve(static_cast<size_t>(groups) * nsteps * 4 * W);
  for (int g = 0; g < groups; ++g)
    for (int step = 0; step < nsteps; ++step)
      for (int k = 0; k < 4; ++k)
        for (int i = 0; i < W; ++i)
          calls.push_back(args[(static_cast<size_t>(g * W + i) * nsteps + step) * 4 + k]);
  return calls;
}

struct LaneBound {
  ChainCounts chain;  // per sample-step: vector operations per group sub-step
  PipeOps sinCos;     // vector operations per group sub-step (four calls)
  double cycles;      // per sample-step
};

// The bound of a W-lane path per sample-step: the busiest of the two
// multiply pipes, the two add pipes and the divider (a vector every 4
// cycles) over a group's sub-step, which advances W samples.
inline LaneBound laneBound(const std::vector<double>& args, int samples, int nsteps, int W,
                           bool sineBranches, bool fused) {
  LaneBound b;
  b.chain = chainArithmetic();
  const PipeOps perCall = sinCosOps(laneCalls(args, samples, nsteps, W), W, sineBranches, fused);
  b.sinCos = {4 * perCall.multiply, 4 * perCall.add};
  const double multiply = (static_cast<double>(b.chain.multiplies) + b.sinCos.multiply) / 2;
  const double add = (static_cast<double>(b.chain.adds) + b.sinCos.add) / 2;
  const double divide = 4.0 * static_cast<double>(b.chain.divisions);
  b.cycles = fmax(fmax(multiply, add), divide) / W;
  return b;
}

}  // namespace bench
