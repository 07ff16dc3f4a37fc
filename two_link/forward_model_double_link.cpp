/*
 * Shifts the public angle q1 by pi into the absolute theta1, then leaves all the dynamics to the
 * header's inline function.
 */
#include "two_link/forward_model_double_link.h"

void forwardModelDoubleLink(const double* state, const double* torques, const double* lengths,
                            const double* masses, const double* inertias, const double* gravity,
                            const double* damping, double* accelerations) noexcept {
  // Copy the state first: accelerations may alias it.
  const double absState[4] = {two_link::kPi + state[0], state[1], state[2], state[3]};
  // With q1 = 0, theta1 is kPi, whose sine is about 1.2e-16, not 0, so upright gravity terms don't
  // vanish exactly.
  forwardModelDoubleLinkAbsolute(absState, torques, lengths, masses, inertias, gravity, damping,
                                 accelerations);
}
