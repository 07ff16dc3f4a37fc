// The array operations a gateway uses, bound to the host that loads it.
//
// Octave flavour (MEX_HOST_OCTAVE): Octave's own MEX header.
// MATLAB flavour: our declarations of the entry points of MATLAB's libmx,
// libmex and libut that the gateways call, with their C linkage and
// argument types, all of one array interface: the large-array one (64-bit
// sizes; the names `mex -largeArrayDims`, and from R2018a `mex -R2017b`,
// bind to).  The same names are provided by the stand-in array library for
// hosts without MATLAB.
#pragma once

#include <stddef.h>

#if defined(MEX_HOST_OCTAVE)

#include <mex.h>
#include <octave/quit.h>
#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "common/call_contract.h"

namespace platform {

// Raises "<module>:outOfMemory" for an output of rows x cols doubles that
// the host could not allocate.  Here rather than with the input checks, so
// that whatever includes this header links without them.
[[noreturn]] inline __attribute__((cold, noinline)) void raiseOutputNotAllocated(int rows,
                                                                                 int cols) {
  contract::Message message;
  contract::outOfMemoryMessage(mexFunctionName(), rows, cols, &message);
  mexErrMsgIdAndTxt(message.id, "%s", message.text);
  abort();
}

// Octave offers the creation routine with 64-bit sizes only.  An
// allocation it cannot make ends in its own error, which names no module:
// the memory check passed (or the call was too small to be checked) and the
// memory ran out meanwhile, or under a limit the check does not read.  That
// error is turned into the module's own.
inline mxArray* createRealMatrix(int rows, int cols) {
  try {
    return mxCreateDoubleMatrix(rows, cols, mxREAL);
  } catch (const octave::execution_exception&) {
    raiseOutputNotAllocated(rows, cols);
  } catch (const std::bad_alloc&) {
    raiseOutputNotAllocated(rows, cols);
  }
}

// A real matrix whose elements are left uninitialised, for an array the
// caller writes in full before anyone reads it: Octave then leaves its
// memory untouched, so that the pages of a large output are first touched
// by the loop that fills it, which polls for interrupts, rather than by
// Octave's zero fill, which does not.
inline mxArray* createUninitializedRealMatrix(int rows, int cols) {
  try {
    return mxCreateUninitNumericMatrix(rows, cols, mxDOUBLE_CLASS, mxREAL);
  } catch (const octave::execution_exception&) {
    raiseOutputNotAllocated(rows, cols);
  } catch (const std::bad_alloc&) {
    raiseOutputNotAllocated(rows, cols);
  }
}

// createUninitializedRealMatrix for a rows x cols x pages array (trailing
// singletons dropped, as the host drops them).
inline mxArray* createUninitializedRealArray(size_t rows, size_t cols, size_t pages) {
  const mwSize dims[3] = {static_cast<mwSize>(rows), static_cast<mwSize>(cols),
                          static_cast<mwSize>(pages)};
  // The message counts the columns of all pages together.
  const size_t columns = cols * pages;
  const int shown = columns > 2147483647 ? 2147483647 : static_cast<int>(columns);
  try {
    return mxCreateUninitNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
  } catch (const octave::execution_exception&) {
    raiseOutputNotAllocated(static_cast<int>(rows), shown);
  } catch (const std::bad_alloc&) {
    raiseOutputNotAllocated(static_cast<int>(rows), shown);
  }
}

// An array's dimension count (two or more); its first min(count, capacity)
// extents go to `extents`.
inline size_t arrayDimensions(const mxArray* array, size_t* extents, size_t capacity) {
  const size_t count = static_cast<size_t>(mxGetNumberOfDimensions(array));
  const mwSize* dims = mxGetDimensions(array);
  for (size_t k = 0; k < count && k < capacity; ++k) extents[k] = static_cast<size_t>(dims[k]);
  return count;
}

}  // namespace platform

#else

extern "C" {

typedef struct mxArray_tag mxArray;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
} mxClassID;

double* mxGetPr(const mxArray* array);
size_t mxGetM(const mxArray* array);
size_t mxGetN(const mxArray* array);
double mxGetScalar(const mxArray* array);
// Every element 0.
mxArray* mxCreateDoubleMatrix_730(size_t rows, size_t cols, mxComplexity complexity);
// Elements left unset (MATLAB documents it from R2015a on).
mxArray* mxCreateUninitNumericMatrix(size_t rows, size_t cols, mxClassID classId,
                                     mxComplexity complexity);
// The same for an N-D array (MATLAB documents it from R2015a on).
mxArray* mxCreateUninitNumericArray(size_t ndim, size_t* dims, mxClassID classId,
                                    mxComplexity complexity);
// Frees an array the gateway made that is not handed back as an output.
void mxDestroyArray(mxArray* array);

// Used by the input checks and the working-set check only.
size_t mxGetNumberOfElements(const mxArray* array);
bool mxIsDouble(const mxArray* array);
bool mxIsComplex(const mxArray* array);
bool mxIsSparse(const mxArray* array);
const char* mxGetClassName(const mxArray* array);
size_t mxGetNumberOfDimensions_730(const mxArray* array);
const size_t* mxGetDimensions_730(const mxArray* array);

// Raises an error in the host: control goes back to the host and never
// comes back to the caller.
void mexErrMsgIdAndTxt(const char* id, const char* format, ...);
// Issues a warning in the host (which may have it turned off) and returns.
void mexWarnMsgIdAndTxt(const char* id, const char* format, ...);

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// MATLAB's utility library (libut): whether Ctrl-C is pending, and setting
// or clearing it (returns the previous state).  Used through
// platform/host_interrupt.h only.
bool utIsInterruptPending(void);
bool utSetInterruptPending(bool pending);

}  // extern "C"

namespace platform {

// The 32-bit sizes the gateways pass; a negative one counts as 0.
inline size_t extentOf(int n) { return n < 0 ? 0 : static_cast<size_t>(n); }

// A creation MATLAB cannot satisfy ends the MEX call with MATLAB's own
// error and never returns here, so no module error can be raised for it.
inline mxArray* createRealMatrix(int rows, int cols) {
  return mxCreateDoubleMatrix_730(extentOf(rows), extentOf(cols), mxREAL);
}

// For an array the caller writes in full before anyone reads it (see the
// Octave flavour): the host does not initialise its elements, so that the
// pages of a large output are first touched by the loop that fills it,
// which polls for interrupts.
inline mxArray* createUninitializedRealMatrix(int rows, int cols) {
  return mxCreateUninitNumericMatrix(extentOf(rows), extentOf(cols), mxDOUBLE_CLASS, mxREAL);
}

// createUninitializedRealMatrix for a rows x cols x pages array (trailing
// singletons dropped, as the host drops them).
inline mxArray* createUninitializedRealArray(size_t rows, size_t cols, size_t pages) {
  size_t dims[3] = {rows, cols, pages};
  return mxCreateUninitNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
}

// An array's dimension count (two or more); its first min(count, capacity)
// extents go to `extents`.
inline size_t arrayDimensions(const mxArray* array, size_t* extents, size_t capacity) {
  const size_t count = mxGetNumberOfDimensions_730(array);
  const size_t* dims = mxGetDimensions_730(array);
  for (size_t k = 0; k < count && k < capacity; ++k) extents[k] = dims[k];
  return count;
}

}  // namespace platform

#endif
