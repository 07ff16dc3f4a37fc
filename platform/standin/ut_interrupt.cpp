// libut stand-in: the pending-interrupt flag that Ctrl-C raises in MATLAB.
// Only a test raises it here (standinSetInterruptPending), or the queries
// themselves after a given number of them (standinInterruptAfterQueries), as
// a Ctrl-C pressed while a module is polling would.
#include <atomic>

#include "platform/standin/standin_mx.h"

namespace {
std::atomic<bool> interruptPending{false};
std::atomic<long> queriesBeforeInterrupt{-1};
std::atomic<long> queries{0};
}

extern "C" {

bool utIsInterruptPending(void) {
  queries.fetch_add(1, std::memory_order_relaxed);
  const long left = queriesBeforeInterrupt.load(std::memory_order_relaxed);
  if (left >= 0) {
    if (left == 0) {
      interruptPending.store(true);
      queriesBeforeInterrupt.store(-1);
    } else {
      queriesBeforeInterrupt.store(left - 1);
    }
  }
  return interruptPending.load(std::memory_order_relaxed);
}

bool utSetInterruptPending(bool pending) { return interruptPending.exchange(pending); }

void standinSetInterruptPending(bool pending) { interruptPending.store(pending); }

void standinInterruptAfterQueries(long count) { queriesBeforeInterrupt.store(count); }

long standinInterruptQueries(void) { return queries.load(); }

}  // extern "C"
