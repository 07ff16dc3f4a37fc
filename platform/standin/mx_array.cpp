// libmx stand-in: real and complex numeric arrays of any number of
// dimensions, sparse and char arrays as far as a host needs them to
// exercise the gateways' checks.
//
// As strict as MATLAB where a careless module would otherwise get away
// with it: a size whose element count exceeds MATLAB's maximum (2^48 - 1
// elements, which also keeps every byte count far from overflowing) raises
// MATLAB:array:SizeLimitExceeded, and an allocation that fails raises
// MATLAB:nomem; both go through mexErrMsgIdAndTxt like any error in a MEX
// call, so the host frees what the call created.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sysinfo.h>

#include <atomic>

#include "platform/standin/standin_mx.h"

struct mxArray_tag {
  mxClassID classId;
  bool complex;
  bool sparse;
  size_t ndim;      // at least 2, trailing singletons dropped
  size_t* dims;     // ndim values inside this block
  size_t rows;      // dims[0]
  size_t cols;      // product of dims[1..ndim-1]
  void* real;       // points to the end of this block
  double* imag;     // separate block, complex arrays only
  // Arrays created while a call is open, linked so that the host can free
  // them all when the call fails (see standinBeginCall).
  mxArray_tag* prevInCall;
  mxArray_tag* nextInCall;
  bool inCall;
};

namespace {

// MATLAB's largest array: 2^48 - 1 elements (the second result of
// `computer` on 64-bit Linux).
constexpr size_t kMaxElements = (size_t{1} << 48) - 1;

std::atomic<long> liveArrays{0};
// Allocations left before one fails; negative: none fails.
long allocationsBeforeFailure = -1;

bool callOpen = false;
mxArray_tag* callArrays = nullptr;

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

// A negative count from the 32-bit interface means no elements, as in
// MATLAB's own creation functions.
size_t negativeAsZero(int n) { return n < 0 ? 0 : static_cast<size_t>(n); }

// The largest block the stand-in hands out: physical memory plus swap, since
// a block larger than that can never be had.  Refusing it here, as the kernel's overcommit heuristic would, keeps the
// answer the same whatever the allocator (AddressSanitizer's aborts on
// requests past its own maximum instead of failing them).
size_t allocationCeilingBytes() {
  static const size_t bytes = [] {
    struct sysinfo info;
    if (sysinfo(&info) != 0) return SIZE_MAX;
    size_t ram, swap, total;
    const size_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    if (__builtin_mul_overflow(static_cast<size_t>(info.totalram), unit, &ram) ||
        __builtin_mul_overflow(static_cast<size_t>(info.totalswap), unit, &swap) ||
        __builtin_add_overflow(ram, swap, &total))
      return SIZE_MAX;
    return total;
  }();
  return bytes;
}

void* allocate(size_t bytes) {
  if (allocationsBeforeFailure == 0) return nullptr;
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  if (bytes > allocationCeilingBytes()) return nullptr;
  return malloc(bytes);
}

[[noreturn]] void raiseOutOfMemory() {
  mexErrMsgIdAndTxt("MATLAB:nomem", "Out of memory.");
  abort();  // mexErrMsgIdAndTxt does not return
}

[[noreturn]] void raiseSizeLimit(size_t ndim, const size_t* dims) {
  char shape[256];
  size_t used = 0;
  for (size_t k = 0; k < ndim && used + 24 < sizeof shape; ++k) {
    used += static_cast<size_t>(snprintf(shape + used, sizeof shape - used, "%s%zu",
                                         k == 0 ? "" : "x", dims[k]));
  }
  mexErrMsgIdAndTxt("MATLAB:array:SizeLimitExceeded",
                    "Requested %s array exceeds the maximum possible variable size.",
                    shape);
  abort();
}

void linkIntoCall(mxArray* a) {
  a->inCall = callOpen;
  a->prevInCall = nullptr;
  a->nextInCall = nullptr;
  if (!callOpen) return;
  a->nextInCall = callArrays;
  if (callArrays != nullptr) callArrays->prevInCall = a;
  callArrays = a;
}

void unlinkFromCall(mxArray* a) {
  if (!a->inCall) return;
  if (a->prevInCall != nullptr) a->prevInCall->nextInCall = a->nextInCall;
  else callArrays = a->nextInCall;
  if (a->nextInCall != nullptr) a->nextInCall->prevInCall = a->prevInCall;
  a->inCall = false;
}

// ndim dimensions (missing ones count as 1); raises on a size MATLAB
// refuses or memory it cannot get.
enum class Fill { zeros, unwritten };

mxArray* createArray(size_t ndim, const size_t* dims, mxClassID classId, bool complex,
                     bool sparse, Fill fill = Fill::zeros) {
  size_t shape[64];
  const size_t given = ndim;
  if (ndim > 64) {
    // More dimensions than any test needs: only allowed when the extra
    // ones are singletons.
    for (size_t k = 64; k < given; ++k)
      if (dims[k] != 1) raiseSizeLimit(given, dims);
    ndim = 64;
  }
  for (size_t k = 0; k < 2 || k < ndim; ++k) shape[k] = k < ndim ? dims[k] : 1;
  if (ndim < 2) ndim = 2;
  while (ndim > 2 && shape[ndim - 1] == 1) --ndim;

  // The product of the non-zero dimensions is bounded, so that every
  // partial product (the column count of an empty array included) is
  // representable; an array with a zero dimension holds no elements.
  size_t nonzeroProduct = 1;
  bool empty = false;
  for (size_t k = 0; k < ndim; ++k) {
    if (shape[k] == 0) {
      empty = true;
      continue;
    }
    if (__builtin_mul_overflow(nonzeroProduct, shape[k], &nonzeroProduct) ||
        nonzeroProduct > kMaxElements)
      raiseSizeLimit(ndim, shape);
  }
  const size_t count = empty ? 0 : nonzeroProduct;
  const size_t dataBytes = count * elementSize(classId);  // < 2^51

  // Header, then the dimensions, then the data, which ends exactly where
  // the block ends; header and dimensions are a multiple of 16 bytes so
  // the data is aligned for doubles.
  const size_t header = (sizeof(mxArray) + ndim * sizeof(size_t) + 15) & ~size_t{15};
  void* block = allocate(header + dataBytes);
  if (block == nullptr) raiseOutOfMemory();
  double* imag = nullptr;
  if (complex) {
    imag = static_cast<double*>(allocate(count == 0 ? 1 : count * sizeof(double)));
    if (imag == nullptr) {
      free(block);
      raiseOutOfMemory();
    }
    memset(imag, 0, count * sizeof(double));
  }
  mxArray* a = static_cast<mxArray*>(block);
  a->classId = classId;
  a->complex = complex;
  a->sparse = sparse;
  a->ndim = ndim;
  a->dims = reinterpret_cast<size_t*>(static_cast<char*>(block) + sizeof(mxArray));
  memcpy(a->dims, shape, ndim * sizeof(size_t));
  a->rows = shape[0];
  a->cols = 1;
  for (size_t k = 1; k < ndim; ++k) a->cols *= shape[k];
  a->real = static_cast<char*>(block) + header;
  if (fill == Fill::zeros) {
    memset(a->real, 0, dataBytes);
  } else {
    // The marked NaN in every 8-byte element, a repeated marker byte in
    // narrower ones.
    unsigned char* bytes = static_cast<unsigned char*>(a->real);
    if (elementSize(classId) == 8) {
      for (size_t i = 0; i < count; ++i)
        memcpy(bytes + i * 8, &kStandinUnwrittenBits, 8);
    } else {
      memset(bytes, 0xA5, dataBytes);
    }
  }
  a->imag = imag;
  linkIntoCall(a);
  ++liveArrays;
  return a;
}

mxArray* createMatrix(size_t rows, size_t cols, mxClassID classId, bool complex, bool sparse,
                      Fill fill = Fill::zeros) {
  const size_t dims[2] = {rows, cols};
  return createArray(2, dims, classId, complex, sparse, fill);
}

}  // namespace

extern "C" {

mxArray* mxCreateDoubleMatrix_730(size_t rows, size_t cols, mxComplexity complexity) {
  return createMatrix(rows, cols, mxDOUBLE_CLASS, complexity == mxCOMPLEX, false);
}

mxArray* mxCreateNumericMatrix_730(size_t rows, size_t cols, mxClassID classId,
                                   mxComplexity complexity) {
  return createMatrix(rows, cols, classId, complexity == mxCOMPLEX, false);
}

mxArray* mxCreateUninitNumericMatrix(size_t rows, size_t cols, mxClassID classId,
                                     mxComplexity complexity) {
  return createMatrix(rows, cols, classId, complexity == mxCOMPLEX, false, Fill::unwritten);
}

mxArray* mxCreateNumericArray_730(size_t ndim, const size_t* dims, mxClassID classId,
                                  mxComplexity complexity) {
  return createArray(ndim, dims, classId, complexity == mxCOMPLEX, false);
}

mxArray* mxCreateUninitNumericArray(size_t ndim, size_t* dims, mxClassID classId,
                                    mxComplexity complexity) {
  return createArray(ndim, dims, classId, complexity == mxCOMPLEX, false, Fill::unwritten);
}

mxArray* mxCreateSparse_730(size_t rows, size_t cols, size_t /*nzmax*/,
                            mxComplexity complexity) {
  // Only the flag matters to the gateways; the storage is kept dense.
  return createMatrix(rows, cols, mxDOUBLE_CLASS, complexity == mxCOMPLEX, true);
}

mxArray* mxCreateDoubleMatrix_700(int rows, int cols, mxComplexity complexity) {
  return mxCreateDoubleMatrix_730(negativeAsZero(rows), negativeAsZero(cols), complexity);
}

mxArray* mxCreateNumericMatrix_700(int rows, int cols, mxClassID classId,
                                   mxComplexity complexity) {
  return mxCreateNumericMatrix_730(negativeAsZero(rows), negativeAsZero(cols), classId,
                                   complexity);
}

mxArray* mxCreateSparse_700(int rows, int cols, int nzmax, mxComplexity complexity) {
  return mxCreateSparse_730(negativeAsZero(rows), negativeAsZero(cols), negativeAsZero(nzmax),
                            complexity);
}

bool standinIsUnwritten(double value) {
  unsigned long long bits;
  memcpy(&bits, &value, sizeof bits);
  return bits == kStandinUnwrittenBits;
}

mxArray* mxCreateString(const char* text) {
  const size_t length = strlen(text);
  const size_t dims[2] = {length == 0 ? 0 : size_t{1}, length};
  mxArray* a = createArray(2, dims, mxCHAR_CLASS, false, false);
  uint16_t* chars = static_cast<uint16_t*>(a->real);
  for (size_t i = 0; i < length; ++i) chars[i] = static_cast<unsigned char>(text[i]);
  return a;
}

void mxDestroyArray(mxArray* array) {
  if (array == nullptr) return;
  unlinkFromCall(array);
  free(array->imag);
  free(array);
  --liveArrays;
}

long standinLiveArrays(void) { return liveArrays.load(); }

void standinFailAllocationAfter(long allocations) { allocationsBeforeFailure = allocations; }

void standinBeginCall(void) {
  // A call left open (a host that lost track) hands its arrays over.
  while (callArrays != nullptr) unlinkFromCall(callArrays);
  callOpen = true;
}

long standinEndCall(mxArray* const* keep, size_t keepCount) {
  for (size_t k = 0; k < keepCount; ++k)
    if (keep[k] != nullptr) unlinkFromCall(keep[k]);
  long destroyed = 0;
  while (callArrays != nullptr) {
    mxDestroyArray(callArrays);
    ++destroyed;
  }
  callOpen = false;
  return destroyed;
}

double* mxGetPr(const mxArray* array) { return static_cast<double*>(array->real); }
size_t mxGetM(const mxArray* array) { return array->rows; }
size_t mxGetN(const mxArray* array) { return array->cols; }
size_t mxGetNumberOfElements(const mxArray* array) { return array->rows * array->cols; }
size_t mxGetNumberOfDimensions_730(const mxArray* array) { return array->ndim; }
const size_t* mxGetDimensions_730(const mxArray* array) { return array->dims; }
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
