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

// What one state of the install manager shows.
struct StateLook {
  int state;
  const char* text;     // null: the text stays
  bool pressable;
  bool ends;            // the installation is no longer running
};

const StateLook kLooks[] = {
    {AMInstallMgr::kInstallCancelled, nullptr, true, true},  // the idle text, see update
    {AMInstallMgr::kInstallFailed, QT_TRANSLATE_NOOP("AMInstallRowDriver", "Retry"), true, true},
    {AMInstallMgr::kInstallStart, QT_TRANSLATE_NOOP("AMInstallRowDriver", "Preparing..."), false, false},
    {AMInstallMgr::kInstallStartUninstall, nullptr, false, false},
    {AMInstallMgr::kInstallWaitUninstall, nullptr, false, false},
    {AMInstallMgr::kInstallDownload, nullptr, true, false},  // the percentage, see update
    {AMInstallMgr::kInstallVerify, QT_TRANSLATE_NOOP("AMInstallRowDriver", "Verifying..."), false, false},
    {AMInstallMgr::kInstallQuitApp, nullptr, false, false},  // "Waiting..." for updates, see update
    {AMInstallMgr::kInstallInstall, QT_TRANSLATE_NOOP("AMInstallRowDriver", "Installing..."), false, false},
    {AMInstallMgr::kInstallCleanup, nullptr, false, false},
    {AMInstallMgr::kInstallDone, nullptr, true, true},  // see update
};

}  // namespace

AMInstallRowDriver::AMInstallRowDriver(QWidget* row, QAbstractButton* button, QString idleText, bool quitWait,
                                       std::function<void(const QString&)> setMessage)
    : fRow(row), fButton(button), fIdleText(std::move(idleText)), fQuitWait(quitWait),
      fSetMessage(std::move(setMessage)) {}

void AMInstallRowDriver::showIdle() {
  fButton->setText(fIdleText);
  fButton->setEnabled(true);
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
    fSetMessage(QString());
  }
  fInstalling = true;
}

bool AMInstallRowDriver::update(AMProduct* entry) {
  AMInstallMgr::InstallState state{};
  double progress = 0;
  int error = 0;
  if (!AMInstallMgr::sharedInstance()->getProgress(entry, state, progress, error)) return false;
  const StateLook* look = nullptr;
  for (const StateLook& candidate : kLooks)
    if (candidate.state == state) look = &candidate;
  if (!look) return false;

  const bool wasInstalling = fInstalling;
  if (look->text) fButton->setText(Tr(look->text));
  fButton->setEnabled(look->pressable);
  if (look->ends) fInstalling = false;
  switch (state) {
    case AMInstallMgr::kInstallCancelled:
      fButton->setText(fIdleText);
      if (error == kErrorWouldNotQuit) fSetMessage(Tr("Application is still running and won't quit."));
      break;
    case AMInstallMgr::kInstallFailed:
      fSetMessage(Tr("Installation Failed. Error: %1").arg(error));
      break;
    case AMInstallMgr::kInstallDownload:
      fInstalling = true;
      fButton->setText(progress > 0 ? Tr("Downloading %1%").arg(static_cast<int>(std::floor(progress)))
                                    : Tr("Downloading..."));
      break;
    case AMInstallMgr::kInstallQuitApp:
      if (fQuitWait) fButton->setText(Tr("Waiting..."));
      break;
    case AMInstallMgr::kInstallDone:
      // The row's own installation is over; a done record from earlier leaves a new row
      // free to install a later build.
      fButton->setEnabled(!wasInstalling);
      fSetMessage(QString());
      return true;
    default:
      break;
  }
  return false;
}
