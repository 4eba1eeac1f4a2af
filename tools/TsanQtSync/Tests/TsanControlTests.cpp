// The thread sanitizer's view of Qt's hand-offs: each case runs in a child of this program and
// the sanitizer's report is looked for. A hand-off made through Qt is not reported; with the
// annotations turned off it is (the case exercises what the sanitizer cannot see by itself);
// a real race is reported either way, beside a queued signal too.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TestRoot.h"

namespace {

// What the cases hand from one thread to another; written and read without a lock of ours.
int gShared = 0;

int gArgc = 1;
char gArgv0[] = "TsanControl";
char* gArgv[] = {gArgv0, nullptr};

// Runs the event loop of a new application until quit, with work started on another thread.
template <class Start>
void RunLoop(Start start) {
  QCoreApplication app(gArgc, gArgv);
  std::unique_ptr<QThread> worker(QThread::create([&] { start(&app); }));
  worker->start();
  QCoreApplication::exec();
  worker->wait();
}

// Reads gShared when its posted event arrives, then ends the loop.
class Reader : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    EXPECT_EQ(gShared, 1);
    QCoreApplication::quit();
    return true;
  }
};

// A signal emitted on the worker (QObject::objectNameChanged, emitted inside Qt) reaches
// the main thread through a queued connection, whose slot reads gShared. The worker writes
// gShared before emitting, or after; then it stays until the slot has read, looking at a
// relaxed flag that orders nothing, so that its end orders nothing either.
void QueuedSignal(bool writeAfter) {
  QObject sender;
  QObject context;
  std::atomic<bool> read{false};
  QObject::connect(&sender, &QObject::objectNameChanged, &context, [&] {
    EXPECT_GE(gShared, 0);
    read.store(true, std::memory_order_relaxed);
    QCoreApplication::quit();
  });
  RunLoop([&](QCoreApplication*) {
    if (!writeAfter) gShared = 1;
    sender.setObjectName(QStringLiteral("handed off"));
    if (writeAfter) gShared = 1;
    for (int i = 0; i < 100000 && !read.load(std::memory_order_relaxed); ++i) ::usleep(100);
  });
}

}  // namespace

// The cases, each run alone in a child by TsanControl.
TEST(TsanControlChild, TwoThreadsWriteOneInt) {
  std::thread first([] { gShared = 1; });
  std::thread second([] { gShared = 2; });
  first.join();
  second.join();
}

TEST(TsanControlChild, AWriteAfterAQueuedSignal) { QueuedSignal(true); }

TEST(TsanControlChild, AWriteBeforeAQueuedSignal) { QueuedSignal(false); }

TEST(TsanControlChild, AWriteBeforeAPostedEvent) {
  Reader reader;
  RunLoop([&](QCoreApplication*) {
    gShared = 1;
    QCoreApplication::postEvent(&reader, new QEvent(QEvent::User));
  });
}

// A class of ours, so that its vtable reaches QObject::event through the program's symbols.
class Receiver : public QObject {};

TEST(TsanControlChild, ASlotCalledBlockingQueued) {
  Receiver receiver;
  RunLoop([&](QCoreApplication* app) {
    QMetaObject::invokeMethod(&receiver, [] { gShared = 1; }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(gShared, 1);
    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
  });
}

TEST(TsanControlChild, AWriteBeforeASemaphoreRelease) {
  QSemaphore ready;
  std::thread writer([&] {
    gShared = 1;
    ready.release();
  });
  ready.acquire();
  EXPECT_EQ(gShared, 1);
  writer.join();
}

// The second task runs on the thread the first started, so no thread start orders it.
TEST(TsanControlChild, APoolTaskBetweenStartAndWaitForDone) {
  QThreadPool pool;
  pool.setExpiryTimeout(-1);
  pool.start([] {});
  pool.waitForDone(-1);
  gShared = 1;
  pool.start([] { gShared += 1; });
  pool.waitForDone(-1);
  EXPECT_EQ(gShared, 2);
}

TEST(TsanControlChild, AWriteBeforeAThreadEnds) {
  std::unique_ptr<QThread> worker(QThread::create([] { gShared = 1; }));
  worker->start();
  worker->wait();
  EXPECT_EQ(gShared, 1);
}

namespace {

struct Case {
  const char* test;
  bool annotated;
  bool reported;
};

// Runs TsanControlChild.test in a child; true when the sanitizer reported a data race there.
// *exitCode gets the child's exit code (66 after a report).
bool ReportedIn(const Case& c, int* exitCode) {
  const std::string log = VelmTest::TestRoot() + "/report-" + c.test + (c.annotated ? "-on" : "-off");
  const char* options = std::getenv("TSAN_OPTIONS");
  std::vector<std::string> env = {"TSAN_OPTIONS=" + std::string(options ? options : "") + ":exitcode=66:log_path=" + log,
                                  std::string("VELM_TSAN_QT_SYNC=") + (c.annotated ? "1" : "0")};
  for (const char* name : {"HOME", "TMPDIR", "PATH", "TZ"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = VelmTest::SpawnChild(
      {"/proc/self/exe", std::string("--gtest_filter=TsanControlChild.") + c.test}, envp.data(), -1, -1);
  int status = 0;
  if (pid < 0 || !VelmTest::WaitForChild(pid, 120000, &status)) return false;
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return VelmTest::ReadFile(log + "." + std::to_string(pid)).find("WARNING: ThreadSanitizer: data race") != std::string::npos;
}

}  // namespace

TEST(TsanControl, ReportsARaceOnlyWhereItIsReal) {
  const Case cases[] = {
      {"TwoThreadsWriteOneInt", true, true},
      {"AWriteAfterAQueuedSignal", true, true},
      {"AWriteBeforeAQueuedSignal", true, false},
      {"AWriteBeforeAPostedEvent", true, false},
      {"ASlotCalledBlockingQueued", true, false},
      {"ASlotCalledBlockingQueued", false, true},
      {"AWriteBeforeASemaphoreRelease", true, false},
      {"AWriteBeforeASemaphoreRelease", false, true},
      {"APoolTaskBetweenStartAndWaitForDone", true, false},
      {"AWriteBeforeAThreadEnds", true, false},
  };
  for (const Case& c : cases) {
    int exitCode = -1;
    const bool reported = ReportedIn(c, &exitCode);
    EXPECT_EQ(reported, c.reported) << c.test << (c.annotated ? "" : " without the annotations");
    EXPECT_EQ(exitCode, c.reported ? 66 : 0) << c.test << (c.annotated ? "" : " without the annotations");
  }
}
