/*
 * Tests VelmQtEventLoopWait, an event loop whose exec ends when either the given sender emits the
 * given signal or a time-out timer fires, whichever comes first. Each test uses QElapsedTimer to
 * time exec. A wide upper bound shows that the loop ended early. A lower bound shows that it
 * waited until the time-out.
 */
#include "VelmQtEventLoopWait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "QtTestApp.h"

namespace {

class VelmQtEventLoopWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmQtTest::App(); }
};

TEST_F(VelmQtEventLoopWaitTest, ReturnsWhenTheSignalArrives) {
  QTimer sender;
  sender.setSingleShot(true);
  sender.start(20);
  VelmQtEventLoopWait wait(10000, &sender, SIGNAL(timeout()));
  QElapsedTimer clock;
  clock.start();
  wait.exec(QEventLoop::AllEvents);
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(wait.findChild<QTimer*>(), nullptr);  // the internal timer is a member, not a child
}

TEST_F(VelmQtEventLoopWaitTest, ReturnsOnTheTimeOutWhenTheSignalWasMissed) {
  QTimer sender;
  // Emitted before exec starts: missed.
  QMetaObject::invokeMethod(&sender, "timeout", Qt::DirectConnection);
  VelmQtEventLoopWait wait(50, &sender, SIGNAL(timeout()));
  QElapsedTimer clock;
  clock.start();
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  // The bound is 45, not 50, so a timer that fires slightly early still passes.
  EXPECT_GE(clock.elapsed(), 45);
}

TEST_F(VelmQtEventLoopWaitTest, ZeroTimeOutEndsAtTheFirstTimerEvent) {
  QObject sender;
  // The destroyed() signal of a live object cannot fire during exec, so only the zero time-out can
  // end this loop.
  VelmQtEventLoopWait wait(0, &sender, SIGNAL(destroyed()));
  QElapsedTimer clock;
  clock.start();
  wait.exec(QEventLoop::AllEvents);
  EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(VelmQtEventLoopWaitTest, CallersTimerBecomesSingleShotAndIsStoppedAfterwards) {
  QTimer sender;
  sender.setSingleShot(true);
  QTimer timer;
  timer.setInterval(123456);
  // The overload that takes a timer configures the caller's timer. It names the timer
  // mTimeoutTimer, makes it single-shot and gives it the 10000 ms interval in place of 123456.
  VelmQtEventLoopWait wait(timer, 10000, &sender, SIGNAL(timeout()));
  EXPECT_EQ(timer.objectName(), QStringLiteral("mTimeoutTimer"));
  sender.start(10);
  wait.exec(QEventLoop::AllEvents);
  EXPECT_TRUE(timer.isSingleShot());
  EXPECT_EQ(timer.interval(), 10000);
  EXPECT_FALSE(timer.isActive());

  // Ended by the caller's timer.
  QObject silent;
  // The same timer is reused for a second wait, now with 30 ms. The sender never emits, so only
  // that timer can end exec.
  VelmQtEventLoopWait byTimer(timer, 30, &silent, SIGNAL(destroyed()));
  QElapsedTimer clock;
  clock.start();
  byTimer.exec(QEventLoop::AllEvents);
  EXPECT_GE(clock.elapsed(), 25);
  EXPECT_FALSE(timer.isActive());
}

}  // namespace
