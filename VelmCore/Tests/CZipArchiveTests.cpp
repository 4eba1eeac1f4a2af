#include "Base/CZipArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VelmCore/CBaseCore.h"
#include "TestRoot.h"
#include "ZipTestSupport.h"

namespace {

using namespace ZipTest;
using VelmTest::TestRoot;

class CZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fFolder = TestRoot() + "/zip/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(VelmTest::MakeEmptyDir(fFolder));
    fArchive = fFolder + "/out.zip";
  }
  std::string fFolder;
  std::string fArchive;
  CoreRef<CZipArchive> fZip = CoreRef<CZipArchive>::Adopt(new CZipArchive());
};

TEST_F(CZipArchiveTest, WritesEntriesMinizipReadsBack) {
  const std::string big(200000, 'z');
  ASSERT_TRUE(fZip->openArchive(Str(fArchive), true));
  EXPECT_EQ(fZip->addToArchive(Str("a.txt"), "alpha", 5), 0);
  EXPECT_EQ(fZip->addToArchive(Str("sub/big.bin"), big.data(), static_cast<SInt64>(big.size())), 0);
  // Until it is closed, the archive is not in place.
  EXPECT_FALSE(Exists(fArchive));
  EXPECT_EQ(fZip->closeArchive(), 0);
  auto entries = ReadZip(fArchive);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries["a.txt"].data, "alpha");
  EXPECT_EQ(entries["sub/big.bin"].data, big);
  EXPECT_EQ(Listing(fFolder), (std::vector<std::string>{"out.zip"}));
}

TEST_F(CZipArchiveTest, SkipsDuplicateAndEmptyEntries) {
  ASSERT_TRUE(fZip->openArchive(Str(fArchive), true));
  struct Case {
    const char* label;
    CFStringRef name;
    const void* bytes;
    SInt64 length;
  } cases[] = {
      {"first", CFSTR("same.txt"), "one", 3},
      {"same name again", CFSTR("same.txt"), "two", 3},
      {"null name", nullptr, "x", 1},
      {"null bytes", CFSTR("null.txt"), nullptr, 1},
      {"zero length", CFSTR("zero.txt"), "x", 0},
      {"folder", CFSTR("docs/"), nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(fZip->addToArchive(c.name, c.bytes, c.length), 0);
  }
  fZip->closeArchive();
  auto entries = ReadZip(fArchive);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries["same.txt"].data, "one");
}

TEST_F(CZipArchiveTest, AppendsToAnExistingArchiveAndRemembersNamesAcrossReopen) {
  ASSERT_TRUE(WriteZip(fArchive, {{"old.txt", "old"}}));
  EXPECT_EQ(fZip->addToArchive(Str("x"), "x", 1), ZIP_PARAMERROR);
  ASSERT_TRUE(fZip->openArchive(Str(fArchive), false));
  EXPECT_EQ(fZip->addToArchive(Str("new.txt"), "new", 3), 0);
  fZip->closeArchive();
  ASSERT_TRUE(fZip->openArchive(Str(fArchive), false));
  EXPECT_EQ(fZip->addToArchive(Str("new.txt"), "again", 5), 0);
  fZip = nullptr;  // closing on destruction puts the archive in place
  auto entries = ReadZip(fArchive);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries["old.txt"].data, "old");
  EXPECT_EQ(entries["new.txt"].data, "new");
}

TEST_F(CZipArchiveTest, OpenFailsForAMissingArchiveToAppendTo) {
  EXPECT_FALSE(fZip->openArchive(Str(fFolder + "/missing.zip"), false));
  EXPECT_FALSE(fZip->openArchive(Str(fFolder + "/no/such/folder/a.zip"), true));
  EXPECT_EQ(fZip->addToArchive(Str("a"), "a", 1), ZIP_PARAMERROR);
  EXPECT_TRUE(Listing(fFolder).empty());
}

}  // namespace
