// TEMPORARY, 2-D only: the dimension queries of libmx, until the stand-in
// array library provides them with N-D arrays; delete this file (and its
// line in CMakeLists.txt) then.  Every array here is rows x columns.  The
// extents live in one buffer per thread, valid until the next call.
#include "platform/standin/standin_mx.h"

extern "C" {

size_t mxGetNumberOfDimensions_730(const mxArray* /*array*/) { return 2; }

const size_t* mxGetDimensions_730(const mxArray* array) {
  static thread_local size_t extents[2];
  extents[0] = mxGetM(array);
  extents[1] = mxGetN(array);
  return extents;
}

}  // extern "C"
