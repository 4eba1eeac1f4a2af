#pragma once
// A shown window that records the presses reaching it, for checking which widget a click
// through the window system lands on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMouseEvent>
#include <QSignalSpy>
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

// A button of the window: while disabled, a click on it reaches the window and clicks nothing;
// enabled again, the button takes the click.
inline void ExpectClicksPassThroughWhileDisabled(QAbstractButton* button, PressRecordingWindow& window) {
  QSignalSpy clicked(button, &QAbstractButton::clicked);
  button->setEnabled(false);
  EXPECT_TRUE(button->testAttribute(Qt::WA_TransparentForMouseEvents));
  window.ClickThroughWindow(button);
  EXPECT_EQ(window.presses, 1);
  EXPECT_EQ(clicked.count(), 0);

  button->setEnabled(true);
  EXPECT_FALSE(button->testAttribute(Qt::WA_TransparentForMouseEvents));
  window.ClickThroughWindow(button);
  EXPECT_EQ(window.presses, 1);
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace VelmWidgetsTest
