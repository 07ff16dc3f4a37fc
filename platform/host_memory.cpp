#include "platform/host_memory.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/sysinfo.h>

#include "platform/mex_args.h"

namespace {
size_t machineBytesOverride = 0;
}

size_t bytesTimes(size_t count, size_t bytesEach) {
  size_t product;
  return __builtin_mul_overflow(count, bytesEach, &product) ? SIZE_MAX : product;
}

size_t bytesPlus(size_t a, size_t b) {
  size_t sum;
  return __builtin_add_overflow(a, b, &sum) ? SIZE_MAX : sum;
}

size_t workingSetBytes(const WorkingSet& set, bool hostCopiesOutputs) {
  size_t total = bytesPlus(set.inputBytes, set.outputBytes);
  total = bytesPlus(total, set.scratchBytes);
  if (hostCopiesOutputs) total = bytesPlus(total, set.outputBytes);
  return total;
}

size_t machineBytes() {
  if (machineBytesOverride != 0) return machineBytesOverride;
  struct sysinfo info;
  if (sysinfo(&info) != 0) return SIZE_MAX;  // unknown: refuse nothing
  const size_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
  return bytesPlus(bytesTimes(info.totalram, unit), bytesTimes(info.totalswap, unit));
}

void setMachineBytesForTesting(size_t bytes) { machineBytesOverride = bytes; }

void requireWorkingSetFits(const char* module, const WorkingSet& set, const char* whatFormat,
                           ...) {
  // The machine's size as last read: memory and swap seldom shrink, so a
  // call within it passes without a system call; one beyond it reads the
  // size afresh before it is refused.
  static size_t knownMachineBytes = 0;
  const size_t needed = workingSetBytes(set, kHostCopiesOutputs);
  if (machineBytesOverride == 0 && needed <= knownMachineBytes) return;
  const size_t available = machineBytes();
  if (machineBytesOverride == 0) knownMachineBytes = available;
  if (needed <= available) return;

  char what[256];
  va_list args;
  va_start(args, whatFormat);
  vsnprintf(what, sizeof what, whatFormat, args);
  va_end(args);
  const char* copied =
      kHostCopiesOutputs ? " (the outputs counted twice: the host copies them on return)" : "";
  if (needed == SIZE_MAX) {
    raiseError(module, "tooLarge",
               "%s needs 2^64 bytes or more; this machine has %zu bytes of memory "
               "and swap%s.", what, available, copied);
  }
  raiseError(module, "tooLarge",
             "%s needs %zu bytes; this machine has %zu bytes of memory and swap%s.", what,
             needed, available, copied);
}
