// Interleaved rounds: in round r every contender runs once, the order
// rotated by r, so that drifts of the shared machine reach all of them
// alike.  Results are medians with the 25th and 75th percentiles, and
// ratios are of medians, with the spread of the per-round ratios.
#pragma once

#include <stdio.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline double nowSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Linear interpolation between order statistics.
inline double quantile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = p * static_cast<double>(v.size() - 1);
  const size_t lo = static_cast<size_t>(at);
  const size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (at - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

// The core's clock, measured: a chain of dependent integer adds, one cycle
// each, timed as the contenders are.  Run as a contender of the rounds, so
// that it sees the clock they see; its rate is kClockAdds over its time.
constexpr long kClockAdds = 1L << 24;
inline void dependentAdds() {
#if defined(__x86_64__)
  long x = 0;
  for (long i = 0; i < kClockAdds / 16; ++i)
    __asm__ volatile(".rept 16\n\taddq $1, %0\n\t.endr" : "+r"(x));
#endif
}
constexpr bool kClockMeasured =
#if defined(__x86_64__)
    true;
#else
    false;
#endif

struct Contender {
  std::string name;
  std::string what;
  std::function<void()> run;
  std::vector<double> seconds;  // one per round
};

inline void runRounds(std::vector<Contender>& contenders, int rounds) {
  const size_t n = contenders.size();
  for (Contender& c : contenders) c.run();  // warm-up, untimed
  for (int r = 0; r < rounds; ++r) {
    for (size_t i = 0; i < n; ++i) {
      Contender& c = contenders[(i + static_cast<size_t>(r)) % n];
      const double t0 = nowSeconds();
      c.run();
      c.seconds.push_back(nowSeconds() - t0);
    }
  }
}

// One machine-readable row for scripts/bench.sh:
//   @row|section|contender|what|unit|median|p25|p75|ratio|ratio p25|ratio p75|reading
// times in `unit` (per item: seconds / perItem), ratio = contender / reference.
inline void printRow(const std::string& section, const Contender& c, const Contender* reference,
                     const char* unit, double perItem, const std::string& reading) {
  std::vector<double> t;
  for (double s : c.seconds) t.push_back(s / perItem);
  double ratio = 1, r25 = 1, r75 = 1;
  if (reference != nullptr && reference != &c) {
    ratio = quantile(c.seconds, 0.5) / quantile(reference->seconds, 0.5);
    std::vector<double> per;
    for (size_t i = 0; i < c.seconds.size() && i < reference->seconds.size(); ++i)
      per.push_back(c.seconds[i] / reference->seconds[i]);
    r25 = quantile(per, 0.25);
    r75 = quantile(per, 0.75);
  }
  printf("@row|%s|%s|%s|%s|%.4g|%.4g|%.4g|%.4g|%.4g|%.4g|%s\n", section.c_str(), c.name.c_str(),
         c.what.c_str(), unit, quantile(t, 0.5), quantile(t, 0.25), quantile(t, 0.75), ratio, r25,
         r75, reading.c_str());
}

// A reading or a note with up to two numbers in it.
inline std::string format(const char* fmt, double a, double b = 0) {
  char text[300];
  snprintf(text, sizeof text, fmt, a, b);
  return text;
}

// A line of the table that is not a timing: a skipped peer, a check.
inline void printNote(const std::string& section, const std::string& text) {
  printf("@note|%s|%s\n", section.c_str(), text.c_str());
}

}  // namespace bench
