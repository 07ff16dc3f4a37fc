// Bit-for-bit comparison of doubles for every test of the project: the bit
// pattern of a double, the double of a bit pattern, and gtest assertions
// that name the first difference in hex-float and raw bits.
#pragma once

#include <gtest/gtest.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

inline uint64_t bitsOf(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return bits;
}

inline double fromBits(uint64_t bits) {
  double x;
  memcpy(&x, &bits, sizeof x);
  return x;
}

// "%a (0x<bits>)": the value and its bit pattern.
inline std::string describeBits(double x) {
  char buf[64];
  snprintf(buf, sizeof buf, "%a (0x%016" PRIx64 ")", x, bitsOf(x));
  return buf;
}

inline ::testing::AssertionResult sameBits(double got, double want) {
  if (bitsOf(got) == bitsOf(want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << describeBits(got) << ", want "
                                       << describeBits(want);
}

inline ::testing::AssertionResult sameBits(const double* got, const double* want, size_t n) {
  for (size_t k = 0; k < n; ++k)
    if (bitsOf(got[k]) != bitsOf(want[k]))
      return ::testing::AssertionFailure() << "element " << k << ": got " << describeBits(got[k])
                                           << ", want " << describeBits(want[k]);
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult sameBits(const std::vector<double>& got,
                                           const std::vector<double>& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "size " << got.size() << ", want " << want.size();
  return sameBits(got.data(), want.data(), got.size());
}
