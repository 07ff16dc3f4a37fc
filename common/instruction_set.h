// Compiling a stretch of code for one x86-64 instruction set, for GCC and
// clang alike, in the sources of the instruction-set paths:
//     #include "common/instruction_set.h"
//     #if CHAIN_X86_64
//     ... every header the code shares with other sources ...
//     CHAIN_TARGET_PUSH("avx2")
//     ... the code for AVX2 ...
//     CHAIN_TARGET_POP()
//     #endif
// Every header that other sources include is read before the push, so that
// no inline function they share is ever emitted for the instruction set.
// On other architectures CHAIN_X86_64 is 0: a path's source compiles to
// nothing, and the callers take the scalar code.
#pragma once

#if defined(__x86_64__)
#define CHAIN_X86_64 1
#else
#define CHAIN_X86_64 0
#endif

#define CHAIN_PRAGMA(...) _Pragma(#__VA_ARGS__)
#if defined(__clang__)
#define CHAIN_TARGET_PUSH(isa) \
  CHAIN_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define CHAIN_TARGET_POP() CHAIN_PRAGMA(clang attribute pop)
#else
#define CHAIN_TARGET_PUSH(isa) CHAIN_PRAGMA(GCC push_options) CHAIN_PRAGMA(GCC target(isa))
#define CHAIN_TARGET_POP() CHAIN_PRAGMA(GCC pop_options)
#endif
