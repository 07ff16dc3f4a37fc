// What every module takes and returns, written once for the C++ side of
// the tests, the fuzzers and the benchmarks: its inputs and outputs by
// name, the size of each output of a successful call as a function of the
// inputs, the warnings it may issue and those a successful call must
// issue, and one valid call.  The Octave side reads tests/octave/valid_calls.m.
//
// A module built from modules.txt without an entry here fails loudly: the
// input sweep reports it, its fuzzer refuses to start, its empty benchmark
// module raises, and the module_tables test lists it.
//
// Host-free apart from inputViews(), which reads arrays through the
// platform's array functions (the stand-in or a real host).
#pragma once

#include <math.h>
#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/rollout_schedule.h"
#include "platform/mex_api.h"

namespace module_table {

// What the descriptions read of one input.
struct InputView {
  size_t rows = 0, cols = 0, elements = 0;
  bool realDouble = false;  // real, full, double
  double first = NAN;       // its first value when real double and not empty
};

struct Shape {
  size_t rows, cols;
};

// A real double matrix of a valid call, values in column-major order.
struct Value {
  size_t rows, cols;
  std::vector<double> data;
};

inline Value col(std::vector<double> v) { return {v.size(), 1, v}; }
inline Value row(std::vector<double> v) { return {1, v.size(), v}; }
inline Value num(double v) { return {1, 1, {v}}; }
inline Value filled(size_t rows, size_t cols, double v) {
  return {rows, cols, std::vector<double>(rows * cols, v)};
}

using Inputs = std::vector<InputView>;

struct ModuleDescription {
  const char* name;
  std::vector<const char*> inputs;   // every input, in order: exactly these are taken
  std::vector<const char*> outputs;  // at most these are returned
  // Size of output k (0-based) of a successful call.
  Shape (*outputShape)(const Inputs& in, int k);
  // Mnemonics of the warnings the module may issue ...
  std::vector<const char*> mayWarn;
  // ... and those a successful call issues, in order.
  std::vector<std::string> (*dueWarnings)(const Inputs& in);
  std::vector<Value> validCall;
  // How many of the last inputs a call may leave out.
  int optionalInputs = 0;

  int inputCount() const { return static_cast<int>(inputs.size()); }
  int minInputCount() const { return inputCount() - optionalInputs; }
  int outputCount() const { return static_cast<int>(outputs.size()); }
};

namespace detail {

inline std::vector<std::string> none(const Inputs&) { return {}; }

// T != 0 (NaN included) and round(T / dt) gives no sub-step; T is input 3
// and dt input 9 of both rollouts.
inline bool noSubsteps(const Inputs& in) {
  const double T = in[2].first, dt = in[8].first;
  return T != 0.0 && common::rolloutStepCount(T, dt) < 1;
}

inline std::vector<std::string> rolloutWarnings(const Inputs& in) {
  if (noSubsteps(in)) return {"noSubsteps"};
  return {};
}

// A batch whose row count decides nothing is read as columns of 8 and 4.
inline std::vector<std::string> chain4RolloutWarnings(const Inputs& in) {
  std::vector<std::string> due;
  if (in[0].elements > 0 && in[0].rows != 8) due.push_back("stateRows");
  if (in[1].elements > 0 && in[1].rows != 4) due.push_back("torqueRows");
  if (noSubsteps(in)) due.push_back("noSubsteps");
  return due;
}

// K truncated; below 1 gives no time points.
inline size_t timePoints(const Inputs& in) {
  const double K = trunc(in[10].first);
  return K >= 1 ? static_cast<size_t>(K) : 0;
}

// D is the rows of F; y0 and yd0 are read from the first time point on,
// g, gd and w from the second.
inline std::vector<std::string> attractorWarnings(const Inputs& in) {
  const size_t dims = in[6].rows, points = timePoints(in);
  bool mismatch = false;
  for (size_t position : {1, 2, 3, 4, 8}) {
    const bool read = position <= 2 ? points >= 1 : points >= 2;
    mismatch = mismatch || (read && in[position - 1].elements != dims);
  }
  if (mismatch) return {"dimensionMismatch"};
  return {};
}

}  // namespace detail

inline const std::vector<ModuleDescription>& all() {
  static const std::vector<ModuleDescription> table = {
      // The worked example.
      {"chain4_dynamics_terms",
       {"state", "masses", "lengths", "inertias", "g", "damping"},
       {"M", "h"},
       [](const Inputs&, int k) { return k == 0 ? Shape{4, 4} : Shape{4, 1}; },
       {},
       detail::none,
       {col({0.3, 1, 0.2, 2, 0.1, 3, -0.4, 4}), col({4, 3, 2, 1}), col({2, 2, 2, 2}),
        col({1, 2, 3, 4}), num(10), col({1, 2, 3, 4})}},
      // Three samples, two sub-steps in state mode.
      {"chain4_rollout_many",
       {"states", "torques", "T", "masses", "lengths", "inertias", "g", "damping", "dt"},
       {"out"},
       [](const Inputs& in, int) {
         const size_t perSample = common::rolloutAccelerationMode(in[2].first) ? 4 : 12;
         return Shape{perSample * in[0].cols, 1};
       },
       {"stateRows", "torqueRows", "noSubsteps"},
       detail::chain4RolloutWarnings,
       {filled(8, 3, 0.5), filled(4, 3, 1), num(2), row({4, 3, 2, 1}), row({2, 2, 2, 2}),
        row({1, 2, 3, 4}), num(10), row({1, 2, 3, 4}), num(1)}},
      {"chain2_linearize",
       {"state", "torques", "masses", "lengths", "inertias", "g", "damping"},
       {"qdd", "A", "B"},
       [](const Inputs&, int k) {
         static const Shape shapes[] = {{2, 1}, {2, 4}, {2, 2}};
         return shapes[k];
       },
       {},
       detail::none,
       {col({0.3, 0.1, -0.2, 0.4}), col({1, 2}), row({1, 1}), row({1, 1}), col({0.1, 0.1}),
        num(9.81), row({0.1, 0.1})}},
      // 30 sub-steps with both bands narrow enough to act.
      {"chain2_rollout",
       {"state", "torques", "T", "masses", "lengths", "inertias", "g", "damping", "dt",
        "limits", "gains"},
       {"out"},
       [](const Inputs& in, int) {
         return Shape{common::rolloutAccelerationMode(in[2].first) ? 2u : 6u, 1};
       },
       {"noSubsteps"},
       detail::rolloutWarnings,
       {col({-2.9, 0.6, 0.35, -0.4}), col({0.7, -0.3}), num(0.3), row({2.1, 0.9}),
        row({0.7, 1.3}), col({0.05, 0.03}), num(9.81), row({0.2, 0.15}), num(0.01),
        col({0.3, 0.2, 0.4, -0.1}), col({30, 0.7, 20, 0.4})}},
      // Three dimensions over six time points; F has a fourth column, of
      // NaNs, that is never read.
      {"attractor_rollout",
       {"y0", "yd0", "g", "gd", "alpha", "beta", "F", "w", "tau", "dt", "K"},
       {"Y", "Yd", "Z"},
       [](const Inputs& in, int) { return Shape{in[6].rows, detail::timePoints(in)}; },
       {"dimensionMismatch"},
       detail::attractorWarnings,
       {col({0.3, -1.7, 2.25}), col({0.1, 0.45, -0.6}), col({1.1, 0.7, -0.35}),
        col({2.3, -1.7, 0.61}), num(25.3), num(6.1),
        {3, 4, {3.1, 0.4, -2.8, -2.2, 5.5, 0.6, 0.9, -1.3, 4.4, NAN, NAN, NAN}},
        col({1.7, -0.9, 2.3}), num(1.1), num(0.021), num(6)}},
      // The batch on threads: 17 samples (two lane groups of 8 and one
      // left over) on 2 threads; the thread count may be left out.
      {"chain4_rollout_threads",
       {"states", "torques", "T", "masses", "lengths", "inertias", "g", "damping", "dt",
        "threads"},
       {"out", "threads", "sincos"},
       [](const Inputs& in, int k) {
         if (k > 0) return Shape{1, k == 1 ? 1u : 3u};
         const size_t perSample = common::rolloutAccelerationMode(in[2].first) ? 4 : 12;
         return Shape{perSample * in[0].cols, 1};
       },
       {"stateRows", "torqueRows", "noSubsteps"},
       detail::chain4RolloutWarnings,
       {filled(8, 17, 0.5), filled(4, 17, 1), num(2), row({4, 3, 2, 1}), row({2, 2, 2, 2}),
        row({1, 2, 3, 4}), num(10), row({1, 2, 3, 4}), num(1), num(2)},
       1},
  };
  return table;
}

// The module's description, or null when it has none.
inline const ModuleDescription* find(const char* name) {
  for (const ModuleDescription& m : all())
    if (strcmp(m.name, name) == 0) return &m;
  return nullptr;
}

// Views of a call's inputs, through the host's array functions.
inline Inputs inputViews(int nrhs, const mxArray* const* prhs) {
  Inputs views(nrhs > 0 ? static_cast<size_t>(nrhs) : 0);
  for (size_t k = 0; k < views.size(); ++k) {
    const mxArray* a = prhs[k];
    InputView& v = views[k];
    v.rows = mxGetM(a);
    v.cols = mxGetN(a);
    v.elements = mxGetNumberOfElements(a);
    v.realDouble = mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
    if (v.realDouble && v.elements > 0) v.first = mxGetPr(a)[0];
  }
  return views;
}

}  // namespace module_table
