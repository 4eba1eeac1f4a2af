// The end of this test program: the shared managers the tests started are ended, in the
// application's order at quit, before the program exits. A transfer or job still running
// at exit races the libraries' exit handlers (the TLS library's state is freed under a
// transfer that is still connecting), and Qt's global pool would wait for it unbounded.
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "ListsTestSupport.h"

namespace AMProgramEndTests {

// How long ending the shared managers, and then Qt's global pool, may take.
constexpr int kEndBoundMs = 60000;

// Runs work on this thread while a watcher waits; when work has not returned within boundMs
// the watcher ends the program with a message, so that an exit never hangs.
template <typename Work>
void WithinBound(int boundMs, Work&& work) {
  std::mutex mutex;
  std::condition_variable doneCondition;
  bool done = false;
  std::thread watcher([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (doneCondition.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return done; })) return;
    std::fprintf(stderr, "The shared managers did not end within %d ms; the test program ends here.\n", boundMs);
    std::fflush(stderr);
    std::abort();
  });
  work();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  doneCondition.notify_all();
  watcher.join();
}

// Ends, as the application does at quit, the install thread (and the installers it runs),
// the download thread with its transfers (a stalled one is cancelled; waiting requests stay
// queued and never start) and the cloud client's jobs; true when Qt's global pool, which ran
// the transfers and jobs, is then idle within the bound.
bool EndSharedWork() {
  WithinBound(kEndBoundMs, [] {
    AMInstallMgr::sharedInstance()->shutdown();
    if (AMDownloadMgr* downloads = AMDownloadMgr::sharedInstance()) downloads->shutdown();
    AMCloudAPI::sharedInstance()->shutdown();
  });
  return QThreadPool::globalInstance()->waitForDone(kEndBoundMs);
}

// After the last test, before main returns and static destruction begins.
class SharedWorkEnd : public ::testing::Environment {
 public:
  void TearDown() override { EXPECT_TRUE(EndSharedWork()) << "work still runs on Qt's global pool at exit"; }
};

[[maybe_unused]] ::testing::Environment* const kSharedWorkEnd =
    ::testing::AddGlobalTestEnvironment(new SharedWorkEnd());

class AMProgramEnd : public ListsTest::ListTest {
 protected:
  void TearDown() override {
    // Later tests in this process find the engine as they expect it.
    EXPECT_TRUE(AMCloudTest::Mock()->ClearFaults());
    EXPECT_EQ(AMDownloadMgr::intialize(), 0);
    ListsTest::StopEngine();
    ListsTest::ListTest::TearDown();
  }
};

// The engine started as the list tests start it, with the catalogue's icon downloads stalled
// at the service (it never answers): the end cancels the stalled transfer, and afterwards no
// thread of the managers and nothing on the global pool runs.
TEST_F(AMProgramEnd, SharedWorkEndsWithAStalledDownloadUnderWay) {
  ASSERT_NE(AMCloudTest::Mock(), nullptr);
  ASSERT_TRUE(ListsTest::StartEngine());
  // An empty cache, and the catalogue fetched again: each entry's icon is to be downloaded.
  const std::string cache = VelmTest::TestRoot() + "/program-end-cache";
  ASSERT_TRUE(VelmTest::MakeEmptyDir(cache));
  ASSERT_EQ(AMCache::sharedInstance()->initialize(VelmQtPath(QString::fromStdString(cache), true)), 0);
  ASSERT_EQ(AMIconCache::sharedInstance()->initialize(VelmQtPath(QString::fromStdString(cache), true)), 0);
  ASSERT_TRUE(AMCloudTest::Mock()->ClearRequests());
  ASSERT_TRUE(AMCloudTest::Mock()->SetFault("files", R"({"kind":"stall"})"));
  ASSERT_TRUE(ListsTest::FetchCatalogue());
  const auto iconAsked = [] {
    for (const auto& request : AMCloudTest::Mock()->Requests())
      if (request.path.find("/icons/") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(QTest::qWaitFor(iconAsked, AMCloudTest::kWaitMs));
  ASSERT_TRUE(AMDownloadMgr::sharedInstance()->isRunning());

  EXPECT_TRUE(EndSharedWork());
  EXPECT_FALSE(AMInstallMgr::sharedInstance()->isRunning());
  EXPECT_FALSE(AMDownloadMgr::sharedInstance()->isRunning());
  EXPECT_EQ(AMCloudAPI::sharedInstance()->jobCount(), 0);
  EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
}

}  // namespace AMProgramEndTests
