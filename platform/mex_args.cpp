/*
 * Turns mxArray inputs into plain views that a call contract checks, and turns its verdict back
 * into host warnings and errors. viewInputs runs first, the contract then fills a report, and
 * deliver issues it, ending in raise on failure. Through kMexHost the contract can query an array
 * by its untyped handle. raiseError and warnAbout bypass the report.
 */
#include "platform/mex_args.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "platform/host_memory.h"

namespace platform {

namespace {

void shapeOf(const void* handle, contract::ShapeFacts* facts) {
  const mxArray* array = static_cast<const mxArray*>(handle);
  facts->count = arrayDimensions(array, facts->extents, contract::ShapeFacts::kShown);
  facts->className = mxGetClassName(array);
}

size_t rowsOf(const void* handle) { return mxGetM(static_cast<const mxArray*>(handle)); }

size_t columnsOf(const void* handle) { return mxGetN(static_cast<const mxArray*>(handle)); }

// rowsOf and columnsOf share a signature, so swapping them would still compile.
const contract::Host kMexHost = {&rowsOf, &columnsOf, &shapeOf, kHostCopiesOutputs};

}  // namespace

const contract::Host& mexHost() { return kMexHost; }

void viewInputs(int count, const mxArray* const prhs[], contract::InputView* views) {
  for (int k = 0; k < count; ++k) {
    const mxArray* a = prhs[k];
    contract::InputView& v = views[k];
    v.handle = a;
    v.isDouble = mxIsDouble(a);
    v.isComplex = mxIsComplex(a);
    v.isSparse = mxIsSparse(a);
    v.elements = mxGetNumberOfElements(a);
    // A 2x3 complex double gets elements 6 but realFull false, hence null data.
    v.realFull = v.isDouble && !v.isComplex && !v.isSparse;
    // Data is looked at only for what the checks let through.
    v.data = v.realFull ? mxGetPr(a) : nullptr;
  }
}

void raise(const contract::Message& message) {
  // Passing the text through "%s" keeps a percent sign in it from being read as a conversion.
  mexErrMsgIdAndTxt(message.id, "%s", message.text);
  // The host unwinds out of mexErrMsgIdAndTxt; it never comes back here.
  abort();
}

void deliver(const contract::Report& report) {
  // Warnings go first because raise does not return.
  for (int k = 0; k < report.warnings; ++k) {
    mexWarnMsgIdAndTxt(report.warning[k].id, "%s", report.warning[k].text);
  }
  if (report.failed) raise(report.failure);
}

// The identifier module:mnemonic and the formatted text, as one message.
static void formatMessage(contract::Message* message, const char* module, const char* mnemonic,
                          const char* format, va_list args) {
  // Overlong text is cut to the buffer and stays terminated.
  snprintf(message->id, sizeof message->id, "%s:%s", module, mnemonic);
  vsnprintf(message->text, sizeof message->text, format, args);
}

void raiseError(const char* module, const char* mnemonic, const char* format, ...) {
  contract::Message message;
  va_list args;
  va_start(args, format);
  formatMessage(&message, module, mnemonic, format, args);
  // Must precede raise, which never comes back to clean up.
  va_end(args);
  raise(message);
}

void warnAbout(const char* module, const char* mnemonic, const char* format, ...) {
  contract::Message message;
  va_list args;
  va_start(args, format);
  formatMessage(&message, module, mnemonic, format, args);
  va_end(args);
  mexWarnMsgIdAndTxt(message.id, "%s", message.text);
}

}  // namespace platform
