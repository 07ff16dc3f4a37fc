// compare_builds: do two builds of the modules give the same bits?
//
//   compare_builds --a DIR --b DIR [--calls R] [--seed S] [--module NAME]...
//                  [--start I] [--show K]
//
// Loads each module from folder A and from folder B (<dir>/<name>.mexa64)
// into this one host, makes R random valid calls per module (reproducible:
// call i of a module depends only on the seed, the module and i), hands the
// same inputs to both builds and compares what comes back:
//   - both succeed: every output, its class, shape and every data byte
//     (memcmp).  Differences where both values are NaN (sign or payload)
//     are counted apart as "NaN-sign-only";
//   - errors (identifier and message) and the warnings the stand-in records
//     (count, and every identifier and message in order): a difference
//     there is its own category, counted apart from the output differences
//     so that a build that adds a warning or refuses what the other accepts
//     can still be compared bit for bit on the calls both take.
// Some of the calls are spoilt on purpose (an input short, of another class,
// complex, sparse, N-D, an input missing or extra, an output too many), so
// that the error messages of every check are compared too.
// The inputs are checked unchanged after both calls.  The first K differing
// calls of each module are printed with their inputs in hex; --start I
// --calls 1 replays call I alone.  Exit status 1 when any output, error or
// warning differs or an input was modified, 2 on a usage or loading error.
#include <math.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/standin/standin_mx.h"
#include "platform/standin/standin_warnings.h"
#include "tests/harness/mex_harness.h"
#include "tests/harness/module_table.h"

namespace {

// ---- Random numbers: splitmix64 seeding a xoshiro256** generator ----

uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

class Rng {
 public:
  Rng(uint64_t seed, uint64_t stream, uint64_t index) {
    uint64_t x = seed ^ (stream * 0xd1b54a32d192ed03ull) ^ (index * 0x8cb92ba72f3d8dd7ull);
    for (uint64_t& w : s_) w = splitmix(x);
  }
  uint64_t next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }
  // 0 .. n-1
  uint64_t below(uint64_t n) { return n == 0 ? 0 : next() % n; }
  int range(int lo, int hi) { return lo + static_cast<int>(below(static_cast<uint64_t>(hi - lo + 1))); }
  // [0, 1)
  double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
  bool chance(double p) { return unit() < p; }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

double fromBits(uint64_t bits) {
  double d;
  memcpy(&d, &bits, sizeof d);
  return d;
}

uint64_t bitsOf(double d) {
  uint64_t bits;
  memcpy(&bits, &d, sizeof bits);
  return bits;
}

// A value from the awkward corners of the doubles.
double specialValue(Rng& r) {
  const double sign = r.chance(0.5) ? -1.0 : 1.0;
  switch (r.below(14)) {
    case 0: return 0.0;
    case 1: return -0.0;
    case 2:  // quiet NaN of either sign, any payload
      return fromBits((r.chance(0.5) ? 0xfff8000000000000ull : 0x7ff8000000000000ull) |
                      (r.chance(0.5) ? 0 : (r.next() & 0x0007ffffffffffffull)));
    case 3: return std::numeric_limits<double>::infinity();
    case 4: return -std::numeric_limits<double>::infinity();
    case 5: return sign * ldexp(1.0 + r.unit(), r.range(990, 1023));  // huge, up to DBL_MAX
    case 6: return sign * fromBits(1 + r.below(0x000fffffffffffffull));  // subnormal
    case 7: return sign * std::numeric_limits<double>::denorm_min();
    case 8: return sign * std::numeric_limits<double>::min();
    case 9: return fromBits(r.next());  // any bit pattern
    case 10: return sign * r.pick(std::vector<double>{M_PI, M_PI / 2, 2 * M_PI, M_PI / 4});
    case 11: return sign * ldexp(1.0 + r.unit(), r.range(20, 200));  // large angles
    case 12: return sign * ldexp(1.0 + r.unit(), r.range(-1000, -30));  // tiny normal
    default: return static_cast<double>(r.range(-3, 3));
  }
}

// How often a call's values come from the corners: many calls are all
// ordinary, so that trajectories stay finite and meaningful.
struct Mix {
  double special;
};

double valueIn(Rng& r, const Mix& mix, double lo, double hi) {
  if (mix.special > 0 && r.chance(mix.special)) return specialValue(r);
  return r.uniform(lo, hi);
}

Array withShape(Rng& r, size_t count) {
  if (count == 0) {
    switch (r.below(3)) {
      case 0: return realMatrix(0, 0);
      case 1: return realMatrix(1, 0);
      default: return realMatrix(0, 1);
    }
  }
  switch (r.below(8)) {
    case 0: case 1: case 2: return realMatrix(count, 1);
    case 3: case 4: case 5: return realMatrix(1, count);
    case 6: {
      size_t rows = 1;
      for (size_t d = 2; d <= count; ++d) {
        if (count % d == 0 && r.chance(0.5)) { rows = d; break; }
      }
      return realMatrix(rows, count / rows);
    }
    default: return numericArray({1, 1, count});
  }
}

// `need` values in [lo, hi] (or from the corners), sometimes a few more,
// in a free shape.
Array vectorInput(Rng& r, const Mix& mix, size_t need, double lo, double hi) {
  const size_t count = need + (r.chance(0.2) ? r.below(4) : 0);
  Array a = withShape(r, count);
  double* data = mxGetPr(a.get());
  for (size_t k = 0; k < count; ++k) data[k] = valueIn(r, mix, lo, hi);
  return a;
}

Array scalarInput(Rng& r, const Mix& mix, double lo, double hi) {
  return vectorInput(r, mix, 1, lo, hi);
}

Array matrixInput(Rng& r, const Mix& mix, size_t rows, size_t cols, double lo, double hi) {
  Array a = realMatrix(rows, cols);
  double* data = mxGetPr(a.get());
  for (size_t k = 0; k < rows * cols; ++k) data[k] = valueIn(r, mix, lo, hi);
  return a;
}

// T and dt of a rollout: both output modes, and a modest number of
// sub-steps (at most 64) unless the quotient gives none at all.
void rolloutTimes(Rng& r, const Mix& mix, Array& T, Array& dt) {
  for (;;) {
    double t;
    const uint64_t tKind = r.below(20);
    if (tKind < 6) {  // acceleration mode
      t = 1.0 + r.uniform(-0.000999, 0.000999);
    } else if (tKind < 8) {  // the edges of the acceleration band
      t = r.pick(std::vector<double>{1.0, 0.999, 1.001, nextafter(0.999, 2.0),
                                     nextafter(1.001, 0.0), 0.9989, 1.0011,
                                     0.99899999999999999, 1.00100000000000001});
    } else if (tKind < 9) {
      t = specialValue(r);
    } else {
      t = r.uniform(-2.0, 3.0);
    }
    double step;
    const uint64_t stepKind = r.below(20);
    if (stepKind == 0) {
      step = specialValue(r);
    } else if (stepKind == 1) {
      step = r.pick(std::vector<double>{0.0, -0.0, 1.0, 3.0, 0.5, 1e-3});
    } else if (stepKind == 2) {  // no sub-step, or one of the other sign
      const int k = r.range(-3, 0);
      step = k == 0 ? r.uniform(-5.0, 5.0) : t / (k + r.uniform(-0.45, 0.45));
    } else {  // 1 to 40 sub-steps, dt not a divisor of T
      step = t / (r.range(1, 40) + r.uniform(-0.45, 0.45));
    }
    if (mix.special >= 0.1 && r.chance(mix.special / 4)) step = specialValue(r);
    const double q = t / step;
    const bool fewSteps = !(fabs(q) < 3e9) || fabs(round(q)) <= 64;
    if (!fewSteps) continue;
    T = scalarInput(r, Mix{0}, 0, 0);
    dt = scalarInput(r, Mix{0}, 0, 0);
    mxGetPr(T.get())[0] = t;
    mxGetPr(dt.get())[0] = step;
    return;
  }
}

struct Call {
  int nlhs = 1;
  std::vector<Array> inputs;
};

Mix callMix(Rng& r) {
  const double choices[] = {0.0, 0.0, 0.02, 0.1, 0.5};
  return Mix{choices[r.below(5)]};
}

// masses, lengths, inertias, g, damping of an n-link chain
void chainParameters(Rng& r, const Mix& mix, size_t n, std::vector<Array>& in) {
  in.push_back(vectorInput(r, mix, n, 0.1, 5.0));
  in.push_back(vectorInput(r, mix, n, 0.1, 3.0));
  in.push_back(vectorInput(r, mix, n, 0.01, 1.0));
  if (r.chance(0.5)) {
    in.push_back(vectorInput(r, Mix{0}, 1, 9.81, 9.81));
  } else {
    in.push_back(vectorInput(r, mix, 1, -15.0, 15.0));
  }
  in.push_back(vectorInput(r, mix, n, 0.0, 1.0));
}

// A joint state of n links: angles and rates interleaved.
Array jointState(Rng& r, const Mix& mix, size_t n) {
  Array a = vectorInput(r, mix, 2 * n, 0, 0);
  double* data = mxGetPr(a.get());
  const size_t count = mxGetNumberOfElements(a.get());
  for (size_t k = 0; k < count; ++k) {
    data[k] = k % 2 == 0 ? valueIn(r, mix, -4.0, 4.0) : valueIn(r, mix, -6.0, 6.0);
  }
  return a;
}

Call chain4DynamicsTerms(Rng& r) {
  const Mix mix = callMix(r);
  Call c;
  c.nlhs = r.range(0, 2);
  c.inputs.push_back(jointState(r, mix, 4));
  chainParameters(r, mix, 4, c.inputs);
  return c;
}

Call chain4RolloutMany(Rng& r) {
  const Mix mix = callMix(r);
  Call c;
  c.nlhs = r.range(0, 1);
  // Few samples mostly; now and then enough for the 4- and 8-lane groups
  // and their remainders.
  const size_t n = r.chance(0.8)
                       ? r.below(7)
                       : r.pick(std::vector<size_t>{7, 8, 9, 11, 12, 15, 16, 17, 24, 31, 33});
  // Now and then more rows than a sample needs (a warning, same reading).
  const size_t stateRows = r.chance(0.03) ? 9 : 8;
  const size_t torqueRows = r.chance(0.03) ? 5 : 4;
  Array states = realMatrix(stateRows, n);
  double* x = mxGetPr(states.get());
  for (size_t k = 0; k < stateRows * n; ++k) {
    x[k] = k % 2 == 0 ? valueIn(r, mix, -4.0, 4.0) : valueIn(r, mix, -6.0, 6.0);
  }
  c.inputs.push_back(std::move(states));
  c.inputs.push_back(matrixInput(r, mix, torqueRows, n, -20.0, 20.0));
  Array T, dt;
  rolloutTimes(r, mix, T, dt);
  c.inputs.push_back(std::move(T));
  chainParameters(r, mix, 4, c.inputs);
  c.inputs.push_back(std::move(dt));
  return c;
}

// The same batches, on 1 to 9 threads or as many as this process may use.
Call chain4RolloutThreads(Rng& r) {
  Call c = chain4RolloutMany(r);
  c.nlhs = r.range(0, 3);
  if (r.chance(0.2)) return c;
  c.inputs.push_back(r.chance(0.2) ? realMatrix(0, 0) : scalarInput(r, Mix{0}, 0, 0));
  if (mxGetNumberOfElements(c.inputs.back().get()) > 0)
    mxGetPr(c.inputs.back().get())[0] = r.range(1, 9);
  return c;
}

Call chain2Linearize(Rng& r) {
  const Mix mix = callMix(r);
  Call c;
  c.nlhs = r.range(0, 3);
  c.inputs.push_back(jointState(r, mix, 2));
  c.inputs.push_back(vectorInput(r, mix, 2, -10.0, 10.0));
  chainParameters(r, mix, 2, c.inputs);
  return c;
}

Call chain2Rollout(Rng& r) {
  const Mix mix = callMix(r);
  Call c;
  c.nlhs = r.range(0, 1);
  c.inputs.push_back(jointState(r, mix, 2));
  c.inputs.push_back(vectorInput(r, mix, 2, -10.0, 10.0));
  Array T, dt;
  rolloutTimes(r, mix, T, dt);
  c.inputs.push_back(std::move(T));
  chainParameters(r, mix, 2, c.inputs);
  c.inputs.push_back(std::move(dt));
  // Limits on (a row of limits and a column of gains, 4 values each) or
  // off (no row of limits or no column of gains).
  const bool on = r.chance(0.6);
  auto limitsArray = [&](bool present) {
    if (present) {
      Array a = vectorInput(r, mix, 4, 0, 0);
      double* l = mxGetPr(a.get());
      const size_t count = mxGetNumberOfElements(a.get());
      for (size_t k = 0; k < count; ++k) {
        l[k] = k % 2 == 0 ? valueIn(r, mix, -0.5, 3.5) : valueIn(r, mix, -2.0, 2.0);
      }
      return a;
    }
    return r.chance(0.5) ? realMatrix(0, 0) : realMatrix(0, r.below(5));
  };
  auto gainsArray = [&](bool present) {
    if (present) return vectorInput(r, mix, 4, 0.0, 60.0);
    return r.chance(0.5) ? realMatrix(0, 0) : realMatrix(r.below(5), 0);
  };
  if (on) {
    c.inputs.push_back(limitsArray(true));
    c.inputs.push_back(gainsArray(true));
  } else {
    switch (r.below(3)) {
      case 0: c.inputs.push_back(limitsArray(false)); c.inputs.push_back(gainsArray(true)); break;
      case 1: c.inputs.push_back(limitsArray(true)); c.inputs.push_back(gainsArray(false)); break;
      default: c.inputs.push_back(limitsArray(false)); c.inputs.push_back(gainsArray(false)); break;
    }
  }
  return c;
}

Call attractorRollout(Rng& r) {
  const Mix mix = callMix(r);
  Call c;
  c.nlhs = r.range(0, 3);
  const size_t dims = r.below(6);
  double K;
  switch (r.below(10)) {
    case 0: K = r.uniform(-2.0, 25.0); break;  // not an integer: truncated
    case 1:
      K = r.pick(std::vector<double>{0.0, -0.0, 0.5, -0.5, 0.999, 1.0, 1.999, 2.0, 7.9});
      break;
    default: K = r.range(-2, 25); break;
  }
  // Now and then a K that is refused: the same error from both.
  if (r.chance(0.01)) {
    K = r.pick(std::vector<double>{std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(), -HUGE_VAL, 3e9,
                                   2147483648.0});
  }
  // A refused K: the other inputs as for no time points.
  const size_t points = K >= 1 && K <= 25 ? static_cast<size_t>(K) : 0;
  const size_t stepInputs = points >= 2 || r.chance(0.5) ? dims : 0;
  c.inputs.push_back(vectorInput(r, mix, dims, -3.0, 3.0));
  c.inputs.push_back(vectorInput(r, mix, dims, -3.0, 3.0));
  c.inputs.push_back(vectorInput(r, mix, stepInputs, -3.0, 3.0));
  c.inputs.push_back(vectorInput(r, mix, stepInputs, -3.0, 3.0));
  c.inputs.push_back(scalarInput(r, mix, 0.0, 50.0));
  c.inputs.push_back(scalarInput(r, mix, 0.0, 15.0));
  const size_t forcingColumns = r.below(points + 3);
  c.inputs.push_back(matrixInput(r, mix, dims, forcingColumns, -200.0, 200.0));
  c.inputs.push_back(vectorInput(r, mix, stepInputs, -3.0, 3.0));
  c.inputs.push_back(scalarInput(r, mix, 0.1, 3.0));
  c.inputs.push_back(scalarInput(r, mix, 0.0, 0.1));
  Array k = scalarInput(r, Mix{0}, 0, 0);
  mxGetPr(k.get())[0] = K;
  c.inputs.push_back(std::move(k));
  return c;
}

// Now and then a call that must be refused: an input one element short, of
// another class, complex, sparse, of more dimensions, text; the last input
// missing or one input too many; an output too many.  The error path, whose
// identifiers and messages both builds must give alike.
void maybeSpoil(Rng& r, Call& c) {
  if (!r.chance(0.03)) return;
  const size_t k = r.below(c.inputs.size());
  const size_t count = mxGetNumberOfElements(c.inputs[k].get());
  switch (r.below(9)) {
    case 0: c.inputs[k] = realMatrix(count > 0 ? count - 1 : 0, 1); break;
    case 1: c.inputs[k] = typedMatrix(mxSINGLE_CLASS, 1, std::max<size_t>(count, 1)); break;
    case 2: c.inputs[k] = complexMatrix(1, std::max<size_t>(count, 1)); break;
    case 3: c.inputs[k] = sparseMatrix(std::max<size_t>(count, 1), 1); break;
    case 4: c.inputs[k] = numericArray({1, 1, std::max<size_t>(count, 1)}, mxINT32_CLASS); break;
    case 5: c.inputs[k] = charArray("abc"); break;
    case 6: c.inputs.pop_back(); break;
    case 7: c.inputs.push_back(scalar(1)); break;
    default: c.nlhs += 1 + static_cast<int>(r.below(2)); break;
  }
}

// The thread count, now and then left out or [].
void threadCount(Rng& r, Call& c) {
  if (r.chance(0.2)) return;
  c.inputs.push_back(r.chance(0.2) ? realMatrix(0, 0) : scalarInput(r, Mix{0}, 0, 0));
  if (mxGetNumberOfElements(c.inputs.back().get()) > 0)
    mxGetPr(c.inputs.back().get())[0] = r.range(1, 9);
}

// At least one sample: few mostly, now and then enough for the lane groups
// and their remainders.
size_t someSamples(Rng& r) {
  return r.chance(0.8) ? 1 + r.below(6)
                       : r.pick(std::vector<size_t>{7, 8, 9, 12, 15, 16, 17, 31});
}

// Samples as for the batch, through 1 to 6 intervals (torques 4 x H x N).
Call chain4RolloutSequence(Rng& r) {
  const Mix mix = callMix(r);
  Call c;
  c.nlhs = r.range(0, 2);
  const size_t n = someSamples(r);
  const size_t H = 1 + r.below(6);
  c.inputs.push_back(matrixInput(r, mix, 8, n, -4.0, 4.0));
  Array torques = numericArray({4, H, n});
  double* u = mxGetPr(torques.get());
  for (size_t k = 0; k < 4 * H * n; ++k) u[k] = valueIn(r, mix, -20.0, 20.0);
  c.inputs.push_back(std::move(torques));
  Array T, dt;
  rolloutTimes(r, mix, T, dt);
  c.inputs.push_back(std::move(T));
  chainParameters(r, mix, 4, c.inputs);
  c.inputs.push_back(std::move(dt));
  threadCount(r, c);
  return c;
}

Call chain4Linearize(Rng& r) {
  const Mix mix = callMix(r);
  Call c;
  c.nlhs = r.range(0, 3);
  const size_t n = someSamples(r);
  c.inputs.push_back(matrixInput(r, mix, 8, n, -4.0, 4.0));
  c.inputs.push_back(matrixInput(r, mix, 4, n, -20.0, 20.0));
  chainParameters(r, mix, 4, c.inputs);
  threadCount(r, c);
  return c;
}

// Each module's maker of random valid calls.
struct RandomCalls {
  const char* name;
  Call (*make)(Rng&);
};

const RandomCalls kRandomCalls[] = {
    {"chain4_dynamics_terms", chain4DynamicsTerms},
    {"chain4_rollout_many", chain4RolloutMany},
    {"chain2_linearize", chain2Linearize},
    {"chain2_rollout", chain2Rollout},
    {"attractor_rollout", attractorRollout},
    {"chain4_rollout_threads", chain4RolloutThreads},
    {"chain4_rollout_sequence", chain4RolloutSequence},
    {"chain4_linearize", chain4Linearize},
};

// ---- Running and comparing ----

struct Outcome {
  CallResult result;
  long warnings = 0;
  std::string warningId;
  std::string warningMessage;
  std::vector<std::string> warningIds, warningMessages;  // every one, in order
};

Outcome run(const MexModule& module, const Call& c) {
  standinResetWarnings();
  Outcome o;
  o.result = module.call(c.nlhs, c.inputs);
  o.warnings = standinWarningCount();
  o.warningId = standinLastWarningId();
  o.warningMessage = standinLastWarningMessage();
  o.warningIds = standinWarningIds();
  o.warningMessages = standinWarningMessages();
  return o;
}

std::string describeShape(const mxArray* a) {
  if (a == nullptr) return "none";
  std::string s;
  const size_t ndims = mxGetNumberOfDimensions_730(a);
  const size_t* dims = mxGetDimensions_730(a);
  for (size_t k = 0; k < ndims; ++k) s += (k ? "x" : "") + std::to_string(dims[k]);
  s += std::string(" ") + mxGetClassName(a);
  if (mxIsComplex(a)) s += " complex";
  if (mxIsSparse(a)) s += " sparse";
  return s;
}

enum class Verdict { kIdentical, kNanOnly, kDiffering };

// Output slot by slot; `detail` gets the first few differing elements.
Verdict compareOutputs(const CallResult& a, const CallResult& b, std::string& detail) {
  Verdict verdict = Verdict::kIdentical;
  if (a.outputs.size() != b.outputs.size() || a.strayArrays != b.strayArrays) {
    detail += "  output slot counts or stray arrays differ\n";
    return Verdict::kDiffering;
  }
  int shown = 0;
  for (size_t s = 0; s < a.outputs.size(); ++s) {
    const mxArray* x = a.outputs[s].get();
    const mxArray* y = b.outputs[s].get();
    const std::string shapeX = describeShape(x), shapeY = describeShape(y);
    if (shapeX != shapeY) {
      detail += "  out " + std::to_string(s + 1) + ": A " + shapeX + ", B " + shapeY + "\n";
      verdict = Verdict::kDiffering;
      continue;
    }
    if (x == nullptr) continue;
    const size_t count = mxGetNumberOfElements(x);
    const double* px = mxGetPr(x);
    const double* py = mxGetPr(y);
    if (count == 0 || memcmp(px, py, count * sizeof(double)) == 0) continue;
    for (size_t k = 0; k < count; ++k) {
      const uint64_t bx = bitsOf(px[k]), by = bitsOf(py[k]);
      if (bx == by) continue;
      const bool nanPair = isnan(px[k]) && isnan(py[k]);
      if (!nanPair) verdict = Verdict::kDiffering;
      else if (verdict == Verdict::kIdentical) verdict = Verdict::kNanOnly;
      if (shown < 6) {
        char line[160];
        snprintf(line, sizeof line, "  out %zu [%zu]: A %016llx (%.17g)  B %016llx (%.17g)%s\n",
                 s + 1, k, static_cast<unsigned long long>(bx), px[k],
                 static_cast<unsigned long long>(by), py[k], nanPair ? "  NaN bits" : "");
        detail += line;
        ++shown;
      }
    }
  }
  return verdict;
}

bool allOutputsFinite(const CallResult& r) {
  for (const Array& out : r.outputs) {
    if (!out) continue;
    const double* p = mxGetPr(out.get());
    for (size_t k = 0; k < mxGetNumberOfElements(out.get()); ++k) {
      if (!isfinite(p[k])) return false;
    }
  }
  return true;
}

std::string errorText(const Outcome& o) {
  std::string s;
  if (o.result.raised) s += "error " + o.result.errorId + ": " + o.result.errorMessage;
  else s += "ok";
  if (o.warnings > 0) {
    s += " [" + std::to_string(o.warnings) + " warning(s), last " + o.warningId + ": " +
         o.warningMessage + "]";
  }
  return s;
}

// The kind of an error/warning difference, without the message text.
std::string errorKind(const Outcome& o) {
  std::string s = o.result.raised ? o.result.errorId : "ok";
  if (o.warnings > 0) s += "+warn " + o.warningId;
  return s;
}

void printInputs(const Call& c) {
  printf("  nlhs %d, nrhs %zu\n", c.nlhs, c.inputs.size());
  for (size_t k = 0; k < c.inputs.size(); ++k) {
    const mxArray* a = c.inputs[k].get();
    printf("  in %zu (%s):", k + 1, describeShape(a).c_str());
    if (mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a)) {
      const double* p = mxGetPr(a);
      for (size_t i = 0; i < mxGetNumberOfElements(a); ++i) {
        printf(" %016llx", static_cast<unsigned long long>(bitsOf(p[i])));
      }
    }
    printf("\n");
  }
}

std::vector<std::vector<uint8_t>> snapshot(const Call& c) {
  std::vector<std::vector<uint8_t>> bytes;
  for (const Array& a : c.inputs) {
    // The real double inputs; a spoilt one (of another class) is skipped.
    if (!mxIsDouble(a.get())) {
      bytes.emplace_back();
      continue;
    }
    const size_t size = mxGetNumberOfElements(a.get()) * sizeof(double);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(mxGetPr(a.get()));
    bytes.emplace_back(p, p + size);
  }
  return bytes;
}

// Where a crash happened: written by the signal handler.
const char* currentModule = "";
volatile uint64_t currentCall = 0;
volatile char currentBuild = '-';

void onFatalSignal(int sig) {
  char text[160];
  char digits[24];
  int n = 0;
  uint64_t v = currentCall;
  do { digits[n++] = static_cast<char>('0' + v % 10); v /= 10; } while (v != 0);
  size_t len = 0;
  auto put = [&](const char* s) { while (*s && len < sizeof text - 1) text[len++] = *s++; };
  put("compare_builds: fatal signal in ");
  put(currentModule);
  put(" call ");
  while (n > 0 && len < sizeof text - 1) text[len++] = digits[--n];
  put(" of build ");
  if (len < sizeof text - 1) text[len++] = currentBuild;
  put("\n");
  (void)!write(2, text, len);
  signal(sig, SIG_DFL);
  raise(sig);
}

struct Tally {
  uint64_t calls = 0, identical = 0, nanOnly = 0, differing = 0, errorDiff = 0;
  uint64_t bothRaised = 0, inputsModified = 0;
  // How much the calls exercise: successful calls whose outputs (in A) are
  // all finite, and calls that warned (in A).
  uint64_t allFinite = 0, warned = 0;
  std::map<std::string, uint64_t> errorKinds;
  // What the calls exercised (in A): errors and warnings by identifier.
  std::map<std::string, uint64_t> raisedIds, warnedIds;
};

void usage() {
  fprintf(stderr,
          "usage: compare_builds --a DIR --b DIR [--calls R] [--seed S] [--module NAME]...\n"
          "                      [--start I] [--show K]\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string dirA, dirB;
  uint64_t calls = 100000, seed = 1, start = 0;
  int show = 3;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) { usage(); return 2; }
    const char* value = argv[++i];
    if (arg == "--a") dirA = value;
    else if (arg == "--b") dirB = value;
    else if (arg == "--calls") calls = strtoull(value, nullptr, 10);
    else if (arg == "--seed") seed = strtoull(value, nullptr, 0);
    else if (arg == "--start") start = strtoull(value, nullptr, 10);
    else if (arg == "--show") show = atoi(value);
    else if (arg == "--module") only.push_back(value);
    else { usage(); return 2; }
  }
  if (dirA.empty() || dirB.empty()) { usage(); return 2; }
  // Every described module has its random calls here, and only those are
  // asked for.
  const auto generated = [](const std::string& name) {
    for (const RandomCalls& gen : kRandomCalls)
      if (name == gen.name) return true;
    return false;
  };
  for (const module_table::ModuleDescription& m : module_table::all()) {
    if (!generated(m.name)) {
      fprintf(stderr, "compare_builds: no random calls of %s\n", m.name);
      return 2;
    }
  }
  for (const std::string& name : only) {
    if (!generated(name)) {
      fprintf(stderr, "compare_builds: no random calls of %s\n", name.c_str());
      return 2;
    }
  }

  signal(SIGSEGV, onFatalSignal);
  signal(SIGBUS, onFatalSignal);
  signal(SIGFPE, onFatalSignal);
  signal(SIGILL, onFatalSignal);
  signal(SIGABRT, onFatalSignal);

  printf("A: %s\nB: %s\nseed %llu, calls %llu..%llu per module%s%s\n", dirA.c_str(),
         dirB.c_str(), static_cast<unsigned long long>(seed),
         static_cast<unsigned long long>(start),
         static_cast<unsigned long long>(start + calls - 1),
         getenv("GLIBC_TUNABLES") ? ", GLIBC_TUNABLES=" : "",
         getenv("GLIBC_TUNABLES") ? getenv("GLIBC_TUNABLES") : "");

  bool anyDiffering = false, anyMessageDiffering = false;
  std::vector<std::pair<std::string, Tally>> tallies;
  std::vector<double> seconds;
  for (size_t m = 0; m < sizeof kRandomCalls / sizeof kRandomCalls[0]; ++m) {
    const RandomCalls& gen = kRandomCalls[m];
    if (!only.empty() && std::find(only.begin(), only.end(), gen.name) == only.end()) continue;
    std::unique_ptr<MexModule> a, b;
    try {
      a.reset(new MexModule(gen.name, dirA));
      b.reset(new MexModule(gen.name, dirB));
    } catch (const std::exception& e) {
      fprintf(stderr, "compare_builds: %s\n", e.what());
      return 2;
    }
    currentModule = gen.name;
    Tally t;
    int printed = 0;
    timespec begin, end;
    clock_gettime(CLOCK_MONOTONIC, &begin);
    for (uint64_t i = start; i < start + calls; ++i) {
      Rng r(seed, m + 1, i);
      Call c = gen.make(r);
      maybeSpoil(r, c);
      const auto before = snapshot(c);
      currentCall = i;
      Outcome oa, ob;
      try {
        currentBuild = 'A';
        oa = run(*a, c);
        currentBuild = 'B';
        ob = run(*b, c);
      } catch (const std::exception& e) {
        fprintf(stderr, "compare_builds: %s call %llu of build %c threw: %s\n", gen.name,
                static_cast<unsigned long long>(i), currentBuild, e.what());
        printInputs(c);
        return 2;
      }
      ++t.calls;
      const bool modified = snapshot(c) != before;
      if (modified) ++t.inputsModified;
      const bool errorsAgree = oa.result.raised == ob.result.raised &&
                               oa.result.errorId == ob.result.errorId &&
                               oa.result.errorMessage == ob.result.errorMessage &&
                               oa.warnings == ob.warnings && oa.warningIds == ob.warningIds &&
                               oa.warningMessages == ob.warningMessages;
      if (!errorsAgree) {
        ++t.errorDiff;
        ++t.errorKinds["A " + errorKind(oa) + " | B " + errorKind(ob)];
      }
      if (oa.result.raised && ob.result.raised) ++t.bothRaised;
      if (oa.result.raised) ++t.raisedIds[oa.result.errorId];
      for (const std::string& id : oa.warningIds) ++t.warnedIds[id];
      if (oa.warnings > 0) ++t.warned;
      if (!oa.result.raised && allOutputsFinite(oa.result)) ++t.allFinite;
      Verdict verdict = Verdict::kIdentical;
      std::string detail;
      if (!oa.result.raised && !ob.result.raised) {
        verdict = compareOutputs(oa.result, ob.result, detail);
      }
      if (verdict == Verdict::kNanOnly) ++t.nanOnly;
      if (verdict == Verdict::kDiffering) ++t.differing;
      if (verdict == Verdict::kIdentical && errorsAgree) ++t.identical;
      if ((verdict == Verdict::kDiffering || modified) && printed < show) {
        ++printed;
        printf("%s call %llu: %s\n", gen.name, static_cast<unsigned long long>(i),
               modified ? "an input was modified" : "outputs differ");
        printf("%s", detail.c_str());
        printInputs(c);
        printf("  replay: --module %s --seed %llu --start %llu --calls 1\n", gen.name,
               static_cast<unsigned long long>(seed), static_cast<unsigned long long>(i));
      }
      if (!errorsAgree && t.errorDiff == 1 && show > 0) {
        printf("%s call %llu: first error/warning difference\n  A: %s\n  B: %s\n", gen.name,
               static_cast<unsigned long long>(i), errorText(oa).c_str(),
               errorText(ob).c_str());
      }
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    seconds.push_back(static_cast<double>(end.tv_sec - begin.tv_sec) +
                      1e-9 * static_cast<double>(end.tv_nsec - begin.tv_nsec));
    if (t.differing > 0 || t.inputsModified > 0) anyDiffering = true;
    if (t.errorDiff > 0) anyMessageDiffering = true;
    tallies.emplace_back(gen.name, std::move(t));
  }

  printf("\n%-22s %7s %9s %8s %9s %8s | %6s %6s %6s %6s %5s\n", "module", "calls",
         "identical", "nan-sign", "differing", "err/warn", "errors", "warned", "finite",
         "inputs", "sec");
  for (size_t k = 0; k < tallies.size(); ++k) {
    const Tally& t = tallies[k].second;
    printf("%-22s %7llu %9llu %8llu %9llu %8llu | %6llu %6llu %6llu %6llu %5.1f\n",
           tallies[k].first.c_str(),
           static_cast<unsigned long long>(t.calls),
           static_cast<unsigned long long>(t.identical),
           static_cast<unsigned long long>(t.nanOnly),
           static_cast<unsigned long long>(t.differing),
           static_cast<unsigned long long>(t.errorDiff),
           static_cast<unsigned long long>(t.bothRaised),
           static_cast<unsigned long long>(t.warned),
           static_cast<unsigned long long>(t.allFinite),
           static_cast<unsigned long long>(t.inputsModified), seconds[k]);
  }
  printf("(err/warn: calls whose errors or warnings differ, not counted as differing.\n"
         " After the bar: calls that raised in both builds; that warned, or succeeded\n"
         " with all outputs finite, in A; that changed an input; seconds for both.)\n");
  for (const auto& [name, t] : tallies) {
    for (const auto& [kind, count] : t.errorKinds) {
      printf("  %s err/warn: %s: %llu\n", name.c_str(), kind.c_str(),
             static_cast<unsigned long long>(count));
    }
  }
  for (const auto& [name, t] : tallies) {
    std::string seen;
    for (const auto& [id, count] : t.raisedIds) seen += " " + id + " " + std::to_string(count);
    for (const auto& [id, count] : t.warnedIds) {
      seen += " warn " + id + " " + std::to_string(count);
    }
    printf("  %s raised or warned (A):%s\n", name.c_str(), seen.empty() ? " nothing" : seen.c_str());
  }
  printf("%s\n", anyDiffering          ? "RESULT: outputs differ"
                 : anyMessageDiffering ? "RESULT: no output bit differs; errors or warnings differ"
                                       : "RESULT: no output bit, error or warning differs");
  return anyDiffering || anyMessageDiffering ? 1 : 0;
}
