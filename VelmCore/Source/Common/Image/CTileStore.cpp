/*
 * Keeps the location of this process's swap store and clears away store folders. GetCachePath
 * fills in the cache folder from the temporary folder on demand. GetStorePath appends
 * "<word>-<pid>" to it once and records the parent path and the name that Shutdown later uses to
 * delete the folder through a descriptor. Cleanup matches the cache folder's entries with
 * PidOfStoreFolderName and removes, with RemoveTreeAt, those whose process is gone. GetStorePath
 * and Cleanup call GetCachePath while they already hold the mutex.
 */
#include "CTileStore.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "Base/CBaseCoreFile.h"
#include "CImageTile.h"
#include "Base/StMutexLocker.h"
#include "VelmCore/VelmFileMgr.h"

namespace {

// Deeper trees than this are not ours: a store folder holds swap files only.
constexpr int kMaxRemoveDepth = 16;

std::string PathOf(CFURLRef url) {
  char* raw = url ? VelmFileMgrGetFileSystemRepresentationUTF8Copy(url) : nullptr;
  std::string path = raw ? raw : "";
  // An unset URL or a failed conversion gives an empty path, which Cleanup takes as nothing to
  // clean.
  free(raw);
  return path;
}

// Removes parentFd/name and everything below it without following a symbolic link: each
// folder is opened with O_NOFOLLOW relative to its parent's descriptor, so a link swapped
// in anywhere is unlinked, never entered. 0 or errno.
int RemoveTreeAt(int parentFd, const char* name, int depth) {
  struct stat st;
  if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parentFd, name, 0) == 0 ? 0 : errno;
  // This check comes after the non-directory case, so a file at the limit is still unlinked; only
  // a folder nested that deep stops the walk with ELOOP.
  if (depth >= kMaxRemoveDepth) return ELOOP;
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  // Names are gathered before any deletion so that unlinking entries cannot disturb the readdir
  // walk, and "." and ".." are skipped so the walk never climbs back up.
  std::vector<std::string> names;
  while (struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  int err = 0;
  for (const std::string& entry : names) {
    if ((err = RemoveTreeAt(fd, entry.c_str(), depth + 1))) break;
  }
  ::closedir(dir);
  // closedir has closed fd as well; the folder itself is removed through the parent's descriptor,
  // and only once every entry is gone.
  if (err) return err;
  return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Whether a process with this id exists (of any user and any kind).
bool ProcessExists(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

}  // namespace

CTileStore::CTileStore() : mutex(VelmMutexCreate()) {}

CTileStore::~CTileStore() { VelmMutexRelease(mutex); }

std::string CTileStore::StoreFolderName(long pid) { return std::string(kFolderWord) + "-" + std::to_string(pid); }

long CTileStore::PidOfStoreFolderName(const std::string& name) {
  const std::string prefix = std::string(kFolderWord) + "-";
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string digits = name.substr(prefix.size());
  // At most nine digits, so strtol cannot overflow a long: "-42" after the word gives 42, while a
  // bare "-", "-4x" or "-0" give 0, which callers read as "not a store folder".
  if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return 0;
  return std::strtol(digits.c_str(), nullptr, 10);
}

void CTileStore::SetCachePath(CFURLRef folder) {
  StMutexLocker lock(mutex);
  cachePath = CFRef<CFURLRef>(folder);
}

CFURLRef CTileStore::GetCachePath() {
  StMutexLocker lock(mutex);
  if (!cachePath) {
    try {
      CFURLRef temporary = nullptr;
      const VelmErrorStatus err = VelmFileMgrGetFolderPathCopy(nullptr, kVelmFolderTypeTemporary, nullptr, &temporary);
      auto folder = CFRef<CFURLRef>::Adopt(temporary);
      // The folder is kept only when the lookup succeeded; otherwise the adopted reference is
      // released, cachePath stays null and the next call tries again.
      if (err == kVelmNoErr) cachePath = std::move(folder);
    } catch (const std::bad_alloc&) {
      VELM_TRAIL(kVelmErrOutOfMemory);
    }
  }
  return cachePath;
}

CFURLRef CTileStore::GetStorePath(bool isDirectory) {
  StMutexLocker lock(mutex);
  // isDirectory counts only on the first successful call; later calls return the stored URL
  // whatever is passed.
  if (!storePath) {
    CFURLRef cache = GetCachePath();
    if (!cache) return nullptr;
    // Made whole or not at all: the three go together.
    try {
      std::string name = StoreFolderName(static_cast<long>(::getpid()));
      const CFRef<CFStringRef> component =
          CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8));
      auto path = CFRef<CFURLRef>::Adopt(CFURLCreateCopyAppendingPathComponent(nullptr, cache, component.get(),
                                                                               isDirectory));
      // The parent's POSIX path is taken now, so a later SetCachePath does not change where
      // Shutdown deletes.
      std::string parent = PathOf(cache);
      if (!path) return nullptr;
      storeParent = std::move(parent);
      storeName = std::move(name);
      storePath = std::move(path);
    } catch (const std::bad_alloc&) {
      VELM_TRAIL(kVelmErrOutOfMemory);
      return nullptr;
    }
  }
  return storePath;
}

VelmErrorStatus CTileStore::SaveTile(CImageTile* tile) {
  if (!tile) return VELM_TRAIL(kVelmErrBadParameter);
  const void* values[] = {tile};
  CFRef<CFArrayRef> one;
  try {
    // Wrapping the tile in a one-element array sends the single save through the same slot
    // assignment and file as SaveTiles.
    one = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, values, 1, &sArrayCallbacks));
  } catch (const std::bad_alloc&) {
  }
  if (!one) return VELM_TRAIL(kVelmErrOutOfMemory);
  return SaveTiles(one.get());
}

void CTileStore::Cleanup() {
  StMutexLocker lock(mutex);
  const std::string cache = PathOf(GetCachePath());
  if (cache.empty()) return;
  const int cacheFd = ::open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (cacheFd < 0) return;
  DIR* dir = ::fdopendir(cacheFd);
  if (!dir) {
    ::close(cacheFd);
    return;
  }
  std::vector<std::string> stale;
  while (struct dirent* entry = ::readdir(dir)) {
    const long pid = PidOfStoreFolderName(entry->d_name);
    // Names that are not store folders give 0 and are passed over, and this process's own folder
    // and those of running processes are kept.
    if (pid > 0 && pid != static_cast<long>(::getpid()) && !ProcessExists(pid)) stale.push_back(entry->d_name);
  }
  std::sort(stale.begin(), stale.end());
  for (const std::string& name : stale) {
    // Only real folders of this user; links and other users' items stay untouched.
    struct stat st;
    if (::fstatat(cacheFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // A failed removal is traced, and the loop goes on with the next folder.
    if (const int err = RemoveTreeAt(cacheFd, name.c_str(), 0)) VELM_TRAIL(err);
  }
  ::closedir(dir);
}

VelmErrorStatus CTileStore::Shutdown() {
  Cleanup();
  VelmErrorStatus status = Close();
  StMutexLocker lock(mutex);
  if (!folderMade) return status;
  const int cacheFd = ::open(storeParent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // When the parent cannot be opened, folderMade stays true, so a later Shutdown tries again.
  if (cacheFd < 0) return VELM_TRAIL(errno);
  status = RemoveTreeAt(cacheFd, storeName.c_str(), 0);
  ::close(cacheFd);
  if (status == ENOENT) status = kVelmNoErr;
  // folderMade is cleared and the hook runs even when the removal failed with an error other than
  // ENOENT.
  folderMade = false;
  StoreFolderRemoved();
  return VELM_TRAIL(status);
}
