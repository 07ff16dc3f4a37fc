/*
 * Checks a call's argument counts, input types, sizes and integer ranges, and writes what it finds
 * into the Report that the Call points to. Typed checks go through checkRealFullDouble, which
 * picks the reason for a refusal; failures and warnings both end in formatMessageV, which fills
 * one Message. A failing check records its message, sets report->failed and returns false, so a
 * caller can return its result directly, while a warning takes the next slot of report->warning
 * and lets the call go on. checkCounts belongs first, because the checks that take a slot index
 * the views without comparing the slot with nrhs.
 */
#include "common/call_contract.h"

#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "common/memory_fit.h"

namespace contract {

namespace {

// Both buffers are bounded by their sizes, so an overlong identifier or text is cut short but
// still terminated. The va_list is consumed here; the caller keeps the duty to call va_end.
void formatMessageV(Message* message, const char* module, const char* mnemonic,
                    const char* format, va_list args) {
  snprintf(message->id, sizeof message->id, "%s:%s", module, mnemonic);
  vsnprintf(message->text, sizeof message->text, format, args);
}

// The failure, formed once; later checks see report->failed.
__attribute__((format(printf, 3, 4))) bool failWith(const Call& call, const char* mnemonic,
                                                    const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatMessageV(&call.report->failure, call.module, mnemonic, format, args);
  va_end(args);
  // The report has a single failure slot, so a second failure would overwrite the first; this is
  // why callers return as soon as they get false.
  call.report->failed = true;
  return false;
}

// An input's dimensions and class as the caller would write them.  Formed
// only on the way to a failure or a warning.
struct ShapeText {
  // Used as a temporary in an argument list: its text lives until the end of the full expression,
  // long enough for the formatting call, so the pointer must not be kept beyond it.
  ShapeText(const Call& call, int slot) { call.shapeText(slot, text, sizeof text); }
  char text[200];
};

// Tests the separate flags rather than realFull, since the message must name one reason. The class
// comes first: a complex single array is reported as notDouble, not as complex.
bool checkRealFullDouble(const Call& call, int slot, const char* role) {
  const InputView& v = call.in[slot];
  if (!v.isDouble) {
    return failWith(call, "notDouble", "Input %d (%s) must be a real double array; got a %s array.",
                    call.position(slot), role, ShapeText(call, slot).text);
  }
  if (v.isComplex) {
    return failWith(call, "complex", "Input %d (%s) must be real; got a complex %s array.",
                    call.position(slot), role, ShapeText(call, slot).text);
  }
  if (v.isSparse) {
    return failWith(call, "sparse",
                    "Input %d (%s) must be a full (non-sparse) array; got a sparse %s array.",
                    call.position(slot), role, ShapeText(call, slot).text);
  }
  return true;
}

// The slots' names as the caller would list the inputs: "state, masses, ...".
__attribute__((cold, noinline)) void usageText(const Call& call, char* text, size_t capacity) {
  size_t used = 0;
  text[0] = '\0';
  // snprintf returns the length it wanted, not what it wrote, so used can pass capacity after a
  // cut: 250 plus an 11-character piece gives 261 of 256. The loop condition then stops before
  // capacity - used wraps round to a huge size_t.
  for (int k = 0; k < call.slots && used < capacity; ++k) {
    used += static_cast<size_t>(
        snprintf(text + used, capacity - used, k == 0 ? "%s" : ", %s", call.names[k]));
  }
}

// A number as the caller would write it: NaN, Inf, -Inf, or the shortest
// of %.15g, %.16g and %.17g that reads back as x (0.3 shows as 0.3,
// 0.49999999999999994 as itself).
struct NumberText {
  explicit NumberText(double x) {
    // NaN never compares equal to itself, so the read-back test below could not accept it; the
    // branch also fixes the spelling, which printf would give as nan or inf.
    if (isnan(x) || isinf(x)) {
      snprintf(text, sizeof text, "%s", isnan(x) ? "NaN" : x > 0 ? "Inf" : "-Inf");
      return;
    }
    // Seventeen significant digits identify any double, so the last pass reads back even when the
    // shorter ones do not: 0.1 + 0.2 fails at 15 and 16 digits and shows as 0.30000000000000004.
    for (int digits = 15; digits <= 17; ++digits) {
      snprintf(text, sizeof text, "%.*g", digits, x);
      if (strtod(text, nullptr) == x) break;
    }
  }
  char text[32];
};

// Why round(T / dt) gives no sub-step, for the warning.
__attribute__((cold, noinline)) void warnNoSubsteps(const Call& call, double T, double dt,
                                                    const char* returned) {
  const double quotient = T / dt;
  const double rounded = round(quotient);
  char reason[128];
  // The order of the cases matters. A zero dt is caught before the infinite quotient it causes,
  // which would otherwise be called an overflow, and two infinities before an infinite T alone.
  // With T = 1e300 and dt = 1e-10 both are finite, so only the quotient's overflow is left to
  // blame.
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
    snprintf(reason, sizeof reason, "round(T / dt) = %s lies outside the 32-bit signed range",
             NumberText(rounded).text);
  } else if (rounded < 0.0) {
    snprintf(reason, sizeof reason,
             "round(T / dt) = %s is negative: T and dt have opposite signs",
             NumberText(rounded).text);
  } else {
    // What remains is a quotient that rounds to zero, such as T = 0.004 and dt = 0.01 with 0.4, or
    // a finite T over an infinite dt. A small negative quotient such as -0.1 lands here too,
    // because it rounds to -0.0, which is not below 0.0.
    snprintf(reason, sizeof reason, "T / dt = %s rounds to 0", NumberText(quotient).text);
  }
  call.warn("noSubsteps", "T = %s and dt = %s give no sub-step (%s): %s.", NumberText(T).text,
            NumberText(dt).text, reason, returned);
}

}  // namespace

void formatMessage(Message* message, const char* module, const char* mnemonic,
                   const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatMessageV(message, module, mnemonic, format, args);
  va_end(args);
}

__attribute__((cold, noinline)) void Call::shapeText(int slot, char* text,
                                                     size_t capacity) const {
  ShapeFacts facts;
  host.shape(in[slot].handle, &facts);
  // At most 8 extents of 20 digits, their separators, "x..." and a class
  // name fit 200 bytes.
  size_t used = 0;
  for (size_t k = 0; k < facts.count && k < ShapeFacts::kShown; ++k) {
    used += static_cast<size_t>(
        snprintf(text + used, capacity - used, k == 0 ? "%zu" : "x%zu", facts.extents[k]));
  }
  // An array of nine dimensions shows its first eight extents followed by "x...", as count covers
  // the extents that were not kept.
  if (facts.count > ShapeFacts::kShown) {
    used += static_cast<size_t>(snprintf(text + used, capacity - used, "x..."));
  }
  if (used < capacity) snprintf(text + used, capacity - used, " %s", facts.className);
}

bool Call::fail(const char* mnemonic, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  formatMessageV(&report->failure, module, mnemonic, format, args);
  va_end(args);
  report->failed = true;
  return false;
}

void Call::warn(const char* mnemonic, const char* format, ...) const {
  // A contract gives at most kMaxWarnings; a further one would be a bug.
  if (report->warnings >= Report::kMaxWarnings) abort();
  va_list args;
  va_start(args, format);
  // The count before the increment is the index of the free slot, so warnings stay in the order
  // they were raised.
  formatMessageV(&report->warning[report->warnings], module, mnemonic, format, args);
  va_end(args);
  ++report->warnings;
}

bool Call::checkCounts(int maxOutputs, int minInputs) const {
  // A negative minimum means that no input is optional.
  if (minInputs < 0) minInputs = slots;
  // The usage text is built only inside this branch. Inputs are judged before outputs, so a call
  // wrong in both reports nrhs.
  if (nrhs < minInputs || nrhs > slots) {
    char usage[256];
    usageText(*this, usage, sizeof usage);
    if (nrhs < minInputs) {
      return fail("nrhs", "Expected at least %d input arguments (%s); got %d.", minInputs, usage,
                  nrhs);
    }
    return fail("nrhs", "Expected at most %d input arguments (%s); got %d.", slots, usage, nrhs);
  }
  if (nlhs > maxOutputs) {
    return fail("nlhs", "Expected at most %d output%s; %d were requested.", maxOutputs,
                maxOutputs == 1 ? "" : "s", nlhs);
  }
  return true;
}

bool Call::requireReal(int slot) const { return checkRealFullDouble(*this, slot, names[slot]); }

bool Call::refuseReal(int slot, size_t minElements, const double** data,
                      const char* role) const {
  if (role == nullptr) role = names[slot];
  if (!checkRealFullDouble(*this, slot, role)) return false;
  const size_t count = in[slot].elements;
  if (count < minElements) {
    return fail("tooFewElements",
                "Input %d (%s) must hold at least %zu value%s; got a %s array with %zu.",
                position(slot), role, minElements, minElements == 1 ? "" : "s",
                ShapeText(*this, slot).text, count);
  }
  // scalar passes a null data pointer because it reads the value itself on its fast path.
  if (data != nullptr) *data = in[slot].data;
  return true;
}

bool Call::truncatedInt(int slot, int* result) const {
  double value = 0;
  if (!scalar(slot, &value)) return false;
  // This has to precede the range tests: a NaN fails no comparison and would reach the cast to
  // int, which is undefined for it.
  if (!isfinite(value)) {
    return fail("notFinite", "Input %d (%s) must be a finite number; got %g.", position(slot),
                names[slot], value);
  }
  // Truncating before comparing lets 2147483647.9 through as 2147483647, while 2147483648 is
  // refused.
  const double truncated = trunc(value);
  if (truncated > 2147483647.0) {
    return fail("tooLarge",
                "Input %d (%s) must lie in the 32-bit signed integer range; got %.17g.",
                position(slot), names[slot], value);
  }
  *result = truncated < -2147483648.0 ? INT_MIN : static_cast<int>(truncated);
  return true;
}

bool Call::rows(int slot, int* result) const {
  const size_t count = rowsOf(slot);
  // Compared as size_t, before narrowing, so that a huge count cannot turn into a small or
  // negative int.
  if (count > static_cast<size_t>(INT_MAX)) {
    return fail("tooLarge", "Input %d (%s) may have at most %d rows; got %zu.", position(slot),
                names[slot], INT_MAX, count);
  }
  *result = static_cast<int>(count);
  return true;
}

bool Call::columns(int slot, int* result, size_t maxColumns, const char* limit) const {
  const size_t count = columnsOf(slot);
  // maxColumns binds only together with a limit text; without one, just the INT_MAX test below
  // applies.
  if (count > maxColumns && limit != nullptr) {
    return fail("tooLarge", "Input %d (%s) may have at most %zu columns (%s); got a %s array.",
                position(slot), names[slot], maxColumns, limit, ShapeText(*this, slot).text);
  }
  if (count > static_cast<size_t>(INT_MAX)) {
    return fail("tooLarge", "Input %d (%s) may have at most %d columns; got %zu.",
                position(slot), names[slot], INT_MAX, count);
  }
  *result = static_cast<int>(count);
  return true;
}

bool Call::realPerColumn(int slot, size_t perColumn, int columnsSlot,
                         const double** data) const {
  const char* role = names[slot];
  if (!checkRealFullDouble(*this, slot, role)) return false;
  const size_t count = in[slot].elements;
  const size_t columns = columnsOf(columnsSlot);
  // The caller has bounded `columns`, so the product cannot wrap.
  const size_t minElements = perColumn * columns;
  // Only the number of values is tested. With perColumn = 4 and N = 100, a 100 x 4 array passes
  // with its 400 values although its layout differs; warnUnlessRows covers that case.
  if (count < minElements) {
    // A batch laid out otherwise (a sample as a row, say) is told how it
    // should look.
    char layout[96] = "";
    // The hint is added only when the row count is wrong: for 4 values per column, a short 50 x 4
    // array gets it, whereas a 4 x 50 one merely has too few columns.
    if (rowsOf(slot) != perColumn) {
      snprintf(layout, sizeof layout, " (%s are %zu x N, one column per sample)", role,
               perColumn);
    }
    return fail("tooFewElements",
                "Input %d (%s) must hold at least %zu values, %zu per column of input %d "
                "(N = %zu); got a %s array with %zu%s.",
                position(slot), role, minElements, perColumn, position(columnsSlot), columns,
                ShapeText(*this, slot).text, count, layout);
  }
  *data = in[slot].data;
  return true;
}

void Call::warnUnlessRows(int slot, size_t rowCount, const char* mnemonic,
                          const char* advice) const {
  // An empty input has no values to misread, so it stays silent whatever its row count.
  if (rowsOf(slot) == rowCount || in[slot].elements == 0) return;
  // Samples count from 1 in the message: with rowCount = 4 it says elements 4k-3 to 4k, so sample
  // 2 is elements 5 to 8.
  warn(mnemonic,
       "Input %d (%s) is a %s array; %s are %zu x N, one column per sample, "
       "and are read %zu values per sample in memory order: sample k from elements "
       "%zuk-%zu to %zuk, not from column k.%s%s",
       position(slot), names[slot], ShapeText(*this, slot).text, names[slot], rowCount, rowCount,
       rowCount, rowCount - 1, rowCount, advice ? " " : "", advice ? advice : "");
}

void Call::warnUnlessSubsteps(double T, double dt, int nsteps, const char* returned) const {
  // A NaN T compares unequal to zero and therefore goes on to the warning.
  if (nsteps > 0 || T == 0.0) return;
  warnNoSubsteps(*this, T, dt, returned);
}

bool Call::workingSetFits(const common::WorkingSet& set, const char* whatFormat, ...) const {
  char text[1024];
  va_list args;
  va_start(args, whatFormat);
  const bool fits =
      common::fitsOrDescribe(set, host.copiesOutputs, text, sizeof text, whatFormat, args);
  va_end(args);
  // The finished description is passed through "%s", so a percent sign in it is not taken as a
  // conversion. It is read only when the set does not fit.
  return fits || fail("tooLarge", "%s", text);
}

// Fills a Message the caller owns and touches no Report, so it needs no Call.
void interruptedMessage(const char* module, Message* message) {
  formatMessage(message, module, "interrupted",
                "The call was interrupted (Ctrl-C) before it finished; no result was "
                "returned.");
}

}  // namespace contract
