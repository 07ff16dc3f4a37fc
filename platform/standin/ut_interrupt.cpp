// libut stand-in: the pending-interrupt flag that Ctrl-C raises in MATLAB.
// Only a test raises it here (standinSetInterruptPending).
#include <atomic>

#include "platform/standin/standin_mx.h"

namespace {
std::atomic<bool> interruptPending{false};
}

extern "C" {

bool utIsInterruptPending(void) { return interruptPending.load(std::memory_order_relaxed); }

bool utSetInterruptPending(bool pending) { return interruptPending.exchange(pending); }

void standinSetInterruptPending(bool pending) { interruptPending.store(pending); }

}  // extern "C"
