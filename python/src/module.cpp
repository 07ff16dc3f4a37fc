// pendulum_chain._native: the MEX modules' calls for Python, over the same
// contracts and loops.  Inputs are read as their MATLAB twins of the same
// memory (numpy_call.h); outputs are C-ordered float64 arrays whose memory
// is the MEX module's output, batch (or time) first.
#define PENDULUM_CHAIN_IMPORT_NUMPY
#include <nanobind/nanobind.h>
#include <nanobind/stl/string.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "attractor/rollout.h"
#include "attractor/rollout_call.h"
#include "chain2/linearize.h"
#include "chain2/linearize_call.h"
#include "chain2/rollout.h"
#include "chain2/rollout_call.h"
#include "chain4/dynamics_terms_call.h"
#include "chain4/linearize_call.h"
#include "chain4/rollout_many_call.h"
#include "chain4/rollout_many_paths.h"
#include "chain4/rollout_many_threads.h"
#include "chain4/rollout_sequence_call.h"
#include "chain4/rollout_threads_call.h"
#include "common/exact_sincos.h"
#include "docstrings.h"
#include "numpy_api.h"
#include "numpy_call.h"
#include "off_thread.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace {

using common::RolloutMode;
using pyhost::CancelFlag;
using pyhost::Inputs;

// The lane path every call takes, read once at import.
chain4::LanePath gPath = chain4::LanePath::scalar;
// pendulum_chain.sincos_build, for chain4_rollout_threads' third output.
PyObject* gSincosBuild = nullptr;
// The limits and gains left out: a 0 x 0 array, which turns the limits off.
PyObject* gNoLimits = nullptr;
// float64's descriptor, looked up once for every output.
PyArray_Descr* gFloat64 = nullptr;

// Turns the Python error already set into a C++ exception, which nanobind hands back to Python. An
// error must be set before the call. Being noreturn, it may end a function that has a return type,
// as in modeOf.
[[noreturn]] void pending() { throw nb::python_error(); }

// str(object), for messages.
std::string textOf(nb::handle object) {
  // str() may raise, and its text may have no UTF-8 form; in both cases the message shows "?"
  // instead.
  PyObject* text = PyObject_Str(object.ptr());
  const char* utf8 = text != nullptr ? PyUnicode_AsUTF8(text) : nullptr;
  // The bytes belong to text, so they are copied before its reference is dropped.
  std::string result = utf8 != nullptr ? utf8 : "?";
  Py_XDECREF(text);
  // Drops an error left by the two conversions, so that the caller's own message is the one
  // raised.
  PyErr_Clear();
  return result;
}

// The Python object holds the flag itself. cancelOf gives out a pointer into it, so the object has
// to outlive the call that polls the flag.
struct Cancel {
  CancelFlag flag;
};

// Maps the keyword to the rule the contracts take. The comparison is exact, so "State" is refused
// like any other unknown text.
RolloutMode modeOf(const char* module, nb::handle mode) {
  if (mode.is_none()) return RolloutMode::byT;
  if (PyUnicode_Check(mode.ptr())) {
    // This is null for a string without a UTF-8 form, such as one with a lone surrogate. Such a
    // string counts as an unknown mode, and its encoding error is cleared below.
    const char* text = PyUnicode_AsUTF8(mode.ptr());
    if (text != nullptr && strcmp(text, "state") == 0) return RolloutMode::state;
    if (text != nullptr && strcmp(text, "acceleration") == 0) return RolloutMode::acceleration;
    PyErr_Clear();
  }
  // repr keeps the quotes, so the text "fast" is reported as 'fast' and the number 1 as 1.
  const std::string given = textOf(nb::repr(mode));
  pyhost::raiseError(module, "mode",
                     "Keyword mode must be 'state', 'acceleration' or None (the rule on T); "
                     "got %s.",
                     given.c_str());
  pending();
}

// Returns a borrowed pointer into the caller's token, or null when there is none. It is valid
// while the argument is alive, which covers the call.
const CancelFlag* cancelOf(const char* module, nb::handle cancel) {
  if (cancel.is_none()) return nullptr;
  if (nb::isinstance<Cancel>(cancel)) return &nb::cast<Cancel&>(cancel).flag;
  pyhost::raiseError(module, "cancelToken",
                     "Keyword cancel must be a pendulum_chain.Cancel or None; got a %s.",
                     Py_TYPE(cancel.ptr())->tp_name);
  pending();
}

// A new C-ordered float64 array; rows x cols is its MATLAB twin, for the
// message when there is no memory for it.
nb::object newArray(const char* module, int ndim, const npy_intp* dims, size_t rows, size_t cols) {
  // NumPy takes the reference even when it fails to make the array, so the error path below has
  // nothing to give back.
  Py_INCREF(gFloat64);  // the array takes this reference
  // With null data and strides NumPy allocates the memory itself, and flags of 0 give C order. The
  // values are not initialised, so the loop that fills the array has to write each element before
  // it is returned.
  PyObject* array = PyArray_NewFromDescr(&PyArray_Type, gFloat64, ndim,
                                         const_cast<npy_intp*>(dims), nullptr, nullptr, 0, nullptr);
  if (array == nullptr) {
    // Only a lack of memory is reworded, with the MATLAB extents in the message. Other NumPy
    // errors go on unchanged.
    if (PyErr_ExceptionMatches(PyExc_MemoryError)) {
      PyErr_Clear();
      pyhost::raiseOutOfMemory(module, rows, cols);
    }
    pending();
  }
  // Takes over the new reference without adding one, so the array is freed if a later step throws.
  return nb::steal(array);
}

// Does not check the type. It fits arrays from newArray, and an out array that batchOutput has
// accepted.
double* dataOf(const nb::object& array) {
  return static_cast<double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array.ptr())));
}

// Compares half-open byte ranges. Ranges that only touch do not overlap: 96 bytes at 0 and a range
// starting at 96 fail the test 96 < 0 + 96. An empty range overlaps nothing.
bool overlaps(const char* a, size_t aBytes, const char* b, size_t bBytes) {
  return aBytes > 0 && bBytes > 0 && a < b + bBytes && b < a + aBytes;
}

// The batch's output, (samples, block): a new array, or `out` once it is
// one the loop may write, and no input's memory.
nb::object batchOutput(const char* module, nb::handle out, int samples, int block,
                       const Inputs& in) {
  // The row here is a column in MATLAB's view, so newArray gets the extents swapped: 10 samples in
  // state mode are (10, 12) here and 12 x 10 in the message.
  const npy_intp dims[2] = {samples, block};
  if (out.is_none()) return newArray(module, 2, dims, block, samples);
  PyObject* o = out.ptr();
  // This test comes first because the macros below read array fields and would misread another
  // kind of object.
  if (!PyArray_Check(o)) {
    pyhost::raiseError(module, "outType",
                       "Keyword out must be a float64 NumPy array of shape (%d, %d); got a %s.",
                       samples, block, Py_TYPE(o)->tp_name);
    pending();
  }
  PyArrayObject* array = reinterpret_cast<PyArrayObject*>(o);
  // A big-endian float64 array has the same type number on a little-endian machine, so byte order
  // is tested as well. The loop writes native doubles.
  if (PyArray_TYPE(array) != NPY_DOUBLE || !PyArray_ISNOTSWAPPED(array)) {
    const std::string dtype = textOf(reinterpret_cast<PyObject*>(PyArray_DESCR(array)));
    pyhost::raiseError(module, "outType",
                       "Keyword out must be a float64 array of shape (%d, %d); got a %s array.",
                       samples, block, dtype.c_str());
    pending();
  }
  // The shape must match exactly, with no reshaping: one sample in state mode needs (1, 12), and a
  // 1-D array of 12 values is refused.
  if (PyArray_NDIM(array) != 2 || PyArray_DIM(array, 0) != samples ||
      PyArray_DIM(array, 1) != block) {
    const std::string shape = textOf(nb::handle(o).attr("shape"));
    pyhost::raiseError(module, "outShape",
                       "Keyword out must have shape (%d, %d), (N, %d) for N = %d samples; got "
                       "shape %s.",
                       samples, block, block, samples, shape.c_str());
    pending();
  }
  // The loop writes through a bare pointer, one block straight after the other. In a strided view
  // those writes would land between the view's elements, in memory that belongs to its base array.
  if (!PyArray_ISCARRAY(array)) {
    pyhost::raiseError(module, "outLayout",
                       "Keyword out must be a writeable, aligned, C-contiguous array; got one "
                       "that is %s.",
                       !PyArray_ISWRITEABLE(array) ? "read-only" : "not C-contiguous");
    pending();
  }
  const char* at = static_cast<const char*>(PyArray_DATA(array));
  // The cast comes first so the product is not formed in int: 200,000,000 samples of 12 values are
  // 2.4e9, above the int limit of 2,147,483,647.
  const size_t bytes = static_cast<size_t>(samples) * block * sizeof(double);
  // Compares the output with each viewed input. Since the loop reads inputs while it writes, a
  // shared byte could change a later sample's data. The message counts inputs from 1 in the order
  // of args, so input 1 is the states and input 2 the torques.
  for (int k = 0; k < in.count; ++k) {
    const contract::InputView& v = in.views[k];
    if (v.data != nullptr &&
        overlaps(at, bytes, reinterpret_cast<const char*>(v.data), v.elements * sizeof(double))) {
      pyhost::raiseError(module, "outOverlap",
                         "Keyword out must not share memory with input %d; the call reads "
                         "the inputs while it writes out.",
                         k + 1);
      pending();
    }
  }
  // Adds a reference to the caller's own array, so the function returns the very object given as
  // out.
  return nb::borrow(out);
}

// The end of a call that ran a loop: nothing, or the reason it stopped.
void settle(const char* module, pyhost::Ended ended) {
  // Has to be called with what pyhost::run or runThreaded returned before the output is handed
  // back, since it throws for a loop that did not finish.
  if (ended == pyhost::Ended::finished) return;
  // For a cancel the Python error is made here. For the remaining ending the error is expected to
  // be set already, and it is passed on below.
  if (ended == pyhost::Ended::cancelled) {
    pyhost::raiseError(module, "interrupted",
                       "The call was cancelled through its cancel token before it finished; "
                       "no result was returned.");
    pending();
  }
  // A KeyboardInterrupt from Ctrl-C carries the identifier too.
  if (PyErr_ExceptionMatches(PyExc_KeyboardInterrupt)) {
    PyObject *type, *value, *traceback;
    // Fetching takes the error out of the interpreter, and normalising makes sure value is an
    // exception instance. Without that there might be no object to hold the attribute.
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (value != nullptr) {
      char identifier[128];
      // For the batch rollout this gives "chain4_rollout_many:interrupted", the same identifier
      // the cancel error has.
      snprintf(identifier, sizeof identifier, "%s:interrupted", module);
      PyObject* text = PyUnicode_FromString(identifier);
      // A failure to attach the identifier is dropped, so the KeyboardInterrupt itself still
      // reaches the caller. The null test comes first because setting an attribute to null would
      // mean deleting it.
      if (text == nullptr || PyObject_SetAttrString(value, "identifier", text) != 0) PyErr_Clear();
      Py_XDECREF(text);
    }
    // Restoring gives the three fetched references back to the interpreter, so they are not
    // released here.
    PyErr_Restore(type, value, traceback);
  }
  pending();
}

// The amount of work given to the runner, in sample sub-steps: 1000 samples of 50 sub-steps are
// 50,000 units. Zero sub-steps count as one, so a large batch still has a size. The cast keeps the
// product out of int.
long batchUnits(int samples, int nsteps) {
  return static_cast<long>(samples) * (nsteps > 1 ? nsteps : 1);
}

// chain4_rollout_many's batch: its output (`out` or a new array), the loop
// roll(output, poll) run as pyhost::run runs it, and the call's end.
template <class Roll>
nb::object rollBatch(const char* module, nb::handle out, const Inputs& in,
                     const chain4::RolloutManyPlan& plan, const CancelFlag* flag, Roll roll) {
  // The output is checked or made before the loop starts, so a bad out argument raises before
  // anything is written.
  nb::object result =
      batchOutput(module, out, plan.samples, chain4::rolloutBlockValues(plan.accelerationMode), in);
  double* o = dataOf(result);
  // The loop gets the bare pointer o, while result keeps the array alive until the run is over.
  auto loop = [&](common::InterruptPoll poll) { return roll(o, poll); };
  // If the loop was stopped, settle throws and result is released. A new array then disappears,
  // whereas the caller's out array stays with what was written so far.
  settle(module, pyhost::run(loop, batchUnits(plan.samples, plan.nsteps), flag));
  return result;
}

// The batch on the threads chain4_rollout_threads' contract planned.
nb::object rollThreads(const char* module, nb::handle out, const Inputs& in,
                       const chain4::RolloutThreadsCall::Checked& c, const CancelFlag* flag) {
  // Thread count, lane path and inputs all come from the checked call c, so this function decides
  // nothing about them. It serves both chain4_rollout_many with threads= and
  // chain4_rollout_threads.
  const chain4::RolloutManyPlan& plan = c.plan;
  nb::object result =
      batchOutput(module, out, plan.samples, chain4::rolloutBlockValues(plan.accelerationMode), in);
  double* o = dataOf(result);
  // poll and onlyWait are supplied by runThreaded and passed on unchanged. The captures by
  // reference stay valid because the run ends before this function returns.
  auto loop = [&](common::InterruptPoll poll, bool onlyWait) {
    return chain4::rolloutManyThreads(c.path, c.threads, plan.samples, c.states, c.torques,
                                      plan.nsteps, plan.accelerationMode, c.dt, c.p, o, poll,
                                      5, chain4::kMinRolloutUnitsPerThread, onlyWait);
  };
  settle(module, pyhost::runThreaded(loop, batchUnits(plan.samples, plan.nsteps), flag));
  return result;
}

nb::object chain4RolloutMany(nb::handle states, nb::handle torques, nb::handle T, nb::handle masses,
                             nb::handle lengths, nb::handle inertias, nb::handle g,
                             nb::handle damping, nb::handle dt, nb::handle mode, nb::handle out,
                             nb::handle threads, nb::handle cancel) {
  static const char kModule[] = "chain4_rollout_many";
  // The keywords are checked before the inputs, so a call with both a wrong mode and a wrong array
  // reports the mode.
  const RolloutMode wanted = modeOf(kModule, mode);
  const CancelFlag* flag = cancelOf(kModule, cancel);
  // The order is that of the MEX call, which the contract reads by position. threads stands last
  // so that a count of 9 leaves it out.
  PyObject* const args[] = {states.ptr(),  torques.ptr(),  T.ptr(), masses.ptr(),
                            lengths.ptr(), inertias.ptr(), g.ptr(), damping.ptr(),
                            dt.ptr(),      threads.ptr()};
  Inputs in;
  // Without threads= the plain contract runs on the lane path chosen at import. With it, the
  // threaded contract gives its own path and thread count.
  if (threads.is_none()) {
    using Call = chain4::RolloutManyCall;
    Call::Checked c;
    // The two numbers are the outputs wanted and the inputs given. When the check fails it has set
    // the Python error that pending throws.
    if (!pyhost::checkedCall<Call>(kModule, 1, 9, args, &in, &c, wanted)) pending();
    const chain4::RolloutManyPlan& plan = c.plan;
    return rollBatch(kModule, out, in, plan, flag, [&](double* o, common::InterruptPoll poll) {
      return chain4::rolloutMany(gPath, plan.samples, c.states, c.torques, plan.nsteps,
                                 plan.accelerationMode, c.dt, c.p, o, poll);
    });
  }
  // threads= runs chain4_rollout_threads' call under this function's name.
  using Call = chain4::RolloutThreadsCall;
  Call::Checked c;
  // The count is 10 without a test because threads is known to be given in this branch.
  if (!pyhost::checkedCall<Call>(kModule, 1, 10, args, &in, &c, wanted)) pending();
  return rollThreads(kModule, out, in, c, flag);
}

nb::object chain4RolloutThreads(nb::handle states, nb::handle torques, nb::handle T,
                                nb::handle masses, nb::handle lengths, nb::handle inertias,
                                nb::handle g, nb::handle damping, nb::handle dt, nb::handle threads,
                                nb::handle mode, nb::handle out, nb::handle cancel) {
  using Call = chain4::RolloutThreadsCall;
  const char* kModule = Call::kModule;
  const RolloutMode wanted = modeOf(kModule, mode);
  const CancelFlag* flag = cancelOf(kModule, cancel);
  PyObject* const args[] = {states.ptr(),  torques.ptr(),  T.ptr(), masses.ptr(),
                            lengths.ptr(), inertias.ptr(), g.ptr(), damping.ptr(),
                            dt.ptr(),      threads.ptr()};
  Inputs in;
  Call::Checked c;
  // None is passed on as an absent tenth input and not as a value, which leaves the choice of
  // thread count to the contract.
  const int nrhs = threads.is_none() ? 9 : 10;
  if (!pyhost::checkedCall<Call>(kModule, 3, nrhs, args, &in, &c, wanted)) pending();
  nb::object result = rollThreads(kModule, out, in, c, flag);
  // gSincosBuild is null until _bind has stored the Python callable, so the package must call
  // _bind before this function is used. The call is made after the batch, and an error it raises
  // replaces the result.
  nb::object build = nb::steal(PyObject_CallNoArgs(gSincosBuild));
  if (!build.is_valid()) pending();
  // The count returned is c.ranges, what the plan really uses, and not the requested c.threads.
  return nb::make_tuple(result, c.ranges, build);
}

// A small matrix written column-major by a model, as a C-ordered array
// indexed [row, column].
void transposeInto(const double* columnMajor, int rows, int cols, double* rowMajor) {
  // For a 2 x 4 matrix, element [1, 2] is read from 2 * 2 + 1 = 5 and written to 1 * 4 + 2 = 6.
  // The two buffers must not overlap, since a value could be overwritten before it is read.
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < cols; ++k) rowMajor[i * cols + k] = columnMajor[k * rows + i];
}

nb::object chain4DynamicsTerms(nb::handle state, nb::handle masses, nb::handle lengths,
                               nb::handle inertias, nb::handle g, nb::handle damping) {
  using Call = chain4::DynamicsTermsCall;
  PyObject* const args[] = {state.ptr(),    masses.ptr(), lengths.ptr(),
                            inertias.ptr(), g.ptr(),      damping.ptr()};
  Inputs in;
  Call::Checked c;
  // One state is a short computation, so this function runs it directly, with no runner, poll or
  // cancel token.
  if (!pyhost::checkedCall<Call>(Call::kModule, 2, 6, args, &in, &c)) pending();
  const npy_intp mDims[2] = {4, 4}, hDims[1] = {4};
  nb::object M = newArray(Call::kModule, 2, mDims, 4, 4);
  nb::object h = newArray(Call::kModule, 1, hDims, 4, 1);
  // The model writes its matrix column by column, so it goes through this buffer. h is a vector
  // with the same layout in both orders and is written straight into its array.
  double columnMajor[16];
  inverseModelQuadLink(c.state, c.p, columnMajor, dataOf(h));
  transposeInto(columnMajor, 4, 4, dataOf(M));
  return nb::make_tuple(M, h);
}

nb::object chain2Linearize(nb::handle state, nb::handle torques, nb::handle masses,
                           nb::handle lengths, nb::handle inertias, nb::handle g,
                           nb::handle damping) {
  using Call = chain2::LinearizeCall;
  PyObject* const args[] = {state.ptr(),    torques.ptr(), masses.ptr(), lengths.ptr(),
                            inertias.ptr(), g.ptr(),       damping.ptr()};
  Inputs in;
  Call::Checked c;
  if (!pyhost::checkedCall<Call>(Call::kModule, 3, 7, args, &in, &c)) pending();
  const npy_intp qddDims[1] = {2}, aDims[2] = {2, 4}, bDims[2] = {2, 2};
  nb::object qdd = newArray(Call::kModule, 1, qddDims, 2, 1);
  nb::object A = newArray(Call::kModule, 2, aDims, 2, 4);
  nb::object B = newArray(Call::kModule, 2, bDims, 2, 2);
  // Room for the 2 x 4 and 2 x 2 column-major matrices. They are turned into A and B below, while
  // qdd needs no such step.
  double stateJacobian[8], torqueJacobian[4];
  chain2::linearize(c.state, c.torques, c.p, dataOf(qdd), stateJacobian, torqueJacobian);
  transposeInto(stateJacobian, 2, 4, dataOf(A));
  transposeInto(torqueJacobian, 2, 2, dataOf(B));
  return nb::make_tuple(qdd, A, B);
}

nb::object chain2Rollout(nb::handle state, nb::handle torques, nb::handle T, nb::handle masses,
                         nb::handle lengths, nb::handle inertias, nb::handle g, nb::handle damping,
                         nb::handle dt, nb::handle limits, nb::handle gains, nb::handle mode,
                         nb::handle cancel) {
  using Call = chain2::RolloutCall;
  const RolloutMode wanted = modeOf(Call::kModule, mode);
  const CancelFlag* flag = cancelOf(Call::kModule, cancel);
  // The contract gets all eleven inputs each time. A limits or gains left out becomes the 0 x 0
  // array, which has neither the row nor the column needed, so leaving out one of the two is
  // enough to turn the limits off.
  PyObject* const args[] = {state.ptr(),
                            torques.ptr(),
                            T.ptr(),
                            masses.ptr(),
                            lengths.ptr(),
                            inertias.ptr(),
                            g.ptr(),
                            damping.ptr(),
                            dt.ptr(),
                            limits.is_none() ? gNoLimits : limits.ptr(),
                            gains.is_none() ? gNoLimits : gains.ptr()};
  Inputs in;
  Call::Checked c;
  if (!pyhost::checkedCall<Call>(Call::kModule, 1, 11, args, &in, &c, wanted)) pending();
  // The length follows from the plan, which knows the output mode: 6 values for the state or 2 for
  // accelerations. It must be read after the check has filled c.
  const npy_intp dims[1] = {c.plan.outputValues};
  nb::object y = newArray(Call::kModule, 1, dims, c.plan.outputValues, 1);
  double* o = dataOf(y);
  auto loop = [&](common::InterruptPoll poll) {
    return chain2::rollout(c.state, c.torques, c.plan.nsteps, c.plan.accelerationMode, c.dt, c.p,
                           c.limits, c.gains, o, poll);
  };
  // There is a single chain, so the work is just the number of sub-steps.
  settle(Call::kModule, pyhost::run(loop, c.plan.nsteps, flag));
  return y;
}

nb::object attractorRollout(nb::handle y0, nb::handle yd0, nb::handle g, nb::handle gd,
                            nb::handle alpha, nb::handle beta, nb::handle F, nb::handle w,
                            nb::handle tau, nb::handle dt, nb::handle K, nb::handle cancel) {
  using Call = attractor::RolloutCall;
  const CancelFlag* flag = cancelOf(Call::kModule, cancel);
  // Here g is the goal and not gravity. The order has to stay that of the contract, because
  // position is all that tells the inputs apart.
  PyObject* const args[] = {y0.ptr(), yd0.ptr(), g.ptr(),   gd.ptr(), alpha.ptr(), beta.ptr(),
                            F.ptr(),  w.ptr(),   tau.ptr(), dt.ptr(), K.ptr()};
  Inputs in;
  Call::Checked c;
  // Y and Yd: the zeros of the MEX module's third output are not made.
  if (!pyhost::checkedCall<Call>(Call::kModule, 2, 11, args, &in, &c)) pending();
  const attractor::RolloutPlan& plan = c.plan;
  // Time comes first so that the loop's D x K column-major output needs no copy. With D = 3,
  // dimension 1 at point 10 is value 10 * 3 + 1 = 31 in both layouts.
  const npy_intp dims[2] = {plan.points, plan.dims};
  nb::object Y = newArray(Call::kModule, 2, dims, plan.dims, plan.points);
  nb::object Yd = newArray(Call::kModule, 2, dims, plan.dims, plan.points);
  double* positions = dataOf(Y);
  double* velocities = dataOf(Yd);
  auto loop = [&](common::InterruptPoll poll) {
    return attractor::rollout(plan.dims, plan.points, c.y0, c.yd0, c.p, positions, velocities,
                              plan.velocities, poll);
  };
  // Work is counted in dimension points, with the cast made before the product so that it is
  // formed in long.
  settle(Call::kModule, pyhost::run(loop, static_cast<long>(plan.dims) * plan.points, flag));
  return nb::make_tuple(Y, Yd);
}

nb::object chain4RolloutSequence(nb::handle states, nb::handle torques, nb::handle Tinterval,
                                 nb::handle masses, nb::handle lengths, nb::handle inertias,
                                 nb::handle g, nb::handle damping, nb::handle dt,
                                 nb::handle threads, nb::handle cancel) {
  using Call = chain4::RolloutSequenceCall;
  const CancelFlag* flag = cancelOf(Call::kModule, cancel);
  PyObject* const args[] = {states.ptr(),  torques.ptr(),  Tinterval.ptr(), masses.ptr(),
                            lengths.ptr(), inertias.ptr(), g.ptr(),         damping.ptr(),
                            dt.ptr(),      threads.ptr()};
  Inputs in;
  Call::Checked c;
  // Both outputs: the trajectory and the accelerations.
  const int nrhs = threads.is_none() ? 9 : 10;
  if (!pyhost::checkedCall<Call>(Call::kModule, 2, nrhs, args, &in, &c)) pending();
  const chain4::RolloutSequencePlan& plan = c.plan;
  // The loop writes straight into these shapes. The last index runs fastest, then the interval,
  // then the sample, so a sample's whole path lies together.
  const npy_intp xDims[3] = {plan.samples, plan.intervals, 8};
  const npy_intp aDims[3] = {plan.samples, plan.intervals, 4};
  // The last two numbers serve the out-of-memory message, which takes two extents. MATLAB's 8 x H
  // x N is given as 8 rows by all remaining columns, 8 x 2000 for H = 20 and N = 100.
  nb::object trajectory = newArray(Call::kModule, 3, xDims, 8, plan.trajectoryValues / 8);
  nb::object accelerations = newArray(Call::kModule, 3, aDims, 4, plan.accelerationValues / 4);
  double* x = dataOf(trajectory);
  double* a = dataOf(accelerations);
  // Both output pointers are captured bare. The two arrays are held by this function until settle
  // has returned or thrown.
  auto loop = [&](common::InterruptPoll poll, bool onlyWait) {
    return chain4::rolloutSequenceThreads(c.path, c.threads, plan.samples, c.states, c.torques,
                                          plan.intervals, plan.nsteps, c.dt, c.p, x, a, poll, 5,
                                          chain4::kMinRolloutUnitsPerThread, onlyWait);
  };
  // The work of one sample covers all its intervals. The cast to long is applied before the
  // multiplication by the samples.
  const long units =
      static_cast<long>(plan.samples) * chain4::sequenceUnitsPerSample(plan.intervals, plan.nsteps);
  settle(Call::kModule, pyhost::runThreaded(loop, units, flag));
  return nb::make_tuple(trajectory, accelerations);
}

// Each sample's rows x cols block, written column-major by the loop,
// indexed [row, column] in place.
void transposeBlocks(double* blocks, int samples, int rows, int cols) {
  // Holds the largest block used here, 4 x 8 = 32 values. A caller with larger blocks must enlarge
  // it first, as there is no check.
  double block[32];
  const long size = static_cast<long>(rows) * cols;
  for (int n = 0; n < samples; ++n) {
    double* at = blocks + n * size;
    // The block is copied out because transposeInto cannot work in place. Its size is the same in
    // both orders, so block n stays at n * size and its neighbours are not touched.
    for (long k = 0; k < size; ++k) block[k] = at[k];
    transposeInto(block, rows, cols, at);
  }
}

nb::object chain4Linearize(nb::handle states, nb::handle torques, nb::handle masses,
                           nb::handle lengths, nb::handle inertias, nb::handle g,
                           nb::handle damping, nb::handle threads, nb::handle cancel) {
  using Call = chain4::LinearizeCall;
  const CancelFlag* flag = cancelOf(Call::kModule, cancel);
  PyObject* const args[] = {states.ptr(),   torques.ptr(), masses.ptr(),  lengths.ptr(),
                            inertias.ptr(), g.ptr(),       damping.ptr(), threads.ptr()};
  Inputs in;
  Call::Checked c;
  // As in the other threaded calls, None is given as a missing last input, here the eighth.
  const int nrhs = threads.is_none() ? 7 : 8;
  if (!pyhost::checkedCall<Call>(Call::kModule, 3, nrhs, args, &in, &c)) pending();
  const int N = c.plan.samples;
  // These are the final shapes. Until transposeBlocks has run, A and B hold each sample's matrix
  // column by column in the same memory.
  const npy_intp qddDims[2] = {N, 4}, aDims[3] = {N, 4, 8}, bDims[3] = {N, 4, 4};
  nb::object qdd = newArray(Call::kModule, 2, qddDims, 4, N);
  // MATLAB's 4 x 8 x N is named as 4 x 8N in the out-of-memory message. The cast keeps 8 * N from
  // being computed in int.
  nb::object A = newArray(Call::kModule, 3, aDims, 4, 8 * static_cast<size_t>(N));
  nb::object B = newArray(Call::kModule, 3, bDims, 4, 4 * static_cast<size_t>(N));
  double* q = dataOf(qdd);
  double* stateJacobians = dataOf(A);
  double* torqueJacobians = dataOf(B);
  auto loop = [&](common::InterruptPoll poll, bool onlyWait) {
    // A stopped run returns before the transposing and leaves the blocks in column order. No
    // caller sees them, since settle then throws and the arrays are released.
    if (!chain4::linearizeThreads(c.path, c.threads, N, c.states, c.torques, c.p, q, stateJacobians,
                                  torqueJacobians, poll, 5, chain4::kMinRolloutUnitsPerThread,
                                  onlyWait)) {
      return false;
    }
    // Runs after linearizeThreads has reported success, and must run once per result: a second
    // pass would scramble the 4 x 8 blocks and put the 4 x 4 ones back in column order.
    transposeBlocks(stateJacobians, N, 4, 8);
    transposeBlocks(torqueJacobians, N, 4, 4);
    return true;
  };
  settle(Call::kModule,
         pyhost::runThreaded(loop, static_cast<long>(N) * chain4::kLinearizeEvaluations, flag));
  return nb::make_tuple(qdd, A, B);
}

// What decides the bits of sines and cosines here: the exact sine/cosine's
// variant and the C library's version (0, 0 when not glibc).
nb::object sincosFacts() {
  const exact_sincos::Variant v = exact_sincos::chosenVariant();
  // The zeros stay when the system has no such setting or when confstr fails.
  int major = 0, minor = 0;
#ifdef _CS_GNU_LIBC_VERSION
  char text[64];
  // A text such as "glibc 2.35" gives 2 and 35. confstr returns 0 on failure, and the test order
  // keeps sscanf from reading an unfilled buffer.
  if (confstr(_CS_GNU_LIBC_VERSION, text, sizeof text) > 0 &&
      sscanf(text, "glibc %d.%d", &major, &minor) != 2) {
    // If only the first number was read, both go back to 0, so a half-read version is not
    // reported.
    major = minor = 0;
  }
#endif
  return nb::make_tuple(std::string(exact_sincos::variantName(v)), nb::make_tuple(major, minor));
}

// Connects the module to the Python side of the package: how errors and warnings are made, the
// callable for the sincos build, and which thread is the main one. It has to run before the calls
// that depend on these.
void bind(nb::handle makeError, nb::handle warn, nb::handle sincosBuild, unsigned long mainThread) {
  pyhost::bindPython(makeError.ptr(), warn.ptr());
  // The new reference is taken before the old one is dropped, so binding again, even with the same
  // object, does not free it too early.
  Py_XINCREF(sincosBuild.ptr());
  Py_XSETREF(gSincosBuild, sincosBuild.ptr());
  pyhost::noteMainThread(mainThread);
}

}  // namespace

NB_MODULE(_native, m) {
  // Fills NumPy's table of C functions. The PyArray calls go through that table, so this has to
  // come before the first of them below.
  if (_import_array() < 0) throw nb::python_error();
  // Settled before any thread runs: the CPU's features, the sine/cosine
  // self-test and the lane path.
  __builtin_cpu_init();
  // The result is not needed here. The call is made so that the choice is settled at import and
  // not inside a rollout.
  exact_sincos::chosenVariant();
  gPath = chain4::fastestLanePath();
  // This reference is kept for the life of the process. newArray adds one more for each array it
  // makes.
  gFloat64 = PyArray_DescrFromType(NPY_DOUBLE);
  if (gFloat64 == nullptr) throw nb::python_error();
  const npy_intp none[2] = {0, 0};
  // Two dimensions of extent 0 in C order. The array is shared by the chain2_rollout calls that
  // leave out limits or gains.
  gNoLimits = PyArray_ZEROS(2, const_cast<npy_intp*>(none), NPY_DOUBLE, 0);
  if (gNoLimits == nullptr) throw nb::python_error();

  m.doc() = "The compiled kernels of pendulum_chain; use the package's functions.";

  // The class is registered here so that cancelOf can recognise a token by its type. The three
  // methods use store and load on the flag, which another thread may do while a call is running.
  nb::class_<Cancel>(m, "Cancel", docs::kCancel)
      .def(nb::init<>())
      .def(
          "set", [](Cancel& c) { c.flag.set.store(true); }, docs::kCancelSet)
      .def(
          "clear", [](Cancel& c) { c.flag.set.store(false); }, docs::kCancelClear)
      .def(
          "is_set", [](const Cancel& c) { return c.flag.set.load(); }, docs::kCancelIsSet);

  // none() on an argument lets None pass nanobind's own check, so that the contract judges it and
  // reports it in its own words. Without it nanobind would refuse None with a general TypeError.
  m.def("chain4_dynamics_terms", &chain4DynamicsTerms, "state"_a.none(), "masses"_a.none(),
        "lengths"_a.none(), "inertias"_a.none(), "g"_a.none(), "damping"_a.none(),
        docs::kChain4DynamicsTerms);
  // Names are matched to the C++ parameters by position, so mode, out, threads and cancel must
  // stay in the order chain4RolloutMany declares. Those after kw_only cannot be given by position.
  m.def("chain4_rollout_many", &chain4RolloutMany, "states"_a.none(), "torques"_a.none(),
        "T"_a.none(), "masses"_a.none(), "lengths"_a.none(), "inertias"_a.none(), "g"_a.none(),
        "damping"_a.none(), "dt"_a.none(), nb::kw_only(), "mode"_a.none() = nb::none(),
        "out"_a.none() = nb::none(), "threads"_a.none() = nb::none(),
        "cancel"_a.none() = nb::none(), docs::kChain4RolloutMany);
  // The binding alone, for the benchmarks: chain4_rollout_many's arguments,
  // nothing read, nothing made.
  m.def(
      "_empty_chain4_rollout_many",
      [](nb::handle, nb::handle, nb::handle, nb::handle, nb::handle, nb::handle, nb::handle,
         nb::handle, nb::handle, nb::handle, nb::handle, nb::handle, nb::handle) {},
      "states"_a.none(), "torques"_a.none(), "T"_a.none(), "masses"_a.none(), "lengths"_a.none(),
      "inertias"_a.none(), "g"_a.none(), "damping"_a.none(), "dt"_a.none(), nb::kw_only(),
      "mode"_a.none() = nb::none(), "out"_a.none() = nb::none(), "threads"_a.none() = nb::none(),
      "cancel"_a.none() = nb::none());
  // The same that also views the nine inputs as the call does, for the
  // benchmarks: what any binding reading NumPy arrays pays, nothing checked,
  // nothing made.
  m.def(
      "_viewed_chain4_rollout_many",
      [](nb::handle states, nb::handle torques, nb::handle T, nb::handle masses,
         nb::handle lengths, nb::handle inertias, nb::handle g, nb::handle damping, nb::handle dt,
         nb::handle, nb::handle, nb::handle, nb::handle) {
        // Nine inputs are viewed, and the four keywords are ignored. The views are released when
        // in goes out of scope, so that cost is part of what is measured.
        PyObject* const args[] = {states.ptr(),  torques.ptr(),  T.ptr(), masses.ptr(),
                                  lengths.ptr(), inertias.ptr(), g.ptr(), damping.ptr(),
                                  dt.ptr()};
        Inputs in;
        if (!pyhost::viewInputs(9, args, &in)) pending();
      },
      "states"_a.none(), "torques"_a.none(), "T"_a.none(), "masses"_a.none(), "lengths"_a.none(),
      "inertias"_a.none(), "g"_a.none(), "damping"_a.none(), "dt"_a.none(), nb::kw_only(),
      "mode"_a.none() = nb::none(), "out"_a.none() = nb::none(), "threads"_a.none() = nb::none(),
      "cancel"_a.none() = nb::none());
  // threads stands before kw_only here and may be given as the tenth positional argument, as in
  // the MEX call. That is why the C++ parameter order differs from chain4RolloutMany.
  m.def("chain4_rollout_threads", &chain4RolloutThreads, "states"_a.none(), "torques"_a.none(),
        "T"_a.none(), "masses"_a.none(), "lengths"_a.none(), "inertias"_a.none(), "g"_a.none(),
        "damping"_a.none(), "dt"_a.none(), "threads"_a.none() = nb::none(), nb::kw_only(),
        "mode"_a.none() = nb::none(), "out"_a.none() = nb::none(), "cancel"_a.none() = nb::none(),
        docs::kChain4RolloutThreads);
  m.def("chain2_linearize", &chain2Linearize, "state"_a.none(), "torques"_a.none(),
        "masses"_a.none(), "lengths"_a.none(), "inertias"_a.none(), "g"_a.none(),
        "damping"_a.none(), docs::kChain2Linearize);
  // limits and gains may be given by position as inputs ten and eleven, while mode and cancel need
  // their names.
  m.def("chain2_rollout", &chain2Rollout, "state"_a.none(), "torques"_a.none(), "T"_a.none(),
        "masses"_a.none(), "lengths"_a.none(), "inertias"_a.none(), "g"_a.none(),
        "damping"_a.none(), "dt"_a.none(), "limits"_a.none() = nb::none(),
        "gains"_a.none() = nb::none(), nb::kw_only(), "mode"_a.none() = nb::none(),
        "cancel"_a.none() = nb::none(), docs::kChain2Rollout);
  // Without a default for K or the inputs before it, all eleven must be given. Only cancel may be
  // left out.
  m.def("attractor_rollout", &attractorRollout, "y0"_a.none(), "yd0"_a.none(), "g"_a.none(),
        "gd"_a.none(), "alpha"_a.none(), "beta"_a.none(), "F"_a.none(), "w"_a.none(),
        "tau"_a.none(), "dt"_a.none(), "K"_a.none(), nb::kw_only(), "cancel"_a.none() = nb::none(),
        docs::kAttractorRollout);
  m.def("chain4_rollout_sequence", &chain4RolloutSequence, "states"_a.none(), "torques"_a.none(),
        "Tinterval"_a.none(), "masses"_a.none(), "lengths"_a.none(), "inertias"_a.none(),
        "g"_a.none(), "damping"_a.none(), "dt"_a.none(), "threads"_a.none() = nb::none(),
        nb::kw_only(), "cancel"_a.none() = nb::none(), docs::kChain4RolloutSequence);
  // The optional threads is the eighth input here, because this call has neither a time nor a
  // sub-step.
  m.def("chain4_linearize", &chain4Linearize, "states"_a.none(), "torques"_a.none(),
        "masses"_a.none(), "lengths"_a.none(), "inertias"_a.none(), "g"_a.none(),
        "damping"_a.none(), "threads"_a.none() = nb::none(), nb::kw_only(),
        "cancel"_a.none() = nb::none(), docs::kChain4Linearize);
  m.def("_sincos_facts", &sincosFacts);
  // These arguments lack none(), so nanobind refuses None for them and a missing callable is
  // noticed at binding time.
  m.def("_bind", &bind, "make_error"_a, "warn"_a, "sincos_build"_a, "main_thread"_a);
  // Gives Python the same limit the C++ code is built with, the MAX_THREADS the docstrings refer
  // to.
  m.attr("MAX_THREADS") = chain4::kMaxRolloutThreads;
}
