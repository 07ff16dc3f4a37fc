// The checks of a module's call, for any host.  A module's contract
// (<model>/<name>_call.h) names its input slots, outputs and warnings and
// has one function that checks a call through a contract::Call and gives
// back its plan.  A host's adapter fills one InputView per input, runs that
// function, issues the report's warnings in order and then raises its
// failure, if any, with the host's own error mechanism.  Every identifier
// ("<module>:<mnemonic>") and message text is formed here or in the
// contract, so that every host gives the same ones.
//
// Messages name an input by its position as the caller sees it
// (Call::position(slot) = slot + 1), its name, what was expected and what
// was given.  Failure mnemonics: nrhs, nlhs, notDouble, complex, sparse,
// tooFewElements, notFinite, tooLarge (here), interrupted and outOfMemory
// (interruptedMessage, outOfMemoryMessage); warnings: noSubsteps
// (warnUnlessSubsteps) and the contract's own (warnUnlessRows, warn).
//
// The checks do no more work than the tests themselves while the inputs
// pass: an input's shape text ("1x1x7 double") and every message are formed
// only on the way to a failure or a warning.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include "common/working_set.h"

namespace contract {

// One input as the host holds it.  data is only looked at for a real, full
// double array; handle is the host's own, passed back to the Host's
// functions (its rows and columns are asked of the host only where a check
// needs them, so that a call pays for no more than its checks).
struct InputView {
  bool isDouble;
  bool isComplex;
  bool isSparse;
  bool realFull;  // a real, full double array: what most checks ask
  size_t elements;
  const double* data;
  const void* handle;
};

// An input's dimensions and class name, for messages: extents beyond the
// first kShown are counted but not kept.
struct ShapeFacts {
  static constexpr size_t kShown = 8;
  size_t count;
  size_t extents[kShown];
  const char* className;
};

// What the host supplies beside the views: its array shapes for messages,
// and whether it copies each output once on return (Octave does, MATLAB
// does not), which the memory check counts.
struct Host {
  size_t (*rows)(const void* handle);
  size_t (*columns)(const void* handle);
  void (*shape)(const void* handle, ShapeFacts* facts);
  bool copiesOutputs;
};

// An output's extents, as a contract states them from its plan: rows x
// cols, or rows x cols x pages for a three-dimensional one.
struct Shape {
  size_t rows, cols;
  size_t pages = 1;
};

struct Message {
  char id[128];
  char text[1024];
};

// What a check gives the host: the warnings to issue, in order, and then
// the failure, if one.
struct Report {
  static constexpr int kMaxWarnings = 4;
  int warnings = 0;
  bool failed = false;
  Message warning[kMaxWarnings];
  Message failure;
};

// One call being checked.  The checks return false once the call has
// failed (the report holds why); a contract then returns at once.
struct Call {
  template <int kSlots>
  Call(const char* moduleName, const char* const (&slotNames)[kSlots], int outputs, int inputs,
       const InputView* views, const Host& hostFacts, Report* into)
      : module(moduleName), names(slotNames), slots(kSlots), nlhs(outputs), nrhs(inputs),
        in(views), host(hostFacts), report(into) {}

  const char* module;
  const char* const* names;  // one per slot
  int slots;
  int nlhs, nrhs;
  const InputView* in;  // one per given input
  const Host& host;
  Report* report;

  static int position(int slot) { return slot + 1; }
  size_t rowsOf(int slot) const { return host.rows(in[slot].handle); }
  size_t columnsOf(int slot) const { return host.columns(in[slot].handle); }

  // From minInputs (default: every slot) to every slot's input, and at most
  // maxOutputs outputs: too few or too many inputs fail nrhs, too many
  // outputs nlhs.  The message lists the slots' names.
  bool checkCounts(int maxOutputs, int minInputs = -1) const;

  // The input must be a real, non-sparse double array.
  bool requireReal(int slot) const;

  // As requireReal, holding at least minElements values; *data is its
  // values.  `role`, when given, is what messages call the input instead of
  // its name.
  bool real(int slot, size_t minElements, const double** data,
            const char* role = nullptr) const {
    if (in[slot].realFull && in[slot].elements >= minElements) {
      *data = in[slot].data;
      return true;
    }
    return refuseReal(slot, minElements, data, role);
  }

  // As requireReal, holding at least perColumn values for each column of
  // input columnsSlot (whose column count the caller has bounded so that
  // the product cannot wrap).  When such an input is refused and does not
  // have perColumn rows, the message adds that it is perColumn x N, one
  // column per sample.
  bool realPerColumn(int slot, size_t perColumn, int columnsSlot, const double** data) const;

  // As real(slot, 1); *value is its first element.
  bool scalar(int slot, double* value) const {
    if (in[slot].realFull && in[slot].elements >= 1) {
      *value = in[slot].data[0];
      return true;
    }
    return refuseReal(slot, 1, nullptr, nullptr);
  }

  // As scalar, truncated towards zero to a 32-bit signed integer (7.9 gives
  // 7, -0.5 gives 0).  A NaN or infinite value fails notFinite; a
  // truncated value above 2^31 - 1 fails tooLarge; a finite value below
  // -2^31 gives INT_MIN, so a caller that treats every value below some
  // bound alike sees it as one more such value.
  bool truncatedInt(int slot, int* value) const;

  // Row or column count of the input as a 32-bit signed integer; a count
  // beyond 2^31 - 1 fails tooLarge.  With a `limit`, saying what the bound
  // protects, a column count beyond maxColumns (below 2^31) fails tooLarge
  // too.  The input's type is not looked at.
  bool rows(int slot, int* count) const;
  bool columns(int slot, int* count, size_t maxColumns = 2147483647,
               const char* limit = nullptr) const;

  // Warns "<module>:<mnemonic>" when the input holds at least one value and
  // does not have `rows` rows: a per-column input laid out otherwise is
  // still read `rows` values per sample in memory order, which is seldom
  // what was meant.  The message says so and ends with `advice`, a
  // sentence, when given.  For an input that has passed its checks.
  void warnUnlessRows(int slot, size_t rows, const char* mnemonic,
                      const char* advice = nullptr) const;

  // Warns "<module>:noSubsteps" when time was asked (T != 0; a NaN T asks
  // for time too) and the rollout's step count nsteps is 0 or below, so
  // that no sub-step runs: the message gives T and dt, why round(T / dt)
  // gives no sub-step, and `returned`, what the call gives back then (a
  // sentence fragment, e.g. "both accelerations are NaN").  T = 0 is
  // silent.
  void warnUnlessSubsteps(double T, double dt, int nsteps, const char* returned) const;

  // Fails tooLarge when the call cannot get what its working set still
  // needs (common/memory_fit.h), naming what needs it (printf-style, e.g.
  // "The call for N = %d samples,"; formatted only on the way to the
  // failure), its working set, what it still needs, the limit that binds
  // and by how many bytes it falls short.
  bool workingSetFits(const common::WorkingSet& set, const char* whatFormat, ...) const
      __attribute__((format(printf, 3, 4)));

  // A warning "<module>:<mnemonic>" with a formatted message.
  void warn(const char* mnemonic, const char* format, ...) const
      __attribute__((format(printf, 3, 4)));

  // The failure "<module>:<mnemonic>" with a formatted message; returns
  // false.
  bool fail(const char* mnemonic, const char* format, ...) const
      __attribute__((format(printf, 3, 4)));

  // real() for an input that is not a real double of minElements values:
  // fails with the reason (or, for an empty request of an empty input,
  // passes).
  bool refuseReal(int slot, size_t minElements, const double** data, const char* role) const;

  // The input's shape text for messages, e.g. "1x1x7 double".
  void shapeText(int slot, char* text, size_t capacity) const;
};

// "<module>:interrupted": the call was stopped by Ctrl-C (or the host's
// equivalent) before it finished.
void interruptedMessage(const char* module, Message* message);

// "<module>:outOfMemory": an output of rows x cols doubles could not be
// made.  Inline, so that a host's array layer needs no other source.
inline void outOfMemoryMessage(const char* module, int rows, int cols, Message* message) {
  snprintf(message->id, sizeof message->id, "%s:outOfMemory", module);
  snprintf(message->text, sizeof message->text,
           "An output of %d x %d values (%zu bytes) could not be allocated: the process "
           "has no memory left for it.",
           rows, cols, static_cast<size_t>(rows) * static_cast<size_t>(cols) * sizeof(double));
}

// printf-style into a message, as every host shows it.
void formatMessage(Message* message, const char* module, const char* mnemonic,
                   const char* format, ...) __attribute__((format(printf, 4, 5)));

}  // namespace contract
