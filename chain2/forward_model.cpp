// forwardModelDoubleLink: the two-link forward dynamics of one JointState.
//
// Grouping: the rule of common/strict_arithmetic.h.
#include "chain2/chain2.h"
#include "chain2/forward_theta1.h"

void forwardModelDoubleLink(const double* state, const double* torques,
                            const chain2::ChainParameters& p, double* accelerations) noexcept {
  // Copy the state first: accelerations may alias it.
  const double theta1State[4] = {common::kPi + state[0], state[1], state[2], state[3]};
  chain2::forwardTheta1(theta1State, torques, p, accelerations);
}
