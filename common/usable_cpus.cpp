/*
 * Computes a CPU count from the affinity mask, or from the number of CPUs online when the mask
 * gives none, and lowers it to the tightest cgroup quota found. Each usable line of the process's
 * cgroup list names a group, whose path is then walked upwards one level at a time. Throughout, a
 * helper's 0 means unknown or unlimited, so a failed read never lowers the result.
 */
#include "common/usable_cpus.h"

#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "common/small_file.h"

namespace common {

namespace {

// Only the pointer is kept, so a root set by a test must outlive the calls that read below it.
const char* cpuRoot = "";

int affinityCpus() {
  // The kernel rejects a mask smaller than its own, so the size doubles until the call succeeds.
  for (int size = 1024; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (set == nullptr) return 0;
    const size_t bytes = CPU_ALLOC_SIZE(size);
    if (sched_getaffinity(0, bytes, set) == 0) {
      const int count = CPU_COUNT_S(bytes, set);
      CPU_FREE(set);
      return count;
    }
    CPU_FREE(set);
  }
  return 0;
}

// ceil(quota / period) of one group level; 0 when it sets none.
long quotaCpus(const char* mount, const char* group, int level, bool v2) {
  char file[4608], text[128];
  long quota = 0, period = 0;
  if (v2) {
    snprintf(file, sizeof file, "%s%.*s/cpu.max", mount, level, group);
    if (!readSmallFile(cpuRoot, file, text, sizeof text) || strncmp(text, "max", 3) == 0) return 0;
    if (sscanf(text, "%ld %ld", &quota, &period) != 2) return 0;
  } else {
    snprintf(file, sizeof file, "%s%.*s/cpu.cfs_quota_us", mount, level, group);
    if (!readSmallFile(cpuRoot, file, text, sizeof text)) return 0;
    quota = strtol(text, nullptr, 10);
    snprintf(file, sizeof file, "%s%.*s/cpu.cfs_period_us", mount, level, group);
    if (!readSmallFile(cpuRoot, file, text, sizeof text)) return 0;
    period = strtol(text, nullptr, 10);
  }
  // v1 writes -1 for no quota, which ends here as 0.
  if (quota <= 0 || period <= 0) return 0;
  // A quota of 150000 over a period of 100000 gives 2.
  return (quota + period - 1) / period;
}

// The smallest quota of the group at `group` and its ancestors.
long groupQuota(const char* mount, const char* group, bool v2) {
  long least = 0;
  int level = static_cast<int>(strlen(group));
  // For "/a/b" the level runs 4, 2, 0: the group, its parent, then the mount itself.
  for (;;) {
    while (level > 0 && group[level - 1] == '/') --level;
    const long q = quotaCpus(mount, group, level, v2);
    if (q > 0 && (least == 0 || q < least)) least = q;
    if (level == 0) break;
    while (level > 0 && group[level - 1] != '/') --level;
  }
  return least;
}

long cgroupQuota() {
  char text[8192];
  if (!readSmallFile(cpuRoot, "/proc/self/cgroup", text, sizeof text)) return 0;
  long least = 0;
  for (char* line = text; *line != '\0';) {
    char* end = strchr(line, '\n');
    if (end != nullptr) *end = '\0';
    char* first = strchr(line, ':');
    char* second = first != nullptr ? strchr(first + 1, ':') : nullptr;
    if (second != nullptr && second[1] == '/') {
      long q = 0;
      // An empty controller field, as in "0::/a", marks the v2 hierarchy.
      if (second == first + 1) {
        q = groupQuota("/sys/fs/cgroup", second + 1, true);
      } else {
        *second = '\0';
        // v1: "cpu" among the controllers ("cpu,cpuacct").
        bool cpu = false;
        // strtok cuts the list in place; the path after `second` stays intact.
        for (char* c = strtok(first + 1, ","); c != nullptr; c = strtok(nullptr, ","))
          cpu = cpu || strcmp(c, "cpu") == 0;
        if (cpu) {
          q = groupQuota("/sys/fs/cgroup/cpu", second + 1, false);
          // The controller may be mounted under its joint name instead.
          if (q == 0) q = groupQuota("/sys/fs/cgroup/cpu,cpuacct", second + 1, false);
        }
      }
      if (q > 0 && (least == 0 || q < least)) least = q;
    }
    if (end == nullptr) break;
    line = end + 1;
  }
  return least;
}

}  // namespace

int usableCpus() {
  long cpus = affinityCpus();
  if (cpus < 1) cpus = sysconf(_SC_NPROCESSORS_ONLN);
  const long quota = cgroupQuota();
  if (quota > 0 && quota < cpus) cpus = quota;
  return cpus < 1 ? 1 : static_cast<int>(cpus);
}

void setCpuSourcesRootForTesting(const char* root) { cpuRoot = root == nullptr ? "" : root; }

}  // namespace common
