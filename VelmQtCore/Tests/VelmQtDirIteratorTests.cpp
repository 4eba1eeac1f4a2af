/*
 * Tests the directory iterator and VelmQtPathUtils::getDirectories against a small tree written
 * once under the test root. The tree holds a photo, a hidden photo, a text file, a plain folder, a
 * hidden folder, an .app package and an .lrdata folder. List drains an iterator, checks that each
 * entry has a valid UTC modification time, and sorts the entries by name.
 */
#include "VelmQtDirIterator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <memory>

#include "TestRoot.h"
#include "VelmQtPathUtils.h"

namespace {

struct Listed {
  QString name;
  bool folder;
  qint64 size;
};

std::vector<Listed> List(const std::string& folder, const VelmQtPathFilter& filter) {
  std::unique_ptr<VelmQtDirIterator> it(
      VelmQtDirIterator::makeIterator(VelmQtPath(QString::fromStdString(folder), true), filter));
  std::vector<Listed> out;
  VelmQtDirIterator::Entry entry;
  int calls = 0;
  // The cap of 100 calls keeps the loop from spinning forever if finished is never set. A call
  // that returns false does not end the loop by itself.
  while (!it->finished && ++calls < 100)
    if (it->next(entry)) {
      out.push_back({entry.path.filename(), entry.path.isFolder(), entry.size});
      EXPECT_TRUE(entry.modified.isValid());
      EXPECT_EQ(entry.modified.timeSpec(), Qt::UTC);
    }
  // Once finished, next keeps returning false.
  EXPECT_FALSE(it->next(entry));
  // QString ordering puts uppercase before lowercase, which gives Sub, X.app, a.jpg.
  std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
  return out;
}

class DirIteratorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    VelmTest::WriteFile(Root() + "/a.jpg", "12345");
    VelmTest::WriteFile(Root() + "/.hidden.jpg", "h");
    VelmTest::WriteFile(Root() + "/notes.txt", "t");
    VelmTest::MakeDirs(Root() + "/Sub");
    VelmTest::MakeDirs(Root() + "/.git");
    VelmTest::WriteFile(Root() + "/X.app/Contents/Info.plist", "p");
    VelmTest::MakeDirs(Root() + "/Old.lrdata");
  }
  static std::string Root() { return VelmTest::TestRoot() + "/iter"; }
};

TEST_F(DirIteratorTest, DefaultFilterListsPhotosFoldersAndPackages) {
  const std::vector<Listed> listed = List(Root(), VelmQtPathFilter());
  // By default the hidden entries, notes.txt and Old.lrdata are left out, leaving three entries.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name, QStringLiteral("Sub"));
  EXPECT_TRUE(listed[0].folder);
  EXPECT_EQ(listed[1].name, QStringLiteral("X.app"));
  EXPECT_FALSE(listed[1].folder);  // a package is made as a file
  EXPECT_EQ(listed[1].size, 0);
  EXPECT_EQ(listed[2].name, QStringLiteral("a.jpg"));
  EXPECT_EQ(listed[2].size, 5);
}

TEST_F(DirIteratorTest, FilterFlagsChooseWhatIsListed) {
  VelmQtPathFilter hidden;
  hidden.includeHidden = true;
  hidden.includePackages = false;
  QStringList names;
  for (const Listed& item : List(Root(), hidden)) names << item.name;
  // Hidden entries are added and the package is dropped; Old.lrdata is still not listed.
  EXPECT_EQ(names, QStringList({".git", ".hidden.jpg", "Sub", "a.jpg"}));

  VelmQtPathFilter filesOnly;
  filesOnly.includeFolders = false;
  filesOnly.includeAllFileTypes = true;
  names.clear();
  for (const Listed& item : List(Root(), filesOnly)) names << item.name;
  // Only plain files remain, and notes.txt now appears because all file types are allowed.
  EXPECT_EQ(names, QStringList({"a.jpg", "notes.txt"}));
}

TEST_F(DirIteratorTest, UnusableFolderFinishesAtOnce) {
  // An empty path and a missing folder both report not finished until the first next, which
  // returns false and marks the iterator finished.
  for (const char* folder : {"", "/no/such/folder"}) {
    std::unique_ptr<VelmQtDirIterator> it(
        VelmQtDirIterator::makeIterator(VelmQtPath(QString::fromUtf8(folder), true), VelmQtPathFilter()));
    VelmQtDirIterator::Entry entry;
    EXPECT_FALSE(it->finished);
    EXPECT_FALSE(it->next(entry));
    EXPECT_TRUE(it->finished);
  }
}

TEST_F(DirIteratorTest, DirectoriesSkipHiddenAndPackages) {
  QStringList names;
  VelmQtPathUtils::getDirectories(QString::fromStdString(Root()), names);
  names.sort();
  // Hidden .git and the X.app package are skipped, but Old.lrdata is kept.
  EXPECT_EQ(names, QStringList({"Old.lrdata", "Sub"}));
  // names still holds two entries here; an empty path leaves it empty, so the call replaces the
  // list rather than appending to it.
  VelmQtPathUtils::getDirectories(QString(), names);
  EXPECT_TRUE(names.isEmpty());
}

}  // namespace
