// libFuzzer target: one module's mexFunction, linked in directly, called
// through the stand-in array library the way MATLAB calls it.
//
// The input bytes decide the call: nrhs, nlhs, and for each input its class,
// its shape and its values.  After the call the invariants are checked; a
// violated one is a finding (__builtin_trap), as are everything the
// sanitizers report:
//   - an error is a MexError whose identifier is "<module>:<mnemonic>", or
//     MATLAB:nomem when an allocation was made to fail; "<module>:interrupted"
//     only with an interrupt pending, which the module then has cleared (one
//     is pending from the start when the input says so, and comes up by
//     itself once a call has polled kPollsBeforeInterrupt times, so that a
//     long call ends); "<module>:tooLarge" for outputs beyond this fuzzer's
//     machine of kMachineBytes; any other exception is a finding;
//   - a call with other than the module's number of inputs raises
//     "<module>:nrhs";
//   - a warning's identifier is "<module>:<mnemonic>" too, one the module
//     documents, each at most once per call; a rollout that returns warns
//     noSubsteps exactly when T != 0 and round(T / dt) gives no sub-step,
//     and attractor_rollout dimensionMismatch exactly when an input it
//     reads per dimension holds other than D values;
//   - on success every requested output (and the first in any case) exists,
//     is a real full double array of the documented size, and nothing else
//     the call made is left alive (on an error the host frees what the call
//     made, as MATLAB does);
//   - no input, and no input slot, is changed by the call.
//
// Byte layout (read front to back; bytes past the end read as 0):
//   [nrhs] [nlhs] [host] then per input: [kind] [dims...] [values...]
//   host:   bits 0-2 k, bit 3 the host's allocation after the first k fails
//           (MATLAB:nomem), bit 4 an interrupt is pending (Ctrl-C)
//   kind:   bits 0-3 class (see makeInput), bit 4 one value for every element,
//           bit 5 class variant, bits 6-7 dimensions beyond 2 (2 .. 5 in all)
//   dims:   one dimension code each (see dimension); a huge one (2^31 - 1
//           up to 2^40) makes the array empty (see boundShape)
//   values: one value code per element (see valueOf), or one for all
//
// The module is chosen at build time by FUZZ_MODULE (its name as a string);
// what it takes and returns comes from its description
// (tests/harness/module_table.h), without which the fuzzer does not start.
// With FUZZ_VERBOSE=1 in the environment each call and its outcome are
// printed, e.g. to read a reproducer: FUZZ_VERBOSE=1 fuzz_<module> <file>.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include "platform/host_memory.h"
#include "platform/standin/standin_mx.h"
#include "platform/standin/standin_warnings.h"
#include "tests/harness/module_table.h"

#ifndef FUZZ_MODULE
#error "FUZZ_MODULE must name the module"
#endif

namespace {

// ---------------------------------------------------------------------------
// Reading the input bytes.

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  double rawDouble() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(byte()) << (8 * i);
    double x;
    memcpy(&x, &bits, sizeof x);
    return x;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Largest element count of one input: enough for every valid call of every
// module with a few hundred samples or dimensions, small enough to stay fast.
const size_t kMaxInputElements = 4096;
// An empty array with a huge dimension keeps the product of its other
// non-zero dimensions this small, well inside the array library's limit.
const size_t kMaxBesideHuge = 128;

size_t dimension(ByteReader& in) {
  static const size_t table[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 16};
  static const size_t huge[] = {size_t{1} << 31, (size_t{1} << 32) + 1, size_t{1} << 40};
  const uint8_t code = in.byte() % 16;
  if (code < 12) return table[code];
  if (code == 12) return in.byte();           // 0 .. 255
  if (code == 13) return 8 * in.byte();       // 0 .. 2040, multiples of 8
  if (code == 14) return INT_MAX;             // 2^31 - 1
  return huge[in.byte() % 3];
}

bool isHuge(size_t extent) { return extent > kMaxInputElements; }

// At most one huge dimension, and only in an empty array; otherwise at most
// kMaxInputElements elements.
void boundShape(std::vector<size_t>& dims) {
  size_t hugeAt = dims.size();
  for (size_t k = 0; k < dims.size(); ++k) {
    if (!isHuge(dims[k])) continue;
    if (hugeAt == dims.size()) hugeAt = k;
    else dims[k] = 0;
  }
  const bool hasHuge = hugeAt < dims.size();
  bool empty = false;
  for (size_t d : dims) empty = empty || d == 0;
  if (hasHuge && !empty) dims[hugeAt == 0 ? 1 : 0] = 0;
  const size_t cap = hasHuge ? kMaxBesideHuge : kMaxInputElements;
  size_t product = 1;
  for (size_t k = 0; k < dims.size(); ++k) {
    if (k == hugeAt || dims[k] == 0) continue;
    if (dims[k] > cap / product) dims[k] = cap / product;
    product *= dims[k];
  }
}

double valueOf(ByteReader& in) {
  static const double specials[] = {
      0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 10.0, 9.81,
      NAN, INFINITY, -INFINITY, DBL_MIN, -DBL_MIN, 4.9406564584124654e-324, DBL_MAX, -DBL_MAX,
      1e-300, 1e300, 1e-5, 0.001, 0.01, 1.0005, 0.999, 1.001,
      2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 3e9, -3e9,
      0.49999999999999994, 2.5};
  const uint8_t code = in.byte();
  const size_t nspecial = sizeof specials / sizeof specials[0];
  if (code < nspecial) return specials[code];
  if (code == 255) return in.rawDouble();
  return (static_cast<int>(code) - 143) / 4.0;  // -27.75 .. 27.75 in quarters
}

// ---------------------------------------------------------------------------
// Building inputs.

struct Input {
  mxArray* array = nullptr;
  mxClassID classId = mxDOUBLE_CLASS;
  size_t bytes = 0;                 // of the real data, as written by us
  std::vector<size_t> dims;         // before the call
  std::vector<uint8_t> snapshot;    // the real data before the call
};

size_t elementBytes(mxClassID classId) {
  switch (classId) {
    case mxLOGICAL_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS: return 1;
    case mxCHAR_CLASS: return 2;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS: return 4;
    case mxDOUBLE_CLASS: return 8;
    default: return 0;  // cells and structs: no data of ours to compare
  }
}

// Elements are written as the class stores them, from the value codes.
void writeElement(mxArray* a, mxClassID classId, size_t i, double v) {
  void* data = mxGetPr(a);
  switch (classId) {
    case mxDOUBLE_CLASS: static_cast<double*>(data)[i] = v; break;
    case mxSINGLE_CLASS: static_cast<float*>(data)[i] = static_cast<float>(v); break;
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
    case mxLOGICAL_CLASS:
      static_cast<uint8_t*>(data)[i] = static_cast<uint8_t>(isfinite(v) ? static_cast<int>(
          fmod(fabs(v), 256.0)) : 0);
      break;
    case mxCHAR_CLASS:
      static_cast<uint16_t*>(data)[i] = static_cast<uint16_t>(isfinite(v) ? static_cast<int>(
          fmod(fabs(v), 65536.0)) : 0);
      break;
    case mxINT32_CLASS:
      static_cast<int32_t*>(data)[i] = isfinite(v) ? static_cast<int32_t>(fmod(v, 2e9)) : 0;
      break;
    default: break;
  }
}

Input makeInput(ByteReader& in) {
  const uint8_t kind = in.byte();
  std::vector<size_t> dims(2 + (kind >> 6));
  for (size_t& d : dims) d = dimension(in);
  boundShape(dims);

  Input input;
  mxComplexity complexity = mxREAL;
  bool sparse = false;
  switch (kind % 16) {
    case 8: input.classId = mxSINGLE_CLASS; break;
    case 9: input.classId = mxINT8_CLASS; break;
    case 10: input.classId = mxCHAR_CLASS; break;
    case 11: input.classId = mxLOGICAL_CLASS; break;
    case 12: complexity = mxCOMPLEX; break;
    case 13: sparse = true; break;
    case 14: input.classId = (kind & 0x20) ? mxINT32_CLASS : mxUINT8_CLASS; break;
    case 15: input.classId = (kind & 0x20) ? mxSTRUCT_CLASS : mxCELL_CLASS; break;
    default: break;  // 0 .. 7: a real double array, the class most calls need
  }
  if (sparse) {
    // Sparse matrices are two-dimensional, with 32-bit extents here.
    size_t cols = 1;
    for (size_t k = 1; k < dims.size(); ++k) cols *= dims[k];
    const auto extent = [](size_t n) { return static_cast<int>(n < INT_MAX ? n : INT_MAX); };
    input.array = mxCreateSparse_700(extent(dims[0]), extent(cols), 0, mxREAL);
  } else {
    input.array = mxCreateNumericArray_730(dims.size(), dims.data(), input.classId, complexity);
  }
  const size_t count = mxGetNumberOfElements(input.array);
  input.bytes = count * elementBytes(input.classId);
  const bool uniform = kind & 0x10;
  const double first = count > 0 ? valueOf(in) : 0.0;
  for (size_t i = 0; i < count; ++i)
    writeElement(input.array, input.classId, i, (uniform || i == 0) ? first : valueOf(in));
  return input;
}

bool isRealFullDouble(const mxArray* a) {
  return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

// ---------------------------------------------------------------------------
// Long and large calls.  A valid call may ask for 2^31 sub-steps or for
// outputs of many GiB; neither is a finding, and both end as they would on
// a host: the stand-in raises the interrupt by itself once a call has
// polled kPollsBeforeInterrupt times (about 10^5 units of work, a fraction
// of a second even under the sanitizers), and the modules see a machine of
// kMachineBytes, which the fuzzer's memory limit holds, so that larger
// working sets are refused with tooLarge before anything is made.
const long kPollsBeforeInterrupt = 24;
const size_t kMachineBytes = size_t{64} << 20;

// ---------------------------------------------------------------------------
// What the module takes and returns: its description, which it must have.

const module_table::ModuleDescription& thisModule() {
  static const module_table::ModuleDescription* const m = module_table::find(FUZZ_MODULE);
  if (m == nullptr) {
    fprintf(stderr, "fuzz_%s: %s has no description in tests/harness/module_table.h\n",
            FUZZ_MODULE, FUZZ_MODULE);
    abort();
  }
  return *m;
}

module_table::Inputs viewsOf(const std::vector<Input>& inputs) {
  std::vector<const mxArray*> arrays;
  for (const Input& input : inputs) arrays.push_back(input.array);
  return module_table::inputViews(static_cast<int>(arrays.size()), arrays.data());
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

const bool kVerbose = getenv("FUZZ_VERBOSE") != nullptr;

void describeCall(int nlhs, const std::vector<Input>& inputs) {
  fprintf(stderr, "%s: nlhs %d, nrhs %zu\n", FUZZ_MODULE, nlhs, inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    const mxArray* a = inputs[i].array;
    fprintf(stderr, "  input %zu: %zux%zu %s%s%s", i + 1, mxGetM(a), mxGetN(a),
            mxIsComplex(a) ? "complex " : "", mxIsSparse(a) ? "sparse " : "",
            mxGetClassName(a));
    if (mxIsDouble(a) && mxGetNumberOfElements(a) > 0) {
      const size_t n = mxGetNumberOfElements(a);
      fprintf(stderr, ":");
      for (size_t k = 0; k < n && k < 12; ++k) fprintf(stderr, " %.17g", mxGetPr(a)[k]);
      if (n > 12) fprintf(stderr, " ...");
    }
    fprintf(stderr, "\n");
  }
}

bool identifierOfModule(const std::string& id, const char* module) {
  const size_t n = strlen(module);
  if (id.size() <= n + 1 || id.compare(0, n, module) != 0 || id[n] != ':') return false;
  for (size_t i = n + 1; i < id.size(); ++i) {
    const char c = id[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
      return false;
  }
  return true;
}

}  // namespace

// A module without a description does not start.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  thisModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const module_table::ModuleDescription& module = thisModule();
  const int moduleInputs = module.inputCount();
  ByteReader in(data, size);
  const int nrhs = in.byte() % (moduleInputs + 4);
  const int nlhs = in.byte() % (module.outputCount() + 3);
  const uint8_t host = in.byte();
  const bool failAllocation = host & 0x08;
  const bool interrupt = host & 0x10;

  static const bool smallMachine = (platform::setMachineBytesForTesting(kMachineBytes), true);
  (void)smallMachine;
  const long before = standinLiveArrays();
  std::vector<Input> inputs;
  for (int i = 0; i < nrhs; ++i) inputs.push_back(makeInput(in));

  if (kVerbose) describeCall(nlhs, inputs);

  std::vector<const mxArray*> prhs;
  for (Input& input : inputs) {
    const size_t ndim = mxGetNumberOfDimensions_730(input.array);
    const size_t* dims = mxGetDimensions_730(input.array);
    input.dims.assign(dims, dims + ndim);
    const uint8_t* bytes = static_cast<const uint8_t*>(static_cast<void*>(mxGetPr(input.array)));
    input.snapshot.assign(bytes, bytes + input.bytes);
    prhs.push_back(input.array);
  }
  const std::vector<const mxArray*> prhsBefore = prhs;

  // As many output slots as MATLAB provides, in a block of their own so
  // that touching one more is caught.
  const int slots = nlhs > 1 ? nlhs : 1;
  mxArray** plhs = new mxArray*[slots]();
  const long inputsMade = standinLiveArrays();

  standinResetWarnings();
  if (failAllocation) standinFailAllocationAfter(host & 0x07);
  if (interrupt) standinSetInterruptPending(true);
  standinInterruptAfterQueries(kPollsBeforeInterrupt - 1);
  const long queriesBefore = standinInterruptQueries();
  standinBeginCall();
  bool raised = false;
  std::string raisedId;
  try {
    mexFunction(nlhs, plhs, nrhs, prhs.empty() ? nullptr : prhs.data());
  } catch (const MexError& error) {
    raised = true;
    raisedId = error.id();
    const std::string& id = error.id();
    if (kVerbose) fprintf(stderr, "  raised %s: %s\n", id.c_str(), error.what());
    if (id == "MATLAB:nomem") {
      check(failAllocation);
    } else {
      check(identifierOfModule(id, module.name));
      if (id == std::string(module.name) + ":interrupted") {
        const bool cameUp = standinInterruptQueries() - queriesBefore >= kPollsBeforeInterrupt;
        check((interrupt || cameUp) && !utIsInterruptPending());
      }
    }
    check(error.what()[0] != '\0');
  } catch (...) {
    __builtin_trap();
  }
  standinFailAllocationAfter(-1);
  standinInterruptAfterQueries(-1);
  standinSetInterruptPending(false);
  for (const std::string& id : standinWarningIds()) {
    if (kVerbose) fprintf(stderr, "  warned %s\n", id.c_str());
    check(identifierOfModule(id, module.name));
  }

  if (raised) {
    standinEndCall(nullptr, 0);
    check(standinLiveArrays() == inputsMade);
  } else {
    if (kVerbose) {
      fprintf(stderr, "  returned");
      for (int k = 0; k < slots; ++k)
        if (plhs[k] != nullptr) fprintf(stderr, " %zux%zu", mxGetM(plhs[k]), mxGetN(plhs[k]));
      fprintf(stderr, "\n");
    }
    // A success has the module's inputs and at most its outputs.
    check(nrhs >= module.minInputCount() && nrhs <= moduleInputs &&
          slots <= module.outputCount());
    long returned = 0;
    for (int k = 0; k < slots; ++k) {
      const mxArray* out = plhs[k];
      check(out != nullptr);
      ++returned;
      check(isRealFullDouble(out));
      const module_table::Shape expected = module.outputShape(viewsOf(inputs), k);
      check(mxGetM(out) == expected.rows && mxGetN(out) == expected.cols);
    }
    check(standinEndCall(plhs, slots) == 0);
    check(standinLiveArrays() == inputsMade + returned);
    for (int k = 0; k < slots; ++k) mxDestroyArray(plhs[k]);
  }
  delete[] plhs;

  check(prhs == prhsBefore);
  // The module's own count of inputs, checked before anything else.
  if (nrhs < module.minInputCount() || nrhs > moduleInputs)
    check(raised && raisedId == std::string(module.name) + ":nrhs");
  // Documented warnings only, each at most once; on success, exactly those
  // the inputs call for.
  const std::vector<std::string> ids = standinWarningIds();
  for (size_t k = 0; k < ids.size(); ++k) {
    const std::string mnemonic = ids[k].substr(strlen(module.name) + 1);
    bool documented = false;
    for (const char* known : module.mayWarn) documented = documented || mnemonic == known;
    check(documented);
    for (size_t j = 0; j < k; ++j) check(ids[j] != ids[k]);
  }
  if (!raised) {
    const std::vector<std::string> due = module.dueWarnings(viewsOf(inputs));
    check(ids.size() == due.size());
    for (size_t k = 0; k < ids.size() && k < due.size(); ++k)
      check(ids[k] == std::string(module.name) + ":" + due[k]);
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Input& input = inputs[i];
    const size_t ndim = mxGetNumberOfDimensions_730(input.array);
    check(ndim == input.dims.size() &&
          memcmp(mxGetDimensions_730(input.array), input.dims.data(), ndim * sizeof(size_t)) == 0);
    if (input.bytes > 0)
      check(memcmp(mxGetPr(input.array), input.snapshot.data(), input.bytes) == 0);
    mxDestroyArray(input.array);
  }
  check(standinLiveArrays() == before);
  return 0;
}
