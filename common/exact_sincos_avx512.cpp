// The exact sine/cosine in 8 lanes, the variant of the library's baseline
// build (every fma() of the lane code a product and a sum, each rounded;
// -ffp-contract=off keeps them apart).  Only the lane code is compiled for
// the instruction set: the target is pushed after every shared header has
// been read.
#include "common/instruction_set.h"
#if CHAIN_X86_64
#include <immintrin.h>

#include "common/exact_sincos.h"
#include "common/exact_sincos_table.h"

CHAIN_TARGET_PUSH("avx512f,avx512dq")
#include "common/exact_sincos_avx512_ops.h"
#include "common/exact_sincos_lanes.h"

namespace exact_sincos {

void sincos8Baseline(const double* x, double* s, double* c) { Lanes<Ops, false>::run(x, s, c); }

}  // namespace exact_sincos
CHAIN_TARGET_POP()
#endif
