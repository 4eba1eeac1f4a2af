#include "VelmThreadedProgressCmd.h"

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
  start(QThread::InheritPriority);
  if (indeterminate) {
    manager->runProgressIndeterminate(title, fToken);
  } else {
    manager->runProgress(fToken);
  }
  manager->endProgress(fToken);
  wait();
  return fResult;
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
  manager->endProgress(fToken);
}
