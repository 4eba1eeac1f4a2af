#include "LinuxProcessLimits.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMiB = size_t{1} << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kGlibcAllocator = false;
#else
constexpr bool kGlibcAllocator = true;
#endif

size_t MappedBytes() {
  unsigned long long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "re");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
  std::fclose(statm);
  return static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Threads that fit an address space: each takes a stack, and an arena of its own until the
// allocator has made as many as it makes.
TEST(LinuxProcessLimits, ThreadsFittingCountStacksAndArenas) {
  struct Case {
    const char* name;
    size_t bytes;
    size_t stack;
    size_t arena;
    size_t arenasLeft;
    size_t fitting;
  };
  const Case cases[] = {
      {"nothing left", 0, 8 * kMiB, 64 * kMiB, 64, 0},
      {"less than one thread", 71 * kMiB, 8 * kMiB, 64 * kMiB, 64, 0},
      {"one thread with its arena", 72 * kMiB, 8 * kMiB, 64 * kMiB, 64, 1},
      {"a gibibyte, arenas to spare", 1024 * kMiB, 8 * kMiB, 64 * kMiB, 64, 14},
      {"four gibibytes, arenas to spare", 4096 * kMiB, 8 * kMiB, 64 * kMiB, 64, 56},
      {"arenas all made: stacks only", 1024 * kMiB, 8 * kMiB, 64 * kMiB, 0, 128},
      {"two arenas left, then stacks", 1024 * kMiB, 8 * kMiB, 64 * kMiB, 2, 2 + (1024 - 144) / 8},
      {"no cost at all", 1024 * kMiB, 0, 0, 8, SIZE_MAX},
      {"arenas only until they are made", 1024 * kMiB, 0, 64 * kMiB, 4, SIZE_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinuxThreadsFitting(c.bytes, c.stack, c.arena, c.arenasLeft), c.fitting) << c.name;
}

// Read with what is mapped now: a limit just above it leaves few threads, a larger one more,
// and none is no bound.
TEST(LinuxProcessLimits, ThreadsLeftInAddressSpaceFollowTheLimit) {
  struct Reset {
    ~Reset() { LinuxProcessLimitsSetAddressSpaceForTest(0); }
  } reset;
  unsigned long long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "re");
  ASSERT_NE(statm, nullptr);
  ASSERT_EQ(std::fscanf(statm, "%llu", &pages), 1);
  std::fclose(statm);
  const size_t mapped = static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t stack = LinuxDefaultThreadStack();
  ASSERT_GT(stack, 0u);
  LinuxProcessLimitsSetAddressSpaceForTest(mapped / 2);
  EXPECT_EQ(LinuxThreadsLeftInAddressSpace(0), 0u);
  // Room for ten threads with their arenas beyond a reserve of four stacks (what is mapped
  // grows a little meanwhile: at most one thread less).
  LinuxProcessLimitsSetAddressSpaceForTest(mapped + 4 * stack + 10 * (stack + 64 * kMiB) + 32 * kMiB);
  const size_t ten = LinuxThreadsLeftInAddressSpace(4 * stack);
  EXPECT_GE(ten, 9u);
  EXPECT_LE(ten, 10u);
  LinuxProcessLimitsSetAddressSpaceForTest(mapped + 4 * stack + 40 * (stack + 64 * kMiB) + 32 * kMiB);
  EXPECT_GE(LinuxThreadsLeftInAddressSpace(4 * stack), 39u);
  LinuxProcessLimitsSetAddressSpaceForTest(0);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
  if (limit.rlim_cur == RLIM_INFINITY) {
    EXPECT_EQ(LinuxThreadsLeftInAddressSpace(0), SIZE_MAX);
  }
}

// Once the allocator is kept lean, a large block is a mapping of its own, given back whole when
// freed, even after a larger block was freed (which would otherwise raise that size).
TEST(LinuxProcessLimits, LargeBlocksAreMappingsOfTheirOwnOnceTheAllocatorIsKeptLean) {
  if (!kGlibcAllocator) GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's here";
  LinuxKeepAllocatorLean();
  void* larger = std::malloc(16 * kMiB);
  ASSERT_NE(larger, nullptr);
  std::memset(larger, 1, 16 * kMiB);
  std::free(larger);
  const size_t before = mallinfo2().hblkhd;
  void* body = std::malloc(4 * kMiB);
  ASSERT_NE(body, nullptr);
  std::memset(body, 1, 4 * kMiB);
  EXPECT_GE(mallinfo2().hblkhd, before + 4 * kMiB);
  std::free(body);
  EXPECT_EQ(mallinfo2().hblkhd, before);
}

// Arenas already made are counted once, as what is mapped: threads that made them and have
// ended leave as many threads in the address space as before.
TEST(LinuxProcessLimits, ArenasMadeAreNotCountedAgainAsArenasToCome) {
  if (!kGlibcAllocator) GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's here";
  struct Reset {
    ~Reset() { LinuxProcessLimitsSetAddressSpaceForTest(0); }
  } reset;
  LinuxKeepAllocatorLean();
  // Threads that allocate make arenas of their own; their stacks, kept by the thread library
  // for later threads, are made first by threads that do not.
  const auto run = [](int count, bool allocate) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
      threads.emplace_back([&, allocate] {
        void* block = allocate ? std::malloc(64) : nullptr;  // the thread's arena
        ++ready;
        while (!go) std::this_thread::yield();
        std::free(block);
      });
    while (ready < count) std::this_thread::yield();
    go = true;
    for (std::thread& thread : threads) thread.join();
  };
  run(8, false);
  const size_t madeBefore = LinuxAllocatorArenasMade();
  if (madeBefore + 4 > LinuxAllocatorArenaLimit()) GTEST_SKIP() << "the allocator has made its arenas already";
  LinuxProcessLimitsSetAddressSpaceForTest(MappedBytes() + (size_t{4} << 30));
  const size_t before = LinuxThreadsLeftInAddressSpace(0);
  run(8, true);
  EXPECT_GT(LinuxAllocatorArenasMade(), madeBefore);
  EXPECT_LE(LinuxAllocatorArenasMade(), LinuxAllocatorArenaLimit());
  EXPECT_GE(LinuxThreadsLeftInAddressSpace(0) + 1, before);
}

}  // namespace
