// What every module takes and returns, for the C++ side of the tests, the
// fuzzers and the benchmarks.  Its inputs and outputs by name, the size of
// each output of a successful call and the warnings it may issue come from
// its call contract (<model>/<name>_call.h); written here are only the test
// data: when a successful call must warn, and one valid call.  The Octave
// side reads tests/octave/valid_calls.m.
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

#include "attractor/rollout_call.h"
#include "chain2/linearize_call.h"
#include "chain2/rollout_call.h"
#include "chain4/dynamics_terms_call.h"
#include "chain4/linearize_call.h"
#include "chain4/rollout_many_call.h"
#include "chain4/rollout_sequence_call.h"
#include "chain4/rollout_threads_call.h"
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

// A contract's null-terminated name list (outputs, warnings).
inline std::vector<const char*> names(const char* const* list) {
  std::vector<const char*> v;
  for (; *list != nullptr; ++list) v.push_back(*list);
  return v;
}

inline std::vector<std::string> none(const Inputs&) { return {}; }

// T != 0 (NaN included) and round(T / dt) gives no sub-step.
template <class C>
bool noSubsteps(const Inputs& in) {
  const double T = in[C::kT].first, dt = in[C::kDt].first;
  return T != 0.0 && common::rolloutStepCount(T, dt) < 1;
}

inline std::vector<std::string> chain2RolloutWarnings(const Inputs& in) {
  if (noSubsteps<chain2::RolloutCall>(in)) return {"noSubsteps"};
  return {};
}

// A batch whose row count decides nothing is read as columns of 8 and 4.
template <class C>
std::vector<std::string> chain4RolloutWarnings(const Inputs& in) {
  std::vector<std::string> due;
  if (in[C::kStates].elements > 0 && in[C::kStates].rows != 8) due.push_back("stateRows");
  if (in[C::kTorques].elements > 0 && in[C::kTorques].rows != 4) due.push_back("torqueRows");
  if (noSubsteps<C>(in)) due.push_back("noSubsteps");
  return due;
}

// K truncated; below 1 gives no time points.
inline int timePoints(const Inputs& in) {
  const double K = trunc(in[attractor::RolloutCall::kK].first);
  return K >= 1 ? static_cast<int>(K) : 0;
}

// D is the rows of F; y0 and yd0 are read from the first time point on,
// g, gd and w from the second.
inline std::vector<std::string> attractorWarnings(const Inputs& in) {
  using C = attractor::RolloutCall;
  const size_t dims = in[C::kF].rows;
  const int points = timePoints(in);
  bool mismatch = false;
  for (int slot : {C::kY0, C::kYd0, C::kGoal, C::kGoalVelocity, C::kW}) {
    const bool read = slot == C::kY0 || slot == C::kYd0 ? points >= 1 : points >= 2;
    mismatch = mismatch || (read && in[slot].elements != dims);
  }
  if (mismatch) return {"dimensionMismatch"};
  return {};
}

// As the host counts an output: its rows and the columns of all its pages
// (mxGetM, mxGetN).
inline Shape shape(contract::Shape s) { return {s.rows, s.cols * s.pages}; }

// States read 8 values per sample whatever their rows; T != 0 and no
// sub-step.
inline std::vector<std::string> chain4SequenceWarnings(const Inputs& in) {
  using C = chain4::RolloutSequenceCall;
  std::vector<std::string> due;
  if (in[C::kStates].elements > 0 && in[C::kStates].rows != 8) due.push_back("stateRows");
  if (noSubsteps<C>(in)) due.push_back("noSubsteps");
  return due;
}

inline std::vector<std::string> chain4LinearizeWarnings(const Inputs& in) {
  using C = chain4::LinearizeCall;
  std::vector<std::string> due;
  if (in[C::kStates].elements > 0 && in[C::kStates].rows != 8) due.push_back("stateRows");
  if (in[C::kTorques].elements > 0 && in[C::kTorques].rows != 4) due.push_back("torqueRows");
  return due;
}

// The contract's names and warnings, with the rest from the caller.
template <class C>
ModuleDescription describe(Shape (*outputShape)(const Inputs&, int),
                           std::vector<std::string> (*dueWarnings)(const Inputs&),
                           std::vector<Value> validCall, int optionalInputs = 0) {
  return {C::kModule,
          std::vector<const char*>(C::kInputs, C::kInputs + C::kSlots),
          names(C::kOutputs),
          outputShape,
          names(C::kWarnings),
          dueWarnings,
          std::move(validCall),
          optionalInputs};
}

}  // namespace detail

inline const std::vector<ModuleDescription>& all() {
  using detail::describe;
  using detail::shape;
  static const std::vector<ModuleDescription> table = {
      // The worked example.
      describe<chain4::DynamicsTermsCall>(
          [](const Inputs&, int k) { return shape(chain4::DynamicsTermsCall::outputShape(k)); },
          detail::none,
          {col({0.3, 1, 0.2, 2, 0.1, 3, -0.4, 4}), col({4, 3, 2, 1}), col({2, 2, 2, 2}),
           col({1, 2, 3, 4}), num(10), col({1, 2, 3, 4})}),
      // Three samples, two sub-steps in state mode.
      describe<chain4::RolloutManyCall>(
          [](const Inputs& in, int k) {
            using C = chain4::RolloutManyCall;
            return shape(C::outputShape(
                chain4::planRolloutMany(in[C::kStates].cols, in[C::kStates].elements,
                                        in[C::kTorques].elements, in[C::kT].first,
                                        in[C::kDt].first),
                k));
          },
          detail::chain4RolloutWarnings<chain4::RolloutManyCall>,
          {filled(8, 3, 0.5), filled(4, 3, 1), num(2), row({4, 3, 2, 1}), row({2, 2, 2, 2}),
           row({1, 2, 3, 4}), num(10), row({1, 2, 3, 4}), num(1)}),
      describe<chain2::LinearizeCall>(
          [](const Inputs&, int k) { return shape(chain2::LinearizeCall::outputShape(k)); },
          detail::none,
          {col({0.3, 0.1, -0.2, 0.4}), col({1, 2}), row({1, 1}), row({1, 1}), col({0.1, 0.1}),
           num(9.81), row({0.1, 0.1})}),
      // 30 sub-steps with both bands narrow enough to act.
      describe<chain2::RolloutCall>(
          [](const Inputs& in, int k) {
            using C = chain2::RolloutCall;
            return shape(C::outputShape(
                chain2::planRollout(in[C::kT].first, in[C::kDt].first, in[C::kLimits].rows,
                                    in[C::kGains].cols),
                k));
          },
          detail::chain2RolloutWarnings,
          {col({-2.9, 0.6, 0.35, -0.4}), col({0.7, -0.3}), num(0.3), row({2.1, 0.9}),
           row({0.7, 1.3}), col({0.05, 0.03}), num(9.81), row({0.2, 0.15}), num(0.01),
           col({0.3, 0.2, 0.4, -0.1}), col({30, 0.7, 20, 0.4})}),
      // Three dimensions over six time points; F has a fourth column, of
      // NaNs, that is never read.
      describe<attractor::RolloutCall>(
          [](const Inputs& in, int k) {
            using C = attractor::RolloutCall;
            return shape(C::outputShape(
                attractor::planRollout(static_cast<int>(in[C::kF].rows),
                                       detail::timePoints(in), k + 1, 0),
                k));
          },
          detail::attractorWarnings,
          {col({0.3, -1.7, 2.25}), col({0.1, 0.45, -0.6}), col({1.1, 0.7, -0.35}),
           col({2.3, -1.7, 0.61}), num(25.3), num(6.1),
           {3, 4, {3.1, 0.4, -2.8, -2.2, 5.5, 0.6, 0.9, -1.3, 4.4, NAN, NAN, NAN}},
           col({1.7, -0.9, 2.3}), num(1.1), num(0.021), num(6)}),
      // The batch on threads: 17 samples (two lane groups of 8 and one
      // left over) on 2 threads; the thread count may be left out.
      describe<chain4::RolloutThreadsCall>(
          [](const Inputs& in, int k) {
            using C = chain4::RolloutThreadsCall;
            return shape(C::outputShape(
                chain4::planRolloutMany(in[C::kStates].cols, in[C::kStates].elements,
                                        in[C::kTorques].elements, in[C::kT].first,
                                        in[C::kDt].first),
                k));
          },
          detail::chain4RolloutWarnings<chain4::RolloutThreadsCall>,
          {filled(8, 17, 0.5), filled(4, 17, 1), num(2), row({4, 3, 2, 1}), row({2, 2, 2, 2}),
           row({1, 2, 3, 4}), num(10), row({1, 2, 3, 4}), num(1), num(2)},
          chain4::RolloutThreadsCall::kOptionalInputs),
      // One sample through H = 3 intervals of 2 sub-steps (a 4 x H matrix
      // of torques serves one sample) on 2 threads; the thread count may
      // be left out.
      describe<chain4::RolloutSequenceCall>(
          [](const Inputs& in, int k) {
            using C = chain4::RolloutSequenceCall;
            // H x N is what the host counts as the torques' columns.
            const size_t samples = in[C::kStates].cols;
            const size_t intervals = samples ? in[C::kTorques].cols / samples : 0;
            return shape(C::outputShape(
                chain4::planRolloutSequence(samples, intervals, in[C::kStates].elements,
                                            in[C::kTorques].elements, in[C::kT].first,
                                            in[C::kDt].first, k > 0),
                k));
          },
          detail::chain4SequenceWarnings,
          {col({0.3, 1, 0.2, 2, 0.1, 3, -0.4, 4}), {4, 3, {1, -1, 0.5, 0, 0, 3, -2, 1, 5, 0, 0, -5}},
           num(0.02), row({4, 3, 2, 1}), row({2, 2, 2, 2}), row({1, 2, 3, 4}), num(10),
           row({1, 2, 3, 4}), num(0.01), num(2)},
          chain4::RolloutSequenceCall::kOptionalInputs),
      // Nine samples (a lane group of 8 and one left over) on 2 threads;
      // the thread count may be left out.
      describe<chain4::LinearizeCall>(
          [](const Inputs& in, int k) {
            using C = chain4::LinearizeCall;
            return shape(C::outputShape(
                chain4::planLinearize(in[C::kStates].cols, in[C::kStates].elements,
                                      in[C::kTorques].elements),
                k));
          },
          detail::chain4LinearizeWarnings,
          {filled(8, 9, 0.5), filled(4, 9, 1), row({4, 3, 2, 1}), row({2, 2, 2, 2}),
           row({1, 2, 3, 4}), num(10), row({1, 2, 3, 4}), num(2)},
          chain4::LinearizeCall::kOptionalInputs),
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
