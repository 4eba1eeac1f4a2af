/*
 * Runs one progress dialog at a time for the whole application through a single shared manager.
 * beginProgress creates a progress object whose callback, on any thread, turns begin-stage and
 * update-stage commands into messages emitted through progressUpdate. progressSlot applies those
 * messages to the dialog, which stays transparent until the show delay has passed. runProgress
 * executes the dialog modally, and endProgress tears the run down, directly on the manager's
 * thread and otherwise through a queued signal. Nested begin calls only count; fMutex guards the
 * shared state, and a cancel in the dialog flows back to the progress object.
 */
#include "KestoProgressMgr.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include "KestoMainWindow.h"
#include "KestoProgress.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmQtStringUtils.h"
#include "VelmQtSysInfo.h"
#include "VelmCore/VelmUtilsSystem.h"
#include "VelmWidgetUtils.h"

KestoProgressMgr* KestoProgressMgr::sInstance = nullptr;

namespace {

// Milliseconds before the dialog becomes visible; each end of a run resets fShowDelay to this.
constexpr int kShowDelayMs = 2000;
// Minimum milliseconds between forwarded update-stage messages for throttled runs; responsive runs
// use the shorter interval below.
constexpr int kThrottleNormalMs = 500;
constexpr int kThrottleResponsiveMs = 10;

// The token type travels through queued signals under its own name.
[[maybe_unused]] const int kTokenRegistered = qRegisterMetaType<KestoProgressToken>("KestoProgressToken");

// Input that the fake-modal filter swallows; mouse button releases pass.
bool IsSwallowedInput(QEvent::Type type) {
  // KeyPress is not listed because eventFilter checks it for cancel keys before swallowing it as
  // well.
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyRelease:
    case QEvent::Close:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
      return true;
    default:
      return false;
  }
}

// A parent other than the active main window gets the dialog as a child window and is
// reactivated at the end.
bool IsSecondaryParent(QWidget* parent) { return parent != nullptr && parent != KestoMainWindow::activeWindow(); }

}  // namespace

// Created on first use under a function-local mutex and parented to whichever main window is
// active at that moment.
KestoProgressMgr* KestoProgressMgr::sharedInstance() {
  static QBasicMutex creation;
  QMutexLocker locker(&creation);
  if (sInstance == nullptr) {
    auto* manager = new KestoProgressMgr(KestoMainWindow::activeWindow());
    // An automatic connection, so the slot is called directly on the manager's thread and queued
    // when a worker emits the signal.
    connect(manager, &KestoProgressMgr::progressUpdate, manager, &KestoProgressMgr::progressSlot);
    connect(manager, &KestoProgressMgr::endProgressSignal, manager, &KestoProgressMgr::endProgressSlot,
            Qt::QueuedConnection);
    connect(manager, &KestoProgressMgr::cleanupPreviousProgressDialogSignal, manager,
            &KestoProgressMgr::cleanupPreviousProgressDialogSlot, Qt::QueuedConnection);
    connect(&manager->fShowTimer, &QTimer::timeout, manager, &KestoProgressMgr::showProgressIfNotShown);
    sInstance = manager;
  }
  return sInstance;
}

KestoProgressMgr::KestoProgressMgr(QObject* parent) : QObject(parent) {
  // One shot per run: runProgress starts it, the end of a run stops it, and its timeout only makes
  // the dialog opaque.
  fShowTimer.setSingleShot(true);
  // A coarse timer may fire up to 5% early; the dialog must stay hidden for the whole delay.
  fShowTimer.setTimerType(Qt::PreciseTimer);
}

KestoProgressMgr::~KestoProgressMgr() {
  // Any parked previous dialog and progress object are released first.
  cleanupPreviousProgressDialog();
  // A run that never ended: its progress object is still ours.
  if (fCurrentProgress != nullptr) {
    // The callback is cleared before release, so a holder of the object cannot call back into this
    // destroyed manager.
    VelmProgressSetCB(fCurrentProgress, nullptr, nullptr);
    VelmProgressRelease(fCurrentProgress);
    fCurrentProgress = nullptr;
  }
  // The shared pointer is cleared only when it names this manager.
  if (sInstance == this) sInstance = nullptr;
}

// Only the outermost call sets up a run; a nested call just bumps fNestingCount and leaves the
// token at 0. Example: the first call sees 0, sets up the run and leaves the count at 1; a second
// call sees 1 and returns, leaving the count at 2. Every path returns 0.
int KestoProgressMgr::beginProgress(QWidget* parent, int& token, KestoProgressType type) {
  QMutexLocker locker(&fMutex);
  token = 0;
  if (fNestingCount++ >= 1) return 0;

  // Releases whatever an earlier endProgressNow parked before the new run replaces the current
  // members.
  cleanupPreviousLocked();
  fCurrentProgress = VelmProgressCreate();
  // The manager itself is the callback context, which progressCB reads back.
  VelmProgressSetCB(fCurrentProgress, &KestoProgressMgr::progressCB, this);

  // fBeginTimer measures the show delay, and fThrottleTimer spaces out update messages.
  fBeginTimer.start();
  fThrottleTimer.start();
  fShown = false;
  fCanceled = false;
  fProgressType = type;
  // An atomic increment, so each outermost run gets a new token.
  token = VelmUtilsAtomicIncrement32(&fTokenCounter);
  fThrottleInterval = type == KestoProgressTypeResponsive ? kThrottleResponsiveMs : kThrottleNormalMs;

  auto* dialog = new KestoProgress(parent);
  // On macOS a secondary parent gets the dialog attached as a native child window, and
  // endProgressSlot detaches it.
  if (VelmQtSysInfo::isMacPlatform() && IsSecondaryParent(parent))
    VelmWidgetUtils::objcAddChildWindowToWindow(parent->winId(), dialog->winId());
  fCurrentDialog = dialog;
  fDialogOwned = true;

  dialog->setCancelKeys(fCancelKeys);
  for (QAction* action : std::as_const(fDialogActions)) {
    if (action) dialog->addAction(action);
  }
  // Remembered so that the end of the run reactivates this window instead of the active main
  // window.
  if (IsSecondaryParent(parent)) fWindowToReactivate = parent;
  if (!fTitle.isEmpty()) dialog->setOperationText(fTitle);
  // Created fully transparent; progressSlot or the show timer raises its opacity once the delay
  // has passed.
  dialog->setWindowOpacity(0.0);
  dialog->setSizeGripEnabled(false);
  dialog->setCancelEnabled(true);

  // The connection is direct, so the cancel reaches the progress object inside setCanceled itself.
  // This lock can succeed because runProgress releases fMutex around exec. runProgress drops the
  // connection when exec returns.
  fCancelConnection = connect(
      dialog, &KestoProgressBaseDlg::progressCanceled, this,
      [this]() {
        QMutexLocker cancelLocker(&fMutex);
        if (fCurrentProgress != nullptr) VelmProgressSetCancel(fCurrentProgress, true);
      },
      Qt::DirectConnection);
  return 0;
}

int KestoProgressMgr::beginProgress(QWidget* parent, KestoProgressType type) {
  int token = 0;
  return beginProgress(parent, token, type);
}

// The context stored by beginProgress leads back to the manager; with no context the callback
// answers 0.
int KestoProgressMgr::progressCB(__VelmProgress* progress, VelmProgressCmdType command) {
  auto* manager = static_cast<KestoProgressMgr*>(VelmProgressGetContext(progress));
  return manager != nullptr ? manager->progress(progress, command) : 0;
}

int KestoProgressMgr::cancelResult() const { return fCanceled ? kVelmErrCancelled : kVelmNoErr; }

// Runs on whichever thread drives the progress object. A begin-stage command always produces a
// message. An update-stage command returns the cancel state without a message when no more than
// the throttle interval has passed since the last forwarded update, unless the run is unthrottled.
// Example: with 500 ms, an update at 300 ms returns early, while one at 600 ms restarts the timer
// and is sent. An end-stage command sends a message carrying only the command, and other commands
// send nothing.
int KestoProgressMgr::progress(__VelmProgress* progress, VelmProgressCmdType command) {
  KestoProgressMsg msg;
  msg.fCommand = command;
  switch (command) {
    case kVelmProgressCmdBeginStage:
      updateProgressMessage(progress, msg);
      break;
    case kVelmProgressCmdUpdateStage:
      if (fProgressType != KestoProgressTypeUnthrottled) {
        if (fThrottleTimer.elapsed() <= fThrottleInterval) return cancelResult();
        fThrottleTimer.start();
      }
      updateProgressMessage(progress, msg);
      break;
    case kVelmProgressCmdEndStage:
      break;
    default:
      return cancelResult();
  }
  // The flag is sampled before the emit, so the answer reflects the state from before progressSlot
  // refreshes it.
  const bool canceled = fCanceled;
  emit progressUpdate(msg);
  return canceled ? kVelmErrCancelled : kVelmNoErr;
}

void KestoProgressMgr::updateProgressMessage(__VelmProgress* progress, KestoProgressMsg& msg) {
  // A title set on the progress object wins; otherwise the manager's title is used, read under
  // fMutex because setTitle may write it from another thread.
  if (CFStringRef title = VelmProgressGetTitle(progress)) {
    msg.setTitle(VelmQtStringUtils::createQStringFromCFStringRef(title));
  } else {
    QMutexLocker locker(&fMutex);
    msg.setTitle(fTitle);
  }
  msg.setStageName(VelmProgressGetStageName(progress));
  msg.fStageCount = VelmProgressGetStageCount(progress);
  msg.fStageValue = VelmProgressGetStageValue(progress);
}

void KestoProgressMgr::progressSlot(const KestoProgressMsg& inMsg) {
  KestoProgressBaseDlg* dialog = currentDialog();
  if (dialog == nullptr) return;
  switch (inMsg.fCommand) {
    case kVelmProgressCmdBeginStage:
      dialog->setOperationText(inMsg.fTitle);
      dialog->setStageText(inMsg.fStageName);
      // A stage of N steps maps to the range 0 to N-1; for example, 10 steps give 0 to 9, starting
      // at 0.
      dialog->setRange(0, inMsg.fStageCount - 1);
      dialog->setValue(0);
      // Responsive runs pump events here so the dialog updates and handles input, Cancel included,
      // while the caller is busy.
      if (fProgressType == KestoProgressTypeResponsive) QCoreApplication::processEvents();
      break;
    case kVelmProgressCmdUpdateStage:
      // The first update after the delay shows the dialog and makes it opaque. The opacity check
      // leaves alone a dialog that the show timer already revealed.
      if (!fShown && fBeginTimer.elapsed() > fShowDelay && dialog->windowOpacity() == 0.0) {
        dialog->show();
        dialog->setWindowOpacity(1.0);
        fShown = true;
      }
      dialog->setOperationText(inMsg.fTitle);
      dialog->setStageText(inMsg.fStageName);
      dialog->setValue(inMsg.fStageValue);
      if (fProgressType == KestoProgressTypeUnthrottled) {
        // Unthrottled runs repaint synchronously instead of pumping events.
        dialog->repaint();
      } else if (fProgressType == KestoProgressTypeResponsive) {
        QCoreApplication::processEvents();
      }
      break;
    default:
      break;
  }
  // The dialog may have gone while events were processed.
  if (KestoProgressBaseDlg* current = currentDialog()) fCanceled = current->canceled();
}

// Only the outermost level runs the dialog; with nesting above 1 it returns 0 at once. fRunDepth
// keeps progressRunning true during exec, and fCanceled is cleared only when the last run returns.
int KestoProgressMgr::runProgress(KestoProgressToken) {
  QMutexLocker locker(&fMutex);
  if (fNestingCount > 1) return 0;
  fCanceled = false;
  ++fRunDepth;

  int result = 0;
  // Held in a QPointer because exec's event loop may delete the dialog, for example through the
  // deleteLater in endProgressSlot.
  if (QPointer<KestoProgressBaseDlg> dialog = fCurrentDialog) {
    // With a delay, the dialog is modal but invisible until the timer or progressSlot raises its
    // opacity; otherwise it is opaque from the start.
    if (fShowDelay > 0) {
      fShowTimer.start(fShowDelay);
      dialog->setWindowOpacity(0.0);
      dialog->setModal(true);
    } else {
      dialog->setWindowOpacity(1.0);
    }
    // fMutex is released for the whole of exec, because the cancel lambda, currentDialog and
    // endProgressSlot all lock it from within the nested loop.
    locker.unlock();
    result = dialog->exec();
    locker.relock();
  }

  // The cancel connection lasts one run; after this point a cancel no longer reaches the progress
  // object.
  if (fCancelConnection) disconnect(fCancelConnection);
  if (--fRunDepth == 0) fCanceled = false;
  return result;
}

int KestoProgressMgr::runProgress() { return runProgress(0); }

// Sets a busy bar (range 0, 0) with the given text and no stage text, then runs as runProgress;
// without a dialog it returns 0. The lock is dropped before runProgress because runProgress takes
// fMutex itself.
int KestoProgressMgr::runProgressIndeterminate(const QString& text, KestoProgressToken token) {
  {
    QMutexLocker locker(&fMutex);
    if (fCurrentDialog == nullptr) return 0;
    fCurrentDialog->setOperationText(text);
    fCurrentDialog->setRange(0, 0);
    fCurrentDialog->setStageText(QString());
  }
  return runProgress(token);
}

int KestoProgressMgr::runProgressIndeterminate(const QString& text) { return runProgressIndeterminate(text, 0); }

// The timer's target only raises opacity; exec is already showing the dialog, and fShown stays
// false.
void KestoProgressMgr::showProgressIfNotShown() {
  QMutexLocker locker(&fMutex);
  if (fCurrentDialog != nullptr) fCurrentDialog->setWindowOpacity(1.0);
}

// On the manager's thread the run ends at once; from another thread the queued signal defers the
// end to endProgressSlot on the manager's thread.
void KestoProgressMgr::endProgress(KestoProgressToken token) {
  if (QThread::currentThread() == thread()) {
    endProgressNow();
  } else {
    emit endProgressSignal(token);
  }
}

void KestoProgressMgr::endProgress() { endProgress(0); }

// Counts down like endProgressNow. Above 1 it only decrements, and at 0 or below it clamps to 0.
// At exactly 1 it accepts the dialog, which ends runProgress's exec, schedules deletion of an
// owned dialog, releases the progress object and resets the per-run settings.
void KestoProgressMgr::endProgressSlot(KestoProgressToken) {
  QMutexLocker locker(&fMutex);
  const int before = fNestingCount--;
  if (before > 1) return;
  if (before <= 0) {
    fNestingCount = 0;
    return;
  }
  if (KestoProgressBaseDlg* dialog = fCurrentDialog) {
    if (VelmQtSysInfo::isMacPlatform() && IsSecondaryParent(dialog->parentWidget()))
      VelmWidgetUtils::objcRemoveChildWindow(dialog->parentWidget()->winId(), dialog->winId());
    // Cleared before accept, so anything reached while accepting finds no current dialog.
    fCurrentDialog = nullptr;
    dialog->accept();
    if (fDialogOwned) {
      // deleteLater rather than delete, because the dialog's exec frame may still be on the stack
      // below this call.
      dialog->deleteLater();
      fDialogOwned = false;
    }
  }
  if (fCurrentProgress != nullptr) {
    VelmProgressSetCB(fCurrentProgress, nullptr, nullptr);
    VelmProgressRelease(fCurrentProgress);
    fCurrentProgress = nullptr;
  }
  fShowDelay = kShowDelayMs;
  fShowTimer.stop();
  fTitle.clear();
  fCanceled = false;
  reactivateMainWindow(fWindowToReactivate);
}

// The outermost end does not tear the dialog down in place. It parks the dialog, progress object
// and window in the previous slots and clears the current ones under the lock;
// cleanupPreviousProgressDialog then accepts, schedules deletion and releases them. Nested ends
// only decrement.
void KestoProgressMgr::endProgressNow() {
  {
    QMutexLocker locker(&fMutex);
    const int before = fNestingCount--;
    if (before <= 0) fNestingCount = 0;
    if (before == 1) {
      fPreviousDialog = fCurrentDialog;
      fPreviousProgress = fCurrentProgress;
      fPreviousWindowToReactivate = fWindowToReactivate;
      fCurrentDialog = nullptr;
      fCurrentProgress = nullptr;
      fWindowToReactivate = nullptr;
      fDialogOwned = false;
      fShowDelay = kShowDelayMs;
      fShowTimer.stop();
      fTitle.clear();
      fCanceled = false;
    }
  }
  cleanupPreviousProgressDialog();
}

void KestoProgressMgr::cleanupPreviousProgressDialog() { cleanupPreviousLocked(); }

void KestoProgressMgr::cleanupPreviousProgressDialogSlot() {
  QMutexLocker locker(&fMutex);
  cleanupPreviousLocked();
}

// Called with fMutex held from beginProgress and from the slot. Each slot is cleared before its
// object is released, so a second call does nothing for it.
void KestoProgressMgr::cleanupPreviousLocked() {
  if (KestoProgressBaseDlg* dialog = fPreviousDialog) {
    fPreviousDialog = nullptr;
    dialog->accept();
    dialog->deleteLater();
  }
  if (fPreviousProgress != nullptr) {
    // A worker may still hold the object; it must not call back into a parked run.
    VelmProgressSetCB(fPreviousProgress, nullptr, nullptr);
    VelmProgressRelease(fPreviousProgress);
    fPreviousProgress = nullptr;
  }
  reactivateMainWindow(fPreviousWindowToReactivate);
}

// Falls back to the active main window when none was remembered; the reference is cleared only
// when a target was found.
void KestoProgressMgr::reactivateMainWindow(QWidget*& window) {
  QWidget* target = window != nullptr ? window : KestoMainWindow::activeWindow();
  if (target == nullptr) return;
  VelmWidgetsActivateWindow(target);
  window = nullptr;
}

// currentProgress is read under fMutex, and the call reaches progressCB like any worker's call.
int KestoProgressMgr::beginStage(int stageIndex, CFStringRef stageName, int stageCount) {
  return VelmProgressDoProgressBeginStage(currentProgress(), stageIndex, stageName, stageCount);
}

int KestoProgressMgr::updateStage(int value) {
  return VelmProgressDoProgressUpdateStage(currentProgress(), value);
}

// Unlike the other stage calls, this one returns 0 without a run, before setting the name.
int KestoProgressMgr::updateStageAndName(int value, CFStringRef stageName) {
  __VelmProgress* progress = currentProgress();
  if (progress == nullptr) return 0;
  VelmProgressSetStageName(progress, stageName);
  return VelmProgressDoProgressUpdateStage(progress, value);
}

int KestoProgressMgr::endStage() { return VelmProgressDoProgressEndStage(currentProgress()); }

void KestoProgressMgr::setTitle(const QString& title) {
  QMutexLocker locker(&fMutex);
  fTitle = title;
}

// Acts only on an existing dialog; before beginProgress or after the end of a run it does nothing.
void KestoProgressMgr::setCancelEnabled(bool enabled) {
  QMutexLocker locker(&fMutex);
  if (fCurrentDialog != nullptr) fCurrentDialog->setCancelEnabled(enabled);
}

void KestoProgressMgr::setCancelVisible(bool visible) {
  QMutexLocker locker(&fMutex);
  // Only the concrete KestoProgress has setCancelVisible; other dialog types are left alone.
  if (auto* dialog = qobject_cast<KestoProgress*>(fCurrentDialog)) dialog->setCancelVisible(visible);
}

// Read without the lock; it holds the value that progressSlot or the fake-modal filter last
// stored.
bool KestoProgressMgr::canceled() const { return fCanceled; }

bool KestoProgressMgr::progressRunning() const {
  QMutexLocker locker(&fMutex);
  // True between an outermost begin and its end, and while any runProgress is inside exec.
  return fNestingCount != 0 || fRunDepth > 0;
}

void KestoProgressMgr::setFakeModal(bool on) {
  if (on) {
    // The filter is application-wide, so while it is on, events for every object pass through
    // eventFilter.
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

void KestoProgressMgr::setCancelKeys(const QList<int>& keys) {
  QMutexLocker locker(&fMutex);
  fCancelKeys = keys;
}

// The stored actions are added to the next dialog that beginProgress creates; a null entry is
// skipped there.
void KestoProgressMgr::setDialogActions(const QList<QAction*>& actions) {
  QMutexLocker locker(&fMutex);
  fDialogActions.clear();
  for (QAction* action : actions) fDialogActions.append(action);
}

QList<int> KestoProgressMgr::cancelKeys() const {
  QMutexLocker locker(&fMutex);
  return fCancelKeys;
}

__VelmProgress* KestoProgressMgr::currentProgress() const {
  QMutexLocker locker(&fMutex);
  return fCurrentProgress;
}

KestoProgressBaseDlg* KestoProgressMgr::currentDialog() const {
  QMutexLocker locker(&fMutex);
  return fCurrentDialog;
}

// Swallows mouse, hover, drag, close and key-release events for every object. Key presses are
// swallowed too, after a cancel key stops the show timer and cancels the run. Everything else
// passes.
bool KestoProgressMgr::eventFilter(QObject* watched, QEvent* event) {
  if (IsSwallowedInput(event->type())) return true;
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    QMutexLocker locker(&fMutex);
    if (fCancelKeys.contains(key)) {
      fShowTimer.stop();
      fCanceled = true;
      VelmProgressSetCancel(fCurrentProgress, true);
    }
    return true;
  }
  return QObject::eventFilter(watched, event);
}
