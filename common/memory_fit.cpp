#include "common/memory_fit.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include "common/small_file.h"

namespace common {

// Why kMemoryCheckThresholdBytes is 16 MiB.  Reading the sources opens
// three to ten small files of /proc and /sys, a fixed cost of a few opens.
// A call that allocates B bytes also writes all of them (every output
// element is written by its loop, and Octave copies the outputs), and
// writing fresh pages costs time in proportion to B: from 16 MiB on, that
// writing costs a few hundred times the check, so the check adds well under
// 1% to the cheapest call that pays for it (bench/RESULTS.md has the
// figures).  And a process that is within 16 MiB of a limit fails on its
// next step whatever that is: a call below the figure is not what breaks
// it.
static_assert(kMemoryCheckThresholdBytes == size_t{16} << 20, "see the comment above");

namespace {

size_t machineBytesOverride = 0;
const char* sourcesRoot = "";

size_t subtractOrZero(size_t a, size_t b) { return a > b ? a - b : 0; }

// The decimal number at *text (leading blanks skipped), saturating at
// SIZE_MAX; *text moves past it.  False when there is no digit.
bool parseCount(const char** text, size_t* value) {
  const char* p = *text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return false;
  size_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = bytesPlus(bytesTimes(v, 10), static_cast<size_t>(*p - '0'));
  *text = p;
  *value = v;
  return true;
}

// A file holding one count (memory.current, memory.usage_in_bytes, ...),
// or "max" for none (memory.max): *value = SIZE_MAX then.
bool readCountFile(const char* path, size_t* value) {
  char text[64];
  if (!readSmallFile(sourcesRoot, path, text, sizeof text)) return false;
  if (strncmp(text, "max", 3) == 0) {
    *value = SIZE_MAX;
    return true;
  }
  const char* p = text;
  return parseCount(&p, value);
}

// The value in kB of "<key>:" at the start of a line of /proc/meminfo, in
// bytes.
bool meminfoBytes(const char* text, const char* key, size_t* bytes) {
  const size_t keyLength = strlen(key);
  for (const char* line = text; *line != '\0';) {
    if (strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
      const char* p = line + keyLength + 1;
      size_t kB;
      if (!parseCount(&p, &kB)) return false;
      *bytes = bytesTimes(kB, 1024);
      return true;
    }
    const char* next = strchr(line, '\n');
    if (next == nullptr) break;
    line = next + 1;
  }
  return false;
}

void consider(MemoryBound* tightest, MemoryBound::Kind kind, size_t bytes, size_t limit,
              size_t inUse, const char* group = nullptr, size_t groupLength = 0,
              size_t reclaimable = 0) {
  if (bytes >= tightest->bytes && tightest->kind != MemoryBound::kNone) return;
  tightest->kind = kind;
  tightest->bytes = bytes;
  tightest->limit = limit;
  tightest->inUse = inUse;
  tightest->reclaimable = reclaimable;
  tightest->group[0] = '\0';
  if (group != nullptr) {
    if (groupLength >= sizeof tightest->group) {
      // Keep the end, which names the group itself.
      const size_t keep = sizeof tightest->group - 4;
      memcpy(tightest->group, "...", 3);
      memcpy(tightest->group + 3, group + groupLength - keep, keep);
      tightest->group[3 + keep] = '\0';
    } else {
      memcpy(tightest->group, group, groupLength);
      tightest->group[groupLength] = '\0';
    }
  }
}

// The value of "<key> " at the start of a line of a cgroup's memory.stat.
bool statValue(const char* text, const char* key, size_t* value) {
  const size_t keyLength = strlen(key);
  for (const char* line = text; *line != '\0';) {
    if (strncmp(line, key, keyLength) == 0 && line[keyLength] == ' ') {
      const char* p = line + keyLength;
      return parseCount(&p, value);
    }
    const char* next = strchr(line, '\n');
    if (next == nullptr) break;
    line = next + 1;
  }
  return false;
}

// The group at `path` (length `length`, starting with '/') and each of its
// ancestors, in the hierarchy mounted at each of `mounts`: a level whose
// files are missing (not this hierarchy, or a container that shows its own
// group as the root) is skipped.
void considerCgroup(MemoryBound* tightest, MemoryBound::Kind kind, const char* path,
                    size_t length, const char* const* mounts, size_t mountCount) {
  const bool v2 = kind == MemoryBound::kCgroupV2;
  const char* limitFile = v2 ? "memory.max" : "memory.limit_in_bytes";
  const char* usageFile = v2 ? "memory.current" : "memory.usage_in_bytes";
  // Inactive file cache is charged to the group and reclaimed before the
  // group runs out: it counts as free.
  const char* cacheKey = v2 ? "inactive_file" : "total_inactive_file";
  for (size_t m = 0; m < mountCount; ++m) {
    size_t level = length;
    while (level > 0 && path[level - 1] == '/') --level;  // "/" itself: the root
    for (;;) {
      char file[4352];
      const int n = snprintf(file, sizeof file, "%s%.*s/%s", mounts[m], static_cast<int>(level),
                             path, limitFile);
      size_t limit, usage;
      // "max" (v2) or v1's 2^63 - 4096 when there is no limit: usage unread.
      if (n > 0 && static_cast<size_t>(n) < sizeof file && readCountFile(file, &limit) &&
          limit < (size_t{1} << 62)) {
        snprintf(file, sizeof file, "%s%.*s/%s", mounts[m], static_cast<int>(level), path,
                 usageFile);
        if (readCountFile(file, &usage)) {
          char stat[8192];
          size_t cache = 0;
          snprintf(file, sizeof file, "%s%.*s/memory.stat", mounts[m], static_cast<int>(level),
                   path);
          if (readSmallFile(sourcesRoot, file, stat, sizeof stat) && statValue(stat, cacheKey, &cache) &&
              cache > usage) {
            cache = usage;
          }
          consider(tightest, kind, bytesPlus(subtractOrZero(limit, usage), cache), limit,
                   usage, path, level == 0 ? 1 : level, cache);
        }
      }
      if (level == 0) break;
      while (level > 0 && path[level - 1] != '/') --level;  // up one level
      while (level > 0 && path[level - 1] == '/') --level;
    }
  }
}

void considerCgroups(MemoryBound* tightest) {
  char text[8192];
  if (!readSmallFile(sourcesRoot, "/proc/self/cgroup", text, sizeof text)) return;
  static const char* const v2Mounts[] = {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"};
  static const char* const v1Mounts[] = {"/sys/fs/cgroup/memory"};
  // Lines "<id>:<controllers>:<path>"; v2's is "0::<path>".
  for (char* line = text; *line != '\0';) {
    char* end = strchr(line, '\n');
    if (end != nullptr) *end = '\0';
    char* first = strchr(line, ':');
    char* second = first != nullptr ? strchr(first + 1, ':') : nullptr;
    if (second != nullptr && second[1] == '/') {
      const char* path = second + 1;
      const size_t length = strlen(path);
      if (second == first + 1) {
        considerCgroup(tightest, MemoryBound::kCgroupV2, path, length, v2Mounts, 2);
      } else {
        // v1: the controllers field is a comma-separated list.
        *second = '\0';
        for (char* c = first + 1; c != nullptr;) {
          char* comma = strchr(c, ',');
          if (comma != nullptr) *comma = '\0';
          const bool memory = strcmp(c, "memory") == 0;
          if (comma != nullptr) *comma = ',';
          if (memory) {
            considerCgroup(tightest, MemoryBound::kCgroupV1, path, length, v1Mounts, 1);
            break;
          }
          c = comma != nullptr ? comma + 1 : nullptr;
        }
      }
    }
    if (end == nullptr) break;
    line = end + 1;
  }
}

void considerLimits(MemoryBound* tightest) {
  rlimit as, data;
  const bool asSet = getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
  const bool dataSet = getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY;
  if (!asSet && !dataSet) return;
  // statm: size resident shared text lib data dt, in pages.  Unreadable:
  // the limits alone still bound the call.
  size_t mapped = 0, dataMapped = 0;
  char text[256];
  if (readSmallFile(sourcesRoot, "/proc/self/statm", text, sizeof text)) {
    const char* p = text;
    size_t fields[6];
    int got = 0;
    while (got < 6 && parseCount(&p, &fields[got])) ++got;
    if (got == 6) {
      const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
      mapped = bytesTimes(fields[0], page);
      dataMapped = bytesTimes(fields[5], page);
    }
  }
  if (asSet) {
    const size_t limit = static_cast<size_t>(as.rlim_cur);
    consider(tightest, MemoryBound::kAddressSpace, subtractOrZero(limit, mapped), limit, mapped);
  }
  if (dataSet) {
    const size_t limit = static_cast<size_t>(data.rlim_cur);
    consider(tightest, MemoryBound::kData, subtractOrZero(limit, dataMapped), limit,
             dataMapped);
  }
}

}  // namespace

size_t workingSetBytes(const WorkingSet& set, bool hostCopiesOutputs) {
  return bytesPlus(set.inputBytes, bytesStillNeeded(set, hostCopiesOutputs));
}

size_t bytesStillNeeded(const WorkingSet& set, bool hostCopiesOutputs) {
  size_t total = bytesPlus(set.outputBytes, set.scratchBytes);
  if (hostCopiesOutputs) total = bytesPlus(total, set.outputBytes);
  return total;
}

MemoryBound tightestMemoryBound() {
  MemoryBound tightest;
  tightest.kind = MemoryBound::kNone;
  tightest.bytes = SIZE_MAX;
  tightest.limit = 0;
  tightest.inUse = 0;
  tightest.reclaimable = 0;
  tightest.group[0] = '\0';
  char text[8192];
  size_t available, swapFree;
  const bool meminfo = readSmallFile(sourcesRoot, "/proc/meminfo", text, sizeof text);
  if (meminfo && meminfoBytes(text, "MemAvailable", &available) &&
      meminfoBytes(text, "SwapFree", &swapFree)) {
    consider(&tightest, MemoryBound::kFree, bytesPlus(available, swapFree), available,
             swapFree);
  }
  // Under strict overcommit (mode 2) an allocation fails once the memory
  // committed would pass the commit limit, whatever is free.
  char mode[16];
  size_t commitLimit, committed;
  if (meminfo && readSmallFile(sourcesRoot, "/proc/sys/vm/overcommit_memory", mode, sizeof mode) &&
      mode[0] == '2' &&
      meminfoBytes(text, "CommitLimit", &commitLimit) &&
      meminfoBytes(text, "Committed_AS", &committed)) {
    consider(&tightest, MemoryBound::kCommit, subtractOrZero(commitLimit, committed),
             commitLimit, committed);
  }
  considerCgroups(&tightest);
  considerLimits(&tightest);
  return tightest;
}

void setMachineBytesForTesting(size_t bytes) { machineBytesOverride = bytes; }

void setMemorySourcesRootForTesting(const char* root) {
  sourcesRoot = root == nullptr ? "" : root;
}

namespace {

// "<the bound> leaves N bytes (<its figures>)".
void describeBound(const MemoryBound& b, char* text, size_t capacity) {
  switch (b.kind) {
    case MemoryBound::kFree:
      snprintf(text, capacity,
               "free memory and swap leave %zu bytes (MemAvailable %zu + SwapFree %zu bytes)",
               b.bytes, b.limit, b.inUse);
      break;
    case MemoryBound::kCgroupV2:
      snprintf(text, capacity,
               "the memory cgroup %s leaves %zu bytes (memory.max %zu, memory.current %zu "
               "bytes, %zu of them inactive file cache)", b.group, b.bytes, b.limit, b.inUse,
               b.reclaimable);
      break;
    case MemoryBound::kCgroupV1:
      snprintf(text, capacity,
               "the memory cgroup %s leaves %zu bytes (memory.limit_in_bytes %zu, "
               "memory.usage_in_bytes %zu bytes, %zu of them inactive file cache)", b.group,
               b.bytes, b.limit, b.inUse, b.reclaimable);
      break;
    case MemoryBound::kAddressSpace:
      snprintf(text, capacity,
               "the address-space limit leaves %zu bytes (RLIMIT_AS %zu bytes, %zu mapped)",
               b.bytes, b.limit, b.inUse);
      break;
    case MemoryBound::kData:
      snprintf(text, capacity,
               "the data limit leaves %zu bytes (RLIMIT_DATA %zu bytes, %zu in data "
               "mappings)", b.bytes, b.limit, b.inUse);
      break;
    case MemoryBound::kCommit:
      snprintf(text, capacity,
               "the commit limit of strict overcommit leaves %zu bytes (CommitLimit %zu, "
               "Committed_AS %zu bytes)", b.bytes, b.limit, b.inUse);
      break;
    case MemoryBound::kNone:
      snprintf(text, capacity, "no process can hold that");
      break;
  }
}

}  // namespace

size_t pageTableBytes(size_t bytes) {
  return bytesPlus(bytes / 512, size_t{64} << 10);
}

MemoryDecision decideMemory(const WorkingSet& set, bool hostCopiesOutputs) {
  MemoryDecision d;
  d.hostCopiesOutputs = hostCopiesOutputs;
  d.total = workingSetBytes(set, hostCopiesOutputs);
  d.fresh = bytesStillNeeded(set, hostCopiesOutputs);
  d.machine = machineBytesOverride;
  // The machine of the tests counts arrays alone; a real one the page
  // tables of the fresh memory too.
  d.still = d.machine != 0 ? d.fresh : bytesPlus(d.fresh, pageTableBytes(d.fresh));
  d.fits = true;
  if (d.machine != 0) {
    d.fits = d.total <= d.machine;
  } else if (d.fresh > kMemoryCheckThresholdBytes) {
    d.bound = tightestMemoryBound();
    d.fits = d.still != SIZE_MAX && d.still <= d.bound.bytes;
  }
  return d;
}

void describeShortfall(const MemoryDecision& d, const char* what, char* text, size_t capacity) {
  const char* copied =
      d.hostCopiesOutputs ? " (the outputs counted twice: the host copies them on return)" : "";
  if (d.machine != 0) {
    if (d.total == SIZE_MAX) {
      snprintf(text, capacity, "%s needs 2^64 bytes or more; this machine has %zu bytes%s.",
               what, d.machine, copied);
      return;
    }
    snprintf(text, capacity, "%s needs %zu bytes; this machine has %zu bytes%s.", what,
             d.total, d.machine, copied);
    return;
  }
  char limit[512];
  describeBound(d.bound, limit, sizeof limit);
  if (d.still == SIZE_MAX) {
    snprintf(text, capacity, "%s needs 2^64 bytes or more%s; %s.", what, copied, limit);
    return;
  }
  snprintf(text, capacity,
           "%s needs %zu bytes, %zu of them beyond its inputs%s, and %zu bytes of page "
           "tables; %s: %zu bytes short.",
           what, d.total, d.fresh, copied, d.still - d.fresh, limit, d.still - d.bound.bytes);
}

bool fitsOrDescribe(const WorkingSet& set, bool hostCopiesOutputs, char* text, size_t capacity,
                    const char* whatFormat, va_list args) {
  const MemoryDecision decision = decideMemory(set, hostCopiesOutputs);
  if (decision.fits) return true;
  char what[256];
  vsnprintf(what, sizeof what, whatFormat, args);
  describeShortfall(decision, what, text, capacity);
  return false;
}

}  // namespace common
