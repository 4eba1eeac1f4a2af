#include "VelmCore/CBasePeerLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Clock = CBasePeerLines::Clock;
using namespace std::chrono_literals;

constexpr char kOne[] = "one";
constexpr char kTwo[] = "two";

// Events of two kinds at given times: which write a line, with how many earlier events unsaid.
TEST(CBasePeerLines, EachKindWritesOneLineAPeriodAndCountsTheRest) {
  struct Event {
    const char* reason;
    Clock::duration at;
    bool written;
    long unsaid;
  };
  const Event events[] = {
      {kOne, 0s, true, 0},  {kOne, 1s, false, 0},  {kTwo, 2s, true, 0},  {kOne, 9s, false, 0},
      {kOne, 10s, true, 2}, {kOne, 15s, false, 0}, {kOne, 40s, true, 1}, {kTwo, 41s, true, 0},
  };
  CBasePeerLines lines;
  const Clock::time_point start{};
  for (const Event& e : events) {
    SCOPED_TRACE(std::string(e.reason) + " at " + std::to_string(std::chrono::duration<double>(e.at).count()));
    long unsaid = -1;
    EXPECT_EQ(lines.Note(e.reason, start + e.at, &unsaid), e.written);
    if (e.written) {
      EXPECT_EQ(unsaid, e.unsaid);
    }
  }
}

// Counts left by a burst fall due a period after the kind's last line, and all of them at the end.
TEST(CBasePeerLines, CountsFallDueAPeriodAfterTheLastLine) {
  CBasePeerLines lines;
  const Clock::time_point start{};
  long unsaid = 0;
  const char* reason = nullptr;
  EXPECT_EQ(lines.NextDue(), Clock::time_point::max());
  ASSERT_TRUE(lines.Note(kOne, start, &unsaid));
  ASSERT_TRUE(lines.Note(kTwo, start + 4s, &unsaid));
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(lines.Note(kOne, start + 5s, &unsaid));
  ASSERT_FALSE(lines.Note(kTwo, start + 6s, &unsaid));
  EXPECT_EQ(lines.NextDue(), start + 10s);
  EXPECT_FALSE(lines.TakeDue(start + 9s, false, &reason, &unsaid));
  ASSERT_TRUE(lines.TakeDue(start + 10s, false, &reason, &unsaid));
  EXPECT_EQ(reason, kOne);
  EXPECT_EQ(unsaid, 3);
  EXPECT_FALSE(lines.TakeDue(start + 10s, false, &reason, &unsaid));
  EXPECT_EQ(lines.NextDue(), start + 14s);
  // Said: the next event starts the count again, not a line.
  EXPECT_FALSE(lines.Note(kOne, start + 11s, &unsaid));
  std::vector<std::pair<std::string, long>> said;
  while (lines.TakeDue(start + 12s, true, &reason, &unsaid)) said.emplace_back(reason, unsaid);
  EXPECT_EQ(said, (std::vector<std::pair<std::string, long>>{{kOne, 1}, {kTwo, 1}}));
  EXPECT_EQ(lines.NextDue(), Clock::time_point::max());
}

}  // namespace
