#include "LinuxProcessLimits.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

// The soft limit, or SIZE_MAX when there is none (or it cannot be read).
size_t SoftLimit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<size_t>(limit.rlim_cur);
}

size_t Left(size_t limit, size_t used) { return limit == SIZE_MAX ? SIZE_MAX : limit > used ? limit - used : 0; }

std::atomic<size_t> gAddressSpaceForTest{0};

// glibc's allocator gives a thread an arena of its own, each reserving 64 MiB of address
// space (twice the largest mmap threshold), until there are eight per processor.
constexpr size_t kArenaBytes = size_t{64} << 20;
constexpr size_t kArenasPerProcessor = 8;
// What LinuxKeepAllocatorLean sets: blocks from this size are mappings of their own, an arena
// gives back the top beyond this size, and there are this many arenas per processor.
constexpr int kOwnMappingBytes = 256 << 10;
constexpr int kKeptTopBytes = 256 << 10;
constexpr size_t kLeanArenasPerProcessor = 2;
std::atomic<size_t> gArenaLimit{0};  // set by LinuxKeepAllocatorLean; 0: the allocator's own

size_t Processors() {
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  return static_cast<size_t>(processors > 0 ? processors : 1);
}
constexpr size_t kFallbackStack = size_t{8} << 20;

// Bytes of address space mapped now; 0 when it cannot be read.
size_t MappedBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "re");
  if (statm == nullptr) return 0;
  unsigned long long pages = 0;
  const bool read = std::fscanf(statm, "%llu", &pages) == 1;
  std::fclose(statm);
  const long pageSize = sysconf(_SC_PAGESIZE);
  return read && pageSize > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(pageSize) : 0;
}

}  // namespace

size_t LinuxDescriptorsLeft() {
  const size_t limit = SoftLimit(RLIMIT_NOFILE);
  if (limit == SIZE_MAX) return SIZE_MAX;
  size_t open = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir)) open += IsNumber(entry->d_name);
    closedir(dir);
  }
  return Left(limit, open);
}

size_t LinuxThreadsLeft() {
  const size_t limit = SoftLimit(RLIMIT_NPROC);
  // The limit does not bind the superuser.
  if (limit == SIZE_MAX || getuid() == 0) return SIZE_MAX;
  // Every process of the user counts its threads: a task folder links its threads' folders
  // and itself and its parent.
  const uid_t user = getuid();
  size_t threads = 0;
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return limit;
  if (DIR* dir = fdopendir(proc)) {
    while (dirent* entry = readdir(dir)) {
      if (!IsNumber(entry->d_name)) continue;
      struct stat info {};
      if (fstatat(proc, entry->d_name, &info, 0) != 0 || info.st_uid != user) continue;
      char task[sizeof entry->d_name + 8];
      std::snprintf(task, sizeof task, "%s/task", entry->d_name);
      if (fstatat(proc, task, &info, 0) == 0 && info.st_nlink > 2) threads += static_cast<size_t>(info.st_nlink - 2);
    }
    closedir(dir);
  } else {
    close(proc);
  }
  return Left(limit, threads);
}

size_t LinuxDefaultThreadStack() {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_default_np(&attr) == 0) {
    if (pthread_attr_getstacksize(&attr, &size) != 0) size = 0;
    pthread_attr_destroy(&attr);
  }
  return size > 0 ? size : kFallbackStack;
}

size_t LinuxThreadsFitting(size_t bytes, size_t stackBytes, size_t arenaBytes, size_t arenasLeft) {
  // Each of the first arenasLeft threads takes a stack and an arena, each later one a stack.
  const size_t withArena = stackBytes + arenaBytes;
  if (withArena == 0) return SIZE_MAX;
  const size_t first = bytes / withArena;
  if (first < arenasLeft) return first;
  const size_t rest = bytes - arenasLeft * withArena;
  if (stackBytes == 0) return SIZE_MAX;
  const size_t more = rest / stackBytes;
  return more > SIZE_MAX - arenasLeft ? SIZE_MAX : arenasLeft + more;
}

size_t LinuxThreadsLeftInAddressSpace(size_t reserveBytes) {
  size_t limit = gAddressSpaceForTest.load();
  if (limit == 0) limit = SoftLimit(RLIMIT_AS);
  if (limit == SIZE_MAX) return SIZE_MAX;
  const size_t left = Left(Left(limit, MappedBytes()), reserveBytes);
  // The arenas made are mapped already: a thread takes one of its own until there are as many
  // as the allocator makes.
  const size_t arenas = LinuxAllocatorArenaLimit(), made = LinuxAllocatorArenasMade();
  return LinuxThreadsFitting(left, LinuxDefaultThreadStack(), kArenaBytes, arenas > made ? arenas - made : 0);
}

void LinuxKeepAllocatorLean() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Setting the first two fixes them: the allocator no longer raises them itself.
    const bool set = mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes) == 1 && mallopt(M_TRIM_THRESHOLD, kKeptTopBytes) == 1;
    const size_t arenas = kLeanArenasPerProcessor * Processors();
    if (set && mallopt(M_ARENA_MAX, static_cast<int>(arenas)) == 1) gArenaLimit.store(arenas);
  });
}

size_t LinuxAllocatorArenaLimit() {
  const size_t set = gArenaLimit.load();
  return set != 0 ? set : kArenasPerProcessor * Processors();
}

size_t LinuxAllocatorArenasMade() {
  // The allocator's report names each arena as a heap; the main one reserves nothing.
  char* text = nullptr;
  size_t size = 0;
  FILE* report = open_memstream(&text, &size);
  if (report == nullptr) return 0;
  const bool written = malloc_info(0, report) == 0;
  std::fclose(report);
  const std::unique_ptr<char, decltype(&std::free)> held(text, &std::free);
  size_t heaps = 0;
  if (written && held)
    for (const char* at = std::strstr(held.get(), "<heap nr="); at != nullptr; at = std::strstr(at + 1, "<heap nr="))
      ++heaps;
  return heaps > 0 ? heaps - 1 : 0;
}

void LinuxProcessLimitsSetAddressSpaceForTest(size_t bytes) { gAddressSpaceForTest.store(bytes); }
