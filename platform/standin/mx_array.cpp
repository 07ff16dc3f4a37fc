// libmx stand-in: real and complex numeric matrices, sparse and char arrays
// as far as a host needs them to exercise the gateways' checks.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <new>

#include "platform/standin/standin_mx.h"

struct mxArray_tag {
  mxClassID classId;
  bool complex;
  bool sparse;
  size_t rows;
  size_t cols;
  void* real;       // points to the end of this block
  double* imag;     // separate block, complex arrays only
};

namespace {

std::atomic<long> liveArrays{0};

size_t elementSize(mxClassID classId) {
  switch (classId) {
    case mxLOGICAL_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
      return 1;
    case mxCHAR_CLASS:
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
      return 2;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
      return 4;
    default:
      return 8;
  }
}

mxArray* createArray(size_t rows, size_t cols, mxClassID classId, bool complex,
                     bool sparse) {
  const size_t count = rows * cols;
  const size_t dataBytes = count * elementSize(classId);
  // The header is a multiple of 16 bytes, so the data that follows it is
  // aligned for doubles and ends exactly where the block ends.
  const size_t header = (sizeof(mxArray) + 15) & ~size_t{15};
  void* block = malloc(header + dataBytes);
  if (block == nullptr) throw std::bad_alloc();
  mxArray* a = static_cast<mxArray*>(block);
  a->classId = classId;
  a->complex = complex;
  a->sparse = sparse;
  a->rows = rows;
  a->cols = cols;
  a->real = static_cast<char*>(block) + header;
  memset(a->real, 0, dataBytes);
  a->imag = nullptr;
  if (complex) {
    a->imag = static_cast<double*>(calloc(count == 0 ? 1 : count, sizeof(double)));
    if (a->imag == nullptr) {
      free(block);
      throw std::bad_alloc();
    }
  }
  ++liveArrays;
  return a;
}

size_t checkedSize(int n) { return n < 0 ? 0 : static_cast<size_t>(n); }

}  // namespace

extern "C" {

mxArray* mxCreateDoubleMatrix_700(int rows, int cols, mxComplexity complexity) {
  return createArray(checkedSize(rows), checkedSize(cols), mxDOUBLE_CLASS,
                     complexity == mxCOMPLEX, false);
}

mxArray* mxCreateNumericMatrix_700(int rows, int cols, mxClassID classId,
                                   mxComplexity complexity) {
  return createArray(checkedSize(rows), checkedSize(cols), classId,
                     complexity == mxCOMPLEX, false);
}

mxArray* mxCreateSparse_700(int rows, int cols, int /*nzmax*/, mxComplexity complexity) {
  // Only the flag matters to the gateways; the storage is kept dense.
  return createArray(checkedSize(rows), checkedSize(cols), mxDOUBLE_CLASS,
                     complexity == mxCOMPLEX, true);
}

mxArray* mxCreateString(const char* text) {
  const size_t length = strlen(text);
  mxArray* a = createArray(length == 0 ? 0 : 1, length, mxCHAR_CLASS, false, false);
  uint16_t* chars = static_cast<uint16_t*>(a->real);
  for (size_t i = 0; i < length; ++i) chars[i] = static_cast<unsigned char>(text[i]);
  return a;
}

void mxDestroyArray(mxArray* array) {
  if (array == nullptr) return;
  free(array->imag);
  free(array);
  --liveArrays;
}

long standinLiveArrays(void) { return liveArrays.load(); }

double* mxGetPr(const mxArray* array) { return static_cast<double*>(array->real); }
size_t mxGetM(const mxArray* array) { return array->rows; }
size_t mxGetN(const mxArray* array) { return array->cols; }
size_t mxGetNumberOfElements(const mxArray* array) { return array->rows * array->cols; }
bool mxIsDouble(const mxArray* array) { return array->classId == mxDOUBLE_CLASS; }
bool mxIsComplex(const mxArray* array) { return array->complex; }
bool mxIsSparse(const mxArray* array) { return array->sparse; }

double mxGetScalar(const mxArray* array) {
  if (mxGetNumberOfElements(array) == 0) return 0.0;
  switch (array->classId) {
    case mxDOUBLE_CLASS:
      return static_cast<const double*>(array->real)[0];
    case mxSINGLE_CLASS:
      return static_cast<const float*>(array->real)[0];
    case mxCHAR_CLASS:
      return static_cast<const uint16_t*>(array->real)[0];
    case mxLOGICAL_CLASS:
    case mxUINT8_CLASS:
      return static_cast<const uint8_t*>(array->real)[0];
    case mxINT8_CLASS:
      return static_cast<const int8_t*>(array->real)[0];
    default:
      return 0.0;
  }
}

const char* mxGetClassName(const mxArray* array) {
  switch (array->classId) {
    case mxCELL_CLASS: return "cell";
    case mxSTRUCT_CLASS: return "struct";
    case mxLOGICAL_CLASS: return "logical";
    case mxCHAR_CLASS: return "char";
    case mxDOUBLE_CLASS: return "double";
    case mxSINGLE_CLASS: return "single";
    case mxINT8_CLASS: return "int8";
    case mxUINT8_CLASS: return "uint8";
    case mxINT16_CLASS: return "int16";
    case mxUINT16_CLASS: return "uint16";
    case mxINT32_CLASS: return "int32";
    case mxUINT32_CLASS: return "uint32";
    case mxINT64_CLASS: return "int64";
    case mxUINT64_CLASS: return "uint64";
    default: return "unknown";
  }
}

}  // extern "C"
