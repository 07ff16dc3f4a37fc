// The stand-in array library as strict as MATLAB, the host's side of a
// call (what it frees when), and the platform's interrupt poll and
// memory-fit check on the MATLAB flavour.
#include <gtest/gtest.h>
#include <stdint.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/host_memory.h"
#include "tests/harness/host_failures.h"
#include "tests/harness/mex_harness.h"
#include "tests/support/same_bits.h"

namespace {

constexpr size_t kTwo40 = size_t{1} << 40;
constexpr size_t kInt32Max = 2147483647;

// Runs `create`, which must raise; returns the identifier.
template <typename F>
std::string raisedId(F create) {
  try {
    create();
  } catch (const MexError& e) {
    return e.id();
  }
  return "(nothing raised)";
}

TEST(StandinArray, ShapesOfAnyDimensionCount) {
  struct Case {
    std::vector<size_t> dims;
    std::vector<size_t> kept;  // after trailing singletons are dropped
    size_t rows, cols;
  };
  const Case cases[] = {
      {{0, kTwo40}, {0, kTwo40}, 0, kTwo40},  // huge but empty
      {{kTwo40, 0}, {kTwo40, 0}, kTwo40, 0},
      {{1, 1, 7}, {1, 1, 7}, 1, 7},
      {{2, 2, 0, 5}, {2, 2, 0, 5}, 2, 0},
      {{3, 4, 1, 1}, {3, 4}, 3, 4},
      {{3, 1, 2, 1}, {3, 1, 2}, 3, 2},
      {{5}, {5, 1}, 5, 1},
      {{}, {1, 1}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.dims));
    const Array a = numericArray(c.dims);
    ASSERT_EQ(mxGetNumberOfDimensions_730(a.get()), c.kept.size());
    const size_t* dims = mxGetDimensions_730(a.get());
    EXPECT_EQ(std::vector<size_t>(dims, dims + c.kept.size()), c.kept);
    EXPECT_EQ(mxGetM(a.get()), c.rows);
    EXPECT_EQ(mxGetN(a.get()), c.cols);
    EXPECT_EQ(mxGetNumberOfElements(a.get()), c.rows * c.cols);
  }
  // Data of a created array is zero and ends at its block's end (the
  // sanitized build checks the latter on every read past it).
  const Array a = numericArray({2, 1, 3});
  for (double v : valuesOf(a.get())) EXPECT_EQ(bitsOf(v), 0u);
}

// An array made without initialisation holds the marked NaN in every
// element until written, and the platform's unfilled creation is that one:
// a test can tell an output element the module never wrote.
TEST(StandinArray, UnfilledCreationMarksEveryElementUnwritten) {
  struct Case {
    const char* what;
    std::function<mxArray*()> create;
    size_t rows, cols;
    bool unwritten;
  };
  const Case cases[] = {
      {"mxCreateUninitNumericMatrix 3 x 2",
       [] { return mxCreateUninitNumericMatrix(3, 2, mxDOUBLE_CLASS, mxREAL); }, 3, 2, true},
      {"mxCreateUninitNumericMatrix 0 x 5",
       [] { return mxCreateUninitNumericMatrix(0, 5, mxDOUBLE_CLASS, mxREAL); }, 0, 5, true},
      {"platform unfilled 12 x 1", [] { return platform::createUninitializedRealMatrix(12, 1); },
       12, 1, true},
      {"platform zeroed 4 x 4", [] { return platform::createRealMatrix(4, 4); }, 4, 4, false},
      {"mxCreateDoubleMatrix_730 2 x 3",
       [] { return mxCreateDoubleMatrix_730(2, 3, mxREAL); }, 2, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Array a(c.create());
    ASSERT_EQ(mxGetM(a.get()), c.rows);
    ASSERT_EQ(mxGetN(a.get()), c.cols);
    for (double v : valuesOf(a.get())) {
      EXPECT_EQ(standinIsUnwritten(v), c.unwritten);
      if (c.unwritten) {
        EXPECT_TRUE(std::isnan(v));
      } else {
        EXPECT_EQ(bitsOf(v), 0u);
      }
    }
  }
  // The marker is a signalling NaN: the quiet bit is clear, the payload not.
  EXPECT_EQ(kStandinUnwrittenBits & 0x7FF8000000000000ull, 0x7FF0000000000000ull);
  EXPECT_NE(kStandinUnwrittenBits & 0x000FFFFFFFFFFFFFull, 0u);
  EXPECT_FALSE(standinIsUnwritten(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(standinIsUnwritten(std::numeric_limits<double>::signaling_NaN()));
}

TEST(StandinArray, RefusesWhatMatlabRefuses) {
  const long before = standinLiveArrays();
  struct Case {
    const char* what;
    std::function<void()> create;
    const char* id;
  };
  const Case cases[] = {
      // rows * cols * 8 wraps past 2^64 to 32 bytes.
      {"1263665316 x 1824726041",
       [] { mxCreateDoubleMatrix_700(1263665316, 1824726041, mxREAL); },
       "MATLAB:array:SizeLimitExceeded"},
      {"(2^31-1)^2 int8", [] {
         mxCreateNumericMatrix_700(INT32_MAX, INT32_MAX, mxINT8_CLASS, mxREAL);
       }, "MATLAB:array:SizeLimitExceeded"},
      {"2^24 x 2^24 = 2^48 elements, one past the maximum", [] {
         const size_t d[] = {size_t{1} << 24, size_t{1} << 24};
         mxCreateNumericArray_730(2, d, mxINT8_CLASS, mxREAL);
       }, "MATLAB:array:SizeLimitExceeded"},
      {"0 x 2^40 x 2^40: empty, but its column count overflows", [] {
         const size_t d[] = {0, kTwo40, kTwo40};
         mxCreateNumericArray_730(3, d, mxDOUBLE_CLASS, mxREAL);
       }, "MATLAB:array:SizeLimitExceeded"},
      {"2^64 / 2 x 4 wraps to 0 elements", [] {
         const size_t d[] = {size_t{1} << 63, 4};
         mxCreateNumericArray_730(2, d, mxDOUBLE_CLASS, mxREAL);
       }, "MATLAB:array:SizeLimitExceeded"},
      // Representable, but more than memory and swap: out of memory, as
      // MATLAB reports it, without asking the allocator.
      {"2^24 x (2^24 - 1) doubles, 2 PiB", [] {
         const size_t d[] = {size_t{1} << 24, (size_t{1} << 24) - 1};
         mxCreateNumericArray_730(2, d, mxDOUBLE_CLASS, mxREAL);
       }, "MATLAB:nomem"},
      {"(2^31-1) x 2^16 complex", [] {
         mxCreateDoubleMatrix_700(INT32_MAX, 1 << 16, mxCOMPLEX);
       }, "MATLAB:nomem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(raisedId(c.create), c.id);
    EXPECT_EQ(standinLiveArrays(), before);
  }
  // Negative counts of the 32-bit interface mean no elements.
  const Array a(mxCreateDoubleMatrix_700(-3, 2, mxREAL));
  EXPECT_EQ(mxGetM(a.get()), 0u);
  EXPECT_EQ(mxGetN(a.get()), 2u);
}

TEST(StandinArray, FailingAllocationLeavesNothingBehind) {
  const long before = standinLiveArrays();
  // The real part of a complex array is had, its imaginary part is not.
  standinFailAllocationAfter(1);
  EXPECT_EQ(raisedId([] { mxCreateDoubleMatrix_700(2, 2, mxCOMPLEX); }), "MATLAB:nomem");
  EXPECT_EQ(standinLiveArrays(), before);
  // The failure stays armed until lifted.
  EXPECT_EQ(raisedId([] { mxCreateString("x"); }), "MATLAB:nomem");
  standinFailAllocationAfter(-1);
  EXPECT_NE(Array(mxCreateString("x")), nullptr);
}

// Two 2 x 3 arrays, then a 4 x 1: the probe's default work.
std::vector<Array> probeInputs(double late = 0) {
  std::vector<Array> in;
  in.push_back(realMatrix(2, 3, {2, 3, 2, 3, 4, 1}));
  in.push_back(scalar(late));
  return in;
}

TEST(StandinCall, FailuresThroughTheHostFreeEverythingTheCallMade) {
  const MexModule probe("standin_probe", STANDIN_PROBE_DIR);
  const std::vector<HostFailure> cases = {
      {"first array not had", failAllocationAfter(0), 2, "MATLAB:nomem", "Out of memory"},
      {"third array not had, two outputs made", failAllocationAfter(2), 2, "MATLAB:nomem",
       "Out of memory"},
      {"interrupt pending", interruptPending(), 3, "standin_probe:interrupted",
       "interrupted"},
      {"interrupt pending, no output requested", interruptPending(), 0,
       "standin_probe:interrupted", "interrupted"},
  };
  expectHostFailuresRaise(probe, [] { return probeInputs(); }, cases);

  const std::vector<HostFailure> late = {
      {"error after all outputs were made", hostAsIs(), 3, "standin_probe:late",
       "3 arrays"},
  };
  expectHostFailuresRaise(probe, [] { return probeInputs(1); }, late);

  const std::vector<HostFailure> overflowing = {
      {"second size overflows", hostAsIs(), 2, "MATLAB:array:SizeLimitExceeded",
       "1263665316x1824726041"},
  };
  expectHostFailuresRaise(probe, [] {
    std::vector<Array> in;
    in.push_back(realMatrix(2, 2, {1, 1, 1263665316, 1824726041}));
    in.push_back(scalar(0));
    return in;
  }, overflowing);
}

TEST(StandinCall, SuccessKeepsOutputsAndFreesTheRest) {
  const MexModule probe("standin_probe", STANDIN_PROBE_DIR);
  const long before = standinLiveArrays();
  {
    CallResult r = probe.call(2, probeInputs());
    ASSERT_FALSE(r.raised) << r.errorMessage;
    EXPECT_EQ(r.strayArrays, 0);  // the third the probe destroyed itself
    ASSERT_EQ(r.outputs.size(), 2u);
    EXPECT_EQ(mxGetM(r.outputs[0].get()), 2u);
    EXPECT_EQ(mxGetN(r.outputs[1].get()), 3u);
    EXPECT_EQ(standinLiveArrays(), before + 2);
  }
  EXPECT_EQ(standinLiveArrays(), before);
  // With no interrupt pending the probe is not interrupted.
  EXPECT_FALSE(utIsInterruptPending());
  EXPECT_FALSE(probe.call(1, probeInputs()).raised);
}

TEST(HostMemory, SaturatingByteArithmetic) {
  EXPECT_EQ(common::bytesTimes(kInt32Max, 8), kInt32Max * 8);
  EXPECT_EQ(common::bytesTimes(size_t{1} << 61, 8), SIZE_MAX);
  EXPECT_EQ(common::bytesTimes(0, SIZE_MAX), 0u);
  EXPECT_EQ(common::bytesPlus(SIZE_MAX - 1, 1), SIZE_MAX);
  EXPECT_EQ(common::bytesPlus(SIZE_MAX, 1), SIZE_MAX);
  // D x K = 32768 x 65535 doubles, three outputs: 48 GiB; Octave's copy
  // doubles the outputs.
  const size_t one = common::bytesTimes(common::bytesTimes(32768, 65535), 8);
  const common::WorkingSet attractor{common::bytesTimes(32768, 8 * 7), common::bytesTimes(one, 3),
                                     0};
  EXPECT_EQ(platform::workingSetBytes(attractor, false), 32768 * 56 + 3 * one);
  EXPECT_EQ(platform::workingSetBytes(attractor, true), 32768 * 56 + 6 * one);
  // A sum that overflows only through the host's copy.
  EXPECT_EQ(platform::workingSetBytes({0, SIZE_MAX / 2 + 1, 0}, false), SIZE_MAX / 2 + 1);
  EXPECT_EQ(platform::workingSetBytes({0, SIZE_MAX / 2 + 1, 0}, true), SIZE_MAX);
  EXPECT_EQ(platform::workingSetBytes({1, 2, SIZE_MAX}, false), SIZE_MAX);
}

// A test machine (platform::setMachineBytesForTesting) holds the whole working set,
// inputs included, as if nothing else were on it.  The sources of a real
// process: tests/standin/test_host_memory.cpp.
TEST(HostMemory, RefusesWhatTheMachineCannotHold) {
  platform::setMachineBytesForTesting(1000);
  struct Case {
    common::WorkingSet set;
    const char* mentions;  // empty: fits
  };
  const Case cases[] = {
      {{500, 400, 100}, ""},  // exactly the machine
      {{0, 0, 0}, ""},
      {{500, 400, 101}, "needs 1001 bytes; this machine has 1000 bytes"},
      {{0, common::bytesTimes(size_t{1} << 62, 8), 0}, "2^64 bytes or more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mentions);
    try {
      platform::requireWorkingSetFits("some_module", c.set, "The %s", "outputs");
      EXPECT_STREQ(c.mentions, "");
    } catch (const MexError& e) {
      EXPECT_EQ(e.id(), "some_module:tooLarge");
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("The outputs"), std::string::npos) << e.what();
      EXPECT_STRNE(c.mentions, "") << e.what();
    }
  }
  platform::setMachineBytesForTesting(0);
}

}  // namespace
