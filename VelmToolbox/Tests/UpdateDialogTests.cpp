// The update offer: texts filled from the checker, the install button of a background
// install, the learn-more button and link, release notes as HTML or Markdown, the result
// of each button, and the form's geometry.
#include "AutoUpdate/UpdateDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>

#include "ToolboxTestApp.h"
#include "AutoUpdate/UpdateChecker.h"
#include "UpdateDialogDriver.h"
#include "VelmWidgetUtils.h"

namespace {

// A checker holding an offer of "Velm Lumatrix" 2024.2 over the installed 2024.0.
void MakeOffer(UpdateChecker& checker, const QString& notes, const QString& link) {
  // The product's name differs from the checker's product name, so the tests can tell which of the
  // two each text comes from.
  checker.setProductName(QStringLiteral("Velm Lumatrix"));
  checker.setInstalledVersion(QStringLiteral("2024.0"));
  VelmAppMgrAPI::t_Product product;
  product.name = QStringLiteral("Velm Lumatrix Vantor");
  product.version = QStringLiteral("2024.2");
  product.visible = true;
  product.releaseDate = QDate(2024, 1, 10);
  product.updateText = notes;
  product.productUrl = link;
  VelmAppMgrAPI::t_ProductsResponse response;
  response.products = {product};
  // A fatal failure here ends only this helper, so a test goes on with a checker that holds no
  // offer.
  ASSERT_EQ(checker.checkProductUpdate(response), UpdateChecker::kUpdateAvailable);
}

// Uses EXPECT, not ASSERT, so a missing child is reported by name but still returned as null; a
// test that dereferences it then crashes.
template <typename T>
T* Child(QWidget& dialog, const char* name) {
  T* child = dialog.findChild<T*>(QLatin1String(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

TEST(UpdateDialog, TextsAreFilledFromTheOffer) {
  VelmToolboxTest::App();
  UpdateChecker checker;
  MakeOffer(checker, QStringLiteral("notes"), QStringLiteral("https://example.invalid/lumatrix"));
  // true asks for the install-now form of the offer.
  UpdateDialog dialog(checker, true);
  // The window title comes from the offered product's name, not from the checker's.
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Velm Lumatrix Vantor"));
  EXPECT_TRUE(dialog.isModal());
  const Qt::WindowFlags flags = dialog.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  // Masking the flags leaves just the window type, which must be a plain dialog.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);

  // The heading uses the checker's product name, as rich text with a bold span.
  EXPECT_EQ(Child<QLabel>(dialog, "mTitle")->text(),
            QStringLiteral("<html><head/><body><p><span style=\" font-weight:600;\">A new version of Velm Lumatrix "
                           "is available!</span></p></body></html>"));
  QLabel* description = Child<QLabel>(dialog, "mDescription");
  EXPECT_EQ(description->text(), QStringLiteral("Velm Lumatrix Vantor is avaliable, you have version 2024.0.  Would "
                                                "you like to download & install it?"));
  EXPECT_TRUE(description->wordWrap());
  EXPECT_EQ(Child<QPushButton>(dialog, "mSkipButton")->text(), QStringLiteral("Skip"));
  EXPECT_EQ(Child<QPushButton>(dialog, "mLearnMoreButton")->text(), QStringLiteral("Learn More"));
  QPushButton* install = Child<QPushButton>(dialog, "mInstallButton");
  EXPECT_EQ(install->text(), QStringLiteral("Install Now"));
  // The install button is the default, so pressing Enter installs.
  EXPECT_TRUE(install->isDefault());
  EXPECT_TRUE(Child<QTextEdit>(dialog, "mTextEdit")->isReadOnly());
}

TEST(UpdateDialog, BackgroundInstallAndMissingLinkAndEmptyChecker) {
  VelmToolboxTest::App();
  UpdateChecker checker;
  MakeOffer(checker, QString(), QString());
  // false gives the background-install wording on the same button.
  UpdateDialog dialog(checker, false);
  EXPECT_EQ(Child<QPushButton>(dialog, "mInstallButton")->text(), QStringLiteral("Install on Exit"));
  // With an empty product link, Learn More is hidden.
  EXPECT_TRUE(Child<QPushButton>(dialog, "mLearnMoreButton")->isHidden());
  EXPECT_TRUE(Child<QTextEdit>(dialog, "mTextEdit")->toPlainText().isEmpty());

  UpdateChecker empty;
  // A checker with no offer still builds the dialog; it keeps the form's own title.
  UpdateDialog plain(empty, true);
  EXPECT_EQ(plain.windowTitle(), QStringLiteral("Software Update"));  // no title: the form's
  EXPECT_TRUE(Child<QPushButton>(plain, "mLearnMoreButton")->isHidden());
}

TEST(UpdateDialog, ReleaseNotesAsHtmlOrMarkdown) {
  VelmToolboxTest::App();
  struct Case {
    const char* notes;
    const char* plain;     // the text shown
    const char* boldWord;  // a word drawn bold
  } cases[] = {
      {"<html><body><p>Faster <b>previews</b></p></body></html>", "Faster previews", "previews"},
      {"Fixed **crash** on start", "Fixed crash on start", "crash"},
  };
  for (const Case& c : cases) {
    UpdateChecker checker;
    MakeOffer(checker, QString::fromLatin1(c.notes), QString());
    UpdateDialog dialog(checker, true);
    QTextEdit* edit = Child<QTextEdit>(dialog, "mTextEdit");
    EXPECT_EQ(edit->toPlainText().trimmed(), QString::fromLatin1(c.plain)) << c.notes;
    // The word's position in the plain text is also its position in the document.
    const int at = edit->toPlainText().indexOf(QString::fromLatin1(c.boldWord));
    ASSERT_GE(at, 0) << c.notes;
    QTextCursor cursor(edit->document());
    // A cursor reports the format of the character before its position, so at + 1 reads the word's
    // first character.
    cursor.setPosition(at + 1);
    // DemiBold is a lower bound so that any bold weight passes.
    EXPECT_GE(cursor.charFormat().fontWeight(), QFont::DemiBold) << c.notes;
  }
}

TEST(UpdateDialog, ButtonsAcceptRejectOrOpenTheLink) {
  VelmToolboxTest::App();
  VelmToolboxTest::LinkRecorder recorder;
  UpdateChecker checker;
  MakeOffer(checker, QString(), QStringLiteral("https://example.invalid/lumatrix"));

  UpdateDialog dialog(checker, true);
  dialog.show();
  QSignalSpy finished(&dialog, &QDialog::finished);
  // Learn More sends the link to the recorder and leaves the dialog open, without finishing it.
  Child<QPushButton>(dialog, "mLearnMoreButton")->click();
  ASSERT_EQ(recorder.links.size(), 1);
  EXPECT_EQ(recorder.links[0], QUrl("https://example.invalid/lumatrix"));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(finished.count(), 0);
  // Install finishes the dialog once, with Accepted.
  Child<QPushButton>(dialog, "mInstallButton")->click();
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Accepted));

  UpdateDialog skipped(checker, true);
  skipped.show();
  // Skip closes the dialog with Rejected.
  Child<QPushButton>(skipped, "mSkipButton")->click();
  EXPECT_EQ(skipped.result(), int(QDialog::Rejected));
  EXPECT_FALSE(skipped.isVisible());
}

TEST(UpdateDialog, OnlyWebLinksAreOpened) {
  VelmToolboxTest::App();
  VelmToolboxTest::LinkRecorder recorder;
  // Other schemes, and an https link with no host, must all be refused.
  const char* links[] = {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "https://"};
  for (const char* link : links) {
    UpdateChecker checker;
    MakeOffer(checker, QString(), QString::fromLatin1(link));
    UpdateDialog dialog(checker, true);
    Child<QPushButton>(dialog, "mLearnMoreButton")->click();
    // The same links are refused both by the button and by openLink, which reports false.
    EXPECT_FALSE(UpdateDialogBase::openLink(QString::fromLatin1(link))) << link;
  }
  // The recorder also handles file links, so an empty list shows that none of these was passed on.
  EXPECT_TRUE(recorder.links.isEmpty());
  // An upper-case scheme still counts as a web link, and it is the only link opened.
  EXPECT_TRUE(UpdateDialogBase::openLink(QStringLiteral("HTTP://example.invalid/a")));
  EXPECT_EQ(recorder.links.size(), 1);
}

TEST(UpdateDialog, FormGeometry) {
  VelmToolboxTest::App();
  UpdateChecker checker;
  MakeOffer(checker, QStringLiteral("notes"), QString());
  UpdateDialog dialog(checker, true);
  dialog.show();
  QWidget* left = Child<QWidget>(dialog, "mLeftWidget");
  QWidget* right = Child<QWidget>(dialog, "mRightWidget");
  QLabel* logo = Child<QLabel>(dialog, "mLogoImage");
  // Fixed sizes of the two columns and the logo, in pixels.
  EXPECT_EQ(left->size(), QSize(128, 460));
  EXPECT_EQ(right->size(), QSize(478, 460));
  EXPECT_EQ(logo->size(), QSize(128, 128));
  EXPECT_EQ(left->geometry().topLeft(), QPoint(12, 12));
  // The height is the top margin 12, the 460 of the columns and a bottom margin of 8: 480.
  EXPECT_EQ(dialog.height(), 12 + 460 + 8);
  // right() is the last pixel column, so + 1 is the right column's edge, and the form adds a 12
  // pixel margin after it.
  EXPECT_EQ(dialog.width(), right->geometry().right() + 1 + 12);
  EXPECT_GT(right->x(), left->geometry().right());
  // The layout fixes the size.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_TRUE(logo->hasScaledContents());
  // The logo is empty only when the application icon at 128 pixels is empty.
  EXPECT_EQ(logo->pixmap().isNull(), VelmWidgetsGetAppIconAsImage(128, -1).isNull());
  // Buttons in one row at the bottom: Skip left, Install right of Learn More.
  QWidget* row = Child<QWidget>(dialog, "mButtonWidget");
  // geometry().bottom() is y + height - 1, so the button row reaches the last pixel row of the
  // right column.
  EXPECT_EQ(row->geometry().bottom(), right->height() - 1);
  EXPECT_LT(Child<QWidget>(dialog, "mSkipButton")->x(), Child<QWidget>(dialog, "mInstallButton")->x());
}

}  // namespace
