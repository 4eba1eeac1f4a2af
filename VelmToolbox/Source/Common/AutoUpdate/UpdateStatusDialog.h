#pragma once
// A short status or error message with an OK button. A tool tip set on the dialog (the
// failing address, for instance) is shown only while the Option (Alt) key is held.
#include <memory>

#include "UpdateDialogBase.h"

class Ui_UpdateStatusDialog;

class UpdateStatusDialog : public UpdateDialogBase {
  Q_OBJECT
 public:
  UpdateStatusDialog(const QString& message, QWidget* parent = nullptr);
  ~UpdateStatusDialog() override;

 protected:
  bool event(QEvent* event) override;

 private:
  std::unique_ptr<Ui_UpdateStatusDialog> fUi;
};
