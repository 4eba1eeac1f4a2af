/*
 * Plain-function interface to the self-update engine: a handle is an UpdateController created and
 * deleted here, every call on a null handle does nothing, and the getters then return null. A test
 * entry point shows each dialog, built from a default-constructed checker.
 */
#include "VelmAutoUpdate.h"

#include <QString>
#include <QUrl>

#include "DownloadProgressDialog.h"
#include "KestoMainWindow.h"
#include "KestoModalDialog.h"
#include "UpdateChecker.h"
#include "UpdateController.h"
#include "UpdateDialog.h"
#include "UpdatePackage.h"
#include "UpdateStatusDialog.h"
#include "UpgradeDialog.h"
#include "VelmQtStringUtils.h"

namespace {

// The sample package of the progress dialog; it is never downloaded.
const char kSamplePackageUrl[] = "https://downloads.example.invalid/updates/Sample.dmg";

}  // namespace

__VelmAutoUpdate* VelmAutoUpdateCreate(QWidget* parent, bool installNow) {
  // The caller owns the handle until VelmAutoUpdateRelease; no owner object is passed.
  return new UpdateController(parent, installNow);
}

// Deleting a null handle does nothing.
void VelmAutoUpdateRelease(__VelmAutoUpdate* autoUpdate) { delete autoUpdate; }

void VelmAutoUpdateStartup(__VelmAutoUpdate* autoUpdate, CFStringRef productName, CFStringRef edition,
                           CFStringRef installedVersion) {
  if (autoUpdate) autoUpdate->startup(productName, edition, installedVersion);
}

void VelmAutoUpdateShutdown(__VelmAutoUpdate* autoUpdate) {
  if (autoUpdate) autoUpdate->shutdown();
}

void VelmAutoUpdateSetFeedServer(__VelmAutoUpdate* autoUpdate, CFStringRef server) {
  if (autoUpdate) autoUpdate->setFeedServer(server);
}

void VelmAutoUpdateRun(__VelmAutoUpdate* autoUpdate, bool manual) {
  if (autoUpdate) autoUpdate->run(manual);
}

void VelmAutoUpdateSetDownloadVersion(__VelmAutoUpdate* autoUpdate, CFStringRef version) {
  if (autoUpdate) autoUpdate->setDownloadVersion(version);
}

CFStringRef VelmAutoUpdateGetDownloadVersion(__VelmAutoUpdate* autoUpdate) {
  // The string is borrowed from the controller and stays valid until the next set call or the
  // release.
  return autoUpdate ? autoUpdate->downloadVersion() : nullptr;
}

void VelmAutoUpdateSetServer(__VelmAutoUpdate* autoUpdate, int server) {
  if (autoUpdate) autoUpdate->setServer(server);
}

void VelmAutoUpdateSetLanguage(__VelmAutoUpdate* autoUpdate, CFStringRef language) {
  if (autoUpdate) autoUpdate->setLanguage(language);
}

void VelmAutoUpdateSetLastModifiedDateTime(__VelmAutoUpdate* autoUpdate, CFStringRef dateTime) {
  if (autoUpdate) autoUpdate->setLastModifiedDateTime(dateTime);
}

CFStringRef VelmAutoUpdateGetLastModifiedDateTime(__VelmAutoUpdate* autoUpdate) {
  return autoUpdate ? autoUpdate->lastModifiedDateTime() : nullptr;
}

void VelmAutoUpdateSetLastPubDate(__VelmAutoUpdate* autoUpdate, CFStringRef date) {
  if (autoUpdate) autoUpdate->setLastPubDate(date);
}

CFStringRef VelmAutoUpdateGetLastPubDate(__VelmAutoUpdate* autoUpdate) {
  return autoUpdate ? autoUpdate->lastPubDate() : nullptr;
}

// Shows, one after another, the dialogs named by dialogName, compared without regard to case, or
// all of them for "All"; a name that matches none shows nothing. For example, "updatedialog" shows
// the update offer twice, first for install now and then for install on exit.
void VelmAutoUpdateTestUI(CFStringRef dialogName) {
  const QString name = VelmQtStringUtils::createQStringFromCFStringRef(dialogName);
  const auto wanted = [&name](const char* dialog) {
    return name.compare(QLatin1String("All"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String(dialog), Qt::CaseInsensitive) == 0;
  };
  // The window may go while a dialog runs: the dialogs are not on the stack.
  QWidget* const parent = KestoMainWindow::activeWindow();
  if (wanted("UpdateDialog")) {
    UpdateChecker checker;
    for (const bool installNow : {true, false}) {
      // exec returns only once the dialog is closed, so the next dialog appears after that.
      KestoModalDialog<UpdateDialog> dialog(checker, installNow, parent);
      dialog.exec();
    }
  }
  if (wanted("UpgradeDialog")) {
    UpdateChecker checker;
    KestoModalDialog<UpgradeDialog> dialog(checker, parent);
    dialog.exec();
  }
  if (wanted("UpdateStatusDialog")) {
    KestoModalDialog<UpdateStatusDialog> dialog(QStringLiteral("<status message>"), parent);
    dialog.exec();
  }
  if (wanted("DownloadProgressDialog")) {
    // The package only gives the progress dialog something to show; nothing here starts its
    // download, and because it is declared before the dialog it is destroyed after it.
    UpdatePackage package(QUrl(QLatin1String(kSamplePackageUrl)), QStringLiteral("<output path>"));
    KestoModalDialog<DownloadProgressDialog> dialog(&package, parent);
    dialog.exec();
  }
}
