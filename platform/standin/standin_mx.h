// Stand-in for MATLAB's array library, for hosts without MATLAB: the test
// harness, benchmarks and fuzzers.  It provides, under MATLAB's library and
// operation names, what the gateways call (platform/mex_api.h), plus what a
// host needs to create inputs and free outputs.
//
// Every array's data sits at the very end of its own heap block, so that a
// read or write one element past the data leaves the block (and trips
// AddressSanitizer in the sanitized build).
#pragma once

#include <stddef.h>

#include <stdexcept>
#include <string>

#include "platform/mex_api.h"

extern "C" {

typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
} mxClassID;

mxArray* mxCreateNumericMatrix_700(int rows, int cols, mxClassID classId,
                                   mxComplexity complexity);
mxArray* mxCreateSparse_700(int rows, int cols, int nzmax, mxComplexity complexity);
mxArray* mxCreateString(const char* text);
void mxDestroyArray(mxArray* array);

// Arrays created and not yet destroyed (stand-in only).
long standinLiveArrays(void);

}  // extern "C"

// What mexErrMsgIdAndTxt throws in the stand-in; the host catches it.
class MexError : public std::runtime_error {
 public:
  MexError(std::string id, const std::string& message);
  ~MexError() override;
  const std::string& id() const { return id_; }

 private:
  std::string id_;
};
