/*
 * Exercises CBaseFileWatcher with real files under a per-test folder. The fixture initialises the
 * watcher with a static callback that, on the watcher's job thread, records each reported path and
 * flags with the reporting thread's ID under fMutex and wakes fChanged. Tests then add paths,
 * change the files, and wait with a bound until the expected report shows up. Initialize must come
 * before AddPath, the first accepted path starts the job, and Stop or destruction ends it.
 */
#include "Base/CBaseFileWatcher.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "TestRoot.h"
#include "VelmCore/VelmThread.h"

namespace c_base_file_watcher_tests {
namespace {

using namespace std::chrono_literals;

// Generous because a passing wait returns as soon as the report arrives; only a missing report
// spends the whole bound.
constexpr auto kBound = 120s;  // catches a hang only: a sanitised build at a load of 20 on 2 cores

struct Change {
  std::string path;
  FileWatcherFlags changes;
  // Both the path and the flags must match, so a wait for a write is not met by a delete of the
  // same file.
  bool operator==(const Change& other) const { return path == other.path && changes == other.changes; }
};

std::string PathOf(CFURLRef url) {
  char buffer[4096];
  // Gives an empty string when the URL cannot be turned into a path that fits the 4096-byte
  // buffer.
  return CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer) ? buffer : "";
}

CFRef<CFURLRef> URLOf(const std::string& path, bool isDirectory = false) {
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(
      CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8));
  return CFRef<CFURLRef>::Adopt(
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text.get(), kCFURLPOSIXPathStyle, isDirectory));
}

// Appends text with one write call.
void Append(const std::string& path, const std::string& text) {
  // There is no O_CREAT, so the file must already exist; a missing one fails the ASSERT_GE.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
}

class CBaseFileWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test, so tests do not see each other's files.
    fFolder = VelmTest::TestRoot() + "/watched-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(VelmTest::MakeDirs(fFolder));
    // this goes through as the user pointer that Callback casts back to the fixture.
    ASSERT_EQ(fWatcher.Initialize(&CBaseFileWatcherTest::Callback, this), 0);
  }
  // Stopping in TearDown ends the job before the fixture's members are destroyed.
  void TearDown() override { fWatcher.Stop(); }

  static void Callback(CFURLRef path, FileWatcherFlags changes, void* user) {
    auto* self = static_cast<CBaseFileWatcherTest*>(user);
    std::lock_guard<std::mutex> lock(self->fMutex);
    self->fChanges.push_back(Change{PathOf(path), changes});
    self->fThreads.push_back(VelmThreadGetCurrentThreadID());
    self->fChanged.notify_all();
  }
  bool WaitFor(const Change& change, std::chrono::milliseconds bound = kBound) {
    std::unique_lock<std::mutex> lock(fMutex);
    // The predicate scans every report so far, so one that arrived before the wait counts too;
    // false means the bound ran out.
    return fChanged.wait_for(lock, bound, [&] {
      for (const Change& seen : fChanges)
        if (seen == change) return true;
      return false;
    });
  }
  std::vector<Change> Changes() {
    std::lock_guard<std::mutex> lock(fMutex);
    // Returns a copy taken under the lock, so callers compare it without holding fMutex.
    return fChanges;
  }
  std::string NewFile(const std::string& name) {
    const std::string path = fFolder + "/" + name;
    // The file exists with content before AddPath, which opens the path and fails on a missing
    // one.
    EXPECT_TRUE(VelmTest::WriteFile(path, "start"));
    return path;
  }

  std::string fFolder;
  // Declared before the watcher: the watcher's job reports here until it is stopped.
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::vector<Change> fChanges;
  std::vector<uint32_t> fThreads;
  CBaseFileWatcher fWatcher;
};

TEST_F(CBaseFileWatcherTest, WritingGivesOneWriteAndDeletingOneDelete) {
  const std::string path = NewFile("a.txt");
  ASSERT_EQ(fWatcher.AddPath(URLOf(path).get(), kFileWatcherReportChanges), 0);
  EXPECT_TRUE(fWatcher.IsRunning());
  Append(path, "more");
  ASSERT_TRUE(WaitFor({path, kFileWatcherWritten}));
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_TRUE(WaitFor({path, kFileWatcherDeleted}));
  // Exactly two reports, in order: appending gives one write and unlinking one delete, with
  // nothing else reported.
  EXPECT_EQ(Changes(), (std::vector<Change>{{path, kFileWatcherWritten}, {path, kFileWatcherDeleted}}));
}

TEST_F(CBaseFileWatcherTest, AFolderReportsEntriesAddedAndRemovedAsWrites) {
  ASSERT_EQ(fWatcher.AddPath(URLOf(fFolder, true).get(), kFileWatcherReportChanges), 0);
  const std::string path = NewFile("new.txt");
  // Creating an entry in a watched folder is reported as a write on the folder's own path.
  ASSERT_TRUE(WaitFor({fFolder, kFileWatcherWritten}));
  const size_t before = Changes().size();
  ASSERT_EQ(unlink(path.c_str()), 0);
  std::unique_lock<std::mutex> lock(fMutex);
  // Any new report after the unlink counts, and the latest must again be a write on the folder.
  EXPECT_TRUE(fChanged.wait_for(lock, kBound, [&] { return fChanges.size() > before; }));
  EXPECT_EQ(fChanges.back(), (Change{fFolder, kFileWatcherWritten}));
}

TEST_F(CBaseFileWatcherTest, AMissingPathReturnsTheOpenErrorAndStartsNoJob) {
  const std::string missing = fFolder + "/missing.txt";
  // The error from opening the path comes back as is, and no job starts for it.
  EXPECT_EQ(fWatcher.AddPath(URLOf(missing).get(), kFileWatcherReportChanges), ENOENT);
  EXPECT_FALSE(fWatcher.IsRunning());
}

TEST_F(CBaseFileWatcherTest, RemovingAPathNeverAddedReturnsZero) {
  EXPECT_EQ(fWatcher.RemovePath(URLOf(fFolder + "/never.txt").get()), 0);
  // A path never added and a null URL are both removals that return 0.
  EXPECT_EQ(fWatcher.RemovePath(nullptr), 0);
}

TEST_F(CBaseFileWatcherTest, OnlyPathsWithTheReportFlagReportAndRemovedPathsFallSilent) {
  const std::string quiet = NewFile("quiet.txt");
  const std::string removed = NewFile("removed.txt");
  const std::string loud = NewFile("loud.txt");
  // Flags of 0 watch the file without reporting it.
  ASSERT_EQ(fWatcher.AddPath(URLOf(quiet).get(), 0), 0);
  ASSERT_EQ(fWatcher.AddPath(URLOf(removed).get(), kFileWatcherReportChanges), 0);
  ASSERT_EQ(fWatcher.AddPath(URLOf(loud).get(), kFileWatcherReportChanges), 0);
  EXPECT_EQ(fWatcher.RemovePath(URLOf(removed).get()), 0);
  // Written in this order: once the last one is reported, the others would have been.
  Append(quiet, "x");
  Append(removed, "x");
  Append(loud, "x");
  ASSERT_TRUE(WaitFor({loud, kFileWatcherWritten}));
  // Only the loud file appears, so the quiet and the removed ones gave nothing.
  EXPECT_EQ(Changes(), (std::vector<Change>{{loud, kFileWatcherWritten}}));
}

TEST_F(CBaseFileWatcherTest, ThePathAddedTwiceStillReportsAfterOneRemoval) {
  const std::string path = NewFile("twice.txt");
  ASSERT_EQ(fWatcher.AddPath(URLOf(path).get(), kFileWatcherReportChanges), 0);
  // Adding the same path again is accepted and makes a second registration.
  ASSERT_EQ(fWatcher.AddPath(URLOf(path).get(), kFileWatcherReportChanges), 0);
  Append(path, "x");
  ASSERT_TRUE(WaitFor({path, kFileWatcherWritten}));
  {
    std::unique_lock<std::mutex> lock(fMutex);
    // One report per registration.
    EXPECT_TRUE(fChanged.wait_for(lock, kBound, [&] { return fChanges.size() >= 2; }));
    // Cleared under the lock so the wait after the removal can only be met by the second append.
    fChanges.clear();
  }
  EXPECT_EQ(fWatcher.RemovePath(URLOf(path).get()), 0);
  Append(path, "y");
  // One registration remains after the single RemovePath, so the path still reports.
  ASSERT_TRUE(WaitFor({path, kFileWatcherWritten}));
}

TEST_F(CBaseFileWatcherTest, OneJobServesEveryPath) {
  // Every report comes from the one thread that runs the watching job.
  std::vector<std::string> paths;
  for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
    paths.push_back(NewFile(name));
    ASSERT_EQ(fWatcher.AddPath(URLOf(paths.back()).get(), kFileWatcherReportChanges), 0);
  }
  for (int round = 0; round < 3; ++round)
    for (const std::string& path : paths) {
      const size_t before = Changes().size();
      Append(path, "x");
      std::unique_lock<std::mutex> lock(fMutex);
      // Each of the nine appends waits for at least one new report before the next one is made.
      ASSERT_TRUE(fChanged.wait_for(lock, kBound, [&] { return fChanges.size() > before; }));
    }
  std::lock_guard<std::mutex> lock(fMutex);
  ASSERT_FALSE(fThreads.empty());
  for (uint32_t thread : fThreads) EXPECT_EQ(thread, fThreads.front());
  EXPECT_NE(fThreads.front(), VelmThreadGetCurrentThreadID());
}

TEST_F(CBaseFileWatcherTest, StopEndsTheJobAndLaterPathsFail) {
  const std::string path = NewFile("s.txt");
  ASSERT_EQ(fWatcher.AddPath(URLOf(path).get(), kFileWatcherReportChanges), 0);
  fWatcher.Stop();
  EXPECT_FALSE(fWatcher.IsRunning());
  // After Stop the watcher refuses paths with EBADF, and Stop may be called again.
  EXPECT_EQ(fWatcher.AddPath(URLOf(path).get(), kFileWatcherReportChanges), EBADF);
  fWatcher.Stop();
}

TEST(CBaseFileWatcher, DestroyingARunningWatcherEndsItsJob) {
  const std::string path = VelmTest::TestRoot() + "/destroyed.txt";
  ASSERT_TRUE(VelmTest::WriteFile(path, "x"));
  for (int round = 0; round < 5; ++round) {
    auto watcher = std::make_unique<CBaseFileWatcher>();
    ASSERT_EQ(watcher->Initialize([](CFURLRef, FileWatcherFlags, void*) {}, nullptr), 0);
    ASSERT_EQ(watcher->AddPath(URLOf(path).get(), kFileWatcherReportChanges), 0);
    // Destroying the watcher while its job runs must return; five rounds repeat the start and end
    // of a job.
    watcher.reset();
  }
}

TEST(CBaseFileWatcher, UninitialisedWatcherRefusesPaths) {
  CBaseFileWatcher watcher;
  // Without Initialize, AddPath returns EBADF and starts no job.
  EXPECT_EQ(watcher.AddPath(URLOf(VelmTest::TestRoot()).get(), kFileWatcherReportChanges), EBADF);
  EXPECT_FALSE(watcher.IsRunning());
}

}  // namespace
}  // namespace c_base_file_watcher_tests
