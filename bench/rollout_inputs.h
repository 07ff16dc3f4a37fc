// The inputs of a chain4_rollout_many call on a benchmark workload, as
// stand-in arrays for the host harness.
#pragma once

#include <vector>

#include "bench/rollout_workload.h"
#include "tests/harness/mex_harness.h"

namespace bench {

inline Array row4(const double v[4]) { return row({v[0], v[1], v[2], v[3]}); }

inline std::vector<Array> rolloutInputs(int samples, const double* states,
                                        const double* torques, double T, double dt) {
  std::vector<Array> in;
  in.push_back(realMatrix(8, samples, std::vector<double>(states, states + 8 * samples)));
  in.push_back(realMatrix(4, samples, std::vector<double>(torques, torques + 4 * samples)));
  in.push_back(scalar(T));
  in.push_back(row4(kMasses));
  in.push_back(row4(kLengths));
  in.push_back(row4(kInertias));
  in.push_back(scalar(kGravity));
  in.push_back(row4(kDamping));
  in.push_back(scalar(dt));
  return in;
}

}  // namespace bench
