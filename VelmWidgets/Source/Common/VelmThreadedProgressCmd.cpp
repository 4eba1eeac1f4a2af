#include "VelmThreadedProgressCmd.h"

#include <QEventLoop>
#include <QTimer>

#include "VelmCore/VelmErrorStatus.h"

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
  // still takes its events while it waits, user input aside, so that a termination or a stop
  // meant for the worker reaches it. No loop runs once the application is quitting.
  if (isRunning()) waiting.exec(QEventLoop::ExcludeUserInputEvents);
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
