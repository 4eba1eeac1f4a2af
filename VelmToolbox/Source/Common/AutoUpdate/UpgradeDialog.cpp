/*
 * Fills the upgrade offer from the checker; Learn More accepts and Skip rejects.
 */
#include "UpgradeDialog.h"

#include "UpdateChecker.h"
#include "ui_UpgradeDialog.h"

UpgradeDialog::UpgradeDialog(UpdateChecker& checker, QWidget* parent)
    : UpdateDialogBase(parent), fUi(std::make_unique<Ui_UpgradeDialog>()) {
  fUi->setupUi(this);
  setLogo(fUi->mLogoImage);
  if (!checker.title().isEmpty()) setWindowTitle(checker.title());
  // Unlike the update dialog, the release notes are always read as HTML.
  if (!checker.description().isEmpty()) fUi->mTextEdit->setHtml(checker.description());
  connect(fUi->mLearnMoreButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->mSkipButton, &QPushButton::clicked, this, &QDialog::reject);
}

UpgradeDialog::~UpgradeDialog() = default;
