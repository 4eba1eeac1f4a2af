#include "VelmCore/VelmLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <CoreFoundation/CFRef.h>

#include "LogCapture.h"
#include "VelmCore/VelmThread.h"

namespace {

std::string Escape(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

std::string Tag() {
  return std::string("\\[") + (VelmProcessGetIsMainThread() ? "m" : " ") + std::to_string(VelmThreadGetCurrentThreadID()) +
         "\\] ";
}

VelmLogStyle Style(bool newline, bool stamp, bool tag, bool indent, int level, bool restart = false) {
  VelmLogStyle style{};
  style.fNewline = newline;
  style.fTimeAndSource = stamp;
  style.fThreadTag = tag;
  style.fIndent = indent;
  style.fIndentRestart = restart;
  style.fLevel = level;
  return style;
}

#define EXPECT_LINES(capture, ...)                                                 \
  do {                                                                             \
    const std::vector<std::string> patterns_ = {__VA_ARGS__};                      \
    const auto lines_ = (capture).Lines();                                         \
    ASSERT_EQ(lines_.size(), patterns_.size());                                    \
    for (size_t i_ = 0; i_ < lines_.size(); ++i_)                                  \
      EXPECT_TRUE(std::regex_match(lines_[i_], std::regex(patterns_[i_])))         \
          << "line: [" << lines_[i_] << "]\npattern: [" << patterns_[i_] << "]";   \
  } while (0)

TEST(VelmLog, DefaultStyleIsNewlineAndTimeStampAtLevel4) {
  const VelmLogStyle style = VelmLogGetDefaultLogStyle();
  EXPECT_EQ(style.fNewline, 1);
  EXPECT_EQ(style.fTimeAndSource, 1);
  EXPECT_EQ(style.fThreadTag, 0);
  EXPECT_EQ(style.fIndent, 0);
  EXPECT_EQ(style.fIndentRestart, 0);
  EXPECT_EQ(style.fLevel, 4);
  EXPECT_EQ(sizeof(VelmLogStyle), 12u);
}

TEST(VelmLog, TimeStampIsTheCurrentLocalTime) {
  LogCapture capture;
  const time_t before = time(nullptr);
  VelmLogNoArgs(CFSTR("abc"));
  const time_t after = time(nullptr);
  ASSERT_EQ(capture.Lines().size(), 1u);
  tm fields{};
  char rest[64] = {};
  ASSERT_EQ(sscanf(capture.Lines()[0].c_str(), "%4d-%2d-%2d %d:%2d:%2d %63[^\n]", &fields.tm_year, &fields.tm_mon,
                   &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec, rest),
            7);
  EXPECT_STREQ(rest, "Velm - abc");
  fields.tm_year -= 1900;
  fields.tm_mon -= 1;
  const time_t stamped = timegm(&fields);  // the tests run with TZ=UTC
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after + 1);  // rounding may reach the next second
}

// Lines follow the TZ variable from one line to the next, even within one second and
// when the variable's text is changed in place.
TEST(VelmLog, TimeStampFollowsTZFromLineToLine) {
  static char sInPlace[] = "TZ=<+01>-1";
  std::strcpy(sInPlace, "TZ=<+01>-1");  // as it was before an earlier run changed it
  struct Step {
    const char* zone;  // null: change the text put with putenv in place
    long east;         // seconds east of UTC
  };
  const Step steps[] = {{"UTC", 0}, {"<+0530>-5:30", 19800}, {"<-03>3", -10800}, {"UTC", 0},
                        {"putenv", 3600}, {nullptr, 7200}, {"UTC", 0}};
  LogCapture capture;
  const time_t before = time(nullptr);
  for (const Step& step : steps) {
    if (step.zone == nullptr) {
      sInPlace[6] = '2';  // "TZ=<+02>-1"
      sInPlace[9] = '2';  // "TZ=<+02>-2"
    } else if (std::string(step.zone) == "putenv") {
      putenv(sInPlace);
    } else {
      setenv("TZ", step.zone, 1);
    }
    VelmLogNoArgs(CFSTR("z"));
  }
  const time_t after = time(nullptr);
  setenv("TZ", "UTC", 1);  // the test process runs with TZ=UTC
  tzset();
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), std::size(steps));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    tm fields{};
    ASSERT_EQ(sscanf(lines[i].c_str(), "%4d-%2d-%2d %d:%2d:%2d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                     &fields.tm_hour, &fields.tm_min, &fields.tm_sec),
              6);
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    const time_t stamped = timegm(&fields) - steps[i].east;
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after + 1);  // rounding may reach the next second
  }
}

TEST(VelmLog, EventLinesNameTheFileByItsBaseName) {
  struct Case {
    int code;
    const char* file;
    int line;
    const char* text;
  };
  const Case cases[] = {
      {1005, "/Users/build/Source/Common/VelmCore/VelmString.cpp", 52, "Event (1005) on line 52 of VelmString.cpp"},
      {1003, "Plain.cpp", 7, "Event (1003) on line 7 of Plain.cpp"},
      {-1, "folder/", 1, "Event (-1) on line 1 of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture capture;
    VelmLogEvent(c.code, c.file, c.line);
    VelmLogError(CFSTR("Src"), c.code, c.file, c.line);
    EXPECT_LINES(capture, StampPattern("Velm") + Escape(c.text) + "\n", StampPattern("Src") + Escape(c.text) + "\n");
  }
}

TEST(VelmLog, MessagesFormatAndNoArgsDoesNot) {
  LogCapture capture;
  VelmLog(CFSTR("n=%d s=%@ f=%.2f"), 5, CFSTR("x"), 1.5);
  VelmLogNoArgs(CFSTR("100%@ %d"));
  VelmLogUTF8("%s-%d %s", "utf", 8, "\xC3\xA9t\xC3\xA9");
  EXPECT_LINES(capture, StampPattern("Velm") + "n=5 s=x f=1\\.50\n", StampPattern("Velm") + "100%@ %d\n",
               StampPattern("Velm") + "utf-8 \xC3\xA9t\xC3\xA9\n");
}

TEST(VelmLog, ParamsSetLevelSourceAndErrorNumber) {
  LogCapture capture;
  VelmLogWithParams(3, CFSTR("Server"), 42, CFSTR("abc"));
  VelmLogWithParams(0, CFSTR("Server"), 0, CFSTR("no suffix"));
  VelmLogWithParams(4, nullptr, -7, CFSTR("%d"), 9);
  VelmLogWithParams(5, CFSTR("Server"), 42, CFSTR("dropped"));
  VelmLogWithParams(1000, nullptr, 0, CFSTR("dropped"));
  EXPECT_LINES(capture, StampPattern("Server") + "abc Error Number = 42\n", StampPattern("Server") + "no suffix\n",
               StampPattern("Velm") + "9 Error Number = -7\n");
}

TEST(VelmLog, EveryStyleFlagShapesTheLine) {
  const std::string stamp = StampPattern("Velm");
  struct Case {
    VelmLogStyle style;
    std::string pattern;  // empty: nothing written
  };
  const Case cases[] = {
      {Style(false, false, false, false, 4), "abc 7"},
      {Style(true, false, false, false, 4), "abc 7\n"},
      {Style(false, true, false, false, 4), stamp + "abc 7"},
      {Style(true, true, false, false, 0), stamp + "abc 7\n"},
      {Style(true, true, false, false, -3), stamp + "abc 7\n"},
      {Style(false, false, true, false, 4), Tag() + "abc 7"},
      {Style(true, true, true, false, 2), Tag() + stamp + "abc 7\n"},
      {Style(true, true, true, false, 5), ""},
      {Style(true, false, false, false, 4, true), "abc 7\n"},  // restart alone changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    LogCapture capture;
    VelmLogStyle style = c.style;
    VelmLogWithStyle(&style, CFSTR("abc %d"), 7);
    if (c.pattern.empty()) {
      EXPECT_TRUE(capture.Lines().empty());
    } else {
      EXPECT_LINES(capture, c.pattern);
    }
  }
  LogCapture capture;
  VelmLogWithStyle(nullptr, CFSTR("null style"));
  EXPECT_LINES(capture, stamp + "null style\n");
}

// Lines from the main thread and two others carry each thread's tag and indentation: every
// thread keeps the count it received at its first indented line, and each new thread gets
// one more space than the thread before it.
TEST(VelmLog, ThreadTagsAndIndentationAcrossThreads) {
  LogCapture capture;
  VelmLogStyle style = Style(true, true, true, true, 4);
  const std::string stamp = StampPattern("Velm");
  struct Seen {
    std::string tag;
  };
  auto logTwice = [&](Seen* seen) {
    seen->tag = Tag();
    VelmLogWithStyle(&style, CFSTR("from %@"), CFSTR("here"));
    VelmLogWithParams(4, nullptr, 0, CFSTR("no indentation"));
    VelmLogWithStyle(&style, CFSTR("again"));
  };
  Seen mainSeen, first, second;
  logTwice(&mainSeen);
  std::thread(logTwice, &first).join();
  std::thread(logTwice, &second).join();

  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 9u);
  auto indentOf = [](const std::string& line) { return line.find_first_not_of(' '); };
  const size_t mainIndent = indentOf(lines[0]);
  const size_t firstIndent = indentOf(lines[3]);
  EXPECT_EQ(indentOf(lines[6]), firstIndent + 1);
  const Seen* seen[] = {&mainSeen, &first, &second};
  const size_t indents[] = {mainIndent, firstIndent, firstIndent + 1};
  for (size_t t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    const std::string spaces(indents[t], ' ');
    EXPECT_TRUE(std::regex_match(lines[3 * t], std::regex(spaces + seen[t]->tag + stamp + "from here\n")))
        << lines[3 * t];
    EXPECT_TRUE(std::regex_match(lines[3 * t + 1], std::regex(stamp + "no indentation\n"))) << lines[3 * t + 1];
    EXPECT_TRUE(std::regex_match(lines[3 * t + 2], std::regex(spaces + seen[t]->tag + stamp + "again\n")))
        << lines[3 * t + 2];
  }
  EXPECT_EQ(mainSeen.tag.substr(0, 3), "\\[m");
  EXPECT_EQ(first.tag.substr(0, 3), "\\[ ");
  EXPECT_NE(first.tag, second.tag);
}

// In a fresh process: the first thread to log with indentation gets none, the second one
// space; with the restart flag, the thread after the one that got 100 gets 1.
bool FreshProcessIndentation() {
  LogCapture capture;
  VelmLogStyle indent = Style(false, false, false, true, 4, true);
  VelmLogWithStyle(&indent, CFSTR("x"));
  for (int t = 1; t <= 101; ++t) std::thread([&] { VelmLogWithStyle(&indent, CFSTR("x")); }).join();
  const auto lines = capture.Lines();
  bool ok = lines.size() == 102;
  for (int t = 0; ok && t <= 100; ++t) ok = lines[t] == std::string(t, ' ') + "x";
  ok = ok && lines[101] == " x";
  if (!ok) {
    for (const auto& line : lines) fprintf(stderr, "[%s]\n", line.c_str());
  }
  return ok;
}

TEST(VelmLogDeathTest, IndentationCountsFromZeroAndRestartsAfter100) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(FreshProcessIndentation() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(VelmLog, SourceReplacesVelmUntilCleared) {
  LogCapture capture;
  {
    const auto source = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "Kesto App", kCFStringEncodingUTF8));
    VelmLogSetSource(source);
  }  // the log keeps its own reference
  VelmLogNoArgs(CFSTR("one"));
  VelmLogWithParams(4, CFSTR("Own"), 0, CFSTR("two"));
  VelmLogSetSource(nullptr);
  VelmLogNoArgs(CFSTR("three"));
  EXPECT_LINES(capture, StampPattern("Kesto App") + "one\n", StampPattern("Own") + "two\n",
               StampPattern("Velm") + "three\n");
}

TEST(VelmLog, UTF8TextIsCutAtTheBufferAndInvalidTextDropped) {
  const size_t limit = 1048575;
  struct Case {
    std::string text;
    size_t written;  // bytes of the message written; SIZE_MAX for no line
  };
  const Case cases[] = {
      {std::string(limit + 10, 'a'), limit},
      {std::string(limit, 'b'), limit},
      // A character that does not fit whole is left out rather than losing the line.
      {std::string(limit - 1, 'c') + "\xC3\xA9", limit - 1},
      {std::string(limit - 2, 'd') + "\xE2\x82\xAC", limit - 2},
      {"bad \xFF byte", SIZE_MAX},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    LogCapture capture;
    VelmLogUTF8("%s", c.text.c_str());
    const auto lines = capture.Lines();
    if (c.written == SIZE_MAX) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    const size_t start = lines[0].find(" - ") + 3;
    EXPECT_EQ(lines[0].substr(start), c.text.substr(0, c.written) + "\n");
  }
}

// Lines from several threads at once arrive whole, one at a time.
TEST(VelmLog, ConcurrentLinesStayWhole) {
  LogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        if (i % 2) {
          VelmLog(CFSTR("thread %d line %d"), t, i);
        } else {
          VelmLogUTF8("thread %d line %d", t, i);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 600u);
  int next[3] = {0, 0, 0};
  const std::regex pattern(StampPattern("Velm") + "thread ([0-2]) line ([0-9]+)\n");
  for (const auto& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, pattern)) << line;
    const int t = std::stoi(match[1]);
    EXPECT_EQ(std::stoi(match[2]), next[t]++);  // each thread's lines keep their order
  }
}

TEST(VelmLogDeathTest, DebugAssertStartsTrue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(VelmLogGetDebugAssert() == 1 ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(VelmLog, DebugAssertFlag) {
  const int saved = VelmLogGetDebugAssert();
  VelmLogSetDebugAssert(0);
  EXPECT_EQ(VelmLogGetDebugAssert(), 0);
  VelmLogSetDebugAssert(5);
  EXPECT_EQ(VelmLogGetDebugAssert(), 1);
  VelmLogSetDebugAssert(saved);
}

}  // namespace
