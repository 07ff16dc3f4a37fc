// The Python side of a call contract (common/call_contract.h): NumPy arrays
// and other array_likes as host-neutral views, the report's warnings issued
// through Python's warnings and its failure raised as a pendulum_chain
// exception.  A binding is then
//
//   pyhost::Inputs in;
//   chain4::DynamicsTermsCall::Checked c;
//   if (!pyhost::checkedCall<chain4::DynamicsTermsCall>(Call::kModule, 2, 6, args, &in, &c))
//     return nullptr;  // a Python exception is set
//
// then the outputs and one call of the model.  Identifiers, mnemonics and
// messages are the contract's.
//
// An input is seen as its MATLAB twin of the same memory: a C-ordered
// array of shape (d0, ..., dk) is the dk x ... x d0 array, so its rows are
// its last extent and its columns the product of the others; a scalar is
// 1 x 1 and a 1-D array of n values n x 1.  So states of shape (N, 8) are
// the MEX module's 8 x N, byte for byte.
#pragma once

#include <Python.h>
#include <stddef.h>

#include "common/call_contract.h"

namespace pyhost {

// What the contract is told of one input: its rows and columns, and its
// extents for messages, read from the array (which the call holds) only
// when a message needs them.
struct ArrayFacts {
  size_t rows, columns;
  int ndim;              // 0 for a number
  const long* dims;      // the array's extents, NumPy's order
  size_t sparseDims[2];  // a sparse matrix's, when it has them
  const char* className;
  char classText[24];
};

// The views of one call's inputs and whatever was made to give them: a
// float64 C-ordered copy of an input that was not one, or the value of a
// Python number.
struct Inputs {
  static constexpr int kMaxSlots = 16;
  contract::InputView views[kMaxSlots];
  ArrayFacts facts[kMaxSlots];
  double scalars[kMaxSlots];
  PyObject* held[kMaxSlots] = {};
  int count = 0;
  Inputs() = default;
  Inputs(const Inputs&) = delete;
  Inputs& operator=(const Inputs&) = delete;
  ~Inputs();
};

const contract::Host& pythonHost();

// Views the first `count` of args.  False, with a Python exception set,
// only when Python itself fails (no memory for a copy); an input that
// cannot be read as numbers is a view the checks refuse.
bool viewInputs(int count, PyObject* const* args, Inputs* in);

// Issues the report's warnings in order, then raises its failure.  False
// when an exception is set (the failure, or a warning turned into an
// error by a filter).
bool deliver(const contract::Report& report);

// Raises a formed message as the pendulum_chain exception of its
// identifier.  Returns nullptr, for `return raise(...)`.
PyObject* raise(const contract::Message& message);

// Raises "<module>:<mnemonic>" with a formatted message.
PyObject* raiseError(const char* module, const char* mnemonic, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// "<module>:outOfMemory" for an output of rows x cols values.
PyObject* raiseOutOfMemory(const char* module, size_t rows, size_t cols);

// Checks a call against contract C (a <model>/<name>_call.h) under the name
// `module` (C::kModule, or the function that runs C's call for its own),
// passing `extra` on to C::check.  True when the call passed, its warnings
// issued; false with a Python exception set.
template <class C, class... Extra>
bool checkedCall(const char* module, int nlhs, int nrhs, PyObject* const* args, Inputs* in,
                 typename C::Checked* checked, Extra... extra) {
  static_assert(C::kSlots <= Inputs::kMaxSlots, "too many slots");
  if (!viewInputs(nrhs < C::kSlots ? nrhs : C::kSlots, args, in)) return false;
  contract::Report report;
  const contract::Call call(module, C::kInputs, nlhs, nrhs, in->views, pythonHost(), &report);
  C::check(call, checked, extra...);
  return (report.warnings == 0 && !report.failed) || deliver(report);
}

// The Python objects the adapter raises and warns with, from the package's
// pure-Python part (pendulum_chain/_errors.py): a function of (identifier,
// message) giving the exception to raise, and one issuing the warning.
void bindPython(PyObject* makeError, PyObject* warn);

}  // namespace pyhost
