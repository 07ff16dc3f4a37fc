#include "platform/host_memory.h"

#include <stdint.h>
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

void requireWorkingSetFits(const char* module, const char* what, const WorkingSet& set) {
  const size_t needed = workingSetBytes(set, kHostCopiesOutputs);
  const size_t available = machineBytes();
  if (needed <= available) return;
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
