// Run-time choice of the lane path, from the table of instruction-set
// paths.  Compiled for the baseline: it only reads the CPU's features and
// calls the lane sources that it runs.
#include "chain4/rollout_many_paths.h"

#include "chain4/linearize.h"
#include "chain4/rollout_many.h"
#include "chain4/rollout_sequence.h"
#include "chain4/rollout_many_lane_entries.h"
#include "chain4/rollout_many_plan.h"
#include "common/exact_sincos.h"

namespace chain4 {

namespace {

// One instruction-set path: what the CPU must run, and the lane source's
// entry (none for the scalar loop).  Off x86-64 a lane path never runs.
struct LaneIsa {
  LanePath id;
  const char* name;
  int width;  // samples per lane group
  bool (*runsHere)();
  lanes::LaneEntry entry;
  lanes::LinearizeEntry linearizeEntry;
};

#if CHAIN_X86_64
#define CHAIN4_LANE_ISA(id, width, runs, entry, linearizeEntry)                             \
  {LanePath::id, #id, width, []() -> bool { __builtin_cpu_init(); return runs; }, lanes::entry, \
   lanes::linearizeEntry}
#else
#define CHAIN4_LANE_ISA(id, width, runs, entry, linearizeEntry) \
  {LanePath::id, #id, width, []() -> bool { return false; }, nullptr, nullptr}
#endif

// The fastest first.
const LaneIsa kLaneIsas[] = {
    CHAIN4_LANE_ISA(avx512, 8,
                    __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"),
                    rolloutGroupsAvx512, linearizeGroupsAvx512),
    CHAIN4_LANE_ISA(avx2, 4, __builtin_cpu_supports("avx2"), rolloutGroupsAvx2,
                    linearizeGroupsAvx2),
    {LanePath::scalar, "scalar", 1, [] { return true; }, nullptr, nullptr},
};

#undef CHAIN4_LANE_ISA

const LaneIsa& laneIsa(LanePath path) {
  for (const LaneIsa& isa : kLaneIsas)
    if (isa.id == path) return isa;
  return kLaneIsas[sizeof kLaneIsas / sizeof kLaneIsas[0] - 1];
}

}  // namespace

bool lanePathRuns(LanePath path) { return laneIsa(path).runsHere(); }

LanePath fastestLanePath() {
  for (const LaneIsa& isa : kLaneIsas)
    if (isa.runsHere()) return isa.id;
  return LanePath::scalar;
}

const char* lanePathName(LanePath path) { return laneIsa(path).name; }

// Whether any of the `count` values at v is a NaN.
static bool holdsNan(const double* v, int count) {
  bool nan = false;
  for (int k = 0; k < count; ++k) nan |= v[k] != v[k];
  return nan;
}

// Whether any result of `sample` in `column`, `count` values an interval,
// is a NaN.
static bool holdsNan(const ResultColumn& column, int count, int sample, int intervals) {
  if (!column.at) return false;
  for (int i = 0; i < intervals; ++i)
    if (holdsNan(column.of(sample, i), count)) return true;
  return false;
}

// rolloutIntervals of chain4/rollout_many.h on `path`, with the fallbacks
// and the one count of work that rolloutMany(path, ...) describes.  The
// scalar loop is `scalar`, called as scalar(first, count, budget) for
// samples first .. first + count - 1: rolloutMany's own loop for its
// samples, rolloutIntervals for a sequence's.
template <typename ScalarLoop>
static bool rolloutOnPath(LanePath path, int samples, const double* states,
                          const double* torques, long torquesPerSample, int intervals,
                          int nsteps, double dt, const ChainParameters& p,
                          const RolloutResults& out, common::InterruptPoll interrupted,
                          ScalarLoop scalar) {
  const LaneIsa& isa = laneIsa(lanePathRuns(path) ? path : LanePath::scalar);
  const int width = isa.width;
  // Without a sub-step there is nothing to advance in lanes.
  const int groups = width > 1 && samples > 0 && nsteps > 0 ? samples / width : 0;
  // One count of work for the lanes and the scalar loop alike.
  common::InterruptBudget budget(interrupted);
  if (groups > 0) {
    // The same parameter-only quantities as the scalar loop forms.
    double r[4], negDamping[4];
    linkCentres(p, r);
    negatedDamping(p.damping, negDamping);
    ParameterProducts c;
    parameterProductsFromCentres(p, r, &c);
    // The lanes' sines and cosines, chosen once for the call (the rounding
    // mode is read here): the library's bits, W lanes at a time.
    const lanes::LaneSinCos sinCos =
        width == 8 ? exact_sincos::sincosLanes8() : exact_sincos::sincosLanes4();
    const bool finished = isa.entry(sinCos, groups, states, torques, torquesPerSample,
                                    intervals, nsteps, dt, c, negDamping, out, budget);
    if (!finished) return false;
    // Every value that is not a NaN has the scalar loop's bits already.  A
    // NaN's sign and payload, though, come from whichever operand the
    // instruction takes first when two NaNs meet, and the compiler orders
    // the operands of a commutative operation as it likes, in scalar and
    // lane code alike; so a sample whose results hold a NaN is rolled again
    // by the scalar loop itself.
    for (int j = 0; j < groups * width; ++j)
      if ((holdsNan(out.states, 8, j, intervals) || holdsNan(out.passive, 4, j, intervals) ||
           holdsNan(out.accelerations, 4, j, intervals)) &&
          !scalar(j, 1, budget))
        return false;
  }
  const int done = groups * width;
  return scalar(done, samples - done, budget);
}

bool rolloutMany(LanePath path, int samples, const double* states, const double* torques,
                 int nsteps, bool accelerationMode, double dt, const ChainParameters& p,
                 double* out, common::InterruptPoll interrupted) {
  const int block = rolloutBlockValues(accelerationMode);
  return rolloutOnPath(path, samples, states, torques, 4, 1, nsteps, dt, p,
                       rolloutManyBlocks(accelerationMode, out), interrupted,
                       [&](int first, int count, common::InterruptBudget& budget) {
                         return rolloutMany(count, states + 8 * first, torques + 4 * first,
                                            nsteps, accelerationMode, dt, p,
                                            out + block * first, budget);
                       });
}

bool rolloutSequence(LanePath path, int samples, const double* states, const double* torques,
                     int intervals, int nsteps, double dt, const ChainParameters& p,
                     double* trajectory, double* accelerations,
                     common::InterruptPoll interrupted) {
  const long torquesPerSample = 4L * intervals;
  const RolloutResults out = rolloutSequenceResults(intervals, trajectory, accelerations);
  return rolloutOnPath(path, samples, states, torques, torquesPerSample, intervals, nsteps, dt,
                       p, out, interrupted,
                       [&](int first, int count, common::InterruptBudget& budget) {
                         return rolloutIntervals(count, states + 8 * static_cast<long>(first),
                                                 torques + first * torquesPerSample,
                                                 torquesPerSample, intervals, nsteps, dt, p,
                                                 out.from(first), budget);
                       });
}

bool linearize(LanePath path, int samples, const double* states, const double* torques,
               const ChainParameters& p, double* qdd, double* A, double* B,
               common::InterruptPoll interrupted) {
  const LaneIsa& isa = laneIsa(lanePathRuns(path) ? path : LanePath::scalar);
  const int width = isa.width;
  const int groups = width > 1 && samples > 0 ? samples / width : 0;
  common::InterruptBudget budget(interrupted);
  if (groups > 0) {
    double r[4], negDamping[4];
    linkCentres(p, r);
    negatedDamping(p.damping, negDamping);
    ParameterProducts c;
    parameterProductsFromCentres(p, r, &c);
    const lanes::LaneSinCos sinCos =
        width == 8 ? exact_sincos::sincosLanes8() : exact_sincos::sincosLanes4();
    if (!isa.linearizeEntry(sinCos, groups, states, torques, c, negDamping, qdd, A, B, budget))
      return false;
    // A NaN evaluation reaches qdd, A or B; such a sample is done again by
    // the scalar loop, for its NaNs' bits (see rolloutIntervals above).
    for (long j = 0; j < static_cast<long>(groups) * width; ++j)
      if (holdsNan(qdd + 4 * j, 4) || holdsNan(A + 32 * j, 32) || holdsNan(B + 16 * j, 16))
        linearizeSample(states + 8 * j, torques + 4 * j, p, qdd + 4 * j, A + 32 * j,
                        B + 16 * j);
  }
  const long done = static_cast<long>(groups) * width;
  return linearize(samples - static_cast<int>(done), states + 8 * done, torques + 4 * done, p,
                   qdd + 4 * done, A + 32 * done, B + 16 * done, budget);
}

}  // namespace chain4
