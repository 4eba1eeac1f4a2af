#include "VelmCore/VelmFile.h"

#include <gtest/gtest.h>

#include <string>

#include "TestRoot.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace velm_file_tests {
namespace {

using VelmTest::TestRoot;

std::string Text(const VelmString& s) { return VelmUtilsCFStringToStdString(s.toCFString()); }

TEST(VelmFile, PathsAreBuiltFromTheirParts) {
  VelmFile file{VelmString("/p"), VelmString("Presets"), VelmString(""), VelmString("Name"), VelmString(".xml")};
  EXPECT_EQ(Text(file.filename()), "/p/Presets/Name.xml");
  VelmFile nested{VelmString("/p/"), VelmString("a"), VelmString("b"), VelmString("n"), VelmString("")};
  EXPECT_EQ(Text(nested.filename()), "/p/a/b/n");
}

TEST(VelmFile, ReadWriteSizeAndTheLastError) {
  const std::string path = TestRoot() + "/vfiles/four.bin";
  VelmTest::WriteFile(path, "abcd");
  VelmFile file{VelmString(path.c_str())};
  UInt64 size = 99;
  EXPECT_FALSE(file.size(&size));
  EXPECT_EQ(VelmFile::getLastError(), 1);
  ASSERT_TRUE(file.open(VelmString("r")));
  EXPECT_TRUE(file.size(&size));
  EXPECT_EQ(size, 4u);
  char buffer[10] = {};
  EXPECT_EQ(file.read(buffer, 10), 4);
  EXPECT_EQ(VelmFile::getLastError(), 0);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(file.write("x", 1), -1);  // opened for reading
  file.close();

  VelmFile out{VelmString((TestRoot() + "/vfiles/out.bin").c_str())};
  ASSERT_TRUE(out.open(VelmString("w")));
  EXPECT_EQ(out.write("hello", 5), 5);
  VelmFile copy(out);  // opened again with the same mode
  out.close();
  EXPECT_EQ(VelmTest::ReadFile(TestRoot() + "/vfiles/out.bin"), "hello");
  EXPECT_TRUE(copy.remove());
  EXPECT_FALSE(copy.exists());
  EXPECT_TRUE(copy.remove());

  VelmFile missing{VelmString((TestRoot() + "/vfiles/none/x").c_str())};
  EXPECT_FALSE(missing.open(VelmString("r")));
  EXPECT_EQ(VelmFile::getLastError(), ENOENT);
}

TEST(VelmFile, RenameAndCopy) {
  const std::string dir = TestRoot() + "/vfiles/rc";
  ASSERT_TRUE(VelmTest::MakeEmptyDir(dir));
  VelmTest::WriteFile(dir + "/a", "A");
  EXPECT_TRUE(VelmFile::copy(VelmString((dir + "/a").c_str()), VelmString((dir + "/b").c_str())));
  EXPECT_TRUE(VelmFile::rename(VelmString((dir + "/b").c_str()), VelmString((dir + "/c").c_str())));
  EXPECT_EQ(VelmTest::ReadFile(dir + "/c"), "A");
  EXPECT_FALSE(VelmFile::copy(VelmString((dir + "/a").c_str()), VelmString((dir + "/c").c_str())));
  EXPECT_EQ(VelmFile::getLastError(), EEXIST);
}

}  // namespace
}  // namespace velm_file_tests
