#include "platform/mex_args.h"

#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

namespace platform {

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

// Class, complexity and storage of input `position`.
const mxArray* checkRealFullDouble(const char* module, const mxArray* array, int position,
                                   const char* role) {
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

// The slots' names as the caller would list the inputs: "state, masses, ...".
__attribute__((cold, noinline)) void usageText(const GatewayCall& call, char* text,
                                               size_t capacity) {
  size_t used = 0;
  text[0] = '\0';
  for (int k = 0; k < call.slots && used < capacity; ++k) {
    used += static_cast<size_t>(
        snprintf(text + used, capacity - used, k == 0 ? "%s" : ", %s", call.names[k]));
  }
}

}  // namespace

void raiseError(const char* module, const char* mnemonic, const char* format, ...) {
  char id[128];
  char message[1024];
  snprintf(id, sizeof id, "%s:%s", module, mnemonic);
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  mexErrMsgIdAndTxt(id, "%s", message);
  // The host unwinds out of mexErrMsgIdAndTxt; it never comes back here.
  abort();
}

void GatewayCall::checkCounts(int maxOutputs, int minInputs) const {
  if (minInputs < 0) minInputs = slots;
  if (nrhs < minInputs || nrhs > slots) {
    char usage[256];
    usageText(*this, usage, sizeof usage);
    if (nrhs < minInputs) {
      raiseError(module, "nrhs", "Expected at least %d input arguments (%s); got %d.",
                 minInputs, usage, nrhs);
    }
    raiseError(module, "nrhs", "Expected at most %d input arguments (%s); got %d.", slots,
               usage, nrhs);
  }
  if (nlhs > maxOutputs) {
    raiseError(module, "nlhs", "Expected at most %d output%s; %d were requested.",
               maxOutputs, maxOutputs == 1 ? "" : "s", nlhs);
  }
}

void GatewayCall::requireReal(int slot) const {
  checkRealFullDouble(module, prhs[slot], position(slot), names[slot]);
}

const double* GatewayCall::real(int slot, size_t minElements, const char* role) const {
  if (role == nullptr) role = names[slot];
  const mxArray* array = checkRealFullDouble(module, prhs[slot], position(slot), role);
  const size_t count = mxGetNumberOfElements(array);
  if (count < minElements) {
    raiseError(module, "tooFewElements",
               "Input %d (%s) must hold at least %zu value%s; got a %s array with %zu.",
               position(slot), role, minElements, minElements == 1 ? "" : "s",
               ShapeText(array).text, count);
  }
  return mxGetPr(array);
}

double GatewayCall::scalar(int slot) const { return real(slot, 1)[0]; }

int GatewayCall::truncatedInt(int slot) const {
  const double value = scalar(slot);
  if (!isfinite(value)) {
    raiseError(module, "notFinite", "Input %d (%s) must be a finite number; got %g.",
               position(slot), names[slot], value);
  }
  const double truncated = trunc(value);
  if (truncated > 2147483647.0) {
    raiseError(module, "tooLarge",
               "Input %d (%s) must lie in the 32-bit signed integer range; got %.17g.",
               position(slot), names[slot], value);
  }
  if (truncated < -2147483648.0) return INT_MIN;
  return static_cast<int>(truncated);
}

int GatewayCall::rows(int slot) const {
  const size_t count = mxGetM(prhs[slot]);
  if (count > static_cast<size_t>(INT_MAX)) {
    raiseError(module, "tooLarge", "Input %d (%s) may have at most %d rows; got %zu.",
               position(slot), names[slot], INT_MAX, count);
  }
  return static_cast<int>(count);
}

int GatewayCall::columns(int slot, size_t maxColumns, const char* limit) const {
  const size_t count = mxGetN(prhs[slot]);
  if (count > maxColumns && limit != nullptr) {
    raiseError(module, "tooLarge",
               "Input %d (%s) may have at most %zu columns (%s); got a %s array.",
               position(slot), names[slot], maxColumns, limit, ShapeText(prhs[slot]).text);
  }
  if (count > static_cast<size_t>(INT_MAX)) {
    raiseError(module, "tooLarge", "Input %d (%s) may have at most %d columns; got %zu.",
               position(slot), names[slot], INT_MAX, count);
  }
  return static_cast<int>(count);
}

const double* GatewayCall::realPerColumn(int slot, size_t perColumn, int columnsSlot) const {
  const char* role = names[slot];
  const mxArray* array = checkRealFullDouble(module, prhs[slot], position(slot), role);
  const size_t count = mxGetNumberOfElements(array);
  const size_t columns = mxGetN(prhs[columnsSlot]);
  // The caller has bounded `columns`, so the product cannot wrap.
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
               position(slot), role, minElements, perColumn, position(columnsSlot), columns,
               ShapeText(array).text, count, layout);
  }
  return mxGetPr(array);
}

void GatewayCall::warnUnlessRows(int slot, size_t rows, const char* mnemonic,
                                 const char* advice) const {
  const mxArray* array = prhs[slot];
  if (mxGetM(array) == rows || mxGetNumberOfElements(array) == 0) return;
  warnAbout(module, mnemonic,
            "Input %d (%s) is a %s array; %s are %zu x N, one column per sample, "
            "and are read %zu values per sample in memory order: sample k from elements "
            "%zuk-%zu to %zuk, not from column k.%s%s",
            position(slot), names[slot], ShapeText(array).text, names[slot], rows, rows, rows,
            rows - 1, rows, advice ? " " : "", advice ? advice : "");
}

void warnAbout(const char* module, const char* mnemonic, const char* format, ...) {
  char id[128];
  char message[1024];
  snprintf(id, sizeof id, "%s:%s", module, mnemonic);
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  mexWarnMsgIdAndTxt(id, "%s", message);
}

namespace {

// A number as the caller would write it: NaN, Inf, -Inf, or the shortest
// of %.15g, %.16g and %.17g that reads back as x (0.3 shows as 0.3,
// 0.49999999999999994 as itself).
struct NumberText {
  explicit NumberText(double x) {
    if (isnan(x) || isinf(x)) {
      snprintf(text, sizeof text, "%s", isnan(x) ? "NaN" : x > 0 ? "Inf" : "-Inf");
      return;
    }
    for (int digits = 15; digits <= 17; ++digits) {
      snprintf(text, sizeof text, "%.*g", digits, x);
      if (strtod(text, nullptr) == x) break;
    }
  }
  char text[32];
};

// Why round(T / dt) gives no sub-step, for the warning.
__attribute__((cold, noinline)) void warnNoSubsteps(const char* module, double T, double dt,
                                                    const char* returned) {
  const double quotient = T / dt;
  const double rounded = round(quotient);
  char reason[128];
  if (isnan(T) || isnan(dt)) {
    snprintf(reason, sizeof reason, "%s is NaN", isnan(T) ? "T" : "dt");
  } else if (dt == 0.0) {
    snprintf(reason, sizeof reason, "dt is 0");
  } else if (isinf(T) && isinf(dt)) {
    snprintf(reason, sizeof reason, "both are infinite, so T / dt is NaN");
  } else if (isinf(T)) {
    snprintf(reason, sizeof reason, "T is infinite");
  } else if (isinf(quotient)) {
    snprintf(reason, sizeof reason, "T / dt overflows");
  } else if (rounded > 2147483647.0 || rounded < -2147483648.0) {
    snprintf(reason, sizeof reason,
             "round(T / dt) = %s lies outside the 32-bit signed range",
             NumberText(rounded).text);
  } else if (rounded < 0.0) {
    snprintf(reason, sizeof reason,
             "round(T / dt) = %s is negative: T and dt have opposite signs",
             NumberText(rounded).text);
  } else {
    snprintf(reason, sizeof reason, "T / dt = %s rounds to 0", NumberText(quotient).text);
  }
  warnAbout(module, "noSubsteps", "T = %s and dt = %s give no sub-step (%s): %s.",
            NumberText(T).text, NumberText(dt).text, reason, returned);
}

}  // namespace

void warnUnlessSubsteps(const char* module, double T, double dt, int nsteps,
                        const char* returned) {
  if (nsteps > 0 || T == 0.0) return;
  warnNoSubsteps(module, T, dt, returned);
}

}  // namespace platform
