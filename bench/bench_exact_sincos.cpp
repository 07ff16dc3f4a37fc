// bench_exact_sincos [--rounds R] [--sincos-args FILE]
// bench_exact_sincos --variant   (prints the variant this process chooses)
//
// The exact lane sine/cosine (common/exact_sincos.h) against the C
// library's scalar sincos on the same arguments, ns per argument, in
// interleaved rounds: 4 lanes and, where the CPU runs it, 8 lanes, of the
// variant this process chose (run it once more with
// GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA for the baseline build).
// Argument sets: mixed ranges, [-1, 1], near pi, and, given FILE (raw
// doubles, as bench/record_sincos writes them), the four-link rollout's own
// arguments in call order.  Also measures the first call (the self-test)
// against later calls.  Prints @row and @note lines for scripts/bench.sh.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench/rounds.h"
#include "common/exact_sincos.h"

namespace {

using bench::Contender;

struct Rng {  // splitmix64
  uint64_t state;
  double unit() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1p-53;
  }
  double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
};

struct ArgumentSet {
  std::string name;
  std::vector<double> x;
};

std::vector<ArgumentSet> argumentSets(const char* recorded) {
  const size_t n = 1 << 14;
  std::vector<ArgumentSet> sets;
  Rng rng{12345};
  ArgumentSet mixed{"mixed ranges", {}}, unit{"[-1, 1]", {}}, nearPi{"near pi (pi +- 0.1)", {}};
  for (size_t i = 0; i < n; ++i) {
    const double ranges[][2] = {{1e-9, 0.855}, {0.856, 2.42}, {2.43, 100}, {100, 1e5}};
    const double* r = ranges[static_cast<size_t>(rng.unit() * 4) & 3];
    const double v = rng.uniform(r[0], r[1]);
    mixed.x.push_back(rng.unit() < 0.5 ? -v : v);
    unit.x.push_back(rng.uniform(-1, 1));
    nearPi.x.push_back(rng.uniform(3.0415926, 3.2415926));
  }
  sets.push_back(mixed);
  sets.push_back(unit);
  sets.push_back(nearPi);
  if (recorded != nullptr) {
    FILE* f = fopen(recorded, "rb");
    ArgumentSet own{"four-link rollout's recorded arguments, call order", {}};
    double buffer[4096];
    size_t got;
    while (f != nullptr && (got = fread(buffer, sizeof(double), 4096, f)) > 0)
      own.x.insert(own.x.end(), buffer, buffer + got);
    if (f != nullptr) fclose(f);
    own.x.resize(own.x.size() / 8 * 8);
    if (!own.x.empty()) sets.push_back(own);
  }
  return sets;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && !strcmp(argv[1], "--variant")) {
    printf("%s\n", exact_sincos::variantName(exact_sincos::chosenVariant()));
    return 0;
  }
  int rounds = 15;
  const char* recorded = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--rounds")) rounds = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--sincos-args")) recorded = argv[i + 1];
    else {
      fprintf(stderr, "usage: %s [--rounds R] [--sincos-args FILE] | --variant\n", argv[0]);
      return 2;
    }
  }

  // The first call runs the self-test; later calls read the cached choice.
  double t0 = bench::nowSeconds();
  const exact_sincos::Variant variant = exact_sincos::chosenVariant();
  const double firstCall = bench::nowSeconds() - t0;
  const int laterCalls = 1000000;
  t0 = bench::nowSeconds();
  uintptr_t sink = 0;
  for (int i = 0; i < laterCalls; ++i)
    sink += reinterpret_cast<uintptr_t>(exact_sincos::sincosLanes4());
  const double laterCall = (bench::nowSeconds() - t0) / laterCalls;

  const std::string name = exact_sincos::variantName(variant);
  const std::string section =
      "exact sine/cosine against the library's sincos (variant in use: " + name + ")";
  char note[200];
  snprintf(note, sizeof note,
           "first call (the self-test) %.0f us; each later call for the lane function %.1f ns",
           1e6 * firstCall, 1e9 * laterCall);
  bench::printNote(section, note);

  for (const ArgumentSet& set : argumentSets(recorded)) {
    const size_t n = set.x.size();
    std::vector<double> s(n), c(n);
    // Repeat small sets so that a round lasts about a millisecond or more.
    const int repeats = n >= (1 << 18) ? 1 : static_cast<int>((1 << 18) / n);
    std::vector<Contender> contenders;
    contenders.push_back({"library sincos", "the C library's scalar sincos, one call an argument",
                          [&] {
                            for (int r = 0; r < repeats; ++r)
                              for (size_t i = 0; i < n; ++i)
                                exact_sincos::librarySincos(set.x[i], &s[i], &c[i]);
                          },
                          {}});
    for (int width : {4, 8}) {
      const exact_sincos::LanesFunction lanes = exact_sincos::sincosLanes(variant, width);
      if (lanes == nullptr || variant == exact_sincos::Variant::library) continue;
      contenders.push_back({std::to_string(width) + " lanes, " + name,
                            "the exact lane sine/cosine, " + std::to_string(width) + " lanes",
                            [&, lanes, width] {
                              for (int r = 0; r < repeats; ++r)
                                for (size_t i = 0; i < n; i += width)
                                  lanes(&set.x[i], &s[i], &c[i]);
                            },
                            {}});
    }
    bench::runRounds(contenders, rounds);
    const double perItem = 1e-9 * static_cast<double>(n) * repeats;
    for (const Contender& k : contenders)
      bench::printRow(section + ": " + set.name, k, &contenders[0], "ns per argument", perItem,
                      k.name == "library sincos" ? "the reference" : "lower is faster");
  }
  return sink == 1 ? 1 : 0;
}
