// The valid call of each module (tests/harness/module_table.h) as harness
// arrays: the base of each module's bad-call table in its own test, and the
// call the input sweep (test_input_sweep.cpp) starts from.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "tests/harness/mex_harness.h"
#include "tests/harness/module_table.h"

// The module's description; a name without one ends the program, saying so.
inline const module_table::ModuleDescription& describedModule(const char* name) {
  const module_table::ModuleDescription* m = module_table::find(name);
  if (m == nullptr) {
    fprintf(stderr, "%s has no description in tests/harness/module_table.h\n", name);
    abort();
  }
  return *m;
}

inline std::vector<Array> arraysOf(const std::vector<module_table::Value>& values) {
  std::vector<Array> in;
  for (const module_table::Value& v : values) in.push_back(realMatrix(v.rows, v.cols, v.data));
  return in;
}

inline std::vector<Array> validCall(const char* name) {
  return arraysOf(describedModule(name).validCall);
}

inline std::vector<Array> validChain4DynamicsTermsCall() { return validCall("chain4_dynamics_terms"); }
inline std::vector<Array> validChain4RolloutManyCall() { return validCall("chain4_rollout_many"); }
inline std::vector<Array> validChain2LinearizeCall() { return validCall("chain2_linearize"); }
inline std::vector<Array> validChain2RolloutCall() { return validCall("chain2_rollout"); }
inline std::vector<Array> validAttractorRolloutCall() { return validCall("attractor_rollout"); }
