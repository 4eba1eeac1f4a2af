#pragma once
// Base of the self-update engine's modal dialogs: a dialog with a title bar and a close
// button that shows the application's icon in its logo label.
#include <QDialog>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class QLabel;

class UpdateDialogBase : public QDialog {
  Q_OBJECT
 public:
  explicit UpdateDialogBase(QWidget* parent = nullptr);
  ~UpdateDialogBase() override;

  // Opens a link that came from the catalogue in the default browser; only http and https
  // links are opened. Whether it was handed to the browser.
  static bool openLink(const QString& link);

 protected:
  // Shows the application icon, scaled into the label.
  static void setLogo(QLabel* label);
  // Placement is left to the window system.
  void showEvent(QShowEvent* event) override;
};
