#include "LinuxProcessLimits.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
