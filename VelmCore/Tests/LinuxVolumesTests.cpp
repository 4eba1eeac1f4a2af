#include "LinuxVolumes.h"

#include <gtest/gtest.h>

#include "LinuxTrash.h"

namespace {

TEST(LinuxVolumes, MountInfoLinesAreParsed) {
  const std::string text =
      "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
      "40 22 0:35 / /run/media/me/My\\040Disk rw,nosuid shared:20 master:3 - vfat /dev/sdb1 rw,uid=1000\n"
      "41 22 0:50 / /mnt/share rw - cifs //server/share rw\n"
      "broken line\n";
  const auto mounts = LinuxVolumes::ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].fsType, "ext4");
  EXPECT_EQ(mounts[0].major, 259u);
  EXPECT_EQ(mounts[0].minor, 2u);
  EXPECT_EQ(mounts[1].mountPoint, "/run/media/me/My Disk");
  EXPECT_EQ(mounts[1].source, "/dev/sdb1");
  EXPECT_EQ(mounts[2].source, "//server/share");

  LinuxVolumes::Mount found;
  ASSERT_TRUE(LinuxVolumes::FindMount(mounts, "/run/media/me/My Disk/photos/a.jpg", &found));
  EXPECT_EQ(found.fsType, "vfat");
  ASSERT_TRUE(LinuxVolumes::FindMount(mounts, "/run/media/me/My Diskette", &found));
  EXPECT_EQ(found.mountPoint, "/");  // a component-wise prefix only
  EXPECT_TRUE(LinuxVolumes::IsSMBFileSystem("cifs"));
  EXPECT_TRUE(LinuxVolumes::IsNetworkFileSystem("nfs4"));
  EXPECT_FALSE(LinuxVolumes::IsNetworkFileSystem("ext4"));
}

TEST(LinuxVolumes, RemovableRootsAndPrefixes) {
  EXPECT_TRUE(LinuxVolumes::IsPathPrefix("/mnt", "/mnt/usb"));
  EXPECT_FALSE(LinuxVolumes::IsPathPrefix("/mnt", "/mntx"));
  EXPECT_TRUE(LinuxVolumes::IsPathPrefix("/", "/anything"));
  EXPECT_EQ(LinuxVolumes::RemovableRootOf("/mnt/usb/file"), "/mnt");
  EXPECT_EQ(LinuxVolumes::RemovableRootOf("/mnt"), "");
  EXPECT_EQ(LinuxVolumes::RemovableRootOf("/home/me"), "");
  const auto mounts = LinuxVolumes::ParseMountInfo(
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n40 22 8:17 / /mnt/usb rw - vfat /dev/sdb1 rw\n");
  EXPECT_TRUE(LinuxVolumes::IsOnMountedRemovableVolume(mounts, "/mnt/usb/a"));
  EXPECT_TRUE(LinuxVolumes::IsOnMountedRemovableVolume(mounts, "/mnt/usb"));
  EXPECT_FALSE(LinuxVolumes::IsOnMountedRemovableVolume(mounts, "/mnt/gone/a"));
}

TEST(LinuxTrash, PathsAreEscapedForTheRecord) {
  EXPECT_EQ(LinuxTrash::EscapePath("/home/me/a b%ü.txt"), "/home/me/a%20b%25%C3%BC.txt");
  EXPECT_EQ(LinuxTrash::EscapePath("plain-name_1.~"), "plain-name_1.~");
}

}  // namespace
