/*
 * Tests VelmQtPathFilter, which decides whether a path is filtered out of a photo and video
 * listing. Its static tables hold photo and video extensions, excluded endings and folder names to
 * skip. A default filter accepts the extensions of both tables and includes folders, files, videos
 * and packages but not hidden items. Cases cover the flags, makeFilter with its own list, the name
 * and type checks, and the text form that looks at the file system first.
 */
#include "VelmQtPathFilter.h"

#include <gtest/gtest.h>

#include "TestRoot.h"

namespace {

// File and Folder set the folder flag explicitly, since the filter treats the two kinds
// differently.
VelmQtPath File(const char* text) { return VelmQtPath(QString::fromUtf8(text), false); }
VelmQtPath Folder(const char* text) { return VelmQtPath(QString::fromUtf8(text), true); }

TEST(VelmQtPathFilter, TablesHaveTheirSizes) {
  EXPECT_EQ(VelmQtPathFilter::sVideoExtensions.size(), 8);
  EXPECT_EQ(VelmQtPathFilter::sPhotoExtensions.size(), 34);
  EXPECT_EQ(VelmQtPathFilter::sExcludedEndings.size(), 4);
  EXPECT_EQ(VelmQtPathFilter::sFolderNamesToExcludeOnMac.size(), 7);
  EXPECT_EQ(VelmQtPathFilter::sFolderNamesToExcludeOnWin.size(), 6);
  EXPECT_EQ(VelmQtPathFilter::kMacGlobalFolderExcludes.size(), 15);
  const VelmQtPathFilter filter;
  // 42 is the 34 photo extensions plus the 8 video extensions.
  EXPECT_EQ(filter.extensions.size(), 42);
  EXPECT_TRUE(filter.includeFolders && filter.includeFiles && filter.includeVideos && filter.includePackages);
  EXPECT_FALSE(filter.includeHidden || filter.includeAllFileTypes);
}

TEST(VelmQtPathFilter, WholePathTest) {
  VelmQtPathFilter noVideos;
  noVideos.includeVideos = false;
  VelmQtPathFilter allTypes;
  allTypes.includeAllFileTypes = true;
  struct Case {
    const VelmQtPathFilter* filter;
    VelmQtPath path;
    bool filtered;
  };
  const VelmQtPathFilter standard;
  // Suffix tests ignore case (CR3, MOV). Catalog and library packages, '..', dot-names and the
  // empty path are filtered. includeAllFileTypes lets unknown types such as txt through but still
  // filters the .lrdata ending.
  const Case cases[] = {
      {&standard, File("/p/photo.CR3"), false},       {&standard, File("/p/clip.MOV"), false},
      {&standard, File("/p/notes.txt"), true},        {&standard, File("/p/Catalog.lrcat"), true},
      {&standard, Folder("/p/My.aplibrary"), true},   {&standard, Folder("/p/Sub"), false},
      {&standard, Folder(".."), true},                {&standard, Folder("/p/.app"), true},
      {&standard, VelmQtPath(), true},                {&noVideos, File("/p/clip.mov"), true},
      {&allTypes, File("/p/notes.txt"), false},       {&allTypes, File("/p/x.lrdata"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.filter->isPathFiltered(c.path), c.filtered) << c.path.path().toStdString();

  // makeFilter with only tif and folders off rejects the folder and accepts tif in either case;
  // isSupported also refuses jpg, which is not in its list.
  VelmQtPathFilter noFolders = VelmQtPathFilter::makeFilter({"tif"}, false);
  EXPECT_TRUE(noFolders.isPathFiltered(Folder("/p/Sub")));
  EXPECT_FALSE(noFolders.isPathFiltered(File("/p/a.TIF")));
  EXPECT_TRUE(noFolders.isSupported(File("/p/a.TIF")));
  EXPECT_FALSE(noFolders.isSupported(Folder("/p/Sub")));
  EXPECT_FALSE(noFolders.isSupported(File("/p/a.jpg")));
  EXPECT_TRUE(VelmQtPathFilter::isPhoto(File("/p/a.NEF")));
  EXPECT_TRUE(VelmQtPathFilter::isVideo(File("/p/a.mts")));
  EXPECT_FALSE(VelmQtPathFilter::isVideo(File("/p/a.jpg")));

  // The text form looks at the file system.
  const std::string root = VelmTest::TestRoot() + "/filter";
  ASSERT_TRUE(VelmTest::WriteFile(root + "/a.txt", "x"));
  // For a text path the filter checks the disk. An existing .txt file is filtered, an existing
  // folder is not, and a path naming no file is not filtered.
  EXPECT_TRUE(standard.isPathFiltered(QString::fromStdString(root + "/a.txt")));
  EXPECT_FALSE(standard.isPathFiltered(QString::fromStdString(root)));  // a folder
  EXPECT_FALSE(standard.isPathFiltered(QString::fromStdString(root + "/none.txt")));
}

TEST(VelmQtPathFilter, FolderAndNameTests) {
  const VelmQtPathFilter filter;
  // Top-level system folders are filtered regardless of case, but folders below them are not.
  // Named library folders and framework packages are filtered at any depth.
  EXPECT_TRUE(filter.isDirectoryFiltered(Folder("/Applications")));
  EXPECT_TRUE(filter.isDirectoryFiltered(Folder("/library")));
  EXPECT_FALSE(filter.isDirectoryFiltered(Folder("/Applications/Photos")));
  EXPECT_FALSE(filter.isDirectoryFiltered(Folder("/Library/x")));
  EXPECT_TRUE(filter.isDirectoryFiltered(Folder("/u/Photo Booth Library")));
  EXPECT_TRUE(filter.isDirectoryFiltered(Folder("/u/x.framework")));
  EXPECT_TRUE(filter.isFileNameFiltered(QStringLiteral("README")));
  EXPECT_FALSE(filter.isFileNameFiltered(QStringLiteral("a.JPG")));
  VelmQtPathFilter allTypes;
  allTypes.includeAllFileTypes = true;
  // includeAllFileTypes accepts a name without an extension but still filters an excluded ending.
  EXPECT_FALSE(allTypes.isFileNameFiltered(QStringLiteral("README")));
  EXPECT_TRUE(allTypes.isFileNameFiltered(QStringLiteral("a.lrdata")));
  allTypes.includeVideos = false;
  // xmp4 ends in mp4, which counts as an excluded ending once videos are off.
  EXPECT_TRUE(allTypes.isPathEndingExcluded(QStringLiteral("xmp4")));
}

}  // namespace
