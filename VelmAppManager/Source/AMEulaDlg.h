#pragma once
// The end-user agreement shown at launch: the compiled-in ":/EULA.html" in a read-only
// text view with Accept and Decline, shown centred on the screen. GUI thread only.
#include <QByteArray>
#include <QDialog>

#include <memory>

class Ui_AMEulaDlg;

class AMEulaDlg : public QDialog {
  Q_OBJECT

 public:
  AMEulaDlg();
  ~AMEulaDlg() override;

  // Runs the dialog modally; true when the user accepted.
  bool run();
  // The agreement's HTML (UTF-8); empty when the resource cannot be read.
  static QByteArray getEULA();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::unique_ptr<Ui_AMEulaDlg> fUi;
};
