/*
 * Computes the joint accelerations and bias vector of the four-link chain for one state, with
 * every input read before quadLinkForward writes the first output.
 */
#include "four_link/forward_model_quad_link.h"

using namespace four_link;

void forwardModelQuadLink(const double* angles, const double* rates,
                          const double* torques, const double* lengths,
                          const double* masses, const double* inertias,
                          const double* gravity, const double* damping,
                          double* qdd, double* h) {
  QuadLinkConstants c;
  quadLinkConstants(lengths, masses, inertias, gravity[0], &c);

  // The first angle is already the absolute theta1, so no kPi is added here, unlike
  // inverseModelQuadLink, which forms it from q1.
  const double theta1 = angles[0], q2 = angles[1], q3 = angles[2], q4 = angles[3];
  const double qd[4] = {rates[0], rates[1], rates[2], rates[3]};
  const double tau[4] = {torques[0], torques[1], torques[2], torques[3]};
  const double d[4] = {damping[0], damping[1], damping[2], damping[3]};
  double negDamping[4];
  quadLinkNegatedDamping(d, negDamping);

  double n[4];
  quadLinkForward(theta1, q2, q3, q4, qd, tau, c, negDamping, qdd, n);
  quadLinkAddDamping(n, d, qd, h);
}
