#include "LinuxSubordinateUsers.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "LogCapture.h"
#include "ReportingChild.h"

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
  // Replaces the text (a new file under the name, as the account tools write it) and reads it
  // at once.
  void Write(const std::string& text) {
    Replace(text);
    LinuxSubordinateUsersUseFile(fPath.c_str());
  }
  // Replaces the text only: the server's looks find the change.
  void Replace(const std::string& text) {
    const std::string next = fPath + ".new";
    std::ofstream(next, std::ios::binary) << text;
    ASSERT_EQ(std::rename(next.c_str(), fPath.c_str()), 0);
  }
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

struct Case {
  unsigned id;
  long long account;
};

void ExpectAccounts(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(LinuxAccountOfUser(c.id), c.account) << c.id;
}

// The ids below have no account on a Debian machine; a machine that gives them one skips.
bool NoAccounts(std::initializer_list<unsigned> ids) {
  for (unsigned id : ids)
    if (::getpwuid(id) != nullptr) return false;
  return true;
}

TEST(LinuxSubordinateUsers, IdsInAnAccountsRangeAreThatAccount) {
  const passwd* daemon = ::getpwnam("daemon");
  ASSERT_NE(daemon, nullptr);
  if (!NoAccounts({100000, 165535, 165536, 99999, 300000, 300009, 300010, 400005, 500000, 600000}))
    GTEST_SKIP() << "the machine has accounts of the ids tested";
  RangesFile file;
  file.Write(
      "# ranges\n"
      "daemon:100000:65536\n"
      "1234:300000:10\n"
      "no-such-account-here:400000:10\n"
      "broken line\n"
      "5678:500000:0\n"
      "5678:600000:x\n");
  const long long d = daemon->pw_uid;
  ExpectAccounts({{100000, d},
                  {165535, d},
                  {165536, 165536},
                  {99999, 99999},
                  {300000, 1234},
                  {300009, 1234},
                  {300010, 300010},
                  {400005, 400005},
                  {500000, 500000},
                  {600000, 600000},
                  {0, 0},
                  {1234, 1234}});
}

// A range handed out over the ids of real accounts (directory accounts, hand-numbered ones):
// each of them is its own user; the ids without an account are the range owner's.
TEST(LinuxSubordinateUsers, AnAccountInAnotherAccountsRangeIsItsOwnUser) {
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const unsigned noAccount = nobody->pw_uid - 1;
  if (!NoAccounts({noAccount})) GTEST_SKIP() << "the machine has an account of id " << noAccount;
  RangesFile file;
  file.Write("4321:0:" + std::to_string(nobody->pw_uid + 10) + "\n");
  ExpectAccounts({{0, 0}, {1, 1}, {nobody->pw_uid, nobody->pw_uid}, {noAccount, 4321}});
}

// Overlapping ranges: an id in ranges of two accounts counts as neither (the bucket of users
// that cannot be told apart), every other id of a range as its owner, in any order of lines.
TEST(LinuxSubordinateUsers, OverlappingRangesLeaveNoIdToAnotherAccount) {
  if (!NoAccounts({100000, 100499, 100500, 100509, 100510, 100999, 200049, 200050, 200099, 200100, 200149, 200150,
                   300075, 300120, 400000, 400505, 400999}))
    GTEST_SKIP() << "the machine has accounts of the ids tested";
  RangesFile file;
  file.Write(
      "1000:100000:1000\n"  // nested
      "2000:100500:10\n"
      "3000:200000:100\n"  // partial
      "4000:200050:100\n"
      "5000:300000:100\n"  // one account's, overlapping
      "5000:300050:100\n"
      "6000:400500:10\n"  // nested, the inner first
      "6001:400000:1000\n");
  ExpectAccounts({{100000, 1000},
                  {100499, 1000},
                  {100500, kLinuxNoAccount},
                  {100509, kLinuxNoAccount},
                  {100510, 1000},
                  {100999, 1000},
                  {200049, 3000},
                  {200050, kLinuxNoAccount},
                  {200099, kLinuxNoAccount},
                  {200100, 4000},
                  {200149, 4000},
                  {200150, 200150},
                  {300075, 5000},
                  {300120, 5000},
                  {400000, 6001},
                  {400505, kLinuxNoAccount},
                  {400999, 6001}});
}

// Numbers as newuidmap reads them: hexadecimal, octal, leading blanks; lines it would not
// take are not taken either, and said with a count.
TEST(LinuxSubordinateUsers, LinesAreReadAsNewuidmapReadsThem) {
  if (!NoAccounts({100000, 100009, 200000, 262144, 262151, 300000, 400000, 500000}))
    GTEST_SKIP() << "the machine has accounts of the ids tested";
  LogCapture log;
  RangesFile file;
  file.Write(
      "1000:0x186a0:0xa\n"
      "1001: 200000:\t10\n"
      "1003:01000000:010\n"
      " 1004:300000:10\n"
      "\n"
      "1005:-400000:10\n"
      "1006:400000:10:more\n"
      "1007:500000:10 \n"
      "1008:600000:10");  // the last line, without its end
  ExpectAccounts({{100000, 1000},
                  {100009, 1000},
                  {100010, 100010},
                  {200000, 1001},
                  {262144, 1003},
                  {262151, 1003},
                  {262152, 262152},
                  {300000, 1004},
                  {400000, 400000},
                  {500000, 500000},
                  {600009, 1008}});
  EXPECT_NE(log.All().find("3 lines of " + file.Path() + " are not taken, the first on line 6"), std::string::npos)
      << log.All();
}

// The whole file is read, past its first mebibyte, up to its bound; beyond the bound the ids
// without an account outside the ranges read share the bucket of users that cannot be told apart.
TEST(LinuxSubordinateUsers, TheFileIsReadUpToItsBound) {
  if (!NoAccounts({200001, 300001, 400001, 500001})) GTEST_SKIP() << "the machine has accounts of the ids tested";
  LogCapture log;
  RangesFile file;
  std::string text = "1000:200000:100\n";
  const std::string filler = "#" + std::string(1022, 'x') + "\n";
  while (text.size() < (size_t{1} << 20)) text += filler;
  text += "1001:300000:100\n";
  file.Write(text);
  ExpectAccounts({{200001, 1000}, {300001, 1001}, {400001, 400001}});
  EXPECT_EQ(log.All().find("is not read whole"), std::string::npos) << log.All();
  while (text.size() < (size_t{8} << 20)) text += filler;
  text += "1002:400000:100\n";
  file.Write(text);
  ExpectAccounts({{200001, 1000}, {300001, 1001}, {400001, kLinuxNoAccount}, {500001, kLinuxNoAccount}, {0, 0}});
  EXPECT_NE(log.All().find("is not read whole (only its first 8 MiB are read)"), std::string::npos) << log.All();
}

// A file that cannot be read is said once, with its reason, and the ids without an account
// share the bucket of users that cannot be told apart; accounts are their own.
TEST(LinuxSubordinateUsers, AFileThatCannotBeReadIsSaidOnceAndFailsSafe) {
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  if (!NoAccounts({100000})) GTEST_SKIP() << "the machine has an account of id 100000";
  const std::string folder = ::testing::TempDir();
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {{"/nonexistent/subuid", "(it does not exist)"}, {folder.c_str(), "(it is not a file)"}};
  for (const auto& c : cases) {
    LogCapture log;
    LinuxSubordinateUsersUseFile(c.path);
    ExpectAccounts({{100000, kLinuxNoAccount}, {0, 0}, {nobody->pw_uid, nobody->pw_uid}});
    EXPECT_EQ(LinuxAccountOfUser(100000), kLinuxNoAccount);
    const std::string said = log.All();
    const std::string line = std::string(c.path) + " is not read whole " + c.reason;
    const size_t at = said.find(line);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find("is not read whole", at + line.size()), std::string::npos) << said;
  }
  LinuxSubordinateUsersUseFile(nullptr);
  // A file of mode 600 read by a process that is not root.
  if (::geteuid() != 0) return;
  RangesFile file;
  file.Write("1000:100000:10\n");
  ASSERT_EQ(::chmod(file.Path().c_str(), 0600), 0);
  VelmTest::ReportingChild child(
      [&] {
        LogCapture log;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
          return false;
        LinuxSubordinateUsersUseFile(file.Path().c_str());
        return LinuxAccountOfUser(100000) == kLinuxNoAccount && LinuxAccountOfUser(0) == 0 &&
               log.All().find("is not read whole (it cannot be read: Permission denied)") != std::string::npos;
      },
      false);
  EXPECT_TRUE(child.Succeeded());
}

// A change of the file is found by a look within a second and read on a thread of its own:
// the answers change once it applies, and the generation with them.
TEST(LinuxSubordinateUsers, AChangedFileIsReadAgain) {
  if (!NoAccounts({200050})) GTEST_SKIP() << "the machine has an account of id 200050";
  RangesFile file;
  file.Write("1000:200000:100\n");
  EXPECT_EQ(LinuxAccountOfUser(200050), 1000);
  const auto becomes = [](long long account) {
    const unsigned long generation = LinuxSubordinateUsersGeneration();
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < end;) {
      if (LinuxAccountOfUser(200050) == account) return LinuxSubordinateUsersGeneration() != generation;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  file.Replace("1001:200000:100\n");
  EXPECT_TRUE(becomes(1001));
  file.Replace("");
  EXPECT_TRUE(becomes(200050));
}

}  // namespace
