#pragma once
// The mounted volumes, as the layers above the core need to know them.
#include <string>
#include <vector>

#include "VelmCoreExport.h"

struct VelmVolumeInfo {
  std::string mountPoint;
  std::string source;  // what is mounted ("/dev/sda1", "server:/export", "//host/share")
  std::string uuid;    // the block device's UUID as read; empty when unknown or not asked for
  unsigned major = 0;  // device numbers of what is mounted
  unsigned minor = 0;
  bool network = false;             // a network file system (nfs, cifs, sshfs...)
  bool belowRemovableRoot = false;  // mounted below /media/<user>, /run/media/<user> or /mnt
};

// With an empty path, every mounted volume in mount-table order. Otherwise the volume that
// holds path (the mount at path or at its nearest ancestor), with its UUID when withUUID
// is set, or nothing when no mount holds it. Thread-safe: reads the mount table each call.
VELM_EXPORT std::vector<VelmVolumeInfo> VelmGetVolumeInfo(const std::string& path, bool withUUID);
