// A table of calls that fail through the host rather than through a bad
// argument: an allocation that cannot be had, an interrupt pending, a size
// the array library refuses.  Each case arranges the host before the call
// (and the runner puts it back after), and names the identifier the call
// must raise; the call must return nothing and leave no array behind.
// The bad-argument tables are in bad_calls.h.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/harness/mex_harness.h"

struct HostFailure {
  const char* what;
  std::function<void()> arrange;  // e.g. standinFailAllocationAfter(2)
  int nlhs;
  const char* id;        // full identifier, e.g. "MATLAB:nomem" or "m:interrupted"
  const char* mentions;  // text the message must contain
};

// Host arrangements.
inline std::function<void()> failAllocationAfter(long allocations) {
  return [allocations] { standinFailAllocationAfter(allocations); };
}
inline std::function<void()> interruptPending() {
  return [] { standinSetInterruptPending(true); };
}
// Ctrl-C pressed while the module polls: the interrupt comes up at the
// module's `queries`-th poll (1: the first).
inline std::function<void()> interruptAtQuery(long queries) {
  return [queries] { standinInterruptAfterQueries(queries - 1); };
}
inline std::function<void()> hostAsIs() {
  return [] {};
}

// Runs every case on `inputs()`; afterwards no allocation fails and no
// interrupt is pending.  An interrupt a module reported must have been
// cleared by it.
inline void expectHostFailuresRaise(const MexModule& module,
                                    const std::function<std::vector<Array>()>& inputs,
                                    const std::vector<HostFailure>& cases) {
  for (const HostFailure& failure : cases) {
    SCOPED_TRACE(failure.what);
    const std::vector<Array> in = inputs();
    const long before = standinLiveArrays();
    failure.arrange();
    const CallResult r = module.call(failure.nlhs, in);
    const bool stillPending = utIsInterruptPending();
    standinFailAllocationAfter(-1);
    standinInterruptAfterQueries(-1);
    standinSetInterruptPending(false);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.errorId, failure.id);
    EXPECT_NE(r.errorMessage.find(failure.mentions), std::string::npos) << r.errorMessage;
    EXPECT_EQ(standinLiveArrays(), before);
    for (const Array& out : r.outputs) EXPECT_EQ(out, nullptr);
    const std::string interrupted = ":interrupted";
    if (r.errorId.size() > interrupted.size() &&
        r.errorId.compare(r.errorId.size() - interrupted.size(), interrupted.size(),
                          interrupted) == 0) {
      EXPECT_FALSE(stillPending) << "the module left the interrupt pending";
    }
  }
}
