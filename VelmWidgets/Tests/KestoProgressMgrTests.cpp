// The progress manager: tokens and nesting, queued updates from real worker threads, the show
// delay, throttling, cancel reaching the worker as 1007, ends from either thread, fake modality.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <CoreFoundation/CFRef.h>
#include "ProgressTestSupport.h"
#include "VelmCore/VelmProgress.h"

namespace {

using namespace VelmWidgetsTest;
using std::chrono::milliseconds;

class KestoProgressMgrTest : public ::testing::Test, public ProgressFixtureBase {
 protected:
  void SetUp() override {
    MakeWindow();
    // Every message the GUI thread receives, in order.
    QObject::connect(fManager, &KestoProgressMgr::progressUpdate, &fContext,
                     [this](const KestoProgressMsg& msg) { fMessages.push_back(msg); });
  }
  void TearDown() override {
    if (fWorker) {
      EXPECT_TRUE(fWorker->wait(QDeadlineTimer(20000)));
    }
    fWorker.reset();
    DropWindow();
    EXPECT_EQ(KestoProgressMgr::sInstance, nullptr);  // gone with its window
  }

  // Runs body on a new thread with the manager's current progress object (retained).
  template <typename Body>
  void StartWorker(Body body) {
    __VelmProgress* progress = fManager->currentProgress();
    if (progress != nullptr) VelmProgressRetain(progress);
    fWorker.reset(QThread::create([progress, body]() {
      body(progress);
      if (progress != nullptr) VelmProgressRelease(progress);
    }));
    fWorker->start();
  }

  int CountMessages(int command) const {
    int count = 0;
    for (const KestoProgressMsg& msg : fMessages) count += msg.fCommand == command ? 1 : 0;
    return count;
  }

  QObject fContext;
  std::vector<KestoProgressMsg> fMessages;
  std::unique_ptr<QThread> fWorker;
};

CFRef<CFStringRef> Str(const char* text) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
}

TEST_F(KestoProgressMgrTest, OnlyTheOutermostBeginMakesTheDialogAndHandsOutAToken) {
  EXPECT_EQ(fManager->parent(), fWindow.get());
  EXPECT_FALSE(fManager->progressRunning());
  int outer = -1, inner = -1;
  EXPECT_EQ(fManager->beginProgress(nullptr, outer), 0);
  EXPECT_GE(outer, 1);
  KestoProgressBaseDlg* dialog = fManager->currentDialog();
  __VelmProgress* progress = fManager->currentProgress();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(progress, nullptr);
  EXPECT_DOUBLE_EQ(dialog->windowOpacity(), 0.0);
  EXPECT_FALSE(dialog->isVisible());

  EXPECT_EQ(fManager->beginProgress(nullptr, inner), 0);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(fManager->currentDialog(), dialog);
  EXPECT_EQ(fManager->runProgress(inner), 0);  // nested: returns at once
  EXPECT_TRUE(fManager->progressRunning());

  fManager->endProgress(inner);  // GUI thread: at once; only counts
  EXPECT_EQ(fManager->currentDialog(), dialog);
  EXPECT_TRUE(fManager->progressRunning());
  fManager->endProgress(outer);
  EXPECT_EQ(fManager->currentDialog(), nullptr);
  EXPECT_EQ(fManager->currentProgress(), nullptr);
  EXPECT_FALSE(fManager->progressRunning());

  // An unbalanced end leaves the count at 0; the next begin gets the next token.
  fManager->endProgress();
  EXPECT_FALSE(fManager->progressRunning());
  int next = -1;
  fManager->beginProgress(nullptr, next);
  EXPECT_EQ(next, outer + 1);
  fManager->endProgressNow();
}

TEST_F(KestoProgressMgrTest, ShortWorkEndsTheModalLoopWithoutEverShowingTheDialog) {
  fManager->setTitle("Importing");
  int token = 0;
  // The throttle's window opens inside beginProgress. Each update is timed with a clock
  // started before that (ahead of the manager's) and one started after it (behind), so what
  // the manager must drop and what it may pass is known however slow this process runs.
  QElapsedTimer ahead;
  ahead.start();
  fManager->beginProgress(fWindow.get(), token);
  QElapsedTimer behind;
  behind.start();
  struct Span {
    qint64 from;  // the manager's clock read at least this ...
    qint64 to;    // ... and at most this when it took the update
  };
  std::vector<Span> updates;
  // The work begins once the modal loop runs, however long the GUI thread takes to get there.
  std::atomic<bool> looping{false};
  StartWorker([this, token, &ahead, &behind, &updates, &looping](__VelmProgress* progress) {
    QDeadlineTimer limit(20000);
    while (!looping.load() && !limit.hasExpired()) std::this_thread::sleep_for(milliseconds(1));
    VelmProgressDoProgressBeginStage(progress, 0, Str("Reading").get(), 10);
    for (int i = 1; i <= 10; ++i) {
      const qint64 from = behind.elapsed();
      VelmProgressDoProgressUpdateStage(progress, i);
      updates.push_back({from, ahead.elapsed()});
      std::this_thread::sleep_for(milliseconds(20));
    }
    VelmProgressSetTitle(progress, Str("Own title").get());
    VelmProgressDoProgressBeginStage(progress, 1, Str("Writing").get(), 3);
    VelmProgressDoProgressEndStage(progress);
    fManager->endProgress(token);
  });
  DialogSampler sampler(fManager);
  QTimer::singleShot(0, &fContext, [&sampler, &looping]() {
    sampler.Sample();  // the hidden dialog, seen from within the loop
    looping = true;
  });
  ModalWatchdog watchdog(fManager, 20000);
  EXPECT_EQ(fManager->runProgress(token), QDialog::Accepted);
  ASSERT_TRUE(fWorker->wait(QDeadlineTimer(20000)));
  EXPECT_FALSE(watchdog.fired);
  EXPECT_TRUE(sampler.samples.sawDialog);
  EXPECT_DOUBLE_EQ(sampler.samples.maxOpacity, 0.0);
  EXPECT_EQ(fManager->currentDialog(), nullptr);
  EXPECT_FALSE(fManager->progressRunning());

  // Both stage beginnings and the end arrived, in order, with the titles of their time.
  ASSERT_GE(fMessages.size(), 3u);
  EXPECT_EQ(fMessages.front().fCommand, kVelmProgressCmdBeginStage);
  EXPECT_EQ(fMessages.front().fTitle, "Importing");
  EXPECT_EQ(fMessages.front().fStageName, "Reading");
  EXPECT_EQ(fMessages.front().fStageCount, 10);
  const KestoProgressMsg& second = fMessages[fMessages.size() - 2];
  EXPECT_EQ(second.fCommand, kVelmProgressCmdBeginStage);
  EXPECT_EQ(second.fTitle, "Own title");
  EXPECT_EQ(second.fStageName, "Writing");
  EXPECT_EQ(fMessages.back().fCommand, kVelmProgressCmdEndStage);
  // Updates within the first 500 ms are dropped for the normal type: none passes when all
  // came within them (the usual case), and one at least when one came surely after them.
  ASSERT_EQ(updates.size(), 10u);
  int mayPass = 0;
  bool mustPass = false;
  for (const Span& span : updates) {
    mayPass += span.to > 500 ? 1 : 0;
    mustPass = mustPass || span.from > 500;
  }
  EXPECT_LE(CountMessages(kVelmProgressCmdUpdateStage), mayPass);
  EXPECT_GE(CountMessages(kVelmProgressCmdUpdateStage), mustPass ? 1 : 0);
}

struct ShowCase {
  const char* name;
  bool sendUpdates;  // false: only the show timer makes the dialog opaque
};

class KestoProgressMgrShowTest : public KestoProgressMgrTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(KestoProgressMgrShowTest, LongWorkShowsTheDialogAfterTheDelay) {
  int token = 0;
  fManager->setTitle("Exporting");
  // The manager times its delay from beginProgress: the sampler's clock starts before it, so
  // that it reads at least the manager's time however long the worker takes to start.
  DialogSampler sampler(fManager);
  fManager->beginProgress(fWindow.get(), token);
  const bool updates = GetParam().sendUpdates;
  // The show timer starts in runProgress, after the worker: the work ends only once the
  // dialog has been seen opaque, however late the GUI thread gets there.
  std::atomic<bool> seenOpaque{false};
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&sampler, &seenOpaque]() {
    if (sampler.samples.firstOpaqueMs >= 0) seenOpaque = true;
  });
  watch.start(10);
  StartWorker([this, token, updates, &seenOpaque](__VelmProgress* progress) {
    VelmProgressDoProgressBeginStage(progress, 0, Str("Frames").get(), 40);
    for (int i = 1; i <= 28; ++i) {
      std::this_thread::sleep_for(milliseconds(100));
      if (updates) VelmProgressDoProgressUpdateStage(progress, i);
    }
    QDeadlineTimer limit(20000);  // the watchdog's
    while (!seenOpaque.load() && !limit.hasExpired()) std::this_thread::sleep_for(milliseconds(10));
    fManager->endProgress(token);
  });
  ModalWatchdog watchdog(fManager, 20000);
  fManager->runProgress(token);
  ASSERT_TRUE(fWorker->wait(QDeadlineTimer(30000)));  // it reads seenOpaque
  EXPECT_FALSE(watchdog.fired);
  const DialogSamples& s = sampler.samples;
  ASSERT_GE(s.firstOpaqueMs, 0) << "the dialog never became opaque";
  EXPECT_GE(s.firstOpaqueMs, 1990);
  EXPECT_TRUE(s.visibleWhenOpaque);
  EXPECT_EQ(s.operationText, "Exporting");
  EXPECT_EQ(s.stageText, "Frames");
  EXPECT_EQ(s.barMaximum, 39);
  EXPECT_GT(DistinctColourCount(s.operationImage), 1);  // the title is drawn
  if (updates) {
    EXPECT_GE(CountMessages(kVelmProgressCmdUpdateStage), 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Show, KestoProgressMgrShowTest,
                         ::testing::Values(ShowCase{"updates", true}, ShowCase{"timer", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KestoProgressMgrTest, CancelReachesTheWorkerAs1007) {
  int token = 0;
  fManager->beginProgress(fWindow.get(), token);
  std::atomic<int> firstCancelledCall{-1};
  std::atomic<bool> allLaterCancelled{true};
  StartWorker([&, token](__VelmProgress* progress) {
    VelmProgressDoProgressBeginStage(progress, 0, Str("Uploading").get(), 1000);
    for (int i = 1; i < 1000; ++i) {  // at most 10 s
      if (VelmProgressDoProgressUpdateStage(progress, i) == 1007) {
        firstCancelledCall = i;
        break;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    for (int i = 0; i < 3; ++i) {
      if (VelmProgressDoProgressUpdateStage(progress, 1) != 1007) allLaterCancelled = false;
      if (VelmProgressDoProgressEndStage(progress) != 1007) allLaterCancelled = false;
    }
    fManager->endProgress(token);
  });
  ClickCancelAfter(fManager, 300, &fContext);
  ModalWatchdog watchdog(fManager, 20000);
  fManager->runProgress(token);
  EXPECT_FALSE(watchdog.fired);
  ASSERT_TRUE(fWorker->wait(QDeadlineTimer(20000)));
  EXPECT_GT(firstCancelledCall.load(), 0);
  EXPECT_TRUE(allLaterCancelled.load());
  EXPECT_FALSE(fManager->canceled());  // cleared at the end of the run
}

struct ThrottleCase {
  const char* name;
  KestoProgressType type;
};

class KestoProgressMgrThrottleTest : public KestoProgressMgrTest,
                                     public ::testing::WithParamInterface<ThrottleCase> {};

TEST_P(KestoProgressMgrThrottleTest, UpdatesAreThrottledByType) {
  constexpr int kUpdates = 80;
  int token = 0;
  fManager->beginProgress(fWindow.get(), token, GetParam().type);
  std::atomic<qint64> elapsedMs{0};
  StartWorker([&, token](__VelmProgress* progress) {
    QElapsedTimer clock;
    clock.start();
    VelmProgressDoProgressBeginStage(progress, 0, Str("Tiles").get(), kUpdates);
    for (int i = 1; i <= kUpdates; ++i) {
      std::this_thread::sleep_for(milliseconds(12));
      VelmProgressDoProgressUpdateStage(progress, i);
    }
    VelmProgressDoProgressEndStage(progress);
    elapsedMs = clock.elapsed();
    fManager->endProgress(token);
  });
  ModalWatchdog watchdog(fManager, 20000);
  fManager->runProgress(token);
  EXPECT_FALSE(watchdog.fired);
  ASSERT_TRUE(fWorker->wait(QDeadlineTimer(20000)));
  const int updates = CountMessages(kVelmProgressCmdUpdateStage);
  EXPECT_EQ(CountMessages(kVelmProgressCmdBeginStage), 1);  // never throttled
  EXPECT_EQ(CountMessages(kVelmProgressCmdEndStage), 1);
  switch (GetParam().type) {
    case KestoProgressTypeNormal:
      EXPECT_GE(updates, 1);
      EXPECT_LE(updates, elapsedMs / 500 + 1);
      break;
    case KestoProgressTypeResponsive:
      EXPECT_GE(updates, 1);
      EXPECT_LE(updates, elapsedMs / 10 + 1);
      EXPECT_LT(updates, kUpdates + 1);
      EXPECT_GT(updates, int(elapsedMs / 500) + 1);
      break;
    case KestoProgressTypeUnthrottled:
      EXPECT_EQ(updates, kUpdates);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Types, KestoProgressMgrThrottleTest,
                         ::testing::Values(ThrottleCase{"Normal", KestoProgressTypeNormal},
                                           ThrottleCase{"Responsive", KestoProgressTypeResponsive},
                                           ThrottleCase{"Unthrottled", KestoProgressTypeUnthrottled}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KestoProgressMgrTest, EndFromAWorkerIsQueuedToTheGuiThread) {
  int token = 0;
  fManager->beginProgress(nullptr, token);
  StartWorker([this, token](__VelmProgress*) { fManager->endProgress(token); });
  ASSERT_TRUE(fWorker->wait(QDeadlineTimer(20000)));
  EXPECT_NE(fManager->currentDialog(), nullptr);  // not yet: the end waits in the queue
  EXPECT_TRUE(fManager->progressRunning());
  QCoreApplication::processEvents();
  EXPECT_EQ(fManager->currentDialog(), nullptr);
  EXPECT_FALSE(fManager->progressRunning());
}

TEST_F(KestoProgressMgrTest, StageCallsWorkOnTheCurrentObjectOrAnswerZero) {
  EXPECT_EQ(fManager->beginStage(0, Str("x").get(), 3), 0);
  EXPECT_EQ(fManager->updateStage(1), 0);
  EXPECT_EQ(fManager->updateStageAndName(1, Str("y").get()), 0);
  EXPECT_EQ(fManager->endStage(), 0);

  fManager->beginProgress(nullptr, KestoProgressTypeUnthrottled);
  __VelmProgress* progress = fManager->currentProgress();
  EXPECT_EQ(fManager->beginStage(2, Str("Scanning").get(), 5), 0);
  EXPECT_EQ(VelmProgressGetStage(progress), 2);
  EXPECT_EQ(fManager->updateStageAndName(4, Str("Renamed").get()), 0);
  EXPECT_EQ(VelmProgressGetStageValue(progress), 4);
  // On the GUI thread the messages arrive directly.
  ASSERT_EQ(fMessages.size(), 2u);
  EXPECT_EQ(fMessages[1].fStageName, "Renamed");
  EXPECT_EQ(fMessages[1].fStageValue, 4);
  auto* dialog = qobject_cast<KestoProgress*>(fManager->currentDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>("labelStage")->text(), "Renamed");
  EXPECT_EQ(dialog->findChild<QProgressBar*>("progressBar")->value(), 4);
  VelmProgressSetCancel(progress, true);
  EXPECT_EQ(fManager->updateStage(5), 1007);
  EXPECT_EQ(fManager->endStage(), 1007);
  fManager->endProgress();
}

TEST_F(KestoProgressMgrTest, FakeModalitySwallowsInputAndCancelKeysCancel) {
  QWidget target;
  int presses = 0, releases = 0;
  struct Counter : QObject {
    int* presses;
    int* releases;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++*presses;
      if (e->type() == QEvent::MouseButtonRelease) ++*releases;
      return false;
    }
  } counter;
  counter.presses = &presses;
  counter.releases = &releases;
  target.installEventFilter(&counter);
  auto click = [&target]() {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    QApplication::sendEvent(&target, &release);
  };

  fManager->setCancelKeys({Qt::Key_Period});
  fManager->beginProgress(nullptr);
  __VelmProgress* progress = fManager->currentProgress();
  fManager->setFakeModal(true);
  click();
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(releases, 1);
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(&target, &other);
  EXPECT_FALSE(VelmProgressGetCancel(progress));
  QKeyEvent cancelKey(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier);
  QApplication::sendEvent(&target, &cancelKey);
  EXPECT_TRUE(VelmProgressGetCancel(progress));
  EXPECT_TRUE(fManager->canceled());

  fManager->setFakeModal(false);
  click();
  EXPECT_EQ(presses, 1);
  fManager->endProgress();
  fManager->setCancelKeys({});
}

// While the dialog holds the window's input, a shortcut of an action that dialogs carry
// acts, as the window system delivers the key to the focused window; the window's other
// shortcuts stay held off.
TEST_F(KestoProgressMgrTest, TheShortcutOfACarriedActionActsWhileTheDialogRuns) {
  fWindow->show();
  QAction quit(QStringLiteral("Quit"), fWindow.get());
  quit.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QAction save(QStringLiteral("Save"), fWindow.get());
  save.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  fWindow->addAction(&quit);
  fWindow->addAction(&save);
  int quits = 0;
  int saves = 0;
  QObject::connect(&save, &QAction::triggered, [&saves]() { ++saves; });
  QObject::connect(&quit, &QAction::triggered, [this, &quits]() {
    ++quits;
    fManager->endProgress();
  });
  fManager->setDialogActions({&quit});
  int token = 0;
  fManager->beginProgress(fWindow.get(), token);
  // Once the dialog has the focus, each key as the platform delivers it to the focused window.
  QTimer keys;
  keys.setInterval(10);
  QObject::connect(&keys, &QTimer::timeout, [this, &keys]() {
    KestoProgressBaseDlg* dialog = fManager->currentDialog();
    QWindow* focus = QGuiApplication::focusWindow();
    if (!dialog || !focus || focus != dialog->windowHandle()) return;
    keys.stop();
    for (const int key : {Qt::Key_S, Qt::Key_Q}) {
      for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        qt_handleKeyEvent(focus, type, key, Qt::ControlModifier);
    }
  });
  keys.start();
  ModalWatchdog watchdog(fManager, 20000);
  fManager->runProgress(token);
  EXPECT_FALSE(watchdog.fired) << "the carried shortcut did not end the run";
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(saves, 0);
  if (watchdog.fired) fManager->endProgress();

  // A carried action that is gone is not handed to the next dialog.
  {
    QAction gone(QStringLiteral("Gone"), fWindow.get());
    fManager->setDialogActions({&quit, &gone});
  }
  fManager->beginProgress(fWindow.get());
  ASSERT_NE(fManager->currentDialog(), nullptr);
  EXPECT_EQ(fManager->currentDialog()->actions(), QList<QAction*>{&quit});
  fManager->endProgress();
  fManager->setDialogActions({});
}

TEST_F(KestoProgressMgrTest, TheManagerGoesWithItsWindowAndAnotherIsMadeForTheNext) {
  KestoProgressMgr* first = fManager;
  fWindow.reset();
  EXPECT_EQ(KestoProgressMgr::sInstance, nullptr);
  fWindow = std::make_unique<KestoMainWindow>();
  fManager = KestoProgressMgr::sharedInstance();
  EXPECT_EQ(fManager->parent(), fWindow.get());
  EXPECT_EQ(KestoProgressMgr::sharedInstance(), fManager);
  (void)first;
}

}  // namespace
