// Prints the module descriptions (module_table.h) for the scripts that
// check and use them: a line "module <name> <inputs> <outputs> <fewest
// inputs>" per module, then a line "input <rows> <cols> <values...>" per
// input of its valid call,
// values column-major to 17 significant digits, and the names its contract
// gives: "inputs <name> <input names...>", "outputs <name> <output
// names...>" and "warnings <name> <mnemonics...>".
#include <stdio.h>

#include "tests/harness/module_table.h"

static void names(const char* kind, const char* module, const std::vector<const char*>& list) {
  printf("%s %s", kind, module);
  for (const char* name : list) printf(" %s", name);
  printf("\n");
}

int main() {
  for (const module_table::ModuleDescription& m : module_table::all()) {
    printf("module %s %d %d %d\n", m.name, m.inputCount(), m.outputCount(), m.minInputCount());
    for (const module_table::Value& v : m.validCall) {
      printf("input %zu %zu", v.rows, v.cols);
      for (double x : v.data) printf(" %.17g", x);
      printf("\n");
    }
    names("inputs", m.name, m.inputs);
    names("outputs", m.name, m.outputs);
    names("warnings", m.name, m.mayWarn);
  }
  return 0;
}
