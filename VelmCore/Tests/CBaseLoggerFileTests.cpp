#include "CBaseLoggerFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include <CoreFoundation/CFRef.h>

#include "CBaseLogMgr.h"
#include "TestRoot.h"
#include "VelmLog.h"

namespace {

using VelmTest::TestRoot;

CFRef<CFURLRef> URL(const std::string& path) {
  auto text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
  return CFRef<CFURLRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false));
}

std::string PathOf(CFURLRef url) {
  char buffer[4096];
  return CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer) ? buffer : "";
}

// A style with only the newline: lines are exactly the message and "\n".
VelmLogStyle PlainStyle() {
  VelmLogStyle style = VelmLogGetDefaultLogStyle();
  style.fTimeAndSource = 0;
  return style;
}

TEST(CBaseLoggerFile, LinesAreWrittenByteExactAndFlushedOneByOne) {
  const std::string path = TestRoot() + "/logs/given.txt";
  VelmTest::MakeDirs(TestRoot() + "/logs");
  VelmTest::WriteFile(path, "before\n");
  VelmLogRemoveAllLoggers();
  VelmLogAddFileLogger(URL(path));
  VelmLogStyle style = PlainStyle();
  VelmLogWithStyle(&style, CFSTR("plain %d"), 1);
  EXPECT_EQ(VelmTest::ReadFile(path), "before\nplain 1\n");  // flushed at once
  VelmLogWithStyle(&style, CFSTR("ünïcode €"));
  style.fNewline = 0;
  VelmLogWithStyle(&style, CFSTR("no newline"));
  EXPECT_EQ(VelmTest::ReadFile(path), "before\nplain 1\nünïcode €\nno newline");
  VelmLogEvent(1005, "/src/Thing.cpp", 12);
  const std::string text = VelmTest::ReadFile(path);
  EXPECT_NE(text.find(" Velm - Event (1005) on line 12 of Thing.cpp\n"), std::string::npos) << text;
  VelmLogRemoveAllLoggers();
}

TEST(CBaseLoggerFile, StartUpEmptiesOnlyFilesAboveTheLimit) {
  struct Case {
    size_t size;
    bool emptied;
  };
  for (const Case& c : {Case{5000000, false}, Case{5000001, true}}) {
    SCOPED_TRACE(c.size);
    const std::string path = TestRoot() + "/logs/limit.txt";
    VelmTest::WriteFile(path, std::string(c.size, 'x'));
    auto logger = CoreRef<CBaseLoggerFile>::Adopt(new CBaseLoggerFile());
    logger->SetPath(URL(path));
    ASSERT_EQ(logger->Startup(), 0);
    logger->Log(CFSTR("next\n"));
    logger->Shutdown();
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(static_cast<size_t>(st.st_size), c.emptied ? 5u : c.size + 5);
  }
}

TEST(CBaseLoggerFile, AFileThatCannotBeOpenedIsNotInstalled) {
  auto logger = CoreRef<CBaseLoggerFile>::Adopt(new CBaseLoggerFile());
  logger->SetPath(URL(TestRoot() + "/no/such/folder/log.txt"));
  EXPECT_EQ(logger->Startup(), ENOENT);
}

TEST(CBaseLoggerFile, LogFilePathsLieInTheMakerFolder) {
  const std::string maker = TestRoot() + "/home/.local/share/Velm";
  CFURLRef out = nullptr;
  ASSERT_EQ(VelmLogGetLogFilePathCopy(nullptr, CFSTR("kestoLog.txt"), &out), 0);
  EXPECT_EQ(PathOf(out), maker + "/kestoLog.txt");
  CFRelease(out);
  ASSERT_EQ(VelmLogGetLogFilePathCopy(CFSTR("Velm Quorvane 2024"), CFSTR("log.txt"), &out), 0);
  EXPECT_EQ(PathOf(out), maker + "/Velm Quorvane 2024/log.txt");
  struct stat st;
  EXPECT_EQ(::stat((maker + "/Velm Quorvane 2024").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  CFRelease(out);
}

TEST(CBaseLoggerFile, TheDefaultLoggerIsInstalledOnceAndOnlyWithoutOthers) {
  const std::string path = TestRoot() + "/home/.local/share/Velm/kestoLog.txt";
  VelmLogRemoveAllLoggers();
  ::unlink(path.c_str());
  VelmLogAddFileLogger(nullptr);
  VelmLogAddFileLogger(nullptr);
  VelmLogStyle style = PlainStyle();
  VelmLogWithStyle(&style, CFSTR("once"));
  EXPECT_EQ(VelmTest::ReadFile(path), "once\n");
  VelmLogRemoveAllLoggers();

  CBaseLogger* other = VelmLoggerCreate();
  VelmLogAddLogger(other);
  ::unlink(path.c_str());
  VelmLogAddFileLogger(nullptr);
  VelmLogWithStyle(&style, CFSTR("none"));
  struct stat st;
  EXPECT_NE(::stat(path.c_str(), &st), 0);
  VelmLogRemoveAllLoggers();
  VelmLoggerRelease(other);
}

}  // namespace
