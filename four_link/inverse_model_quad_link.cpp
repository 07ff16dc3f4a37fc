/*
 * Evaluates the four-link chain's mass matrix and bias vector at one state, unpacking the ten
 * distinct matrix entries into a full array.
 */
#include "four_link/inverse_model_quad_link.h"

#include "four_link/quad_link_terms.h"

using namespace four_link;

void inverseModelQuadLink(const double* state, const double* lengths,
                          const double* masses, const double* inertias,
                          const double* gravity, const double* damping,
                          double* M, double* h) {
  QuadLinkConstants c;
  quadLinkConstants(lengths, masses, inertias, gravity[0], &c);

  const double qd[4] = {state[1], state[3], state[5], state[7]};
  const double d[4] = {damping[0], damping[1], damping[2], damping[3]};

  QuadLinkMassMatrix m;
  double n[4];
  quadLinkTerms(kPi + state[0], state[2], state[4], state[6], qd, c, &m, n);

  // Column-major: zero-based row r, column c goes to M[r + 4 * c], so m12 fills both M[4] and M[1]
  // and the symmetry is exact.
  M[0] = m.m11;  M[4] = m.m12;  M[8] = m.m13;   M[12] = m.m14;
  M[1] = m.m12;  M[5] = m.m22;  M[9] = m.m23;   M[13] = m.m24;
  M[2] = m.m13;  M[6] = m.m23;  M[10] = m.m33;  M[14] = m.m34;
  M[3] = m.m14;  M[7] = m.m24;  M[11] = m.m34;  M[15] = m.m44;

  quadLinkAddDamping(n, d, qd, h);
}
