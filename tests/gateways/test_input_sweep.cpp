// Every module against inputs it must survive: each argument in turn
// replaced by arrays of every refused kind, every argument count and output
// count, and many calls with randomly shaped double inputs.  A call either
// returns its outputs, every element written, or raises an error of its own
// module; it never leaves an array behind.  Run under the sanitizers, any read or write outside an
// array fails the test.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/standin/standin_warnings.h"
#include "tests/harness/mex_harness.h"
#include "tests/harness/module_table.h"
#include "tests/harness/valid_calls.h"

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The modules the build makes (modules.txt), each with its description:
// one without is a failing case of its own, not a module left out.
#ifndef CHAIN_MODULE_NAMES
#error "CHAIN_MODULE_NAMES must list the modules the build makes"
#endif

struct ModuleCase {
  std::string name;
  const module_table::ModuleDescription* description;  // null: none
  int maxOutputs;
  std::function<std::vector<Array>()> validInputs;
};

Array filled(size_t rows, size_t cols, double value) {
  return realMatrix(rows, cols, std::vector<double>(rows * cols, value));
}

const std::vector<ModuleCase>& modules() {
  static const std::vector<ModuleCase> all = [] {
    std::vector<ModuleCase> cases;
    std::string names = CHAIN_MODULE_NAMES;
    for (size_t start = 0; start <= names.size();) {
      size_t end = names.find(',', start);
      if (end == std::string::npos) end = names.size();
      const std::string name = names.substr(start, end - start);
      start = end + 1;
      if (name.empty()) continue;
      const module_table::ModuleDescription* d = module_table::find(name.c_str());
      cases.push_back({name, d, d ? d->outputCount() : 0,
                       [d] { return d ? arraysOf(d->validCall) : std::vector<Array>{}; }});
    }
    return cases;
  }();
  return all;
}

// A call either returns every requested output, of the size its module's
// description gives and with the warnings the inputs call for, or raises its
// module's error; what it warns about is warned under the module's
// identifiers.
void expectSurvived(const CallResult& r, const ModuleCase& m, int nlhs,
                    const std::vector<Array>& in) {
  EXPECT_EQ(r.strayArrays, 0);
  const std::vector<std::string> warned = standinWarningIds();
  for (const std::string& id : warned) EXPECT_EQ(id.rfind(m.name + ":", 0), 0u) << id;
  standinResetWarnings();
  if (r.raised) {
    EXPECT_EQ(r.errorId.rfind(m.name + ":", 0), 0u) << r.errorId;
    EXPECT_FALSE(r.errorMessage.empty());
    for (const Array& out : r.outputs) EXPECT_EQ(out, nullptr);
    return;
  }
  ASSERT_EQ(r.outputs.size(), static_cast<size_t>(nlhs < 1 ? 1 : nlhs));
  std::vector<const mxArray*> prhs;
  for (const Array& a : in) prhs.push_back(a.get());
  const module_table::Inputs views =
      module_table::inputViews(static_cast<int>(prhs.size()), prhs.data());
  for (size_t k = 0; k < r.outputs.size(); ++k) {
    const mxArray* out = r.outputs[k].get();
    ASSERT_NE(out, nullptr);
    const module_table::Shape shape = m.description->outputShape(views, static_cast<int>(k));
    EXPECT_EQ(mxGetM(out), shape.rows) << "output " << k + 1;
    EXPECT_EQ(mxGetN(out), shape.cols) << "output " << k + 1;
    // Every element written: none still holds the stand-in's mark of an
    // unfilled creation.
    const double* data = mxGetPr(out);
    size_t unwritten = 0;
    for (size_t i = 0; i < mxGetNumberOfElements(out); ++i) unwritten += standinIsUnwritten(data[i]);
    EXPECT_EQ(unwritten, 0u) << "output " << k + 1 << " has elements the module never wrote";
  }
  std::vector<std::string> due;
  for (const std::string& mnemonic : m.description->dueWarnings(views))
    due.push_back(m.name + ":" + mnemonic);
  EXPECT_EQ(warned, due);
}

class InputSweep : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    if (module().description == nullptr)
      FAIL() << module().name << " is built but has no description in "
             << "tests/harness/module_table.h";
  }
  const ModuleCase& module() const { return modules()[GetParam()]; }
};

TEST_P(InputSweep, ValidCallsSucceedForEveryOutputCount) {
  const ModuleCase& m = module();
  MexModule mex(m.name);
  for (int nlhs = 0; nlhs <= m.maxOutputs; ++nlhs) {
    const std::vector<Array> in = m.validInputs();
    const CallResult r = mex.call(nlhs, in);
    EXPECT_FALSE(r.raised) << r.errorId << ": " << r.errorMessage;
    expectSurvived(r, m, nlhs, in);
  }
}

TEST_P(InputSweep, WrongInputCountsOrTooManyOutputsAreRefused) {
  const ModuleCase& m = module();
  MexModule mex(m.name);
  const size_t count = m.validInputs().size();
  const size_t fewest = m.description != nullptr ? m.description->minInputCount() : count;
  for (size_t given = 0; given < count; ++given) {
    std::vector<Array> in = m.validInputs();
    in.resize(given);
    const CallResult r = mex.call(1, in);
    // Optional inputs left out: a valid call.
    if (given >= fewest) {
      EXPECT_FALSE(r.raised) << given << " inputs: " << r.errorId;
      continue;
    }
    EXPECT_EQ(r.errorId, m.name + ":nrhs") << given << " inputs";
    expectSurvived(r, m, 1, in);
  }
  // Inputs beyond those the module takes, of any kind, are refused too.
  for (size_t extra : {1, 3}) {
    std::vector<Array> in = m.validInputs();
    for (size_t k = 0; k < extra; ++k) in.push_back(k == 0 ? charArray("extra") : scalar(1));
    const CallResult r = mex.call(1, in);
    EXPECT_EQ(r.errorId, m.name + ":nrhs") << extra << " extra inputs";
    expectSurvived(r, m, 1, in);
  }
  for (int nlhs : {m.maxOutputs + 1, m.maxOutputs + 5}) {
    const std::vector<Array> in = m.validInputs();
    const CallResult r = mex.call(nlhs, in);
    EXPECT_EQ(r.errorId, m.name + ":nlhs");
    expectSurvived(r, m, nlhs, in);
  }
}

TEST_P(InputSweep, EveryArgumentReplacedByEveryRefusedOrOddKind) {
  const ModuleCase& m = module();
  MexModule mex(m.name);
  const std::vector<std::function<Array()>> replacements = {
      [] { return realMatrix(0, 0); },
      [] { return realMatrix(1, 0); },
      [] { return realMatrix(0, 7); },
      [] { return scalar(0.5); },
      [] { return scalar(kNan); },
      [] { return scalar(kInf); },
      [] { return scalar(-kInf); },
      [] { return scalar(3e9); },
      [] { return filled(1, 3, 2.0); },
      [] { return filled(3, 1, kNan); },
      [] { return charArray("abcdefgh"); },
      [] { return charArray(""); },
      [] { return typedMatrix(mxINT8_CLASS, 8, 4); },
      [] { return typedMatrix(mxSINGLE_CLASS, 8, 4); },
      [] { return typedMatrix(mxLOGICAL_CLASS, 8, 4); },
      [] { return typedMatrix(mxCELL_CLASS, 1, 4); },
      [] { return complexMatrix(8, 4); },
      [] { return sparseMatrix(8, 4); },
  };
  const size_t count = m.validInputs().size();
  for (size_t position = 0; position < count; ++position) {
    for (size_t k = 0; k < replacements.size(); ++k) {
      SCOPED_TRACE("input " + std::to_string(position + 1) + ", replacement " +
                   std::to_string(k));
      std::vector<Array> in = m.validInputs();
      in[position] = replacements[k]();
      for (int nlhs = 0; nlhs <= m.maxOutputs; ++nlhs)
        expectSurvived(mex.call(nlhs, in), m, nlhs, in);
    }
  }
}

TEST_P(InputSweep, RandomlyShapedDoubleInputs) {
  const ModuleCase& m = module();
  MexModule mex(m.name);
  std::mt19937_64 rng(0x5eed + GetParam());
  // Values that keep the sub-step and time-point counts small: |T / dt| and
  // K stay below 10 wherever they are finite.
  const double values[] = {-1, -0.5, 0, 0.25, 0.5, 1, 2, kNan, kInf};
  std::uniform_int_distribution<int> extent(0, 9), pick(0, 8), coin(0, 3);
  const size_t count = m.validInputs().size();
  int returned = 0, raised = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    std::vector<Array> in = m.validInputs();
    for (size_t position = 0; position < count; ++position) {
      if (coin(rng) != 0) continue;  // keep a valid argument three times in four
      const size_t rows = extent(rng), cols = extent(rng);
      std::vector<double> data(rows * cols);
      for (double& v : data) v = values[pick(rng)];
      in[position] = realMatrix(rows, cols, data);
    }
    const int nlhs = trial % (m.maxOutputs + 1);
    const CallResult r = mex.call(nlhs, in);
    expectSurvived(r, m, nlhs, in);
    (r.raised ? raised : returned) += 1;
  }
  // Both outcomes occur, so the sweep exercises the computations too.
  EXPECT_GT(returned, 100);
  EXPECT_GT(raised, 100);
}

INSTANTIATE_TEST_SUITE_P(AllModules, InputSweep,
                         ::testing::Range<size_t>(0, modules().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return modules()[info.param].name;
                         });

}  // namespace
