// Volume operations of VelmQtPathUtils: the listing rule over tables of mount points, and
// the marker-file identity on real folders of the test's temporary root.
#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <QFile>

#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmQtPathUtils.h"
#include "VelmCore/VelmUtilsHash.h"

namespace velm_qt_path_utils_volumes_tests {
namespace {

using U = VelmQtPathUtils;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Worked cases: a path under "/Volumes/<name>" gives the name, also without a trailing part
// ("Disk"). Any other absolute path gives "/", and relative or empty text gives an empty string.
// The QString and VelmQtPath overloads must agree.
TEST(VelmQtPathUtilsVolumes, VolumeOfAPath) {
  struct Case {
    const char* text;
    const char* volume;
  } cases[] = {{"/Volumes/Disk 2/Photos/a.jpg", "Disk 2"}, {"relative/path", ""}, {"", ""},
               {"/home/me/x", "/"},                       {"/Volumes/Disk", "Disk"}};
  for (const Case& c : cases) {
    EXPECT_EQ(U::getVolumeGivenPath(QString::fromUtf8(c.text)), QString::fromUtf8(c.volume)) << c.text;
    EXPECT_EQ(U::getVolumeGivenPath(VelmQtPath(QString::fromUtf8(c.text), false)), QString::fromUtf8(c.volume));
  }
}

TEST(VelmQtPathUtilsVolumes, ListingRuleSkipsSystemAndHiddenMounts) {
  // Only "/", the disk under /Volumes and the card under /media are kept, in input order. The
  // repeated card is listed once. System mounts, /home, Time Machine snapshot paths,
  // /private/var/vm and any path with a dot-led component are dropped.
  const QStringList points = {"/",
                              "/Volumes/Disk 2",
                              "/System/Volumes/Data",
                              "/home",
                              "/Volumes/.timemachine",
                              "/Volumes/.TimeMachine/x",
                              "/Volumes/com.apple.TimeMachine.localsnapshots/Backups",
                              "/private/var/vm",
                              "/media/me/.hidden",
                              "/media/me/Card",
                              "/media/me/Card"};
  QStringList listed;
  for (const VelmQtPath& volume : U::filterVolumes(points)) {
    // Every listed volume is marked as a folder.
    EXPECT_TRUE(volume.isFolder());
    listed << volume.path();
  }
  EXPECT_EQ(listed, QStringList({"/", "/Volumes/Disk 2", "/media/me/Card"}));
  // Pins the size of the exclusion list, so adding or removing an entry makes this test fail until
  // it is updated.
  EXPECT_EQ(U::excludedMountPoints().size(), 15);
}

TEST(VelmQtPathUtilsVolumes, RootIsAlwaysAVolume) {
  const QList<VelmQtPath> volumes = U::getVolumes();
  EXPECT_TRUE(volumes.contains(VelmQtPath(QStringLiteral("/"), true)));
  EXPECT_TRUE(U::isVolume(VelmQtPath(QStringLiteral("/"), true)));
  // An existing ordinary folder is not a volume.
  EXPECT_FALSE(U::isVolume(VelmQtPath(Q(VelmTest::TestRoot()), true)));
  // Each path is first mapped to its volume. "/Volumes/No Such Disk/x" maps to "No Such Disk",
  // which is not mounted.
  EXPECT_TRUE(U::isVolumeOnline(VelmQtPath(QStringLiteral("/usr/x"), false)));  // its volume is "/"
  EXPECT_FALSE(U::isVolumeOnline(VelmQtPath(QStringLiteral("/Volumes/No Such Disk/x"), false)));
}

TEST(VelmQtPathUtilsVolumes, UniqueIdentifiers) {
  // The sentinel 99 shows that the call writes the id even when it fails.
  unsigned id = 99;
  LogCapture log;
  // An empty path gives status 1005, resets the id to 0 and logs an event line carrying that code.
  EXPECT_EQ(U::getUniqueVolumeID(QString(), id), 1005);
  EXPECT_EQ(id, 0u);
  EXPECT_NE(log.All().find("Event (1005)"), std::string::npos);
  // A folder that is no mount point has no volume identity, and gets no marker file.
  const std::string folder = VelmTest::TestRoot() + "/notavolume";
  ASSERT_TRUE(VelmTest::MakeDirs(folder));
  id = 99;
  // A plain folder returns 0 with id 0, so status 0 alone does not mean that an id was found.
  EXPECT_EQ(U::getUniqueVolumeID(Q(folder), id), 0);
  EXPECT_EQ(id, 0u);
  EXPECT_FALSE(QFile::exists(Q(folder + "/.kalvoren")));
}

TEST(VelmQtPathUtilsVolumes, MarkerFileGivesAStableIdentifier) {
  const std::string volume = VelmTest::TestRoot() + "/marked";
  const std::string renamed = VelmTest::TestRoot() + "/renamed";
  std::error_code ignored;  // left by an earlier run of this test in the process
  std::filesystem::remove_all(volume, ignored);
  std::filesystem::remove_all(renamed, ignored);
  ASSERT_TRUE(VelmTest::MakeDirs(volume));
  unsigned first = 0;
  // The first call writes a marker file. The id is the CRC32, seeded with 0, of the text in that
  // file.
  ASSERT_EQ(U::makeVolumeIDFromFile(Q(volume), first), 0);
  const std::string text = VelmTest::ReadFile(volume + "/.kalvoren");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(first, VelmUtilsCRC32Std(0, text.data(), text.size()));
  EXPECT_NE(first, 0u);
  unsigned again = 0;
  // A second call reads the existing marker instead of writing a new one, so the id stays the
  // same.
  ASSERT_EQ(U::makeVolumeIDFromFile(Q(volume), again), 0);
  EXPECT_EQ(again, first);
  // Renaming the volume keeps its identity.
  ASSERT_EQ(::rename(volume.c_str(), renamed.c_str()), 0);
  // The id comes from the marker's contents, not from the folder's path.
  ASSERT_EQ(U::makeVolumeIDFromFile(Q(renamed), again), 0);
  EXPECT_EQ(again, first);

  // At most 255 bytes count, and only up to a zero byte.
  struct Case {
    std::string contents;
    size_t counted;
  } cases[] = {{std::string(300, 'k'), 255}, {std::string("abc\0def", 7), 3}};
  for (const Case& c : cases) {
    // Overwriting the marker with chosen contents shows that the id is read from the file on each
    // call.
    ASSERT_TRUE(VelmTest::WriteFile(renamed + "/.kalvoren", c.contents));
    unsigned id = 0;
    ASSERT_EQ(U::makeVolumeIDFromFile(Q(renamed), id), 0);
    EXPECT_EQ(id, VelmUtilsCRC32Std(0, c.contents.data(), c.counted));
  }
  // An unwritable place leaves the identifier as it was.
  unsigned untouched = 7;
  // A place where no marker can be written still returns 0, and the id keeps its 7.
  EXPECT_EQ(U::makeVolumeIDFromFile(QStringLiteral("/no/such/volume"), untouched), 0);
  EXPECT_EQ(untouched, 7u);
}

TEST(VelmQtPathUtilsVolumes, SpaceNamesAndRemovability) {
  VelmQtPath root(Q(VelmTest::TestRoot()), true);
  // Starting at 1 lets the empty-path case show that the call writes 0 there.
  unsigned long long bytes = 1;
  EXPECT_EQ(U::getBytesFreeFromPath(root, bytes), 0);
  EXPECT_GT(bytes, 0u);
  VelmQtPath empty;
  // An empty path is not an error: status 0 with 0 bytes free.
  EXPECT_EQ(U::getBytesFreeFromPath(empty, bytes), 0);
  EXPECT_EQ(bytes, 0u);

  EXPECT_FALSE(U::isRemovable(VelmQtPath()));
  // Neither an empty path nor the root volume counts as removable.
  EXPECT_FALSE(U::isRemovable(VelmQtPath(QStringLiteral("/"), true)));
  EXPECT_EQ(U::removeDrive(root), 0);  // no removable volume: nothing happens
  EXPECT_TRUE(root.exists());

  const VelmQtPath folder(Q(VelmTest::TestRoot() + "/Named"), true);
  // This test does not create the folder, and both names equal the last path component.
  EXPECT_EQ(U::getPrettyVolumeName(folder, false), QStringLiteral("Named"));
  EXPECT_EQ(U::getVolumeDisplayName(folder.path()), QStringLiteral("Named"));

  // The plain conversion keeps a decomposed accent as it is.
  CFRef<CFStringRef> decomposed = CFRef<CFStringRef>::Adopt(
      CFStringCreateWithCString(nullptr, "e\xCC\x81", kCFStringEncodingUTF8));
  // The decomposed accent stays 2 units here, unlike createQStringFromCFStringRef, which composes
  // it. Null gives an empty string.
  EXPECT_EQ(U::qt_mac_CFStringRefToQString(decomposed).size(), 2);
  EXPECT_TRUE(U::qt_mac_CFStringRefToQString(nullptr).isEmpty());
}

}  // namespace
}  // namespace velm_qt_path_utils_volumes_tests
