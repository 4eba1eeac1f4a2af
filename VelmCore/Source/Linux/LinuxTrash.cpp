/*
 * Moves items into the freedesktop trash and back. TrashFolderFor chooses the home trash for items
 * on the home file system, or else a volume's shared or per-user trash found through the mount
 * table. MoveToTrash claims a free name by creating its .trashinfo record exclusively, then
 * renames the item into files/. Restore moves the item back and deletes that record, and CanTrash
 * makes the same choice without creating anything.
 */
#include "LinuxTrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "LinuxFileOps.h"
#include "LinuxFolders.h"
#include "LinuxVolumes.h"

namespace LinuxTrash {
namespace {

// Creates path and any missing parents, always giving the parents 0700. An existing directory
// counts as success, an existing non-directory gives ENOTDIR, and an EEXIST from a concurrent
// mkdir is tolerated.
int MakeDirs(const std::string& path, mode_t mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (int err = MakeDirs(path.substr(0, slash), 0700)) return err;
  }
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return errno;
  return 0;
}

bool SameDevice(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // lstat is used on the item so that a symbolic link counts by its own device, not its target's.
  return ::lstat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

std::string Uid() { return std::to_string(::getuid()); }

// The top-level trash of the volume mounted at top, per the freedesktop rules.
std::string VolumeTrash(const std::string& top, bool create) {
  const std::string shared = top + "/.Trash";
  struct stat st;
  // The shared .Trash is used only when it is a real directory (lstat, so not a symlink) with the
  // sticky bit set.
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    const std::string mine = shared + "/" + Uid();
    if (!create || MakeDirs(mine, 0700) == 0) {
      // Without create, the per-user folder is offered when it exists or could be made in a
      // writable .Trash; otherwise the .Trash-<uid> form is tried.
      if (!create && ::access(mine.c_str(), F_OK) != 0 && ::access(shared.c_str(), W_OK) != 0) return {};
      return mine;
    }
  }
  const std::string own = top + "/.Trash-" + Uid();
  if (create) return MakeDirs(own, 0700) == 0 ? own : std::string();
  if (::access(own.c_str(), F_OK) == 0 || LinuxFolders::MayWrite(top)) return own;
  return {};
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string EscapePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    // Each byte outside the unreserved set and '/' becomes %XX in upper-case hex: a space becomes
    // %20, and the UTF-8 bytes of é become %C3%A9.
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '_' || c == '.' || c == '~' || c == '/';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string TrashFolderFor(const std::string& path, bool create) {
  const std::string home = LinuxFolders::DataHome();
  if (create) MakeDirs(home, 0700);
  if (SameDevice(path, home)) {
    const std::string trash = home + "/Trash";
    if (create && MakeDirs(trash, 0700) != 0) return {};
    return trash;
  }
  LinuxVolumes::Mount mount;
  if (!LinuxVolumes::FindMount(LinuxVolumes::Mounts(), path, &mount)) return {};
  if (LinuxVolumes::IsSMBFileSystem(mount.fsType)) return {};
  // The root mount passes an empty top, so its trash paths come out as /.Trash... rather than
  // //.Trash...
  return VolumeTrash(mount.mountPoint == "/" ? std::string() : mount.mountPoint, create);
}

int MoveToTrash(const std::string& rawPath, std::string* inTrash) {
  std::string path = rawPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno;
  const std::string trash = TrashFolderFor(path, true);
  if (trash.empty()) return ENOTSUP;
  const std::string files = trash + "/files";
  const std::string info = trash + "/info";
  if (int err = MakeDirs(files, 0700)) return err;
  if (int err = MakeDirs(info, 0700)) return err;

  // The record's path: absolute in the home trash, relative to the volume elsewhere.
  std::string recorded = path;
  // The volume's top is the trash's parent for .Trash-<uid> and its grandparent for .Trash/<uid>.
  // The home trash gives none, so its record keeps the absolute path. Example: trash
  // /mnt/usb/.Trash-1000 with item /mnt/usb/a/b.txt records a/b.txt.
  const std::string volumeTop = LastComponent(trash).rfind(".Trash-", 0) == 0 ? ParentOf(trash)
                                : LastComponent(ParentOf(trash)) == ".Trash" ? ParentOf(ParentOf(trash))
                                                                              : std::string();
  if (!volumeTop.empty() && LinuxVolumes::IsPathPrefix(volumeTop, path) && path.size() > volumeTop.size())
    recorded = path.substr(volumeTop.size() + 1);

  char date[32];
  std::time_t now = std::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string record = "[Trash Info]\nPath=" + EscapePath(recorded) + "\nDeletionDate=" + date + "\n";

  const std::string name = LastComponent(path);
  size_t dot = name.find_last_of('.');
  // A leading dot does not start an extension, so .profile keeps its whole name as stem. On
  // clashes, b.txt becomes b.2.txt, then b.3.txt.
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  for (int n = 1; n < 100000; ++n) {
    const std::string candidate = n == 1 ? name : stem + "." + std::to_string(n) + ext;
    const std::string infoPath = info + "/" + candidate + ".trashinfo";
    // Creating the record with O_EXCL claims the name atomically; a record that already exists
    // moves on to the next number.
    int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    ssize_t written = ::write(fd, record.data(), record.size());
    int err = written == static_cast<ssize_t>(record.size()) ? 0 : (written < 0 ? errno : EIO);
    if (::close(fd) != 0 && !err) err = errno;
    const std::string target = files + "/" + candidate;
    struct stat taken;
    if (!err && ::lstat(target.c_str(), &taken) == 0) {
      ::unlink(infoPath.c_str());
      continue;  // a stray item without a record
    }
    // rename fails across file systems (EXDEV). On any failure the claimed record is removed, so
    // no record is left without its item.
    if (!err && ::rename(path.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
      ::unlink(infoPath.c_str());
      return err;
    }
    *inTrash = target;
    return 0;
  }
  return EEXIST;
}

bool CanTrash(const std::string& path) { return !TrashFolderFor(path, false).empty(); }

int Restore(const std::string& former, const std::string& inTrash) {
  int err = LinuxFileOps::Move(inTrash, former);
  if (err) return err;
  const std::string files = ParentOf(inTrash);
  // The record is deleted only when the item sat in a folder named files. Its name comes from the
  // item's name in the trash, and a failed unlink is ignored.
  if (LastComponent(files) == "files") ::unlink((ParentOf(files) + "/info/" + LastComponent(inTrash) + ".trashinfo").c_str());
  return 0;
}

}  // namespace LinuxTrash
