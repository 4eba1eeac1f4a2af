#pragma once
// Runs one function on a worker thread while the GUI thread shows the progress manager's
// modal dialog, and hands the function's result back as if the call had been synchronous.
// The function gets the manager's progress object for its stages and learns of a cancel as
// 1007. One object serves one execute(); build it on the stack, without a parent.
//
// Threads: execute runs on the GUI thread; the worker starts from the first turn of the
// dialog's modal loop (at once when the run nests in another and no loop runs), so that a
// begin the function makes always nests in this run. Where no modal loop covers the wait (a
// nested run, or a dialog closed early) the GUI thread waits in a loop of its own, the
// user's input swallowed while no modal dialog shows but a window's close taken, woken by
// the worker's end; each begin
// is ended once (by the outermost run's worker, by execute for a nested one). fResult is
// written by the worker and read after it has been joined.
#include <QString>
#include <QThread>

#include <functional>

#include "KestoProgressMgr.h"

class VELM_EXPORT VelmThreadedProgressCmd : public QThread {
 public:
  typedef std::function<int(__VelmProgress*)> Function;

  VelmThreadedProgressCmd() = default;
  ~VelmThreadedProgressCmd() override;

  // GUI thread only. Returns after the worker has finished, with the function's result
  // (1007 included), or 1002 at once, the function not run, when no thread can be made;
  // indeterminate shows a busy bar with the title as its text.
  int execute(const QString& title, bool indeterminate, Function function, QWidget* parent);

  // Whether the dialog's Cancel button is enabled; off unless set before execute().
  void setCancelEnabled(bool enabled) { fCancelEnabled = enabled; }
  bool cancelEnabled() const { return fCancelEnabled; }
  int result() const { return fResult; }

 protected:
  void run() override;

 private:
  // Starts the worker; when no thread can be made, ends the run with 1002 instead.
  void startWorker();

  int fResult = 0;
  Function fFunction;
  KestoProgressToken fToken = 0;
  bool fCancelEnabled = false;
};
