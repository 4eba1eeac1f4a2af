/*
 * Tests VelmDir, a directory handle built from one to three path parts that always yields a path
 * ending in one slash. It lists entries, filtered by kind and by case-insensitive extension. It
 * also runs mkdir, rename, rmdir and preset removal relative to itself, and reports the last errno
 * through the static getLastError. Failures of createDirectory are also logged. The folders used
 * live under the per-run TestRoot.
 */
#include "VelmCore/VelmDir.h"

#include <gtest/gtest.h>

#include <string>

#include <CoreFoundation/CFRef.h>

#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace velm_dir_tests {
namespace {

using VelmTest::TestRoot;

// Converts through CFString so paths can be compared as std::string.
std::string Text(const VelmString& s) { return VelmUtilsCFStringToStdString(s.toCFString()); }

std::vector<std::string> Texts(const std::deque<VelmString>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(Text(s));
  return out;
}

TEST(VelmDir, PathsAlwaysEndWithOneSeparator) {
  struct Case {
    const char* base;
    const char* sub;
    const char* leaf;
    const char* expected;
  };
  // Empty parts are skipped and doubled separators collapse: "/a/" plus "b/" plus "c" gives
  // "/a/b/c/".
  const Case cases[] = {{"/a/", "b", "", "/a/b/"}, {"/a", "b", "c", "/a/b/c/"}, {"/a", "", "", "/a/"},
                        {"/a/", "b/", "c", "/a/b/c/"}};
  for (const Case& c : cases) {
    VelmDir dir{VelmString(c.base), VelmString(c.sub), VelmString(c.leaf)};
    EXPECT_EQ(Text(dir.getPathString()), c.expected) << c.base << "|" << c.sub << "|" << c.leaf;
  }
  EXPECT_EQ(Text(VelmDir(VelmString("/a/b")).getPathString()), "/a/b/");
  const auto maker = CFRef<CFMutableStringRef>::Adopt(VelmDir::createSoftwareDirectoryName());
  EXPECT_EQ(VelmUtilsCFStringToStdString(maker), "Velm");
}

TEST(VelmDir, EntriesAreFilteredAndSorted) {
  const std::string root = TestRoot() + "/dirs/list";
  // The hidden file is written so that the listing can be seen to drop it.
  for (const char* name : {"b.xml", "a.Xml", "c.txt", ".hidden.xml"}) VelmTest::WriteFile(root + "/" + name, "");
  VelmTest::MakeDirs(root + "/sub.xml");
  VelmDir dir{VelmString(root.c_str())};
  EXPECT_TRUE(dir.exists());
  // The filter ".XML" matches "a.Xml" and "b.xml" but not "c.txt". The folder "sub.xml" matches
  // only when directories are listed.
  dir.setExtensionFilters({VelmString(".XML")});
  EXPECT_EQ(Texts(dir.entryList(kVelmDirFilterFiles, 1)), (std::vector<std::string>{"a.Xml", "b.xml"}));
  EXPECT_EQ(Texts(dir.entryList(kVelmDirFilterDirs, 1)), (std::vector<std::string>{"sub.xml"}));
  // A successful listing leaves the last error at 0.
  EXPECT_EQ(VelmDir::getLastError(), 0);
  VelmDir copy(dir);  // a copy has no extension filters
  EXPECT_EQ(Texts(copy.entryList(kVelmDirFilterFiles, 1)), (std::vector<std::string>{"a.Xml", "b.xml", "c.txt"}));
  VelmDir missing{VelmString((root + "/missing").c_str())};
  // A missing folder yields an empty list without setting an error.
  EXPECT_TRUE(missing.entryList(3, 1).empty());
  EXPECT_EQ(VelmDir::getLastError(), 0);
}

TEST(VelmDir, OperationsReportTheirStatus) {
  const std::string root = TestRoot() + "/dirs/ops";
  VelmTest::MakeDirs(root);
  VelmDir dir{VelmString(root.c_str())};
  // mkdir creates the intermediate folder too, here x and then x/y.
  EXPECT_TRUE(dir.mkdir(VelmString("x/y")));
  EXPECT_TRUE(dir.rename(VelmString("x"), VelmString("z")));
  EXPECT_FALSE(dir.rename(VelmString("x"), VelmString("w")));
  EXPECT_EQ(VelmDir::getLastError(), ENOENT);
  // z still holds y from the mkdir above, so rmdir removes a folder that has contents.
  EXPECT_TRUE(dir.rmdir(VelmString("z")));
  EXPECT_FALSE(dir.rmdir(VelmString("z")));
  EXPECT_EQ(VelmDir::getLastError(), ENOENT);
  VelmTest::WriteFile(root + "/p.xml", "");
  EXPECT_TRUE(dir.removePreset(VelmString("p.xml")));
  EXPECT_TRUE(dir.removePreset(VelmString("p.xml")));  // a missing file is success

  VelmTest::WriteFile(root + "/file", "");
  const auto text =
      CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, (root + "/file/sub").c_str(), kCFStringEncodingUTF8));
  const auto url = CFRef<CFURLRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, true));
  LogCapture log;
  // The URL points below a regular file, so creation fails with ENOTDIR and logs one line that
  // carries the numeric error.
  VelmDir::createDirectory(url);
  EXPECT_EQ(VelmDir::getLastError(), ENOTDIR);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("VelmDir::createDirectoryIfNecessary() - Could not create directory: "),
            std::string::npos);
  EXPECT_NE(log.Lines()[0].find(" Error Number = 20"), std::string::npos);
}

}  // namespace
}  // namespace velm_dir_tests
