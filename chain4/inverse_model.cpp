// inverseModelQuadLink: the four-link mass matrix and bias vector of one
// JointState, as chain4_dynamics_terms returns them.
//
// Grouping: the rule of common/strict_arithmetic.h.
#include "chain4/chain4.h"
#include "chain4/terms.h"

using namespace chain4;

void inverseModelQuadLink(const double* state, const ChainParameters& p, double* M,
                          double* h) {
  ParameterProducts c;
  parameterProducts(p, &c);

  const double qd[4] = {state[1], state[3], state[5], state[7]};
  const double d[4] = {p.damping[0], p.damping[1], p.damping[2], p.damping[3]};

  MassMatrix m;
  double n[4];
  termsTheta1(common::kPi + state[0], state[2], state[4], state[6], qd, c, &m, n);

  M[0] = m.m11;  M[4] = m.m12;  M[8] = m.m13;   M[12] = m.m14;
  M[1] = m.m12;  M[5] = m.m22;  M[9] = m.m23;   M[13] = m.m24;
  M[2] = m.m13;  M[6] = m.m23;  M[10] = m.m33;  M[14] = m.m34;
  M[3] = m.m14;  M[7] = m.m24;  M[11] = m.m34;  M[15] = m.m44;

  addDamping(n, d, qd, h);
}
