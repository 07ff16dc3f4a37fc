// The array operations a gateway uses, bound to the host that loads it.
//
// Octave flavour (MEX_HOST_OCTAVE): Octave's own MEX header.
// MATLAB flavour: our declarations of the entry points of MATLAB's libmx and
// libmex that the gateways call, with their C linkage and argument types.
// The same names are provided by the stand-in array library for hosts
// without MATLAB.
#pragma once

#include <stddef.h>

#if defined(MEX_HOST_OCTAVE)

#include <mex.h>
#include <octave/quit.h>
#include <stdio.h>
#include <stdlib.h>

#include <new>

namespace platform {

// Raises "<module>:outOfMemory" for an output of rows x cols doubles that
// the host could not allocate.  Here rather than with the input checks, so
// that whatever includes this header links without them.
[[noreturn]] inline __attribute__((cold, noinline)) void raiseOutputNotAllocated(int rows,
                                                                                 int cols) {
  char id[128];
  snprintf(id, sizeof id, "%s:outOfMemory", mexFunctionName());
  mexErrMsgIdAndTxt(id,
                    "An output of %d x %d values (%zu bytes) could not be allocated: the process "
                    "has no memory left for it.",
                    rows, cols, static_cast<size_t>(rows) * static_cast<size_t>(cols) * sizeof(double));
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

double* mxGetPr(const mxArray* array);
size_t mxGetM(const mxArray* array);
size_t mxGetN(const mxArray* array);
double mxGetScalar(const mxArray* array);
mxArray* mxCreateDoubleMatrix_700(int rows, int cols, mxComplexity complexity);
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

inline mxArray* createRealMatrix(int rows, int cols) {
  return mxCreateDoubleMatrix_700(rows, cols, mxREAL);
}

// For an array the caller writes in full before anyone reads it (see the
// Octave flavour); MATLAB's interface used here has no uninitialised
// creation, so its elements start at 0.
inline mxArray* createUninitializedRealMatrix(int rows, int cols) {
  return mxCreateDoubleMatrix_700(rows, cols, mxREAL);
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
