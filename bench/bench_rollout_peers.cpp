// bench_rollout_peers [--rounds R] [--samples N] [--sincos-args FILE] [--only NAME]
//
// chain4_rollout_many (the built .mexa64, called through the host harness)
// at N samples, 100 sub-steps of 1 ms, state mode, against peers measured
// in the same run, in interleaved rounds:
//   floor    the C library's sincos alone on the arguments the module
//            passed it (recorded by record_sincos into FILE), in call order;
//   scalar   the scalar rollout loop, compiled into this program;
//   lanes-avx2  the module's 4-lane path, compiled into this program,
//            where the module itself takes the 8-lane one (so that a
//            machine with AVX-512 also measures what AVX2-only CPUs run);
//   eigen    the same Euler loop on the inverse model and Eigen's
//            partial-pivot LU;
//   mujoco-forward  MuJoCo's mj_forward for the accelerations plus the
//            module's explicit Euler update;
//   mujoco-step     mj_step with MuJoCo's Euler integrator.
// A chain of dependent adds runs in the same rounds as the clock: the
// module's (and the 4-lane path's) cycles per sample-step are printed
// beside the arithmetic bound of the lane path (bench/lane_bound.h).
// Besides the timings it checks that the peers compute the same rollout and
// that MuJoCo's accelerations at the worked example agree with the
// module's.  Prints @row and @note lines for scripts/bench.sh.
// --only NAME runs one contender R times and prints nothing else (for
// profiling).
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench/chain4_lu_peer.h"
#include "bench/lane_bound.h"
#include "bench/rollout_inputs.h"
#include "bench/rounds.h"
#include "chain4/rollout_many.h"
#include "chain4/rollout_many_paths.h"
#include "common/exact_sincos.h"
#ifdef BENCH_HAVE_MUJOCO
#include "bench/mujoco_chain.h"
#endif

namespace {

using bench::Contender;
using bench::format;

const char kSection[] = "chain4_rollout_many, N = %d, nsteps = 100 (T = 0.1, dt = 0.001), state mode";

std::vector<double> readDoubles(const char* path) {
  std::vector<double> v;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return v;
  double buffer[4096];
  size_t got;
  while ((got = fread(buffer, sizeof(double), 4096, f)) > 0) v.insert(v.end(), buffer, buffer + got);
  fclose(f);
  return v;
}

// Largest |a - b| over the state part (offsets 0 to 7) and over the
// passive torques (8 to 11) of state-mode blocks, relative to the largest
// |b| of each part.
struct Difference {
  double state, torque;
};
Difference blockDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double ds = 0, dt = 0, ms = 0, mt = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const double d = fabs(a[i] - b[i]), m = fabs(b[i]);
    if (i % 12 < 8) {
      ds = fmax(ds, d);
      ms = fmax(ms, m);
    } else {
      dt = fmax(dt, d);
      mt = fmax(mt, m);
    }
  }
  return {ds / ms, dt / mt};
}


}  // namespace

int main(int argc, char** argv) {
  int rounds = 15, samples = 10000;
  const char* argsFile = nullptr;
  const char* only = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--rounds")) rounds = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--samples")) samples = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--sincos-args")) argsFile = argv[i + 1];
    else if (!strcmp(argv[i], "--only")) only = argv[i + 1];
    else {
      fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  char section[200];
  snprintf(section, sizeof section, kSection, samples);
  const int nsteps = bench::kSteps;
  const double sampleSteps = static_cast<double>(samples) * nsteps;
  const bench::Workload w = bench::makeWorkload(samples);
  const double* states = w.states.data();
  const double* torques = w.torques.data();
  using bench::kDamping;
  using bench::kDt;
  using bench::kGravity;
  using bench::kInertias;
  using bench::kLengths;
  using bench::kMasses;
  const double gravity[1] = {kGravity};
  const chain4::ChainParameters params = {kMasses, kLengths, kInertias, gravity, kDamping};

  std::vector<Contender> contenders;
  std::vector<std::string> notes;

  // The module, as the host loads and calls it.
  MexModule module("chain4_rollout_many");
  const std::vector<Array> inputs =
      bench::rolloutInputs(samples, states, torques, bench::kDuration, kDt);
  std::vector<double> moduleOut;
  contenders.push_back({"module", "chain4_rollout_many.mexa64 through the host harness", [&] {
                          const CallResult r = module.call(1, inputs);
                          if (r.raised || !r.outputs[0]) {
                            fprintf(stderr, "module raised %s\n", r.errorMessage.c_str());
                            exit(1);
                          }
                          if (moduleOut.empty()) moduleOut = valuesOf(r.outputs[0].get());
                        }, {}});

  // The floor: the module's own sincos arguments, in its call order.
  std::vector<double> args;
  if (argsFile != nullptr) args = readDoubles(argsFile);
  if (args.size() == 4 * static_cast<size_t>(sampleSteps)) {
    contenders.push_back({"floor", "libm sincos alone on the module's recorded arguments", [&] {
                            double sink[128];
                            const size_t n = args.size();
                            for (size_t i = 0; i < n; ++i)
                              sincos(args[i], &sink[2 * (i & 63)], &sink[2 * (i & 63) + 1]);
                            __asm__ volatile("" : : "r"(sink) : "memory");
                          }, {}});
  } else {
    notes.push_back(std::string("sincos floor skipped: no recording of ") +
                    std::to_string(4 * static_cast<size_t>(sampleSteps)) +
                    " arguments (run record_sincos first; scripts/bench.sh does)");
  }

  std::vector<double> scalarOut(12 * static_cast<size_t>(samples));
  contenders.push_back({"scalar", "the scalar rollout loop, compiled into the benchmark", [&] {
                          chain4::rolloutMany(samples, states, torques, nsteps, false, kDt,
                                              params, scalarOut.data());
                        }, {}});

  std::vector<double> avx2Out;
  if (chain4::fastestLanePath() != chain4::LanePath::avx2 &&
      chain4::lanePathRuns(chain4::LanePath::avx2)) {
    avx2Out.resize(12 * static_cast<size_t>(samples));
    contenders.push_back({"lanes-avx2", "the module's 4-lane (AVX2) path, compiled into the benchmark",
                          [&] {
                            chain4::rolloutMany(chain4::LanePath::avx2, samples, states, torques,
                                                nsteps, false, kDt, params, avx2Out.data());
                          }, {}});
  }

  std::vector<double> luOut(12 * static_cast<size_t>(samples));
  contenders.push_back({"eigen", "inverse model + Eigen partialPivLu, same Euler loop", [&] {
                          bench::luRollout(samples, states, torques, nsteps, kDt, params,
                                           luOut.data());
                        }, {}});

#ifdef BENCH_HAVE_MUJOCO
  // A small arena: mj_resetData clears all of it for every sample.
  bench::MujocoChain chain(kMasses, kLengths, kInertias, kGravity, kDamping, kDt, 2000);
  std::vector<double> mjForwardOut(12 * static_cast<size_t>(samples));
  std::vector<double> mjStepOut(12 * static_cast<size_t>(samples));
  if (chain.ok()) {
    contenders.push_back({"mujoco-forward", "MuJoCo 2.2 mj_forward + explicit Euler", [&] {
                            chain.forwardRollout(samples, states, torques, nsteps, kDt,
                                                 mjForwardOut.data());
                          }, {}});
    contenders.push_back({"mujoco-step", "MuJoCo 2.2 mj_step, its Euler integrator", [&] {
                            chain.stepRollout(samples, states, torques, nsteps,
                                              mjStepOut.data());
                          }, {}});
  } else {
    notes.push_back("MuJoCo peer skipped: " + chain.error());
  }
#else
  notes.push_back("MuJoCo peers skipped: MuJoCo (libmujoco-dev) was not found at configure time");
#endif

  // The clock, in the same rounds; no row of its own.
  if (bench::kClockMeasured && only == nullptr)
    contenders.push_back({"clock", "dependent adds", bench::dependentAdds, {}});

  if (only != nullptr) {
    for (Contender& c : contenders) {
      if (c.name != only) continue;
      for (int r = 0; r < rounds; ++r) c.run();
      return 0;
    }
    fprintf(stderr, "no contender %s\n", only);
    return 2;
  }

  bench::runRounds(contenders, rounds);

  if (!avx2Out.empty() && !moduleOut.empty()) {
    notes.push_back(memcmp(moduleOut.data(), avx2Out.data(), avx2Out.size() * sizeof(double)) == 0
                        ? "check: the 4-lane path's output is bit-identical to the module's"
                        : "CHECK FAILED: the 4-lane path differs from the module's output bits");
  }
  // Same rollout?  The scalar loop must match the module bit for bit
  // (the module's scalar path; a lane path gives the same bits).
  if (moduleOut.size() != scalarOut.size() ||
      memcmp(moduleOut.data(), scalarOut.data(), scalarOut.size() * sizeof(double)) != 0)
    notes.push_back("CHECK FAILED: the scalar loop differs from the module's output bits");
  else
    notes.push_back("check: the scalar loop's output is bit-identical to the module's");
  const Difference lu = blockDifference(luOut, moduleOut);
  notes.push_back(format("check: Eigen LU peer vs module, largest difference %.2g of the state "
                         "scale, %.2g of the passive-torque scale", lu.state, lu.torque));
#ifdef BENCH_HAVE_MUJOCO
  if (chain.ok()) {
    const Difference f = blockDifference(mjForwardOut, moduleOut);
    notes.push_back(format("check: MuJoCo mj_forward + explicit Euler vs module, largest "
                           "difference %.2g of the state scale, %.2g of the passive-torque scale",
                           f.state, f.torque));
    const Difference s = blockDifference(mjStepOut, moduleOut);
    notes.push_back(format("note: MuJoCo 2.2.2's Euler step is qvel += dt (M + dt diag(d))^-1 "
                           "(tau - h), damping implicit, then qpos += dt qvel with the new qvel; "
                           "vs the module: %.2g of the state scale, %.2g of the passive-torque "
                           "scale, a different integrator, not an error",
                           s.state, s.torque));
    {
      bench::MujocoChain defaults(kMasses, kLengths, kInertias, kGravity, kDamping, kDt, 0);
      char text[400];
      snprintf(text, sizeof text,
               "note: MuJoCo arena: a stack of %d mjtNums (at most %d in use) and a %d-byte "
               "buffer, cleared by mj_resetData for every sample; MuJoCo's defaults for this "
               "model: %d mjtNums and %d bytes", chain.stackSize(), chain.stackUse(),
               chain.bufferBytes(), defaults.ok() ? defaults.stackSize() : -1,
               defaults.ok() ? defaults.bufferBytes() : -1);
      notes.push_back(text);
    }
    // The worked example: the module's acceleration mode (T = 1, dt = 1)
    // against MuJoCo's qacc at the same state and torques.
    const double x[8] = {0.3, 1, 0.2, 2, 0.1, 3, -0.4, 4};
    const double tau[4] = {1, -1, 0.5, 0};
    const CallResult r = module.call(1, bench::rolloutInputs(1, x, tau, 1, 1));
    double mj[4];
    chain.accelerations(x, tau, mj);
    double worst = 0;
    const std::vector<double> ours = valuesOf(r.outputs[0].get());
    for (int k = 0; k < 4; ++k) worst = fmax(worst, fabs(mj[k] - ours[k]) / fabs(ours[k]));
    char text[400];
    snprintf(text, sizeof text,
             "%s: MuJoCo's accelerations at the worked example (%.6g, %.6g, %.6g, %.6g) vs the "
             "module's acceleration mode, largest relative difference %.2g (bound 1e-9)",
             worst <= 1e-9 ? "check" : "CHECK FAILED", mj[0], mj[1], mj[2], mj[3], worst);
    notes.push_back(text);
  }
#endif

  const Contender* mod = &contenders[0];
  const auto median = [&](const char* name) {
    for (const Contender& c : contenders)
      if (c.name == name) return bench::quantile(c.seconds, 0.5);
    return 0.0;
  };
  for (const Contender& c : contenders) {
    if (c.name == "clock") continue;
    const double ratio = bench::quantile(c.seconds, 0.5) / bench::quantile(mod->seconds, 0.5);
    std::string reading;
    if (c.name == "floor")
      reading = format("module %.2fx the floor", 1 / ratio);
    else if (c.name == "module")
      reading = "";
    else if (c.name == "scalar")
      reading = ratio >= 1 ? format("module %.2fx faster than the scalar loop", ratio)
                           : format("module %.2fx slower than the scalar loop", 1 / ratio);
    else if (c.name == "lanes-avx2") {
      // What an AVX2-only CPU runs, against the same run's peers.
      const double own = bench::quantile(c.seconds, 0.5);
      reading = format("module %.2fx faster", ratio);
      if (median("floor") > 0) reading += format("; the 4-lane path %.2fx the floor", own / median("floor"));
      if (median("mujoco-forward") > 0)
        reading += format(", %.1fx faster than mujoco-forward", median("mujoco-forward") / own);
    } else
      reading = format("module %.1fx faster", ratio);
    bench::printRow(section, c, mod, "ns per sample-step", sampleSteps * 1e-9, reading);
  }
  // Cycles per sample-step against the arithmetic bound of the lane path.
  const double clockSeconds = median("clock");
  const exact_sincos::Variant variant = exact_sincos::chosenVariant();
  const auto cyclesNote = [&](const char* who, double seconds, chain4::LanePath path) {
    const int W = path == chain4::LanePath::avx512 ? 8 : path == chain4::LanePath::avx2 ? 4 : 1;
    if (clockSeconds <= 0 || W == 1) return;
    const double hz = bench::kClockAdds / clockSeconds;
    const double cycles = seconds / sampleSteps * hz;
    const std::string text =
        std::string("cycles: ") + who +
        format(" %.1f cycles per sample-step at %.2f GHz (a dependent-add chain in the same rounds)",
               cycles, hz * 1e-9);
    if (args.size() != 4 * static_cast<size_t>(sampleSteps) ||
        variant == exact_sincos::Variant::library) {
      notes.push_back(text + "; no arithmetic bound (no recorded arguments, or the sine/cosine is "
                             "the library's)");
      return;
    }
    // The 8-lane sine/cosine runs both of SIN's ways, the 4-lane one skips
    // a way no lane needs (the ops headers of common/).
    const bench::LaneBound b = bench::laneBound(args, samples, nsteps, W, W == 4,
                                                variant == exact_sincos::Variant::fma);
    char bound[600];
    snprintf(bound, sizeof bound,
             "; the %s lane path's arithmetic bound %.1f cycles: per group sub-step of %d "
             "samples the chain's %ld multiplies, %ld adds and %ld divisions and the exact "
             "sine/cosine's %.1f multiply-pipe and %.1f add-pipe operations (%s variant, on "
             "the rollout's own arguments), on two multiply and two add pipes: %.2fx the bound",
             chain4::lanePathName(path), b.cycles, W, b.chain.multiplies, b.chain.adds,
             b.chain.divisions, b.sinCos.multiply, b.sinCos.add,
             exact_sincos::variantName(variant), cycles / b.cycles);
    notes.push_back(text + bound);
  };
  cyclesNote("module", median("module"), chain4::fastestLanePath());
  if (median("lanes-avx2") > 0) cyclesNote("the 4-lane path", median("lanes-avx2"), chain4::LanePath::avx2);

  for (const std::string& n : notes) bench::printNote(section, n);
  return 0;
}
