#pragma once
// One QApplication per test process, on the off-screen platform, made on first use; and a
// bounded wait for a condition while the event loop runs.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <functional>

namespace VelmToolboxTest {

inline QApplication* App() {
  static QApplication* const app = []() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "VelmToolboxTests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return app;
}

// Processes events until done() is true or timeoutMs has passed; done()'s last answer. The
// default only catches a hang: a sanitised build at a load of 20 on 2 cores is slow.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 120000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return done();
}

}  // namespace VelmToolboxTest
