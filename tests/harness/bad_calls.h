// A table of calls that a gateway must refuse, and the check that each one
// raises its identified error and leaves nothing behind.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/harness/mex_harness.h"

struct BadCall {
  const char* what;
  std::function<void(std::vector<Array>&)> change;  // applied to valid inputs
  int nlhs;
  const char* id;        // mnemonic after "<module>:"
  const char* mentions;  // text the message must contain
};

// Each case, applied to fresh valid inputs, raises "<module>:<id>" with a
// message containing `mentions`, fills no output slot and leaves no array.
inline void expectBadCallsRaise(const MexModule& module, const std::string& name,
                                const std::function<std::vector<Array>()>& validInputs,
                                const std::vector<BadCall>& cases) {
  for (const BadCall& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Array> in = validInputs();
    c.change(in);
    const CallResult r = module.call(c.nlhs, in);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.errorId, name + ":" + c.id);
    EXPECT_NE(r.errorMessage.find(c.mentions), std::string::npos) << r.errorMessage;
    EXPECT_EQ(r.strayArrays, 0);
    for (const Array& out : r.outputs) EXPECT_EQ(out, nullptr);
  }
}
