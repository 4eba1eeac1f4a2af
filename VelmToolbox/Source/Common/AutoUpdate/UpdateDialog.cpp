/*
 * Builds the offer from the checker's catalogue fields: window title, product name, installed
 * version and release notes, with the install button relabelled when installNow is false; Install
 * accepts, Skip rejects, and Learn More opens the link while the dialog stays open.
 */
#include "UpdateDialog.h"

#include "UpdateChecker.h"
#include "ui_UpdateDialog.h"

UpdateDialog::UpdateDialog(UpdateChecker& checker, bool installNow, QWidget* parent)
    : UpdateDialogBase(parent), fUi(std::make_unique<Ui_UpdateDialog>()), fLearnMoreLink(checker.learnMoreLink()) {
  fUi->setupUi(this);
  setLogo(fUi->mLogoImage);
  if (!checker.title().isEmpty()) setWindowTitle(checker.title());
  if (!installNow) fUi->mInstallButton->setText(tr("Install on Exit"));
  // Learn More is hidden when the catalogue gives no link.
  fUi->mLearnMoreButton->setVisible(!fLearnMoreLink.isEmpty());

  // The product name is escaped before it fills the template's %1, so no part of it is read as
  // markup.
  fUi->mTitle->setText(fUi->mTitle->text().arg(checker.productName().toHtmlEscaped()));
  // The catalogue's title is shown as written, never read as markup.
  fUi->mDescription->setTextFormat(Qt::PlainText);
  fUi->mDescription->setText(fUi->mDescription->text().arg(checker.title(), checker.installedVersion()));

  const QString description = checker.description();
  if (!description.isEmpty()) {
    // A description holding "<html" anywhere is loaded as HTML; any other text is read as
    // Markdown.
    if (description.contains(QLatin1String("<html"))) {
      fUi->mTextEdit->setHtml(description);
    } else {
      fUi->mTextEdit->setMarkdown(description);
    }
  }

  connect(fUi->mInstallButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->mSkipButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(fUi->mLearnMoreButton, &QPushButton::clicked, this, &UpdateDialog::onLearnMoreButtonClicked);
}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::onLearnMoreButtonClicked() { openLink(fLearnMoreLink); }
