// Folders and conversions of VelmQtPathUtils, in the test's temporary root.
#include "VelmQtPathUtils.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QDir>
#include <QStandardPaths>

#include "TestRoot.h"
#include "VelmCore/VelmProductConstants.h"
#include "VelmQtLocale.h"
#include "VelmQtStringUtils.h"
#include "VelmQtTemporaryDir.h"

namespace velm_qt_path_utils_tests {
namespace {

using U = VelmQtPathUtils;

QString Q(const std::string& text) { return QString::fromStdString(text); }
// The home folder in forward-slash form, the form that every expected path below is built in, so
// comparisons hold wherever the platform reports native separators.
QString Home() { return QDir::fromNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)); }

TEST(VelmQtPathUtils, ProductDataFoldersAreCachedAndBorrowed) {
  // This overload returns a cached CFURL pointer. Later calls are compared by pointer, so equality
  // means that the same cached object came back.
  CFURLRef first = U::getUserAppDataPathForProduct(kVelmProductAppManager);
  ASSERT_NE(first, nullptr);
  const QString path = VelmQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(first);
  EXPECT_TRUE(path.endsWith(QStringLiteral("/Velm/Velm Application Manager"))) << path.toStdString();
  // The folder is expected inside the test's temporary root, so removing it below touches nothing
  // outside that root.
  EXPECT_TRUE(path.startsWith(Q(VelmTest::TestRoot())));
  EXPECT_TRUE(QDir(path).exists());
  // After the removal, the pointer from the next call shows that the cache answered without the
  // folder on disk. Only a later lookup can bring the folder back.
  ASSERT_TRUE(QDir(path).removeRecursively());
  EXPECT_EQ(U::getUserAppDataPathForProduct(kVelmProductAppManager), first);  // the cache answers
  EXPECT_EQ(U::getUserAppDataPathForProduct(QStringLiteral("Velm Application Manager"), QString(), true), path);

  // An unknown product gives null or an empty string in all three lookups, never a made-up folder.
  EXPECT_EQ(U::getUserAppDataPathForProduct(CFSTR("No Such Product")), nullptr);
  EXPECT_TRUE(U::getUserAppDataPathForProduct(QStringLiteral("No Such Product"), QString(), true).isEmpty());
  EXPECT_TRUE(U::getSystemDataPathForProduct(QStringLiteral("No Such Product")).isEmpty());

  // Uncached answers belong to the caller and name the same folder, created again.
  const QString uncached = U::getUserAppDataPathForProduct(QStringLiteral("Velm Application Manager"), QString(), false);
  // The uncached answer names the same text as the cached one, and the exists() check after it
  // shows that the removed folder has been made again by the lookups since.
  EXPECT_EQ(uncached, path);
  EXPECT_TRUE(QDir(path).exists());
  // A versioned cached answer stays valid without a release.
  const QString versioned = U::getUserAppDataPathForProduct(QStringLiteral("Velm Application Manager"),
                                                            QStringLiteral("2024"), true);
  // The first versioned answer is kept in a variable and compared after a second cached call, so
  // the cached text must still hold after reuse.
  EXPECT_EQ(versioned, U::getUserAppDataPathForProduct(QStringLiteral("Velm Application Manager"),
                                                       QStringLiteral("2024"), true));
  EXPECT_FALSE(versioned.isEmpty());
}

TEST(VelmQtPathUtils, MakerAndContentFolders) {
  const QString maker = U::getUserAppDataPath();
  EXPECT_TRUE(maker.endsWith(QStringLiteral("/Velm"))) << maker.toStdString();
  EXPECT_TRUE(QDir(maker).exists());
  const QString common = U::getCommonFolderPath(true);
  ASSERT_FALSE(common.isEmpty());
  EXPECT_TRUE(QDir(common).exists());
  // The common folder sits inside the maker folder, checked by prefix.
  EXPECT_TRUE(common.startsWith(maker));
  EXPECT_FALSE(U::getExtrasFolderPath(true).isEmpty());
  const VelmString grain = U::getFilmGrainPath();
  // An empty film-grain path is accepted, and its ending is checked only when a path comes back.
  if (!grain.isEmpty()) {
    EXPECT_TRUE(grain.endsWith(kVelmProductFilmGrains, true));
  }

  QString folder;
  // Status 0 means success. With null as the first argument, the Home type joins "sub" onto the
  // home folder.
  ASSERT_EQ(U::getFolderPath(nullptr, kVelmFolderTypeHome, QStringLiteral("sub"), folder), 0);
  EXPECT_EQ(folder, Home() + QStringLiteral("/sub"));
  // A Windows-only folder type still returns 0 but clears the output that held the previous
  // answer, so callers must check for an empty path as well as the status.
  ASSERT_EQ(U::getFolderPath(nullptr, kVelmFolderTypeWindowsOnly3, QString(), folder), 0);
  EXPECT_TRUE(folder.isEmpty());

  VelmQtPath raw;
  // Creates "+raw" under the home folder and fills raw with it as a folder path. A second call on
  // the existing folder also returns 0.
  ASSERT_EQ(U::createPlusRawDirectory(raw), 0);
  EXPECT_EQ(raw.path(), Home() + QStringLiteral("/+raw"));
  EXPECT_TRUE(raw.isFolder());
  EXPECT_TRUE(raw.exists());
  EXPECT_EQ(U::createPlusRawDirectory(raw), 0);  // already there
}

TEST(VelmQtPathUtils, UserFoldersAndDisplay) {
  const VelmQtPath desktop = U::desktopPath();
  const VelmQtPath pictures = U::picturesPath();
  EXPECT_TRUE(desktop.isFolder());
  EXPECT_EQ(U::homePath().path(), Home());
  // Files inside the desktop or pictures folder count as belonging to it, while an unrelated path
  // does not.
  EXPECT_TRUE(U::isDesktopPath(desktop.path() + QStringLiteral("/x.jpg")));
  EXPECT_TRUE(U::isPicturesPath(pictures.path() + QStringLiteral("/x.jpg")));
  EXPECT_FALSE(U::isPicturesPath(QStringLiteral("/tmp/x")));
  // The member check on VelmQtPath agrees with the static one. The flag false makes the path a
  // file.
  EXPECT_TRUE(VelmQtPath(pictures.path() + QStringLiteral("/a"), false).isPicturesPath());

  // A path outside the user folders is displayed unchanged.
  EXPECT_EQ(U::getSystemPathDisplayString(QStringLiteral("/tmp/x")), QStringLiteral("/tmp/x"));
  const QString label = VelmQtLocale::getLocalizedDirectoryLabel(QStandardPaths::DesktopLocation);
  QString expected = desktop.path();
  // The expected display text replaces the "/Desktop" component with the localized label, for
  // example "/Users/a/Desktop" with the label "Bureau" becomes "/Users/a/Bureau".
  expected.replace(QStringLiteral("/Desktop"), QLatin1Char('/') + label);
  EXPECT_EQ(U::getSystemPathDisplayString(desktop.path()), expected);

  EXPECT_TRUE(U::isICloudPath(VelmQtPath(QStringLiteral("/Users/a/Library/Mobile Documents/x"), false)));
  // The iCloud check is case-sensitive, so the lower-case spelling of the same folders is
  // rejected.
  EXPECT_FALSE(U::isICloudPath(VelmQtPath(QStringLiteral("/Users/a/library/mobile documents/x"), false)));
}

TEST(VelmQtPathUtils, MobileRelativePaths) {
  const VelmQtPath inside(Home() + QStringLiteral("/Pictures/a.jpg"), false);
  const VelmQtPath outside(QStringLiteral("/srv/a.jpg"), false);
  VelmQtPath out;
  // Before initialize the table is empty; the table is process-wide, so this is checked
  // in a fresh child process.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits 0 only if the call succeeds and leaves the path unchanged. The stderr line
  // shows the actual status and path when it does not.
  EXPECT_EXIT(
      {
        VelmQtPath unchanged;
        const int status = U::createMobileRelativePath(inside, unchanged);
        std::fprintf(stderr, "status %d, path %s\n", status, qPrintable(unchanged.path()));
        std::exit(status == 0 && unchanged.path() == inside.path() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Restores the configured style so that later death tests keep it.
  GTEST_FLAG_SET(death_test_style, style);

  // Once initialized, a path under home maps to the "/relative-mobile" prefix: home plus
  // "/Pictures/a.jpg" becomes "/relative-mobile/Pictures/a.jpg".
  ASSERT_EQ(U::instance()->initialize(), 0);
  EXPECT_EQ(U::createMobileRelativePath(inside, out), 0);
  EXPECT_EQ(out.path(), QStringLiteral("/relative-mobile/Pictures/a.jpg"));
  // The converted path keeps the input's file flag.
  EXPECT_FALSE(out.isFolder());
  VelmQtPath back;
  // The reverse conversion restores the full home path exactly.
  EXPECT_EQ(U::createFullPathFromMobileRelativePath(out, back), 0);
  EXPECT_EQ(back.path(), inside.path());
  // A path outside home passes through unchanged with status 0, overwriting the earlier answer
  // held in out.
  EXPECT_EQ(U::createMobileRelativePath(outside, out), 0);
  EXPECT_EQ(out.path(), outside.path());
}

TEST(VelmQtPathUtils, Conversions) {
  struct Case {
    const char* base;
    const char* out;
  } cases[] = {{"/a/", "/a/b"}, {"/a", "/a/b"}, {"", "/b"}};
  for (const Case& c : cases)
    EXPECT_EQ(U::createCopyAppendingQTNormalizePathComponent(QString::fromUtf8(c.base), QStringLiteral("b")),
              QString::fromUtf8(c.out));

  const std::string root = VelmTest::TestRoot() + "/conv";
  // A real folder and a real file are made because isFolder checks the disk, not the text of the
  // path.
  ASSERT_TRUE(VelmTest::MakeDirs(root + "/dir"));
  ASSERT_TRUE(VelmTest::WriteFile(root + "/file", "x"));
  EXPECT_FALSE(U::isFolder(QString()));
  EXPECT_TRUE(U::isFolder(Q(root + "/dir")));
  EXPECT_FALSE(U::isFolder(Q(root + "/file")));

  const QStringList texts = {Q(root + "/dir"), Q(root + "/file")};
  // The predicate is called per entry to set each path's folder flag, so passing isFolder makes
  // the flags reflect the disk.
  const QList<VelmQtPath> paths = U::stringListToQPathList(texts, &U::isFolder);
  ASSERT_EQ(paths.size(), 2);
  EXPECT_TRUE(paths[0].isFolder());
  EXPECT_FALSE(paths[1].isFolder());
  // Converting back yields the same texts in the same order.
  EXPECT_EQ(U::qPathListToStringList(paths), texts);

  QString name;
  _VelmVersionInfo info{};
  // An empty file name gives status 1005. The name and info are outputs only.
  EXPECT_EQ(U::getFileVersionInfo(QString(), false, name, info), 1005);
}

TEST(VelmQtTemporaryDir, OwnsAndRemovesItsFolder) {
  QString path;
  {
    VelmQtTemporaryDir temporary;
    VelmQtPath folder = temporary.getTemporaryPath();
    path = folder.path();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(folder.isFolder());
    // The temporary folder is created under the test root.
    EXPECT_TRUE(path.startsWith(Q(VelmTest::TestRoot())));
    // A file inside means that the check after the scope requires recursive removal, not just
    // removal of an empty folder.
    ASSERT_TRUE(VelmTest::WriteFile(path.toStdString() + "/inside.txt", "x"));
  }
  // Leaving the scope ran the destructor, which removed the folder and its contents.
  EXPECT_FALSE(QDir(path).exists());
}

}  // namespace
}  // namespace velm_qt_path_utils_tests
