#include "platform/host_memory.h"

#include <stdarg.h>
#include <stdio.h>

#include "platform/mex_args.h"

namespace platform {

void requireWorkingSetFits(const char* module, const WorkingSet& set, const char* whatFormat,
                           ...) {
  const common::MemoryDecision decision = common::decideMemory(set, kHostCopiesOutputs);
  if (decision.fits) return;
  char what[256];
  va_list args;
  va_start(args, whatFormat);
  vsnprintf(what, sizeof what, whatFormat, args);
  va_end(args);
  char text[1024];
  common::describeShortfall(decision, what, text, sizeof text);
  raiseError(module, "tooLarge", "%s", text);
}

}  // namespace platform
