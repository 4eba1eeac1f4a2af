#pragma once
// The offer of an update of the same major version: the product's title, the installed
// version and the release notes (HTML or Markdown). Accepted: install (now, or on exit
// when the host installs in the background); rejected: skip. Learn More opens the
// product's page without closing the dialog.
#include <memory>

#include "UpdateDialogBase.h"

class UpdateChecker;
class Ui_UpdateDialog;

class UpdateDialog : public UpdateDialogBase {
  Q_OBJECT
 public:
  UpdateDialog(UpdateChecker& checker, bool installNow, QWidget* parent = nullptr);
  ~UpdateDialog() override;

 public slots:
  void onLearnMoreButtonClicked();

 private:
  std::unique_ptr<Ui_UpdateDialog> fUi;
  QString fLearnMoreLink;
};
