#pragma once
// Progress of an update download. Accepted when the package's download completes;
// Cancel (or closing the dialog) aborts the download first, then rejects.
#include <QPointer>
#include <memory>

#include "UpdateDialogBase.h"

class UpdatePackage;
class Ui_DownloadProgressDialog;

class DownloadProgressDialog : public UpdateDialogBase {
  Q_OBJECT
 public:
  DownloadProgressDialog(const UpdatePackage* package, QWidget* parent = nullptr);
  ~DownloadProgressDialog() override;

 public slots:
  void reject() override;

 private:
  std::unique_ptr<Ui_DownloadProgressDialog> fUi;
  QPointer<UpdatePackage> fPackage;
};
