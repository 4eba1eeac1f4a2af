/*
 * Tests VelmElapsedTime, a reference-counted stopwatch. Each mark records a name, the time since
 * start and the time since the previous mark, all in milliseconds. While it runs, each mark writes
 * a log line and logReport writes a total. Before start or after stop, marks and reports are
 * ignored and the total is frozen. Calling start again clears earlier marks.
 */
#include "VelmCore/VelmElapsedTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "LogCapture.h"

namespace {

TEST(VelmElapsedTime, MarksRecordTimesAndDurationsAndLogThem) {
  LogCapture capture;
  const auto elapsed = CoreRef<VelmElapsedTime>::Adopt(new VelmElapsedTime(true));
  EXPECT_EQ(elapsed->RefCount(), 1);
  elapsed->mark("load");
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  elapsed->mark("decode");
  const auto& items = elapsed->items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name(), "load");
  // The first mark has no predecessor, so its duration equals its time.
  EXPECT_DOUBLE_EQ(items[0].duration(), items[0].time());
  EXPECT_EQ(items[1].name(), "decode");
  // The 10 ms sleep shows that durations are in milliseconds. The upper bound only catches wildly
  // wrong values.
  EXPECT_GE(items[1].duration(), 10.0);
  EXPECT_LT(items[1].duration(), 5000.0);
  EXPECT_DOUBLE_EQ(items[1].duration(), items[1].time() - items[0].time());
  elapsed->logReport("Open");

  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 3u);
  // Each line carries the standard stamp, then the name and a value with six decimals.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(StampPattern("Velm") + "load: [0-9]+\\.[0-9]{6}\n"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(StampPattern("Velm") + "decode: [0-9]+\\.[0-9]{6}\n")))
      << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(StampPattern("Velm") + "Open Total Time [0-9]+\\.[0-9]{6}\n")))
      << lines[2];
  EXPECT_GE(elapsed->totalTime(), items[1].time());
}

TEST(VelmElapsedTime, NotStartedOrStoppedWritesAndRecordsNothing) {
  LogCapture capture;
  VelmElapsedTime elapsed(false);
  elapsed.mark("ignored");
  elapsed.logReport("ignored");
  EXPECT_TRUE(elapsed.items().empty());

  elapsed.start();
  elapsed.mark("kept");
  elapsed.stop();
  const double total = elapsed.totalTime();
  elapsed.mark("after stop");
  elapsed.logReport("after stop");
  EXPECT_EQ(elapsed.items().size(), 1u);
  EXPECT_DOUBLE_EQ(elapsed.totalTime(), total);
  // The single line is the "kept" mark, made while the stopwatch was running.
  EXPECT_EQ(capture.Lines().size(), 1u);

  elapsed.start();  // drops the marks
  EXPECT_TRUE(elapsed.items().empty());
}

TEST(VelmElapsedTime, ItemDefaults) {
  const VelmElapsedTimeItem item;
  EXPECT_EQ(item.name(), "");
  EXPECT_EQ(item.time(), 0.0);
  EXPECT_EQ(item.duration(), 0.0);
  const VelmElapsedTimeItem named("x", 1.5, 0.5);
  EXPECT_EQ(named.name(), "x");
  EXPECT_EQ(named.time(), 1.5);
  EXPECT_EQ(named.duration(), 0.5);
}

}  // namespace
