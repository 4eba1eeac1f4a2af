/*
 * Runs an update check. run() starts a worker thread that fetches the catalogue, and onCheckDone
 * receives the worker's HTTP status back on the checker's thread. checkProductUpdate then picks
 * the offer from the catalogue and stores its details for the getters, and the resulting state
 * goes out through updateCheckComplete.
 */
#include "UpdateChecker.h"

#include "VelmQtDateUtils.h"
#include "VelmQtSysInfo.h"
#include "VersionChecker.h"

const char UpdateChecker::kProductionBaseURL[] = "https://api.zaduzorozorez.com/app-manager";
const char UpdateChecker::kStagingBaseURL[] = "https://staging-api.zaduzorozorez.com/app-manager";

// Starts on the production service until setServer or setBaseURL changes the base URL.
UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent), fBaseURL(QLatin1String(kProductionBaseURL)) {}

UpdateChecker::~UpdateChecker() {
  // A finished worker deletes itself; a running one does when it finishes, and its
  // queued report to this object is dropped with the connection.
  if (fThread) disconnect(fThread, nullptr, this, nullptr);
}

void UpdateChecker::setServer(int server) {
  // Any value other than the staging one leaves the current base URL, including one set through
  // setBaseURL.
  if (server == kStagingServer) fBaseURL = QLatin1String(kStagingBaseURL);
}

bool UpdateChecker::isUpdate(const QString& installed, const QString& offered) {
  return parseMajorVersion(installed) == parseMajorVersion(offered);
}

bool UpdateChecker::isUpgrade(const QString& installed, const QString& offered) {
  return parseMajorVersion(installed) < parseMajorVersion(offered);
}

// Each call starts a new worker, and fThread follows only the latest one. The queued connection
// delivers done on this object's thread, and the worker deletes itself once it has finished.
void UpdateChecker::run() {
  UpdateCheckerThread* thread = new UpdateCheckerThread(fBaseURL, language);
  connect(thread, &UpdateCheckerThread::done, this, &UpdateChecker::onCheckDone, Qt::QueuedConnection);
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  fThread = thread;
  thread->start();
}

void UpdateChecker::onCheckDone(int status) {
  fHttpStatus = status;
  QObject* const worker = sender();
  // Removes the worker's link to this slot, so each worker reports here only once.
  if (worker) disconnect(worker, SIGNAL(done(int)), this, nullptr);

  UpdateState state = kUpdateError;
  // Any status other than 200 is an error. For example, a request that never completed reports 0
  // and gives "... (HTTP 0)".
  if (status != 200) {
    fErrorMessage = tr("Update Server did not return a valid message. (HTTP %1)").arg(status);
  } else if (UpdateCheckerThread* thread = qobject_cast<UpdateCheckerThread*>(worker)) {
    state = checkProductUpdate(thread->response());
  }
  emit updateCheckComplete(state);
}

UpdateChecker::UpdateState UpdateChecker::checkProductUpdate(const VelmAppMgrAPI::t_ProductsResponse& response) {
  const QDate today = QDate::currentDate();
  // The first entry in catalogue order that passes every filter is taken, and later entries are
  // not examined. An entry is skipped if it is hidden, a developer build, dated after today,
  // another product's, or not newer than the installed version.
  for (const VelmAppMgrAPI::t_Product& product : response.products) {
    if (!product.visible || product.developer || product.releaseDate > today) continue;
    if (!product.name.startsWith(fProductName, Qt::CaseInsensitive)) continue;
    // Plain text order, as the catalogue has always been compared.
    if (!(fInstalledVersion < product.version)) continue;

    fVersion = product.version;
    fTitle = product.name;
    fDescription = product.updateText;
    fLearnMoreLink = product.productUrl;
    fPubDate = product.releaseDate.toString(VelmQtDateUtils::kDateFormat);
    // Every platform other than Windows takes the mac download, checksum and size.
    const bool mac = !VelmQtSysInfo::isWinPlatform();
    fDownloadURL = mac ? product.downloads.macUrl : product.downloads.winUrl;
    fDownloadMd5 = mac ? product.downloads.macMd5 : product.downloads.winMd5;
    fDownloadSize = mac ? product.downloads.macSize : product.downloads.winSize;

    const int installedMajor = parseMajorVersion(fInstalledVersion);
    const int offeredMajor = parseMajorVersion(fVersion);
    if (installedMajor == offeredMajor) return kUpdateAvailable;
    if (installedMajor < offeredMajor) return kUpgradeAvailable;
    // The offered major version is lower, so there is no offer, although the fields above have
    // already been stored.
    return kUpdateNotAvaliable;
  }
  return kUpdateNotAvaliable;
}
