#include "AMInstallRowDriver.h"

#include <QAbstractButton>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "AMInstallMgr.h"
#include "AMListRow.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "AMUtils.h"
#include "KestoButton.h"
#include "KestoFont.h"
#include "KestoMessageBox.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"

namespace {

constexpr int kErrorWouldNotQuit = AMInstallMgr::kErrWouldNotQuit;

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

// A text in Japanese, Korean or Chinese takes its words from the family that substitutes the
// application's (the interface language's Noto Sans CJK first) and its figures from its own
// family, which draws them smaller and lighter beside the words: such a text is drawn in the
// substitute whole.
void UseTheWordsFontForFigures(QAbstractButton* button, const QString& text) {
  const bool eastAsian = std::any_of(text.begin(), text.end(), [](QChar c) {
    const QChar::Script script = c.script();
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana ||
           script == QChar::Script_Hangul;
  });
  const QString family = KestoFont::getFontFamily();
  const QStringList substitutes = QFont::substitutes(family);
  if (!eastAsian || substitutes.isEmpty()) return;
  QFont font = button->font();
  const QStringList families{substitutes.first(), family};
  if (font.families() == families) return;
  font.setFamilies(families);
  button->setFont(font);
}

}  // namespace

AMInstallRowDriver::AMInstallRowDriver(QWidget* row, QAbstractButton* button, QString idleText, Kind kind,
                                       std::function<void(const QString&)> setMessage)
    : fRow(row), fButton(button), fIdleText(std::move(idleText)), fKind(kind), fSetMessage(std::move(setMessage)),
      fFormMaximumWidth(button->maximumWidth()) {
  setButtonText(fButton->text());
}

void AMInstallRowDriver::setButtonText(const QString& text) {
  UseTheWordsFontForFigures(fButton, text);
  fButton->setText(text);
  if (auto* styled = qobject_cast<KestoButton*>(fButton)) styled->fitMaximumWidthToText(fFormMaximumWidth);
}

void AMInstallRowDriver::showMessage(const QString& text, const QString& toolTip) {
  if (toolTip != fToolTip) {
    fToolTip = toolTip;
    if (auto* label = fRow->findChild<QWidget*>(QStringLiteral("mMessage")))
      label->setToolTip(AMListRow::plainToolTip(toolTip));
  }
  if (text == fMessage) return;
  fMessage = text;
  fSetMessage(text);
}

void AMInstallRowDriver::showIdle() {
  setButtonText(fIdleText);
  fButton->setEnabled(true);
  showMessage(QString());
}

void AMInstallRowDriver::showGone(AMProduct* entry, bool installable) {
  AMInstallMgr* manager = AMInstallMgr::sharedInstance();
  AMInstallMgr::InstallState state{};
  double progress = 0;
  int error = 0;
  const bool failed = entry && manager->getProgress(entry, state, progress, error) &&
                      state == AMInstallMgr::kInstallFailed;
  fInstalling = false;
  fBusy = false;
  setButtonText(failed ? tr("Retry") : tr("Install"));
  fButton->setEnabled(entry != nullptr && installable);
  const QString reason = failed ? manager->failureReason(entry).words(true) : QString();
  showMessage(reason.isEmpty() ? tr("No longer installed.") : tr("No longer installed: %1").arg(reason), reason);
}

void AMInstallRowDriver::press(AMProduct* entry) {
  AMInstallMgr* manager = AMInstallMgr::sharedInstance();
  // Each question runs a nested event loop in which the row (and this driver with it) may
  // be deleted: its installation ends and it leaves its list, or the list is rebuilt. Past
  // a question only the locals are used until the row is known to exist; the answer acts
  // on the product, kept alive here, through the install manager.
  const CoreRef<AMProduct> product(entry);
  const QPointer<QWidget> row(fRow);
  if (fInstalling) {
    const QPointer<QWidget> window(fRow->window());
    // Plain text: the box escapes its main text itself when it makes it bold.
    const QString name = product->productRecord().name;
    const int answer = KestoMessageBox::question(fRow, tr("Confirm Cancel"),
                                                 tr("Are you sure you want to cancel the download of %1?").arg(name),
                                                 QMessageBox::Ok, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return;
    // Only a download can be cancelled; one that ended while the question was open stays,
    // and the answer says so.
    AMInstallMgr::InstallState state{};
    double progress = 0;
    int error = 0;
    const bool known = manager->getProgress(product.get(), state, progress, error);
    if (known && state == AMInstallMgr::kInstallDownload) {
      VELM_TRAIL(manager->cancelInstall(product.get()));
      if (row) fInstalling = false;
      return;
    }
    if (row) fInstalling = false;
    const bool underWay = known && state != AMInstallMgr::kInstallDone && state != AMInstallMgr::kInstallFailed &&
                          state != AMInstallMgr::kInstallCancelled;
    const QString said =
        underWay ? tr("The download of %1 had already finished, so it was not cancelled: the installation goes on.")
                 : tr("The download of %1 had already finished, so it was not cancelled: the installation has ended.");
    VelmLogUTF8("A cancel of %s came after its download had finished.\n", product->productRecord().name.toUtf8().constData());
    QWidget* parent = row ? row.data() : window.data();
    if (parent) KestoMessageBox::warning(parent, tr("Confirm Cancel"), said.arg(name));
    return;
  }
  bool proceed = false;
  AMUtils::systemRequirementsSatisfiedWithGUI(product->productRecord(), proceed,
                                              fRow);
  if (!proceed) return;
  AMInstallMgr::t_InstallParams parameters;
  parameters.quitTimeout = kQuitTimeoutMs;
  const int status = VELM_TRAIL(manager->startInstall(product.get(), parameters));
  // A row built since shows the installation from the install manager's state.
  if (!row) return;
  if (status == kVelmNoErr) {
    setButtonText(tr("Preparing..."));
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

  if (look.text) setButtonText(tr(look.text));
  fButton->setEnabled(look.pressable);
  QString message;
  QString reason;
  switch (state) {
    case AMInstallMgr::kInstallCancelled:
      setButtonText(fIdleText);
      if (error == kErrorWouldNotQuit) message = tr("Application is still running and won't quit.");
      break;
    case AMInstallMgr::kInstallFailed:
      message = tr("Installation Failed. Error: %1").arg(error);
      reason = manager->failureReason(entry).words(true);
      break;
    case AMInstallMgr::kInstallDownload:
      // A request that waits for the download slot has not begun; the row says why.
      if (manager->downloadWaits(entry)) {
        setButtonText(tr("Waiting..."));
        message = tr("Waiting for another download.");
      } else {
        setButtonText(progress > 0 ? tr("Downloading %1%").arg(static_cast<int>(std::floor(progress)))
                                      : tr("Downloading..."));
      }
      if (manager->retryPending(entry)) message = tr("Download failed. Retrying...");
      break;
    case AMInstallMgr::kInstallQuitApp:
      if (fKind != Kind::kInstall) setButtonText(tr("Waiting..."));
      break;
    case AMInstallMgr::kInstallDone:
      // The row's own installation is over and the row waits to go; a done record from
      // earlier leaves a new row free to install a later build.
      fButton->setEnabled(!wasInstalling);
      break;
    default:
      break;
  }
  showMessage(message, reason);
  return state == AMInstallMgr::kInstallDone && wasInstalling;
}
