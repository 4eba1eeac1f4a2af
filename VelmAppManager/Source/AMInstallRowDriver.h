#pragma once
// The install button of the Available, Updates and Installed rows and the message under
// it. Every row shows the install manager's state of its product, from the moment it is
// built: a row made while an installation of its product runs shows that installation
// (button text, installing flag, message) at once, never its idle text. A press installs
// (after the system-requirement check) or, while the installer downloads, asks to cancel;
// each progress report of the install manager sets the button's text, whether it can be
// pressed, and the message. The button can be pressed only while idle, after a failure and
// while downloading (the only state the install manager can cancel). While a failed
// download waits for its next try, the message says so. The button keeps its form's width
// range and widens past the maximum for a longer text. A failure keeps its line ("Installation
// Failed. Error: <code>"); the row's message label ("mMessage") says why in its tooltip, in
// the words the install manager kept with the failure.
//
// Threads: GUI thread; the product's record is read through the catalogue's productRecord.
#include <QCoreApplication>
#include <QString>

#include <functional>

class AMProduct;
class QAbstractButton;
class QWidget;

class AMInstallRowDriver {
  Q_DECLARE_TR_FUNCTIONS(AMInstallRowDriver)

 public:
  static constexpr int kQuitTimeoutMs = 10000;

  // What the row is for: installing (Available), updating (Updates: the wait for the
  // running product shows "Waiting..."), or opening an installed product (Installed: an
  // update of it shows its progress on the button; when none runs, failed or cancelled
  // included, the button offers its idle text and the row shows no message).
  enum class Kind { kInstall, kUpdate, kOpen };

  // row: the widget that holds this driver (the driver lives no longer than the row) and
  // asks the questions; idleText: the button's text while idle
  // ("Install", "Update" or "Open", translated); setMessage shows a message under the
  // button ("" hides it).
  AMInstallRowDriver(QWidget* row, QAbstractButton* button, QString idleText, Kind kind,
                     std::function<void(const QString&)> setMessage);

  // An installation of the product runs and this row shows it (the row's press cancels).
  bool installing() const { return fInstalling; }
  // The install manager works on the product (installing or uninstalling it).
  bool busy() const { return fBusy; }

  // The press of the button for the catalogue entry. The row may be deleted while a
  // question of the press is open; the press then acts on the entry (kept alive meanwhile)
  // through the install manager only, and the caller must not touch the row afterwards.
  void press(AMProduct* entry);
  // Shows the install manager's state of the entry (the idle look when it has no record);
  // true when the installation this row showed has just been confirmed.
  bool update(AMProduct* entry);
  // The idle look: the idle text, pressable, no message.
  void showIdle();
  // The look of an installed product whose work ended with its bundle gone (entry: the one its
  // work is found by, or null): the button offers Retry after a failure, else Install
  // (pressable only when installable: a catalogue lists it), and the message says that it is
  // no longer installed, and the failure's reason when there is one.
  void showGone(AMProduct* entry, bool installable);
  // A message under the button, toolTip on it, until the next state shown ("" hides it).
  void say(const QString& text, const QString& toolTip = QString()) { showMessage(text, toolTip); }

 private:
  void showMessage(const QString& text, const QString& toolTip = QString());
  void setButtonText(const QString& text);

  QWidget* fRow;
  QAbstractButton* fButton;
  QString fIdleText;
  Kind fKind;
  std::function<void(const QString&)> fSetMessage;
  QString fMessage;
  QString fToolTip;
  bool fInstalling = false;
  bool fBusy = false;
  int fFormMaximumWidth;
};
