// How many CPUs this process may use: the CPUs of its affinity mask
// (sched_getaffinity), bounded by the CPU quota of any cgroup it is in
// (v2 cpu.max, v1 cpu.cfs_quota_us / cpu.cfs_period_us, its own group and
// every ancestor), rounded up.  At least 1.
#pragma once

namespace common {

int usableCpus();

// Tests only: the cgroup files are read from below `root` ("" or null: the
// real ones).  The affinity mask is the process's own.
void setCpuSourcesRootForTesting(const char* root);

}  // namespace common
