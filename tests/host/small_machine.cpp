// Linked into the small-machine test builds of a module (small_machine.h):
// from the moment the module is loaded, the platform's memory check sees
// kSmallMachineBytes instead of what sysinfo reports.
#include "platform/host_memory.h"
#include "tests/host/small_machine.h"

__attribute__((constructor)) static void seeASmallMachine() {
  platform::setMachineBytesForTesting(kSmallMachineBytes);
}
