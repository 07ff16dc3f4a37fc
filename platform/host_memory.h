// Refusing, before anything is allocated, a call whose working set could
// never fit in this machine: physical memory plus swap, as sysinfo(2)
// reports them.  A call that passes may still fail to get its memory (other
// processes hold some, an address-space limit); the host then raises its own
// out-of-memory error, which a caller can catch.  What this check prevents
// is the call that can only end with the kernel killing the host.
//
// Byte counts saturate at SIZE_MAX, which fits no machine: a product of
// counts that overflows is "too large" like any other.
//
// Working sets of the modules, in bytes, for the gateways to pass (d = 8,
// the bytes of a double; numel(x) the elements of input x as given, which
// the host holds whatever the call reads of it; the host's copy of the
// outputs is added by requireWorkingSetFits where the host makes one):
//   chain4_rollout_many (N samples): inputBytes = d·(numel(states) +
//       numel(torques)) (the parameter inputs are a few values);
//       outputBytes = 12N·d in state mode, 4N·d in acceleration mode;
//       scratchBytes = 0.
//   attractor_rollout (D dimensions, K points, nlhs outputs requested):
//       inputBytes = d·(numel(F) + numel(y0) + numel(yd0) + numel(g) +
//       numel(gd) + numel(w)); outputBytes = D·K·d for Y, plus D·K·d for Yd
//       when nlhs >= 2, plus D·K·d for Z when nlhs >= 3; scratchBytes = D·d
//       for the one column of velocities the rollout keeps when nlhs < 2.
//   chain4_dynamics_terms, chain2_linearize, chain2_rollout: at most 20
//       output values and no scratch; nothing to check.
// Every product through bytesTimes and every sum through bytesPlus, and the
// check before the first output is created.
#pragma once

#include <stddef.h>

// count · bytesEach, or SIZE_MAX when the product overflows.
size_t bytesTimes(size_t count, size_t bytesEach);
// a + b, or SIZE_MAX when the sum overflows.
size_t bytesPlus(size_t a, size_t b);

struct WorkingSet {
  size_t inputBytes;    // the inputs the call reads (already held by the host)
  size_t outputBytes;   // every output the call creates
  size_t scratchBytes;  // arrays or buffers the call creates and frees
};

// The host copies each output once on return: Octave does, MATLAB does not.
#if defined(MEX_HOST_OCTAVE)
constexpr bool kHostCopiesOutputs = true;
#else
constexpr bool kHostCopiesOutputs = false;
#endif

// Peak bytes of the call: inputs + outputs + scratch, plus the outputs again
// when the host copies them.  Saturates at SIZE_MAX.
size_t workingSetBytes(const WorkingSet& set, bool hostCopiesOutputs);

// Physical memory plus swap of this machine (sysinfo), saturating; or the
// value set by setMachineBytesForTesting.
size_t machineBytes();

// Tests only: machineBytes() reports `bytes` from now on; 0 returns to
// sysinfo.
void setMachineBytesForTesting(size_t bytes);

// Raises "<module>:tooLarge" when workingSetBytes(set, kHostCopiesOutputs)
// exceeds machineBytes(), naming what needs it (printf-style, e.g. "The
// call for N = %d samples,"; formatted only on the way to the error), the
// bytes needed and the bytes the machine has.  Returns otherwise; a call
// within the machine's size as last read makes no system call.
void requireWorkingSetFits(const char* module, const WorkingSet& set, const char* whatFormat,
                           ...) __attribute__((format(printf, 3, 4)));
