// The progress dialog: its form, the cancel rules, cancel keys, the busy bar and what it draws.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "KestoProgress.h"
#include "WidgetsTestApp.h"

namespace {

// The flags as set; Qt adds the system-menu hint to any window with a close button.
Qt::WindowFlags SetFlags(const QWidget& widget) { return widget.windowFlags() & ~Qt::WindowSystemMenuHint; }

// Each test calls VelmWidgetsTest::App() first, because every test here builds widgets.
class KestoProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmWidgetsTest::App(); }

  // Looks up a child by object name at any depth; the result is null if no child of type T has
  // that name, so callers assert before using it.
  template <typename T>
  static T* Child(const QWidget& dialog, const char* name) {
    return dialog.findChild<T*>(name);
  }
};

// Count of colours in a widget's rendering: 1 means nothing was drawn on the background.
int DistinctColours(QWidget* widget) {
  // grab() renders the widget into a pixmap, and every pixel is checked against the colours
  // already seen, so a plain background gives a count of 1.
  const QImage image = widget->grab().toImage();
  QList<QRgb> seen;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!seen.contains(image.pixel(x, y))) seen.append(image.pixel(x, y));
  return int(seen.size());
}

TEST_F(KestoProgressTest, FormHasItsNamesTextsFlagsAndLayout) {
  KestoProgress dialog(nullptr);
  EXPECT_EQ(dialog.objectName(), "KestoProgress");
  EXPECT_EQ(dialog.windowTitle(), "Progress");
  // The system-menu hint is masked off first, because Qt adds it by itself and an exact comparison
  // would otherwise fail.
  EXPECT_EQ(SetFlags(dialog), KestoProgressBaseDlg::DEFAULT_WINDOW_FLAGS);
  // The two flag sets are fixed as raw values, so any change to either constant shows up here and
  // not only through the dialog.
  EXPECT_EQ(int(KestoProgressBaseDlg::DEFAULT_WINDOW_FLAGS), 0x0A001003);
  EXPECT_EQ(int(KestoProgressBaseDlg::NO_TITLE_BAR_BUTTONS_WINDOW_FLAGS), 0x02001003);
  EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
  EXPECT_TRUE(dialog.isModal());
  EXPECT_FALSE(dialog.canceled());

  auto* operation = Child<QLabel>(dialog, "labelOperation");
  auto* bar = Child<QProgressBar>(dialog, "progressBar");
  auto* stage = Child<QLabel>(dialog, "labelStage");
  auto* cancel = Child<QPushButton>(dialog, "buttonCancel");
  ASSERT_TRUE(operation && bar && stage && cancel);
  EXPECT_EQ(operation->text(), "Loading...");
  EXPECT_TRUE(stage->text().isEmpty());
  EXPECT_EQ(cancel->text(), "Cancel");
  // A new dialog shows a full bar of 100 before any range or value is set.
  EXPECT_EQ(bar->value(), 100);

  dialog.show();
  // The events are processed so the layout has placed the children before their geometry is read.
  QApplication::processEvents();
  // Top to bottom: operation, bar, stage, then Cancel at the right margin.
  EXPECT_EQ(operation->x(), 12);
  EXPECT_EQ(operation->y(), 12);
  EXPECT_GE(operation->width(), 320);
  EXPECT_LT(operation->geometry().bottom(), bar->y());
  EXPECT_LT(bar->geometry().bottom(), stage->y());
  // The button's position is mapped into dialog coordinates, because its own geometry() is
  // relative to its parent widget, which need not be the dialog.
  const QRect cancelRect(cancel->mapTo(&dialog, QPoint(0, 0)), cancel->size());
  EXPECT_LT(stage->geometry().bottom(), cancelRect.top());
  // QRect::right() and bottom() are inclusive (x + width - 1), so subtracting 1 and then 12 checks
  // a 12-pixel right and bottom margin.
  EXPECT_EQ(cancelRect.right(), dialog.width() - 1 - 12);
  EXPECT_EQ(dialog.height() - 1 - 12, cancelRect.bottom());
  // The fixed-size layout fits the dialog to its content.
  EXPECT_EQ(dialog.size(), dialog.sizeHint());
}

// Each row gives a trace name, the two button settings applied, and whether cancelling is
// expected.
struct CancelCase {
  const char* name;
  bool visible;
  bool enabled;
  bool cancels;
};

// Of the four combinations, only a button that is both visible and enabled lets reject() or a
// click cancel.
TEST_F(KestoProgressTest, CancelOnlyWhenTheButtonIsVisibleAndEnabled) {
  const CancelCase cases[] = {
      {"visible enabled", true, true, true},
      {"visible disabled", true, false, false},
      {"hidden enabled", false, true, false},
      {"hidden disabled", false, false, false},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    KestoProgress dialog(nullptr);
    // Both settings are applied before show(), so the window flags chosen by setCancelVisible are
    // in effect when the window first appears.
    dialog.setCancelEnabled(c.enabled);
    dialog.setCancelVisible(c.visible);
    dialog.show();
    QApplication::processEvents();
    QSignalSpy spy(&dialog, &KestoProgressBaseDlg::progressCanceled);
    QTest::keyClick(&dialog, Qt::Key_Escape);  // Escape is no cancel key: dropped
    EXPECT_EQ(spy.count(), 0);
    dialog.reject();  // what the title bar's close button does
    EXPECT_EQ(dialog.canceled(), c.cancels);
    EXPECT_EQ(spy.count(), c.cancels ? 1 : 0);
    auto* cancel = dialog.findChild<QPushButton*>("buttonCancel");
    // Only a visible button is clicked; a click on a visible but disabled button adds nothing, so
    // that case stays at 0.
    if (c.visible) QTest::mouseClick(cancel, Qt::LeftButton);
    // In the one cancelling case, reject() and the click each emit, which gives 2 signals; the
    // flag staying set does not block the second one.
    EXPECT_EQ(spy.count(), c.cancels ? 2 : 0);
    // Cancelling never closes the dialog.
    EXPECT_TRUE(dialog.isVisible());
    // Hiding the cancel button also changes the flag set and removes the title bar's close button,
    // so the window offers no other way to cancel.
    EXPECT_EQ(SetFlags(dialog), c.visible ? KestoProgressBaseDlg::DEFAULT_WINDOW_FLAGS
                                              : KestoProgressBaseDlg::NO_TITLE_BAR_BUTTONS_WINDOW_FLAGS);
    EXPECT_EQ(bool(dialog.windowFlags() & Qt::WindowCloseButtonHint), c.visible);
  }
}

// Every press of a cancel key emits the signal again, even after the dialog is already cancelled;
// an empty key list turns cancel keys off.
TEST_F(KestoProgressTest, CancelKeysCancelOnEveryPressOtherKeysAreDropped) {
  KestoProgress dialog(nullptr);
  dialog.setCancelKeys({Qt::Key_Period, Qt::Key_Escape});
  dialog.show();
  QApplication::processEvents();
  QSignalSpy spy(&dialog, &KestoProgressBaseDlg::progressCanceled);
  QTest::keyClick(&dialog, Qt::Key_A);
  EXPECT_FALSE(dialog.canceled());
  QTest::keyClick(&dialog, Qt::Key_Period);
  EXPECT_TRUE(dialog.canceled());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  // Key_A is dropped; Period and Escape each emit once, so the count is 2 and the dialog stays
  // open.
  EXPECT_EQ(spy.count(), 2);
  EXPECT_TRUE(dialog.isVisible());
  dialog.setCancelKeys({});
  QTest::keyClick(&dialog, Qt::Key_Period);
  EXPECT_EQ(spy.count(), 2);
}

TEST_F(KestoProgressTest, ShortcutOverridesAreConsumed) {
  KestoProgress dialog(nullptr);
  // The event is marked ignored before it is sent, so finding it accepted afterwards shows the
  // dialog's handler accepted it; by Qt's rules, accepting a ShortcutOverride keeps the key from
  // acting as a shortcut.
  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
  override.ignore();
  EXPECT_TRUE(QApplication::sendEvent(&dialog, &override));
  EXPECT_TRUE(override.isAccepted());
}

// The shortcut of an enabled action the dialog carries is left to act; every other one is
// held off.
TEST_F(KestoProgressTest, OnlyTheShortcutsOfItsEnabledActionsPass) {
  KestoProgress dialog(nullptr);
  QAction quit(QStringLiteral("Quit"), &dialog);
  quit.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QAction off(QStringLiteral("Off"), &dialog);
  off.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  off.setEnabled(false);
  // The actions must be added to the dialog to count; a match needs the exact modifiers, so
  // Ctrl+Shift+Q does not pass as Ctrl+Q.
  dialog.addActions({&quit, &off});
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool passes;
  } cases[] = {
      {Qt::Key_Q, Qt::ControlModifier, true},
      {Qt::Key_Q, Qt::NoModifier, false},
      {Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, false},
      {Qt::Key_S, Qt::ControlModifier, false},
      {Qt::Key_W, Qt::ControlModifier, false},  // its action is disabled
  };
  // An accepted override means the shortcut is held off, and one left ignored means it may act, so
  // the expected acceptance is the opposite of passes.
  for (const auto& c : cases) {
    QKeyEvent override(QEvent::ShortcutOverride, c.key, c.modifiers);
    override.ignore();
    QApplication::sendEvent(&dialog, &override);
    // On failure, the key and modifier values are printed to show which case broke.
    EXPECT_EQ(override.isAccepted(), !c.passes) << c.key << " " << c.modifiers.toInt();
  }
}

TEST_F(KestoProgressTest, TextsRangeAndValueReachTheForm) {
  KestoProgress dialog(nullptr);
  auto* bar = dialog.findChild<QProgressBar*>("progressBar");
  dialog.setOperationText("Copying files");
  dialog.setStageText("photo.jpg");
  // A range of 0 to 9 with value 4 sits away from every default, so each field shows that the call
  // reached the form.
  dialog.setRange(0, 9);
  dialog.setValue(4);
  EXPECT_EQ(dialog.findChild<QLabel*>("labelOperation")->text(), "Copying files");
  EXPECT_EQ(dialog.findChild<QLabel*>("labelStage")->text(), "photo.jpg");
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 9);
  EXPECT_EQ(bar->value(), 4);
  dialog.setCancelEnabled(false);
  EXPECT_FALSE(dialog.findChild<QPushButton*>("buttonCancel")->isEnabled());
  // startProgress and endProgress leave the dialog as it is.
  dialog.startProgress();
  dialog.endProgress();
  // The dialog was never shown, and startProgress/endProgress do not show it; the value set
  // earlier is kept.
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(bar->value(), 4);
}

TEST_F(KestoProgressTest, RenderedStageTextAndBarFollowTheirValues) {
  KestoProgress dialog(nullptr);
  auto* stage = dialog.findChild<QLabel*>("labelStage");
  auto* bar = dialog.findChild<QProgressBar*>("progressBar");
  // The percentage text is hidden so that the bar's grabs differ only in how much of the bar is
  // filled.
  bar->setTextVisible(false);
  dialog.show();
  QApplication::processEvents();
  EXPECT_EQ(DistinctColours(stage), 1);  // empty stage text draws nothing
  dialog.setStageText("Stage one");
  // More than one colour shows that the label now draws the stage text.
  EXPECT_GT(DistinctColours(stage), 1);

  dialog.setRange(0, 100);
  dialog.setValue(0);
  const QImage empty = bar->grab().toImage();
  dialog.setValue(100);
  const QImage full = bar->grab().toImage();
  EXPECT_NE(empty, full);
  // Filled from the left: the left third changes between 0 and 100, and again at 50 only
  // there, not at the right end.
  dialog.setValue(50);
  const QImage half = bar->grab().toImage();
  // One row at mid-height is sampled at width/6 and 5·width/6; for a 300-pixel bar that is x = 50
  // and x = 250, inside the left and right thirds.
  const int y = half.height() / 2;
  EXPECT_EQ(half.pixel(half.width() / 6, y), full.pixel(full.width() / 6, y));
  EXPECT_EQ(half.pixel(half.width() * 5 / 6, y), empty.pixel(empty.width() * 5 / 6, y));
}

// Qt draws a bar whose minimum and maximum are both 0 as a busy indicator; the dialog passes 0 to
// 0 through unchanged.
TEST_F(KestoProgressTest, RangeOfZeroToZeroIsABusyBar) {
  KestoProgress dialog(nullptr);
  auto* bar = dialog.findChild<QProgressBar*>("progressBar");
  dialog.setRange(0, 0);
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 0);
  // Setting a real range afterwards leaves busy mode, and the value of 10 is kept.
  dialog.setRange(0, 10);
  dialog.setValue(10);
  EXPECT_EQ(bar->value(), 10);
}

}  // namespace
