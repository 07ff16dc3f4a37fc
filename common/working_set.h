// What a call holds at its peak, in bytes, for a host to check against the
// memory the process can still get before it creates anything
// (common/memory_fit.h decides it for every host, through a call contract's
// contract::Call::workingSetFits).  Each module's call plan fills one in
// from the call's sizes.
//
// Byte counts saturate at SIZE_MAX, which fits no process: a product of
// counts that overflows is "too large" like any other.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace common {

// count · bytesEach, or SIZE_MAX when the product overflows.
inline size_t bytesTimes(size_t count, size_t bytesEach) {
  size_t product;
  return __builtin_mul_overflow(count, bytesEach, &product) ? SIZE_MAX : product;
}

// a + b, or SIZE_MAX when the sum overflows.
inline size_t bytesPlus(size_t a, size_t b) {
  size_t sum;
  return __builtin_add_overflow(a, b, &sum) ? SIZE_MAX : sum;
}

struct WorkingSet {
  size_t inputBytes;    // the inputs as given (already held by the host)
  size_t outputBytes;   // every output the call creates
  size_t scratchBytes;  // arrays or buffers the call creates and frees
};

}  // namespace common
