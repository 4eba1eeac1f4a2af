#pragma once
// The install button of the Available and Updates rows and the message under it: a press
// installs (after the system-requirement check) or, while the installer downloads, asks to
// cancel; each progress report of the install manager sets the button's text, whether it
// can be pressed, and the message. The button can be pressed only while idle, after a
// failure and while downloading (the only state the install manager can cancel).
//
// Threads: GUI thread.
#include <QString>

#include <functional>

class AMProduct;
class QAbstractButton;
class QWidget;

class AMInstallRowDriver {
 public:
  static constexpr int kQuitTimeoutMs = 10000;

  // row: the parent of the message boxes; idleText: the button's text while idle ("Install"
  // or "Update", translated); quitWait: whether the wait for the running product shows
  // "Waiting..."; setMessage shows a message under the button ("" hides it).
  AMInstallRowDriver(QWidget* row, QAbstractButton* button, QString idleText, bool quitWait,
                     std::function<void(const QString&)> setMessage);

  bool installing() const { return fInstalling; }

  // The press of the button for the catalogue entry.
  void press(AMProduct* entry);
  // Applies the install manager's state of the entry; true when the installation is done.
  // Nothing when the manager has no record of the entry.
  bool update(AMProduct* entry);
  // The idle look: the idle text, pressable.
  void showIdle();

 private:
  QWidget* fRow;
  QAbstractButton* fButton;
  QString fIdleText;
  bool fQuitWait;
  std::function<void(const QString&)> fSetMessage;
  bool fInstalling = false;
};
