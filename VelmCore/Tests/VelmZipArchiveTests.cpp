/*
 * Writes an archive through VelmZipArchive and reads it back with minizip, checking folder
 * entries, empty entries and the refusal of bad arguments.
 */
#include "VelmCore/VelmZipArchive.h"

#include <gtest/gtest.h>

#include <string>

#include "VelmCore/CBaseCore.h"
#include "TestRoot.h"
#include "ZipTestSupport.h"

namespace {

using namespace ZipTest;

TEST(VelmZipArchive, WritesFolderAndEmptyEntries) {
  const std::string archive = VelmTest::TestRoot() + "/velmzip.zip";
  auto zip = CoreRef<VelmZipArchive>::Adopt(new VelmZipArchive());
  // Adding before openArchive is refused.
  EXPECT_EQ(zip->addToArchive(Str("docs/"), nullptr, 0), ZIP_PARAMERROR);
  ASSERT_TRUE(zip->openArchive(Str(archive), true));
  EXPECT_EQ(zip->addToArchive(Str("docs/"), nullptr, 0), 0);
  EXPECT_EQ(zip->addToArchive(Str("docs/a.txt"), "a", 1), 0);
  EXPECT_EQ(zip->addToArchive(Str("empty"), nullptr, 0), 0);
  // This second "empty" and the null name below both report 0, yet the archive read back holds
  // only three entries, and "empty" has no data.
  EXPECT_EQ(zip->addToArchive(Str("empty"), "late", 4), 0);
  EXPECT_EQ(zip->addToArchive(nullptr, "x", 1), 0);
  EXPECT_EQ(zip->addToArchive(Str("bad"), nullptr, 3), ZIP_PARAMERROR);
  EXPECT_EQ(zip->closeArchive(), 0);
  auto entries = ReadZip(archive);
  ASSERT_EQ(entries.size(), 3u);
  // The upper 16 bits carry a Unix mode, laid out as UnixMode builds it. A file entry, as shown
  // for "docs/a.txt", gets no attributes at all.
  EXPECT_EQ(entries["docs/"].externalAttributes, 0x41ED0010u);
  EXPECT_EQ(entries["docs/"].data, "");
  EXPECT_EQ(entries["docs/a.txt"].data, "a");
  EXPECT_EQ(entries["docs/a.txt"].externalAttributes, 0u);
  EXPECT_EQ(entries["empty"].data, "");
}

}  // namespace
