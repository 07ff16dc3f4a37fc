// Stand-in for MATLAB's array, MEX and utility libraries (libmx, libmex,
// libut), for hosts without MATLAB: the test harness, benchmarks and
// fuzzers.  It provides, under MATLAB's library and operation names, what
// the gateways call (platform/mex_api.h), plus what a host needs to create
// inputs, run a call and free outputs, and hooks for tests.  Modules never
// call the hooks.
//
// Every array's data sits at the very end of its own heap block, so that a
// read or write one element past the data leaves the block (and trips
// AddressSanitizer in the sanitized build).  An array created without
// initialisation (mxCreateUninitNumericMatrix, mxCreateUninitNumericArray)
// is filled with a marked signalling NaN, so that a test can tell an
// element nobody wrote.
#pragma once

#include <stdarg.h>
#include <stddef.h>

#include <stdexcept>
#include <string>

#include "platform/mex_api.h"

extern "C" {

// An array of ndim dimensions (fewer than 2 are padded with 1, trailing
// singletons beyond the second are dropped), all elements zero.  mxGetM is
// the first dimension, mxGetN the product of the others.  More than 2^48 - 1
// elements, counting only the non-zero dimensions, raise
// MATLAB:array:SizeLimitExceeded, as MATLAB does; so 0 x 2^40 is legal and
// empty, 2^31-1 x 2^31-1 is refused.
mxArray* mxCreateNumericArray_730(size_t ndim, const size_t* dims, mxClassID classId,
                                  mxComplexity complexity);
mxArray* mxCreateNumericMatrix_730(size_t rows, size_t cols, mxClassID classId,
                                   mxComplexity complexity);
mxArray* mxCreateSparse_730(size_t rows, size_t cols, size_t nzmax, mxComplexity complexity);
// The 32-bit interface's names (a negative size counts as 0), which MATLAB
// keeps for older modules; ours use the large-array ones.
mxArray* mxCreateDoubleMatrix_700(int rows, int cols, mxComplexity complexity);
mxArray* mxCreateNumericMatrix_700(int rows, int cols, mxClassID classId,
                                   mxComplexity complexity);
mxArray* mxCreateSparse_700(int rows, int cols, int nzmax, mxComplexity complexity);
mxArray* mxCreateString(const char* text);
void mxDestroyArray(mxArray* array);

// Every creation function raises MATLAB:nomem through mexErrMsgIdAndTxt when
// its memory cannot be had, and MATLAB:array:SizeLimitExceeded for a size
// MATLAB refuses; nothing is left allocated by the failed creation.

// ---- Stand-in only: the host's side of a call ----

// The bits of every element of an array created without initialisation,
// until written: a signalling NaN with a payload no computation makes.
constexpr unsigned long long kStandinUnwrittenBits = 0x7FF4C0DEDEADBEEFull;
bool standinIsUnwritten(double value);

// Arrays created and not yet destroyed.
long standinLiveArrays(void);

// Opens a call: every array created from now on belongs to it.
// standinEndCall closes it and destroys every array the call created and
// has not destroyed, except the `keepCount` arrays in `keep` (the outputs it
// returned), and returns how many it destroyed.  That is what MATLAB does
// after a MEX call: a call that succeeds keeps its outputs (keep = plhs), a
// call that raised an error keeps nothing (keep = NULL, keepCount = 0).
void standinBeginCall(void);
long standinEndCall(mxArray* const* keep, size_t keepCount);

// ---- Stand-in only: hooks for tests ----

// The next `allocations` heap blocks are allocated as usual and the one
// after fails (so 0 fails the next one; a complex array takes two blocks);
// a negative count ends the failures.  The setting stays until changed.
void standinFailAllocationAfter(long allocations);

// Raises or clears the pending interrupt that utIsInterruptPending reports,
// as Ctrl-C does in MATLAB.
void standinSetInterruptPending(bool pending);

// Raises the pending interrupt once utIsInterruptPending has been asked
// `count` more times, on that query (0: on the next one); a negative count
// cancels.  As a Ctrl-C pressed while a module polls.
void standinInterruptAfterQueries(long count);

// How many times utIsInterruptPending has been asked so far.
long standinInterruptQueries(void);

}  // extern "C"

// The printf-style text of the stand-in's errors and warnings (libmex).
std::string standinFormat(const char* format, va_list args);

// What mexErrMsgIdAndTxt throws in the stand-in; the host catches it.
class MexError : public std::runtime_error {
 public:
  MexError(std::string id, const std::string& message);
  ~MexError() override;
  const std::string& id() const { return id_; }

 private:
  std::string id_;
};
