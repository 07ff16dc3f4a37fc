/*
 * Checks a call's working set and turns a shortfall into a host error carrying the formatted
 * description.
 */
#include "platform/host_memory.h"

#include <stdarg.h>
#include <stdio.h>

#include "platform/mex_args.h"

namespace platform {

void requireWorkingSetFits(const char* module, const WorkingSet& set, const char* whatFormat,
                           ...) {
  char text[1024];
  va_list args;
  va_start(args, whatFormat);
  const bool fits =
      common::fitsOrDescribe(set, kHostCopiesOutputs, text, sizeof text, whatFormat, args);
  // Closed before the raise, which does not come back here.
  va_end(args);
  if (!fits) raiseError(module, "tooLarge", "%s", text);
}

}  // namespace platform
