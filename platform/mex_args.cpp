#include "platform/mex_args.h"

#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

// Rows x columns of an input, as the caller would write them.
void describeShape(const mxArray* array, char* out, size_t size) {
  snprintf(out, size, "%zux%zu %s", mxGetM(array), mxGetN(array),
           mxGetClassName(array));
}

int dimensionAsInt(const char* module, int position, const char* role, const char* what,
                   size_t count) {
  if (count > static_cast<size_t>(INT_MAX)) {
    raiseError(module, "tooLarge", "Input %d (%s) may have at most %d %s; got %zu.",
               position, role, INT_MAX, what, count);
  }
  return static_cast<int>(count);
}

// Class, complexity and storage of input `position`; fills its shape text.
const mxArray* checkRealFullDouble(const char* module, const mxArray* const prhs[],
                                   int position, const char* role, char* shape,
                                   size_t shapeSize) {
  const mxArray* array = prhs[position - 1];
  describeShape(array, shape, shapeSize);
  if (!mxIsDouble(array)) {
    raiseError(module, "notDouble",
               "Input %d (%s) must be a real double array; got a %s array.",
               position, role, shape);
  }
  if (mxIsComplex(array)) {
    raiseError(module, "complex",
               "Input %d (%s) must be real; got a complex %s array.",
               position, role, shape);
  }
  if (mxIsSparse(array)) {
    raiseError(module, "sparse",
               "Input %d (%s) must be a full (non-sparse) array; got a sparse %s array.",
               position, role, shape);
  }
  return array;
}

}  // namespace

void raiseError(const char* module, const char* mnemonic, const char* format, ...) {
  char id[128];
  char message[512];
  snprintf(id, sizeof id, "%s:%s", module, mnemonic);
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  mexErrMsgIdAndTxt(id, "%s", message);
  // The host unwinds out of mexErrMsgIdAndTxt; it never comes back here.
  abort();
}

void checkArgumentCounts(const char* module, int nlhs, int maxOutputs, int nrhs,
                         int minInputs, const char* usage) {
  if (nrhs < minInputs) {
    raiseError(module, "nrhs", "Expected %d input arguments (%s); got %d.",
               minInputs, usage, nrhs);
  }
  if (nlhs > maxOutputs) {
    raiseError(module, "nlhs", "Expected at most %d output%s; %d were requested.",
               maxOutputs, maxOutputs == 1 ? "" : "s", nlhs);
  }
}


const double* realDoubleInput(const char* module, const mxArray* const prhs[],
                              int position, const char* role, size_t minElements) {
  char shape[96];
  const mxArray* array = checkRealFullDouble(module, prhs, position, role, shape, sizeof shape);
  const size_t count = mxGetNumberOfElements(array);
  if (count < minElements) {
    raiseError(module, "tooFewElements",
               "Input %d (%s) must hold at least %zu value%s; got a %s array with %zu.",
               position, role, minElements, minElements == 1 ? "" : "s", shape, count);
  }
  return mxGetPr(array);
}

double realScalarInput(const char* module, const mxArray* const prhs[], int position,
                       const char* role) {
  realDoubleInput(module, prhs, position, role, 1);
  return mxGetScalar(prhs[position - 1]);
}

int truncatedIntInput(const char* module, const mxArray* const prhs[], int position,
                      const char* role) {
  const double value = realScalarInput(module, prhs, position, role);
  if (!isfinite(value)) {
    raiseError(module, "notFinite", "Input %d (%s) must be a finite number; got %g.",
               position, role, value);
  }
  const double truncated = trunc(value);
  if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0)) {
    raiseError(module, "tooLarge",
               "Input %d (%s) must lie in the 32-bit signed integer range; got %.17g.",
               position, role, value);
  }
  return static_cast<int>(truncated);
}

int inputRows(const char* module, const mxArray* const prhs[], int position,
              const char* role) {
  return dimensionAsInt(module, position, role, "rows", mxGetM(prhs[position - 1]));
}

int inputColumns(const char* module, const mxArray* const prhs[], int position,
                 const char* role) {
  return dimensionAsInt(module, position, role, "columns", mxGetN(prhs[position - 1]));
}

size_t realDoubleColumnCount(const char* module, const mxArray* const prhs[],
                             int position, const char* role, size_t maxColumns,
                             const char* limit) {
  char shape[96];
  const mxArray* array = checkRealFullDouble(module, prhs, position, role, shape, sizeof shape);
  const size_t columns = mxGetN(array);
  if (columns > maxColumns) {
    raiseError(module, "tooLarge",
               "Input %d (%s) may have at most %zu columns (%s); got a %s array.",
               position, role, maxColumns, limit, shape);
  }
  return columns;
}

const double* realDoubleInputPerColumn(const char* module, const mxArray* const prhs[],
                                       int position, const char* role, size_t perColumn,
                                       int columnsPosition, size_t columns) {
  char shape[96];
  const mxArray* array = checkRealFullDouble(module, prhs, position, role, shape, sizeof shape);
  const size_t count = mxGetNumberOfElements(array);
  // Callers bound `columns` so that the product cannot wrap.
  const size_t minElements = perColumn * columns;
  if (count < minElements) {
    raiseError(module, "tooFewElements",
               "Input %d (%s) must hold at least %zu values, %zu per column of input %d "
               "(N = %zu); got a %s array with %zu.",
               position, role, minElements, perColumn, columnsPosition, columns, shape, count);
  }
  return mxGetPr(array);
}
