// One application manager per session in the test process: the runtime folder that holds
// the lock, the lock held by one guard at a time and given up with it, and the show request
// answered on the socket (two real processes: AMApplicationRoadTests).
#include "AMSingleInstance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "AMCloudTestSupport.h"
#include "AMInstallEngineTestSupport.h"
#include "TestRoot.h"

namespace {

using AMInstallTest::WaitUntil;
using Start = AMSingleInstance::Start;

mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// XDG_RUNTIME_DIR and TMPDIR for one case, and the test root's back at the end.
class RuntimeEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    Keep("XDG_RUNTIME_DIR", fRuntime);
    Keep("TMPDIR", fTemporary);
  }
  void TearDown() override {
    Restore("XDG_RUNTIME_DIR", fRuntime);
    Restore("TMPDIR", fTemporary);
  }
  static void Keep(const char* name, std::optional<std::string>& value) {
    const char* text = std::getenv(name);
    if (text) value = text;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::optional<std::string> fRuntime;
  std::optional<std::string> fTemporary;
};

TEST_F(RuntimeEnvironment, TheRuntimeFolderIsOneNoOtherUserMayEnter) {
  const QString root = QString::fromStdString(VelmTest::TestRoot()) + "/runtime-cases";
  ASSERT_TRUE(VelmTest::MakeEmptyDir(root.toStdString()));
  const QString fallbackName = "/velm-runtime-" + QString::number(::geteuid());
  const struct {
    const char* name;
    mode_t mode;   // of the folder XDG_RUNTIME_DIR names
    bool link;     // XDG_RUNTIME_DIR is a link to a private folder
    bool unset;
    bool used;     // taken as it is; else the fallback in TMPDIR
  } cases[] = {
      {"private", 0700, false, false, true},   {"group", 0750, false, false, false},
      {"everyone", 0777, false, false, false}, {"link", 0700, true, false, false},
      {"unset", 0700, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString base = root + "/" + c.name;
    const QString runtime = base + "/runtime";
    ASSERT_TRUE(QDir().mkpath(base + "/tmp"));
    if (c.link) {
      ASSERT_TRUE(QDir().mkpath(base + "/target"));
      ASSERT_EQ(::chmod(QFile::encodeName(base + "/target").constData(), 0700), 0);
      ASSERT_TRUE(QFile::link(base + "/target", runtime));
    } else {
      ASSERT_TRUE(QDir().mkpath(runtime));
      ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), c.mode), 0);
    }
    if (c.unset) {
      ::unsetenv("XDG_RUNTIME_DIR");
    } else {
      ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime).constData(), 1);
    }
    ::setenv("TMPDIR", QFile::encodeName(base + "/tmp").constData(), 1);
    const QString folder = AMSingleInstance::runtimeFolder();
    EXPECT_EQ(folder, c.used ? runtime : base + "/tmp" + fallbackName);
    EXPECT_EQ(ModeOf(folder), 0700u);
  }

  // A fallback that someone opened up is not used.
  const QString open = root + "/open";
  ASSERT_TRUE(QDir().mkpath(open + fallbackName));
  ASSERT_EQ(::chmod(QFile::encodeName(open + fallbackName).constData(), 0755), 0);
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", QFile::encodeName(open).constData(), 1);
  EXPECT_EQ(AMSingleInstance::runtimeFolder(), QString());
  AMSingleInstance unguarded;
  EXPECT_EQ(unguarded.acquire(), Start::kUnguarded);
}

// A runtime folder of its own: another case of this process may hold the shared lock.
TEST_F(RuntimeEnvironment, TheHolderIsAskedToShowAndALaterStartTakesOverWhenItEnds) {
  AMCloudTest::App();
  const std::string runtime = VelmTest::TestRoot() + "/runtime-holder";
  ASSERT_TRUE(VelmTest::MakeEmptyDir(runtime));
  ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  auto holder = std::make_unique<AMSingleInstance>();
  ASSERT_EQ(holder->acquire(), Start::kFirst);
  EXPECT_EQ(holder->acquire(), Start::kFirst) << "asking again changes nothing";
  auto owner = std::make_unique<QObject>();
  int shown = 0;
  ASSERT_EQ(holder->listen(owner.get(), [&shown] { ++shown; }), 0);

  AMSingleInstance second;
  EXPECT_EQ(second.acquire(), Start::kRunning);
  EXPECT_FALSE(second.holdsLock());
  std::future<bool> asked = std::async(std::launch::async, [&second] { return second.askRunningToShow(20000); });
  ASSERT_TRUE(WaitUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_TRUE(asked.get());
  EXPECT_EQ(shown, 1);

  // A peer that asks for something else is dropped without showing anything.
  QLocalSocket peer;
  peer.connectToServer(QDir(AMSingleInstance::runtimeFolder()).filePath(AMSingleInstance::kSocketName));
  ASSERT_TRUE(WaitUntil([&] { return peer.state() == QLocalSocket::ConnectedState; }));
  peer.write("quit\n");
  EXPECT_TRUE(WaitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
  EXPECT_EQ(shown, 1);

  // The holder ends: its lock goes with it, and nobody answers any more.
  owner.reset();
  holder.reset();
  EXPECT_FALSE(second.askRunningToShow(2000)) << "no holder answers";
  EXPECT_TRUE(second.holdsLock()) << "the asking start took the lock over";
  EXPECT_EQ(second.acquire(), Start::kFirst);
}

}  // namespace
