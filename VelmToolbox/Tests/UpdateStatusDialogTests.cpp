// The status message: text, OK, geometry, and a tool tip shown only while Alt (Option) is
// held.
#include "AutoUpdate/UpdateStatusDialog.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "ToolboxTestApp.h"

namespace {

TEST(UpdateStatusDialog, MessageButtonAndGeometry) {
  VelmToolboxTest::App();
  UpdateStatusDialog dialog(QStringLiteral("Your Velm Lumatrix 2024.1 is Up-to-Date!"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Update Status"));
  QLabel* message = dialog.findChild<QLabel*>("mMessasge");
  QPushButton* ok = dialog.findChild<QPushButton*>("mOKButton");
  ASSERT_TRUE(message && ok);
  EXPECT_EQ(message->text(), QStringLiteral("Your Velm Lumatrix 2024.1 is Up-to-Date!"));
  EXPECT_EQ(ok->text(), QStringLiteral("OK"));
  EXPECT_TRUE(message->wordWrap());
  EXPECT_EQ(message->alignment(), Qt::AlignLeft | Qt::AlignTop);

  dialog.show();
  EXPECT_EQ(message->width(), 368);
  EXPECT_EQ(dialog.findChild<QLabel*>("mLogoImage")->size(), QSize(80, 80));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_GT(ok->x(), message->x() + 368 / 2);  // OK sits on the right
  ok->click();
  EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

// Sends a tool-tip request to the dialog; whether the event was taken.
bool AskForToolTip(UpdateStatusDialog& dialog) {
  QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), dialog.mapToGlobal(QPoint(10, 10)));
  return QApplication::sendEvent(&dialog, &help);
}

TEST(UpdateStatusDialog, ToolTipOnlyWhileAltIsHeld) {
  VelmToolboxTest::App();
  UpdateStatusDialog dialog(QStringLiteral("Failed. Please try again later."));
  dialog.setToolTip(QStringLiteral("https://127.0.0.1/app-manager"));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

  QToolTip::hideText();
  EXPECT_TRUE(AskForToolTip(dialog));
  EXPECT_FALSE(QToolTip::isVisible());

  QTest::keyPress(&dialog, Qt::Key_Alt, Qt::AltModifier);
  ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
  EXPECT_TRUE(AskForToolTip(dialog));
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("https://127.0.0.1/app-manager"));

  // Without a tool tip nothing shows, Alt or not; a shown one is hidden.
  dialog.setToolTip(QString());
  EXPECT_TRUE(AskForToolTip(dialog));
  EXPECT_TRUE(VelmToolboxTest::WaitFor([] { return !QToolTip::isVisible(); }));
  QTest::keyRelease(&dialog, Qt::Key_Alt, Qt::NoModifier);
  EXPECT_FALSE(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
}

}  // namespace
