#include "AMInstallRowDriver.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QWidget>

#include <cmath>

#include "AMInstallMgr.h"
#include "AMProduct.h"
#include "AMUtils.h"
#include "KestoMessageBox.h"
#include "VelmCore/VelmErrorStatus.h"

namespace {

constexpr int kErrorWouldNotQuit = AMInstallMgr::kErrWouldNotQuit;

QString Tr(const char* text) { return QCoreApplication::translate("AMInstallRowDriver", text); }

// What one state of the install manager shows. A state under way always names itself, so
// that a row built in the middle of an installation never shows its idle text.
struct StateLook {
  int state;
  const char* text;  // null: the text stays
  bool pressable;
  bool installing;   // a running installation (the row's press cancels it)
  bool busy;         // the manager works on the product
};

const StateLook kIdleLook = {AMInstallMgr::kInstallNone, nullptr, true, false, false};

const StateLook kLooks[] = {
    {AMInstallMgr::kInstallCancelled, nullptr, true, false, false},  // the idle text, see update
    {AMInstallMgr::kInstallFailed, QT_TRANSLATE_NOOP("AMInstallRowDriver", "Retry"), true, false, false},
    {AMInstallMgr::kInstallStart, QT_TRANSLATE_NOOP("AMInstallRowDriver", "Preparing..."), false, true, true},
    {AMInstallMgr::kInstallStartUninstall, nullptr, false, false, true},
    {AMInstallMgr::kInstallWaitUninstall, nullptr, false, false, true},
    {AMInstallMgr::kInstallDownload, nullptr, true, true, true},  // the percentage, see update
    {AMInstallMgr::kInstallVerify, QT_TRANSLATE_NOOP("AMInstallRowDriver", "Verifying..."), false, true, true},
    // "Waiting..." for updates, see update.
    {AMInstallMgr::kInstallQuitApp, QT_TRANSLATE_NOOP("AMInstallRowDriver", "Installing..."), false, true, true},
    {AMInstallMgr::kInstallInstall, QT_TRANSLATE_NOOP("AMInstallRowDriver", "Installing..."), false, true, true},
    {AMInstallMgr::kInstallCleanup, QT_TRANSLATE_NOOP("AMInstallRowDriver", "Installing..."), false, true, true},
    {AMInstallMgr::kInstallDone, nullptr, true, false, false},  // see update
};

const StateLook& LookOf(int state) {
  for (const StateLook& look : kLooks)
    if (look.state == state) return look;
  return kIdleLook;
}

}  // namespace

AMInstallRowDriver::AMInstallRowDriver(QWidget* row, QAbstractButton* button, QString idleText, Kind kind,
                                       std::function<void(const QString&)> setMessage)
    : fRow(row), fButton(button), fIdleText(std::move(idleText)), fKind(kind), fSetMessage(std::move(setMessage)) {}

void AMInstallRowDriver::showMessage(const QString& text) {
  if (text == fMessage) return;
  fMessage = text;
  fSetMessage(text);
}

void AMInstallRowDriver::showIdle() {
  fButton->setText(fIdleText);
  fButton->setEnabled(true);
  showMessage(QString());
}

void AMInstallRowDriver::press(AMProduct* entry) {
  AMInstallMgr* manager = AMInstallMgr::sharedInstance();
  if (fInstalling) {
    const int answer = KestoMessageBox::question(fRow, Tr("Confirm Cancel"), Tr("Are you sure you want to cancel?"),
                                                 QMessageBox::Ok, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return;
    VELM_TRAIL(manager->cancelInstall(entry));
    fInstalling = false;
    return;
  }
  bool proceed = false;
  AMUtils::systemRequirementsSatisfiedWithGUI(entry->product, proceed, fRow);
  if (!proceed) return;
  AMInstallMgr::t_InstallParams parameters;
  parameters.quitTimeout = kQuitTimeoutMs;
  const int status = VELM_TRAIL(manager->startInstall(entry, parameters));
  if (status == kVelmNoErr) {
    fButton->setText(Tr("Preparing..."));
    fButton->setEnabled(false);
    showMessage(QString());
  }
  fInstalling = true;
}

bool AMInstallRowDriver::update(AMProduct* entry) {
  AMInstallMgr* manager = AMInstallMgr::sharedInstance();
  AMInstallMgr::InstallState state{};
  double progress = 0;
  int error = 0;
  const bool known = manager->getProgress(entry, state, progress, error);
  const StateLook& look = known ? LookOf(state) : kIdleLook;
  const bool wasInstalling = fInstalling;
  fInstalling = look.installing;
  fBusy = look.busy;
  if (&look == &kIdleLook) {
    showIdle();
    return false;
  }
  // Installed rows show an installation only while it runs.
  if (fKind == Kind::kOpen && !look.busy) {
    showIdle();
    return state == AMInstallMgr::kInstallDone && wasInstalling;
  }

  if (look.text) fButton->setText(Tr(look.text));
  fButton->setEnabled(look.pressable);
  QString message;
  switch (state) {
    case AMInstallMgr::kInstallCancelled:
      fButton->setText(fIdleText);
      if (error == kErrorWouldNotQuit) message = Tr("Application is still running and won't quit.");
      break;
    case AMInstallMgr::kInstallFailed:
      message = Tr("Installation Failed. Error: %1").arg(error);
      break;
    case AMInstallMgr::kInstallDownload:
      fButton->setText(progress > 0 ? Tr("Downloading %1%").arg(static_cast<int>(std::floor(progress)))
                                    : Tr("Downloading..."));
      if (manager->retryPending(entry)) message = Tr("Download failed. Retrying...");
      break;
    case AMInstallMgr::kInstallQuitApp:
      if (fKind != Kind::kInstall) fButton->setText(Tr("Waiting..."));
      break;
    case AMInstallMgr::kInstallDone:
      // The row's own installation is over and the row waits to go; a done record from
      // earlier leaves a new row free to install a later build.
      fButton->setEnabled(!wasInstalling);
      break;
    default:
      break;
  }
  showMessage(message);
  return state == AMInstallMgr::kInstallDone && wasInstalling;
}
