#include "LinuxSubordinateUsers.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A file of ranges read in place of /etc/subuid while it lives.
class RangesFile {
 public:
  RangesFile() {
    char path[] = "/tmp/velm-subuid-test-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd >= 0) ::close(fd);
    fPath = path;
    LinuxSubordinateUsersUseFile(fPath.c_str());
  }
  ~RangesFile() {
    LinuxSubordinateUsersUseFile(nullptr);
    ::unlink(fPath.c_str());
  }
  RangesFile(const RangesFile&) = delete;
  RangesFile& operator=(const RangesFile&) = delete;
  // Replaces the text (a new file under the name, as the account tools write it).
  void Write(const std::string& text) {
    const std::string next = fPath + ".new";
    std::ofstream(next, std::ios::binary) << text;
    ASSERT_EQ(std::rename(next.c_str(), fPath.c_str()), 0);
  }

 private:
  std::string fPath;
};

TEST(LinuxSubordinateUsers, IdsInAnAccountsRangeAreThatAccount) {
  const passwd* daemon = ::getpwnam("daemon");
  ASSERT_NE(daemon, nullptr);
  RangesFile file;
  file.Write(
      "# ranges\n"
      "daemon:100000:65536\n"
      "1234:300000:10\n"
      "no-such-account-here:400000:10\n"
      "broken line\n"
      "5678:500000:0\n"
      "5678:600000:x\n");
  const struct {
    unsigned id;
    unsigned account;
  } cases[] = {
      {100000, daemon->pw_uid}, {165535, daemon->pw_uid}, {165536, 165536}, {99999, 99999},
      {300000, 1234},           {300009, 1234},           {300010, 300010}, {400005, 400005},
      {500000, 500000},         {600000, 600000},         {0, 0},           {1234, 1234},
  };
  for (const auto& c : cases) EXPECT_EQ(LinuxAccountOfUser(c.id), c.account) << c.id;
}

TEST(LinuxSubordinateUsers, AChangedFileIsReadAgain) {
  RangesFile file;
  file.Write("1000:200000:100\n");
  EXPECT_EQ(LinuxAccountOfUser(200050), 1000u);
  file.Write("1001:200000:100\n");
  EXPECT_EQ(LinuxAccountOfUser(200050), 1001u);
  file.Write("");
  EXPECT_EQ(LinuxAccountOfUser(200050), 200050u);
}

TEST(LinuxSubordinateUsers, OnlyTheFirstMebibyteIsRead) {
  RangesFile file;
  // Comment lines fill the first mebibyte; a range within it counts, the line cut by the bound
  // and those beyond do not.
  std::string text = "1000:200000:100\n";
  const std::string filler = "#" + std::string(1022, 'x') + "\n";
  while (text.size() + filler.size() <= (size_t{1} << 20) - 8) text += filler;
  text += "#" + std::string((size_t{1} << 20) - 8 - text.size() - 2, 'y') + "\n";
  ASSERT_EQ(text.size(), (size_t{1} << 20) - 8);
  text += "1001:300000:100\n1002:400000:100\n";
  file.Write(text);
  EXPECT_EQ(LinuxAccountOfUser(200001), 1000u);
  EXPECT_EQ(LinuxAccountOfUser(300001), 300001u);
  EXPECT_EQ(LinuxAccountOfUser(400001), 400001u);
}

TEST(LinuxSubordinateUsers, NoFileLeavesEveryIdItsOwn) {
  LinuxSubordinateUsersUseFile("/nonexistent/subuid");
  EXPECT_EQ(LinuxAccountOfUser(100000), 100000u);
  LinuxSubordinateUsersUseFile(nullptr);
}

}  // namespace
