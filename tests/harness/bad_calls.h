// A table of bad calls for a module under the harness: each case changes a
// valid set of inputs and names the error the module must raise.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/harness/mex_harness.h"
#include "tests/support/same_bits.h"

struct BadCall {
  const char* what;
  std::function<void(std::vector<Array>&)> change;
  int nlhs;
  const char* id;        // mnemonic, after "<module>:"
  const char* mentions;  // text the message must contain
};

// Every case must raise "<moduleName>:<id>", leave no array behind and fill
// no output.
inline void expectBadCallsRaise(const MexModule& module, const std::string& moduleName,
                                const std::function<std::vector<Array>()>& validInputs,
                                const std::vector<BadCall>& cases) {
  for (const BadCall& bad : cases) {
    SCOPED_TRACE(bad.what);
    std::vector<Array> in = validInputs();
    bad.change(in);
    const CallResult r = module.call(bad.nlhs, in);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.errorId, moduleName + ":" + bad.id);
    EXPECT_NE(r.errorMessage.find(bad.mentions), std::string::npos) << r.errorMessage;
    EXPECT_EQ(r.strayArrays, 0);
    for (const Array& out : r.outputs) EXPECT_EQ(out, nullptr);
  }
}
