// The upgrade offer: title and notes from the checker, Learn More accepts, Skip rejects,
// and the form's geometry.
#include "AutoUpdate/UpgradeDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "ToolboxTestApp.h"
#include "AutoUpdate/UpdateChecker.h"

namespace {

TEST(UpgradeDialog, TextsButtonsAndGeometry) {
  VelmToolboxTest::App();
  UpdateChecker checker;
  checker.setProductName(QStringLiteral("Velm Lumatrix"));
  // The installed version is older than the visible 2024.1 product, which is what makes the check
  // below report an upgrade.
  checker.setInstalledVersion(QStringLiteral("2023.4"));
  VelmAppMgrAPI::t_Product product;
  product.name = QStringLiteral("Velm Lumatrix 2024");
  product.version = QStringLiteral("2024.1");
  product.visible = true;
  product.releaseDate = QDate(2024, 1, 10);
  product.updateText = QStringLiteral("<p>All <b>new</b></p>");
  VelmAppMgrAPI::t_ProductsResponse response;
  response.products = {product};
  ASSERT_EQ(checker.checkProductUpdate(response), UpdateChecker::kUpgradeAvailable);

  UpgradeDialog dialog(checker);
  // The window title is the offered product's name.
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Velm Lumatrix 2024"));
  QTextEdit* edit = dialog.findChild<QTextEdit*>("mTextEdit");
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isReadOnly());
  // The update text is shown as rich text: the tags are rendered, and plain text without them
  // remains.
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("All new"));
  QPushButton* skip = dialog.findChild<QPushButton*>("mSkipButton");
  QPushButton* learnMore = dialog.findChild<QPushButton*>("mLearnMoreButton");
  ASSERT_TRUE(skip && learnMore);
  EXPECT_EQ(skip->text(), QStringLiteral("Skip"));
  EXPECT_EQ(learnMore->text(), QStringLiteral("Learn More"));
  EXPECT_TRUE(learnMore->isDefault());
  // The form has no `mTitle` label.
  EXPECT_EQ(dialog.findChild<QLabel*>("mTitle"), nullptr);

  dialog.show();
  QWidget* right = dialog.findChild<QWidget*>("mRightWidget");
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->size(), QSize(478, 460));
  EXPECT_EQ(dialog.findChild<QWidget*>("mLeftWidget")->size(), QSize(128, 460));
  EXPECT_EQ(right->y(), 12);
  // The height is the top offset 12, plus the 460 of the right panel, plus 8 below it: 480 in
  // total.
  EXPECT_EQ(dialog.height(), 12 + 460 + 8);
  learnMore->click();
  EXPECT_EQ(dialog.result(), int(QDialog::Accepted));

  // A checker that never ran gives the default title; Skip rejects and hides the dialog.
  UpdateChecker empty;
  UpgradeDialog plain(empty);
  EXPECT_EQ(plain.windowTitle(), QStringLiteral("Software Upgrade"));
  plain.show();
  plain.findChild<QPushButton*>("mSkipButton")->click();
  EXPECT_EQ(plain.result(), int(QDialog::Rejected));
  EXPECT_FALSE(plain.isVisible());
}

}  // namespace
