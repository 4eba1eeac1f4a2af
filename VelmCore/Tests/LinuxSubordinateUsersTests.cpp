#include "LinuxSubordinateUsers.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

#include "LogCapture.h"
#include "SubordinateUsersFaults.h"
#include "TestProbeSupport.h"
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

// Numbers as newuidmap reads them: the ids in hexadecimal, octal, after blanks; an owner given
// as a number only as the uid's exact decimal (it is matched as text), else it is a name of no
// account; lines it would not take are not taken either, and said with a count.
TEST(LinuxSubordinateUsers, LinesAreReadAsNewuidmapReadsThem) {
  if (!NoAccounts({100000, 100009, 200000, 262144, 262151, 300000, 400000, 500000, 700000, 710000, 720000, 730000}))
    GTEST_SKIP() << "the machine has accounts of the ids tested";
  for (const char* owner : {"01750", "0x3e8", "+1000", "1000 ", "4294967295"})
    if (::getpwnam(owner) != nullptr) GTEST_SKIP() << "the machine has an account named " << owner;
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
      "01750:700000:10\n"
      "0x3e8:710000:10\n"
      "+1000:720000:10\n"
      "4294967295:730000:10\n"
      "1008:600000:10");  // the last line, without its end
  ExpectAccounts({{100000, 1000},
                  {100009, 1000},
                  {100010, 100010},
                  {200000, 1001},
                  {262144, 1003},
                  {262151, 1003},
                  {262152, 262152},
                  {300000, 300000},
                  {400000, 400000},
                  {500000, 500000},
                  {700000, 700000},
                  {710000, 710000},
                  {720000, 720000},
                  {730000, 730000},
                  {600009, 1008}});
  EXPECT_NE(log.All().find("8 lines of " + file.Path() + " are not taken, the first on line 4"), std::string::npos)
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


size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool Within(std::chrono::seconds limit, const std::function<bool()>& condition) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// A change made while the file cannot be read (the process out of descriptors, the password
// database failing for a while): the last reading stays in force, the failure is said once
// and the file is read again, without another change, until a reading succeeds.
TEST(LinuxSubordinateUsers, AReadingThatFailedForACauseThatPassesKeepsTheLastAndIsReadAgainUntilOneSucceeds) {
  const passwd* found = ::getpwnam("daemon");
  ASSERT_NE(found, nullptr);
  const long long daemon = found->pw_uid;
  found = ::getpwnam("bin");
  ASSERT_NE(found, nullptr);
  const long long bin = found->pw_uid;
  if (!NoAccounts({200050, 300050})) GTEST_SKIP() << "the machine has accounts of the ids tested";
  for (const SubordinateUsersFaults::Fault& c : {SubordinateUsersFaults::kNoDescriptor, SubordinateUsersFaults::kNoMemory,
                                                  SubordinateUsersFaults::kDatabaseFailing}) {
    SCOPED_TRACE(c.name);
    const SubordinateUsersFaults::Faults faults;
    LogCapture log;
    RangesFile file;
    file.Write("daemon:200000:100\n");
    ASSERT_EQ(LinuxAccountOfUser(200050), daemon);
    const unsigned long generation = LinuxSubordinateUsersGeneration();
    *c.fault = c.err;
    const int before = c.calls->load();
    file.Replace("daemon:200000:100\nbin:300000:100\n");
    // Found, failed and tried again three times: the last reading in force meanwhile.
    int otherAnswers = 0;
    EXPECT_TRUE(Within(std::chrono::seconds(20), [&] {
      otherAnswers += LinuxAccountOfUser(200050) != daemon;
      return c.calls->load() >= before + 3;
    }));
    EXPECT_EQ(otherAnswers, 0);
    ExpectAccounts({{200050, daemon}, {300050, 300050}});
    EXPECT_EQ(LinuxSubordinateUsersGeneration(), generation);
    *c.fault = 0;
    const auto gone = std::chrono::steady_clock::now();
    EXPECT_TRUE(Within(std::chrono::seconds(20), [&] { return LinuxAccountOfUser(300050) == bin; }));
    std::printf("[ figure ] %s: the change applied %.1f s after the cause went\n", c.name,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count());
    ExpectAccounts({{200050, daemon}, {300050, bin}});
    // The reading is in force before its return is said.
    EXPECT_TRUE(Within(std::chrono::seconds(20), [&] { return Count(log.All(), file.Path() + " is read again") > 0; }));
    const std::string said = log.All();
    EXPECT_EQ(Count(said, "could not be read"), 1u) << said;
    EXPECT_EQ(Count(said, file.Path() + " is read again"), 1u) << said;
    EXPECT_EQ(said.find("not taken"), std::string::npos) << said;
    EXPECT_EQ(said.find("not read whole"), std::string::npos) << said;
  }
}

// A reading that an allocation failure ends (here one of the file a test names, on its
// caller's thread) leaves no reading under way: the next look reads the file again.
TEST(LinuxSubordinateUsers, AReadingEndedByAnAllocationFailureLetsTheNextLookRead) {
  const passwd* found = ::getpwnam("daemon");
  ASSERT_NE(found, nullptr);
  const long long daemon = found->pw_uid;
  if (!NoAccounts({200050})) GTEST_SKIP() << "the machine has an account of id 200050";
  const SubordinateUsersFaults::Faults faults;
  RangesFile file;
  file.Replace("daemon:200000:100\n");
  SubordinateUsersFaults::gNameThrows = true;
  EXPECT_THROW(LinuxSubordinateUsersUseFile(file.Path().c_str()), std::bad_alloc);
  SubordinateUsersFaults::gNameThrows = false;
  EXPECT_TRUE(Within(std::chrono::seconds(20), [&] { return LinuxAccountOfUser(200050) == daemon; }));
}

// An id whose look-up in the password database fails counts as no account that can be told
// apart, never as the owner of the range that holds it (it may be a real account); once the
// look-ups answer again it counts as what they say within seconds.
TEST(LinuxSubordinateUsers, AFailedLookUpOfAnIdNeverCountsItAsTheRangesOwner) {
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const unsigned real = nobody->pw_uid, noAccount = nobody->pw_uid - 1;
  if (!NoAccounts({noAccount})) GTEST_SKIP() << "the machine has an account of id " << noAccount;
  const SubordinateUsersFaults::Faults faults;
  RangesFile file;
  file.Write("4321:" + std::to_string(real - 10) + ":20\n");
  SubordinateUsersFaults::gIdFault = EIO;
  ExpectAccounts({{real, kLinuxNoAccount}, {noAccount, kLinuxNoAccount}, {real + 100, real + 100}});
  SubordinateUsersFaults::gIdFault = 0;
  EXPECT_TRUE(Within(std::chrono::seconds(10), [&] {
    return LinuxAccountOfUser(real) == real && LinuxAccountOfUser(noAccount) == 4321;
  }));
  // Answers given stay in force while the look-ups fail.
  SubordinateUsersFaults::gIdFault = ENOMEM;
  const int before = SubordinateUsersFaults::gIdCalls.load();
  ExpectAccounts({{real, real}, {noAccount, 4321}});
  EXPECT_EQ(SubordinateUsersFaults::gIdCalls.load(), before);
}

// Within the bucket of users that cannot be told apart, each id is a sharer of its own, but
// the ids that ranges of the same two accounts hold are one.
TEST(LinuxSubordinateUsers, TheIdsOfOverlappingRangesShareOnePartOfTheBucket) {
  if (!NoAccounts({100010, 100060, 100070, 100149, 100200})) GTEST_SKIP() << "the machine has accounts of the ids";
  RangesFile file;
  file.Write("1000:100000:100\n2000:100050:100\n");
  const auto sharer = [](unsigned id) {
    long long value = -2;
    LinuxAccountOfUser(id, &value);
    return value;
  };
  EXPECT_EQ(LinuxAccountOfUser(100060), kLinuxNoAccount);
  EXPECT_EQ(sharer(100060), sharer(100070));
  EXPECT_EQ(sharer(100060), sharer(100099));
  EXPECT_GT(sharer(100060), 0xffffffffLL);
  const struct {
    unsigned id;
    long long sharer;
  } cases[] = {{100010, 100010}, {100149, 100149}, {100200, 100200}};
  for (const auto& c : cases) EXPECT_EQ(sharer(c.id), c.sharer) << c.id;
}

// The part of the bucket an id's clients take (see LinuxAccountOfUser).
long long SharerOf(unsigned id) {
  long long value = -2;
  LinuxAccountOfUser(id, &value);
  return value;
}

// Ranges nested in others join their accounts in one part of the bucket, however many
// segments their overlaps make: one account's ranges inside another's, one range holding
// those of several accounts. Another pair's overlap is a part of its own.
TEST(LinuxSubordinateUsers, EveryIdOfTheAccountsThatOverlapsJoinTakesOnePart) {
  if (!NoAccounts({100105, 100205, 100305, 100405, 100505, 100600, 200105, 200205, 200305, 200405, 200600, 300005}))
    GTEST_SKIP() << "the machine has accounts of the ids tested";
  RangesFile file;
  file.Write(
      "1000:100000:1000\n"  // one account's five ranges inside another's
      "2000:100100:10\n2000:100200:10\n2000:100300:10\n2000:100400:10\n2000:100500:10\n"
      "3000:200000:1000\n"  // one range holding four others'
      "4000:200100:10\n5000:200200:10\n6000:200300:10\n7000:200400:10\n"
      "8000:300000:10\n9000:300000:10\n");  // another pair
  const struct {
    const char* name;
    std::vector<unsigned> ids;
  } cases[] = {{"one account's ranges inside another's", {100105, 100205, 100305, 100405, 100505}},
               {"one range holding four others'", {200105, 200205, 200305, 200405}},
               {"another pair", {300005}}};
  std::vector<long long> parts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const long long part = SharerOf(c.ids.front());
    EXPECT_GT(part, 0xffffffffLL);
    for (unsigned id : c.ids) {
      EXPECT_EQ(LinuxAccountOfUser(id), kLinuxNoAccount) << id;
      EXPECT_EQ(SharerOf(id), part) << id;
    }
    EXPECT_EQ(std::count(parts.begin(), parts.end(), part), 0);
    parts.push_back(part);
  }
  // The ids of one account alone are that account's.
  ExpectAccounts({{100600, 1000}, {200600, 3000}});
}

// The server's look: never waits on the password database. An id looked up for the first
// time is pending, and counts meanwhile with the owners of the range that holds it (their
// part of the bucket, which their overlap ids share too); a failed answer is kept a second
// from the answer, however long the look-up took; once the database answers again the id
// counts as what it says.
TEST(LinuxSubordinateUsers, TheServersLookNeverWaitsOnThePasswordDatabase) {
  if (!NoAccounts({100010, 100060, 300005})) GTEST_SKIP() << "the machine has accounts of the ids tested";
  const SubordinateUsersFaults::Faults faults;
  RangesFile file;
  file.Write("1000:100000:100\n2000:100050:100\n3000:300000:10\n");
  const long long ownersPart = SharerOf(100060);
  SubordinateUsersFaults::gIdFault = EIO;
  SubordinateUsersFaults::gIdDelayMs = 1500;
  const unsigned long answers = LinuxAccountAnswersGeneration();
  const int before = SubordinateUsersFaults::gIdCalls.load();
  const auto asked = std::chrono::steady_clock::now();
  long long sharer = -2;
  bool pending = false;
  EXPECT_EQ(LinuxAccountOfUser(100010, &sharer, &pending), kLinuxNoAccount);
  EXPECT_TRUE(pending);
  EXPECT_EQ(sharer, ownersPart);
  // Asked again meanwhile: still nothing waits, and the id is asked once.
  for (int i = 0; i < 5; ++i) LinuxAccountOfUser(100010, &sharer, &pending);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
  ASSERT_TRUE(Within(std::chrono::seconds(30), [&] { return LinuxAccountAnswersGeneration() != answers; }));
  EXPECT_EQ(SubordinateUsersFaults::gIdCalls.load(), before + 1);
  EXPECT_EQ(LinuxAccountOfUser(100010, &sharer, &pending), kLinuxNoAccount);
  EXPECT_FALSE(pending);
  EXPECT_EQ(sharer, ownersPart);
  // Another account's range is another part.
  LinuxAccountOfUser(300005, &sharer, &pending);
  EXPECT_NE(sharer, ownersPart);
  EXPECT_GT(sharer, 0xffffffffLL);
  SubordinateUsersFaults::gIdFault = 0;
  SubordinateUsersFaults::gIdDelayMs = 0;
  EXPECT_TRUE(Within(std::chrono::seconds(10), [&] {
    return LinuxAccountOfUser(100010, &sharer, &pending) == 1000 && !pending;
  }));
}

// The look-up thread refused by the system (the process out of threads) is ours, no verdict on
// the ids: they are pending and count with the owners of the range that holds them (a real
// account in it is never taken for its owner), nothing is asked or kept, the looks never wait,
// and the refusal is said once however many looks meet it. Once a thread can be made, the next
// look starts one and the ids queued meanwhile count as the database says.
TEST(LinuxSubordinateUsers, ARefusedLookUpThreadGivesNoVerdictAndIsSaidOnce) {
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const unsigned real = nobody->pw_uid, noAccount = nobody->pw_uid - 1;
  if (!NoAccounts({noAccount})) GTEST_SKIP() << "the machine has an account of id " << noAccount;
  const SubordinateUsersFaults::Faults faults;  // no answer kept
  LogCapture log;
  RangesFile file;
  file.Write("4321:" + std::to_string(real - 10) + ":20\n");
  const unsigned long answers = LinuxAccountAnswersGeneration();
  const int before = SubordinateUsersFaults::gIdCalls.load();
  const std::string kRefused = "no thread could be made to look up user ids";
  // An earlier look's thread ends first (it would take the ids).
  ASSERT_TRUE(Within(std::chrono::seconds(30), [] { return !LinuxAccountLookUpsRunning(); }));
  {
    const TestProbeSupport::FailingStep refused(TestProbe::Step::kLookUpStart, "", 1 << 30);
    const auto asked = std::chrono::steady_clock::now();
    long long parts[2] = {-2, -2};
    for (int round = 0; round < 10; ++round) {
      int i = 0;
      for (unsigned id : {real, noAccount}) {
        long long sharer = -2;
        bool pending = false;
        EXPECT_EQ(LinuxAccountOfUser(id, &sharer, &pending), kLinuxNoAccount) << id;
        EXPECT_TRUE(pending) << id;
        parts[i++] = sharer;
      }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    EXPECT_LT(TestProbeSupport::FailingStep::Left(), 1 << 30) << "a look-up thread was asked for";
    // The owners' part of the bucket, one for both ids.
    EXPECT_EQ(parts[0], parts[1]);
    EXPECT_GT(parts[0], 0xffffffffLL);
    EXPECT_EQ(SubordinateUsersFaults::gIdCalls.load(), before);
    EXPECT_EQ(LinuxAccountAnswersGeneration(), answers);
    EXPECT_EQ(Count(log.All(), kRefused), 1u) << log.All();
  }
  EXPECT_TRUE(Within(std::chrono::seconds(30), [&] {
    bool pending = true, otherPending = true;
    return LinuxAccountOfUser(real, nullptr, &pending) == real && !pending &&
           LinuxAccountOfUser(noAccount, nullptr, &otherPending) == 4321 && !otherPending;
  }));
  EXPECT_EQ(Count(log.All(), kRefused), 1u) << log.All();
  EXPECT_EQ(Count(log.All(), "a thread to look up user ids in the password database was made again"), 1u) << log.All();
}

// A look-up on the caller's thread that failed slowly is kept a second from its answer: the
// next look does not ask again at once.
TEST(LinuxSubordinateUsers, ASlowFailedLookUpIsKeptASecondFromItsAnswer) {
  if (!NoAccounts({100010})) GTEST_SKIP() << "the machine has an account of id 100010";
  const SubordinateUsersFaults::Faults faults;
  RangesFile file;
  file.Write("1000:100000:100\n");
  SubordinateUsersFaults::gIdFault = EIO;
  SubordinateUsersFaults::gIdDelayMs = 1200;
  const int before = SubordinateUsersFaults::gIdCalls.load();
  EXPECT_EQ(LinuxAccountOfUser(100010), kLinuxNoAccount);
  EXPECT_EQ(LinuxAccountOfUser(100010), kLinuxNoAccount);
  EXPECT_EQ(SubordinateUsersFaults::gIdCalls.load(), before + 1);
}

// Look-ups that fail are said with their count, at most once a period: a burst of them makes
// one or two lines, which count them all.
TEST(LinuxSubordinateUsers, FailedLookUpsAreSaidOnceAPeriodWithACount) {
  constexpr unsigned kFirst = 400000, kIds = 20;
  for (unsigned id = kFirst; id < kFirst + kIds; ++id)
    if (::getpwuid(id) != nullptr) GTEST_SKIP() << "the machine has an account of id " << id;
  const SubordinateUsersFaults::Faults faults;
  LogCapture log;
  RangesFile file;
  file.Write("1000:400000:100\n");
  SubordinateUsersFaults::gIdFault = EIO;
  bool pending = false;
  for (unsigned id = kFirst; id < kFirst + kIds; ++id) LinuxAccountOfUser(id, nullptr, &pending);
  const std::string kLine = "look-ups of user ids in the password database failed";
  const auto said = [&] {
    unsigned long count = 0;
    for (const std::string& line : log.Lines()) {
      const size_t at = line.find("Subordinate users: ");
      unsigned long n = 0;
      if (line.find(kLine) != std::string::npos && at != std::string::npos &&
          std::sscanf(line.c_str() + at, "Subordinate users: %lu", &n) == 1)
        count += n;
    }
    return count;
  };
  EXPECT_TRUE(Within(std::chrono::seconds(30), [&] { return said() >= kIds; })) << log.All();
  EXPECT_GE(said(), kIds) << log.All();
  EXPECT_LE(Count(log.All(), kLine), 2u) << log.All();
}

// A reading that failed for a cause that passes is read again at its back-off (0.25 s, then
// twice as long) without anyone looking: once the cause has gone the change applies within
// about a second.
TEST(LinuxSubordinateUsers, AFailedReadingIsReadAgainAtItsBackOffWithoutALook) {
  if (!NoAccounts({300050})) GTEST_SKIP() << "the machine has an account of id 300050";
  const passwd* found = ::getpwnam("bin");
  ASSERT_NE(found, nullptr);
  const long long bin = found->pw_uid;
  const SubordinateUsersFaults::Faults faults;
  RangesFile file;
  file.Write("daemon:200000:100\n");
  const unsigned long generation = LinuxSubordinateUsersGeneration();
  SubordinateUsersFaults::gOpenFault = EMFILE;
  const int before = SubordinateUsersFaults::gOpenCalls.load();
  file.Replace("daemon:200000:100\nbin:300000:100\n");
  // A look finds the change (at most a second after the last) and the reading fails.
  ASSERT_TRUE(Within(std::chrono::seconds(20), [&] {
    LinuxSubordinateUsersCheck();
    return SubordinateUsersFaults::gOpenCalls.load() > before;
  }));
  SubordinateUsersFaults::gOpenFault = 0;
  const auto gone = std::chrono::steady_clock::now();
  EXPECT_TRUE(Within(std::chrono::seconds(20), [&] { return LinuxSubordinateUsersGeneration() != generation; }));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count();
  std::printf("[ figure ] the change applied %.2f s after the cause went, nobody looking\n", took);
  EXPECT_LT(took, 4.0);
  ExpectAccounts({{300050, bin}});
}

}  // namespace
