#include "platform/mex_args.h"

#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

// An input's dimensions and class as the caller would write them, e.g.
// "1x1x7 double".  Formed only on the way to an error or a warning.
struct ShapeText {
  explicit ShapeText(const mxArray* array);
  char text[200];
};

// Dimensions beyond these are shown as "x...".
constexpr size_t kShownDimensions = 8;

__attribute__((cold, noinline)) ShapeText::ShapeText(const mxArray* array) {
  size_t extents[kShownDimensions];
  const size_t count = arrayDimensions(array, extents, kShownDimensions);
  // At most 8 extents of 20 digits, their separators, "x..." and a class
  // name fit the buffer.
  size_t used = 0;
  for (size_t k = 0; k < count && k < kShownDimensions; ++k) {
    used += static_cast<size_t>(
        snprintf(text + used, sizeof text - used, k == 0 ? "%zu" : "x%zu", extents[k]));
  }
  if (count > kShownDimensions) {
    used += static_cast<size_t>(snprintf(text + used, sizeof text - used, "x..."));
  }
  if (used < sizeof text) snprintf(text + used, sizeof text - used, " %s", mxGetClassName(array));
}

int dimensionAsInt(const char* module, int position, const char* role, const char* what,
                   size_t count) {
  if (count > static_cast<size_t>(INT_MAX)) {
    raiseError(module, "tooLarge", "Input %d (%s) may have at most %d %s; got %zu.",
               position, role, INT_MAX, what, count);
  }
  return static_cast<int>(count);
}

// Class, complexity and storage of input `position`.
const mxArray* checkRealFullDouble(const char* module, const mxArray* const prhs[],
                                   int position, const char* role) {
  const mxArray* array = prhs[position - 1];
  if (!mxIsDouble(array)) {
    raiseError(module, "notDouble",
               "Input %d (%s) must be a real double array; got a %s array.",
               position, role, ShapeText(array).text);
  }
  if (mxIsComplex(array)) {
    raiseError(module, "complex",
               "Input %d (%s) must be real; got a complex %s array.",
               position, role, ShapeText(array).text);
  }
  if (mxIsSparse(array)) {
    raiseError(module, "sparse",
               "Input %d (%s) must be a full (non-sparse) array; got a sparse %s array.",
               position, role, ShapeText(array).text);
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
    raiseError(module, "nrhs", "Expected at least %d input arguments (%s); got %d.",
               minInputs, usage, nrhs);
  }
  if (nlhs > maxOutputs) {
    raiseError(module, "nlhs", "Expected at most %d output%s; %d were requested.",
               maxOutputs, maxOutputs == 1 ? "" : "s", nlhs);
  }
}


const double* realDoubleInput(const char* module, const mxArray* const prhs[],
                              int position, const char* role, size_t minElements) {
  const mxArray* array = checkRealFullDouble(module, prhs, position, role);
  const size_t count = mxGetNumberOfElements(array);
  if (count < minElements) {
    raiseError(module, "tooFewElements",
               "Input %d (%s) must hold at least %zu value%s; got a %s array with %zu.",
               position, role, minElements, minElements == 1 ? "" : "s",
               ShapeText(array).text, count);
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
  if (truncated > 2147483647.0) {
    raiseError(module, "tooLarge",
               "Input %d (%s) must lie in the 32-bit signed integer range; got %.17g.",
               position, role, value);
  }
  if (truncated < -2147483648.0) return INT_MIN;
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
  const mxArray* array = checkRealFullDouble(module, prhs, position, role);
  const size_t columns = mxGetN(array);
  if (columns > maxColumns) {
    raiseError(module, "tooLarge",
               "Input %d (%s) may have at most %zu columns (%s); got a %s array.",
               position, role, maxColumns, limit, ShapeText(array).text);
  }
  return columns;
}

const double* realDoubleInputPerColumn(const char* module, const mxArray* const prhs[],
                                       int position, const char* role, size_t perColumn,
                                       int columnsPosition, size_t columns) {
  const mxArray* array = checkRealFullDouble(module, prhs, position, role);
  const size_t count = mxGetNumberOfElements(array);
  // Callers bound `columns` so that the product cannot wrap.
  const size_t minElements = perColumn * columns;
  if (count < minElements) {
    // A batch laid out otherwise (a sample as a row, say) is told how it
    // should look.
    char layout[96] = "";
    if (mxGetM(array) != perColumn) {
      snprintf(layout, sizeof layout, " (%s are %zu x N, one column per sample)", role,
               perColumn);
    }
    raiseError(module, "tooFewElements",
               "Input %d (%s) must hold at least %zu values, %zu per column of input %d "
               "(N = %zu); got a %s array with %zu%s.",
               position, role, minElements, perColumn, columnsPosition, columns,
               ShapeText(array).text, count, layout);
  }
  return mxGetPr(array);
}

void warnUnlessRows(const char* module, const mxArray* const prhs[], int position,
                    const char* role, size_t rows, const char* mnemonic) {
  const mxArray* array = prhs[position - 1];
  if (mxGetM(array) == rows || mxGetNumberOfElements(array) == 0) return;
  char id[128];
  snprintf(id, sizeof id, "%s:%s", module, mnemonic);
  mexWarnMsgIdAndTxt(id,
                     "Input %d (%s) is a %s array; %s are %zu x N, one column per sample, "
                     "and are read %zu values per sample in memory order.",
                     position, role, ShapeText(array).text, role, rows, rows);
}
