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

// Octave offers the creation routine with 64-bit sizes only.
inline mxArray* createRealMatrix(int rows, int cols) {
  return mxCreateDoubleMatrix(rows, cols, mxREAL);
}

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

// Used by the input checks only.
size_t mxGetNumberOfElements(const mxArray* array);
bool mxIsDouble(const mxArray* array);
bool mxIsComplex(const mxArray* array);
bool mxIsSparse(const mxArray* array);
const char* mxGetClassName(const mxArray* array);

// Raises an error in the host: control goes back to the host and never
// comes back to the caller.
void mexErrMsgIdAndTxt(const char* id, const char* format, ...);

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

}  // extern "C"

inline mxArray* createRealMatrix(int rows, int cols) {
  return mxCreateDoubleMatrix_700(rows, cols, mxREAL);
}

#endif
