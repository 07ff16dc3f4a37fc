// The 4-lane operations of the exact sine/cosine for AVX2 (the Ops of
// common/exact_sincos_lanes.h).  Included by the two AVX2 sources after
// their target pragma.
#pragma once

// evaluate() is inlined into run() for 4 lanes: fewer instructions per
// call of the lane function, the same operations in the same order.
#define EXACT_SINCOS_EVALUATE_ATTRIBUTES __attribute__((always_inline))

namespace exact_sincos {
namespace {

// A table row is 4 doubles, 32 bytes.
constexpr int kRowShift = 5;
static_assert(sizeof kTable[0] == 1 << kRowShift, "a table row is 32 bytes");

struct Ops {
  typedef double V __attribute__((vector_size(32)));
  typedef decltype(V{} < V{}) I;
  static constexpr int W = 4;

  // SIN branches on the lanes' ranges, skipping the Taylor series or the
  // table where no lane needs it.
  static constexpr bool kSineBranches = true;

  static V splat(double d) { return (V)_mm256_set1_pd(d); }
  static V fmadd(V p, V q, V r) {
    return (V)_mm256_fmadd_pd((__m256d)p, (__m256d)q, (__m256d)r);
  }
  static int bits(I m) { return _mm256_movemask_pd((__m256d)m); }
  // One row load per lane and a 4 x 4 transpose; the rows' byte offsets
  // are formed in the vector, one shift for all four lanes.
  static __m256d row(long long offset) {
    return _mm256_load_pd(reinterpret_cast<const double*>(
        reinterpret_cast<const char*>(kTable) + offset));
  }
  static void rows(I i, V& sn, V& ssn, V& cs, V& ccs) {
    const I o = i << kRowShift;
    const __m256d r0 = row(o[0]);
    const __m256d r1 = row(o[1]);
    const __m256d r2 = row(o[2]);
    const __m256d r3 = row(o[3]);
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1);  // r0.0 r1.0 r0.2 r1.2
    const __m256d t1 = _mm256_unpackhi_pd(r0, r1);  // r0.1 r1.1 r0.3 r1.3
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3);
    const __m256d t3 = _mm256_unpackhi_pd(r2, r3);
    sn = (V)_mm256_permute2f128_pd(t0, t2, 0x20);
    ssn = (V)_mm256_permute2f128_pd(t1, t3, 0x20);
    cs = (V)_mm256_permute2f128_pd(t0, t2, 0x31);
    ccs = (V)_mm256_permute2f128_pd(t1, t3, 0x31);
  }
};

}  // namespace
}  // namespace exact_sincos
