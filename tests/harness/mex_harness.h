// A small MEX host for the tests and benchmarks: loads a built
// .mexa64 with dlopen, builds inputs through the stand-in array library,
// calls mexFunction as MATLAB would, and hands back the outputs or the
// error the module raised.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/standin/standin_mx.h"

struct ArrayDeleter {
  void operator()(mxArray* array) const { mxDestroyArray(array); }
};
using Array = std::unique_ptr<mxArray, ArrayDeleter>;

// A real double matrix, values in column-major order (zeros when empty).
Array realMatrix(size_t rows, size_t cols, const std::vector<double>& values = {});
Array column(std::initializer_list<double> values);
Array row(std::initializer_list<double> values);
Array scalar(double value);
// Arrays that a gateway must refuse.
Array complexMatrix(size_t rows, size_t cols);
Array sparseMatrix(size_t rows, size_t cols);
Array typedMatrix(mxClassID classId, size_t rows, size_t cols);
Array charArray(const char* text);
// Any number of dimensions, e.g. {0, 1ull << 40} or {1, 1, 7}; zeros.
Array numericArray(const std::vector<size_t>& dims, mxClassID classId = mxDOUBLE_CLASS);

std::vector<double> valuesOf(const mxArray* array);

struct CallResult {
  bool raised = false;
  std::string errorId;
  std::string errorMessage;
  // One slot per requested output (one when none is requested); a slot the
  // module did not fill is null, and every slot is null when the call
  // raised: as MATLAB does, the harness then frees every array the call
  // created, outputs included.
  std::vector<Array> outputs;
  // Arrays the call left alive beyond the ones it returned (on success: the
  // module forgot to free them; the harness counts and then frees them, as
  // MATLAB frees them; on error: always 0 unless the module destroyed an
  // array it did not create).
  long strayArrays = 0;
};

class MexModule {
 public:
  // Loads <dir>/<name>.mexa64; dir defaults to the build's module folder.
  explicit MexModule(const std::string& name, const std::string& dir = "");
  ~MexModule();
  MexModule(const MexModule&) = delete;
  MexModule& operator=(const MexModule&) = delete;

  CallResult call(int nlhs, const std::vector<const mxArray*>& inputs) const;
  CallResult call(int nlhs, const std::vector<Array>& inputs) const;

 private:
  using Entry = void (*)(int, mxArray**, int, const mxArray**);
  void* handle_ = nullptr;
  Entry entry_ = nullptr;
};
