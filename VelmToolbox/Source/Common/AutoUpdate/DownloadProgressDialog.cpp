#include "DownloadProgressDialog.h"

#include <QFileInfo>

#include "UpdatePackage.h"
#include "ui_DownloadProgressDialog.h"

DownloadProgressDialog::DownloadProgressDialog(const UpdatePackage* package, QWidget* parent)
    : UpdateDialogBase(parent),
      fUi(std::make_unique<Ui_DownloadProgressDialog>()),
      // The dialog only aborts the package; it never changes it otherwise.
      fPackage(const_cast<UpdatePackage*>(package)) {
  fUi->setupUi(this);
  setLogo(fUi->mLogoImage);
  fUi->mProgressBar->setValue(0);
  connect(fUi->mCancelButton, &QPushButton::clicked, this, &DownloadProgressDialog::reject);
  if (!fPackage) return;
  fUi->mProgressMessage->setText(tr("Downloading %1").arg(QFileInfo(fPackage->inputUrl().path()).fileName()));
  connect(fPackage, qOverload<int>(&UpdatePackage::updateProgress), fUi->mProgressBar, &QProgressBar::setValue);
  connect(fPackage, &UpdatePackage::downloadComplete, this, &QDialog::accept);
  // A download that ended before the dialog came up ends the dialog as soon as it runs.
  if (fPackage->isDownloaded()) QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
}

DownloadProgressDialog::~DownloadProgressDialog() = default;

void DownloadProgressDialog::reject() {
  if (fPackage) {
    // The completion that the abort brings about must not turn the cancel into an accept.
    disconnect(fPackage, &UpdatePackage::downloadComplete, this, &QDialog::accept);
    fPackage->abort();
  }
  UpdateDialogBase::reject();
}
