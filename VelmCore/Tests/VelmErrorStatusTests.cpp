/*
 * Tests the error trail. VELM_TRAIL logs an event line naming the code, the line and the file,
 * then returns the code unchanged. VELM_TRY returns early with a failing code after logging where
 * the code passed through. Cancellation and success leave no trail.
 */
#include "VelmCore/VelmErrorStatus.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "LogCapture.h"

namespace {

int gInnerLine = 0;

VelmErrorStatus Inner(VelmErrorStatus code) {
  // Records the line of the VELM_TRAIL call so the log can be matched against it.
  gInnerLine = __LINE__ + 1;
  if (code != kVelmNoErr) return VELM_TRAIL(code);
  return kVelmNoErr;
}

int gOuterLine = 0;

VelmErrorStatus Outer(VelmErrorStatus code) {
  gOuterLine = __LINE__ + 1;
  VELM_TRY(Inner(code));
  return kVelmNoErr;
}

std::string EventPattern(int code, int line) {
  return StampPattern("Velm") + "Event \\(" + std::to_string(code) + "\\) on line " + std::to_string(line) +
         " of VelmErrorStatusTests\\.cpp\n";
}

TEST(VelmErrorStatus, FailureLeavesATrailFromWhereItAroseToTheTop) {
  struct Case {
    VelmErrorStatus code;
    bool logged;
  };
  // -1 is logged like any failure, while kVelmErrCancelled is a failure that writes nothing.
  for (const Case c : {Case{kVelmErrBadParameter, true}, Case{-1, true}, Case{kVelmErrCancelled, false},
                       Case{kVelmNoErr, false}}) {
    SCOPED_TRACE(c.code);
    LogCapture capture;
    EXPECT_EQ(Outer(c.code), c.code);
    const auto lines = capture.Lines();
    if (!c.logged) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 2u);
    // The line where the code arose comes first, then the line in Outer that passed it on.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(EventPattern(c.code, gInnerLine)))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(EventPattern(c.code, gOuterLine)))) << lines[1];
  }
}

TEST(VelmErrorStatus, TrailReturnsTheCodeUnchanged) {
  LogCapture capture;
  const int line = __LINE__ + 1;
  EXPECT_EQ(VELM_TRAIL(kVelmErrOutOfMemory), 1002);
  // Cancellation returns 1007 but adds no line, so only the 1002 event is captured.
  EXPECT_EQ(VelmTrail(kVelmErrCancelled, "x.cpp", 1), 1007);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_TRUE(std::regex_match(capture.Lines()[0], std::regex(EventPattern(1002, line)))) << capture.Lines()[0];
}

}  // namespace
