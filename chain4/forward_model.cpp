// forwardModelQuadLink: the self-contained four-link forward dynamics,
// forming the parameter products at every call.
//
// Grouping: the rule of common/strict_arithmetic.h.
#include "chain4/chain4.h"
#include "chain4/solve.h"

using namespace chain4;

void forwardModelQuadLink(const double* theta1Angles, const double* rates,
                          const double* torques, const ChainParameters& p, double* qdd,
                          double* h) {
  ParameterProducts c;
  parameterProducts(p, &c);

  const double theta1 = theta1Angles[0], q2 = theta1Angles[1], q3 = theta1Angles[2],
               q4 = theta1Angles[3];
  const double qd[4] = {rates[0], rates[1], rates[2], rates[3]};
  const double tau[4] = {torques[0], torques[1], torques[2], torques[3]};
  const double d[4] = {p.damping[0], p.damping[1], p.damping[2], p.damping[3]};
  double negDamping[4];
  negatedDamping(d, negDamping);

  double n[4];
  forwardTheta1(theta1, q2, q3, q4, qd, tau, c, negDamping, qdd, n);
  addDamping(n, d, qd, h);
}
