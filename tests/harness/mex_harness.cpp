#include "tests/harness/mex_harness.h"

#include <dlfcn.h>

#include <algorithm>
#include <stdexcept>

#ifndef CHAIN_MODULE_DIR
#define CHAIN_MODULE_DIR "."
#endif

Array realMatrix(size_t rows, size_t cols, const std::vector<double>& values) {
  Array a(mxCreateDoubleMatrix_730(rows, cols, mxREAL));
  if (!values.empty()) {
    if (values.size() != rows * cols) throw std::invalid_argument("realMatrix: size mismatch");
    std::copy(values.begin(), values.end(), mxGetPr(a.get()));
  }
  return a;
}

Array column(std::initializer_list<double> values) {
  return realMatrix(values.size(), 1, std::vector<double>(values));
}

Array row(std::initializer_list<double> values) {
  return realMatrix(1, values.size(), std::vector<double>(values));
}

Array scalar(double value) { return realMatrix(1, 1, {value}); }

Array complexMatrix(size_t rows, size_t cols) {
  return Array(mxCreateDoubleMatrix_730(rows, cols, mxCOMPLEX));
}

Array sparseMatrix(size_t rows, size_t cols) {
  return Array(mxCreateSparse_730(rows, cols, 0, mxREAL));
}

Array typedMatrix(mxClassID classId, size_t rows, size_t cols) {
  return Array(mxCreateNumericMatrix_730(rows, cols, classId, mxREAL));
}

Array charArray(const char* text) { return Array(mxCreateString(text)); }

Array numericArray(const std::vector<size_t>& dims, mxClassID classId) {
  return Array(mxCreateNumericArray_730(dims.size(), dims.data(), classId, mxREAL));
}

std::vector<double> valuesOf(const mxArray* array) {
  const double* data = mxGetPr(array);
  return std::vector<double>(data, data + mxGetNumberOfElements(array));
}

MexModule::MexModule(const std::string& name, const std::string& dir) {
  const std::string path = (dir.empty() ? std::string(CHAIN_MODULE_DIR) : dir) + "/" +
                           name + ".mexa64";
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
  entry_ = reinterpret_cast<Entry>(dlsym(handle_, "mexFunction"));
  if (entry_ == nullptr) throw std::runtime_error(path + " has no mexFunction");
}

MexModule::~MexModule() {
  if (handle_ != nullptr) dlclose(handle_);
}

CallResult MexModule::call(int nlhs, const std::vector<const mxArray*>& inputs) const {
  // Exactly as many slots as MATLAB provides, each its own heap block, so
  // that the sanitized build catches a module that touches one more.
  const size_t slots = static_cast<size_t>(std::max(nlhs, 1));
  std::unique_ptr<mxArray*[]> plhs(new mxArray*[slots]());
  std::unique_ptr<const mxArray*[]> prhs(new const mxArray*[inputs.size()]);
  std::copy(inputs.begin(), inputs.end(), prhs.get());

  CallResult result;
  const long before = standinLiveArrays();
  standinBeginCall();
  try {
    entry_(nlhs, plhs.get(), static_cast<int>(inputs.size()), prhs.get());
    // A Ctrl-C that the module did not act on is MATLAB's to handle once
    // the call is back; this host drops it, so it cannot reach the next call.
    standinSetInterruptPending(false);
  } catch (const MexError& error) {
    result.raised = true;
    result.errorId = error.id();
    result.errorMessage = error.what();
  } catch (...) {
    // Not a host error, which no module may throw: free what the call made
    // and let the test see the exception.
    standinEndCall(nullptr, 0);
    throw;
  }
  if (result.raised) {
    // As MATLAB does: a call that raises returns nothing, and every array
    // it created goes.
    standinEndCall(nullptr, 0);
    for (size_t i = 0; i < slots; ++i) result.outputs.emplace_back(nullptr);
    result.strayArrays = standinLiveArrays() - before;
    return result;
  }
  // The outputs stay; what else the call left alive the host frees.
  result.strayArrays = standinEndCall(plhs.get(), slots);
  for (size_t i = 0; i < slots; ++i) result.outputs.emplace_back(plhs[i]);
  return result;
}

CallResult MexModule::call(int nlhs, const std::vector<Array>& inputs) const {
  std::vector<const mxArray*> raw;
  for (const Array& a : inputs) raw.push_back(a.get());
  return call(nlhs, raw);
}
