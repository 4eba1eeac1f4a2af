#pragma once
// A shown window that records the presses reaching it, for checking which widget a click
// through the window system lands on.
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace VelmWidgetsTest {

class PressRecordingWindow : public QWidget {
 public:
  PressRecordingWindow() { resize(200, 100); }
  int presses = 0;

  // Shows the window and clicks at a point of `target` as the window system would.
  void ClickThroughWindow(QWidget* target) {
    if (!isVisible()) {
      show();
      (void)QTest::qWaitForWindowExposed(this);
    }
    const QPoint point = target->mapTo(this, target->rect().center());
    QTest::mouseClick(windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    event->accept();
  }
};

}  // namespace VelmWidgetsTest
