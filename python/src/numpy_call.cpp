/*
 * Turns the arguments of a Python call into host-neutral views and turns the resulting report back
 * into Python warnings and exceptions. Each view carries a pointer to its ArrayFacts, which the
 * host callbacks read back for rows, columns and extents. Data is read in place where the layout
 * allows, otherwise from an array that Inputs owns, so views are valid only while Inputs and the
 * caller's arguments live. Errors go through two callables kept in file-wide state, with built-in
 * exceptions as the fallback until they are bound. Everything here needs the GIL.
 */
#include "numpy_call.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "numpy_api.h"

namespace pyhost {

namespace {

// Owned references, null until bindPython sets them.
PyObject* gMakeError = nullptr;
PyObject* gWarn = nullptr;

const ArrayFacts& factsOf(const void* handle) { return *static_cast<const ArrayFacts*>(handle); }

size_t rowsOf(const void* handle) { return factsOf(handle).rows; }

size_t columnsOf(const void* handle) { return factsOf(handle).columns; }

// The MATLAB twin's shape: the extents reversed, at least two of them.
void shapeOf(const void* handle, contract::ShapeFacts* facts) {
  const ArrayFacts& a = factsOf(handle);
  size_t count = 0;
  // Walks the extents backwards, so shape (5, 3, 8) is reported as 8 x 3 x 5. The count goes on
  // past kShown, so the true number of dimensions is known even when not all extents are stored.
  for (int k = a.ndim - 1; k >= 0; --k, ++count) {
    if (count < contract::ShapeFacts::kShown)
      facts->extents[count] = static_cast<size_t>(a.dims[k]);
  }
  // A 1-D array of 7 values becomes 7 x 1, a scalar 1 x 1.
  for (; count < 2; ++count) facts->extents[count] = 1;
  facts->count = count;
  facts->className = a.className;
}

// NumPy holds its arrays itself: nothing is copied on return.
const contract::Host kPythonHost = {&rowsOf, &columnsOf, &shapeOf, false};

// Rows: the last extent; columns: the product of the others.  `dims`
// must outlive the call's checks.
void setShape(ArrayFacts* f, int ndim, const npy_intp* dims) {
  static_assert(sizeof(npy_intp) == sizeof(long), "extents are read as long");
  f->ndim = ndim;
  f->dims = reinterpret_cast<const long*>(dims);
  f->rows = ndim > 0 ? static_cast<size_t>(dims[ndim - 1]) : 1;
  size_t columns = 1;
  // Shape (2, 3, 4) gives 4 rows and 2 * 3 = 6 columns; with one dimension or none the loop does
  // not run and columns stays 1.
  for (int k = 0; k < ndim - 1; ++k) columns *= static_cast<size_t>(dims[k]);
  f->columns = columns;
}

void setScalar(ArrayFacts* f) { setShape(f, 0, nullptr); }

// What messages call an array's element type: MATLAB's "double" for the
// doubles (complex ones too, as MATLAB says), else NumPy's name.
void setClass(ArrayFacts* f, PyArray_Descr* descr) {
  if (descr->type_num == NPY_DOUBLE || descr->type_num == NPY_CDOUBLE) {
    f->className = "double";
    return;
  }
  PyObject* name = PyObject_GetAttrString(reinterpret_cast<PyObject*>(descr), "name");
  const char* text = name ? PyUnicode_AsUTF8(name) : nullptr;
  // The text belongs to `name`, so it is copied before the release below; a name over 23
  // characters is cut.
  snprintf(f->classText, sizeof f->classText, "%s", text ? text : "unknown");
  Py_XDECREF(name);
  // A failed lookup only costs the name, so its exception must not stay pending.
  PyErr_Clear();
  f->className = f->classText;
}

// A scipy.sparse matrix (or array), told apart without importing SciPy.
bool isSparse(PyObject* object) {
  PyObject* module =
      PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__module__");
  bool sparse = false;
  if (module != nullptr && PyUnicode_Check(module)) {
    const char* name = PyUnicode_AsUTF8(module);
    // Compares the prefix only, so submodules such as scipy.sparse._csr match too.
    sparse = name != nullptr && strncmp(name, "scipy.sparse", 12) == 0;
  }
  Py_XDECREF(module);
  PyErr_Clear();
  return sparse;
}

void viewNumber(double value, int k, Inputs* in) {
  in->scalars[k] = value;
  ArrayFacts& f = in->facts[k];
  setScalar(&f);
  f.className = "double";
  contract::InputView& v = in->views[k];
  // The view points into `in` itself, so Inputs must stay where it is while the view is used.
  v = {true, false, false, true, 1, &in->scalars[k], &f};
}

// Anything that is not numbers: refused by the checks as not double.
void viewOther(const char* className, int k, Inputs* in) {
  ArrayFacts& f = in->facts[k];
  setScalar(&f);
  f.className = className;
  in->views[k] = {false, false, false, false, 1, nullptr, &f};
}

bool viewArray(PyArrayObject* array, int k, Inputs* in) {
  ArrayFacts& f = in->facts[k];
  setShape(&f, PyArray_NDIM(array), PyArray_DIMS(array));
  PyArray_Descr* descr = PyArray_DESCR(array);
  setClass(&f, descr);
  contract::InputView& v = in->views[k];
  // Its elements: the extents' product, which setShape formed.
  v = {false, false, false, false, f.rows * f.columns, nullptr, &f};
  const char kind = descr->kind;
  if (kind == 'c') {
    v.isDouble = true;
    v.isComplex = true;
    return true;
  }
  // Booleans, strings and objects keep isDouble false and no data, for the checks to refuse.
  if (kind != 'f' && kind != 'i' && kind != 'u') return true;
  v.isDouble = true;
  v.realFull = true;
  // Only aligned, C-contiguous doubles in native byte order are read in place; a read-only array
  // qualifies as well.
  if (descr->type_num == NPY_DOUBLE && PyArray_ISCARRAY_RO(array) && PyArray_ISNOTSWAPPED(array)) {
    v.data = static_cast<const double*>(PyArray_DATA(array));
    return true;
  }
  // A copy only when needed: another element type, order or byte order.
  PyObject* copy =
      PyArray_FromAny(reinterpret_cast<PyObject*>(array), PyArray_DescrFromType(NPY_DOUBLE), 0, 0,
                      NPY_ARRAY_IN_ARRAY | NPY_ARRAY_FORCECAST, nullptr);
  if (copy == nullptr) return false;
  in->held[k] = copy;
  PyArrayObject* held = reinterpret_cast<PyArrayObject*>(copy);
  // The extents too are the copy's: the array given may be freed first.
  setShape(&f, PyArray_NDIM(held), PyArray_DIMS(held));
  v.data = static_cast<const double*>(PyArray_DATA(held));
  return true;
}

}  // namespace

Inputs::~Inputs() {
  for (int k = 0; k < count; ++k) Py_XDECREF(held[k]);
}

const contract::Host& pythonHost() { return kPythonHost; }

bool viewInputs(int count, PyObject* const* args, Inputs* in) {
  for (int k = 0; k < count; ++k) {
    // Raised before the slot is filled, so the destructor also releases what a failing conversion
    // left behind.
    in->count = k + 1;
    PyObject* object = args[k];
    if (PyFloat_CheckExact(object)) {
      viewNumber(PyFloat_AS_DOUBLE(object), k, in);
      continue;
    }
    if (PyArray_Check(object)) {
      if (!viewArray(reinterpret_cast<PyArrayObject*>(object), k, in)) return false;
      continue;
    }
    if (PyLong_CheckExact(object)) {
      const double value = PyLong_AsDouble(object);
      // -1.0 is both a valid value and the error mark, so only a pending exception tells them
      // apart. An integer too large for a double falls through to the array conversion.
      if (!(value == -1.0 && PyErr_Occurred())) {
        viewNumber(value, k, in);
        continue;
      }
      PyErr_Clear();
    }
    if (PyBool_Check(object) || object == Py_None) {
      viewOther(object == Py_None ? "NoneType" : "bool", k, in);
      continue;
    }
    if (isSparse(object)) {
      ArrayFacts& f = in->facts[k];
      setScalar(&f);
      PyObject* shape = PyObject_GetAttrString(object, "shape");
      if (shape != nullptr && PyTuple_Check(shape) && PyTuple_GET_SIZE(shape) == 2) {
        const Py_ssize_t rows = PyLong_AsSsize_t(PyTuple_GET_ITEM(shape, 0));
        const Py_ssize_t cols = PyLong_AsSsize_t(PyTuple_GET_ITEM(shape, 1));
        // A failed conversion gives -1, which leaves the 1 x 1 set above.
        if (rows >= 0 && cols >= 0) {
          f.sparseDims[0] = static_cast<size_t>(rows);
          f.sparseDims[1] = static_cast<size_t>(cols);
          // The extents are kept in the facts because the shape tuple is released below. A 3 x 5
          // matrix is seen as 5 rows by 3 columns, like a dense array.
          setShape(&f, 2, reinterpret_cast<const npy_intp*>(f.sparseDims));
        }
      }
      Py_XDECREF(shape);
      PyErr_Clear();
      f.className = "double";
      in->views[k] = {true, false, true, false, f.rows * f.columns, nullptr, &f};
      continue;
    }
    // np.asarray: lists, tuples, NumPy scalars, anything with __array__.
    PyObject* array = PyArray_FromAny(object, nullptr, 0, 0, 0, nullptr);
    if (array == nullptr) {
      // Running out of memory is passed on; other conversion failures become a view the checks
      // refuse.
      if (PyErr_ExceptionMatches(PyExc_MemoryError)) return false;
      PyErr_Clear();
      viewOther("object", k, in);
      continue;
    }
    const bool ok = viewArray(reinterpret_cast<PyArrayObject*>(array), k, in);
    // The view's data is the copy's, if one was made, else this array's.
    if (in->held[k] != nullptr) {
      // The facts already point at the copy's extents, so this array can go.
      Py_DECREF(array);
    } else {
      in->held[k] = array;
    }
    if (!ok) return false;
  }
  return true;
}

void bindPython(PyObject* makeError, PyObject* warn) {
  // New references are taken before the old ones are dropped, so binding the same object again is
  // harmless. Null restores the fallback.
  Py_XINCREF(makeError);
  Py_XINCREF(warn);
  Py_XSETREF(gMakeError, makeError);
  Py_XSETREF(gWarn, warn);
}

PyObject* raise(const contract::Message& message) {
  if (gMakeError == nullptr) {
    PyErr_Format(PyExc_RuntimeError, "%s: %s", message.id, message.text);
    return nullptr;
  }
  PyObject* error = PyObject_CallFunction(gMakeError, "ss", message.id, message.text);
  if (error != nullptr) {
    // Raised under the type of the object the callable returned. If the callable itself failed,
    // its own exception stays set.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error)), error);
    Py_DECREF(error);
  }
  return nullptr;
}

bool deliver(const contract::Report& report) {
  for (int k = 0; k < report.warnings; ++k) {
    const contract::Message& w = report.warning[k];
    PyObject* done =
        gWarn ? PyObject_CallFunction(gWarn, "ss", w.id, w.text)
              : (PyErr_WarnEx(PyExc_UserWarning, w.text, 1) == 0 ? (Py_INCREF(Py_None), Py_None)
                                                                 : nullptr);
    // A warning turned into an exception ends the delivery: later warnings and the failure are not
    // issued.
    if (done == nullptr) return false;
    Py_DECREF(done);
  }
  if (report.failed) {
    raise(report.failure);
    return false;
  }
  return true;
}

PyObject* raiseError(const char* module, const char* mnemonic, const char* format, ...) {
  contract::Message message;
  snprintf(message.id, sizeof message.id, "%s:%s", module, mnemonic);
  va_list args;
  va_start(args, format);
  vsnprintf(message.text, sizeof message.text, format, args);
  va_end(args);
  return raise(message);
}

PyObject* raiseOutOfMemory(const char* module, size_t rows, size_t cols) {
  contract::Message message;
  contract::outOfMemoryMessage(module, static_cast<int>(rows), static_cast<int>(cols), &message);
  return raise(message);
}

}  // namespace pyhost
