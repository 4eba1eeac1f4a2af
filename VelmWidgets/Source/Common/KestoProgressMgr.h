#pragma once
// Process-wide bridge between the core's progress objects and a modal progress dialog.
//
// Work runs on a worker thread and announces stages on the manager's progress object; the
// core calls back on that thread, and the callback only emits progressUpdate(), which reaches
// the GUI thread queued. The GUI thread sits in the dialog's modal loop (runProgress); the
// dialog stays invisible (opacity 0) for its first 2000 ms. Cancel sets the progress object's
// flag at once, and every later announcement answers 1007. Begins and ends nest: only the
// outermost pair makes and removes the dialog and the progress object.
#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QTimer>

#include <atomic>

#include "KestoProgressMsg.h"
#include "VelmCore/VelmProgress.h"

class KestoProgressBaseDlg;
class QAction;
class QWidget;

// Names one outermost begin (from 1); nested begins get 0.
typedef int KestoProgressToken;

enum KestoProgressType {
  KestoProgressTypeNormal = 0,       // updates at most every 500 ms
  KestoProgressTypeResponsive = 1,   // updates at most every 10 ms, events processed on each
  KestoProgressTypeUnthrottled = 2   // every update, painted at once
};

class VELM_EXPORT KestoProgressMgr : public QObject {
  Q_OBJECT

 public:
  // Made on the first call, which must come from the GUI thread, as a child of the active
  // main window of that moment; destroyed with that window, after which the next call makes
  // a new one.
  static KestoProgressMgr* sharedInstance();
  static KestoProgressMgr* sInstance;

  ~KestoProgressMgr() override;

  // Always 0. Only the outermost begin makes the dialog and the progress object and hands
  // out a token; nested begins only count.
  int beginProgress(QWidget* parent, int& token, KestoProgressType type = KestoProgressTypeNormal);
  int beginProgress(QWidget* parent, KestoProgressType type = KestoProgressTypeNormal);
  // The dialog's exec() result; 0 at once when nested or without a dialog. GUI thread.
  int runProgress(KestoProgressToken token);
  int runProgress();
  // A busy bar showing the text, then runProgress.
  int runProgressIndeterminate(const QString& text, KestoProgressToken token);
  int runProgressIndeterminate(const QString& text);
  // Ends one begin from any thread: at once on the manager's thread, else queued to it.
  void endProgress(KestoProgressToken token);
  void endProgress();
  // Ends one begin on the manager's thread; the dialog is parked and removed afterwards.
  void endProgressNow();

  // The core's stage calls on the current progress object: 0, or 1007 once cancelled.
  int beginStage(int stageIndex, CFStringRef stageName, int stageCount);
  int updateStage(int value);
  // 0 without a current progress object.
  int updateStageAndName(int value, CFStringRef stageName);
  int endStage();

  void setTitle(const QString& title);
  void setCancelEnabled(bool enabled);
  void setCancelVisible(bool visible);
  bool canceled() const;
  bool progressRunning() const;
  // Swallows input to every window while on; the cancel keys cancel.
  void setFakeModal(bool on);
  // Qt key codes that cancel, handed to every new dialog and to the fake-modal filter.
  void setCancelKeys(const QList<int>& keys);
  // Actions added to every new dialog: their shortcuts act while it shows (the user's quit).
  // One that is destroyed drops out.
  void setDialogActions(const QList<QAction*>& actions);
  QList<int> cancelKeys() const;
  // The progress object of the running outermost begin (owned by the manager), or null.
  __VelmProgress* currentProgress() const;
  // The dialog of the running outermost begin, or null.
  KestoProgressBaseDlg* currentDialog() const;
  void cleanupPreviousProgressDialog();

  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void progressUpdate(KestoProgressMsg msg);
  void endProgressSignal(KestoProgressToken token);
  void cleanupPreviousProgressDialogSignal();

 public slots:
  void progressSlot(const KestoProgressMsg& inMsg);
  void endProgressSlot(KestoProgressToken token);
  void showProgressIfNotShown();
  void cleanupPreviousProgressDialogSlot();

 private:
  explicit KestoProgressMgr(QObject* parent);

  static int progressCB(__VelmProgress* progress, VelmProgressCmdType command);
  int progress(__VelmProgress* progress, VelmProgressCmdType command);
  void updateProgressMessage(__VelmProgress* progress, KestoProgressMsg& msg);
  static void reactivateMainWindow(QWidget*& window);
  void cleanupPreviousLocked();
  int cancelResult() const;

  std::atomic<bool> fCanceled{false};
  QElapsedTimer fBeginTimer;
  QElapsedTimer fThrottleTimer;  // touched only by the announcing thread after the begin
  std::atomic<int> fThrottleInterval{500};
  int fShowDelay = 2000;
  QString fTitle;  // guarded by fMutex
  bool fDialogOwned = false;
  QWidget* fWindowToReactivate = nullptr;
  bool fShown = false;
  std::atomic<int> fProgressType{KestoProgressTypeNormal};
  QTimer fShowTimer;
  QList<int> fCancelKeys;
  QList<QPointer<QAction>> fDialogActions;  // guarded by fMutex; the actions live on the GUI thread
  int fTokenCounter = 0;
  KestoProgressBaseDlg* fCurrentDialog = nullptr;
  int fNestingCount = 0;
  __VelmProgress* fCurrentProgress = nullptr;
  QMetaObject::Connection fCancelConnection;
  KestoProgressBaseDlg* fPreviousDialog = nullptr;
  __VelmProgress* fPreviousProgress = nullptr;
  QWidget* fPreviousWindowToReactivate = nullptr;
  mutable QRecursiveMutex fMutex;
  int fRunDepth = 0;
};
