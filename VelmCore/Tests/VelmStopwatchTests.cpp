/*
 * Checks VelmStopwatch against the real clock using short sleeps. The static Diff helpers subtract
 * the first timeval from the second. Start runs the watch, and Stop freezes its elapsed time while
 * the Clock readings keep advancing. Each Split records the time since the one before it, and
 * Start discards them all. A watch built from a given timeval counts its clock from that point,
 * and a default one counts from the epoch.
 */
#include "VelmCore/VelmStopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(VelmStopwatch, DiffOfTwoTimes) {
  // a is 1.5 s and b is 2.0 s, so b minus a is 0.5 s, which is 500000 µs; swapping the arguments
  // gives the negative.
  const timeval a{1, 500000};
  const timeval b{2, 0};
  EXPECT_DOUBLE_EQ(VelmStopwatch::DiffMicroseconds(a, b), 500000.0);
  EXPECT_DOUBLE_EQ(VelmStopwatch::DiffMilliseconds(a, b), 500.0);
  EXPECT_DOUBLE_EQ(VelmStopwatch::DiffSeconds(a, b), 0.5);
  EXPECT_DOUBLE_EQ(VelmStopwatch::DiffMilliseconds(b, a), -500.0);
}

TEST(VelmStopwatch, StoppedWatchKeepsTheTimeOfStop) {
  VelmStopwatch watch;
  EXPECT_FALSE(watch.IsRunning());
  watch.Start();
  EXPECT_TRUE(watch.IsRunning());
  SleepMs(20);
  watch.Stop();
  EXPECT_FALSE(watch.IsRunning());
  const double atStop = watch.ElapsedMilliseconds();
  EXPECT_GE(atStop, 20.0);
  SleepMs(20);
  EXPECT_DOUBLE_EQ(watch.ElapsedMilliseconds(), atStop);
  EXPECT_DOUBLE_EQ(watch.ElapsedMicroseconds(), atStop * 1000.0);
  EXPECT_DOUBLE_EQ(watch.ElapsedSeconds(), atStop / 1000.0);
  EXPECT_GE(watch.ClockMilliseconds(), atStop + 20.0);  // the clock itself goes on
}

TEST(VelmStopwatch, SplitsAreDifferencesAndOutOfRangeIsMinusOne) {
  VelmStopwatch watch;
  watch.Start();
  watch.Split();
  const double first = watch.SplitMicroseconds(0);
  EXPECT_GE(first, 0.0);
  // Only one split exists, so index 1, a negative index and 5 all answer -1 instead of failing.
  EXPECT_DOUBLE_EQ(watch.SplitMicroseconds(1), -1.0);
  EXPECT_DOUBLE_EQ(watch.SplitMilliseconds(-1), -1.0);
  EXPECT_DOUBLE_EQ(watch.SplitSeconds(5), -1.0);
  SleepMs(10);
  watch.Split();
  // Split 1 is counted from split 0, not from Start, so it is the total minus the first split.
  EXPECT_DOUBLE_EQ(watch.SplitMicroseconds(1), watch.ElapsedMicroseconds() - first);
  EXPECT_GE(watch.SplitMilliseconds(1), 10.0);
  EXPECT_DOUBLE_EQ(watch.SplitSeconds(1), watch.SplitMicroseconds(1) / 1000000.0);
  // The parts add up to the whole.
  EXPECT_DOUBLE_EQ(watch.SplitMicroseconds(0) + watch.SplitMicroseconds(1), watch.ElapsedMicroseconds());

  watch.Start();  // discards the splits
  EXPECT_EQ(watch.SplitCount(), 0);
  EXPECT_DOUBLE_EQ(watch.SplitMicroseconds(0), -1.0);
}

TEST(VelmStopwatch, GivenStartIsTheOrigin) {
  timeval start = VelmStopwatch::Now();
  start.tv_sec -= 2;
  VelmStopwatch watch(start);
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_GE(watch.ClockSeconds(), 2.0);
  EXPECT_LT(watch.ClockSeconds(), 60.0);
  VelmStopwatch unset;
  EXPECT_GT(unset.ClockSeconds(), 1.0e9);  // counted from the epoch
}

}  // namespace
