// Run-time choice of the lane path.  Compiled for the baseline x86-64: it
// only reads the CPU's features and calls the lane sources that it runs.
#include "chain4/rollout_many_paths.h"

#include "chain4/rollout_many.h"
#include "chain4/rollout_many_lane_groups.h"

namespace chain4 {

bool lanePathRuns(LanePath path) {
  __builtin_cpu_init();
  switch (path) {
    case LanePath::scalar:
      return true;
    case LanePath::avx2:
      return __builtin_cpu_supports("avx2");
    case LanePath::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  }
  return false;
}

LanePath fastestLanePath() {
  if (lanePathRuns(LanePath::avx512)) return LanePath::avx512;
  if (lanePathRuns(LanePath::avx2)) return LanePath::avx2;
  return LanePath::scalar;
}

const char* lanePathName(LanePath path) {
  switch (path) {
    case LanePath::scalar:
      return "scalar";
    case LanePath::avx2:
      return "avx2";
    case LanePath::avx512:
      return "avx512";
  }
  return "?";
}

// Whether any of the `count` values at v is a NaN.
static bool holdsNan(const double* v, int count) {
  bool nan = false;
  for (int k = 0; k < count; ++k) nan |= v[k] != v[k];
  return nan;
}

bool rolloutMany(LanePath path, int samples, const double* states, const double* torques,
                 int nsteps, bool accelerationMode, double dt, const ChainParameters& p,
                 double* out, common::InterruptPoll interrupted) {
  if (!lanePathRuns(path)) path = LanePath::scalar;
  const int width = path == LanePath::avx512 ? 8 : path == LanePath::avx2 ? 4 : 1;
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
    LinkConstants c;
    linkConstantsFromCentres(p, r, &c);
    const bool finished =
        path == LanePath::avx512
            ? lanes::rolloutGroupsAvx512(groups, states, torques, nsteps, accelerationMode, dt,
                                         c, negDamping, out, budget)
            : lanes::rolloutGroupsAvx2(groups, states, torques, nsteps, accelerationMode, dt, c,
                                       negDamping, out, budget);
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
