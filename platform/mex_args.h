// The MEX side of a call contract (common/call_contract.h): the inputs as
// host-neutral views, the report's warnings issued through
// mexWarnMsgIdAndTxt and its failure raised through mexErrMsgIdAndTxt.
// A gateway is then
//
//   const chain4::DynamicsTermsCall::Checked c =
//       platform::checkedCall<chain4::DynamicsTermsCall>(nlhs, nrhs, prhs);
//
// which returns only when the call passed, its warnings issued; then the
// outputs and one call of the model.  Identifiers, mnemonics and messages
// are the contract's (common/call_contract.h lists the mnemonics).
#pragma once

#include <stddef.h>

#include "common/call_contract.h"
#include "platform/mex_api.h"

namespace platform {

// This host's facts for the contracts: its array shapes for messages and
// whether it copies outputs on return.
const contract::Host& mexHost();

// Views of the first `count` inputs.
void viewInputs(int count, const mxArray* const prhs[], contract::InputView* views);

// Issues the report's warnings, in order, then raises its failure, if any.
void deliver(const contract::Report& report);

// Raises a formed message as an error.
[[noreturn]] void raise(const contract::Message& message);

// Checks a call against contract C (a <model>/<name>_call.h): C::kModule,
// C::kInputs, C::kSlots, C::Checked and C::check(call, &checked).
template <class C>
typename C::Checked checkedCall(int nlhs, int nrhs, const mxArray* const prhs[]) {
  contract::InputView views[C::kSlots];
  viewInputs(nrhs < C::kSlots ? nrhs : C::kSlots, prhs, views);
  contract::Report report;
  const contract::Call call(C::kModule, C::kInputs, nlhs, nrhs, views, mexHost(), &report);
  typename C::Checked checked;
  C::check(call, &checked);
  if (report.warnings != 0 || report.failed) deliver(report);
  return checked;
}

// One call of a module without a contract of its own (the test probes): each
// check raises at once.
struct GatewayCall {
  static constexpr int kMaxSlots = 16;
  template <int kSlots>
  GatewayCall(const char* moduleName, const char* const (&slotNames)[kSlots], int outputs,
              int inputs, const mxArray* const inputArrays[])
      : call(moduleName, slotNames, outputs, inputs, views, mexHost(), &report),
        module(moduleName) {
    static_assert(kSlots <= kMaxSlots, "too many slots");
    viewInputs(inputs < kSlots ? inputs : kSlots, inputArrays, views);
  }

  contract::InputView views[kMaxSlots];
  contract::Report report;
  contract::Call call;
  const char* module;

  void checkCounts(int maxOutputs, int minInputs = -1) const {
    if (!call.checkCounts(maxOutputs, minInputs)) raise(report.failure);
  }
  const double* real(int slot, size_t minElements) const {
    const double* data = nullptr;
    if (!call.real(slot, minElements, &data)) raise(report.failure);
    return data;
  }
  double scalar(int slot) const {
    double value = 0;
    if (!call.scalar(slot, &value)) raise(report.failure);
    return value;
  }
};

// Warns "<module>:<mnemonic>" with a formatted message, through the host,
// which may have that warning turned off.  Returns.
void warnAbout(const char* module, const char* mnemonic, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Raises "<module>:<mnemonic>" with a formatted message.
[[noreturn]] void raiseError(const char* module, const char* mnemonic, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace platform
