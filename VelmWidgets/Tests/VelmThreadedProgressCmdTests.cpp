// The threaded progress command: the function runs on a worker while the GUI thread sits in
// the modal dialog, its result comes back, cancel reaches it as 1007, nested begins count.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

#include "KestoProgressBaseDlg.h"
#include "ProgressTestSupport.h"
#include "VelmThreadedProgressCmd.h"

// The platform's own input path (QtGui exports it for input simulation): the event goes
// through the modal blocking and the application's filters as one from the window system does.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers modifiers = Qt::NoModifier, int timestamp = 0);

namespace velm_threaded_progress_cmd_tests {
namespace {

using namespace VelmWidgetsTest;
using std::chrono::milliseconds;

class VelmThreadedProgressCmdTest : public ::testing::Test, public ProgressFixtureBase {
 protected:
  void SetUp() override { MakeWindow(); }
  void TearDown() override {
    EXPECT_FALSE(fManager->progressRunning());
    EXPECT_EQ(fManager->currentDialog(), nullptr);
    DropWindow();
  }
};

TEST_F(VelmThreadedProgressCmdTest, QuickFunctionsReturnTheirResultWithoutShowingTheDialog) {
  for (const int expected : {0, 42, -3, 1007}) {
    SCOPED_TRACE(expected);
    std::atomic<bool> onWorker{false};
    std::atomic<bool> hadProgress{false};
    QThread* const gui = QThread::currentThread();
    DialogSampler sampler(fManager);
    ModalWatchdog watchdog(fManager, 20000);
    VelmThreadedProgressCmd cmd;
    const int result = cmd.execute(
        "Quick", false,
        [&](__VelmProgress* progress) {
          onWorker = QThread::currentThread() != gui;
          hadProgress = progress != nullptr && progress == fManager->currentProgress();
          return expected;
        },
        fWindow.get());
    EXPECT_EQ(result, expected);
    EXPECT_EQ(cmd.result(), expected);
    EXPECT_TRUE(onWorker.load());
    EXPECT_TRUE(hadProgress.load());
    EXPECT_FALSE(watchdog.fired);
    EXPECT_DOUBLE_EQ(sampler.samples.maxOpacity, 0.0);
    EXPECT_TRUE(cmd.isFinished());
  }
}

TEST_F(VelmThreadedProgressCmdTest, NoFunctionOnlyEndsTheProgress) {
  VelmThreadedProgressCmd cmd;
  ModalWatchdog watchdog(fManager, 20000);
  EXPECT_EQ(cmd.execute("Nothing", true, VelmThreadedProgressCmd::Function(), nullptr), 0);
  EXPECT_FALSE(watchdog.fired);
}

TEST_F(VelmThreadedProgressCmdTest, LongIndeterminateWorkShowsABusyBarWithTheTitle) {
  DialogSampler sampler(fManager);
  ModalWatchdog watchdog(fManager, 20000);
  VelmThreadedProgressCmd cmd;
  const int result = cmd.execute(
      "Logging Out...", true,
      [](__VelmProgress*) {
        std::this_thread::sleep_for(milliseconds(2400));
        return 5;
      },
      fWindow.get());
  EXPECT_EQ(result, 5);
  EXPECT_FALSE(watchdog.fired);
  const DialogSamples& s = sampler.samples;
  ASSERT_GE(s.firstOpaqueMs, 0) << "the dialog never became opaque";
  EXPECT_GE(s.firstOpaqueMs, 1990);
  EXPECT_TRUE(s.visibleWhenOpaque);
  EXPECT_EQ(s.operationText, "Logging Out...");
  EXPECT_TRUE(s.stageText.isEmpty());
  EXPECT_EQ(s.barMinimum, 0);
  EXPECT_EQ(s.barMaximum, 0);
  EXPECT_GT(DistinctColourCount(s.operationImage), 1);
}

struct CancelCase {
  const char* name;
  bool cancelEnabled;
  int expected;
};

TEST_F(VelmThreadedProgressCmdTest, CancelReachesTheFunctionOnlyWhenEnabled) {
  const CancelCase cases[] = {{"enabled", true, 1007}, {"disabled", false, 0}};
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    QObject context;
    ClickCancelAfter(fManager, 300, &context);
    ModalWatchdog watchdog(fManager, 20000);
    std::atomic<int> calls{0};
    VelmThreadedProgressCmd cmd;
    cmd.setCancelEnabled(c.cancelEnabled);
    const int result = cmd.execute(
        "Working", false,
        [&calls](__VelmProgress* progress) {
          if (int err = VelmProgressDoProgressBeginStage(progress, 0, nullptr, 60)) return err;
          for (int i = 1; i <= 60; ++i) {  // about 1.2 s
            ++calls;
            if (int err = VelmProgressDoProgressUpdateStage(progress, i)) return err;
            std::this_thread::sleep_for(milliseconds(20));
          }
          return 0;
        },
        fWindow.get());
    EXPECT_EQ(result, c.expected);
    EXPECT_FALSE(watchdog.fired);
    if (c.cancelEnabled) {
      EXPECT_LT(calls.load(), 60);
    }
  }
}

TEST_F(VelmThreadedProgressCmdTest, NestedBeginsInsideTheFunctionOnlyCount) {
  std::atomic<int> innerToken{-1};
  std::atomic<bool> runningInside{false};
  VelmThreadedProgressCmd cmd;
  ModalWatchdog watchdog(fManager, 20000);
  const int result = cmd.execute(
      "Outer", false,
      [&](__VelmProgress* progress) {
        int token = -1;
        fManager->beginProgress(nullptr, token);
        innerToken = token;
        runningInside = fManager->progressRunning();
        VelmProgressDoProgressBeginStage(progress, 0, nullptr, 2);
        fManager->endProgress(token);
        return 7;
      },
      fWindow.get());
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(watchdog.fired);
  EXPECT_EQ(innerToken.load(), 0);
  EXPECT_TRUE(runningInside.load());
  // A second command after it begins afresh.
  VelmThreadedProgressCmd again;
  EXPECT_EQ(again.execute("Again", false, [](__VelmProgress*) { return 1; }, nullptr), 1);
}

// A run started from inside another run's modal loop (the sign-out while the installed scan
// runs): no dialog of its own, yet the GUI thread keeps its events while its worker runs (a
// termination comes that way), and its end leaves the run it nests in running until that
// run's own worker ends.
TEST_F(VelmThreadedProgressCmdTest, ANestedRunKeepsTheThreadsEventsAndLeavesTheOuterRunToItsOwnEnd) {
  std::atomic<bool> releaseOuter{false};
  std::atomic<bool> outerEnded{false};
  int ticksWhileNested = -1;
  int innerResult = -1;
  bool outerRunningAfterInner = false;
  bool outerDialogAfterInner = false;
  ModalWatchdog watchdog(fManager, 20000);
  QTimer::singleShot(0, [&] {
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    VelmThreadedProgressCmd inner;
    innerResult = inner.execute(
        "Inner", true,
        [](__VelmProgress*) {
          std::this_thread::sleep_for(milliseconds(400));
          return 11;
        },
        fWindow.get());
    ticksWhileNested = ticks;
    // The inner worker's end, had it been queued, would come in these turns.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    outerRunningAfterInner = fManager->progressRunning() && !outerEnded.load();
    outerDialogAfterInner = fManager->currentDialog() != nullptr;
    releaseOuter = true;
  });
  VelmThreadedProgressCmd outer;
  const int result = outer.execute(
      "Outer", true,
      [&](__VelmProgress*) {
        for (int i = 0; i < 1000 && !releaseOuter.load(); ++i) std::this_thread::sleep_for(milliseconds(10));
        outerEnded = true;
        return 9;
      },
      fWindow.get());
  EXPECT_EQ(result, 9);
  EXPECT_EQ(innerResult, 11);
  EXPECT_FALSE(watchdog.fired);
  EXPECT_GE(ticksWhileNested, 5) << "the GUI thread was held while the nested worker ran";
  EXPECT_TRUE(outerRunningAfterInner) << "the nested run's end ended the run it nests in";
  EXPECT_TRUE(outerDialogAfterInner) << "the nested run's end closed the outer run's dialog";
}

// While a run waits for its worker past its modal loop with no modal dialog showing (its
// dialog closed early), the user's input, as the window system hands it in, reaches no
// window; a question shown meanwhile (what a window's close asks) takes it.
TEST_F(VelmThreadedProgressCmdTest, AWaitWithoutADialogSwallowsInputButAQuestionShownMeanwhileTakesIt) {
  bool sideClicked = false;
  int answer = -1;
  bool waitedWithoutADialog = false;
  std::atomic<bool> release{false};
  const auto click = [](QWidget* widget) {
    QWindow* window = widget->window()->windowHandle();
    const QPointF at = widget->mapTo(widget->window(), widget->rect().center());
    const QPointF global = widget->mapToGlobal(widget->rect().center());
    qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
  };
  QPushButton side(QStringLiteral("Side"));
  side.resize(120, 40);
  side.show();
  QObject::connect(&side, &QPushButton::clicked, [&sideClicked] { sideClicked = true; });
  // The dialog closed early; then a click, and a question whose Cancel is clicked.
  QTimer::singleShot(50, &side, [&] {
    if (KestoProgressBaseDlg* dialog = fManager->currentDialog()) dialog->done(0);
    QTimer::singleShot(50, &side, [&] {
      waitedWithoutADialog = QApplication::activeModalWidget() == nullptr && !release.load();
      click(&side);
      QMessageBox question(QMessageBox::Question, QStringLiteral("Quit"), QStringLiteral("Quit anyway?"),
                           QMessageBox::Ok | QMessageBox::Cancel);
      QTimer::singleShot(50, &question, [&question, &click] { click(question.button(QMessageBox::Cancel)); });
      answer = question.exec();
      release = true;
    });
  });
  VelmThreadedProgressCmd cmd;
  cmd.execute(
      "Closed early", true,
      [&](__VelmProgress*) {
        for (int i = 0; i < 2000 && !release.load(); ++i) std::this_thread::sleep_for(milliseconds(10));
        return 0;
      },
      fWindow.get());
  EXPECT_TRUE(waitedWithoutADialog);
  EXPECT_FALSE(sideClicked) << "a click reached a window while the run waited";
  EXPECT_EQ(answer, QMessageBox::Cancel) << "the question shown during the wait took no click";
}

// A worker thread that cannot be made (here: a stack size the system refuses) ends the run
// at once with 1002, the function never run, whether the run has a dialog of its own or
// nests in another; the manager is idle after, and a later run works.
TEST_F(VelmThreadedProgressCmdTest, AWorkerThatCannotStartEndsTheRunWith1002) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested" : "outermost");
    ModalWatchdog watchdog(fManager, 20000);
    std::atomic<bool> ran{false};
    int result = -1;
    const auto run = [&] {
      VelmThreadedProgressCmd cmd;
      cmd.setStackSize(1);
      result = cmd.execute(
          "No thread", true,
          [&ran](__VelmProgress*) {
            ran = true;
            return 0;
          },
          fWindow.get());
    };
    if (nested) {
      QTimer::singleShot(0, run);
      VelmThreadedProgressCmd outer;
      EXPECT_EQ(outer.execute("Outer", true, [](__VelmProgress*) { return 4; }, fWindow.get()), 4);
    } else {
      run();
    }
    EXPECT_EQ(result, 1002);
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(watchdog.fired) << "the run waited for a worker that never started";
    QCoreApplication::processEvents();
    EXPECT_FALSE(fManager->progressRunning());
    VelmThreadedProgressCmd again;
    EXPECT_EQ(again.execute("Again", false, [](__VelmProgress*) { return 1; }, nullptr), 1);
  }
}

// Holds the GUI thread back for a while when the progress dialog is first shown, which
// exec() does on entering the modal loop; then notes that the loop has begun.
class HoldAtModalStart : public QObject {
 public:
  explicit HoldAtModalStart(int holdMs) : fHoldMs(holdMs) { QCoreApplication::instance()->installEventFilter(this); }
  ~HoldAtModalStart() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<KestoProgressBaseDlg*>(watched) != nullptr && !begun.load()) {
      std::this_thread::sleep_for(milliseconds(fHoldMs));
      begun = true;
    }
    return false;
  }
  std::atomic<bool> begun{false};

 private:
  int fHoldMs;
};

TEST_F(VelmThreadedProgressCmdTest, TheWorkerStartsOnlyOnceTheModalRunHasBegun) {
  for (const bool indeterminate : {false, true}) {
    SCOPED_TRACE(indeterminate);
    HoldAtModalStart hold(300);
    DialogSampler sampler(fManager);
    ModalWatchdog watchdog(fManager, 20000);
    std::atomic<bool> begunFirst{false};
    std::atomic<int> innerToken{-1};
    VelmThreadedProgressCmd cmd;
    cmd.setCancelEnabled(true);
    const int result = cmd.execute(
        "Held", indeterminate,
        [&](__VelmProgress* progress) {
          begunFirst = hold.begun.load();
          // A nested begin at once, then work long enough for the dialog to show.
          int token = -1;
          fManager->beginProgress(nullptr, token);
          innerToken = token;
          int err = VelmProgressDoProgressBeginStage(progress, 0, nullptr, 26);
          for (int i = 1; err == 0 && i <= 26; ++i) {  // about 2.6 s
            std::this_thread::sleep_for(milliseconds(100));
            err = VelmProgressDoProgressUpdateStage(progress, i);
          }
          fManager->endProgress(token);
          return err == 0 ? 3 : err;
        },
        fWindow.get());
    EXPECT_TRUE(begunFirst.load()) << "the function ran before the modal loop began";
    EXPECT_EQ(result, 3);
    EXPECT_EQ(innerToken.load(), 0);
    EXPECT_FALSE(watchdog.fired);
    // The outermost run was taken for what it is: its dialog came up over the long work.
    EXPECT_GE(sampler.samples.firstOpaqueMs, 0) << "the dialog never showed";
    EXPECT_TRUE(sampler.samples.visibleWhenOpaque);
    // And the manager is idle after.
    QCoreApplication::processEvents();
    EXPECT_FALSE(fManager->progressRunning());
    EXPECT_EQ(fManager->currentDialog(), nullptr);
    EXPECT_TRUE(cmd.isFinished());
  }
}

}  // namespace
}  // namespace velm_threaded_progress_cmd_tests
