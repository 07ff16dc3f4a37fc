// Up-front checks of a gateway's arguments.  Every check that fails raises
// an error in the host with the identifier "<module>:<mnemonic>" and a
// message that names the argument, what was expected and what was given;
// none of them returns in that case.  Inputs are numbered from 1, as the
// caller sees them (GatewayCall::position).
//
// Mnemonics: nrhs, nlhs, notDouble, complex, sparse, tooFewElements,
// notFinite, tooLarge.  Warnings, which return: the caller's own
// mnemonics (GatewayCall::warnUnlessRows, warnAbout) and noSubsteps
// (warnUnlessSubsteps).
//
// The checks do no more work than the tests themselves while the inputs
// pass: an input's shape text ("1x1x7 double") is formed only on the way
// to an error or a warning.
#pragma once

#include <stddef.h>

#include "platform/mex_api.h"

namespace platform {

// One call of a gateway, for checking and reading its inputs: the module's
// name, the names of its input slots, and the call's counts and inputs.
// Built once at the top of mexFunction.  A gateway names its slots with an
// enum in input order, 0-based as prhs is indexed, and gives their names in
// the same order:
//
//   enum { kState, kMasses, kLengths, kInertias, kG, kDamping };
//   static const char* const kInputs[] = {"state", "masses", "lengths",
//                                         "inertias", "g", "damping"};
//   const GatewayCall call("chain4_dynamics_terms", kInputs, nlhs, nrhs, prhs);
//   call.checkCounts(2);
//   const double* state = call.real(kState, 8);
//
// Messages name an input by its position, position(slot) = slot + 1, and
// its name.
struct GatewayCall {
  template <int kSlots>
  GatewayCall(const char* moduleName, const char* const (&slotNames)[kSlots], int outputs,
              int inputs, const mxArray* const inputArrays[])
      : module(moduleName), names(slotNames), slots(kSlots), nlhs(outputs), nrhs(inputs),
        prhs(inputArrays) {}

  const char* module;
  const char* const* names;  // one per slot
  int slots;
  int nlhs, nrhs;
  const mxArray* const* prhs;

  static int position(int slot) { return slot + 1; }

  // From minInputs (default: every slot) to every slot's input, and at most
  // maxOutputs outputs: too few or too many inputs raise nrhs, too many
  // outputs nlhs.  The message lists the slots' names.
  void checkCounts(int maxOutputs, int minInputs = -1) const;

  // The input must be a real, non-sparse double array.
  void requireReal(int slot) const;

  // As requireReal, holding at least minElements values; returns its data.
  // `role`, when given, is what messages call the input instead of its name.
  const double* real(int slot, size_t minElements, const char* role = nullptr) const;

  // As requireReal, holding at least perColumn values for each column of
  // input columnsSlot (whose column count the caller has bounded so that
  // the product cannot wrap); returns its data.  When such an input is
  // refused and does not have perColumn rows, the message adds that it is
  // perColumn x N, one column per sample.
  const double* realPerColumn(int slot, size_t perColumn, int columnsSlot) const;

  // As real(slot, 1); returns its first element.
  double scalar(int slot) const;

  // As scalar, truncated towards zero to a 32-bit signed integer (7.9 gives
  // 7, -0.5 gives 0).  A NaN or infinite value raises notFinite; a
  // truncated value above 2^31 - 1 raises tooLarge; a finite value below
  // -2^31 gives INT_MIN, so a caller that treats every value below some
  // bound alike sees it as one more such value.
  int truncatedInt(int slot) const;

  // Row or column count of the input as a 32-bit signed integer; a count
  // beyond 2^31 - 1 raises tooLarge.  With a `limit`, saying what the bound
  // protects, a column count beyond maxColumns (below 2^31) raises tooLarge
  // too.  The input's type is not looked at.
  int rows(int slot) const;
  int columns(int slot, size_t maxColumns = 2147483647, const char* limit = nullptr) const;

  // Warns "<module>:<mnemonic>" through the host, which may have that
  // warning turned off, when the input holds at least one value and does
  // not have `rows` rows: a per-column input laid out otherwise is still
  // read `rows` values per sample in memory order, which is seldom what was
  // meant.  The message says so and ends with `advice`, a sentence, when
  // given.  Returns in every case; the call's results do not change.  For
  // an input that has passed its checks.
  void warnUnlessRows(int slot, size_t rows, const char* mnemonic,
                      const char* advice = nullptr) const;
};

// Warns "<module>:noSubsteps" when time was asked (T != 0; a NaN T asks
// for time too) and the rollout's step count nsteps is 0 or below, so that
// no sub-step runs: the message gives T and dt, why round(T / dt) gives no
// sub-step, and `returned`, what the call gives back then (a sentence
// fragment, e.g. "both accelerations are NaN").  T = 0 is silent.  Returns
// in every case; the call's results do not change.
void warnUnlessSubsteps(const char* module, double T, double dt, int nsteps,
                        const char* returned);

// Warns "<module>:<mnemonic>" with a formatted message, through the host,
// which may have that warning turned off.  Returns.
void warnAbout(const char* module, const char* mnemonic, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Raises "<module>:<mnemonic>" with a formatted message.
[[noreturn]] void raiseError(const char* module, const char* mnemonic,
                             const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace platform
