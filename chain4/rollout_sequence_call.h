// The call of chain4_rollout_sequence, for any host:
//   [trajectory, accelerations] = chain4_rollout_sequence(states, torques, Tinterval, masses,
//                                                         lengths, inertias, g, damping, dt,
//                                                         threads)
// Rolls N four-link chains (the columns of the 8 x N states) through H
// intervals of round(Tinterval / dt) sub-steps each, sample n's torques of
// interval h at torques(:, h, n) (4 x H x N) held over it
// (chain4/rollout_sequence.h).  trajectory (8 x H x N) is the state at the
// end of every interval; accelerations (4 x H x N, made only when asked
// for) those of every interval's last sub-step.  The shapes never depend
// on Tinterval.  threads left out or []: the CPUs this process may use.
#pragma once

#include "chain4/chain4.h"
#include "chain4/rollout_many_paths.h"
#include "chain4/rollout_many_threads.h"
#include "chain4/rollout_sequence_plan.h"
#include "chain4/rollout_threads_call.h"
#include "common/call_contract.h"

namespace chain4 {

struct RolloutSequenceCall {
  static constexpr const char* kModule = "chain4_rollout_sequence";
  enum Slot {
    kStates, kTorques, kT, kMasses, kLengths, kInertias, kG, kDamping, kDt, kThreads, kSlots
  };
  static constexpr const char* const kInputs[kSlots] = {
      "states", "torques", "Tinterval", "masses", "lengths", "inertias",
      "g",      "damping", "dt",        "threads"};
  static constexpr const char* const kOutputs[] = {"trajectory", "accelerations", nullptr};
  static constexpr const char* const kWarnings[] = {"stateRows", "noSubsteps", nullptr};
  static constexpr int kOptionalInputs = 1;  // threads

  struct Checked {
    const double* states;
    const double* torques;
    double T, dt;
    ChainParameters p;
    RolloutSequencePlan plan;
    LanePath path;
    int threads;  // asked for, or the usable CPUs
    int ranges;   // the threads the call runs
  };

  // trajectory 8 x H x N, accelerations 4 x H x N.
  static contract::Shape outputShape(const RolloutSequencePlan& plan, int k) {
    return {k == 0 ? size_t{8} : size_t{4}, static_cast<size_t>(plan.intervals),
            static_cast<size_t>(plan.samples)};
  }

  // H from the torques' extents: 4 x H x N, N the states' columns (the
  // extents after the second multiply up to N, so a 4 x H matrix serves
  // one sample).
  static bool torqueIntervals(const contract::Call& call, int samples, int* intervals) {
    contract::ShapeFacts facts;
    call.host.shape(call.in[kTorques].handle, &facts);
    const size_t rows = facts.count > 0 ? facts.extents[0] : 0;
    const size_t H = facts.count > 1 ? facts.extents[1] : 1;
    size_t trailing = 1;
    for (size_t k = 2; k < facts.count && k < contract::ShapeFacts::kShown; ++k)
      trailing *= facts.extents[k];
    char text[200];
    if (H == 0) {
      call.shapeText(kTorques, text, sizeof text);
      return call.fail("noIntervals",
                       "Input %d (torques) must be 4 x H x N with at least one interval "
                       "(H >= 1); got a %s array.",
                       call.position(kTorques), text);
    }
    if (rows != 4 || trailing != static_cast<size_t>(samples) ||
        facts.count > contract::ShapeFacts::kShown) {
      call.shapeText(kTorques, text, sizeof text);
      return call.fail("torqueShape",
                       "Input %d (torques) must be 4 x H x N: 4 torques for each of H intervals "
                       "and each of the N = %d samples (the columns of input %d, states); got a "
                       "%s array.",
                       call.position(kTorques), samples, call.position(kStates), text);
    }
    if (H > kMaxSequenceIntervals) {
      return call.fail("tooLarge", "Input %d (torques) may have at most %zu intervals; got %zu.",
                       call.position(kTorques), kMaxSequenceIntervals, H);
    }
    *intervals = static_cast<int>(H);
    return true;
  }

  static bool check(const contract::Call& call, Checked* c) {
    int samples = 0, intervals = 0;
    if (!(call.checkCounts(2, kThreads) &&
          readSampleCount(call, kStates, kMaxSequenceSamples, &samples))) {
      return false;
    }
    if (!(call.realPerColumn(kStates, 8, kStates, &c->states) && call.requireReal(kTorques) &&
          torqueIntervals(call, samples, &intervals) &&
          call.real(kTorques,
                    common::bytesTimes(4 * static_cast<size_t>(intervals),
                                       static_cast<size_t>(samples)),
                    &c->torques) &&
          call.scalar(kT, &c->T) && call.real(kMasses, 4, &c->p.masses) &&
          call.real(kLengths, 4, &c->p.lengths) && call.real(kInertias, 4, &c->p.inertias) &&
          call.real(kG, 1, &c->p.gravity) && call.real(kDamping, 4, &c->p.damping) &&
          call.scalar(kDt, &c->dt) && readThreadCount(call, kThreads, &c->threads))) {
      return false;
    }
    call.warnUnlessRows(kStates, 8, "stateRows",
                        "To roll on from the end of a result X, pass X(:, end, :).");

    c->plan = planRolloutSequence(static_cast<size_t>(samples), static_cast<size_t>(intervals),
                                  call.in[kStates].elements, call.in[kTorques].elements, c->T,
                                  c->dt, call.nlhs > 1);
    c->path = fastestLanePath();
    c->ranges = rangeCount(c->path, c->plan.samples,
                           sequenceUnitsPerSample(c->plan.intervals, c->plan.nsteps), c->threads);
    // What the call adds: its outputs (and the host's copies of them) and
    // the stacks of the threads it starts; the inputs are held already.
    c->plan.workingSet.scratchBytes = threadStackBytes(c->ranges);
    if (!call.workingSetFits(c->plan.workingSet,
                             "The call for N = %d samples (the columns of input %d, %s) of H = "
                             "%d intervals on %d threads, with its %zu output values,",
                             c->plan.samples, call.position(kStates), kInputs[kStates],
                             c->plan.intervals, c->ranges,
                             common::bytesPlus(c->plan.trajectoryValues,
                                               c->plan.accelerationValues))) {
      return false;
    }
    call.warnUnlessSubsteps(c->T, c->dt, c->plan.nsteps,
                            "every interval holds the sample's start state, its q1 through "
                            "pi + q1 and back (not always the same bits), with NaN "
                            "accelerations");
    return true;
  }
};

}  // namespace chain4
