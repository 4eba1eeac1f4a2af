#include "LinuxFileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "LinuxProcesses.h"

namespace LinuxFileOps {
namespace {


std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Names tried for a temporary before giving up: a name is tried again only while a file of
// that name exists.
constexpr int kTemporaryNameTries = 64;

// The writer of a temporary: this process's pid, when it started and the boot, so that a
// later process given the same pid (a container's first pids come again at every start)
// is not taken for it: "<pid>-<start>-<boot>", the boot "00000000" when unknown. Only the
// pid when the start cannot be read, as temporaries were named before.
std::string WriterTag() {
  const pid_t pid = ::getpid();
  const uint64_t start = LinuxProcesses::StartTime(pid);
  if (start == 0) return std::to_string(pid);
  const std::string& boot = LinuxProcesses::BootTag();
  return std::to_string(pid) + "-" + std::to_string(start) + "-" + (boot.empty() ? std::string("00000000") : boot);
}

// A hidden name beside path that nothing uses yet, for building an item under, in *name; 0 or
// the errno of a folder that cannot be looked into (EEXIST once every try was taken). A long
// item name is cut, at a character's start, so that the temporary's fits in a folder entry.
// The name is ".<item>.velm-<writer>-<n>-<x>": its writer (WriterTag), a counter and eight
// hex digits of a random number.
int TemporarySibling(const std::string& path, std::string* name) {
  static unsigned counter = 0;
  const std::string parent = ParentOf(path);
  const std::string last = LastComponent(path);
  const std::string writer = WriterTag();
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    char suffix[96];
    std::snprintf(suffix, sizeof suffix, ".velm-%s-%u-%08lx", writer.c_str(),
                  __atomic_add_fetch(&counter, 1, __ATOMIC_RELAXED), static_cast<unsigned long>(::random()));
    const size_t room = NAME_MAX - 1 - std::strlen(suffix);
    size_t kept = std::min(last.size(), room);
    while (kept > 0 && kept < last.size() && (static_cast<unsigned char>(last[kept]) & 0xC0) == 0x80) --kept;
    std::string candidate = parent + "/." + last.substr(0, kept) + suffix;
    struct stat st;
    if (::lstat(candidate.c_str(), &st) == 0) continue;
    if (errno != ENOENT) return errno;
    *name = std::move(candidate);
    return 0;
  }
  return EEXIST;
}

int WriteAll(int fd, const uint8_t* bytes, size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return 0;
}

int CopyFileData(int in, int out) {
  for (;;) {
    ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (copied == 0) return 0;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    break;
  }
  uint8_t buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (int err = WriteAll(out, buffer, static_cast<size_t>(got))) return err;
  }
}

void KeepTimes(const std::string& path, const struct stat& st) {
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Copies source to destination (which does not exist), recursively, telling observer
// (when given) of every step.
int CopyItem(const std::string& source, const std::string& destination, const CopyObserver* observer = nullptr) {
  struct stat st;
  if (::lstat(source.c_str(), &st) != 0) return errno;
  if (observer && *observer && !(*observer)(source, S_ISDIR(st.st_mode) ? CopyStep::kStartFolder : CopyStep::kStartFile))
    return ECANCELED;
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t length = ::readlink(source.c_str(), target.data(), target.size() - 1);
    if (length < 0) return errno;
    target[static_cast<size_t>(length)] = '\0';
    if (::symlink(target.data(), destination.c_str()) != 0) return errno;
    return 0;
  }
  if (S_ISDIR(st.st_mode)) {
    if (::mkdir(destination.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) return errno;
    DIR* dir = ::opendir(source.c_str());
    if (dir == nullptr) return errno;
    int err = 0;
    while (struct dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      err = CopyItem(source + "/" + entry->d_name, destination + "/" + entry->d_name, observer);
      if (err) break;
    }
    ::closedir(dir);
    if (err) return err;
    ::chmod(destination.c_str(), st.st_mode & 07777);
    KeepTimes(destination, st);
    return 0;
  }
  if (!S_ISREG(st.st_mode)) return ENOTSUP;
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    int err = errno;
    ::close(in);
    return err;
  }
  int err = CopyFileData(in, out);
  if (!err) ::fchmod(out, st.st_mode & 07777);
  ::close(in);
  if (::close(out) != 0 && !err) err = errno;
  if (!err) KeepTimes(destination, st);
  if (!err && observer && *observer && !(*observer)(source, CopyStep::kFinishFile)) err = ECANCELED;
  return err;
}

// rename that refuses an existing destination.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace flag.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Renames source onto target. When the system refuses because a folder is involved, the
// two are exchanged and the old item, now at source, is removed.
int PutInPlace(const std::string& source, const std::string& target) {
  if (::rename(source.c_str(), target.c_str()) == 0) return 0;
  int err = errno;
  if (err != EISDIR && err != ENOTEMPTY && err != EEXIST && err != ENOTDIR) return err;
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) return errno;
  return RemoveTree(source);
}

}  // namespace

int RemoveTree(const std::string& rawPath) {
  const std::string path = StripTrailingSlashes(rawPath);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0 ? 0 : errno;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return errno;
  int err = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    err = RemoveTree(path + "/" + entry->d_name);
    if (err) break;
  }
  ::closedir(dir);
  if (err) return err;
  return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

int Move(const std::string& rawSource, const std::string& rawDestination) {
  const std::string source = StripTrailingSlashes(rawSource);
  const std::string destination = StripTrailingSlashes(rawDestination);
  int err = RenameNoReplace(source, destination);
  if (err != EXDEV) return err;
  if (Exists(destination)) return EEXIST;
  if ((err = Copy(source, destination))) return err;
  return RemoveTree(source);
}

int Copy(const std::string& source, const std::string& destination) { return Copy(source, destination, {}); }

int Copy(const std::string& rawSource, const std::string& rawDestination, const CopyObserver& observer) {
  const std::string source = StripTrailingSlashes(rawSource);
  const std::string destination = StripTrailingSlashes(rawDestination);
  if (Exists(destination)) return EEXIST;
  struct stat st;
  if (::lstat(source.c_str(), &st) != 0) return errno;
  std::string temporary;
  if (int err = TemporarySibling(destination, &temporary)) return err;
  int err = CopyItem(source, temporary, &observer);
  if (!err) err = RenameNoReplace(temporary, destination);
  if (err) RemoveTree(temporary);
  return err;
}

int Replace(const std::string& rawNew, const std::string& rawTarget) {
  const std::string newItem = StripTrailingSlashes(rawNew);
  const std::string target = StripTrailingSlashes(rawTarget);
  struct stat st;
  if (::lstat(newItem.c_str(), &st) != 0) return errno;
  int err = PutInPlace(newItem, target);
  if (err != EXDEV) return err;
  // Another file system: copy into a folder beside the target first.
  std::string folder;
  if ((err = MakeReplacementFolder(target, &folder))) return err;
  const std::string staged = folder + "/" + LastComponent(newItem);
  err = CopyItem(newItem, staged);
  if (!err) err = PutInPlace(staged, target);
  if (!err) err = RemoveTree(newItem);
  RemoveTree(folder);
  return err;
}

int MakeReplacementFolder(const std::string& near, std::string* folder) {
  std::string templ = ParentOf(StripTrailingSlashes(near)) + "/.velm-replace-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) return errno;
  *folder = templ;
  return 0;
}

int ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  bytes->clear();
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  if (st.st_size > 0) bytes->reserve(static_cast<size_t>(st.st_size));
  uint8_t buffer[1 << 16];
  int err = 0;
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    bytes->insert(bytes->end(), buffer, buffer + got);
  }
  ::close(fd);
  return err;
}

unsigned CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

int BeginWhole(const std::string& rawPath, bool privateToUser, WholeFile* file) {
  *file = WholeFile();
  std::string path = rawPath;
  // Writing through a symbolic link replaces the file it points to.
  struct stat linkStat;
  if (::lstat(path.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) path = resolved;
  }
  mode_t mode = privateToUser ? 0600 : (0644 & ~CurrentUmask());
  struct stat old;
  if (::stat(path.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) return file->err = EISDIR;
    if (!privateToUser) mode = old.st_mode & 07777;
  }
  file->path = path;
  file->mode = mode;
  std::string temporary;
  if (int err = TemporarySibling(path, &temporary)) return file->err = err;
  file->fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file->fd < 0) return file->err = errno;
  file->temporary = temporary;
  return 0;
}

int AppendWhole(WholeFile* file, const uint8_t* bytes, size_t length) {
  if (file->err == 0 && file->fd < 0) file->err = EBADF;
  if (file->err == 0) file->err = WriteAll(file->fd, bytes, length);
  return file->err;
}

void AbandonWhole(WholeFile* file) {
  if (file->fd >= 0) ::close(file->fd);
  file->fd = -1;
  if (!file->temporary.empty()) ::unlink(file->temporary.c_str());
  file->temporary.clear();
}

int FinishWhole(WholeFile* file) {
  if (file->err == 0 && file->fd < 0) file->err = EBADF;
  int& err = file->err;
  if (!err && ::fchmod(file->fd, file->mode) != 0) err = errno;
  if (!err && ::fdatasync(file->fd) != 0) err = errno;
  if (file->fd >= 0 && ::close(file->fd) != 0 && !err) err = errno;
  file->fd = -1;
  if (!err && ::rename(file->temporary.c_str(), file->path.c_str()) != 0) err = errno;
  if (err) {
    AbandonWhole(file);
    return err;
  }
  file->temporary.clear();
  // The rename itself is made durable with the folder; a folder that cannot be synced
  // (some file systems refuse) leaves the new file in place all the same.
  const int folder = ::open(ParentOf(file->path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    ::close(folder);
  }
  return 0;
}

int WriteWhole(const std::string& path, const uint8_t* bytes, size_t length, bool privateToUser) {
  WholeFile file;
  if (BeginWhole(path, privateToUser, &file) == 0) AppendWhole(&file, bytes, length);
  if (file.err) {
    AbandonWhole(&file);
    return file.err;
  }
  return FinishWhole(&file);
}

}  // namespace LinuxFileOps
