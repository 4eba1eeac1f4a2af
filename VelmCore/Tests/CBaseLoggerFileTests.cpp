#include "Base/CBaseLoggerFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <CoreFoundation/CFRef.h>

#include "Base/CBaseLogMgr.h"
#include "OutParamTestSupport.h"
#include "TestRoot.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"

namespace c_base_logger_file_tests {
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

// Runs work in a child process whose standard error is a pipe (a file-size limit does not
// reach it); what the child wrote there, or "<failed>" when it did not exit with 0.
std::string StandardErrorOfChild(const std::function<int()>& work) {
  int ends[2];
  if (::pipe(ends) != 0) return "<failed>";
  const pid_t child = ::fork();
  if (child < 0) return "<failed>";
  if (child == 0) {
    ::close(ends[0]);
    if (::dup2(ends[1], STDERR_FILENO) < 0) ::_exit(2);
    ::_exit(work());
  }
  ::close(ends[1]);
  std::string captured;
  char buffer[4096];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    captured.append(buffer, static_cast<size_t>(got));
  }
  ::close(ends[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<failed>";
  return captured;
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

// A peer's text enters a line escaped: every control character, a line or paragraph
// separator and every byte that is not UTF-8 as \xNN, a backslash doubled, printable text
// (any script) as it came, at most the cap then "…" (never half a character). Each message
// logged with such text is one line of the file; the process's own stack dump keeps its lines.
TEST(CBaseLoggerFile, APeersTextIsEscapedWhereItEntersALineAndOwnDumpsKeepTheirLines) {
  struct Case {
    const char* name;
    std::string given;
    std::string written;
    size_t cap;
  };
  const std::string kForged = "\r\n2026-01-01 0:00:00 Velm - a forged line";
  const Case cases[] = {
      {"CR LF", "a" + kForged, "a\\x0D\\x0A2026-01-01 0:00:00 Velm - a forged line", 256},
      {"ESC", "red \x1B[31mtext\x1B[0m", "red \\x1B[31mtext\\x1B[0m", 256},
      {"NUL, tab, DEL", std::string("nul\0tab\tdel\x7F", 12), "nul\\x00tab\\x09del\\x7F", 256},
      {"C1 and separators", "csi\xC2\x9B" "2J ls\xE2\x80\xA8ps\xE2\x80\xA9", "csi\\xC2\\x9B2J ls\\xE2\\x80\\xA8ps\\xE2\\x80\\xA9",
       256},
      {"bidirectional controls", "a\xE2\x80\xAA" "b\xE2\x80\xAE" "c\xE2\x81\xA6" "d\xE2\x81\xA9" "e",
       "a\\xE2\\x80\\xAAb\\xE2\\x80\\xAEc\\xE2\\x81\\xA6d\\xE2\\x81\\xA9e", 256},
      {"bidirectional marks", "a\xD8\x9C" "b\xE2\x80\x8E" "c\xE2\x80\x8F" "d",
       "a\\xD8\\x9Cb\\xE2\\x80\\x8Ec\\xE2\\x80\\x8Fd", 256},
      {"not UTF-8", "bad\xFF\xC0\xAF\xED\xA0\x80\xE2\x82 end", "bad\\xFF\\xC0\\xAF\\xED\\xA0\\x80\\xE2\\x82 end", 256},
      {"backslash", "C:\\x0A", "C:\\\\x0A", 256},
      {"other scripts", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB7", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB7",
       256},
      {"cut at the cap", std::string(10, 'x') + "\xE6\x97\xA5", std::string(10, 'x') + "\xE2\x80\xA6", 12},
      {"cut after an escape", "ab\ncd", "ab\\x0A\xE2\x80\xA6", 3},
  };
  const std::string path = TestRoot() + "/logs/peer-text.txt";
  VelmTest::MakeDirs(TestRoot() + "/logs");
  VelmTest::WriteFile(path, "");
  VelmLogRemoveAllLoggers();
  VelmLogAddFileLogger(URL(path));
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CBaseLogMgr::EscapePeerText(c.given, c.cap), c.written);
    if (c.cap != CBaseLogMgr::kPeerTextBytes) continue;
    // The flat interface, from bytes and from a string, as a product logs what a peer sent.
    const auto fromBytes = CFRef<CFStringRef>::Adopt(VelmLogCopyPeerBytes(c.given.data(), c.given.size()));
    ASSERT_TRUE(fromBytes);
    VelmLogStyle style = PlainStyle();
    VelmLogWithStyle(&style, CFSTR("peer sent %@"), fromBytes.get());
    expected += "peer sent " + c.written + "\n";
    const auto given = CFRef<CFStringRef>::Adopt(CFStringCreateWithBytes(
        nullptr, reinterpret_cast<const UInt8*>(c.given.data()), static_cast<CFIndex>(c.given.size()),
        kCFStringEncodingUTF8, false));
    if (given) {
      const auto fromText = CFRef<CFStringRef>::Adopt(VelmLogCopyPeerText(given));
      VelmLogWithStyle(&style, CFSTR("peer sent %@"), fromText.get());
      expected += "peer sent " + c.written + "\n";
    }
    EXPECT_EQ(VelmTest::ReadFile(path), expected);
  }
  // A long string is cut at the cap, by bytes of UTF-8, at a character.
  const auto longText = CFRef<CFStringRef>::Adopt(
      CFStringCreateWithCString(nullptr, (std::string(255, 'y') + "\xC3\xA9zz").c_str(), kCFStringEncodingUTF8));
  const auto cut = CFRef<CFStringRef>::Adopt(VelmLogCopyPeerText(longText));
  char text[600] = "";
  ASSERT_TRUE(CFStringGetCString(cut, text, sizeof text, kCFStringEncodingUTF8));
  EXPECT_EQ(std::string(text), std::string(255, 'y') + "\xE2\x80\xA6");
  EXPECT_EQ(VelmLogCopyPeerText(nullptr), nullptr);
  EXPECT_EQ(VelmLogCopyPeerBytes(nullptr, 3), nullptr);
  // The process's own multi-line entry: written as it is.
  const size_t before = VelmTest::ReadFile(path).size();
  VelmProcessDumpStack("peer text test", 4);
  const std::string dump = VelmTest::ReadFile(path).substr(before);
  EXPECT_NE(dump.find("\n********** Begin Stack Dump - peer text test\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\n********** End Stack Dump\n"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("\\x0A"), std::string::npos) << dump;
  VelmLogRemoveAllLoggers();
}

// A log file that cannot be opened or written, or no folder for the default one: the lines go
// to standard error, after one line there that says why, and the file is left as it was.
// Each case runs in a child process whose standard error is a pipe.
TEST(CBaseLoggerFile, LinesTheFileCannotTakeGoToStandardError) {
  struct Case {
    const char* name;
    std::string log;       // the log file ("": the default one, its folder below a file)
    std::string before;    // its content before ("": none)
    rlim_t fileLimit;      // 0: none
    std::string note;      // the first line on standard error
  };
  const std::string folder = TestRoot() + "/logs-fallback";
  VelmTest::MakeDirs(folder);
  const auto note = [](const std::string& log, const char* reason) {
    return "The log file " + log + " cannot be written (" + reason + "); the log goes to standard error.\n";
  };
  const Case cases[] = {
      {"a folder that does not exist", folder + "/missing/log.txt", "", 0,
       note(folder + "/missing/log.txt", "No such file or directory")},
      {"a full file system", folder + "/full.txt", "the first line\n", 15, note(folder + "/full.txt", "File too large")},
      {"no folder for the default file", "", "", 0,
       "No log file could be made (error " + std::to_string(ENOTDIR) + "); the log goes to standard error.\n"},
  };
  VelmTest::WriteFile(folder + "/a-file", "not a folder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(c.log.c_str());
    if (!c.before.empty()) VelmTest::WriteFile(c.log, c.before);
    const std::string captured = StandardErrorOfChild([&] {
      if (c.fileLimit) {
        const rlimit limit{c.fileLimit, c.fileLimit};
        ::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
      }
      VelmLogRemoveAllLoggers();
      if (c.log.empty()) {
        ::setenv("XDG_DATA_HOME", (folder + "/a-file/data").c_str(), 1);
        ::setenv("HOME", (folder + "/a-file/home").c_str(), 1);
        VelmLogAddFileLogger(nullptr);
      } else {
        VelmLogAddFileLogger(URL(c.log));
      }
      VelmLogStyle style = PlainStyle();
      VelmLogWithStyle(&style, CFSTR("line %d"), 1);
      VelmLogWithStyle(&style, CFSTR("line %d"), 2);
      VelmLogRemoveAllLoggers();
      return 0;
    });
    EXPECT_EQ(captured, c.note + "line 1\nline 2\n");
    struct stat st;
    if (c.log.empty()) {
      EXPECT_NE(::stat((folder + "/a-file/data").c_str(), &st), 0);
    } else if (c.before.empty()) {
      EXPECT_NE(::stat(c.log.c_str(), &st), 0);
    } else {
      EXPECT_EQ(VelmTest::ReadFile(c.log), c.before);
    }
  }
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

// While the process runs, a file above the limit is emptied before the next line, and a line
// that would take the file past twice the limit empties it first: the file never holds more.
TEST(CBaseLoggerFile, TheFileIsEmptiedWhileTheProcessRunsOnceItPassesTheLimit) {
  const size_t limit = static_cast<size_t>(CBaseLoggerFile::kSizeLimit);
  const std::string longLine = std::string(limit + 10, 'l') + "\n";
  struct Case {
    const char* name;
    size_t before;
    std::vector<std::string> lines;
    std::string after;  // what the file ends with
    size_t size;
  };
  const Case cases[] = {
      {"to the limit", limit - 12, {"first line\n", "x\n"}, "first line\nx\n", limit + 1},
      {"past the limit", limit - 5, {"first line\n", "next\n"}, "next\n", 5},
      {"a line that would pass twice the limit", limit - 5, {longLine}, longLine, longLine.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TestRoot() + "/logs/runtime.txt";
    VelmTest::MakeDirs(TestRoot() + "/logs");
    VelmTest::WriteFile(path, std::string(c.before, 'x'));
    auto logger = CoreRef<CBaseLoggerFile>::Adopt(new CBaseLoggerFile());
    logger->SetPath(URL(path));
    ASSERT_EQ(logger->Startup(), 0);
    for (const std::string& line : c.lines) logger->LogUTF8(line.data(), line.size());
    logger->Shutdown();
    const std::string text = VelmTest::ReadFile(path);
    EXPECT_EQ(text.size(), c.size);
    EXPECT_LE(text.size(), 2 * limit);
    EXPECT_EQ(text.compare(text.size() - std::min(text.size(), c.after.size()), std::string::npos, c.after), 0);
  }
}

// A disk that fills mid-line: the part written is cut off again, the line goes to standard
// error, and the return to the file is said in the file and on standard error.
TEST(CBaseLoggerFile, ALineIsWrittenWholeOrNotAtAllAndTheReturnIsSaid) {
  const std::string folder = TestRoot() + "/logs-cut";
  VelmTest::MakeDirs(folder);
  const std::string log = folder + "/cut.txt";
  VelmTest::WriteFile(log, "the first line\n");
  const std::string captured = StandardErrorOfChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Room for 5 more bytes: "line 1\n" is cut after "line ".
    rlimit room{20, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &room) != 0) return 3;
    VelmLogRemoveAllLoggers();
    VelmLogAddFileLogger(URL(log));
    VelmLogStyle style = PlainStyle();
    VelmLogWithStyle(&style, CFSTR("line %d"), 1);
    room.rlim_cur = RLIM_INFINITY;
    if (::setrlimit(RLIMIT_FSIZE, &room) != 0) return 4;
    VelmLogWithStyle(&style, CFSTR("line %d"), 2);
    VelmLogRemoveAllLoggers();
    return 0;
  });
  EXPECT_EQ(captured, "The log file " + log + " cannot be written (File too large); the log goes to standard error.\n" +
                          "line 1\nThe log file " + log + " is written again.\n");
  EXPECT_EQ(VelmTest::ReadFile(log),
            "the first line\nThe log file is written again; the lines before this went to standard error.\nline 2\n");
}

// A disk with room for the notice of the return but not for the line after it: the notice is
// not written either (the file would say it is written again while the line went to standard
// error); it comes with the first line the file takes.
TEST(CBaseLoggerFile, TheReturnIsSaidOnlyWithALineTheFileTakes) {
  const std::string folder = TestRoot() + "/logs-notice";
  VelmTest::MakeDirs(folder);
  const std::string log = folder + "/notice.txt";
  const std::string first = "the first line\n";
  const std::string back = "The log file is written again; the lines before this went to standard error.\n";
  VelmTest::WriteFile(log, first);
  const std::string captured = StandardErrorOfChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Room for the notice and 3 bytes more.
    rlimit room{static_cast<rlim_t>(first.size() + back.size() + 3), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &room) != 0) return 3;
    VelmLogRemoveAllLoggers();
    VelmLogAddFileLogger(URL(log));
    VelmLogStyle style = PlainStyle();
    VelmLogWithStyle(&style, CFSTR("%s"), ("a line longer than the room" + std::string(100, '.')).c_str());
    VelmLogWithStyle(&style, CFSTR("%s"), ("another line longer than the room" + std::string(100, '.')).c_str());
    room.rlim_cur = RLIM_INFINITY;
    if (::setrlimit(RLIMIT_FSIZE, &room) != 0) return 4;
    VelmLogWithStyle(&style, CFSTR("taken"));
    VelmLogRemoveAllLoggers();
    return 0;
  });
  EXPECT_EQ(captured, "The log file " + log + " cannot be written (File too large); the log goes to standard error.\n" +
                          "a line longer than the room" + std::string(100, '.') + "\nanother line longer than the room" +
                          std::string(100, '.') + "\nThe log file " + log +
                          " is written again.\n");
  EXPECT_EQ(VelmTest::ReadFile(log), first + back + "taken\n");
}

// Whatever the file's size at start-up, the lines after the run-time ceiling has emptied the
// file, and after a line cut short was taken off again, are written at the file's end: the
// file reads back as text lines only, never a hole of NULs.
TEST(CBaseLoggerFile, LinesAfterTheFileWasEmptiedOrCutLandAtItsEnd) {
  const size_t limit = static_cast<size_t>(CBaseLoggerFile::kSizeLimit);
  const std::string folder = TestRoot() + "/logs-hole";
  VelmTest::MakeDirs(folder);
  const std::string bigLine = std::string(limit / 5 - 1, 'b') + "\n";
  const std::string back = "The log file is written again; the lines before this went to standard error.\n";
  struct Case {
    const char* name;
    size_t before;
  };
  const Case cases[] = {{"above the limit", limit + 1}, {"below it", limit - 100}, {"at it", limit}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = folder + "/hole.txt";
    VelmTest::WriteFile(log, std::string(c.before, 'x'));
    const std::string captured = StandardErrorOfChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      VelmLogRemoveAllLoggers();
      VelmLogAddFileLogger(URL(log));
      VelmLogStyle style = PlainStyle();
      // Big lines until the ceiling has emptied the file (the file shrinks), and one more.
      const auto big = CFRef<CFStringRef>::Adopt(
          CFStringCreateWithCString(nullptr, bigLine.substr(0, bigLine.size() - 1).c_str(), kCFStringEncodingUTF8));
      struct stat st;
      off_t last = -1;
      for (int i = 0; i < 20; ++i) {
        CBaseLogMgr::GetSharedInstance().LogNoArgs(&style, nullptr, 0, big);
        if (::stat(log.c_str(), &st) != 0) return 3;
        const bool emptied = st.st_size < last;
        last = st.st_size;
        if (emptied) break;
      }
      CBaseLogMgr::GetSharedInstance().LogNoArgs(&style, nullptr, 0, big);
      VelmLogWithStyle(&style, CFSTR("after the ceiling"));
      if (::stat(log.c_str(), &st) != 0) return 3;
      // Room for 5 more bytes: the next line is cut, taken off again and said on standard error.
      rlimit room{static_cast<rlim_t>(st.st_size) + 5, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_FSIZE, &room) != 0) return 4;
      VelmLogWithStyle(&style, CFSTR("cut short"));
      room.rlim_cur = RLIM_INFINITY;
      if (::setrlimit(RLIMIT_FSIZE, &room) != 0) return 5;
      VelmLogWithStyle(&style, CFSTR("after the cut"));
      VelmLogRemoveAllLoggers();
      return 0;
    });
    EXPECT_NE(captured.find("cut short\n"), std::string::npos) << captured;
    const std::string text = VelmTest::ReadFile(log);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\0'), 0);
    const std::string tail = "after the ceiling\n" + back + "after the cut\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // Only whole lines: big lines from the emptying on, then the tail.
    const std::string head = text.substr(0, text.size() - tail.size());
    EXPECT_EQ(head.size() % bigLine.size(), 0u);
    EXPECT_LE(text.size(), 2 * limit);
    EXPECT_EQ(head.find_first_not_of("b\n"), std::string::npos);
  }
}

TEST(CBaseLoggerFile, AFileThatCannotBeOpenedIsNotInstalled) {
  auto logger = CoreRef<CBaseLoggerFile>::Adopt(new CBaseLoggerFile());
  logger->SetPath(URL(TestRoot() + "/no/such/folder/log.txt"));
  EXPECT_EQ(logger->Startup(), ENOENT);
}

TEST(CBaseLoggerFile, LogFilePathsLieInTheMakerFolder) {
  const std::string maker = TestRoot() + "/home/.local/share/Velm";
  CFRef<CFURLRef> out;
  ASSERT_EQ(VelmLogGetLogFilePathCopy(nullptr, CFSTR("kestoLog.txt"), Out(out)), 0);
  EXPECT_EQ(PathOf(out), maker + "/kestoLog.txt");
  ASSERT_EQ(VelmLogGetLogFilePathCopy(CFSTR("Velm Quorvane 2024"), CFSTR("log.txt"), Out(out)), 0);
  EXPECT_EQ(PathOf(out), maker + "/Velm Quorvane 2024/log.txt");
  struct stat st;
  EXPECT_EQ(::stat((maker + "/Velm Quorvane 2024").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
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

// A string of the given UTF-16 units, lone surrogates included.
CFRef<CFStringRef> Units(std::u16string units) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCharacters(
      nullptr, reinterpret_cast<const UniChar*>(units.data()), static_cast<CFIndex>(units.size())));
}

// Lines written while only file loggers are installed are made from the format directly;
// with another logger beside them they go through a string first. Both must give the
// same bytes, and those of the table.
TEST(CBaseLoggerFile, LinesAreTheSameBytesWhateverLoggersAreInstalled) {
  auto mutableText = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutable(nullptr, 0));
  CFStringAppend(mutableText, CFSTR("m\u00FCt"));
  auto mutableFormat = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutable(nullptr, 0));
  CFStringAppend(mutableFormat, CFSTR("<%d>"));
  const int fortyTwo = 42;
  const auto number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberIntType, &fortyTwo));
  const auto highThenArg = Units(u"a\xD83D%@");
  const auto lowHalf = Units(u"\xDE00" u"b");
  const auto lone = Units(u"a\xD800" u"b %d \xDC00");
  const std::string longText(3000, 'x');
  struct Case {
    const char* name;
    std::function<void(VelmLogStyle*)> log;
    std::string expected;  // the message as written
  };
  const Case cases[] = {
      {"ints", [](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("%d %i %u|"), -5, 7, 4000000000u); },
       "-5 7 4000000000|"},
      {"longs",
       [](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("%ld %lu %lld %llu"), LONG_MIN, ULONG_MAX, LLONG_MIN, ULLONG_MAX); },
       "-9223372036854775808 18446744073709551615 -9223372036854775808 18446744073709551615"},
      {"c strings", [](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("%s|%s|"), "h\xC3\xA9", static_cast<char*>(nullptr)); },
       "h\xC3\xA9|(null)|"},
      {"invalid UTF-8", [](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("[%s]"), "\xC3("); }, "[\xEF\xBF\xBD(]"},
      {"strings", [](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("%@ %@"), CFSTR("x"), static_cast<CFStringRef>(nullptr)); },
       "x (null)"},
      {"mutable argument", [&](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("%@!"), mutableText.get()); },
       "m\xC3\xBCt!"},
      {"mutable format", [&](VelmLogStyle* st) { VelmLogWithStyle(st, mutableFormat.get(), 3); }, "<3>"},
      {"object", [&](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("n=%@"), number.get()); }, "n=42"},
      {"width", [](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("[%5d|%-3s]"), 42, "a"); }, "[   42|a  ]"},
      {"percent", [](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("100%% done %")); }, "100% done %"},
      {"unknown", [](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("%k %d"), 1); }, "%k 1"},
      {"positions", [](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("%2$@ %1$d"), 1, CFSTR("two")); }, "two 1"},
      {"non-ASCII format", [](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("\u00FCn %d \u20AC"), 9); },
       "\xC3\xBCn 9 \xE2\x82\xAC"},
      {"pair split by an argument", [&](VelmLogStyle* st) { VelmLogWithStyle(st, highThenArg.get(), lowHalf.get()); },
       "a\xF0\x9F\x98\x80" "b"},
      {"lone surrogates", [&](VelmLogStyle* st) { VelmLogWithStyle(st, lone.get(), 5); }, "a?b 5 ?"},
      {"long", [&](VelmLogStyle* st) { VelmLogWithStyle(st, CFSTR("%s."), longText.c_str()); }, longText + "."},
  };

  const std::string path = TestRoot() + "/logs/same.txt";
  VelmTest::MakeDirs(TestRoot() + "/logs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string written[2];
    for (int withOther = 0; withOther < 2; ++withOther) {
      VelmLogRemoveAllLoggers();
      ::unlink(path.c_str());
      VelmLogAddFileLogger(URL(path));
      CBaseLogger* other = withOther ? VelmLoggerCreate() : nullptr;
      if (other) VelmLogAddLogger(other);
      VelmLogStyle style = PlainStyle();
      c.log(&style);
      VelmLogRemoveAllLoggers();
      if (other) VelmLoggerRelease(other);
      written[withOther] = VelmTest::ReadFile(path);
    }
    EXPECT_EQ(written[0], c.expected + "\n");
    EXPECT_EQ(written[1], written[0]);
  }
}

// A subclass may give Log another meaning: it is called, not bypassed.
TEST(CBaseLoggerFile, ASubclassReceivesItsLines) {
  class Doubling : public CBaseLoggerFile {
   public:
    void Log(CFStringRef line) override {
      CBaseLoggerFile::Log(line);
      CBaseLoggerFile::Log(line);
    }
  };
  const std::string path = TestRoot() + "/logs/sub.txt";
  VelmTest::MakeDirs(TestRoot() + "/logs");
  ::unlink(path.c_str());
  VelmLogRemoveAllLoggers();
  auto logger = CoreRef<Doubling>::Adopt(new Doubling());
  logger->SetPath(URL(path));
  VelmLogAddLogger(logger.get());
  VelmLogStyle style = PlainStyle();
  VelmLogWithStyle(&style, CFSTR("twice %d"), 2);
  VelmLogRemoveAllLoggers();
  EXPECT_EQ(VelmTest::ReadFile(path), "twice 2\ntwice 2\n");
}

// A client logger ahead of a file logger logs from its Log and removes the file logger,
// which the manager alone holds: the nested line reaches the file, and the file logger,
// shut down, stays alive until the outer line has been handed to it.
TEST(CBaseLoggerFile, ALoggerMayLogAndRemoveTheFileLoggerFromItsLog) {
  const std::string path = TestRoot() + "/logs/nested.txt";
  VelmTest::MakeDirs(TestRoot() + "/logs");
  ::unlink(path.c_str());
  VelmLogRemoveAllLoggers();
  struct State {
    CBaseLogger* file = nullptr;
    int calls = 0;
  } state;
  CBaseLogger* client = VelmLoggerCreate();
  const VelmLoggerProcs procs{[](void* refcon, CFStringRef) {
                                auto* s = static_cast<State*>(refcon);
                                if (s->calls++ > 0) return;
                                VelmLogStyle style = PlainStyle();
                                VelmLogWithStyle(&style, CFSTR("nested %d"), 1);
                                VelmLogRemoveLogger(s->file);
                              },
                              nullptr, nullptr};
  VelmLoggerSetProcs(client, &procs, &state);
  VelmLogAddLogger(client);
  {
    auto file = CoreRef<CBaseLoggerFile>::Adopt(new CBaseLoggerFile());
    file->SetPath(URL(path));
    VelmLogAddLogger(file.get());
    state.file = file.get();
  }
  VelmLogStyle style = PlainStyle();
  VelmLogWithStyle(&style, CFSTR("outer %d"), 0);
  VelmLogWithStyle(&style, CFSTR("after"));
  VelmLogRemoveAllLoggers();
  VelmLoggerRelease(client);
  EXPECT_EQ(state.calls, 3);
  EXPECT_EQ(VelmTest::ReadFile(path), "nested 1\n");
}

}  // namespace
}  // namespace c_base_logger_file_tests
