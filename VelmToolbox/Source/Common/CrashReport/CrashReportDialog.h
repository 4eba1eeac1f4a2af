#pragma once
// "Report a Problem": asks whether to send the crash report of the product, with optional
// name, e-mail and a description. Submit accepts, Cancel rejects.
#include <QDialog>

#include "VelmCore/VelmCoreExport.h"

class QDialogButtonBox;
class QLabel;
class KestoLineEdit;
class KestoTextEdit;

class CrashReportDialog : public QDialog {
  Q_OBJECT

 public:
  CrashReportDialog(const QString& productName, QWidget* parent = nullptr);
  ~CrashReportDialog() override;

  QString userName() const;
  void setUserName(const QString& name);
  QString userEmail() const;
  void setUserEmail(const QString& email);
  // Plain text of the description field.
  QString description() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* message;
  QLabel* queryMessage;
  KestoLineEdit* userNameEdit;
  KestoLineEdit* userEmailEdit;
  KestoTextEdit* descriptionEdit;
  QDialogButtonBox* buttonBox;
};
