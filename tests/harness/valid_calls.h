// One valid call of each module, declared once for the harness tests: the
// base of each module's bad-call table in its own test, and the call the
// input sweep (test_input_sweep.cpp) starts from.
#pragma once

#include <limits>
#include <vector>

#include "tests/harness/mex_harness.h"

// M, h = chain4_dynamics_terms(state, masses, lengths, inertias, g, damping):
// the worked example.
inline std::vector<Array> validChain4DynamicsTermsCall() {
  std::vector<Array> in;
  in.push_back(column({0.3, 1, 0.2, 2, 0.1, 3, -0.4, 4}));
  in.push_back(column({4, 3, 2, 1}));
  in.push_back(column({2, 2, 2, 2}));
  in.push_back(column({1, 2, 3, 4}));
  in.push_back(scalar(10));
  in.push_back(column({1, 2, 3, 4}));
  return in;
}

// chain4_rollout_many(states, torques, T, masses, lengths, inertias, g,
// damping, dt): three samples, two sub-steps in state mode.
inline std::vector<Array> validChain4RolloutManyCall() {
  std::vector<Array> in;
  in.push_back(realMatrix(8, 3, std::vector<double>(24, 0.5)));
  in.push_back(realMatrix(4, 3, std::vector<double>(12, 1)));
  in.push_back(scalar(2));
  in.push_back(row({4, 3, 2, 1}));
  in.push_back(row({2, 2, 2, 2}));
  in.push_back(row({1, 2, 3, 4}));
  in.push_back(scalar(10));
  in.push_back(row({1, 2, 3, 4}));
  in.push_back(scalar(1));
  return in;
}

// chain2_linearize(state, torques, masses, lengths, inertias, g, damping).
inline std::vector<Array> validChain2LinearizeCall() {
  std::vector<Array> in;
  in.push_back(column({0.3, 0.1, -0.2, 0.4}));
  in.push_back(column({1, 2}));
  in.push_back(row({1, 1}));
  in.push_back(row({1, 1}));
  in.push_back(column({0.1, 0.1}));
  in.push_back(scalar(9.81));
  in.push_back(row({0.1, 0.1}));
  return in;
}

// chain2_rollout(state, torques, T, masses, lengths, inertias, g, damping,
// dt, limits, gains): 30 sub-steps with both bands narrow enough to act.
inline std::vector<Array> validChain2RolloutCall() {
  std::vector<Array> in;
  in.push_back(column({-2.9, 0.6, 0.35, -0.4}));
  in.push_back(column({0.7, -0.3}));
  in.push_back(scalar(0.3));
  in.push_back(row({2.1, 0.9}));
  in.push_back(row({0.7, 1.3}));
  in.push_back(column({0.05, 0.03}));
  in.push_back(scalar(9.81));
  in.push_back(row({0.2, 0.15}));
  in.push_back(scalar(0.01));
  in.push_back(column({0.3, 0.2, 0.4, -0.1}));
  in.push_back(column({30, 0.7, 20, 0.4}));
  return in;
}

// [Y, Yd, Z] = attractor_rollout(y0, yd0, g, gd, alpha, beta, F, w, tau, dt,
// K): three dimensions over six time points; F has a fourth column, of
// NaNs, that is never read.
inline std::vector<Array> validAttractorRolloutCall() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Array> in;
  in.push_back(column({0.3, -1.7, 2.25}));
  in.push_back(column({0.1, 0.45, -0.6}));
  in.push_back(column({1.1, 0.7, -0.35}));
  in.push_back(column({2.3, -1.7, 0.61}));
  in.push_back(scalar(25.3));
  in.push_back(scalar(6.1));
  in.push_back(realMatrix(3, 4, {3.1, 0.4, -2.8, -2.2, 5.5, 0.6, 0.9, -1.3, 4.4, nan, nan, nan}));
  in.push_back(column({1.7, -0.9, 2.3}));
  in.push_back(scalar(1.1));
  in.push_back(scalar(0.021));
  in.push_back(scalar(6));
  return in;
}
