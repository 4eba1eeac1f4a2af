#include "VelmThreadedProgressCmd.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include "VelmCore/VelmErrorStatus.h"

namespace {

// Swallows the user's input to every window while it is installed and no modal dialog shows:
// what a modal dialog would hold back. A modal dialog (the one a nested run waits under, a
// question a close asks) takes its input as Qt confines it. A window system's close is no
// input here: it still reaches its window (Qt's own ExcludeUserInputEvents would hold a close
// until the wait ends, and the window manager's close of a window a modal dialog blocks only
// the native filters ever see).
class InputSwallower : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    return isInput(event->type()) && QApplication::activeModalWidget() == nullptr;
  }

 private:
  static bool isInput(QEvent::Type type) {
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::NativeGesture:
      case QEvent::Gesture:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::DragLeave:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

VelmThreadedProgressCmd::~VelmThreadedProgressCmd() {
  // execute() joins the worker; this only guards an object destroyed without it.
  wait();
}

int VelmThreadedProgressCmd::execute(const QString& title, bool indeterminate, Function function, QWidget* parent) {
  fFunction = std::move(function);
  KestoProgressMgr* manager = KestoProgressMgr::sharedInstance();
  manager->setTitle(title);
  manager->beginProgress(parent, fToken, KestoProgressTypeNormal);
  manager->setCancelEnabled(fCancelEnabled);
  // Woken by the worker's end, connected before the worker can start.
  QEventLoop waiting;
  connect(this, &QThread::finished, &waiting, &QEventLoop::quit);
  // The worker starts from the first turn of the modal loop: runProgress has then taken this
  // run for the outermost one, and a begin the function makes can only nest in it.
  QTimer starter;
  starter.setSingleShot(true);
  connect(&starter, &QTimer::timeout, this, [this]() { startWorker(); });
  starter.start(0);
  if (indeterminate) {
    manager->runProgressIndeterminate(title, fToken);
  } else {
    manager->runProgress(fToken);
  }
  // No modal loop ran (this run nests in another one): the worker starts now.
  if (starter.isActive()) {
    starter.stop();
    startWorker();
  }
  // Past the modal loop (nested, or its dialog closed before the worker ended) the thread
  // still takes its events while it waits, user input aside, so that a termination, a stop
  // meant for the worker or the window system's close of a window reaches it. No loop runs
  // once the application is quitting.
  if (isRunning()) {
    InputSwallower swallower;
    qApp->installEventFilter(&swallower);
    waiting.exec();
    qApp->removeEventFilter(&swallower);
  }
  wait();
  // Each begin ends once: the outermost run's worker ended it (closing the dialog); a nested
  // run ends its count here, which leaves the run it nests in to its own end.
  if (fToken == 0) manager->endProgress(fToken);
  return fResult;
}

void VelmThreadedProgressCmd::startWorker() {
  start(QThread::InheritPriority);
  if (isRunning() || isFinished()) return;
  // No thread could be made: the function never runs, and the run ends as its worker would.
  fResult = VELM_TRAIL(kVelmErrOutOfMemory);
  if (fToken != 0) KestoProgressMgr::sharedInstance()->endProgress(fToken);
}

void VelmThreadedProgressCmd::run() {
  KestoProgressMgr* manager = KestoProgressMgr::sharedInstance();
  if (fFunction) {
    // Our own reference: the GUI thread releases the manager's at the end of the run.
    __VelmProgress* progress = manager->currentProgress();
    if (progress != nullptr) VelmProgressRetain(progress);
    fResult = fFunction(progress);
    if (progress != nullptr) VelmProgressRelease(progress);
  }
  if (fToken != 0) manager->endProgress(fToken);
}
