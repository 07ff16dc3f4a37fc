// The 8-lane operations of the exact sine/cosine for AVX-512F/DQ (the Ops
// of common/exact_sincos_lanes.h).  Included by the two AVX-512 sources
// after their target pragma.
#pragma once

// evaluate() is inlined into run() for 8 lanes too: fewer instructions
// per call of the lane function, the same operations in the same order.
#define EXACT_SINCOS_EVALUATE_ATTRIBUTES __attribute__((always_inline))

namespace exact_sincos {
namespace {

struct Ops {
  typedef double V __attribute__((vector_size(64)));
  typedef decltype(V{} < V{}) I;
  static constexpr int W = 8;

  // SIN computes the Taylor series and the table in every call and picks
  // per lane: cheaper here than a branch on the lanes' ranges.
  static constexpr bool kSineBranches = false;

  static V splat(double d) { return (V)_mm512_set1_pd(d); }
  static V fmadd(V p, V q, V r) {
    return (V)_mm512_fmadd_pd((__m512d)p, (__m512d)q, (__m512d)r);
  }
  static int bits(I m) { return _mm512_movepi64_mask((__m512i)m); }
  // One row load per lane and two 4 x 4 transposes: z0 = rows 0|2,
  // z1 = 1|3, z2 = 4|6, z3 = 5|7, so that unpacking pairs and picking
  // 128-bit blocks gives each column in lane order.
  typedef double Row __attribute__((vector_size(32)));
  static Row row(long long i) { return (Row)_mm256_load_pd(kTable[i]); }
  static V pair(Row lo, Row hi) { return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7); }
  static void rows(I index, V& sn, V& ssn, V& cs, V& ccs) {
    // The row numbers pass through memory (the empty asm keeps the compiler
    // from turning the reloads into lane extracts): eight scalar loads are
    // cheaper here than the shuffles that would extract them.
    alignas(64) long long i[8];
    __builtin_memcpy(i, &index, sizeof i);
    __asm__("" : "+m"(i));
    const V z0 = pair(row(i[0]), row(i[2]));
    const V z1 = pair(row(i[1]), row(i[3]));
    const V z2 = pair(row(i[4]), row(i[6]));
    const V z3 = pair(row(i[5]), row(i[7]));
    // r0.0 r1.0 r0.2 r1.2 | r2.0 r3.0 r2.2 r3.2, and rows 4-7 alike
    const V t0 = __builtin_shufflevector(z0, z1, 0, 8, 2, 10, 4, 12, 6, 14);
    const V t1 = __builtin_shufflevector(z0, z1, 1, 9, 3, 11, 5, 13, 7, 15);
    const V t2 = __builtin_shufflevector(z2, z3, 0, 8, 2, 10, 4, 12, 6, 14);
    const V t3 = __builtin_shufflevector(z2, z3, 1, 9, 3, 11, 5, 13, 7, 15);
    sn = __builtin_shufflevector(t0, t2, 0, 1, 4, 5, 8, 9, 12, 13);
    cs = __builtin_shufflevector(t0, t2, 2, 3, 6, 7, 10, 11, 14, 15);
    ssn = __builtin_shufflevector(t1, t3, 0, 1, 4, 5, 8, 9, 12, 13);
    ccs = __builtin_shufflevector(t1, t3, 2, 3, 6, 7, 10, 11, 14, 15);
  }
};

}  // namespace
}  // namespace exact_sincos
