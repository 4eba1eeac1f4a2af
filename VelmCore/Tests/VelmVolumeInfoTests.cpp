/*
 * Checks VelmGetVolumeInfo against the LinuxVolumes helpers. The full listing has one entry per
 * mount in the table. For the root and for the working directory, the single entry returned
 * matches, field by field, the mount that LinuxVolumes finds for that path.
 */
#include "VelmCore/VelmVolumeInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "LinuxVolumes.h"

namespace {

// The volume of a path is the mount table's mount that holds it, described as in the list
// of every volume.
TEST(VelmVolumeInfo, VolumeOfAPathIsTheMountThatHoldsIt) {
  const std::vector<VelmVolumeInfo> all = VelmGetVolumeInfo(std::string(), false);
  ASSERT_EQ(all.size(), LinuxVolumes::Mounts().size());
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  for (const std::string& path : {std::string("/"), std::string(cwd)}) {
    SCOPED_TRACE(path);
    LinuxVolumes::Mount expected;
    ASSERT_TRUE(LinuxVolumes::FindMount(LinuxVolumes::Mounts(), path, &expected));
    const std::vector<VelmVolumeInfo> found = VelmGetVolumeInfo(path, true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].mountPoint, expected.mountPoint);
    EXPECT_EQ(found[0].source, expected.source);
    EXPECT_EQ(found[0].major, expected.major);
    EXPECT_EQ(found[0].minor, expected.minor);
    EXPECT_EQ(found[0].uuid, LinuxVolumes::UUIDOf(expected));
    EXPECT_EQ(found[0].network, LinuxVolumes::IsNetworkFileSystem(expected.fsType));
    EXPECT_EQ(found[0].belowRemovableRoot, !LinuxVolumes::RemovableRootOf(expected.mountPoint).empty());
    // Called with false, the entry comes back with an empty UUID; only the call with true above is
    // expected to fill it.
    EXPECT_TRUE(VelmGetVolumeInfo(path, false).front().uuid.empty());
  }
  // A relative path matches no volume, so the list is empty.
  EXPECT_TRUE(VelmGetVolumeInfo("relative/path", false).empty());
}

}  // namespace
