// A fused multiply-add in a function that is not the exact sine/cosine:
// the scan of built code must refuse it.
#include <immintrin.h>

__attribute__((target("fma"))) double multiplyAdd(double a, double b, double c) {
  return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
}
