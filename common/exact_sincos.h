// The C library's sincos, 4 or 8 lanes at a time, to the last bit.
//
// x86-64 glibc computes sincos with one of two builds, picked by CPU at load
// time: one that uses fused multiply-adds (CPUs with FMA and AVX2) and a
// baseline build without them.  The lane code here reproduces both: for
// every argument below 105414336 (0x1.921fbp+26) in magnitude it gives
// exactly the two doubles the library gives; every other lane (larger
// arguments, inf, NaN) is handed to the library's own sincos.  Fused
// multiply-adds appear in the project only in the files named *sincos*, in
// functions of the namespace exact_sincos (the export check of the modules
// holds them to that).
//
// Which variant to use is decided once per process, at the first call of
// sincosLanes4()/sincosLanes8()/chosenVariant(): a self-test of 5 336
// arguments (5 332 padded to whole groups of 8: every table row in every
// range and quadrant, both signs, each range threshold and its neighbours,
// the known hard cases) against this process's library sincos picks the FMA variant if it agrees
// exactly (and the CPU runs it), else the baseline variant if it agrees
// exactly, else the library call for every lane.  That choice is the one
// piece of state kept; it changes no result, only how fast results come.
// Off x86-64 there is no lane code, and every variant is the library call.
//
// Usage in a lane loop, once per module call:
//     const exact_sincos::LanesFunction sc = exact_sincos::sincosLanes4();
//     ... sc(x, s, c);   // x, s, c: 4 doubles each, any alignment
// The rounding mode is read in sincosLanes4()/sincosLanes8(): a mode other
// than round-to-nearest gives the per-lane library call (the library itself
// forces round-to-nearest, the lane code does not), so the function returned
// holds for as long as the caller leaves MXCSR's rounding bits alone.
#pragma once

namespace exact_sincos {

// s[i], c[i] = the library's sincos(x[i]) for the function's lane count.
typedef void (*LanesFunction)(const double* x, double* s, double* c);

enum class Variant { fma, baseline, library };

// The variant this process uses: the self-test's choice, made at the first
// call of any function here (thread-safe; a race runs it twice at worst).
Variant chosenVariant();
// "fma", "baseline" or "library".
const char* variantName(Variant variant);

// The lane function for one module call: the chosen variant for 4 (AVX2)
// or 8 (AVX-512F/DQ) lanes, or the per-lane library call when the rounding
// mode is not round-to-nearest or no variant was chosen.  sincosLanes8()
// returns nullptr on a CPU without AVX-512 (use the 4-lane function there).
LanesFunction sincosLanes4();
LanesFunction sincosLanes8();

// For tests and benchmarks: the lane code of one variant and width
// (4 or 8) as it is, without the self-test or the rounding-mode check;
// nullptr when this CPU cannot run it.  Variant::library gives the
// per-lane library call.
LanesFunction sincosLanes(Variant variant, int width);

// The C library's own sincos, declared under its assembler name so that the
// compiler neither folds it on constants nor replaces it by its own.
extern "C" void librarySincos(double x, double* s, double* c) __asm__("sincos");

}  // namespace exact_sincos
