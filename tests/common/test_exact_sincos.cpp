// The lane sine/cosine against this process's own library sincos, bit for
// bit, on about 10^8 arguments (EXACT_SINCOS_TEST_SCALE multiplies the
// counts, EXACT_SINCOS_TEST_SEED varies them), at every width this CPU
// runs.  CTest runs it twice: as the machine gives it and with glibc forced
// to its baseline build, so each variant meets the library build it copies.
#include <gnu/libc-version.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fenv.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/exact_sincos.h"
#include "tests/support/same_bits.h"

namespace {

using exact_sincos::LanesFunction;
using exact_sincos::Variant;

double ulpsAway(double x, int64_t ulps) {  // in the order of doubles
  const uint64_t b = bitsOf(x);
  if ((b >> 63) == 0) return fromBits(b + static_cast<uint64_t>(ulps));
  return fromBits(b - static_cast<uint64_t>(ulps));
}

struct Rng {  // splitmix64
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
  double signed_(double x) { return (next() & 1) ? -x : x; }
  int64_t range(int64_t lo, int64_t hi) {  // [lo, hi]
    return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
};

double envNumber(const char* name, double fallback) {
  const char* v = getenv(name);
  return v != nullptr && *v != '\0' ? atof(v) : fallback;
}

const double kHalfPi = 0x1.921fb54442d18p+0;
const double kRanges[] = {0x1p-27, 0x1.b6p-1, 0x1.368fdp+1, 0x1.921fbp+26};
const double kTaylorLimit = 0x1.020c49ba5e354p-3;
// Arguments where one fused operation of the FMA build changes the result.
const uint64_t kHardCases[] = {
    0x3FFA8D64ABA91DE1, 0x40D17F1BBF0127DE, 0xBFFA5634DC171EF9, 0x3FFB1D1D96A6DECF,
    0x3FF73BCBE1B39361, 0x3FF99AA356C0191E, 0x3FC49FEE577F804E, 0x3FC6A0FAD96471C8,
    0x3FC764CF2F09C5CE, 0xBFCDCEF8A4F7124C, 0xBFAE422FA2951294, 0xBFE80FA74CBF4F47,
    0xBFB646589C30231F, 0xBFBFB8FDCEEBA526};

// An argument class: `count` arguments (before scaling) from `next`, or
// the fixed list `fixed` when count is 0.
struct ArgumentClass {
  const char* name;
  uint64_t count;
  double (*next)(Rng&);
  std::vector<double> (*fixed)();
};

void PrintTo(const ArgumentClass& c, std::ostream* os) { *os << c.name; }

std::vector<double> thresholds() {
  std::vector<double> v;
  std::vector<double> edges(std::begin(kRanges), std::end(kRanges));
  edges.push_back(kTaylorLimit);
  // |a| at the Taylor limit in range 3 (a = pi/2 - |x|).
  edges.push_back(kHalfPi - kTaylorLimit);
  edges.push_back(kHalfPi + kTaylorLimit);
  for (double e : edges)
    for (int d = -3; d <= 3; ++d) {
      v.push_back(ulpsAway(e, d));
      v.push_back(-ulpsAway(e, d));
    }
  return v;
}

std::vector<double> specials() {
  std::vector<double> v;
  const uint64_t bits[] = {0x0000000000000000, 0x0000000000000001, 0x000FFFFFFFFFFFFF,
                           0x0010000000000000, 0x7FEFFFFFFFFFFFFF, 0x7FF0000000000000,
                           0x7FF8000000000000, 0x7FF0000000000001, 0x7FF4000000000000,
                           0x7FFFFFFFFFFFFFFF, 0x41A0000000000000, 0x4330000000000000};
  for (uint64_t b : bits) {
    v.push_back(fromBits(b));
    v.push_back(fromBits(b | 0x8000000000000000));
  }
  return v;
}

std::vector<double> hardCases() {
  std::vector<double> v;
  for (uint64_t b : kHardCases)
    for (int d = -8; d <= 8; ++d) v.push_back(ulpsAway(fromBits(b), d));
  return v;
}

const ArgumentClass kClasses[] = {
    {"BitPatternsBelow2To27", 30000000,
     [](Rng& r) { return r.signed_(fromBits(r.next() % 0x41A0000000000000)); }, nullptr},
    {"Range1Tiny", 2000000,
     [](Rng& r) { return r.signed_(fromBits(r.next() % 0x3E40000000000000)); }, nullptr},
    {"Range2", 15000000, [](Rng& r) { return r.signed_(r.uniform(0, kRanges[1])); }, nullptr},
    {"Range3", 15000000, [](Rng& r) { return r.signed_(r.uniform(kRanges[1], kRanges[2])); },
     nullptr},
    {"Range4Near", 15000000, [](Rng& r) { return r.signed_(r.uniform(kRanges[2], 100.0)); },
     nullptr},
    {"Range4Far", 8000000,
     [](Rng& r) {
       return r.signed_(fromBits(static_cast<uint64_t>(
           r.range(static_cast<int64_t>(bitsOf(100.0)), static_cast<int64_t>(bitsOf(kRanges[3])) - 1))));
     },
     nullptr},
    {"BeyondReductionAndNonFinite", 1000000,
     [](Rng& r) {
       return r.signed_(fromBits(static_cast<uint64_t>(r.range(
           static_cast<int64_t>(bitsOf(kRanges[3])), 0x7FFFFFFFFFFFFFFF))));
     },
     nullptr},
    {"TableMidpoints", 10000000,
     [](Rng& r) {
       // |a| within 2 ulps of (k + 1/2)/128 in range 2, or that far from a
       // multiple of pi/2 beyond it.
       const double mid = (static_cast<double>(r.range(0, 109)) + 0.5) / 128;
       const int64_t q = (r.next() & 3) == 0 ? 0 : r.range(1, 1 << 20);
       const double x = q == 0 ? mid
                        : (r.next() & 1) ? static_cast<double>(q) * kHalfPi + mid
                                         : static_cast<double>(q) * kHalfPi - mid;
       return r.signed_(ulpsAway(x, r.range(-2, 2)));
     },
     nullptr},
    {"NearMultiplesOfQuarterPi", 10000000,
     [](Rng& r) {
       const int64_t m = r.range(1, (r.next() & 1) ? 64 : 170891318);
       return r.signed_(ulpsAway(static_cast<double>(m) * (kHalfPi / 2), r.range(-64, 64)));
     },
     nullptr},
    {"Thresholds", 0, nullptr, thresholds},
    {"Specials", 0, nullptr, specials},
    {"HardCases", 0, nullptr, hardCases},
};

bool tunableForcesBaseline() {
  const char* t = getenv("GLIBC_TUNABLES");
  return t != nullptr && strstr(t, "-FMA") != nullptr;
}

// The library build this process runs: glibc 2.36 and later pick the FMA
// build on CPUs with FMA and AVX2 unless the tunable forbids it.
// Off x86-64 there is no lane code.
const char* expectedVariant() {
#if !defined(__x86_64__)
  return "library";
#else
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2")) return "library";
  int major = 0, minor = 0;
  sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor);
  const bool newGlibc = major > 2 || (major == 2 && minor >= 36);
  if (newGlibc && __builtin_cpu_supports("fma") && !tunableForcesBaseline()) return "fma";
  return "baseline";
#endif
}

bool runsAvx512() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#else
  return false;
#endif
}

TEST(ExactSincosChoice, FollowsTheLibraryBuild) {
  EXPECT_STREQ(exact_sincos::variantName(exact_sincos::chosenVariant()), expectedVariant())
      << "GLIBC_TUNABLES=" << (getenv("GLIBC_TUNABLES") ? getenv("GLIBC_TUNABLES") : "");
  EXPECT_NE(exact_sincos::sincosLanes4(), nullptr);
  EXPECT_EQ(exact_sincos::sincosLanes8() != nullptr, runsAvx512());
}

// Compares each width's lane function with the library on args; returns a
// description of the first mismatches, empty when there are none.
struct Comparison {
  uint64_t compared = 0, mismatched = 0;
  std::string examples;
  void run(const std::vector<double>& args, LanesFunction lanes, int width) {
    double s[8], c[8];
    for (size_t i = 0; i + static_cast<size_t>(width) <= args.size(); i += width) {
      lanes(&args[i], s, c);
      for (int k = 0; k < width; ++k) {
        double ls, lc;
        exact_sincos::librarySincos(args[i + k], &ls, &lc);
        ++compared;
        if (bitsOf(ls) == bitsOf(s[k]) && bitsOf(lc) == bitsOf(c[k])) continue;
        if (++mismatched <= 5) {
          char line[200];
          snprintf(line, sizeof line,
                   "\n  %d lanes: x=%016llx sin %016llx (library %016llx) cos %016llx (library "
                   "%016llx)",
                   width, (unsigned long long)bitsOf(args[i + k]), (unsigned long long)bitsOf(s[k]),
                   (unsigned long long)bitsOf(ls), (unsigned long long)bitsOf(c[k]),
                   (unsigned long long)bitsOf(lc));
          examples += line;
        }
      }
    }
  }
};

// The variant that copies this process's library build, whatever the
// self-test chose (a fault there shows in the choice test).
Variant variantUnderTest() {
  const std::string expected = expectedVariant();
  return expected == "fma" ? Variant::fma : expected == "baseline" ? Variant::baseline
                                                                   : Variant::library;
}

std::vector<std::pair<int, LanesFunction>> lanesUnderTest() {
  std::vector<std::pair<int, LanesFunction>> v;
  for (int width : {4, 8})
    if (LanesFunction f = exact_sincos::sincosLanes(variantUnderTest(), width))
      v.push_back({width, f});
  return v;
}

class ExactSincosBits : public ::testing::TestWithParam<ArgumentClass> {};

TEST_P(ExactSincosBits, MatchTheLibrary) {
  const ArgumentClass& cls = GetParam();
  if (variantUnderTest() == Variant::library) GTEST_SKIP() << "this CPU runs no lane variant";
  const auto lanes = lanesUnderTest();
  Rng rng{0x5EED0000u + static_cast<uint64_t>(envNumber("EXACT_SINCOS_TEST_SEED", 0)) * 0x10001 +
          static_cast<uint64_t>(cls.name[0]) * 131 + strlen(cls.name)};
  std::vector<Comparison> results(lanes.size());
  std::vector<double> args;
  if (cls.count == 0) {
    args = cls.fixed();
    while (args.size() % 8 != 0) args.push_back(args.back());
    // Each argument in every lane position.
    const size_t n = args.size();
    for (size_t shift = 1; shift < 8; ++shift)
      for (size_t i = 0; i < n; ++i) args.push_back(args[(i + shift) % n]);
    for (size_t w = 0; w < lanes.size(); ++w) results[w].run(args, lanes[w].second, lanes[w].first);
  } else {
    const uint64_t total =
        static_cast<uint64_t>(static_cast<double>(cls.count) * envNumber("EXACT_SINCOS_TEST_SCALE", 1));
    args.resize(4096);
    for (uint64_t done = 0; done < total; done += args.size()) {
      for (double& a : args) a = cls.next(rng);
      for (size_t w = 0; w < lanes.size(); ++w) results[w].run(args, lanes[w].second, lanes[w].first);
    }
  }
  for (size_t w = 0; w < lanes.size(); ++w) {
    EXPECT_EQ(results[w].mismatched, 0u)
        << results[w].mismatched << " of " << results[w].compared << " arguments differ in the "
        << exact_sincos::variantName(variantUnderTest()) << " variant:"
        << results[w].examples;
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, ExactSincosBits, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<ArgumentClass>& info) {
                           return std::string(info.param.name);
                         });

// Under another rounding mode the lane function of a call is the library's:
// the lane code would round differently where the library forces nearest.
TEST(ExactSincosRounding, OtherModesTakeTheLibrary) {
  std::vector<double> args = hardCases();
  Rng rng{42};
  for (int i = 0; i < 4000; ++i) args.push_back(rng.signed_(rng.uniform(0, 10)));
  args.resize(args.size() / 8 * 8);
  const int saved = fegetround();
  for (int mode : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    fesetround(mode);
    for (int width : {4, 8}) {
      const LanesFunction lanes =
          width == 4 ? exact_sincos::sincosLanes4() : exact_sincos::sincosLanes8();
      if (lanes == nullptr) continue;
      Comparison cmp;
      cmp.run(args, lanes, width);
      EXPECT_EQ(cmp.mismatched, 0u) << "rounding mode " << std::hex << mode << cmp.examples;
    }
  }
  fesetround(saved);
}

}  // namespace
