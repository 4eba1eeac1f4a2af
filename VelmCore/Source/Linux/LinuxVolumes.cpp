/*
 * Reads the mount table into Mount records and answers questions about it: which mount holds a
 * path, and whether a path lies on a volume under a removable root. It also tells what kind of
 * file system a type names, and reads a device's UUID and label through libblkid's cache.
 */
#include "LinuxVolumes.h"

#include <blkid/blkid.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "LinuxProcesses.h"

namespace LinuxVolumes {
namespace {

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // An escape needs three octal digits after the backslash, so \040 becomes a space; anything
    // else is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
        out.push_back(static_cast<char>(std::strtol(digits.c_str(), nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

std::string TagOf(const Mount& mount, const char* tag) {
  if (mount.major == 0) return {};  // virtual file systems have no device
  // The device number is turned into a device name, then the tag is looked up in the blkid cache;
  // both returned strings are malloc'd and freed here.
  char* devname = ::blkid_devno_to_devname(makedev(mount.major, mount.minor));
  if (devname == nullptr) return {};
  std::string value;
  blkid_cache cache = nullptr;
  if (::blkid_get_cache(&cache, nullptr) == 0) {
    if (char* found = ::blkid_get_tag_value(cache, tag, devname)) {
      value = found;
      std::free(found);
    }
    ::blkid_put_cache(cache);
  }
  std::free(devname);
  return value;
}

}  // namespace

std::vector<Mount> ParseMountInfo(const std::string& text) {
  std::vector<Mount> mounts;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> parts;
    std::string field;
    while (fields >> field) parts.push_back(field);
    // id parent major:minor root mount-point options [optional...] - type source super
    size_t dash = 0;
    // The separator is searched from the seventh field on, because optional fields of any count
    // follow the six fixed ones. Lines without it, or without a type and a source after it, are
    // skipped.
    for (size_t i = 6; i < parts.size(); ++i) {
      if (parts[i] == "-") {
        dash = i;
        break;
      }
    }
    if (dash == 0 || dash + 2 >= parts.size()) continue;
    Mount mount;
    const std::string& devno = parts[2];
    size_t colon = devno.find(':');
    if (colon == std::string::npos) continue;
    mount.major = static_cast<unsigned>(std::strtoul(devno.c_str(), nullptr, 10));
    mount.minor = static_cast<unsigned>(std::strtoul(devno.c_str() + colon + 1, nullptr, 10));
    // The mount point and source are unescaped, while the file system type is taken as written.
    mount.mountPoint = Unescape(parts[4]);
    mount.fsType = parts[dash + 1];
    mount.source = Unescape(parts[dash + 2]);
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

std::vector<Mount> Mounts() {
  // An unreadable file gives empty text and so no mounts.
  std::ifstream file("/proc/self/mountinfo");
  std::stringstream text;
  text << file.rdbuf();
  return ParseMountInfo(text.str());
}

bool IsPathPrefix(const std::string& prefix, const std::string& other) {
  // The root is a prefix of every absolute path. Otherwise the match must end at a component
  // boundary: /mnt matches /mnt and /mnt/x but not /mntx.
  if (prefix == "/") return !other.empty() && other[0] == '/';
  if (other.compare(0, prefix.size(), prefix) != 0) return false;
  return other.size() == prefix.size() || other[prefix.size()] == '/';
}

bool FindMount(const std::vector<Mount>& mounts, const std::string& path, Mount* out) {
  const Mount* best = nullptr;
  for (const Mount& mount : mounts) {
    if (!IsPathPrefix(mount.mountPoint, path)) continue;
    // Using >= lets a later table entry win over an earlier one at the same mount point.
    if (best == nullptr || mount.mountPoint.size() >= best->mountPoint.size()) best = &mount;
  }
  if (best == nullptr) return false;
  if (out) *out = *best;
  return true;
}

std::vector<std::string> RemovableRoots() {
  const std::string user = LinuxProcesses::UserName();
  std::vector<std::string> roots;
  // Without a user name, only /mnt is searched.
  if (!user.empty()) {
    roots.push_back("/media/" + user);
    roots.push_back("/run/media/" + user);
  }
  roots.push_back("/mnt");
  return roots;
}

std::string RemovableRootOf(const std::string& path) {
  for (const std::string& root : RemovableRoots()) {
    // Only paths strictly below a root count, and the first root in the list that holds path is
    // returned.
    if (path.size() > root.size() && IsPathPrefix(root, path)) return root;
  }
  return {};
}

bool IsOnMountedRemovableVolume(const std::vector<Mount>& mounts, const std::string& path) {
  const std::string root = RemovableRootOf(path);
  if (root.empty()) return false;
  for (const Mount& mount : mounts) {
    // Example: for /media/<user>/USB/x, a mount at /media/<user>/USB counts, but a mount at the
    // root itself does not.
    if (mount.mountPoint.size() > root.size() && IsPathPrefix(root, mount.mountPoint) &&
        IsPathPrefix(mount.mountPoint, path))
      return true;
  }
  return false;
}

bool IsNetworkFileSystem(const std::string& fsType) {
  static const char* const kNetwork[] = {"nfs",   "nfs4",      "cifs",       "smb3",       "smbfs", "ncpfs",
                                         "afs",   "ceph",      "glusterfs",  "9p",         "davfs", "fuse.sshfs",
                                         "fuse.rclone", "fuse.davfs2", "fuse.glusterfs"};
  for (const char* name : kNetwork) {
    if (fsType == name) return true;
  }
  return false;
}

bool IsSMBFileSystem(const std::string& fsType) {
  return fsType == "cifs" || fsType == "smb3" || fsType == "smbfs";
}

std::string UUIDOf(const Mount& mount) { return TagOf(mount, "UUID"); }

std::string LabelOf(const Mount& mount) { return TagOf(mount, "LABEL"); }

}  // namespace LinuxVolumes
