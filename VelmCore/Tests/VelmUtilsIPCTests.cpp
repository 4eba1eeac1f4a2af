/*
 * Checks the files that products use to find each other. One is the server data file, which
 * records a listening port and a process id. The other is the command-line argument file, which
 * one process writes and the next reads and deletes. Paths are built from XDG_DATA_HOME and the
 * product name, and unknown products are refused. Two tests fork: one hands arguments to a child,
 * and one reruns this program with a sandbox container set, so a child test checks the sandboxed
 * folders and reports back through a result file.
 */
#include "VelmCore/VelmUtilsIPC.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "OutParamTestSupport.h"
#include "TestRoot.h"
#include "VelmCore/VelmProcess.h"
#include "VelmCore/VelmProduct.h"

namespace velm_utils_ipc_tests {
namespace {

const CFStringRef kManager = kVelmProductAppManager;

// Answers an empty string for an unset variable, so the paths built from it never start from a
// null.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string ManagerFolder() { return Env("XDG_DATA_HOME") + "/Velm/Velm Application Manager"; }

// Answers only the permission bits, or 0 when stat fails, so a missing file fails a mode check
// instead of matching it.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Builds a two-key dictionary: a flag, and a list of paths, one of which contains a space. The
// caller owns the result. The dictionary's value callbacks retain the list before the local
// reference releases it.
CFPropertyListRef MakeArguments() {
  const void* keys[] = {CFSTR("isSilent"), CFSTR("files")};
  const void* files[] = {CFSTR("/tmp/a b.jpg"), CFSTR("/tmp/c.tif")};
  auto list = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, files, 2, &kCFTypeArrayCallBacks));
  const void* values[] = {CFSTR("true"), list.get()};
  return CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                            &kCFTypeDictionaryValueCallBacks);
}

// Runs this test program again in a child process with the extra environment, limited to
// the tests that match filter; true when the child exits with 0.
bool RunSelf(const std::string& filter, const char* name, const char* value) {
  // The child sets its variables before exec so the new program inherits them. If exec fails,
  // _exit(127) leaves without running this process's exit handlers or test teardown.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv(name, value, 1);
    ::setenv("VELM_TEST_CHILD", "1", 1);
    const std::string option = "--gtest_filter=" + filter;
    ::execl("/proc/self/exe", "VelmCoreTests", option.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  // True only if the fork succeeded and the child ended normally with status 0.
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(VelmUtilsIPC, ServerDataRecordsThePortMaskedTo16BitsAndThisProcess) {
  // The port is stored masked to 16 bits, so 70000 − 65536 = 4464. The file is private to its
  // owner (0600) and is written without a DOCTYPE line.
  ASSERT_EQ(VelmUtilsWriteServerData(kManager, 70000), 0);
  const std::string file = ManagerFolder() + "/ServerData.plist";
  EXPECT_EQ(ModeOf(file), 0600u);
  const std::string text = VelmTest::ReadFile(file);
  EXPECT_NE(text.find("<integer>4464</integer>"), std::string::npos) << text;
  EXPECT_EQ(text.find("DOCTYPE"), std::string::npos);

  UInt16 port = 0;
  UInt32 pid = 0;
  ASSERT_EQ(VelmUtilsReadServerData(kManager, &port, &pid), 0);
  EXPECT_EQ(port, 4464);
  EXPECT_EQ(pid, static_cast<UInt32>(::getpid()));

  // After the delete, a read reports ENOENT and zeroes both outputs.
  ASSERT_EQ(VelmUtilsDeleteServerData(kManager), 0);
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ(VelmUtilsReadServerData(kManager, &port, &pid), ENOENT);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(pid, 0u);
}

TEST(VelmUtilsIPC, ServerDataReaderTakesWhatTheFileHolds) {
  const std::string file = Env("XDG_DATA_HOME") + "/Velm/Velm Kalvoren 2024/ServerData.plist";
  struct Case {
    const char* contents;
    UInt16 port;
    UInt32 pid;
  } cases[] = {
      {"<plist version=\"1.0\"><dict><key>pid</key><integer>4242</integer></dict></plist>", 0, 4242},
      {"<plist version=\"1.0\"><dict><key>listen_port</key><integer>135536</integer></dict></plist>", 4464, 0},
      {"garbage", 0, 0},
  };
  // Both outputs start at 9 so each row shows the reader overwrites them. A missing key gives 0,
  // 135536 masks to 4464, and unparseable text still answers 0 with both values 0.
  for (const Case& c : cases) {
    ASSERT_TRUE(VelmTest::WriteFile(file, c.contents));
    UInt16 port = 9;
    UInt32 pid = 9;
    EXPECT_EQ(VelmUtilsReadServerData(kVelmProductKalvoren, &port, &pid), 0) << c.contents;
    EXPECT_EQ(port, c.port) << c.contents;
    EXPECT_EQ(pid, c.pid) << c.contents;
  }
}

TEST(VelmUtilsIPC, UnknownProductIsRefused) {
  UInt16 port = 0;
  UInt32 pid = 0;
  CFPropertyListRef plist = nullptr;
  // A name that is not a known product is a bad parameter for both file kinds, and so is a null
  // name.
  EXPECT_EQ(VelmUtilsWriteServerData(CFSTR("Velm Nothing"), 1), kVelmErrBadParameter);
  EXPECT_EQ(VelmUtilsReadServerData(nullptr, &port, &pid), kVelmErrBadParameter);
  EXPECT_EQ(VelmUtilsWriteCmdLineArgs(CFSTR("Velm Nothing"), CFSTR("x")), kVelmErrBadParameter);
  EXPECT_EQ(VelmUtilsReadCmdLineArgs(CFSTR("Velm Nothing"), &plist), kVelmErrBadParameter);
}

// The reader deletes the file once it has the arguments. A second read therefore finds nothing,
// answers ENOENT, and writes null over the sentinel 1.
TEST(VelmUtilsIPC, CommandLineArgumentsAreReadOnce) {
  auto arguments = CFRef<CFPropertyListRef>::Adopt(MakeArguments());
  ASSERT_EQ(VelmUtilsWriteCmdLineArgs(kManager, arguments), 0);
  const std::string file = ManagerFolder() + "/CmdLineArgs.plist";
  EXPECT_EQ(ModeOf(file), 0600u);

  CFRef<CFPropertyListRef> read;
  ASSERT_EQ(VelmUtilsReadCmdLineArgs(kManager, Out(read)), 0);
  ASSERT_NE(read.get(), nullptr);
  EXPECT_TRUE(CFEqual(read, arguments));
  EXPECT_FALSE(Exists(file));

  CFPropertyListRef missing = reinterpret_cast<CFPropertyListRef>(1);
  EXPECT_EQ(VelmUtilsReadCmdLineArgs(kManager, &missing), ENOENT);
  EXPECT_EQ(missing, nullptr);
}

// Text that does not parse gives the all-ones status and a null output. The file is kept, so the
// test removes it itself.
TEST(VelmUtilsIPC, UnreadableArgumentsStayInPlace) {
  const std::string file = ManagerFolder() + "/CmdLineArgs.plist";
  ASSERT_TRUE(VelmTest::WriteFile(file, "<plist><dict><key>unclosed"));
  CFPropertyListRef read = nullptr;
  EXPECT_EQ(VelmUtilsReadCmdLineArgs(kManager, &read), static_cast<VelmErrorStatus>(0xFFFFFFFF));
  EXPECT_EQ(read, nullptr);
  EXPECT_TRUE(Exists(file));
  ::unlink(file.c_str());
}

TEST(VelmUtilsIPC, ArgumentsPassFromOneProcessToAnother) {
  auto arguments = CFRef<CFPropertyListRef>::Adopt(MakeArguments());
  ASSERT_EQ(VelmUtilsWriteCmdLineArgs(kVelmProductTesselSovenn, arguments), 0);
  const pid_t child = ::fork();
  // The child reports only through its exit status, so a failed check there shows up as a nonzero
  // status in the parent.
  if (child == 0) {
    CFPropertyListRef read = nullptr;
    auto expected = CFRef<CFPropertyListRef>::Adopt(MakeArguments());
    const bool ok = VelmUtilsReadCmdLineArgs(kVelmProductTesselSovenn, &read) == 0 && read && CFEqual(read, expected);
    ::_exit(ok ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(Exists(Env("XDG_DATA_HOME") + "/Velm/Velm Sovenn 2024/CmdLineArgs.plist")) << "the reader deletes it";
}

TEST(VelmUtilsIPC, SandboxedProcessHandsArgumentsToTheUnsandboxedFolder) {
  const std::string result = VelmTest::TestRoot() + "/sandbox-result.txt";
  ::setenv("VELM_TEST_RESULT", result.c_str(), 1);
  // The result file proves the child actually ran its checks. A child whose filter matched no test
  // would also exit 0.
  ASSERT_TRUE(RunSelf("VelmUtilsIPCSandboxedChild.*", "APP_SANDBOX_CONTAINER_ID", "com.zaduzorozorez.test"));
  ::unsetenv("VELM_TEST_RESULT");
  EXPECT_EQ(VelmTest::ReadFile(result), "checked") << "the sandboxed child ran its checks";
}

// Runs only inside the sandboxed child started by the test above.
TEST(VelmUtilsIPCSandboxedChild, FoldersOfASandboxedProcess) {
  // Outside the child this test would not see a sandboxed process, so it skips instead of failing.
  if (Env("VELM_TEST_CHILD").empty()) GTEST_SKIP() << "runs in a sandboxed child process";
  ASSERT_TRUE(VelmProcessGetSandboxed());
  const std::string data = Env("XDG_DATA_HOME");
  // This is the support folder of the sandbox group under the data folder; the user and global
  // folders below must both sit inside it.
  const std::string group = data + "/" + "T4WQ7KX2RM.com.zaduzorozorez" + "/Library/Application Support";

  CFRef<CFURLRef> url;
  ASSERT_EQ(VelmProductGetKestoUrlCopy(true, false, Out(url)), 0);
  char path[1024] = {};
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path));
  EXPECT_EQ(std::string(path), group + "/Velm/user");
  ASSERT_EQ(VelmProductGetKestoUrlCopy(false, false, Out(url)), 0);
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path));
  EXPECT_EQ(std::string(path), group + "/Velm/global");

  // The server data stays in the sandboxed support folder; the arguments go where an
  // unsandboxed process looks.
  ASSERT_EQ(VelmUtilsWriteServerData(kManager, 5000), 0);
  EXPECT_TRUE(Exists(group + "/Velm/user/Velm Application Manager/ServerData.plist"));
  auto arguments = CFRef<CFPropertyListRef>::Adopt(MakeArguments());
  ASSERT_EQ(VelmUtilsWriteCmdLineArgs(kManager, arguments), 0);
  const std::string outside = data + "/Velm/Velm Application Manager/CmdLineArgs.plist";
  EXPECT_TRUE(Exists(outside));
  // The two finds confirm the argument path lies outside both the group folder and the user
  // folder.
  EXPECT_EQ(outside.find("T4WQ7KX2RM"), std::string::npos);
  EXPECT_EQ(outside.find("Velm/user"), std::string::npos);
  CFRef<CFPropertyListRef> read;
  ASSERT_EQ(VelmUtilsReadCmdLineArgs(kManager, Out(read)), 0);
  EXPECT_TRUE(CFEqual(read, arguments));

  // In the sandbox the automatic port source is DNS-SD, and so is the helper's.
  __VelmProduct* manager = VelmProductGetProduct(kManager, nullptr);
  UInt32 pid = 1;
  UInt16 port = 1;
  // The port is reset to 0 when no source answers.
  EXPECT_EQ(VelmProductGetIPCPort2(manager, kVelmProductIPCPortSrcAuto, &pid, &port), -1) << "nobody registered";
  EXPECT_EQ(port, 0);
  EXPECT_EQ(VelmProductGetHelperIPCPort(manager, kVelmProductIPCPortSrcAuto, &port), -1);
  // Inside the sandbox, the helper's port cannot be taken from server data.
  EXPECT_EQ(VelmProductGetHelperIPCPort(manager, kVelmProductIPCPortSrcServerData, &port), kVelmErrNotSupported);

  // Only a child with no failures writes the marker the parent checks.
  if (!HasFailure()) VelmTest::WriteFile(Env("VELM_TEST_RESULT"), "checked");
}
}  // namespace velm_utils_ipc_tests
