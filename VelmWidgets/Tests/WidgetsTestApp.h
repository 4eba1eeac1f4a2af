#pragma once
// One QApplication per test process, on the off-screen platform, made on first use.
#include <QApplication>

#include <cstdlib>

namespace VelmWidgetsTest {

inline QApplication* App() {
  static QApplication* const app = []() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "VelmWidgetsTests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return app;
}

}  // namespace VelmWidgetsTest
