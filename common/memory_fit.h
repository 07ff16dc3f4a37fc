// Refusing, before anything is allocated, a call whose working set the
// process cannot get: its memory would run out part-way, and the kernel
// would then kill the host (in a memory cgroup, or with no memory left) or
// the host would raise an out-of-memory error of its own.
//
// What the process can still get is the smallest of
//   - free memory: MemAvailable + SwapFree of /proc/meminfo;
//   - under strict overcommit (/proc/sys/vm/overcommit_memory 2), the
//     commit limit: CommitLimit - Committed_AS of /proc/meminfo;
//   - for each memory cgroup the process is in (from /proc/self/cgroup, its
//     own group and every ancestor up to the root of the hierarchy): the
//     limit minus the usage, memory.max - memory.current (v2, under
//     /sys/fs/cgroup or /sys/fs/cgroup/unified) or memory.limit_in_bytes -
//     memory.usage_in_bytes (v1, under /sys/fs/cgroup/memory), plus the
//     group's inactive file cache (memory.stat: inactive_file in v2,
//     total_inactive_file in v1), which is charged to the group and which
//     the kernel reclaims before it runs out;
//   - the address-space limit RLIMIT_AS minus the mapped size, and the data
//     limit RLIMIT_DATA minus the data mappings (/proc/self/statm, fields 1
//     and 6, in pages).
// Every source is read afresh at each call that is checked (memory comes
// and goes); one that cannot be read or parsed is left out, the others
// still count.  The inputs are already held by the host, so they are part
// of what is in use: the call still needs only the rest of its working set
// (outputs, the host's copies of them, scratch) and the page tables the
// kernel makes for that fresh memory (pageTableBytes, charged to the
// cgroup like the memory itself), and that is what must fit.
//
// Byte counts saturate at SIZE_MAX (common/working_set.h).  Each module's
// working set is stated by its call plan (chain4/rollout_many_plan.h,
// attractor/rollout_plan.h); the host's copy of the outputs is added by
// decideMemory where the host makes one (the adapter says whether).
#pragma once

#include <stdarg.h>
#include <stddef.h>

#include "common/working_set.h"

namespace common {

// Peak bytes of the call: inputs + outputs + scratch, plus the outputs again
// when the host copies them.  Saturates at SIZE_MAX.
size_t workingSetBytes(const WorkingSet& set, bool hostCopiesOutputs);

// The part of the working set the call has yet to allocate: all of it but
// the inputs.  Saturates at SIZE_MAX.
size_t bytesStillNeeded(const WorkingSet& set, bool hostCopiesOutputs);

// The page tables of `bytes` of fresh memory, with room to spare: 8 bytes
// a 4 KiB page (one 512th) and 64 KiB for the upper levels and the host's
// bookkeeping.  Saturates at SIZE_MAX.
size_t pageTableBytes(size_t bytes);

// Calls that still need at most this many bytes are not checked (see
// common/memory_fit.cpp for why the figure).
constexpr size_t kMemoryCheckThresholdBytes = size_t{16} << 20;

// The tightest of the bounds above as read now.
struct MemoryBound {
  enum Kind { kNone, kFree, kCommit, kCgroupV2, kCgroupV1, kAddressSpace, kData };
  Kind kind;      // kNone: no source could be read
  size_t bytes;   // what the process can still get under it (SIZE_MAX: kNone)
  size_t limit;   // MemAvailable / CommitLimit / the cgroup's limit / the rlimit
  size_t inUse;   // SwapFree / Committed_AS / the cgroup's usage / the mapped bytes
  size_t reclaimable;  // a cgroup's inactive file cache, counted in `bytes`
  char group[256];  // the cgroup's path (kCgroupV2, kCgroupV1), shortened if need be
};
MemoryBound tightestMemoryBound();

// Tests only: from now on the process sees a machine of `bytes` with nothing
// else on it (no source is read, and every call is checked: the call's
// whole working set, inputs included, must fit in `bytes`); 0 returns to
// the real sources.
void setMachineBytesForTesting(size_t bytes);

// Tests only: the files above are read from below `root` ("" or null: the
// real ones).  The resource limits are the process's own.
void setMemorySourcesRootForTesting(const char* root);

// Whether a call can get what it still needs (see above; a call needing at
// most kMemoryCheckThresholdBytes passes without reading anything), with
// what describeShortfall needs to say why not.
struct MemoryDecision {
  bool fits;
  bool hostCopiesOutputs;
  size_t total;    // workingSetBytes
  size_t fresh;    // bytesStillNeeded
  size_t still;    // fresh and its page tables (fresh alone on the tests' machine)
  size_t machine;  // setMachineBytesForTesting's figure, or 0
  MemoryBound bound;  // when machine is 0 and the sources were read
};
MemoryDecision decideMemory(const WorkingSet& set, bool hostCopiesOutputs);

// "<what> needs N bytes, ... : K bytes short." for a decision that does not
// fit: its working set, what it still needs, the limit that binds and by
// how many bytes it falls short.  `what` names what needs it, e.g. "The
// call for N = 5 samples,".
void describeShortfall(const MemoryDecision& decision, const char* what, char* text,
                       size_t capacity);

// decideMemory's answer; when the call does not fit, *text is
// describeShortfall's message, `what` formatted from whatFormat and args.
bool fitsOrDescribe(const WorkingSet& set, bool hostCopiesOutputs, char* text, size_t capacity,
                    const char* whatFormat, va_list args);

}  // namespace common
