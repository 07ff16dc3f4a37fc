// [out, threads, sincos] = chain4_rollout_threads(states, torques, T, masses, lengths,
//                                                 inertias, g, damping, dt, threads)
//
// chain4_rollout_many's batch on several threads of this call, with the
// bytes of one chain4_rollout_many call.  threads omitted or []: the CPUs
// this process may use.  The second output is the number of threads the
// call ran (never more than its lane groups); the third what decides the
// bits of sines and cosines in this process: the exact sine/cosine's
// variant (1 fma, 2 baseline, 3 the library's own call) and the C library's
// version, major and minor (0 0 when not glibc).  Only this thread touches
// the host: the others only compute, and every one is joined before the
// call returns or raises.

#include <stdio.h>
#include <unistd.h>

#include "chain4/rollout_many_plan.h"
#include "common/exact_sincos.h"
#include "chain4/rollout_many_threads.h"
#include "platform/host_cpus.h"
#include "platform/host_interrupt.h"
#include "platform/host_memory.h"
#include "platform/mex_args.h"

enum { kStates, kTorques, kT, kMasses, kLengths, kInertias, kG, kDamping, kDt, kThreads };
static const char* const kInputs[] = {"states",   "torques", "T",       "masses", "lengths",
                                      "inertias", "g",       "damping", "dt",     "threads"};

// The variant and the C library's version, for the third output.
static void sincosBuild(double* report) {
  const exact_sincos::Variant v = exact_sincos::chosenVariant();
  report[0] = v == exact_sincos::Variant::fma ? 1 : v == exact_sincos::Variant::baseline ? 2 : 3;
  report[1] = report[2] = 0;
#ifdef _CS_GNU_LIBC_VERSION
  char text[64];
  int major = 0, minor = 0;
  if (confstr(_CS_GNU_LIBC_VERSION, text, sizeof text) > 0 &&
      sscanf(text, "glibc %d.%d", &major, &minor) == 2) {
    report[1] = major;
    report[2] = minor;
  }
#endif
}

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const platform::GatewayCall call("chain4_rollout_threads", kInputs, nlhs, nrhs, prhs);
  call.checkCounts(3, kThreads);
  call.requireReal(kStates);
  const size_t samples =
      call.columns(kStates, chain4::kMaxSamples,
                   "one per sample; 12 output values per sample must fit a 32-bit index");
  const double* states = call.realPerColumn(kStates, 8, kStates);
  const double* torques = call.realPerColumn(kTorques, 4, kStates);
  const double T = call.scalar(kT);
  chain4::ChainParameters p;
  p.masses = call.real(kMasses, 4);
  p.lengths = call.real(kLengths, 4);
  p.inertias = call.real(kInertias, 4);
  p.gravity = call.real(kG, 1);
  p.damping = call.real(kDamping, 4);
  const double dt = call.scalar(kDt);
  int threads;
  if (nrhs <= kThreads || mxGetNumberOfElements(prhs[kThreads]) == 0) {
    threads = platform::usableCpus();
    if (threads > chain4::kMaxRolloutThreads) threads = chain4::kMaxRolloutThreads;
  } else {
    const double w = call.scalar(kThreads);
    if (!(w >= 1 && w <= chain4::kMaxRolloutThreads && w == static_cast<int>(w))) {
      platform::raiseError(call.module, "threadCount",
                           "Input %d (threads) must be a whole number from 1 to %d, or [] for "
                           "the CPUs this process may use; got %.17g.",
                           call.position(kThreads), chain4::kMaxRolloutThreads, w);
    }
    threads = static_cast<int>(w);
  }
  call.warnUnlessRows(kStates, 8, "stateRows");
  call.warnUnlessRows(kTorques, 4, "torqueRows");

  chain4::RolloutManyPlan plan =
      chain4::planRolloutMany(samples, mxGetNumberOfElements(prhs[kStates]),
                              mxGetNumberOfElements(prhs[kTorques]), T, dt);
  const chain4::LanePath path = chain4::fastestLanePath();
  const int ranges = chain4::rolloutRangeCount(path, plan.samples, plan.nsteps, threads);
  // What the call adds: its output (and the host's copy of it) and the
  // stacks of the threads it starts; the inputs are held already.
  plan.workingSet.scratchBytes =
      common::bytesTimes(static_cast<size_t>(ranges - 1), chain4::kRolloutThreadStackBytes);
  platform::requireWorkingSetFits(
      call.module, plan.workingSet,
      "The call for N = %d samples (the columns of input %d, %s) on %d threads, with its %d "
      "output values,",
      plan.samples, call.position(kStates), kInputs[kStates], ranges, plan.outputValues);

  platform::warnUnlessSubsteps(
      call.module, T, dt, plan.nsteps,
      plan.accelerationMode ? "every acceleration is NaN"
                            : "each sample's start state comes back, its q1 through pi + q1 and "
                              "back (not always the same bits), with NaN passive torques");

  plhs[0] = platform::createUninitializedRealMatrix(plan.outputValues, 1);
  if (nlhs > 1) {
    plhs[1] = platform::createUninitializedRealMatrix(1, 1);
    mxGetPr(plhs[1])[0] = ranges;
  }
  if (nlhs > 2) {
    plhs[2] = platform::createUninitializedRealMatrix(1, 3);
    sincosBuild(mxGetPr(plhs[2]));
  }
  if (!chain4::rolloutManyThreads(path, threads, plan.samples, states, torques, plan.nsteps,
                                  plan.accelerationMode, dt, p, mxGetPr(plhs[0]),
                                  platform::hostInterruptPoll())) {
    platform::raiseInterrupted(call.module);
  }
}
