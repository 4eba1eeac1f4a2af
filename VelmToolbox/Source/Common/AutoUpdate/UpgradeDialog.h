#pragma once
// The offer of an upgrade to a higher major version, with its release notes. Accepted:
// the user wants to learn more (the caller opens the product's page); rejected: skip.
#include <memory>

#include "UpdateDialogBase.h"

class UpdateChecker;
class Ui_UpgradeDialog;

class UpgradeDialog : public UpdateDialogBase {
  Q_OBJECT
 public:
  UpgradeDialog(UpdateChecker& checker, QWidget* parent = nullptr);
  ~UpgradeDialog() override;

 private:
  std::unique_ptr<Ui_UpgradeDialog> fUi;
};
