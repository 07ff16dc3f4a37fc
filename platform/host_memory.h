// The memory check (common/memory_fit.h) for the MEX hosts: whether this
// host copies the outputs on return, and a check that raises through the
// host.  Each module's working set is stated by its call plan; a contract
// checks it through contract::Call::workingSetFits.
#pragma once

#include <stddef.h>

#include "common/memory_fit.h"

namespace platform {

using common::bytesPlus;
using common::bytesStillNeeded;
using common::bytesTimes;
using common::kMemoryCheckThresholdBytes;
using common::MemoryBound;
using common::pageTableBytes;
using common::setMachineBytesForTesting;
using common::setMemorySourcesRootForTesting;
using common::tightestMemoryBound;
using common::WorkingSet;
using common::workingSetBytes;

// The host copies each output once on return: Octave does, MATLAB does not.
#if defined(MEX_HOST_OCTAVE)
constexpr bool kHostCopiesOutputs = true;
#else
constexpr bool kHostCopiesOutputs = false;
#endif

// Raises "<module>:tooLarge" when the call cannot get what it still needs,
// naming what needs it (printf-style, formatted only on the way to the
// error); see common::describeShortfall.  Returns otherwise.
void requireWorkingSetFits(const char* module, const WorkingSet& set, const char* whatFormat,
                           ...) __attribute__((format(printf, 3, 4)));

}  // namespace platform
