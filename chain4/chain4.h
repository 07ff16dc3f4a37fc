// The planar four-link chain: its parameters and its two model functions,
// for the chain4_* gateways, the tests and the benchmarks.  The inline
// kernels the rollout loop uses sit in chain4/terms.h and chain4/solve.h,
// the batch rollout loop in chain4/rollout_many.h.
//
// States are JointStates, interleaved per joint: q1, qd1, q2, qd2, q3, qd3,
// q4, qd4.  Inside, theta1 = pi + q1 is the absolute angle of link 1 from
// the direction gravity pulls; every function that takes theta1 in place of
// q1 says so in its name (the kernels' "Theta1") or its first parameter
// (forwardModelQuadLink's theta1Angles).
#pragma once

#include "common/strict_arithmetic.h"

namespace chain4 {

// Physical parameters of the chain, pointers to the caller's arrays (four
// values each; g as a pointer of which only the first element is read).
// Links are uniform rods: the centre of mass of link k lies at r_k = l_k / 2
// from joint k; inertias are about it.
struct ChainParameters {
  const double* masses;    // m1..m4
  const double* lengths;   // l1..l4
  const double* inertias;  // I1..I4
  const double* gravity;   // g: only gravity[0] is read
  const double* damping;   // d1..d4, viscous, per joint
};

}  // namespace chain4

// Mass matrix and bias vector (the dynamics terms) of one state.
// state:  q1, qd1, q2, qd2, q3, qd3, q4, qd4 (8 values)
// M:      16 values written, column-major, exactly symmetric
// h:      4 values written, velocity-product, gravity and damping torques,
//         so that tau = M qdd + h
// Every input is read before any output is written.
void inverseModelQuadLink(const double* state, const chain4::ChainParameters& p, double* M,
                          double* h);

// Forward dynamics of one state: the accelerations qdd solving
// M qdd = tau - h, and the bias vector h of the state.  The one entry that
// takes theta1 itself (the design fixes this signature): the caller forms
// and carries theta1 = pi + q1 and nothing is added to the first angle.
// theta1Angles: theta1, q2, q3, q4;  rates: qd1..qd4;  torques: tau1..tau4
// qdd:     4 values written;  h: 4 values written, bit for bit as
//          inverseModelQuadLink gives it at q1 = theta1 - pi.
// Every input is read before any output is written.
void forwardModelQuadLink(const double* theta1Angles, const double* rates,
                          const double* torques, const chain4::ChainParameters& p, double* qdd,
                          double* h);
