// The spinner: its window, the animated resource, centring on the parent, start and end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QSignalSpy>
#include <QWidget>

#include "KestoProgressSpinner.h"
#include "WidgetsTestApp.h"

namespace {

// Each test calls VelmWidgetsTest::App() before it builds any widget, because Qt needs an
// application object to exist before widgets are made.
class KestoProgressSpinnerTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmWidgetsTest::App(); }
};

TEST_F(KestoProgressSpinnerTest, FramelessFixedTranslucentWindow) {
  // With a null parent the spinner is its own top-level window, so the checks below see its window
  // flags and modality directly.
  KestoProgressSpinner spinner(nullptr);
  EXPECT_EQ(spinner.objectName(), "KestoProgressSpinner");
  // Every flag bit is compared at once, so a hint added or dropped anywhere fails this line.
  EXPECT_EQ(int(spinner.windowFlags()), 0x803);
  EXPECT_EQ(spinner.size(), QSize(60, 60));
  EXPECT_EQ(spinner.minimumSize(), QSize(60, 60));
  EXPECT_EQ(spinner.maximumSize(), QSize(60, 60));
  EXPECT_EQ(spinner.windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(spinner.contextMenuPolicy(), Qt::NoContextMenu);
  // Opacity reads back as a multiple of 1/255, so 0.5 can come back as much as half a step off and
  // an exact comparison could fail.
  EXPECT_NEAR(spinner.windowOpacity(), 0.5, 1.0 / 255);  // kept in 8 bits
  EXPECT_TRUE(spinner.windowTitle().isEmpty());
  auto* label = spinner.findChild<QLabel*>("movieWidget");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->maximumSize(), QSize(48, 48));
  EXPECT_TRUE(label->hasScaledContents());
  // The label paints the same QMovie object the spinner returns, so starting or stopping movie()
  // changes what the label shows.
  EXPECT_EQ(label->movie(), spinner.movie());
}

TEST_F(KestoProgressSpinnerTest, MovieIsTheAnimatedResource) {
  KestoProgressSpinner spinner(nullptr);
  QMovie* movie = spinner.movie();
  ASSERT_NE(movie, nullptr);
  // The movie is a child of the spinner, so it is deleted along with the spinner.
  EXPECT_EQ(movie->parent(), &spinner);
  EXPECT_TRUE(movie->isValid());
  EXPECT_GT(movie->frameCount(), 1);
  // A frame count above one alone does not prove motion, so two neighbouring frames are compared
  // pixel for pixel.
  ASSERT_TRUE(movie->jumpToFrame(0));
  const QImage first = movie->currentImage();
  ASSERT_TRUE(movie->jumpToNextFrame());
  EXPECT_NE(first, movie->currentImage());  // it moves
  EXPECT_TRUE(first.hasAlphaChannel());
}

TEST_F(KestoProgressSpinnerTest, StartShowsItCentredOnTheParentAndRunsTheMovie) {
  QWidget parent;
  // The odd sizes check truncation: (401 - 60) / 2 is 170.5, which becomes 170.
  parent.setGeometry(100, 80, 401, 301);
  KestoProgressSpinner spinner(&parent);
  spinner.startProgress();
  EXPECT_TRUE(spinner.isVisible());
  EXPECT_NEAR(spinner.windowOpacity(), 0.5, 1.0 / 255);  // kept in 8 bits
  EXPECT_EQ(spinner.movie()->state(), QMovie::Running);
  // (401 - 60) / 2 = 170, (301 - 60) / 2 = 120, truncated.
  const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(spinner.pos(), origin + QPoint(170, 120));
  EXPECT_EQ(spinner.size(), QSize(60, 60));

  // Every new frame centres it again.
  parent.move(140, 90);
  // The spy is made after the move, so a frame caught here comes after the parent moved from (100,
  // 80) to (140, 90), and the position check shows the frame moved the spinner with it.
  QSignalSpy frames(spinner.movie(), &QMovie::frameChanged);
  ASSERT_TRUE(frames.wait(3000));
  EXPECT_EQ(spinner.pos(), parent.mapToGlobal(QPoint(0, 0)) + QPoint(170, 120));

  // Only the movie's state is checked after endProgress; whether the window is hidden is not
  // tested.
  spinner.endProgress();
  EXPECT_EQ(spinner.movie()->state(), QMovie::NotRunning);
}

// The base-class text, range and cancel setters are accepted but change nothing on the spinner.
TEST_F(KestoProgressSpinnerTest, TextsValuesAndRejectDoNothing) {
  KestoProgressSpinner spinner(nullptr);
  QSignalSpy spy(&spinner, &KestoProgressBaseDlg::progressCanceled);
  spinner.setOperationText("text");
  spinner.setStageText("stage");
  spinner.setRange(0, 10);
  spinner.setValue(5);
  spinner.setCancelEnabled(true);
  spinner.show();
  // The spinner stays visible after reject(), and no cancel flag or signal is set.
  spinner.reject();
  EXPECT_TRUE(spinner.isVisible());
  EXPECT_FALSE(spinner.canceled());
  EXPECT_EQ(spy.count(), 0);
  EXPECT_TRUE(spinner.findChild<QLabel*>("movieWidget")->text().isEmpty());
  // The base's flag still works when set directly.
  spinner.setCanceled(true);
  EXPECT_TRUE(spinner.canceled());
  EXPECT_EQ(spy.count(), 1);
  spinner.setCanceled(false);
  EXPECT_FALSE(spinner.canceled());
  EXPECT_EQ(spy.count(), 1);
}

}  // namespace
