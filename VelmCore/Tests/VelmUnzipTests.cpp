/*
 * Drives the archive reader through its handle lifecycle: create, open an archive by URL, pick a
 * current entry, then read its size, stream its bytes or extract it to a file, and release. The
 * entry is chosen either by name or by walking first and next. Failed opens and null handles must
 * answer -1 or UNZ_PARAMERROR instead of reaching an entry.
 */
#include "VelmCore/VelmUnzip.h"

#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "TestRoot.h"
#include "ZipTestSupport.h"

namespace {

using namespace ZipTest;
using VelmTest::TestRoot;

// Open answers -1 for text that is not an archive, for a missing file, and for a null URL. After
// that the handle holds no archive, so navigation answers UNZ_PARAMERROR and the name copy is
// null. Release answers 0 once the last reference is gone.
TEST(VelmUnzip, OpenAnswersMinusOneForWhatIsNotAnArchive) {
  const std::string path = TestRoot() + "/not-a.zip";
  ASSERT_TRUE(VelmTest::WriteFile(path, "plain text, no archive"));
  __VelmUnzip* unzip = VelmUnzipCreate();
  EXPECT_EQ(VelmUnzipOpen(unzip, URL(path)), -1);
  EXPECT_EQ(VelmUnzipOpen(unzip, URL(TestRoot() + "/missing.zip")), -1);
  EXPECT_EQ(VelmUnzipOpen(unzip, nullptr), -1);
  EXPECT_EQ(VelmUnzipSetFirstFileCurrent(unzip), UNZ_PARAMERROR);
  EXPECT_EQ(VelmUnzipSetNextFileCurrent(unzip), UNZ_PARAMERROR);
  EXPECT_EQ(VelmUnzipSetFileCurrent(unzip, CFSTR("a")), UNZ_PARAMERROR);
  EXPECT_EQ(VelmUnzipGetCurrentFileNameCopy(unzip), nullptr);
  EXPECT_EQ(VelmUnzipRelease(unzip), 0);
}

// On a null handle the read still clears the byte count from 5 to 0, so a caller's loop on that
// count stops.
TEST(VelmUnzip, NullHandleAnswersBadParameter) {
  UInt64 value = 5;
  char buffer[4];
  EXPECT_EQ(VelmUnzipSetFirstFileCurrent(nullptr), UNZ_PARAMERROR);
  EXPECT_EQ(VelmUnzipCurrentFileUncompressedSize(nullptr, &value), UNZ_PARAMERROR);
  EXPECT_EQ(VelmUnzipExtractCurrentFile(nullptr, URL(TestRoot() + "/x")), UNZ_PARAMERROR);
  EXPECT_EQ(VelmUnzipReadCurrentFile(nullptr, buffer, sizeof buffer, &value), UNZ_PARAMERROR);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(VelmUnzipOpen(nullptr, URL(TestRoot())), -1);
}

TEST(VelmUnzip, ReadsNamesSizesAndDataOfEntries) {
  const std::string archive = TestRoot() + "/flat.zip";
  ASSERT_TRUE(WriteZip(archive, {{"one.txt", "first"}, {"two.txt", std::string(9000, '2')}}));
  __VelmUnzip* unzip = VelmUnzipCreate();
  ASSERT_EQ(VelmUnzipOpen(unzip, URL(archive)), 0);
  // Retain and Release each answer the new reference count.
  EXPECT_EQ(VelmUnzipRetain(unzip), 2);
  EXPECT_EQ(VelmUnzipRelease(unzip), 1);
  ASSERT_EQ(VelmUnzipSetFileCurrent(unzip, CFSTR("two.txt")), 0);
  auto name = CFRef<CFStringRef>::Adopt(VelmUnzipGetCurrentFileNameCopy(unzip));
  EXPECT_EQ(LogCapture::UTF8(name), "two.txt");
  UInt64 size = 0;
  EXPECT_EQ(VelmUnzipCurrentFileUncompressedSize(unzip, &size), 0);
  EXPECT_EQ(size, 9000u);
  std::string data;
  char buffer[1000];
  // got starts at 1 only to enter the loop. Each read reports how many bytes it gave, so 9000
  // bytes in 1000-byte chunks take nine full reads and a tenth read that gives 0 and ends the
  // loop.
  for (UInt64 got = 1; got > 0;) {
    ASSERT_EQ(VelmUnzipReadCurrentFile(unzip, buffer, sizeof buffer, &got), 0);
    data.append(buffer, got);
  }
  EXPECT_EQ(data, std::string(9000, '2'));
  ASSERT_EQ(VelmUnzipSetFirstFileCurrent(unzip), 0);
  const std::string target = TestRoot() + "/one-extracted.txt";
  EXPECT_EQ(VelmUnzipExtractCurrentFile(unzip, URL(target)), 0);
  EXPECT_EQ(VelmTest::ReadFile(target), "first");
  ASSERT_EQ(VelmUnzipSetNextFileCurrent(unzip), 0);
  // The archive has two entries. Next from the first reaches the second, and one more next reports
  // end of list.
  EXPECT_EQ(VelmUnzipSetNextFileCurrent(unzip), UNZ_END_OF_LIST_OF_FILE);
  EXPECT_EQ(VelmUnzipRelease(unzip), 0);
}

}  // namespace
