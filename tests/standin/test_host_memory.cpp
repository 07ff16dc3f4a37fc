// The memory-fit check against what the process can still get, shown a
// smaller machine through a root of its own for /proc and /sys files (and,
// for the resource limits, the process's own limits raised or lowered far
// from anything it uses).
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_memory.h"
#include "tests/harness/mex_harness.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kGiB = size_t{1} << 30;
using Files = std::vector<std::pair<std::string, std::string>>;

// A directory standing for "/" while it lives.
class FakeRoot {
 public:
  // mkdtemp replaces the X's in its argument, so the template is a writable local array, not a
  // string literal. root_ is not changed after this, so the pointer given to the platform stays
  // valid for the object's life.
  FakeRoot() {
    char name[] = "/tmp/host_memory_XXXXXX";
    root_ = mkdtemp(name);
    platform::setMemorySourcesRootForTesting(root_.c_str());
  }
  // The platform goes back to its default root before the directory and root_ disappear, so no
  // later read goes through a dangling path.
  ~FakeRoot() {
    platform::setMemorySourcesRootForTesting(nullptr);
    fs::remove_all(root_);
  }
  // Paths are absolute, such as /proc/meminfo, and are appended as strings: joining them with the
  // filesystem / operator would drop root_ and name the machine's real file. An existing file is
  // truncated, so a second write of the same path replaces its contents.
  void write(const Files& files) {
    for (const auto& [path, text] : files) {
      const fs::path full = root_ + path;
      fs::create_directories(full.parent_path());
      // The temporary stream closes at the end of the statement, so the text is on disk before the
      // next memory check reads it.
      std::ofstream(full) << text;
    }
  }
  // Empties the directory but keeps it, since the platform still holds its path.
  void clear() {
    for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
  }

 private:
  std::string root_;
};

// Both arguments are in KiB. MemFree and SwapTotal carry numbers of their own, so a reader that
// picked the wrong line would miss the expected bound. meminfo(81920, 20480) stands for 83886080 +
// 20971520 = 104857600 bytes, or 100 MiB.
std::string meminfo(size_t availableKiB, size_t swapFreeKiB) {
  return "MemTotal:       24682312 kB\nMemFree:          123456 kB\nMemAvailable:   " +
         std::to_string(availableKiB) + " kB\nBuffers:            1234 kB\nSwapTotal:      " +
         std::to_string(swapFreeKiB + 1) + " kB\nSwapFree:       " +
         std::to_string(swapFreeKiB) + " kB\n";
}

std::string count(size_t bytes) { return std::to_string(bytes) + "\n"; }

// The message of the tooLarge error for a call that still needs `bytes`
// (no inputs), or "" when it passes.
std::string refusal(size_t bytes, size_t inputBytes = 0) {
  try {
    // The working set is given as input bytes, then the bytes needed beyond them. The message
    // reports their sum, but only the second part is held against the bound.
    platform::requireWorkingSetFits("some_module", common::WorkingSet{inputBytes, bytes, 0},
                                    "The call");
  } catch (const MexError& e) {
    // The identifier is checked here for each refusal, so the tests compare only the text. A wrong
    // identifier is recorded and the message still returned.
    EXPECT_EQ(e.id(), "some_module:tooLarge");
    return e.what();
  }
  return "";
}

// The most a call may still need under a bound of `bound` bytes: with the
// page tables of that much fresh memory, it fits exactly.
size_t largestFitting(size_t bound) {
  size_t b = bound > platform::pageTableBytes(bound) ? bound - platform::pageTableBytes(bound) : 0;
  while (b + 1 + platform::pageTableBytes(b + 1) <= bound) ++b;
  return b;
}

// Each case shows the process a machine whose tightest bound is `bound`
// bytes: a call needing that much passes and one more byte is refused,
// naming the bound (below the threshold, no call is checked at all).
TEST(HostMemory, TheTightestOfFreeMemoryAndEveryCgroupLevelBinds) {
  rlimit as, data;
  getrlimit(RLIMIT_AS, &as);
  getrlimit(RLIMIT_DATA, &data);
  if (as.rlim_cur != RLIM_INFINITY || data.rlim_cur != RLIM_INFINITY)
    GTEST_SKIP() << "this process runs under a memory rlimit";
  const std::string plenty = meminfo(64 * 1024 * 1024, 0);  // 64 GiB
  struct Case {
    const char* what;
    Files files;
    size_t bound;
    const char* mentions;
  };
  const Case cases[] = {
      {"free memory and swap, no cgroup file",
       {{"/proc/meminfo", meminfo(81920, 20480)}}, 100 * kMiB,
       "free memory and swap leave 104857600 bytes (MemAvailable 83886080 + SwapFree "
       "20971520 bytes)"},
      {"v2: the own group",
       {{"/proc/meminfo", plenty},
        {"/proc/self/cgroup", "0::/user.slice/job\n"},
        {"/sys/fs/cgroup/user.slice/job/memory.max", count(300 * kMiB)},
        {"/sys/fs/cgroup/user.slice/job/memory.current", count(200 * kMiB)},
        {"/sys/fs/cgroup/user.slice/memory.max", "max\n"},
        {"/sys/fs/cgroup/user.slice/memory.current", count(5 * kGiB)}},
       100 * kMiB,
       "the memory cgroup /user.slice/job leaves 104857600 bytes (memory.max 314572800, "
       "memory.current 209715200 bytes, 0 of them inactive file cache)"},
      // Inactive file cache charged to the group is reclaimed before the
      // group runs out (not the active cache, nor another key's value).
      {"v2: the own group's inactive file cache counts as free",
       {{"/proc/meminfo", plenty},
        {"/proc/self/cgroup", "0::/job\n"},
        {"/sys/fs/cgroup/job/memory.max", count(2 * kGiB)},
        {"/sys/fs/cgroup/job/memory.current", count(2 * kGiB - 10 * kMiB)},
        {"/sys/fs/cgroup/job/memory.stat",
         "anon 4096\nfile 1610612736\nactive_file 536870912\ninactive_file 1073741824\n"
         "total_inactive_file 999\n"}},
       1 * kGiB + 10 * kMiB,
       "the memory cgroup /job leaves 1084227584 bytes (memory.max 2147483648, memory.current "
       "2136997888 bytes, 1073741824 of them inactive file cache)"},
      {"v1: total_inactive_file, the group and its children",
       {{"/proc/meminfo", plenty},
        {"/proc/self/cgroup", "4:memory:/job\n"},
        {"/sys/fs/cgroup/memory/job/memory.limit_in_bytes", count(1 * kGiB)},
        {"/sys/fs/cgroup/memory/job/memory.usage_in_bytes", count(1 * kGiB)},
        {"/sys/fs/cgroup/memory/job/memory.stat",
         "cache 5\ninactive_file 7\ntotal_cache 900000000\ntotal_inactive_file 300000000\n"}},
       300000000, "(memory.limit_in_bytes 1073741824, memory.usage_in_bytes 1073741824 bytes, "
       "300000000 of them inactive file cache)"},
      {"v2: an ancestor, the own group unlimited",
       {{"/proc/meminfo", plenty},
        {"/proc/self/cgroup", "0::/user.slice/job/step0/\n"},
        {"/sys/fs/cgroup/user.slice/job/step0/memory.max", "max\n"},
        {"/sys/fs/cgroup/user.slice/job/step0/memory.current", count(1 * kGiB)},
        {"/sys/fs/cgroup/user.slice/job/memory.max", count(3 * kGiB)},
        {"/sys/fs/cgroup/user.slice/job/memory.current", count(1 * kGiB)},
        {"/sys/fs/cgroup/user.slice/memory.max", count(3 * kGiB)},
        {"/sys/fs/cgroup/user.slice/memory.current", count(3 * kGiB - 40 * kMiB)}},
       40 * kMiB, "the memory cgroup /user.slice leaves 41943040 bytes"},
      {"v1 beside an unlimited v2 mounted at unified",
       {{"/proc/meminfo", plenty},
        {"/proc/self/cgroup", "12:pids:/slurm/job7\n4:memory:/slurm/job7\n0::/slurm/job7\n"},
        {"/sys/fs/cgroup/unified/slurm/job7/memory.max", "max\n"},
        {"/sys/fs/cgroup/unified/slurm/job7/memory.current", count(1 * kMiB)},
        {"/sys/fs/cgroup/memory/slurm/job7/memory.limit_in_bytes", count(3 * kGiB)},
        {"/sys/fs/cgroup/memory/slurm/job7/memory.usage_in_bytes",
         count(3 * kGiB - 100 * kMiB)},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/memory.usage_in_bytes", count(20 * kGiB)}},
       100 * kMiB,
       "the memory cgroup /slurm/job7 leaves 104857600 bytes (memory.limit_in_bytes "
       "3221225472, memory.usage_in_bytes 3116367872 bytes, 0 of "
       "them inactive file cache)"},
      {"v1, among other controllers, a container that shows its group as the root",
       {{"/proc/meminfo", plenty},
        {"/proc/self/cgroup", "3:cpu,memory,blkio:/docker/abc\n"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", count(2 * kGiB)},
        {"/sys/fs/cgroup/memory/memory.usage_in_bytes", count(2 * kGiB - 64 * kMiB)}},
       64 * kMiB, "the memory cgroup / leaves 67108864 bytes"},
      {"unreadable and garbled sources are skipped, the rest still counts",
       {{"/proc/self/cgroup", "0::/a/b\n"},
        {"/sys/fs/cgroup/a/b/memory.max", "garbage\n"},
        {"/sys/fs/cgroup/a/b/memory.current", count(1)},
        {"/sys/fs/cgroup/a/memory.max", count(500 * kMiB)},
        {"/sys/fs/cgroup/a/memory.current", count(0)},
        {"/sys/fs/cgroup/memory.max", count(1 * kMiB)}},  // its usage unreadable
       500 * kMiB, "the memory cgroup /a leaves 524288000 bytes"},
      {"usage above the limit leaves nothing",
       {{"/proc/meminfo", plenty},
        {"/proc/self/cgroup", "0::/x\n"},
        {"/sys/fs/cgroup/x/memory.max", count(1 * kGiB)},
        {"/sys/fs/cgroup/x/memory.current", count(1 * kGiB + 4096)}},
       0, "the memory cgroup /x leaves 0 bytes"},
      {"strict overcommit: the commit limit",
       {{"/proc/meminfo", meminfo(1024 * 1024, 0) + "CommitLimit:     1048576 kB\n"
                                                     "Committed_AS:     983040 kB\n"},
        {"/proc/sys/vm/overcommit_memory", "2\n"}},
       64 * kMiB,
       "the commit limit of strict overcommit leaves 67108864 bytes (CommitLimit 1073741824, "
       "Committed_AS 1006632960 bytes)"},
      {"heuristic overcommit: no commit limit",
       {{"/proc/meminfo", meminfo(1024 * 1024, 0) + "CommitLimit:     1048576 kB\n"
                                                     "Committed_AS:    2000000 kB\n"},
        {"/proc/sys/vm/overcommit_memory", "0\n"}},
       1 * kGiB, "free memory and swap leave 1073741824 bytes"},
      {"no swap, all memory in use", {{"/proc/meminfo", meminfo(0, 0)}}, 0,
       "free memory and swap leave 0 bytes"},
  };
  FakeRoot root;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root.clear();
    root.write(c.files);
    EXPECT_EQ(platform::tightestMemoryBound().bytes, c.bound);
    const size_t fits = largestFitting(c.bound) > platform::kMemoryCheckThresholdBytes
                            ? largestFitting(c.bound)
                            : platform::kMemoryCheckThresholdBytes;
    EXPECT_EQ(refusal(fits), "");
    const std::string message = refusal(fits + 1);
    EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
    const std::string shortBy =
        std::to_string(fits + 1 + platform::pageTableBytes(fits + 1) - c.bound) + " bytes short.";
    EXPECT_NE(message.find(shortBy), std::string::npos) << message;
  }

  // The whole message, once.
  root.clear();
  root.write(cases[1].files);
  // Page tables: 1/512 of the fresh bytes and 64 KiB.
  EXPECT_EQ(refusal(200 * kMiB, 5 * kMiB),
            "The call needs 214958080 bytes, 209715200 of them beyond its inputs, and 475136 "
            "bytes of page tables; the memory cgroup /user.slice/job leaves 104857600 bytes "
            "(memory.max 314572800, memory.current 209715200 bytes, 0 of them inactive file "
            "cache): 105332736 bytes short.");
  // Inputs are held already: however large, they do not count again.
  EXPECT_EQ(refusal(largestFitting(100 * kMiB), size_t{1} << 50), "");

  // Nothing readable: nothing refused but what no process can hold.
  root.clear();
  EXPECT_EQ(platform::tightestMemoryBound().kind, platform::MemoryBound::kNone);
  EXPECT_EQ(refusal(size_t{1} << 60), "");
  EXPECT_NE(refusal(SIZE_MAX).find("2^64 bytes or more"), std::string::npos);
}

// Memory comes and goes: every checked call reads the sources afresh.
TEST(HostMemory, EveryCheckedCallReadsTheSourcesAgain) {
  FakeRoot root;
  root.write({{"/proc/meminfo", meminfo(1024 * 1024, 0)}});  // 1 GiB
  EXPECT_EQ(refusal(512 * kMiB), "");
  // No clear() is needed, as this overwrites the same file. 256 * 1024 KiB is 268435456 bytes,
  // half of what the call needs.
  root.write({{"/proc/meminfo", meminfo(256 * 1024, 0)}});
  EXPECT_NE(refusal(512 * kMiB).find("free memory and swap leave 268435456 bytes"),
            std::string::npos);
  // Raising the figure again shows that a refusal is not remembered either.
  root.write({{"/proc/meminfo", meminfo(1024 * 1024, 0)}});
  EXPECT_EQ(refusal(512 * kMiB), "");
}

// RLIMIT_AS and RLIMIT_DATA less what is mapped (/proc/self/statm, faked),
// with the soft limits set 1 TiB above what the process really maps so that
// nothing else it does comes near them.
TEST(HostMemory, AddressSpaceAndDataLimitsLessWhatIsMapped) {
  rlimit as0, data0;
  getrlimit(RLIMIT_AS, &as0);
  getrlimit(RLIMIT_DATA, &data0);
  if (as0.rlim_max != RLIM_INFINITY || data0.rlim_max != RLIM_INFINITY)
    GTEST_SKIP() << "this process has a hard memory rlimit";
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::ifstream statm("/proc/self/statm");
  size_t realPages = 0;
  statm >> realPages;
  ASSERT_GT(realPages, 0u);
  const size_t limit = (realPages * page + (size_t{1} << 40)) / page * page;
  const std::string plenty = meminfo(size_t{1} << 40, 0);  // 1 PiB, in kB
  auto statmWith = [&](size_t mapped, size_t data) {
    return std::to_string(mapped / page) + " 100 50 10 0 " + std::to_string(data / page) +
           " 0\n";
  };
  struct Case {
    const char* what;
    bool limitAs, limitData;
    Files files;
    size_t bound;
    std::string mentions;
  };
  const std::string asText = std::to_string(limit);
  const Case cases[] = {
      {"the address space", true, false,
       {{"/proc/meminfo", plenty}, {"/proc/self/statm", statmWith(limit - 96 * kMiB, 0)}},
       96 * kMiB,
       "the address-space limit leaves 100663296 bytes (RLIMIT_AS " + asText + " bytes, " +
           std::to_string(limit - 96 * kMiB) + " mapped)"},
      {"the data mappings, the address space further off", true, true,
       {{"/proc/meminfo", plenty},
        {"/proc/self/statm", statmWith(limit - 200 * kMiB, limit - 50 * kMiB)}},
       50 * kMiB, "the data limit leaves 52428800 bytes (RLIMIT_DATA " + asText + " bytes"},
      {"statm unreadable: the limit alone", true, false, {}, limit,
       "the address-space limit leaves " + asText + " bytes"},
  };
  FakeRoot root;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root.clear();
    root.write(c.files);
    rlimit as = as0, data = data0;
    if (c.limitAs) as.rlim_cur = limit;
    if (c.limitData) data.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &as), 0);
    ASSERT_EQ(setrlimit(RLIMIT_DATA, &data), 0);
    const platform::MemoryBound bound = platform::tightestMemoryBound();
    const std::string fits = refusal(largestFitting(c.bound));
    const std::string message = refusal(largestFitting(c.bound) + 1);
    setrlimit(RLIMIT_AS, &as0);
    setrlimit(RLIMIT_DATA, &data0);
    EXPECT_EQ(bound.bytes, c.bound);
    EXPECT_EQ(fits, "");
    EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
  }
}

// The real sources of this process: some bound is read, and none is looser
// than the machine's memory and swap.
TEST(HostMemory, TheRealSourcesAreRead) {
  // The struct keyword is required because a function of the same name hides the type. No FakeRoot
  // exists in this test, so the platform reads the real files.
  struct sysinfo info;
  ASSERT_EQ(sysinfo(&info), 0);
  // sysinfo counts memory in units of mem_unit bytes, so the sum is scaled to bytes.
  const size_t machine = (static_cast<size_t>(info.totalram) + info.totalswap) * info.mem_unit;
  const platform::MemoryBound bound = platform::tightestMemoryBound();
  EXPECT_NE(bound.kind, platform::MemoryBound::kNone);
  // Holds inside a container too, since a cgroup limit can only lower the tightest bound.
  EXPECT_LE(bound.bytes, machine);
  // Twice the machine is refused, naming some bound; a call below the
  // threshold is not checked.
  EXPECT_NE(refusal(2 * machine).find("bytes short."), std::string::npos);
  EXPECT_EQ(refusal(platform::kMemoryCheckThresholdBytes), "");
}

}  // namespace
