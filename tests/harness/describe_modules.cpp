// Prints the module descriptions (module_table.h) for the scripts that
// check and use them: a line "module <name> <inputs> <outputs> <fewest inputs>"
// per module,
// then a line "input <rows> <cols> <values...>" per input of its valid call,
// values column-major to 17 significant digits.
#include <stdio.h>

#include "tests/harness/module_table.h"

int main() {
  for (const module_table::ModuleDescription& m : module_table::all()) {
    printf("module %s %d %d %d\n", m.name, m.inputCount(), m.outputCount(), m.minInputCount());
    for (const module_table::Value& v : m.validCall) {
      printf("input %zu %zu", v.rows, v.cols);
      for (double x : v.data) printf(" %.17g", x);
      printf("\n");
    }
  }
  return 0;
}
