// Mass matrix and bias vector of the planar four-link chain.
#pragma once

// state:    q1, qd1, q2, qd2, q3, qd3, q4, qd4 (8 values)
// lengths:  l1..l4, masses: m1..m4, inertias: I1..I4 about each centre of mass
// gravity:  g (only the first element is read)
// damping:  d1..d4 (viscous, per joint)
// M:        16 values written, column-major, exactly symmetric
// h:        4 values written, velocity-product, gravity and damping torques,
//           so that tau = M qdd + h
// Every input is read before any output is written.
void inverseModelQuadLink(const double* state, const double* lengths,
                          const double* masses, const double* inertias,
                          const double* gravity, const double* damping,
                          double* M, double* h);
