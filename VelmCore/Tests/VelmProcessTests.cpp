/*
 * Tests the process layer by launching a small probe program laid out as an application bundle and
 * reading back what it saw. The same tests cover the main-thread procedure queue, machine and
 * process facts, start times, thread identities, library loading and stack dumps. A ProbeBundle
 * must exist before each launch because it sets the probe folder in the environment. The probe
 * writes <pid>.args into that folder, which Report waits for, and it keeps running until Release
 * writes <pid>.go. The main-thread tests call VelmProcessInit first and drain the queue
 * themselves, so every queued procedure runs on the test's own thread.
 */
#include "VelmCore/VelmProcess.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <CoreFoundation/CFRef.h>

#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace {

using namespace std::chrono_literals;
using VelmTest::TestRoot;

// The string is adopted, so it is released when this returns; the URL keeps what it needs.
// isDirectory should be true for bundle folders and false for plain files.
CFRef<CFURLRef> URL(const std::string& path, bool isDirectory = false) {
  auto text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
  return CFRef<CFURLRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, isDirectory));
}

// Polls every 5 ms until the predicate holds, returning false only once the limit has passed with
// it still false. The default limit is two minutes, so a slow launch delays a test rather than
// failing it.
template <class Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds limit = 120000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Lays the probe program out as Name.app in the test root and talks to it.
class ProbeBundle {
 public:
  // VELM_PROBE_DIR is overwritten in this process's environment before any launch, and the .args
  // and .go files below live in that same folder. The Info.plist names LaunchProbe as the
  // executable, and infoEntries is spliced inside its dict.
  ProbeBundle(const std::string& name, const std::string& infoEntries) {
    fDir = TestRoot() + "/probes";
    ::setenv("VELM_PROBE_DIR", fDir.c_str(), 1);
    fBundle = fDir + "/" + name + ".app";
    VelmTest::WriteFile(fBundle + "/Contents/Info.plist",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        "<key>CFBundleExecutable</key><string>LaunchProbe</string>" +
                            infoEntries + "</dict></plist>\n");
    // copy_file does not create parent folders, so the MacOS folder is made first. Overwriting
    // lets several tests, or several loop passes, reuse one bundle name.
    VelmTest::MakeDirs(fBundle + "/Contents/MacOS");
    std::filesystem::copy_file(VELM_LAUNCH_PROBE, fBundle + "/Contents/MacOS/LaunchProbe",
                               std::filesystem::copy_options::overwrite_existing);
  }
  CFRef<CFURLRef> Url() const { return URL(fBundle, true); }
  const std::string& Path() const { return fBundle; }

  // The report of the probe with that pid, as its lines; empty when none came.
  std::vector<std::string> Report(pid_t pid) const {
    // The file is looked for under the pid the launch returned. Text is split on '\n' and a last
    // piece without a newline is dropped: "arg=a\nmain=1" gives only {"arg=a"}.
    const std::string file = fDir + "/" + std::to_string(pid) + ".args";
    if (!WaitFor([&] { return ::access(file.c_str(), F_OK) == 0; })) return {};
    std::vector<std::string> lines;
    std::string text = VelmTest::ReadFile(file), line;
    for (char c : text) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return lines;
  }
  // rfind(prefix, 0) == 0 is a prefix test. Lines are kept in report order with the four-character
  // "arg=" removed.
  static std::vector<std::string> Arguments(const std::vector<std::string>& report) {
    std::vector<std::string> args;
    for (const auto& line : report) {
      if (line.rfind("arg=", 0) == 0) args.push_back(line.substr(4));
    }
    return args;
  }
  // Returns the text after the first "key=" line. "<missing>" in place of an empty string makes an
  // absent key fail every comparison with a readable value.
  static std::string Value(const std::vector<std::string>& report, const std::string& key) {
    for (const auto& line : report) {
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "<missing>";
  }
  // Lets the probe exit and waits until it has ended (the test's folders go away after it).
  void Release(pid_t pid) const {
    // Signal 0 only checks that the pid exists, so kill stops succeeding once the probe is gone
    // and reaped. EXPECT rather than ASSERT lets the caller's cleanup still run.
    VelmTest::WriteFile(fDir + "/" + std::to_string(pid) + ".go", "");
    EXPECT_TRUE(WaitFor([&] { return ::kill(pid, 0) != 0; }));
  }

 private:
  std::string fDir;
  std::string fBundle;
};

// A null shortVersion or build leaves that key out of the plist altogether, which the VNone case
// relies on.
std::string Versions(const char* shortVersion, const char* build, const char* identifier = "com.velm.test.launchprobe") {
  std::string entries = std::string("<key>CFBundleIdentifier</key><string>") + identifier + "</string>";
  if (shortVersion) entries += std::string("<key>CFBundleShortVersionString</key><string>") + shortVersion + "</string>";
  if (build) entries += std::string("<key>CFBundleVersion</key><string>") + build + "</string>";
  return entries;
}

// The context must be a std::atomic<bool> that outlives the watch, because the callback may fire
// later on another thread.
void MarkEnded(void* context) { static_cast<std::atomic<bool>*>(context)->store(true); }

TEST(VelmProcessLaunch, ArgumentsArePassedAndDocumentsDroppedAndTheEndIsSeen) {
  // An identifier of its own: other test processes run probes at the same time.
  ProbeBundle probe("Args", Versions("2.1.4", "77", "com.velm.test.launchprobe.args"));
  // The document must exist so its URL is a real file. The report below shows file URLs are not
  // passed as arguments.
  VelmTest::WriteFile(TestRoot() + "/probes/doc.txt", "");
  auto items = CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(items, CFSTR("alpha"));
  CFArrayAppendValue(items, URL(TestRoot() + "/probes/doc.txt").get());
  // Shell metacharacters and blanks must arrive as one unchanged argument, not be split or
  // expanded.
  CFArrayAppendValue(items, CFSTR("two words; $(not a shell)"));
  pid_t pid = 0;
  ASSERT_EQ(VelmProcessLaunchApplication2(probe.Url(), items, kVelmLaunchNewInstance, &pid), 0);
  ASSERT_GT(pid, 0);
  const auto report = probe.Report(pid);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(ProbeBundle::Arguments(report), (std::vector<std::string>{"alpha", "two words; $(not a shell)"}));
  // "cmdline" counts the two string items only, not the file URL.
  EXPECT_EQ(ProbeBundle::Value(report, "cmdline"), "2");
  // The short version "2.1.4" gives 214, and the build string joins it and "77" with a dot.
  EXPECT_EQ(ProbeBundle::Value(report, "bcd"), "214");
  EXPECT_EQ(ProbeBundle::Value(report, "build"), "77");
  EXPECT_EQ(ProbeBundle::Value(report, "buildstring"), "2.1.4.77");
  EXPECT_EQ(ProbeBundle::Value(report, "sandboxed"), "0");
  EXPECT_EQ(ProbeBundle::Value(report, "main"), "1");

  // While it runs it is one of this user's running applications.
  auto pids = CFRef<CFSetRef>::Adopt(VelmProcessGetPIDSCopy());
  // The set holds CFNumbers, so the pid is boxed as SInt32 and CFSetContainsValue compares by
  // value.
  SInt32 value = pid;
  auto number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
  EXPECT_TRUE(CFSetContainsValue(pids, number));
  // The identifier is written in another case than the Info.plist, so a match shows the lookup
  // ignores case. An unknown identifier gives 0.
  EXPECT_EQ(VelmProcessGetPIDWithAppID(CFSTR("COM.Velm.Test.LaunchProbe.Args")), pid);
  EXPECT_EQ(VelmProcessGetPIDWithAppID(CFSTR("com.velm.test.other")), 0);

  std::atomic<bool> ended{false};
  // The watch is set while the probe waits for its release, so it must not have fired yet.
  VelmProcessWatchProcessTermination(pid, MarkEnded, &ended);
  EXPECT_FALSE(ended.load());
  probe.Release(pid);
  EXPECT_TRUE(WaitFor([&] { return ended.load(); }));
  EXPECT_TRUE(WaitFor([&] { return ::kill(pid, 0) != 0; }));  // reaped, not left a zombie
}

TEST(VelmProcessLaunch, TheApplicationDoesNotInheritTheLaunchersStandardStreams) {
  ProbeBundle probe("Streams", Versions("1.0", "1", "com.velm.test.launchprobe.streams"));
  pid_t pid = 0;
  ASSERT_EQ(VelmProcessLaunchApplication2(probe.Url(), nullptr, kVelmLaunchNewInstance, &pid), 0);
  const auto report = probe.Report(pid);
  ASSERT_FALSE(report.empty());
  // Each standard stream of the probe is expected to point at /dev/null, not at this test's
  // terminal or log.
  for (const char* stream : {"fd0", "fd1", "fd2"}) EXPECT_EQ(ProbeBundle::Value(report, stream), "/dev/null") << stream;
  probe.Release(pid);
}

// What a descriptor of a process names ("socket:[123]", "pipe:[45]", a path).
std::string DescriptorTarget(pid_t pid, int fd) {
  char target[4096] = {};
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// A descriptor of the launcher's that is not close-on-exec (a library's socket pair or pipe,
// as libcurl makes its wake-up pair) does not reach the application.
TEST(VelmProcessLaunch, TheApplicationHoldsNoDescriptorOfTheLauncherAboveItsStandardStreams) {
  // Captureless lambdas convert to the plain function pointer; make fills fds with two new
  // descriptors and returns 0 on success.
  struct Shape {
    const char* name;
    int (*make)(int[2]);
  };
  const Shape shapes[] = {
      {"socket pair", [](int fds[2]) { return ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }},
      {"pipe", [](int fds[2]) { return ::pipe(fds); }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    int fds[2] = {-1, -1};
    ASSERT_EQ(shape.make(fds), 0);
    // Targets are recorded in this process before the launch. A probe descriptor naming the same
    // socket or pipe means it was inherited, whatever its number.
    const std::string ours[2] = {DescriptorTarget(::getpid(), fds[0]), DescriptorTarget(::getpid(), fds[1])};
    ProbeBundle probe("Held", Versions("1.0", "1", "com.velm.test.launchprobe.held"));
    pid_t pid = 0;
    ASSERT_EQ(VelmProcessLaunchApplication2(probe.Url(), nullptr, kVelmLaunchNewInstance, &pid), 0);
    ASSERT_FALSE(probe.Report(pid).empty());
    // The probe waits for its release meanwhile: its descriptors are those it runs with.
    std::string held;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      // Descriptors 0 to 2 are skipped because they are checked separately and point at /dev/null.
      const int fd = std::atoi(entry.path().filename().c_str());
      const std::string target = DescriptorTarget(pid, fd);
      if (fd > 2 && (target == ours[0] || target == ours[1])) held += std::to_string(fd) + " -> " + target + "\n";
    }
    // held lists "fd -> target" lines, so a failure shows which descriptors leaked.
    EXPECT_EQ(held, "");
    probe.Release(pid);
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

TEST(VelmProcessLaunch, DocumentsAloneAreOpenedWithTheApplication) {
  ProbeBundle probe("Docs", Versions("1.0", "1"));
  const std::string a = TestRoot() + "/probes/a b.txt", b = TestRoot() + "/probes/c.txt";
  auto items = CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(items, URL(a).get());
  CFArrayAppendValue(items, URL(b).get());
  pid_t pid = 0;
  // With documents alone, each file path arrives verbatim as an argument, the blank in "a b.txt"
  // included. The async flag does not change what the probe receives.
  ASSERT_EQ(VelmProcessLaunchApplication2(probe.Url(), items, kVelmLaunchNewInstance | kVelmLaunchAsync, &pid), 0);
  const auto report = probe.Report(pid);
  EXPECT_EQ(ProbeBundle::Arguments(report), (std::vector<std::string>{a, b}));
  probe.Release(pid);
}

TEST(VelmProcessLaunch, VersionNumbersOfTheMainBundle) {
  struct Case {
    const char* name;
    const char* shortVersion;
    const char* build;
    const char* bcd;
    const char* buildString;
  };
  // "3.0" gives 300 and "1.x.2" gives 100. With neither key present, the number is 0 and the build
  // string reads "null".
  const Case cases[] = {{"V300", "3.0", "5", "300", "3.0.5"},
                        {"V100", "1.x.2", "6", "100", "1.x.2.6"},
                        {"VNone", nullptr, nullptr, "0", "null"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeBundle probe(c.name, Versions(c.shortVersion, c.build));
    pid_t pid = 0;
    ASSERT_EQ(VelmProcessLaunchApplication2(probe.Url(), nullptr, kVelmLaunchNewInstance, &pid), 0);
    const auto report = probe.Report(pid);
    EXPECT_EQ(ProbeBundle::Value(report, "bcd"), c.bcd);
    EXPECT_EQ(ProbeBundle::Value(report, "buildstring"), c.buildString);
    // No items are passed, so the probe reports a count of 0.
    EXPECT_EQ(ProbeBundle::Value(report, "cmdline"), "0");
    probe.Release(pid);
  }
}

TEST(VelmProcessLaunch, ARunningInstanceAnswersUnlessANewOneIsAskedFor) {
  ProbeBundle probe("Single", Versions("1.0", "1"));
  pid_t first = 0, second = 0, third = 0;
  // Flags of 0 let a running instance answer. The second launch, even with
  // kVelmLaunchDontActivate, returns the first pid, and only kVelmLaunchNewInstance starts another
  // process.
  ASSERT_EQ(VelmProcessLaunchApplication2(probe.Url(), nullptr, 0, &first), 0);
  ASSERT_FALSE(probe.Report(first).empty());
  ASSERT_EQ(VelmProcessLaunchApplication2(probe.Url(), nullptr, kVelmLaunchDontActivate, &second), 0);
  EXPECT_EQ(second, first);
  ASSERT_EQ(VelmProcessLaunchApplication2(probe.Url(), nullptr, kVelmLaunchNewInstance, &third), 0);
  EXPECT_NE(third, first);
  // Only first and third are released, because second names the same process as first.
  probe.Release(first);
  probe.Release(third);
}

TEST(VelmProcessLaunch, FailuresLeaveThePidUntouched) {
  ProbeBundle probe("Empty", Versions("1.0", "1"));
  // Each failure path is checked to leave pid at its sentinel of 12345. A bundle without its
  // executable and a bundle that does not exist both give ENOENT; a null URL gives
  // kVelmErrBadParameter.
  std::filesystem::remove(probe.Path() + "/Contents/MacOS/LaunchProbe");
  pid_t pid = 12345;
  EXPECT_EQ(VelmProcessLaunchApplication2(probe.Url(), nullptr, kVelmLaunchNewInstance, &pid), ENOENT);
  EXPECT_EQ(VelmProcessLaunchApplication2(URL(TestRoot() + "/nothing.app", true), nullptr, 0, &pid), ENOENT);
  EXPECT_EQ(VelmProcessLaunchApplication2(nullptr, nullptr, 0, &pid), kVelmErrBadParameter);
  EXPECT_EQ(pid, 12345);
}

TEST(VelmProcessLaunch, ASandboxedProcessUsesItsGroupFolder) {
  ProbeBundle probe("Sandboxed", Versions("1.0", "1"));
  ::setenv("APP_SANDBOX_CONTAINER_ID", "com.velm.test", 1);
  pid_t pid = 0;
  const VelmErrorStatus status = VelmProcessLaunchApplication2(probe.Url(), nullptr, kVelmLaunchNewInstance, &pid);
  ::unsetenv("APP_SANDBOX_CONTAINER_ID");
  ASSERT_EQ(status, 0);
  const auto report = probe.Report(pid);
  EXPECT_EQ(ProbeBundle::Value(report, "sandboxed"), "1");
  // The probe's first folder kind is compared as a literal path under the test root's home.
  EXPECT_EQ(ProbeBundle::Value(report, "kind0"),
            "file://" + TestRoot() + "/home/.local/share/T4WQ7KX2RM.com.zaduzorozorez/Library/Application%20Support/");
  EXPECT_FALSE(VelmProcessGetSandboxed());
  probe.Release(pid);
}

TEST(VelmProcessLaunch, KillEndsTheProcess) {
  ProbeBundle probe("Killed", Versions("1.0", "1"));
  pid_t pid = 0;
  ASSERT_EQ(VelmProcessLaunchApplication2(probe.Url(), nullptr, kVelmLaunchNewInstance, &pid), 0);
  ASSERT_FALSE(probe.Report(pid).empty());
  std::atomic<bool> ended{false};
  VelmProcessWatchProcessTermination(pid, MarkEnded, &ended);
  // The watch is set before the kill, so the kill must fire it.
  EXPECT_EQ(VelmProcessKill(pid), 0);
  EXPECT_TRUE(WaitFor([&] { return ended.load(); }));
  std::atomic<bool> never{false};
  // A watch set after the process has ended never fires, which 50 ms of waiting then checks.
  VelmProcessWatchProcessTermination(pid, MarkEnded, &never);  // no longer running: never fires
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(never.load());
}

// ---- The main-thread runner ----

struct Calls {
  // order collects each call's n in run order. thread is atomic because Record writes it on the
  // draining thread, while a worker thread may exist.
  std::vector<int> order;
  std::atomic<uint32_t> thread{0};
};

// n stays -1 when a procedure was queued without parameters.
void Record(void* context, CFDictionaryRef parameters) {
  auto* calls = static_cast<Calls*>(context);
  int n = -1;
  if (parameters) {
    auto number = static_cast<CFNumberRef>(CFDictionaryGetValue(parameters, CFSTR("n")));
    CFNumberGetValue(number, kCFNumberIntType, &n);
  }
  calls->order.push_back(n);
  calls->thread = VelmThreadGetCurrentThreadID();
}

// The number is released on return; the dictionary keeps its own reference through the kCFType
// callbacks.
CFDictionaryRef Parameters(int n) {
  auto number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberIntType, &n));
  const void* keys[] = {CFSTR("n")};
  const void* values[] = {number.get()};
  return CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// Counts calls to the wake hook; the test resets it before use.
std::atomic<int> sWakes{0};
void CountWake(void*) { ++sWakes; }

TEST(VelmProcessMainThread, QueuedProceduresRunInOrderWhenDrained) {
  // The queue is drained first, so procedures left by earlier tests neither run here nor count.
  VelmProcessInit();
  EXPECT_EQ(VelmProcessGetMainThreadID(), VelmThreadGetCurrentThreadID());
  VelmProcessDrainMainThread();
  sWakes = 0;
  VelmProcessSetMainThreadWakeHook(CountWake, nullptr);
  Calls calls;
  EXPECT_EQ(VelmProcessRunOnMainThread(Record, &calls, Parameters(1)), 0);
  EXPECT_EQ(VelmProcessRunOnMainThread2(Record, &calls, Parameters(2), false), 0);
  EXPECT_EQ(VelmProcessRunOnMainThread(Record, &calls, nullptr), 0);
  EXPECT_TRUE(calls.order.empty());
  // Each queued procedure wakes the main thread once (three calls, 3 wakes), yet none runs before
  // a drain.
  EXPECT_EQ(sWakes.load(), 3);
  VelmProcessDrainMainThread();
  // A drain runs them in the order queued, with -1 for the call without parameters.
  EXPECT_EQ(calls.order, (std::vector<int>{1, 2, -1}));
  // The hook is cleared so later tests do not call CountWake.
  VelmProcessSetMainThreadWakeHook(nullptr, nullptr);
}

struct Requeue {
  Calls* calls;
};
// Queues another procedure from inside a drain, for the test below.
void QueueAnother(void* context, CFDictionaryRef) {
  auto* calls = static_cast<Calls*>(context);
  calls->order.push_back(0);
  VelmProcessRunOnMainThread(Record, calls, Parameters(9));
}

TEST(VelmProcessMainThread, ProceduresQueuedWhileRunningWaitForTheNextRun) {
  VelmProcessInit();
  Calls calls;
  VelmProcessRunOnMainThread(QueueAnother, &calls, nullptr);
  VelmProcessDrainMainThread();
  // A procedure queued during a drain is held for the next drain, so one drain runs only the
  // first.
  EXPECT_EQ(calls.order, (std::vector<int>{0}));
  VelmProcessDrainMainThread();
  EXPECT_EQ(calls.order, (std::vector<int>{0, 9}));
}

TEST(VelmProcessMainThread, AWaitingCallReturnsAfterTheMainThreadRanIt) {
  VelmProcessInit();
  Calls calls;
  std::atomic<bool> returned{false};
  // A waiting call from another thread blocks until the main thread has run the procedure.
  std::thread worker([&] {
    VelmProcessRunOnMainThread2(Record, &calls, Parameters(7), true);
    returned = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(returned.load());
  // Each poll drains once, and the worker returns only after a drain ran its procedure.
  ASSERT_TRUE(WaitFor([&] {
    VelmProcessDrainMainThread();
    return returned.load();
  }));
  worker.join();
  EXPECT_EQ(calls.order, (std::vector<int>{7}));
  // The procedure ran on this draining thread, not on the worker.
  EXPECT_EQ(calls.thread.load(), VelmThreadGetCurrentThreadID());

  // On the main thread a waiting call runs at once.
  VelmProcessRunOnMainThread2(Record, &calls, Parameters(8), true);
  EXPECT_EQ(calls.order, (std::vector<int>{7, 8}));
}

// ---- Process and machine facts ----

TEST(VelmProcessFacts, ProcessAndMachine) {
  EXPECT_EQ(VelmProcessGetPID(), ::getpid());
  const int logical = VelmProcessGetNumProcessors();
  const int physical = VelmProcessGetNumPhysicalProcessors();
  EXPECT_GE(logical, 1);
  EXPECT_GE(physical, 1);
  // Physical processors can't outnumber logical ones, and both available and physical memory stay
  // within the actual total.
  EXPECT_LE(physical, logical);
  const UInt64 total = VelmProcessGetActualPhysicalMem();
  EXPECT_GT(total, 0u);
  EXPECT_LE(VelmProcessGetAvailableMem(), total);
  EXPECT_LE(VelmProcessGetPhysicalMem(), total);
  EXPECT_GT(VelmProcessGetPhysicalMem(), 0u);
  auto model = CFRef<CFStringRef>::Adopt(VelmProcessGetCopyHWMachineModel());
  ASSERT_TRUE(model);
  EXPECT_GT(CFStringGetLength(model), 0);
  struct passwd* me = ::getpwuid(::geteuid());
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(VelmUtilsCFStringToStdString(VelmProcessGetUserName()), me->pw_name);
  // Compares the pointers: each call returns the same string object.
  EXPECT_EQ(VelmProcessGetUserName(), VelmProcessGetUserName());
  EXPECT_FALSE(VelmProcessGetSandboxed());
  auto self = CFRef<CFURLRef>::Adopt(VelmProcessCreateCurrentProcessPath());
  EXPECT_TRUE(self);
}

// A process's start time is read past its name, which may hold blanks and parentheses, stays
// what it was while the process runs, and is 0 once the process has ended (reaped or not).
TEST(VelmProcessFacts, AStartTimeNamesOneRunningProcessWhateverItsName) {
  // A process's start time is nonzero and is the same at every read.
  const uint64_t self = VelmProcessGetStartTime(::getpid());
  ASSERT_GT(self, 0u);
  EXPECT_EQ(VelmProcessGetStartTime(::getpid()), self);
  int go[2], done[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(go[1]);  // the parent's close ends it
    char c = 0;
    // The first byte releases the child to rename itself. ") 1 2 (3) Z 4" is 13 characters, under
    // the 15 a thread name can hold, so comm shows it whole.
    if (::read(go[0], &c, 1) != 1) ::_exit(1);
    ::prctl(PR_SET_NAME, ") 1 2 (3) Z 4", 0, 0, 0);  // as a name may read
    // The byte on done tells the parent the rename has happened.
    if (::write(done[1], &c, 1) != 1) ::_exit(1);
    ::read(go[0], &c, 1);
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  // The child started after this process, so its start time is at least self.
  const uint64_t before = VelmProcessGetStartTime(child);
  EXPECT_GE(before, self);
  char c = 'x';
  ASSERT_EQ(::write(go[1], &c, 1), 1);
  ASSERT_EQ(::read(done[0], &c, 1), 1);
  EXPECT_EQ(VelmTest::ReadFile("/proc/" + std::to_string(child) + "/comm"), ") 1 2 (3) Z 4\n");
  EXPECT_EQ(VelmProcessGetStartTime(child), before);
  ::close(go[1]);  // the child ends
  siginfo_t info{};
  // WNOWAIT leaves the ended child unreaped, so the next read tests a zombie; waitpid then reaps
  // it.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(VelmProcessGetStartTime(child), 0u) << "ended, not yet reaped";
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(VelmProcessGetStartTime(child), 0u);
  // Pids 0 and -1 name no single process and give 0.
  EXPECT_EQ(VelmProcessGetStartTime(0), 0u);
  EXPECT_EQ(VelmProcessGetStartTime(-1), 0u);
  for (int fd : {go[0], done[0], done[1]}) ::close(fd);

  // The boot's tag: the first eight hex digits of its id, the same at every call.
  const std::string id = VelmTest::ReadFile("/proc/sys/kernel/random/boot_id");
  ASSERT_GE(id.size(), 8u);
  // The tag must match the first eight characters read from the kernel's boot id.
  EXPECT_EQ(std::string(VelmProcessGetBootTag()), id.substr(0, 8));
  EXPECT_EQ(VelmProcessGetBootTag(), VelmProcessGetBootTag());
}

TEST(VelmProcessFacts, ThreadIdentities) {
  // The GPU thread id is compared with the caller's, so only this thread answers true.
  VelmProcessSetGPUThreadID(VelmThreadGetCurrentThreadID());
  EXPECT_TRUE(VelmProcessGetIsGPUThread());
  bool otherIsGPU = true;
  std::thread([&] { otherIsGPU = VelmProcessGetIsGPUThread(); }).join();
  EXPECT_FALSE(otherIsGPU);
  // The ids are reset to 0 so later tests on this thread start clear.
  VelmProcessSetGPUThreadID(0);
  VelmProcessSetVelmFilterThreadID(77);
  EXPECT_EQ(VelmProcessGetVelmFilterThreadID(), 77u);
  // The current thread is not 77, so the filter-thread check is false.
  EXPECT_FALSE(VelmProcessGetIsVelmFilterThread());
  VelmProcessSetVelmFilterThreadID(0);
}

TEST(VelmProcessFacts, BundleStringsOfAProgramWithoutInfoAreMissing) {
  // The test program has no version strings. Each getter returns null or 0 and logs at least three
  // lines, the first naming the version getter.
  LogCapture log;
  EXPECT_EQ(VelmProcessGetAppVersion(), nullptr);
  EXPECT_EQ(VelmProcessGetAppVersionBCD(), 0u);
  EXPECT_EQ(VelmProcessGetBuildNumber(), 0);
  EXPECT_EQ(VelmProcessGetBuildString(), nullptr);
  EXPECT_EQ(VelmProcessGetBranchName(), nullptr);
  const auto lines = log.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[0].find("VelmProcessGetAppVersion - Version should not be NULL."), std::string::npos) << lines[0];
}

TEST(VelmProcessCode, LibrariesBundlesAndMemory) {
  void* handle = nullptr;
  // The probe library exports VelmProbeAnswer, which returns 42; an unknown symbol gives -1.
  ASSERT_EQ(VelmProcessLoadDylib(URL(VELM_PROBE_LIBRARY), &handle), 0);
  void* function = nullptr;
  ASSERT_EQ(VelmProcessGetDylibFunctionPointForName(handle, CFSTR("VelmProbeAnswer"), &function), 0);
  EXPECT_EQ(reinterpret_cast<int (*)()>(function)(), 42);
  EXPECT_EQ(VelmProcessGetDylibFunctionPointForName(handle, CFSTR("NoSuchFunction"), &function), -1);
  EXPECT_EQ(VelmProcessUnloadDylib(handle), 0);
  {
    LogCapture log;
    // A missing library gives -1 and exactly one log line.
    EXPECT_EQ(VelmProcessLoadDylib(URL(TestRoot() + "/missing.so"), &handle), -1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("VelmProcessLoadDylib Error: "), std::string::npos);
  }

  CFBundleRef bundle = nullptr;
  // A null framework URL gives the main bundle, while a missing framework gives -1.
  EXPECT_EQ(VelmProcessLoadFramework(nullptr, &bundle), 0);
  EXPECT_EQ(bundle, CFBundleGetMainBundle());
  EXPECT_EQ(VelmProcessLoadFramework(URL(TestRoot() + "/no-such.framework", true), &bundle), -1);

  // 1 << 20 is 1,048,576 bytes. The first and last bytes must read zero, and freeing takes the
  // same size.
  void* memory = VelmProcessAllocateVirtualMemory(1 << 20);
  ASSERT_NE(memory, nullptr);
  const auto* bytes = static_cast<const unsigned char*>(memory);
  EXPECT_EQ(bytes[0] | bytes[(1 << 20) - 1], 0);
  EXPECT_EQ(VelmProcessFreeVirtualMemory(memory, 1 << 20), 0);
}

TEST(VelmProcessCode, StackDumpIsOneLogEntry) {
  LogCapture log;
  // The whole dump is one log entry, with its begin and end markers on lines inside it.
  VelmProcessDumpStack("here", 8);
  ASSERT_EQ(log.Lines().size(), 1u);
  const std::string line = log.Lines()[0];
  EXPECT_NE(line.find("\n********** Begin Stack Dump - here\n"), std::string::npos);
  EXPECT_NE(line.find("********** End Stack Dump\n"), std::string::npos);
}

}  // namespace
