// Independent reference for the four-link chain model tests, in long
// double, built from the kinematics of the links' centres of mass rather
// than from the closed forms: M = sum_k m_k J_k' J_k + I_k Jw_k' Jw_k and
// n = sum_k m_k J_k' (Jdot_k qd) + dV/dq.
#pragma once

#include <cmath>

struct RigidBodyReference {
  long double M[4][4];
  long double n[4];  // bias without damping
};

// theta: absolute first-link angle; q2..q4 relative; qd: joint rates.
inline RigidBodyReference rigidBodyReference(long double theta1, long double q2,
                                           long double q3, long double q4,
                                           const long double qd[4],
                                           const double* l, const double* m,
                                           const double* I, double g) {
  const long double th[4] = {theta1, theta1 + q2, theta1 + q2 + q3,
                             theta1 + q2 + q3 + q4};
  const long double w[4] = {qd[0], qd[0] + qd[1], qd[0] + qd[1] + qd[2],
                            qd[0] + qd[1] + qd[2] + qd[3]};
  RigidBodyReference ref{};
  for (int k = 0; k < 4; ++k) {
    // Link direction u = (sin, -cos) (gravity pulls along -y); du/dtheta =
    // (cos, sin).  Centre of mass of link k: sum_{j<k} l_j u_j + r_k u_k.
    long double J[2][4] = {};
    long double acc[2] = {};  // Jdot qd: centripetal part of the acceleration
    for (int j = 0; j <= k; ++j) {
      const long double arm = (j < k) ? l[j] : 0.5L * l[k];
      for (int i = 0; i <= j; ++i) {
        J[0][i] += arm * std::cos(th[j]);
        J[1][i] += arm * std::sin(th[j]);
      }
      acc[0] -= arm * w[j] * w[j] * std::sin(th[j]);
      acc[1] += arm * w[j] * w[j] * std::cos(th[j]);
    }
    for (int i = 0; i < 4; ++i) {
      for (int c = 0; c < 4; ++c) {
        const long double rot = (i <= k && c <= k) ? I[k] : 0.0L;
        ref.M[i][c] += m[k] * (J[0][i] * J[0][c] + J[1][i] * J[1][c]) + rot;
      }
      ref.n[i] += m[k] * (J[0][i] * acc[0] + J[1][i] * acc[1]);
      ref.n[i] += m[k] * g * J[1][i];  // dV/dq_i, V = g sum m_k y_k
    }
  }
  return ref;
}
