/*
 * Tests the system helpers: UUID strings, Unix-time dates and their RFC 822 text, the packed OS
 * version, atomic 32-bit counters, the message-box hook, and launching the file browser. The
 * message-box tests share a mutex-guarded record of hook calls, and the unhooked case relies on
 * the hooked test putting the previous hook back, so it sees logging instead. The file-browser
 * fixture puts a recording xdg-open script first on PATH, calls the launcher, and polls the record
 * that the script writes.
 */
#include "VelmCore/VelmUtilsSystem.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace velm_utils_system_tests {
namespace {

// Converts through the strings helper, so a null string becomes empty.
std::string Text(CFStringRef s) { return VelmUtilsCFStringToStdString(s); }

TEST(VelmUtilsSystem, UniqueIDsAreFreshUpperCaseUUIDs) {
  CFRef<CFStringRef> first = CFRef<CFStringRef>::Adopt(VelmUtilsCreateUniqueIDString());
  CFRef<CFStringRef> second = CFRef<CFStringRef>::Adopt(VelmUtilsCreateUniqueIDString());
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  const std::string text = Text(first);
  // A UUID prints as 36 characters: upper-case hex digits in groups of 8, 4, 4, 4 and 12, with
  // hyphens at offsets 8, 13, 18 and 23.
  ASSERT_EQ(text.size(), 36u);
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(text[i], '-');
    } else {
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[i])) || (text[i] >= 'A' && text[i] <= 'F')) << text;
    }
  }
  // Two calls must give different IDs.
  EXPECT_NE(text, Text(second));
}

TEST(VelmUtilsSystem, DateFromUnixTime) {
  CFRef<CFDateRef> epoch = CFRef<CFDateRef>::Adopt(VelmUtilsCreateDateFromUnixTime(0));
  ASSERT_TRUE(epoch);
  // Core Foundation absolute time counts from its own reference date, 978307200 seconds after the
  // Unix epoch, so Unix time 0 is negative and Unix time 978307200.5 is 0.5.
  EXPECT_DOUBLE_EQ(CFDateGetAbsoluteTime(epoch), -978307200.0);
  CFRef<CFDateRef> later = CFRef<CFDateRef>::Adopt(VelmUtilsCreateDateFromUnixTime(978307200.5));
  EXPECT_DOUBLE_EQ(CFDateGetAbsoluteTime(later), 0.5);
}

TEST(VelmUtilsSystem, RFC822DatesHaveNoLeadingZeros) {
  struct {
    double unixTime;
    const char* text;
  } cases[] = {
      {1709629623, "Tue, 5 MAR 2024 9:7:3 GMT"},
      {1709629623.999, "Tue, 5 MAR 2024 9:7:3 GMT"},  // seconds are truncated
      {0, "Thu, 1 Jan 1970 0:0:0 GMT"},
      {1704067199, "Sun, 31 Dec 2023 23:59:59 GMT"},
      {951825600, "Tue, 29 Feb 2000 12:0:0 GMT"},
      {-0.5, "Wed, 31 Dec 1969 23:59:59 GMT"},
  };
  // The day and all three time fields print without leading zeros, and fractional seconds are
  // dropped. A negative fraction such as -0.5 lands on the second before, so rounding goes
  // downward rather than toward zero.
  for (const auto& c : cases) {
    CFRef<CFDateRef> date = CFRef<CFDateRef>::Adopt(VelmUtilsCreateDateFromUnixTime(c.unixTime));
    CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(VelmUtilsCreateRFC822Date(date));
    EXPECT_EQ(Text(text), c.text);
  }
}

TEST(VelmUtilsSystem, RFC822DateOfNow) {
  const time_t now = time(nullptr);
  // A null date formats the current time; the check looks only for the trailing GMT and the
  // current UTC year.
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(VelmUtilsCreateRFC822Date(nullptr));
  const std::string s = Text(text);
  ASSERT_GT(s.size(), 4u);
  EXPECT_EQ(s.substr(s.size() - 4), " GMT");
  struct tm fields;
  gmtime_r(&now, &fields);
  EXPECT_NE(s.find(" " + std::to_string(fields.tm_year + 1900) + " "), std::string::npos) << s;
}

TEST(VelmUtilsSystem, OSVersionEncodesTheKernelRelease) {
  struct utsname names;
  ASSERT_EQ(uname(&names), 0);
  long major = 0, minor = 0, patch = 0;
  // At least major and minor must parse; patch stays 0 when the release has only two parts.
  ASSERT_GE(std::sscanf(names.release, "%ld.%ld.%ld", &major, &minor, &patch), 2);
  const SInt32 version = VelmUtilsGetOSVersion();
  char hex[32];
  std::snprintf(hex, sizeof hex, "%x", unsigned(version));
  // The version's hex digits spell major, minor and patch in decimal, one after another, so
  // release 5.15.0 gives 0x5150.
  EXPECT_EQ(std::string(hex), std::to_string(major) + std::to_string(minor) + std::to_string(patch));
  // A second call returns the same value.
  EXPECT_EQ(VelmUtilsGetOSVersion(), version);
}

TEST(VelmUtilsSystem, AtomicCounters) {
  SInt32 counter = 0;
  // Both calls return the counter's new value, which may go negative; a null counter returns 0.
  EXPECT_EQ(VelmUtilsAtomicIncrement32(&counter), 1);
  EXPECT_EQ(VelmUtilsAtomicDecrement32(&counter), 0);
  EXPECT_EQ(VelmUtilsAtomicDecrement32(&counter), -1);
  EXPECT_EQ(VelmUtilsAtomicIncrement32(nullptr), 0);
  counter = 0;
  std::vector<std::thread> threads;
  // Each of the four threads nets one per iteration, so 4 × 10000 gives 40000 only if no update is
  // lost.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&counter] {
      for (int i = 0; i < 10000; ++i) {
        VelmUtilsAtomicIncrement32(&counter);
        VelmUtilsAtomicIncrement32(&counter);
        VelmUtilsAtomicDecrement32(&counter);
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(counter, 40000);
}

// Guards sShown against hook calls from more than one thread.
std::mutex sShownMutex;
std::vector<std::string> sShown;

// Records each call as title|text.
void RecordMessageBox(CFStringRef title, CFStringRef text) {
  std::lock_guard<std::mutex> lock(sShownMutex);
  sShown.push_back(Text(title) + "|" + Text(text));
}

TEST(VelmUtilsSystem, MessageBoxGoesToTheHook) {
  sShown.clear();
  // Setting a hook returns the one it replaces. Putting the old one back must return ours, which
  // proves it was installed and leaves later tests unhooked. The text is a format string with
  // printf-style arguments, where %@ takes a CF object.
  const VelmUtilsMessageBoxHook previous = VelmUtilsSetMessageBoxHook(RecordMessageBox);
  VelmUtilsMessageBoxOK(CFSTR("Copy failed"), CFSTR("%d files of %@"), 3, CFSTR("Photos"));
  EXPECT_EQ(VelmUtilsSetMessageBoxHook(previous), &RecordMessageBox);
  ASSERT_EQ(sShown.size(), 1u);
  EXPECT_EQ(sShown[0], "Copy failed|3 files of Photos");
}

TEST(VelmUtilsSystem, MessageBoxWithoutHookIsLogged) {
  // With no hook set, the box becomes one log line made of the title, a colon and the formatted
  // text.
  LogCapture log;
  VelmUtilsMessageBoxOK(CFSTR("Disk full"), CFSTR("%d bytes left"), 12);
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Disk full: 12 bytes left"), std::string::npos) << lines[0];
}

// A stand-in for the desktop's launcher that records its arguments.
class FileBrowserTest : public ::testing::Test {
 protected:
  // Writes the recording script into a bin folder under the test root, deletes any old record, and
  // puts that folder first on PATH so the helper finds the script; TearDown restores the saved
  // PATH.
  void SetUp() override {
    bin = VelmTest::TestRoot() + "/bin";
    record = VelmTest::TestRoot() + "/opened.txt";
    std::remove(record.c_str());
    // The script writes each argument on its own line to a temporary file and only then renames
    // it, so WaitForRecord never reads a partial list.
    ASSERT_TRUE(VelmTest::WriteFile(bin + "/xdg-open",
                                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record +
                                        ".tmp\"\nmv \"" + record + ".tmp\" \"" + record + "\"\n"));
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
    const char* path = getenv("PATH");
    savedPath = path != nullptr ? path : "";
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

  // Makes a POSIX-style file URL that is not marked as a directory.
  static CFRef<CFURLRef> FileURL(const std::string& path) {
    CFRef<CFStringRef> s = CFRef<CFStringRef>::Adopt(
        CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
    return CFRef<CFURLRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, false));
  }

  // The launch may finish after the call returns, so this polls up to 500 times at 10 ms, about
  // five seconds, and returns empty if no record appears.
  std::string WaitForRecord() {
    for (int i = 0; i < 500; ++i) {
      const std::string text = VelmTest::ReadFile(record);
      if (!text.empty()) {
        return text;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::string();
  }

  std::string bin;
  std::string record;
  std::string savedPath;
};

TEST_F(FileBrowserTest, OpensTheFolderAsOneArgument) {
  // The name holds spaces, a semicolon and command-substitution syntax. One recorded line equal to
  // the whole path, and no pwned file, show that it reached the script as a single argument and
  // was never run through a shell.
  const std::string folder = VelmTest::TestRoot() + "/My Photos $(touch pwned); x";
  ASSERT_TRUE(VelmTest::MakeDirs(folder));
  EXPECT_EQ(VelmUtilsLaunchFileBrowserAtLocation(FileURL(folder)), kVelmNoErr);
  EXPECT_EQ(WaitForRecord(), folder + "\n");
  struct stat info;
  EXPECT_NE(stat((VelmTest::TestRoot() + "/pwned").c_str(), &info), 0);
}

TEST_F(FileBrowserTest, OpensTheFolderHoldingAFile) {
  const std::string folder = VelmTest::TestRoot() + "/docs";
  ASSERT_TRUE(VelmTest::WriteFile(folder + "/note.txt", "x"));
  // For a file, the folder containing it is opened rather than the file.
  EXPECT_EQ(VelmUtilsLaunchFileBrowserAtLocation(FileURL(folder + "/note.txt")), kVelmNoErr);
  EXPECT_EQ(WaitForRecord(), folder + "\n");
}

TEST_F(FileBrowserTest, RejectsMissingNonFileAndNullLocations) {
  // Null, a path that does not exist, and a non-file URL are all rejected as bad parameters.
  EXPECT_EQ(VelmUtilsLaunchFileBrowserAtLocation(nullptr), kVelmErrBadParameter);
  EXPECT_EQ(VelmUtilsLaunchFileBrowserAtLocation(FileURL(VelmTest::TestRoot() + "/missing/x")),
            kVelmErrBadParameter);
  CFRef<CFURLRef> web = CFRef<CFURLRef>::Adopt(CFURLCreateWithString(nullptr, CFSTR("https://example.com/"), nullptr));
  EXPECT_EQ(VelmUtilsLaunchFileBrowserAtLocation(web), kVelmErrBadParameter);
}

TEST_F(FileBrowserTest, ReportsALauncherThatCannotStart) {
  // With PATH pointing at a folder that holds no launcher, the helper must report that it cannot
  // operate; TearDown still restores PATH.
  setenv("PATH", (VelmTest::TestRoot() + "/empty-bin").c_str(), 1);
  EXPECT_EQ(VelmUtilsLaunchFileBrowserAtLocation(FileURL(VelmTest::TestRoot())), kVelmErrCannotOperate);
}

}  // namespace
}  // namespace velm_utils_system_tests
