#pragma once
// Mounted volumes as /proc/self/mountinfo lists them, with their identity from libblkid.
#include <string>
#include <vector>

namespace LinuxVolumes {

struct Mount {
  std::string mountPoint;  // unescaped
  std::string source;      // what is mounted ("/dev/sda1", "server:/export", "//host/share")
  std::string fsType;      // "ext4", "nfs4", "cifs", "fuse.sshfs"...
  unsigned major = 0;
  unsigned minor = 0;
};

// The mounts of the table text (the format of /proc/self/mountinfo), in table order.
std::vector<Mount> ParseMountInfo(const std::string& text);
// The mounts of this process.
std::vector<Mount> Mounts();

// The mount that holds path: the last one whose mount point is path or one of its
// ancestors, the longest such. False when none does.
bool FindMount(const std::vector<Mount>& mounts, const std::string& path, Mount* out);

// The roots under which removable volumes are mounted: /media/<user>, /run/media/<user>
// and /mnt.
std::vector<std::string> RemovableRoots();
// The removable root that path lies below (not the root itself), or an empty string.
std::string RemovableRootOf(const std::string& path);
// True when path lies at or below a volume mounted below its removable root.
bool IsOnMountedRemovableVolume(const std::vector<Mount>& mounts, const std::string& path);

// A network file system (nfs, cifs, smb3, sshfs...).
bool IsNetworkFileSystem(const std::string& fsType);
// An SMB/CIFS share, which has no trash.
bool IsSMBFileSystem(const std::string& fsType);

// The volume's UUID and label from libblkid; empty when unknown.
std::string UUIDOf(const Mount& mount);
std::string LabelOf(const Mount& mount);

// True when path is a component-wise prefix of (or equal to) other.
bool IsPathPrefix(const std::string& prefix, const std::string& other);

}  // namespace LinuxVolumes
