/*
 * Drives the update flow for a host application. startup() and the setters take the product data
 * and the remembered state as CoreFoundation strings. run() configures the checker and starts it,
 * and onFeedDownloadComplete turns its result into a dialog. An accepted update creates an
 * UpdatePackage, which is pinged, downloaded and then checked and run as the installer, either
 * after a progress dialog or in shutdown(). fPackage is the single package in progress; each path
 * that ends it either deletes it or goes through releasePackage. Each nested dialog loop is
 * followed by a check that the controller and that package are still current.
 */
#include "UpdateController.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>

#include <CoreFoundation/CFRef.h>
#include "DownloadProgressDialog.h"
#include "KestoModalDialog.h"
#include "UpdateDialog.h"
#include "UpdatePackage.h"
#include "UpdateStatusDialog.h"
#include "UpgradeDialog.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtDateUtils.h"
#include "VelmQtStringUtils.h"
#include "VelmQtSysInfo.h"
#include "VelmQuitEvent.h"
#include "VersionChecker.h"

namespace {

QString ToQString(CFStringRef text) { return VelmQtStringUtils::createQStringFromCFStringRef(text); }

CFStringRef CreateCFString(const QString& text) { return VelmQtStringUtils::createCFStringRefFromQString(text); }

}  // namespace

UpdateController::UpdateController(QWidget* parent, bool installNow, QObject* owner)
    : QObject(owner), fInstallNow(installNow), fParentWidget(parent) {
  connect(&fChecker, &UpdateChecker::updateCheckComplete, this, &UpdateController::onFeedDownloadComplete);
}

UpdateController::~UpdateController() {
  delete fPackage;
}

// The platform is set here from the running system: "win" on Windows, "mac" on every other system.
void UpdateController::startup(CFStringRef productName, CFStringRef edition, CFStringRef installedVersion) {
  fChecker.setProductName(ToQString(productName));
  fChecker.setInstalledVersion(ToQString(installedVersion));
  fChecker.setPlatform(VelmQtSysInfo::isWinPlatform() ? QStringLiteral("win") : QStringLiteral("mac"));
  fChecker.setEdition(ToQString(edition));
}

void UpdateController::setFeedServer(CFStringRef) {}

void UpdateController::setDownloadVersion(CFStringRef version) { fDownloadVersion = CFRef<CFStringRef>(version); }
void UpdateController::setLastModifiedDateTime(CFStringRef dateTime) {
  fLastModifiedDateTime = CFRef<CFStringRef>(dateTime);
}
void UpdateController::setLastPubDate(CFStringRef date) { fLastPubDate = CFRef<CFStringRef>(date); }
void UpdateController::setLanguage(CFStringRef language) { fLanguage = CFRef<CFStringRef>(language); }

// Parses with the C locale and the fixed format and marks the result as UTC. Empty or unparsable
// text gives an invalid QDateTime.
QDateTime UpdateController::fromDateTimeString(const QString& text) {
  if (text.isEmpty()) return QDateTime();
  QDateTime dateTime = QLocale::c().toDateTime(text, VelmQtDateUtils::kDateTimeFormat);
  if (dateTime.isValid()) dateTime.setTimeSpec(Qt::UTC);
  return dateTime;
}

QDate UpdateController::fromDateString(const QString& text) {
  if (text.isEmpty()) return QDate();
  return QLocale::c().toDate(text, VelmQtDateUtils::kDateFormat);
}

// Converts to UTC before formatting, so fromDateTimeString reads back the same instant.
QString UpdateController::toDateTimeString(const QDateTime& dateTime) {
  return QLocale::c().toString(dateTime.toUTC(), VelmQtDateUtils::kDateTimeFormat);
}

void UpdateController::run(bool manual) {
  fManualUpdate = manual;
  // Remembered dates are passed on only for an automatic check whose stored download version
  // equals the installed version; any other case clears them.
  if (!manual && VersionChecker(ToQString(fDownloadVersion)).equals(fChecker.installedVersion())) {
    fChecker.setIfModifiedSinceDateTime(fromDateTimeString(ToQString(fLastModifiedDateTime)));
    fChecker.setLastPubDate(fromDateString(ToQString(fLastPubDate)));
  } else {
    fChecker.setIfModifiedSinceDateTime(QDateTime());
    fChecker.setLastPubDate(QDate());
  }
  fChecker.language = ToQString(fLanguage);
  // setServer acts only on the staging value; any other fServer leaves the checker's base URL as
  // it is.
  fChecker.setServer(fServer);
  fChecker.run();
}

void UpdateController::onFeedDownloadComplete(UpdateChecker::UpdateState state) {
  switch (state) {
    case UpdateChecker::kUpdateNotAvaliable:
      showUpToDateDialogIfManualUpdate();
      break;
    case UpdateChecker::kUpdateAvailable:
      // The offer is remembered through updateData before its dialog runs.
      updateData();
      showUpdateDialog();
      break;
    case UpdateChecker::kUpgradeAvailable:
      updateData();
      showUpgradeDialog();
      break;
    case UpdateChecker::kUpdateError: {
      // The error is logged against the service base URL, which also becomes the dialog's tooltip.
      const QUrl url(fChecker.baseURL());
      logErrorMessage(fChecker.errorMessage(), fChecker.httpStatus(), url);
      showErrorDialogIfManualUpdate(fChecker.errorMessage(), url);
      break;
    }
  }
}

// Stores only the values the check produced. An empty version, an empty pub date or an invalid
// date-time leaves the stored value unchanged.
void UpdateController::updateData() {
  if (!fChecker.version().isEmpty()) {
    CFRef<CFStringRef> version = CFRef<CFStringRef>::Adopt(CreateCFString(fChecker.version()));
    setDownloadVersion(version.get());
  }
  if (fChecker.lastModifiedDateTime().isValid()) {
    CFRef<CFStringRef> text =
        CFRef<CFStringRef>::Adopt(CreateCFString(toDateTimeString(fChecker.lastModifiedDateTime())));
    setLastModifiedDateTime(text.get());
  }
  if (!fChecker.pubDate().isEmpty()) {
    CFRef<CFStringRef> date = CFRef<CFStringRef>::Adopt(CreateCFString(fChecker.pubDate()));
    setLastPubDate(date.get());
  }
}

void UpdateController::showUpToDateDialogIfManualUpdate() {
  // Automatic checks stay silent when the product is up to date.
  if (!fManualUpdate) return;
  KestoModalDialog<UpdateStatusDialog> dialog(
      tr("Your %1 %2 is Up-to-Date!").arg(fChecker.productName(), fChecker.installedVersion()), fParentWidget.data());
  dialog.exec();
}

void UpdateController::showUpgradeDialog() {
  // Copied before the dialog runs, so opening the link reads nothing from this object afterwards.
  const QString link = fChecker.learnMoreLink();
  KestoModalDialog<UpgradeDialog> dialog(fChecker, fParentWidget.data());
  if (dialog.exec() == QDialog::Accepted) UpdateDialogBase::openLink(link);
}

void UpdateController::showUpdateDialog() {
  // Each nested loop (the dialogs, the host lookup) may delete the parent window or this
  // controller, and shutdown() or a newer offer inside it may release the package or put
  // another in its place: after each one, nothing is touched once the controller is gone,
  // and a package that is no longer this offer's is left alone.
  const QPointer<UpdateController> self(this);
  {
    KestoModalDialog<UpdateDialog> dialog(fChecker, fInstallNow, fParentWidget.data());
    // Declining the offer, or losing the controller inside the dialog, ends the flow here with no
    // package.
    if (dialog.exec() != QDialog::Accepted || !self) return;
  }
  // A newer offer replaces a background download that was still waiting.
  if (fPackage) {
    fPackage->abort();
    releasePackage();
  }

  // The installer goes into the user's download folder, which mkpath creates along with any
  // missing parents.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  QDir().mkpath(folder);
  const QUrl url(fChecker.downloadURL());
  // Parented to this controller; the QPointer becomes null if the package is deleted during a
  // later loop.
  const QPointer<UpdatePackage> package = new UpdatePackage(url, folder, this);
  fPackage = package;
  // The installer is started only when the file matches what the catalogue describes.
  package->setExpectedChecksum(fChecker.downloadMd5(), fChecker.downloadSize());

  const bool reached = package->ping();
  if (!self || !isCurrentPackage(package)) return;
  // An unreachable server is logged with the host and the package's own message. The package is
  // then deleted at once.
  if (!reached) {
    const QString message = tr("Could not connect to download server");
    logErrorMessage(QStringLiteral("%1 '%2'. %3.").arg(message, url.host(), package->errorMessage()), 0, QUrl());
    delete fPackage;
    fPackage = nullptr;
    showErrorDialogIfManualUpdate(message, QUrl());
    return;
  }

  // Connected before download() so the completion signal cannot be missed.
  connect(package, &UpdatePackage::downloadComplete, this, &UpdateController::onUpdateDownloadComplete);
  package->download();
  // Without install-now, the download continues in the background and shutdown() installs it
  // later.
  if (!fInstallNow) return;

  KestoModalDialog<DownloadProgressDialog> progress(package, fParentWidget.data());
  const bool accepted = progress.exec() == QDialog::Accepted;
  if (!self || !isCurrentPackage(package)) return;
  // The installer is tried only when the progress dialog was accepted.
  const bool started = accepted && installPackage();
  if (!self) return;
  // The quit is posted rather than run at once, so the application quits only after control
  // returns to its event loop.
  if (started) QCoreApplication::postEvent(QCoreApplication::instance(), new VelmQuitEvent(), Qt::NormalEventPriority);
  // Released whether or not the installer started, unless a nested loop has already put another
  // package in its place.
  if (isCurrentPackage(package)) releasePackage();
}

void UpdateController::onUpdateDownloadComplete() {
  // Only detaches the completion signal; the package stays until it is installed or released.
  if (fPackage) disconnect(fPackage, &UpdatePackage::downloadComplete, this, &UpdateController::onUpdateDownloadComplete);
}

void UpdateController::shutdown() {
  // With install-now the package was already handled in showUpdateDialog, so shutdown only
  // finishes background downloads.
  if (fInstallNow || !fPackage) return;
  const QPointer<UpdateController> self(this);
  const QPointer<UpdatePackage> package = fPackage;
  // An unfinished download gets a progress dialog, and cancelling it drops the package without
  // installing.
  if (!package->isDownloaded()) {
    KestoModalDialog<DownloadProgressDialog> progress(package, fParentWidget.data());
    const bool accepted = progress.exec() == QDialog::Accepted;
    if (!self || !isCurrentPackage(package)) return;
    if (!accepted) {
      releasePackage();
      return;
    }
  }
  // A failed install has already been logged, and shown to the user for manual checks; the package
  // is released either way.
  installPackage();
  if (self && isCurrentPackage(package)) releasePackage();
}

bool UpdateController::isCurrentPackage(const QPointer<UpdatePackage>& package) const {
  // False when the package has been deleted (the QPointer is null) or another package has taken
  // fPackage.
  return package && fPackage == package;
}

bool UpdateController::installPackage() {
  // Needs a non-null fPackage. A status other than 200 means no installer runs; for example, 404
  // logs "<message>. Http Status: 404. Url: <input url>".
  if (fPackage->httpStatus() != 200) {
    logErrorMessage(fPackage->errorMessage(), fPackage->httpStatus(), fPackage->inputUrl());
    showErrorDialogIfManualUpdate(fPackage->errorMessage(), fPackage->inputUrl());
    return false;
  }
  if (!fPackage->runInstaller()) {
    // A file that failed its checksum, or an installer that is missing, is never run.
    const QString message =
        fPackage->errorMessage().isEmpty() ? tr("Could not start the installer") : fPackage->errorMessage();
    logErrorMessage(message, fPackage->httpStatus(), fPackage->inputUrl());
    showErrorDialogIfManualUpdate(message, fPackage->inputUrl());
    return false;
  }
  return true;
}

void UpdateController::releasePackage() {
  if (!fPackage) return;
  // Disconnected first, so signals emitted before the deferred deletion no longer reach this
  // controller. deleteLater lets a package that is inside one of its own calls finish that call
  // first.
  disconnect(fPackage, nullptr, this, nullptr);
  fPackage->deleteLater();
  fPackage = nullptr;
}

void UpdateController::logErrorMessage(const QString& message, int httpStatus, const QUrl& url) {
  QString text;
  // Status 0 drops both the status and the URL: "Timeout" with status 0 gives "Timeout.", and with
  // status 503 and no URL it gives "Timeout. Http Status: 503.".
  if (httpStatus == 0) {
    text = QStringLiteral("%1.").arg(message);
  } else if (url.isEmpty()) {
    text = QStringLiteral("%1. Http Status: %2.").arg(message).arg(httpStatus);
  } else {
    text = QStringLiteral("%1. Http Status: %2. Url: %3").arg(message).arg(httpStatus).arg(url.toString());
  }
  CFRef<CFStringRef> line = CFRef<CFStringRef>::Adopt(CreateCFString(text));
  VelmLog(CFSTR("UpdateController - %@"), line.get());
}

void UpdateController::showErrorDialogIfManualUpdate(const QString& message, const QUrl& url) {
  // Automatic checks only log their errors; the dialog is shown only for manual ones.
  if (!fManualUpdate) return;
  KestoModalDialog<UpdateStatusDialog> dialog(tr("%1. Please try again later.").arg(message), fParentWidget.data());
  // The URL appears as the dialog's tooltip rather than in the message text.
  if (!url.isEmpty()) dialog->setToolTip(url.toString());
  dialog.exec();
}
