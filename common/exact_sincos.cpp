// The choice of the exact sine/cosine's variant, made once per process by
// a self-test against the library, and the lane functions for a call.  Off
// x86-64 there is no lane code: every lane function is the library call.
#include "common/exact_sincos.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "common/instruction_set.h"
#if CHAIN_X86_64
#include <xmmintrin.h>
#endif

#include <atomic>
#include <initializer_list>

namespace exact_sincos {

#if CHAIN_X86_64
// The lane code, one source per instruction set and variant.
void sincos4Fma(const double* x, double* s, double* c);
void sincos4Baseline(const double* x, double* s, double* c);
void sincos8Fma(const double* x, double* s, double* c);
void sincos8Baseline(const double* x, double* s, double* c);
#endif

namespace {

template <int W>
void libraryLanes(const double* x, double* s, double* c) {
  for (int i = 0; i < W; ++i) librarySincos(x[i], &s[i], &c[i]);
}

bool cpuRuns(Variant variant, int width) {
#if CHAIN_X86_64
  __builtin_cpu_init();
#endif
  if (variant == Variant::library) return true;
#if !CHAIN_X86_64
  (void)width;
  return false;
#else
  const bool fused = variant == Variant::fma;
  if (width == 4)
    return __builtin_cpu_supports("avx2") && (!fused || __builtin_cpu_supports("fma"));
  if (width == 8)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  return false;
#endif
}

#if CHAIN_X86_64

double fromBits(unsigned long long bits) {
  double d;
  memcpy(&d, &bits, sizeof d);
  return d;
}

// The arguments whose results decide: each table row's point i/128 and
// midpoint (i + 1/2)/128 as the reduced argument of every range and
// quadrant, both signs; each range threshold and the Taylor limit with
// their neighbours; the arguments where a fused and an unfused operation
// are known to differ; and the special values.
constexpr int kTableRows = 110;
constexpr int kQuadrantPoints = 12;
constexpr unsigned long long kEdges[] = {0x3E40000000000000ull, 0x3FEB600000000000ull,
                                         0x400368FD00000000ull, 0x419921FB00000000ull,
                                         0x3FC020C49BA5E354ull};
constexpr unsigned long long kHard[] = {
    0x3FFA8D64ABA91DE1ull, 0x40D17F1BBF0127DEull, 0xBFFA5634DC171EF9ull, 0x3FFB1D1D96A6DECFull,
    0x3FF73BCBE1B39361ull, 0x3FF99AA356C0191Eull, 0x3FC49FEE577F804Eull, 0x3FC6A0FAD96471C8ull,
    0x3FC764CF2F09C5CEull, 0xBFCDCEF8A4F7124Cull, 0xBFAE422FA2951294ull, 0xBFE80FA74CBF4F47ull,
    0xBFB646589C30231Full, 0xBFBFB8FDCEEBA526ull};
constexpr unsigned long long kSpecials[] = {
    0x0000000000000000ull, 0x8000000000000000ull, 0x0000000000000001ull, 0x7FF0000000000000ull,
    0xFFF0000000000000ull, 0x7FF8000000000000ull, 0x7FEFFFFFFFFFFFFFull, 0x4200000000000000ull};
constexpr size_t kCount = sizeof kEdges / sizeof kEdges[0] * 3 * 2 +
                          sizeof kHard / sizeof kHard[0] + sizeof kSpecials / sizeof kSpecials[0] +
                          size_t{kTableRows} * 2 * kQuadrantPoints * 2;
// Padded to whole groups of 8 lanes.
constexpr size_t kPaddedCount = (kCount + 7) / 8 * 8;

// The arguments and the library's results on them, in fixed storage, so
// that the self-test needs no allocation from the C++ runtime.
struct SelfTestTable {
  size_t count = 0;
  double args[kPaddedCount];
  double s[kPaddedCount];
  double c[kPaddedCount];

  void add(double x) {
    if (count < kPaddedCount) args[count++] = x;
  }

  SelfTestTable() {
    const double halfPi = 0x1.921fb54442d18p+0;
    for (int i = 0; i < kTableRows; ++i) {
      for (double a : {i / 128.0, (i + 0.5) / 128.0}) {
        const double points[kQuadrantPoints] = {
            a,          halfPi - a,     halfPi + a,      2 * halfPi + a,
            2 * halfPi - a, 3 * halfPi + a, 3 * halfPi - a, 4 * halfPi + a,
            5 * halfPi - a, 5 * halfPi + a, 1000001 * halfPi + a,
            1000002 * halfPi - a};
        for (double p : points) {
          add(p);
          add(-p);
        }
      }
    }
    for (unsigned long long e : kEdges) {
      for (long long d = -1; d <= 1; ++d) {
        add(fromBits(e + d));
        add(-fromBits(e + d));
      }
    }
    for (unsigned long long h : kHard) add(fromBits(h));
    for (unsigned long long v : kSpecials) add(fromBits(v));
    while (count % 8 != 0) add(0.5);
    for (size_t i = 0; i < count; ++i) librarySincos(args[i], &s[i], &c[i]);
  }
};

bool agrees(LanesFunction lanes, int width, const SelfTestTable& table) {
  double ls[8], lc[8];
  for (size_t i = 0; i < table.count; i += static_cast<size_t>(width)) {
    lanes(&table.args[i], ls, lc);
    if (memcmp(ls, &table.s[i], width * sizeof(double)) != 0 ||
        memcmp(lc, &table.c[i], width * sizeof(double)) != 0)
      return false;
  }
  return true;
}

Variant selfTest() {
  // Round to nearest with the flags and FTZ/DAZ cleared for the test, and
  // the caller's MXCSR and errno (inf sets it) back afterwards.  The table
  // is made once, under these settings.
  const unsigned int mxcsr = _mm_getcsr();
  const int savedErrno = errno;
  _mm_setcsr(0x1F80);
  static const SelfTestTable table;
  Variant choice = Variant::library;
  for (Variant v : {Variant::fma, Variant::baseline}) {
    bool ok = cpuRuns(v, 4) && agrees(sincosLanes(v, 4), 4, table);
    if (ok && cpuRuns(v, 8)) ok = agrees(sincosLanes(v, 8), 8, table);
    if (ok) {
      choice = v;
      break;
    }
  }
  _mm_setcsr(mxcsr);
  errno = savedErrno;
  return choice;
}

#else
Variant selfTest() { return Variant::library; }
#endif

std::atomic<int> cachedChoice{-1};

#if CHAIN_X86_64
bool roundsToNearest() { return (_mm_getcsr() & 0x6000) == 0; }
#else
bool roundsToNearest() { return true; }
#endif

}  // namespace

Variant chosenVariant() {
  int choice = cachedChoice.load(std::memory_order_relaxed);
  if (choice < 0) {
    choice = static_cast<int>(selfTest());
    cachedChoice.store(choice, std::memory_order_relaxed);
  }
  return static_cast<Variant>(choice);
}

const char* variantName(Variant variant) {
  switch (variant) {
    case Variant::fma:
      return "fma";
    case Variant::baseline:
      return "baseline";
    case Variant::library:
      break;
  }
  return "library";
}

LanesFunction sincosLanes(Variant variant, int width) {
  if (width != 4 && width != 8) return nullptr;
  if (!cpuRuns(variant, width)) return nullptr;
#if CHAIN_X86_64
  switch (variant) {
    case Variant::fma:
      return width == 4 ? sincos4Fma : sincos8Fma;
    case Variant::baseline:
      return width == 4 ? sincos4Baseline : sincos8Baseline;
    case Variant::library:
      break;
  }
#endif
  return width == 4 ? libraryLanes<4> : libraryLanes<8>;
}

LanesFunction sincosLanes4() {
  const Variant v = chosenVariant();
  return sincosLanes(roundsToNearest() ? v : Variant::library, 4);
}

LanesFunction sincosLanes8() {
  if (!cpuRuns(Variant::baseline, 8)) return nullptr;
  const Variant v = chosenVariant();
  return sincosLanes(roundsToNearest() ? v : Variant::library, 8);
}

}  // namespace exact_sincos
