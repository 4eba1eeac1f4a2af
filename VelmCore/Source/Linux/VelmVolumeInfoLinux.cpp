// The mounted volumes from the mount table and libblkid.
#include "LinuxVolumes.h"
#include "VelmCore/VelmVolumeInfo.h"

namespace {

// Copies the mount's point, source and device numbers unchanged. The network flag comes from the
// file-system type alone. The removable flag is true whenever RemovableRootOf returns a nonempty
// root for the mount point.
VelmVolumeInfo InfoOf(const LinuxVolumes::Mount& mount) {
  VelmVolumeInfo info;
  info.mountPoint = mount.mountPoint;
  info.source = mount.source;
  info.major = mount.major;
  info.minor = mount.minor;
  info.network = LinuxVolumes::IsNetworkFileSystem(mount.fsType);
  info.belowRemovableRoot = !LinuxVolumes::RemovableRootOf(mount.mountPoint).empty();
  return info;
}

}  // namespace

// An empty path lists every mount, never with a UUID. Otherwise only the mount FindMount picks for
// the path is returned, with a UUID only when withUUID is set. No match gives an empty vector.
std::vector<VelmVolumeInfo> VelmGetVolumeInfo(const std::string& path, bool withUUID) {
  const std::vector<LinuxVolumes::Mount> mounts = LinuxVolumes::Mounts();
  std::vector<VelmVolumeInfo> volumes;
  if (path.empty()) {
    volumes.reserve(mounts.size());
    for (const LinuxVolumes::Mount& mount : mounts) volumes.push_back(InfoOf(mount));
    return volumes;
  }
  LinuxVolumes::Mount mount;
  if (!LinuxVolumes::FindMount(mounts, path, &mount)) return volumes;
  volumes.push_back(InfoOf(mount));
  if (withUUID) volumes.back().uuid = LinuxVolumes::UUIDOf(mount);
  return volumes;
}
