/*
 * Exercises VelmString through its public API. Each string is read back as UTF-8 through the Text
 * helper, and diagnostics are checked by scanning a LogCapture for "Event (n)" lines. The tests
 * show that a null or unconvertible argument leaves a string with no storage. Such a string reads
 * as empty, gives null copies and makes every comparison false, and clear() gives it storage
 * again.
 */
#include "VelmCore/VelmString.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LogCapture.h"

namespace velm_string_tests {
namespace {

std::string Text(const VelmString& s) {
  char* text = s.utf8Copy();
  if (text == nullptr) {
    return "<none>";
  }
  std::string result(text);
  std::free(text);
  return result;
}

std::vector<std::string> Texts(const std::deque<VelmString>& list) {
  std::vector<std::string> result;
  for (const VelmString& s : list) {
    result.push_back(Text(s));
  }
  return result;
}

// A code appears in a line as "Event (1005)", so the needle includes the parentheses and does not
// also match 10050.
bool Logged(const LogCapture& log, int code) {
  const std::string needle = "Event (" + std::to_string(code) + ")";
  for (const std::string& line : log.Lines()) {
    if (line.find(needle) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The LogCapture is alive while the null-backed string is built, so the 1005 event lands there
// rather than in a capture the caller opens afterwards.
VelmString NoStorage() {
  LogCapture quiet;
  return VelmString(static_cast<CFStringRef>(nullptr));
}

// The trailing 0 ends the list for the overloads that take UTF-16 units without a length.
const unsigned short kUnitsAB[] = {'a', 'b', 0};

TEST(VelmString, ConstructionFromEveryTextForm) {
  EXPECT_EQ(Text(VelmString()), "");
  EXPECT_EQ(Text(VelmString("caf\xC3\xA9")), "caf\xC3\xA9");
  EXPECT_EQ(Text(VelmString(CFSTR("cf"))), "cf");
  const unsigned short units[] = {'x', 0xE9, 'y'};
  // Only the first two units are read, so 'y' is dropped, and unit 0xE9 becomes the two UTF-8
  // bytes C3 A9.
  EXPECT_EQ(Text(VelmString(units, 2)), "x\xC3\xA9");
  VelmString original("copy me");
  VelmString copy(original);
  copy += "!";
  EXPECT_EQ(Text(original), "copy me");  // every copy owns its own text
  EXPECT_EQ(Text(copy), "copy me!");
  EXPECT_EQ(Text(VelmString::pathSeparator()), "/");
}

// Every null source logs 1005 when the string is built, and size() on the result logs 1003.
TEST(VelmString, NullArgumentsLeaveNoStorageAndLog1005) {
  struct {
    const char* name;
    VelmString (*make)();
  } cases[] = {
      {"CFString", [] { return VelmString(static_cast<CFStringRef>(nullptr)); }},
      {"UTF-8", [] { return VelmString(static_cast<const char*>(nullptr)); }},
      {"UTF-16", [] { return VelmString(static_cast<const unsigned short*>(nullptr), 3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    VelmString s = c.make();
    EXPECT_TRUE(Logged(log, 1005));
    log.Clear();
    // The log is cleared first, so the 1003 checked below can only come from size().
    EXPECT_EQ(s.toCFString(), nullptr);
    EXPECT_EQ(s.size(), 0);
    EXPECT_TRUE(Logged(log, 1003));
  }
}

// An invalid UTF-8 sequence also leaves no storage, but unlike a null pointer it logs nothing.
TEST(VelmString, InvalidUTF8LeavesNoStorageSilently) {
  LogCapture log;
  VelmString s("bad \xC3\x28 text");
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(s.toCFString(), nullptr);
}

TEST(VelmString, StringWithoutStorage) {
  VelmString s = NoStorage();
  LogCapture log;
  EXPECT_EQ(s.size(), 0);
  EXPECT_TRUE(Logged(log, 1003));
  EXPECT_TRUE(s.isEmpty());
  EXPECT_EQ(s.utf8Copy(), nullptr);
  EXPECT_EQ(s.ucs2Copy(), nullptr);
  EXPECT_FALSE(s.endsWith("x", true));
  // With no storage, a search yields 0 rather than the -1 that means not found.
  EXPECT_EQ(s.indexOf("x", 0, true), 0);
  EXPECT_TRUE(s.split("/").empty());
  // Both operators are false, so != is not the negation of == here.
  EXPECT_FALSE(s == CFSTR(""));
  EXPECT_FALSE(s != CFSTR(""));
  // clear() is the call that gives back storage, leaving an empty but valid string.
  s.clear();
  EXPECT_NE(s.toCFString(), nullptr);
  EXPECT_EQ(s.size(), 0);
}

// Copying a string with no storage logs 1005 and gives a copy with no storage.
TEST(VelmString, CopyOfAStringWithoutStorage) {
  VelmString none = NoStorage();
  LogCapture log;
  VelmString copy(none);
  EXPECT_TRUE(Logged(log, 1005));
  EXPECT_EQ(copy.toCFString(), nullptr);
}

// When the source has no storage, assignment logs 1005 and leaves the target's text as it was.
TEST(VelmString, AssignmentKeepsTargetWhenSourceHasNoStorage) {
  VelmString target("keep");
  VelmString none = NoStorage();
  LogCapture log;
  target = none;
  EXPECT_TRUE(Logged(log, 1005));
  EXPECT_EQ(Text(target), "keep");
  VelmString& same = target;  // self-assignment through an alias
  target = same;
  EXPECT_EQ(Text(target), "keep");
  target = VelmString("new");
  EXPECT_EQ(Text(target), "new");
}

// A true flag means a case-sensitive match. The start position has no effect: a start of 99 past
// the end still finds 'c' at 2.
TEST(VelmString, IndexOfIgnoresTheStartArgument) {
  VelmString abc("abc");
  EXPECT_EQ(abc.indexOf("B", 0, false), 1);
  EXPECT_EQ(abc.indexOf("B", 2, false), 1);
  EXPECT_EQ(abc.indexOf("B", 0, true), -1);
  EXPECT_EQ(abc.indexOf(CFSTR("c"), 99, true), 2);
  EXPECT_EQ(abc.indexOf(VelmString("bc"), 0, true), 1);
  EXPECT_EQ(abc.indexOf(kUnitsAB, 0, true), 0);
  EXPECT_EQ(abc.indexOf(static_cast<unsigned short>('c'), 0, true), 2);
  VelmString abca("abca");
  EXPECT_EQ(abca.lastIndexOf("a", 0, true), 3);
  EXPECT_EQ(abca.lastIndexOf(static_cast<unsigned short>('A'), 0, false), 3);
  EXPECT_EQ(abca.lastIndexOf(CFSTR("x"), 0, true), -1);
  EXPECT_EQ(abca.lastIndexOf(kUnitsAB, 0, true), 0);
  EXPECT_EQ(abca.lastIndexOf(VelmString("bc"), 0, true), 1);
  LogCapture log;
  // A null needle logs 1005 and yields 0.
  EXPECT_EQ(abc.indexOf(static_cast<const char*>(nullptr), 0, true), 0);
  EXPECT_TRUE(Logged(log, 1005));
}

TEST(VelmString, EndsWithAndContains) {
  VelmString jpg("x.jpg");
  EXPECT_TRUE(jpg.endsWith(".JPG", false));
  EXPECT_FALSE(jpg.endsWith(".JPG", true));
  EXPECT_TRUE(jpg.endsWith(CFSTR(".jpg"), true));
  EXPECT_TRUE(jpg.endsWith(VelmString("jpg"), true));
  EXPECT_TRUE(jpg.endsWith(static_cast<unsigned short>('g'), true));
  // A suffix longer than the string is never matched.
  EXPECT_FALSE(jpg.endsWith("long.x.jpg", false));
  EXPECT_TRUE(jpg.contains(VelmString(".J"), false));
  EXPECT_FALSE(jpg.contains(VelmString(".J"), true));
}

// Empty text splits into one empty piece, not none. Each form of separator, whether UTF-8,
// CFString, one unit or the path separator, splits the same way.
TEST(VelmString, SplitKeepsEmptyPieces) {
  struct {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a//b", {"a", "", "b"}}, {"abc", {"abc"}},      {"/a", {"", "a"}},
      {"a/", {"a", ""}},        {"", {""}},            {"/", {"", ""}},
  };
  for (const auto& c : cases) {
    VelmString s(c.text);
    EXPECT_EQ(Texts(s.split("/")), c.pieces) << c.text;
    EXPECT_EQ(Texts(s.split(CFSTR("/"))), c.pieces) << c.text;
    EXPECT_EQ(Texts(s.split(static_cast<unsigned short>('/'))), c.pieces) << c.text;
    EXPECT_EQ(Texts(s.split(VelmString::pathSeparator())), c.pieces) << c.text;
  }
  // A two-character separator is consumed whole, so "1::2::3" gives three pieces with no empty
  // pieces between them.
  EXPECT_EQ(Texts(VelmString("1::2::3").split("::")), (std::vector<std::string>{"1", "2", "3"}));
  const unsigned short sep[] = {':', 0};
  EXPECT_EQ(Texts(VelmString("1:2").split(sep)), (std::vector<std::string>{"1", "2"}));
  LogCapture log;
  EXPECT_TRUE(VelmString("a/b").split(static_cast<const char*>(nullptr)).empty());
  EXPECT_TRUE(Logged(log, 1005));
}

TEST(VelmString, ChopAndAppend) {
  VelmString s("abc");
  s.chop(0);
  EXPECT_EQ(Text(s), "abc");
  // A negative count is ignored like 0, and a count past the length empties the string.
  s.chop(-2);
  EXPECT_EQ(Text(s), "abc");
  s.chop(1);
  EXPECT_EQ(Text(s), "ab");
  s.chop(10);
  EXPECT_EQ(Text(s), "");

  VelmString a("a");
  a += "b";
  a += CFSTR("c");
  a += VelmString("d");
  a += kUnitsAB;
  a += static_cast<unsigned short>('!');
  EXPECT_EQ(Text(a), "abcdab!");
  // Appending a string to itself doubles it: 7 units become 14.
  a += a;
  EXPECT_EQ(Text(a), "abcdab!abcdab!");
  LogCapture log;
  a += "\xFF\xFE";  // not UTF-8: skipped silently
  EXPECT_TRUE(log.Lines().empty());
  a += static_cast<const char*>(nullptr);
  EXPECT_TRUE(Logged(log, 1005));
  EXPECT_EQ(Text(a), "abcdab!abcdab!");
}

TEST(VelmString, ComparisonIsLiteralOnCodeUnits) {
  VelmString a("a"), b("b"), upper("B"), a2("a");
  EXPECT_TRUE(a == a2);
  EXPECT_TRUE(a == CFSTR("a"));
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(b != upper);
  EXPECT_FALSE(a != CFSTR("a"));
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(upper < a);  // 'B' (0x42) sorts before 'a' (0x61)
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(a <= a2);
  EXPECT_TRUE(a >= a2);
  EXPECT_FALSE(b <= a);
  EXPECT_FALSE(a >= b);
  // Precomposed and decomposed forms are different texts.
  const unsigned short decomposed[] = {'e', 0x301};
  // U+00E9 is one unit and e followed by U+0301 is two units, so the texts differ.
  EXPECT_FALSE(VelmString("\xC3\xA9") == VelmString(decomposed, 2));

  // Against a string with no storage every comparison is false, including both <= and >=.
  VelmString none = NoStorage();
  LogCapture log;
  EXPECT_FALSE(a == none);
  EXPECT_FALSE(a != none);
  EXPECT_FALSE(a <= none);
  EXPECT_FALSE(a >= none);
  EXPECT_FALSE(a == static_cast<CFStringRef>(nullptr));
  EXPECT_TRUE(Logged(log, 1005));
}

TEST(VelmString, ConversionsAndFreeCopies) {
  VelmString s("h\xC3\xA9");
  unsigned short* units = s.ucs2Copy();
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units[0], 'h');
  EXPECT_EQ(units[1], 0xE9);
  EXPECT_EQ(units[2], 0);
  std::free(units);
  // The free functions take a CFStringRef, and they return null and log 1005 for a null argument.
  char* text = utf8Copy(s.toCFString());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "h\xC3\xA9");
  std::free(text);
  units = ucs2Copy(CFSTR("x"));
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units[1], 0);
  std::free(units);
  LogCapture log;
  EXPECT_EQ(utf8Copy(nullptr), nullptr);
  EXPECT_EQ(ucs2Copy(nullptr), nullptr);
  EXPECT_TRUE(Logged(log, 1005));
  // size() counts UTF-16 units: "hé" is three UTF-8 bytes but two units.
  EXPECT_EQ(s.size(), 2);
  EXPECT_FALSE(s.isEmpty());
}

}  // namespace
}  // namespace velm_string_tests
