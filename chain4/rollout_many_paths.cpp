// Run-time choice of the lane path, from the table of instruction-set
// paths.  Compiled for the baseline: it only reads the CPU's features and
// calls the lane sources that it runs.
#include "chain4/rollout_many_paths.h"

#include "chain4/rollout_many.h"
#include "chain4/rollout_many_lane_entries.h"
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
};

#if CHAIN_X86_64
#define CHAIN4_LANE_ISA(id, width, runs, entry) \
  {LanePath::id, #id, width, []() -> bool { __builtin_cpu_init(); return runs; }, lanes::entry}
#else
#define CHAIN4_LANE_ISA(id, width, runs, entry) \
  {LanePath::id, #id, width, []() -> bool { return false; }, nullptr}
#endif

// The fastest first.
const LaneIsa kLaneIsas[] = {
    CHAIN4_LANE_ISA(avx512, 8,
                    __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"),
                    rolloutGroupsAvx512),
    CHAIN4_LANE_ISA(avx2, 4, __builtin_cpu_supports("avx2"), rolloutGroupsAvx2),
    {LanePath::scalar, "scalar", 1, [] { return true; }, nullptr},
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

bool rolloutMany(LanePath path, int samples, const double* states, const double* torques,
                 int nsteps, bool accelerationMode, double dt, const ChainParameters& p,
                 double* out, common::InterruptPoll interrupted) {
  const LaneIsa& isa = laneIsa(lanePathRuns(path) ? path : LanePath::scalar);
  const int width = isa.width;
  // Without a sub-step there is nothing to advance in lanes.
  const int groups = width > 1 && samples > 0 && nsteps > 0 ? samples / width : 0;
  const int block = accelerationMode ? 4 : 12;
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
    const bool finished = isa.entry(sinCos, groups, states, torques, nsteps, accelerationMode,
                                    dt, c, negDamping, out, budget);
    if (!finished) return false;
    // Every value that is not a NaN has the scalar loop's bits already.  A
    // NaN's sign and payload, though, come from whichever operand the
    // instruction takes first when two NaNs meet, and the compiler orders
    // the operands of a commutative operation as it likes, in scalar and
    // lane code alike; so a sample whose block holds a NaN is rolled again
    // by the scalar loop itself.
    for (int j = 0; j < groups * width; ++j)
      if (holdsNan(out + block * j, block) &&
          !rolloutMany(1, states + 8 * j, torques + 4 * j, nsteps, accelerationMode, dt, p,
                       out + block * j, budget))
        return false;
  }
  const int done = groups * width;
  return rolloutMany(samples - done, states + 8 * done, torques + 4 * done, nsteps,
                     accelerationMode, dt, p, out + block * done, budget);
}

}  // namespace chain4
