// bench_linearize_mujoco [--rounds R] [--samples N]
//
// The four-link linearization (chain4/linearize.h) at N samples against
// MuJoCo's mjd_transitionFD on the same chain, per sample, in interleaved
// rounds, all on one thread:
//   linearize         the loop on the lane path the modules take here;
//   linearize-scalar  the same loop's scalar path;
//   mujoco-fd         mjd_transitionFD, centred differences of step 1e-5,
//                     one sample after another on one mjData.
// Both make 25 evaluations per sample (the point, then a plus and a minus
// point for each of 8 state components and 4 torques), but not of the same
// thing: ours are the accelerations, so A (4 x 8) and B (4 x 4) are the
// derivatives of qdd, the continuous dynamics; MuJoCo's are mj_step, so its
// A (8 x 8) and B (8 x 4) are those of the next state of one Euler step of
// dt = 1 ms, with the damping implicit.  The check compares MuJoCo's
// velocity rows, less the identity and over dt, with ours: they agree to
// O(dt).  Prints @row and @note lines for scripts/bench.sh.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench/rounds.h"
#include "bench/rollout_workload.h"
#include "chain4/chain4.h"
#include "chain4/linearize.h"
#include "chain4/linearize_step.h"
#include "chain4/rollout_many_paths.h"
#ifdef BENCH_HAVE_MUJOCO
#include "bench/mujoco_chain.h"
#endif

using bench::Contender;
using bench::format;

int main(int argc, char** argv) {
  int rounds = 15, samples = 10000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--rounds")) rounds = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--samples")) samples = atoi(argv[i + 1]);
    else {
      fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  char section[300];
  snprintf(section, sizeof section,
           "chain4 linearization, N = %d, one thread: qdd and its central differences "
           "against MuJoCo's mjd_transitionFD",
           samples);
  const bench::Workload w = bench::makeWorkload(samples);
  const double* states = w.states.data();
  const double* torques = w.torques.data();
  const double gravity[1] = {bench::kGravity};
  const chain4::ChainParameters params = {bench::kMasses, bench::kLengths, bench::kInertias,
                                          gravity, bench::kDamping};
  const size_t n = static_cast<size_t>(samples);
  const chain4::LanePath path = chain4::fastestLanePath();

  std::vector<Contender> contenders;
  std::vector<std::string> notes;
  std::vector<double> qdd(4 * n), A(32 * n), B(16 * n);
  contenders.push_back(
      {"linearize", std::string("chain4::linearize on the ") + chain4::lanePathName(path) +
                        " lane path (qdd, A 4 x 8, B 4 x 4)",
       [&] { chain4::linearize(path, samples, states, torques, params, qdd.data(), A.data(), B.data()); },
       {}});
  std::vector<double> qddScalar(4 * n), AScalar(32 * n), BScalar(16 * n);
  contenders.push_back({"linearize-scalar", "chain4::linearize, the scalar loop", [&] {
                          chain4::linearize(samples, states, torques, params, qddScalar.data(),
                                            AScalar.data(), BScalar.data());
                        }, {}});

#ifdef BENCH_HAVE_MUJOCO
  bench::MujocoChain chain(bench::kMasses, bench::kLengths, bench::kInertias, bench::kGravity,
                           bench::kDamping, bench::kDt, 2000, true);
  std::vector<double> mjA(64 * n), mjB(32 * n);
  if (chain.ok()) {
    contenders.push_back({"mujoco-fd",
                          "MuJoCo 2.2 mjd_transitionFD, centred, eps 1e-5 (A 8 x 8, B 8 x 4 of one "
                          "mj_step)",
                          [&] {
                            for (size_t j = 0; j < n; ++j)
                              chain.transitionDerivatives(states + 8 * j, torques + 4 * j,
                                                          chain4::kDifferenceStep, true,
                                                          &mjA[64 * j], &mjB[32 * j]);
                          }, {}});
  } else {
    notes.push_back("MuJoCo peer skipped: " + chain.error());
  }
#else
  notes.push_back("MuJoCo peer skipped: MuJoCo (libmujoco-dev) was not found at configure time");
#endif

  bench::runRounds(contenders, rounds);

  notes.push_back(memcmp(qdd.data(), qddScalar.data(), qdd.size() * sizeof(double)) == 0 &&
                          memcmp(A.data(), AScalar.data(), A.size() * sizeof(double)) == 0 &&
                          memcmp(B.data(), BScalar.data(), B.size() * sizeof(double)) == 0
                      ? "check: the lane path's qdd, A and B are bit-identical to the scalar loop's"
                      : "CHECK FAILED: the lane path's results differ from the scalar loop's bits");
#ifdef BENCH_HAVE_MUJOCO
  if (chain.ok()) {
    // MuJoCo's velocity rows: qvel' = qvel + dt (M + dt D)^-1 (tau - h), so
    // (row - identity) / dt is our qdd's derivative up to O(dt).  Its state
    // columns are (dq1 .. dq4, qvel1 .. qvel4); ours interleave them.
    const double dt = bench::kDt;
    double worstA = 0, scaleA = 0, worstB = 0, scaleB = 0;
    for (size_t j = 0; j < n; ++j) {
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 8; ++c) {
          const int ours = c % 2 == 0 ? c / 2 : 4 + c / 2;  // MuJoCo's column of our k
          const double identity = ours == 4 + r ? 1 : 0;
          const double theirs = (mjA[64 * j + 8 * (4 + r) + ours] - identity) / dt;
          const double mine = A[32 * j + 4 * c + r];
          worstA = fmax(worstA, fabs(theirs - mine));
          scaleA = fmax(scaleA, fabs(mine));
        }
        for (int c = 0; c < 4; ++c) {
          const double theirs = mjB[32 * j + 4 * (4 + r) + c] / dt;
          const double mine = B[16 * j + 4 * c + r];
          worstB = fmax(worstB, fabs(theirs - mine));
          scaleB = fmax(scaleB, fabs(mine));
        }
      }
    }
    notes.push_back(format("compared: per sample ours gives the continuous dqdd/dx (4 x 8) and "
                           "dqdd/dtau (4 x 4); MuJoCo the discrete next-state derivatives of one "
                           "mj_step of dt = %g s (8 x 8, 8 x 4), both from 25 evaluations",
                           dt));
    // The gap shrinks in proportion to dt; 10 dt bounds it with room.
    const bool close = worstA / scaleA <= 10 * dt && worstB / scaleB <= 10 * dt;
    notes.push_back(std::string(close ? "check" : "CHECK FAILED") +
                    format(": MuJoCo's velocity rows (less the identity, over dt) vs ours, "
                           "largest difference %.2g of the A scale and %.2g of the B scale",
                           worstA / scaleA, worstB / scaleB) +
                    format(" (bound 10 dt = %.2g; O(dt): MuJoCo's Euler step takes the damping "
                           "implicitly)", 10 * dt));
  }
#endif

  const Contender* mod = &contenders[0];
  for (const Contender& c : contenders) {
    const double ratio = bench::quantile(c.seconds, 0.5) / bench::quantile(mod->seconds, 0.5);
    std::string reading;
    if (&c != mod)
      reading = ratio >= 1 ? format("linearize %.2fx faster", ratio)
                           : format("linearize %.2fx slower", 1 / ratio);
    bench::printRow(section, c, mod, "us per sample", static_cast<double>(samples) * 1e-6,
                    reading);
  }
  for (const std::string& t : notes) bench::printNote(section, t);
  return 0;
}
