// The exact sine/cosine in 4 lanes, the variant of the library's FMA build
// (every fma() of the lane code one fused instruction).
#include "common/instruction_set.h"
#if CHAIN_X86_64
#include <immintrin.h>

#include "common/exact_sincos.h"
#include "common/exact_sincos_table.h"

CHAIN_TARGET_PUSH("avx2,fma")
#include "common/exact_sincos_avx2_ops.h"
#include "common/exact_sincos_lanes.h"

namespace exact_sincos {

void sincos4Fma(const double* x, double* s, double* c) { Lanes<Ops, true>::run(x, s, c); }

}  // namespace exact_sincos
CHAIN_TARGET_POP()
#endif
