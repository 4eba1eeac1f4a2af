#include "AMInstallMgr.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QMutexLocker>
#include <QSet>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <memory>
#include <vector>

#include "AMCache.h"
#include "AMDownloadMgr.h"
#include "AMDownloadRec.h"
#include "AMInstalled.h"
#include "AMInstalledModel.h"
#include "AMInstaller.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "AMUtils.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"
#include "VelmHttp.h"
#include "VelmQtStringUtils.h"
#include "VelmQtWholeFile.h"

namespace {

constexpr int kPollMs = 100;              // the step of every wait inside a pass
constexpr int kErrUninstallerMissing = 1059;
constexpr qint64 kHashBlockBytes = qint64(1) << 20;  // the MD5 check looks at the stop flag per block
constexpr qint64 kMaxMarkerBytes = 64 * 1024;
const QString kMarkerFolderName = QStringLiteral("Running Installs");
const QString kErrorFileSuffix = QStringLiteral(".errors");

bool UnderWay(AMInstallMgr::InstallState state) {
  return state >= AMInstallMgr::kInstallStart && state <= AMInstallMgr::kInstallCleanup;
}

QString InstallerKey(const VelmAppMgrAPI::t_Product& record) { return AMUtils::createHashForInstaller(record, true); }

// A body just downloaded waits under a name of its own download, "<key>.<pid>-<n>" and this,
// until its MD5 has passed, then that very file takes the key: a stop between the two
// leaves no entry under the key that was never checked, no other download ever writes
// the file that is checked, and the next start's sweep removes what no work under way owns.
const QString kUncheckedSuffix = QStringLiteral(".unchecked");
// A folder the cache sweep moved out of the way before removing it ("/<prefix><uuid>"); one
// that a stop left is swept again at the next start.
const QString kAsidePrefix = QStringLiteral("/.removing-");

QString UncheckedName(const QString& key) {
  static std::atomic<quint64> downloads{0};
  return QStringLiteral("%1.%2-%3%4").arg(key).arg(::getpid()).arg(++downloads).arg(kUncheckedSuffix);
}

// The cache file of the installer and the folder it is unpacked into.
QString InstallerPath(const VelmAppMgrAPI::t_Product& record) {
  VelmQtPath path;
  AMCache::sharedInstance()->createPath(InstallerKey(record), path);
  return path.platformSpecificPath();
}

// Removes the folder the record's installer was unpacked into; true when it is gone (false
// once stop is set: the next start's sweep removes the rest).
bool RemoveUnpackFolder(const VelmAppMgrAPI::t_Product& record, const std::atomic<bool>* stop) {
  const QString unpacked = AMInstaller::unpackFolder(InstallerPath(record));
  if (!QFileInfo(unpacked).isAbsolute()) return true;  // no cache folder yet
  return AMInstaller::removeTree(unpacked, stop);
}

// Removes the record's cached installer; true when none is left (false, trailed, when the
// cache cannot tell).
bool RemoveCachedInstaller(const VelmAppMgrAPI::t_Product& record) {
  AMCache* cache = AMCache::sharedInstance();
  const QString key = InstallerKey(record);
  bool cached = false;
  if (VELM_TRAIL(cache->exists(key, cached)) != kVelmNoErr) return false;
  return !cached || VELM_TRAIL(cache->remove(key)) == kVelmNoErr;
}

// Cancels a download taken from a record and drops the record's reference on it.
void CancelDownload(CoreRef<AMDownloadRec> download) {
  if (!download) return;
  if (AMDownloadMgr* downloads = AMDownloadMgr::sharedInstance()) downloads->cancel(download.get());
}

CoreRef<AMDownloadRec> DetachDownload(AMInstallMgr::StateRec* rec) {
  QMutexLocker lock(&rec->lock);
  return std::exchange(rec->download, nullptr);
}

}  // namespace

// -- records ---------------------------------------------------------------------

AMInstallMgr::StateRec::StateRec(AMProduct* product, const QString& key) : product(product), key(key) {}

AMInstallMgr::StateRec::~StateRec() = default;

// -- the manager -------------------------------------------------------------------

AMInstallMgr* AMInstallMgr::sharedInstance() {
  static QMutex mutex;
  static std::atomic<AMInstallMgr*> instance{nullptr};
  if (AMInstallMgr* manager = instance.load()) return manager;
  QMutexLocker lock(&mutex);
  if (!instance.load()) {
    auto* manager = new AMInstallMgr();
    manager->fShared = true;
    instance.store(manager);
  }
  return instance.load();
}

AMInstallMgr::AMInstallMgr(AMInstalledModel* installed) : fInstalled(installed) {
  setObjectName(QStringLiteral("AMInstallMgr"));
  qRegisterMetaType<AMProduct*>("AMProduct*");
  qRegisterMetaType<AMDownloadRec*>("AMDownloadRec*");
}

AMInstallMgr::~AMInstallMgr() {
  shutdown();
  if (fInitialized.load() && (fShared || fInstalled)) installed()->setInstallStateClearer(nullptr);
  std::list<CoreRef<StateRec>> records;
  {
    QMutexLocker lock(&fListLock);
    records.swap(fRecords);
  }
  for (const CoreRef<StateRec>& rec : records) CancelDownload(DetachDownload(rec.get()));
}

AMInstalledModel* AMInstallMgr::installed() const {
  return fInstalled ? fInstalled : AMInstalledModel::sharedInstance();
}

int AMInstallMgr::initialize(const VelmQtPath& folder) {
  if (!fInitialized.exchange(true)) {
    if (!AMDownloadMgr::sharedInstance()) AMDownloadMgr::intialize();
    connect(AMDownloadMgr::sharedInstance(), &AMDownloadMgr::downloadProgress, this,
            &AMInstallMgr::onDownloadProgress, Qt::QueuedConnection);
    // A download that waited for its slot starts: its row no longer says it waits.
    connect(AMDownloadMgr::sharedInstance(), &AMDownloadMgr::downloadStarted, this,
            [this](AMDownloadRec* download) { onDownloadProgress(download, 0, 0); }, Qt::QueuedConnection);
    // The shared model's states are the shared manager's; a private model's are ours.
    if (fShared || fInstalled) {
      installed()->setInstallStateClearer([this](const QString& name, int year, AMProduct* product) {
        {
          QMutexLocker list(&fListLock);
          if (underWayNoLock(name, year)) return false;
        }
        return !product || clearState(product) == kVelmNoErr;
      });
    }
    if (!folder.isEmpty() && QFileInfo(folder.platformSpecificPath()).isAbsolute()) {
      fMarkerFolder = folder.platformSpecificPath() + u'/' + kMarkerFolderName;
      findOrphans();
    }
  }
  if (!isRunning()) {
    fStop.store(false);
    start(QThread::InheritPriority);
  }
  return kVelmNoErr;
}

AMInstallMgr::StateRec* AMInstallMgr::findNoLock(const QString& key) const {
  for (const CoreRef<StateRec>& rec : fRecords) {
    if (rec->key == key) return rec.get();
  }
  return nullptr;
}

namespace {

// A product's identity, read before the list lock is taken; empty for null.
QString KeyOf(const AMProduct* product) { return product ? product->identity() : QString(); }

}  // namespace

int AMInstallMgr::begin(AMProduct* product, InstallState state, int quitTimeout) {
  if (!product) return VELM_TRAIL(kVelmErrBadParameter);
  // Copied before the list lock is taken: nothing of the entry is read under it.
  const VelmAppMgrAPI::t_Product record = product->productRecord();
  const QByteArray name = VelmQtStringUtils::logText(record.name);
  const QString key = KeyOf(product);
  // Asked before the list lock: an installation over an installed build is an update.
  const bool update = state == kInstallStart && installed()->contains(record.name, product->year);
  {
    QMutexLocker list(&fListLock);
    StateRec* rec = findNoLock(key);
    if (!rec) {
      if (logging() > 0) {
        VelmLogUTF8(state == kInstallStart ? "Starting install for %s.\n" : "Starting uninstall for %s.\n",
                    name.constData());
      }
      fRecords.push_back(CoreRef<StateRec>::Adopt(new StateRec(product, key)));
      rec = fRecords.back().get();
      rec->state = state;
      rec->record = record;
      rec->quitTimeout = quitTimeout;
      rec->uninstalling = state == kInstallStartUninstall;
      rec->update = update;
    } else {
      QMutexLocker lock(&rec->lock);
      if (UnderWay(rec->state)) return VELM_TRAIL(kVelmErrCannotOperate);
      if (logging() > 0) VelmLogUTF8("Resetting state for %s.\n", name.constData());
      // A user's restart starts afresh: counts, timers and paths included.
      rec->state = state;
      rec->record = record;
      rec->uninstalling = state == kInstallStartUninstall;
      rec->update = update;
      rec->error = 0;
      rec->reason = AMInstallReason();
      rec->progress = 0;
      rec->quitTimeout = quitTimeout;
      rec->checksumFailures = 0;
      rec->retries = 0;
      rec->retryDelay = 0;
      rec->retryTimer.invalidate();
      rec->streamedMd5.clear();
      rec->streamedFile.clear();
      rec->installer = AMInstaller::Process();  // a finished record runs none
      rec->marker.clear();
      rec->markerErrors.clear();
      rec->launched = false;
      rec->lastErrorLine.clear();
      rec->ranBeforeMs = 0;
      rec->takenOver = false;
      rec->installTimer.invalidate();
      rec->quitTimer.invalidate();
      rec->executablePath = VelmQtPath();
      rec->mountPath = VelmQtPath();
    }
  }
  wake();
  return kVelmNoErr;
}

int AMInstallMgr::startInstall(AMProduct* product, const t_InstallParams& params) {
  {
    QMutexLocker list(&fListLock);
    if (orphanNoLock(product)) return VELM_TRAIL(kVelmErrCannotOperate);  // its installer still runs
  }
  return VELM_TRAIL(begin(product, kInstallStart, params.quitTimeout));
}

int AMInstallMgr::uninstall(AMProduct* product) {
  {
    QMutexLocker list(&fListLock);
    if (orphanNoLock(product)) return VELM_TRAIL(kVelmErrCannotOperate);
  }
  return VELM_TRAIL(begin(product, kInstallStartUninstall, t_InstallParams().quitTimeout));
}

int AMInstallMgr::cancelInstall(AMProduct* product) {
  CoreRef<AMDownloadRec> download;
  {
    const QString key = KeyOf(product);
    QMutexLocker list(&fListLock);
    StateRec* rec = findNoLock(key);
    if (!rec) return VELM_TRAIL(kVelmErrCannotOperate);
    QMutexLocker lock(&rec->lock);
    if (rec->state != kInstallDownload) return VELM_TRAIL(kVelmErrCannotOperate);
    // Detached at once: the cancelled download's completion no longer acts on the record.
    download = std::exchange(rec->download, nullptr);
    setState(rec, kInstallCancelled, kErrCancelled);
    rec->progress = 0;
  }
  CancelDownload(std::move(download));
  wake();
  announce(&AMInstallMgr::progress, product);
  return kVelmNoErr;
}

int AMInstallMgr::clearState(AMProduct* product) {
  const QString key = KeyOf(product);
  CoreRef<StateRec> removed;  // released after the list lock: memory only
  {
    QMutexLocker list(&fListLock);
    if (orphanNoLock(product)) return kVelmErrCannotOperate;
    StateRec* rec = findNoLock(key);
    if (!rec) return kVelmNoErr;
    {
      // Work under way ends only by its own end, a confirmed Cancel or the time limit.
      QMutexLocker lock(&rec->lock);
      if (UnderWay(rec->state)) return kVelmErrCannotOperate;
    }
    for (auto it = fRecords.begin(); it != fRecords.end(); ++it) {
      if (it->get() != rec) continue;
      removed = std::move(*it);
      fRecords.erase(it);
      break;
    }
  }
  if (removed) verbose(removed.get(), "Cleared the finished install state of %s.\n");
  return kVelmNoErr;
}

CoreRef<AMProduct> AMInstallMgr::recordedProduct(const QString& name, int year) {
  const QString key = AMProduct::identity(name, year);
  QMutexLocker list(&fListLock);
  const StateRec* rec = findNoLock(key);
  return rec ? rec->product : CoreRef<AMProduct>();
}

bool AMInstallMgr::getProgress(AMProduct* product, InstallState& state, double& percent, int& error) {
  state = kInstallNone;
  percent = 0;
  error = 0;
  const QString key = KeyOf(product);
  QMutexLocker list(&fListLock);
  StateRec* rec = findNoLock(key);
  if (!rec) return false;
  QMutexLocker lock(&rec->lock);
  state = rec->state;
  percent = rec->progress;
  error = rec->error;
  return true;
}

AMInstallReason AMInstallMgr::failureReason(AMProduct* product) {
  const QString key = KeyOf(product);
  QMutexLocker list(&fListLock);
  StateRec* rec = findNoLock(key);
  if (!rec) return AMInstallReason();
  QMutexLocker lock(&rec->lock);
  return rec->reason;
}

bool AMInstallMgr::uninstallFailure(const QString& name, int year, int& error, AMInstallReason& reason) {
  error = 0;
  reason = AMInstallReason();
  const QString key = AMProduct::identity(name, year);
  QMutexLocker list(&fListLock);
  StateRec* rec = findNoLock(key);
  if (!rec) return false;
  QMutexLocker lock(&rec->lock);
  if (!rec->uninstalling || rec->state != kInstallFailed) return false;
  error = rec->error;
  reason = rec->reason;
  return true;
}

std::vector<CoreRef<AMProduct>> AMInstallMgr::takenOverFirstInstalls() {
  std::vector<CoreRef<AMProduct>> entries;
  QMutexLocker list(&fListLock);
  for (const CoreRef<StateRec>& rec : fRecords) {
    QMutexLocker lock(&rec->lock);
    if (rec->takenOver && !rec->uninstalling && !rec->update && rec->state != kInstallDone)
      entries.push_back(rec->product);
  }
  return entries;
}

std::vector<CoreRef<AMProduct>> AMInstallMgr::firstInstallsUnderWay() {
  std::vector<CoreRef<AMProduct>> entries;
  QMutexLocker list(&fListLock);
  for (const CoreRef<StateRec>& rec : fRecords) {
    QMutexLocker lock(&rec->lock);
    if (!rec->takenOver && !rec->uninstalling && !rec->update && UnderWay(rec->state)) entries.push_back(rec->product);
  }
  return entries;
}

bool AMInstallMgr::retryPending(AMProduct* product) {
  const QString key = KeyOf(product);
  QMutexLocker list(&fListLock);
  StateRec* rec = findNoLock(key);
  if (!rec) return false;
  QMutexLocker lock(&rec->lock);
  return rec->state == kInstallDownload && !rec->download && rec->retryTimer.isValid();
}

bool AMInstallMgr::downloadWaits(AMProduct* product) {
  const QString key = KeyOf(product);
  CoreRef<AMDownloadRec> download;
  {
    QMutexLocker list(&fListLock);
    StateRec* rec = findNoLock(key);
    if (!rec) return false;
    QMutexLocker lock(&rec->lock);
    if (rec->state != kInstallDownload) return false;
    download = rec->download;
  }
  // Not begun is not yet waiting: the download thread may only not have taken it yet.
  AMDownloadMgr* downloads = AMDownloadMgr::sharedInstance();
  return download && downloads && downloads->waitsBehindAnother(download.get());
}

void AMInstallMgr::shutdown() {
  fStop.store(true);
  wake();
  // fStop also ends an unpack or an MD5 check under way on the install thread (both look
  // at it per block), and a removal of the cache sweep (per entry), so these waits are short.
  if (isRunning()) wait();
  {
    QMutexLocker lock(&fSweepLock);
    for (const std::unique_ptr<QThread>& thread : fSweepers) thread->wait();
    fSweepers.clear();
  }
  std::vector<CoreRef<StateRec>> records;
  {
    QMutexLocker list(&fListLock);
    records.assign(fRecords.begin(), fRecords.end());
  }
  for (const CoreRef<StateRec>& rec : records) {
    bool left = false;
    {
      QMutexLocker lock(&rec->lock);
      if (!rec->installer.started() || rec->installer.poll()) continue;
      // Ended between moving the old build away and placing the new one, an installer would
      // leave no product: it finishes alone (the record keeps watching it should the thread
      // start again), and the next start finds it by its marker (the manager's own
      // installer, which replaces this program, by its result).
      left = true;
    }
    if (left) {
      logLine(rec.get(), rec->uninstalling ? "Left the uninstaller of %s to finish on its own at exit.\n"
                                           : "Left the installer of %s to finish on its own at exit.\n");
    }
  }
}

std::vector<AMInstallMgr::Work> AMInstallMgr::workUnderWay() {
  std::vector<Work> work;
  std::vector<std::pair<Work, int>> orphans;  // with their years
  {
    QMutexLocker list(&fListLock);
    for (const CoreRef<StateRec>& rec : fRecords) {
      QMutexLocker lock(&rec->lock);
      if (!UnderWay(rec->state)) continue;
      // Ended and only left to be judged: nothing of it runs, nothing stops.
      const bool endedTakeOver = rec->takenOver && !rec->installer.started();
      if (rec->state == kInstallCleanup || endedTakeOver || (rec->installer.started() && rec->installer.poll()))
        continue;
      Work item;
      item.name = rec->record.name;
      item.uninstall = rec->uninstalling;
      item.update = rec->update;
      item.installer = rec->launched || rec->installer.started();
      work.push_back(item);
    }
    for (const Orphan& orphan : fOrphans) {
      if (!orphan.ended) orphans.emplace_back(Work{orphan.name, orphan.uninstall, false, true}, orphan.year);
    }
  }
  // The installed model is asked outside the manager's locks.
  for (auto& [item, year] : orphans) {
    if (!item.uninstall) item.update = installed()->contains(item.name, year);
    work.push_back(item);
  }
  return work;
}

std::vector<AMInstallMgr::Work> AMInstallMgr::holdStarts() {
  {
    QMutexLocker starts(&fStartsLock);
    fStartsHeld = true;
  }
  // From here no record is let run: what was is counted as such.
  return workUnderWay();
}

void AMInstallMgr::resumeStarts() {
  {
    QMutexLocker starts(&fStartsLock);
    fStartsHeld = false;
  }
  wake();
}

bool AMInstallMgr::startsHeld() {
  QMutexLocker starts(&fStartsLock);
  return fStartsHeld || stopping();
}

namespace {
AMInstallMgr::BeforeGo gBeforeGo = nullptr;
}  // namespace

void AMInstallMgr::setBeforeGo(BeforeGo hook) { gBeforeGo = hook; }

int AMInstallMgr::letRun(StateRec* rec, const AMInstaller::Process& process, bool& held) {
  if (gBeforeGo != nullptr) gBeforeGo(fStop);
  {
    QMutexLocker starts(&fStartsLock);
    held = fStartsHeld || stopping();
    if (held) return ECANCELED;  // the held child ends unstarted and removes its marker
    if (const int error = process.go()) return error;
    QMutexLocker lock(&rec->lock);
    rec->launched = true;
  }
  // The Exit question says at once that it finishes on its own.
  announce(&AMInstallMgr::progress, rec->product.get());
  return 0;
}

// -- markers of running installers ---------------------------------------------------

QString AMInstallMgr::markerPath(qint64 pid, quint64 start) const {
  return fMarkerFolder + QStringLiteral("/%1-%2.json").arg(pid).arg(start);
}

bool AMInstallMgr::makeMarkerFolder() const {
  // The user's alone: what an installer writes there is read by no one else (an earlier
  // run's folder loses what others had; nothing is granted).
  errno = 0;
  if (fMarkerFolder.isEmpty()) return false;
  if (!QDir().mkpath(fMarkerFolder)) {
    if (errno == EEXIST) errno = ENOTDIR;  // its name is taken by a file: no folder to write in
    return false;
  }
  const QByteArray path = QFile::encodeName(fMarkerFolder);
  struct stat info {};
  if (::stat(path.constData(), &info) != 0) return false;
  return (info.st_mode & 077) == 0 || ::chmod(path.constData(), info.st_mode & 0700) == 0;
}

int AMInstallMgr::writeMarker(StateRec* rec, const AMInstaller::Process& process, QString& path,
                              AMInstallReason& reason) {
  path.clear();
  if (fMarkerFolder.isEmpty() || !process.started() || process.adopted()) return 0;
  QJsonObject marker;
  bool uninstall = false;
  {
    QMutexLocker lock(&rec->lock);
    uninstall = rec->uninstalling;
    marker[QStringLiteral("name")] = rec->record.name;
    marker[QStringLiteral("year")] = rec->product->year;
    marker[QStringLiteral("uninstall")] = rec->uninstalling;
    marker[QStringLiteral("pid")] = process.pid();
    marker[QStringLiteral("start")] = QString::number(process.startTime());
    // The start time counts from the boot: another boot's marker names no process of ours.
    marker[QStringLiteral("boot")] = QString::fromLatin1(VelmProcessGetBootTag());
    marker[QStringLiteral("cache_key")] = InstallerKey(rec->record);
    marker[QStringLiteral("errors")] = QFileInfo(process.errorFile()).fileName();
    // What the record of a take-over is judged by: the build this installer installs.
    marker[QStringLiteral("version")] = rec->record.version;
    marker[QStringLiteral("mac_url")] = rec->record.downloads.macUrl;
    marker[QStringLiteral("mac_md5")] = rec->record.downloads.macMd5;
    marker[QStringLiteral("mac_size")] = QString::number(rec->record.downloads.macSize);
  }
  const QString file = markerPath(process.pid(), process.startTime());
  // Without it a killed manager's next start would not know this installer and would start a
  // second one beside it: the installer is not started.
  const QByteArray bytes = QJsonDocument(marker).toJson(QJsonDocument::Compact);
  int error = 0;
  QString why;
  if (!makeMarkerFolder()) {
    error = errno != 0 ? errno : EIO;
    why = QStringLiteral("its folder could not be made (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
  } else if ((error = process.removeIfUnstarted(file)) != 0) {
    // The child ended meanwhile, or the name is too long to hand it.
    why = QStringLiteral("the held child could not be told its name (%1)")
              .arg(QString::fromLocal8Bit(std::strerror(error)));
  } else {
    VelmQtWholeFile whole(file, true);
    if (!whole.open(QIODevice::WriteOnly) || whole.write(bytes) != bytes.size() || !whole.commit()) {
      error = whole.status() != 0 ? whole.status() : EIO;
      why = error < 1000 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("status %1").arg(error);
    }
  }
  if (error != 0) {
    VelmLogUTF8(uninstall ? "Could not write the marker %s of the uninstaller of %s, which is not started: %s.\n"
                          : "Could not write the marker %s of the installer of %s, which is not started: %s.\n",
                file.toUtf8().constData(), VelmQtStringUtils::logText(marker[QStringLiteral("name")].toString()).constData(),
                why.toUtf8().constData());
    reason = AMInstallReason(uninstall ? QT_TRANSLATE_NOOP("AMInstallReason",
                                                           "the uninstaller was not started: its record in %1 could not be written")
                                       : QT_TRANSLATE_NOOP("AMInstallReason",
                                                           "the installer was not started: its record in %1 could not be written"),
                             {fMarkerFolder}, error < 1000 ? error : 0);
    return error;
  }
  path = file;
  return 0;
}

void AMInstallMgr::removeMarker(StateRec* rec) {
  QString marker;
  QString errors;
  {
    QMutexLocker lock(&rec->lock);
    marker = std::exchange(rec->marker, QString());
    errors = std::exchange(rec->markerErrors, QString());
  }
  removeMarker(marker, errors);
}

void AMInstallMgr::removeMarker(const QString& marker, const QString& errors) {
  for (const QString& file : {marker, errors}) {
    if (!file.isEmpty() && QFileInfo::exists(file) && !QFile::remove(file)) {
      VelmLogUTF8("Could not remove %s.\n", file.toUtf8().constData());
    }
  }
}

QString AMInstallMgr::newErrorFile() const {
  if (fMarkerFolder.isEmpty() || !QDir().mkpath(fMarkerFolder)) return QString();
  const QString path = fMarkerFolder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + kErrorFileSuffix;
  // Made here, so that a folder that takes no file costs the reason, not the install; the
  // user's alone, as the folder is.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    VelmLogUTF8("Could not make the file %s for an installer's error output (%s): it goes to /dev/null.\n",
                path.toUtf8().constData(), std::strerror(errno));
    return QString();
  }
  ::close(fd);
  return path;
}

void AMInstallMgr::findOrphans() {
  // A folder that is there but cannot be listed hides the installers an earlier run left:
  // said, as nothing then keeps a second installer from starting beside one.
  errno = 0;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(QFile::encodeName(fMarkerFolder).constData()),
                                                   &::closedir);
  if (!listing && errno != ENOENT) {
    VelmLogUTF8("Could not read the folder %s of running installers: %s.\n", fMarkerFolder.toUtf8().constData(),
                std::strerror(errno));
  }
  const QDir folder(fMarkerFolder);
  std::vector<Orphan> found;
  // Regular files only (a link to one included): a FIFO or a device is never opened.
  for (const QString& name : folder.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden)) {
    const QString path = folder.filePath(name);
    const QByteArray file = path.toUtf8();
    QFile marker(path);
    if (!marker.open(QIODevice::ReadOnly)) {
      // Kept: it may name an installer that still runs, for a start that can read it.
      VelmLogUTF8("Could not read the marker %s of an earlier run's installer: %s.\n", file.constData(),
                  marker.errorString().toUtf8().constData());
      continue;
    }
    const QByteArray bytes = marker.read(kMaxMarkerBytes + 1);
    marker.close();
    const QJsonObject fields = QJsonDocument::fromJson(bytes).object();
    Orphan orphan;
    orphan.name = fields[QStringLiteral("name")].toString();
    orphan.year = fields[QStringLiteral("year")].toInt();
    orphan.uninstall = fields[QStringLiteral("uninstall")].toBool();
    orphan.pid = fields[QStringLiteral("pid")].toInteger();
    orphan.start = fields[QStringLiteral("start")].toString().toULongLong();
    orphan.cacheKey = fields[QStringLiteral("cache_key")].toString();
    // Absent from an earlier run's marker: the catalogue's entry stands in.
    orphan.version = fields[QStringLiteral("version")].toString();
    orphan.macUrl = fields[QStringLiteral("mac_url")].toString();
    orphan.macMd5 = fields[QStringLiteral("mac_md5")].toString();
    orphan.macSize = fields[QStringLiteral("mac_size")].toString().toLongLong();
    // A file of this folder only: a name with a separator names none.
    const QString errors = fields[QStringLiteral("errors")].toString();
    if (errors.endsWith(kErrorFileSuffix) && !errors.contains(u'/') && errors.size() > kErrorFileSuffix.size()) {
      orphan.errors = folder.filePath(errors);
    }
    orphan.marker = path;
    // Absent from an earlier run's marker: its process is judged by pid and start time alone.
    const QString boot = fields[QStringLiteral("boot")].toString();
    const char* gone = nullptr;   // why the marker names no installer to wait for
    const char* ended = nullptr;  // why it names one that has ended
    if (bytes.size() > kMaxMarkerBytes || orphan.name.isEmpty() || orphan.pid <= 0 || orphan.start == 0) {
      gone = "is not a marker (unreadable contents)";
    } else if (!boot.isEmpty() && *VelmProcessGetBootTag() != '\0' && boot != QLatin1String(VelmProcessGetBootTag())) {
      ended = "names a process of an earlier boot";
    } else if (AMInstaller::processStartTime(orphan.pid) != orphan.start) {
      // Ended meanwhile, or its pid is another process's now.
      ended = "names an installer or uninstaller that has ended";
    } else if (AMInstaller::processUser(orphan.pid) != static_cast<qint64>(::getuid())) {
      gone = "names a process of another user";
    }
    if (ended) {
      // Ended while no manager ran: judged as a take-over that ended (what it left on disk
      // and its last line of error output), its marker and error file gone with that.
      VelmLogUTF8("The marker %s %s: what it left is judged.\n", file.constData(), ended);
      orphan.ended = true;
      found.push_back(orphan);
      continue;
    }
    if (!gone) {
      VelmLogUTF8(orphan.uninstall ? "The uninstaller of %s that an earlier run started still runs (pid %lld): "
                                     "waiting for it.\n"
                                   : "The installer of %s that an earlier run started still runs (pid %lld): "
                                     "waiting for it.\n",
                  VelmQtStringUtils::logText(orphan.name).constData(), static_cast<long long>(orphan.pid));
      found.push_back(orphan);
      continue;
    }
    VelmLogUTF8("The marker %s %s: removed.\n", file.constData(), gone);
    if (!QFile::remove(path)) VelmLogUTF8("Could not remove %s.\n", file.constData());
    if (!orphan.errors.isEmpty() && QFileInfo::exists(orphan.errors) && !QFile::remove(orphan.errors)) {
      VelmLogUTF8("Could not remove %s.\n", orphan.errors.toUtf8().constData());
    }
  }
  // A marker's temporary whose writer no longer runs: the start it was written for was
  // killed before its child ran anything (the child waits for its marker), so it names no
  // installer.
  for (const QString& name : folder.entryList({QStringLiteral(".*.json.velm-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
    if (AMUtils::wholeFileWriterRuns(name)) continue;
    VelmLogUTF8("The marker temporary %s of a start that was killed names no installer: removed.\n",
                folder.filePath(name).toUtf8().constData());
    if (!QFile::remove(folder.filePath(name))) VelmLogUTF8("Could not remove %s.\n", folder.filePath(name).toUtf8().constData());
  }
  // An error file no running installer's marker names belongs to none (a killed start's).
  for (const QString& name : folder.entryList({QStringLiteral("*") + kErrorFileSuffix}, QDir::Files | QDir::Hidden)) {
    const QString path = folder.filePath(name);
    if (std::any_of(found.begin(), found.end(), [&](const Orphan& o) { return o.errors == path; })) continue;
    if (!QFile::remove(path)) VelmLogUTF8("Could not remove %s.\n", path.toUtf8().constData());
  }
  QMutexLocker list(&fListLock);
  fOrphans = std::move(found);
}

bool AMInstallMgr::underWayNoLock(const QString& name, int year) const {
  const auto same = [&](const QString& other, int otherYear) {
    return otherYear == year && other.compare(name, Qt::CaseInsensitive) == 0;
  };
  for (const Orphan& orphan : fOrphans) {
    if (same(orphan.name, orphan.year)) return true;
  }
  for (const CoreRef<StateRec>& rec : fRecords) {
    QMutexLocker lock(&rec->lock);
    if (UnderWay(rec->state) && same(rec->record.name, rec->product->year)) return true;
  }
  return false;
}

bool AMInstallMgr::orphanNoLock(AMProduct* product) const {
  if (!product || fOrphans.empty()) return false;
  const QString name = product->productRecord().name;
  for (const Orphan& orphan : fOrphans) {
    if (orphan.year == product->year && orphan.name.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

void AMInstallMgr::adoptOrphans() {
  std::vector<Orphan> orphans;
  {
    QMutexLocker list(&fListLock);
    orphans = fOrphans;
  }
  if (orphans.empty()) return;
  AMProductModel* catalogue = AMProductModel::sharedInstance();
  for (const Orphan& orphan : orphans) {
    CoreRef<AMProduct> product = catalogue->productCopy(orphan.name, orphan.year);
    if (!product && (orphan.uninstall || !orphan.version.isEmpty())) {
      // No catalogue lists it (none loaded yet, another account's, or no longer offered): an
      // entry of what its marker names stands in, so that it is watched from the start.
      VelmAppMgrAPI::t_Product record;
      record.name = orphan.name;
      record.version = orphan.version;
      record.downloads.macUrl = orphan.macUrl;
      record.downloads.macMd5 = orphan.macMd5;
      record.downloads.macSize = orphan.macSize;
      product = CoreRef<AMProduct>::Adopt(new AMProduct(record));
      product->year = orphan.year;
    }
    AMInstaller::Process process;
    // One that had ended (another boot's included) is never taken for a process of today.
    const bool running = !orphan.ended && process.adopt(orphan.pid, orphan.start, orphan.errors);
    if (!product && running) continue;  // an older marker names no build: the catalogue's judges it
    CoreRef<StateRec> adopted;
    if (product) {
      adopted = CoreRef<StateRec>::Adopt(new StateRec(product.get(), product->identity()));
      adopted->record = product->productRecord();
      // Judged by the build it installs, whatever the catalogue offers now.
      if (!orphan.uninstall && !orphan.version.isEmpty()) {
        adopted->record.version = orphan.version;
        adopted->record.downloads.macUrl = orphan.macUrl;
        adopted->record.downloads.macMd5 = orphan.macMd5;
        adopted->record.downloads.macSize = orphan.macSize;
      }
      adopted->uninstalling = orphan.uninstall;
      adopted->update = !orphan.uninstall && installed()->contains(orphan.name, orphan.year);
      adopted->takenOver = true;
      // Its marker now follows the record's life: it goes once the record's end is judged.
      adopted->marker = orphan.marker;
      adopted->markerErrors = orphan.errors;
      if (running) {
        adopted->state = orphan.uninstall ? kInstallWaitUninstall : kInstallInstall;
        adopted->installTimer.start();
        // Its time limit counts from its own start.
        adopted->ranBeforeMs = AMInstaller::processAgeMs(orphan.pid, orphan.start);
        adopted->installer = std::move(process);
      } else {
        // Ended before it was taken: what it left on disk decides at once (an uninstall
        // without a process counts as one that has ended), its error output said beside.
        adopted->lastErrorLine = AMInstaller::Process::lastLineOf(orphan.errors);
        adopted->state = orphan.uninstall ? kInstallWaitUninstall : kInstallCleanup;
      }
    }
    const bool firstInstall = adopted && !adopted->uninstalling && !adopted->update;  // not yet shared
    {
      QMutexLocker list(&fListLock);
      fOrphans.erase(std::remove_if(fOrphans.begin(), fOrphans.end(),
                                    [&](const Orphan& o) { return o.marker == orphan.marker; }),
                     fOrphans.end());
      if (adopted) {
        for (auto it = fRecords.begin(); it != fRecords.end(); ++it) {
          if ((*it)->key != adopted->key) continue;
          fRecords.erase(it);  // a finished record: none under way while the orphan waited
          break;
        }
        fRecords.push_back(adopted);
      }
    }
    // The Installed list shows a first installation from now on.
    if (firstInstall) emit workTakenOver();
    if (adopted && running) {
      logLine(adopted.get(), orphan.uninstall ? "Watching the uninstaller of %s that an earlier run started.\n"
                                              : "Watching the installer of %s that an earlier run started.\n");
      announce(&AMInstallMgr::progress, product.get());
      continue;
    }
    VelmLogUTF8("The installer or uninstaller of %s that an earlier run started has ended.\n",
                VelmQtStringUtils::logText(orphan.name).constData());
    if (adopted) {
      announce(&AMInstallMgr::progress, product.get());
    } else {
      // Not in the catalogue (an older marker's installation): the installed products learn of
      // it now, the scan of the rest; then its marker goes.
      bool found = false;
      if (!orphan.uninstall) VELM_TRAIL(installed()->discover(orphan.name, orphan.year, found));
      removeMarker(orphan.marker, orphan.errors);
    }
  }
}

void AMInstallMgr::onDownloadProgress(AMDownloadRec* download, unsigned long total, unsigned long received) {
  if (!download) return;
  CoreRef<AMProduct> product;
  {
    QMutexLocker list(&fListLock);
    for (const CoreRef<StateRec>& rec : fRecords) {
      QMutexLocker lock(&rec->lock);
      if (rec->download.get() != download) continue;
      if (total > 0) rec->progress = static_cast<double>(received) / static_cast<double>(total) * 100.0;
      product = rec->product;
      break;
    }
  }
  if (!product) return;
  announce(&AMInstallMgr::progress, product.get());
}

// -- the thread --------------------------------------------------------------------

void AMInstallMgr::announce(void (AMInstallMgr::*signal)(AMProduct*), AMProduct* product) {
  emit(this->*signal)(product);
  // Queued receivers get the bare pointer later: a reference rides this object's thread's
  // queue behind the signal, so the entry outlives its delivery even when its record and
  // catalogue entry are gone by then.
  if (product) QMetaObject::invokeMethod(this, [held = CoreRef<AMProduct>(product)] {}, Qt::QueuedConnection);
}

void AMInstallMgr::wake() {
  QMutexLocker lock(&fWaitLock);
  fWakePending = true;
  fWake.wakeAll();
}

void AMInstallMgr::idleWait(int ms) {
  QMutexLocker lock(&fWaitLock);
  if (!fWakePending && !stopping() && ms > 0) fWake.wait(&fWaitLock, static_cast<unsigned long>(ms));
  fWakePending = false;
}

bool AMInstallMgr::sleepUnlessStopped(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!stopping()) {
    const qint64 left = ms - timer.elapsed();
    if (left <= 0) return true;
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, kPollMs)));
  }
  return false;
}

void AMInstallMgr::run() {
  while (!stopping()) {
    // Once per run, as soon as the catalogue tells which builds are installed.
    if (!fCacheCleaned && AMProductModel::sharedInstance()->loaded() &&
        !AMCache::sharedInstance()->folder().isEmpty()) {
      fCacheCleaned = true;
      cleanCache();
    }
    fNextDueMs = fIdleWaitMs.load();
    if (!pass()) idleWait(fNextDueMs);
  }
}

int AMInstallMgr::cleanCache() {
  const VelmQtPath folder = AMCache::sharedInstance()->folder();
  if (folder.isEmpty()) return 0;
  const QString cache = folder.platformSpecificPath();
  if (!QFileInfo(cache).isAbsolute()) return 0;

  // The installers of records under way are theirs, and so is what begins with their
  // names: the folders they are unpacked into and a save in progress.
  QSet<QString> busy;
  {
    QMutexLocker list(&fListLock);
    for (const CoreRef<StateRec>& rec : fRecords) {
      QMutexLocker lock(&rec->lock);
      if (UnderWay(rec->state)) busy.insert(InstallerKey(rec->record));
    }
    // An installer an earlier run left runs from its unpack folder.
    for (const Orphan& orphan : fOrphans) {
      if (!orphan.cacheKey.isEmpty()) busy.insert(orphan.cacheKey);
    }
  }
  // What the catalogue needs: the installers of the builds it lists that are not installed
  // at that build. Icons have a folder of their own (AMIconCache): one an earlier version
  // kept here goes.
  QHash<QString, VelmAppMgrAPI::t_Product> needed;  // key -> the catalogue's record
  AMProductModel* catalogue = AMProductModel::sharedInstance();
  for (const CoreRef<AMProduct>& product : catalogue->productsCopy()) {
    const VelmAppMgrAPI::t_Product record = product->productRecord();
    if (record.downloads.macUrl.isEmpty()) continue;
    const CoreRef<AMInstalled> entry = installed()->getEntryCopy(record.name, product->year);
    if (!entry || entry->build < AMProductModel::getBuildFromProduct(record)) {
      needed.insert(InstallerKey(record), record);
    }
  }
  const auto beginsWithOneOf = [](const QString& name, const QSet<QString>& keys) {
    const qsizetype dot = name.indexOf(u'.');
    for (qsizetype at = dot; at > 0; at = name.indexOf(u'.', at + 1)) {
      if (keys.contains(name.left(at))) return true;
    }
    return false;
  };

  QStringList doomed;
  const QStringList names =
      QDir(cache).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    // A save in progress (an installer's) is written under a hidden name of its
    // writer beside its entry: it stays while that writer runs, and goes once it is gone.
    if (AMUtils::wholeFileWriterRuns(name)) continue;
    if (busy.contains(name) || beginsWithOneOf(name, busy)) continue;
    // A download under way writes its installer to a temporary beside it (".<key>.velm-...").
    if (name.startsWith(u'.') && beginsWithOneOf(name.mid(1), busy)) continue;
    // A needed installer stays while its size fits its catalogue entry; its MD5 is checked
    // before it is used, so no install waits for this sweep to read every installer.
    const auto need = needed.constFind(name);
    if (need != needed.cend() && cachedInstallerFits(*need, QFileInfo(cache + u'/' + name).size())) continue;
    doomed << name;
  }
  int removed = 0;
  int unchecked = 0;
  std::vector<QString> aside;  // folders moved out of the way at once, removed on a thread of their own
  for (const QString& name : doomed) {
    if (stopping()) break;  // Exit does not wait: the next start goes on
    const QString path = cache + u'/' + name;
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
      // A large unpack folder takes long to remove: no install waits for it.
      const QString moved = cache + kAsidePrefix + QUuid::createUuid().toString(QUuid::Id128);
      if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()) == 0) {
        aside.push_back(moved);
        ++removed;
        continue;
      }
    }
    int error = 0;
    if (AMInstaller::removeTree(path, &fStop, &error)) {
      ++removed;
      if (name.endsWith(kUncheckedSuffix)) ++unchecked;
    } else if (!stopping()) {
      VelmLogUTF8("Could not remove %s from the cache: %s.\n", VelmQtStringUtils::logText(name).constData(),
                  std::strerror(error));
    }
  }
  removeAside(std::move(aside));
  if (removed > 0) VelmLogUTF8("Removed %d entries that no catalogue build needs from the cache.\n", removed);
  if (unchecked > 0) VelmLogUTF8("%d of them were installers downloaded whole whose MD5 check had not run.\n", unchecked);
  return removed;
}

bool AMInstallMgr::pass() {
  adoptOrphans();
  std::vector<CoreRef<StateRec>> records;
  {
    QMutexLocker list(&fListLock);
    records.assign(fRecords.begin(), fRecords.end());
  }
  bool advanced = false;
  for (const CoreRef<StateRec>& rec : records) {
    if (stopping()) break;
    if (handle(rec.get())) advanced = true;
  }
  removeLeftFolders();
  return advanced;
}

void AMInstallMgr::removeAside(std::vector<QString> folders) {
  QMutexLocker lock(&fSweepLock);
  fSweepers.erase(std::remove_if(fSweepers.begin(), fSweepers.end(),
                                 [](const std::unique_ptr<QThread>& thread) { return thread->isFinished(); }),
                  fSweepers.end());
  if (folders.empty() || stopping()) return;  // what was moved aside goes at the next start
  // Ends at the stop flag; shutdown waits for it.
  std::unique_ptr<QThread> thread(QThread::create([this, folders = std::move(folders)] {
    for (const QString& folder : folders) {
      int error = 0;
      if (AMInstaller::removeTree(folder, &fStop, &error)) continue;
      if (stopping()) break;  // the next start's sweep goes on
      VelmLogUTF8("Could not remove %s from the cache (%s): the next start's sweep tries again.\n",
                  VelmQtStringUtils::logText(folder).constData(), std::strerror(error));
    }
  }));
  thread->setObjectName(QStringLiteral("AMInstallMgr cache sweep"));
  thread->start(QThread::LowPriority);
  fSweepers.push_back(std::move(thread));
}

namespace {
AMInstallMgr::BeforeLeftFolders gBeforeLeftFolders = nullptr;
}  // namespace

void AMInstallMgr::setBeforeLeftFolders(BeforeLeftFolders hook) { gBeforeLeftFolders = hook; }

void AMInstallMgr::removeLeftFolders() {
  // Within the pass that ended their work: no record of theirs can have started again.
  std::vector<std::pair<QByteArray, QString>> folders;
  folders.swap(fLeftFolders);
  if (!folders.empty() && gBeforeLeftFolders != nullptr) gBeforeLeftFolders(fStop);
  for (const auto& [name, folder] : folders) {
    int error = 0;
    if (!stopping() && AMInstaller::removeTree(folder, &fStop, &error)) continue;
    // Tried once: the next start's cache sweep tries again.
    if (stopping()) {
      VelmLogUTF8("Left the unpacked installer of %s to the next start's cache sweep at exit.\n", name.constData());
    } else {
      VelmLogUTF8("Could not remove the unpacked installer of %s (%s): the next start's cache sweep tries again.\n",
                  name.constData(), std::strerror(error));
    }
  }
}

bool AMInstallMgr::handle(StateRec* rec) {
  InstallState state;
  {
    QMutexLocker lock(&rec->lock);
    state = rec->state;
  }
  const bool advanced = handleState(rec, state);
  InstallState now;
  QString name;
  {
    QMutexLocker lock(&rec->lock);
    now = rec->state;
    // A copy of its own: a new start on the window's thread may replace the record (and free
    // its text) once the work has ended.
    name = QString(rec->record.name.constData(), rec->record.name.size());
  }
  // However the work ended, the installed products say what its end left on disk (an
  // installer may have moved the old bundle away and failed).
  if (UnderWay(state) && !UnderWay(now))
    installed()->workEnded(name, rec->product->isAppManager ? 0 : rec->product->year);
  return advanced;
}

bool AMInstallMgr::handleState(StateRec* rec, InstallState state) {
  switch (state) {
    case kInstallCancelled:
      // Not under way: a new start on the window's thread may replace the record meanwhile.
      if (logging() > 0) {
        QString name;
        {
          QMutexLocker lock(&rec->lock);
          name = QString(rec->record.name.constData(), rec->record.name.size());
        }
        VelmLogUTF8("Install state for %s set to cancelled.\n", VelmQtStringUtils::logText(name).constData());
      }
      return false;
    case kInstallStart:
      return handleStart(rec);
    case kInstallStartUninstall:
      return handleStartUninstall(rec);
    case kInstallWaitUninstall:
      return handleWaitUninstall(rec);
    case kInstallDownload:
      return handleDownload(rec);
    case kInstallVerify:
      return handleVerify(rec);
    case kInstallQuitApp:
      return handleQuitApp(rec);
    case kInstallInstall:
      return handleInstall(rec);
    case kInstallCleanup:
      return handleCleanup(rec);
    default:
      return false;
  }
}

void AMInstallMgr::setState(StateRec* rec, InstallState state, int error) {
  rec->state = state;
  rec->error = error;
  rec->reason = AMInstallReason();
}

void AMInstallMgr::fail(StateRec* rec, int error, const AMInstallReason& reason, InstallState state) {
  setState(rec, state, error);
  rec->reason = reason;
  const QByteArray words = reason.logWords().toUtf8();
  VelmLogUTF8(rec->uninstalling ? "Uninstall of %s failed with error %d%s%s.\n"
                                : "Installation of %s failed with error %d%s%s.\n",
              VelmQtStringUtils::logText(rec->record.name).constData(), error, words.isEmpty() ? "" : ": ",
              words.constData());
}

bool AMInstallMgr::installerOver(StateRec* rec, bool& timedOut) {
  timedOut = false;
  {
    QMutexLocker lock(&rec->lock);
    if (!rec->installTimer.isValid()) rec->installTimer.start();
    if (rec->installTimer.elapsed() <= fInstallerSettleMs.load()) return false;
    if (rec->installer.poll()) return true;
    const int timeout = fInstallerTimeoutMs.load();
    if (timeout <= 0 || rec->installTimer.elapsed() + rec->ranBeforeMs <= timeout) return false;
  }
  // Past its time: ended, with its group, outside the record's lock.
  AMInstaller::Process process;
  {
    QMutexLocker lock(&rec->lock);
    process = std::move(rec->installer);
  }
  process.end();
  QMutexLocker lock(&rec->lock);
  rec->installer = std::move(process);
  timedOut = true;
  return true;
}

AMInstallReason AMInstallMgr::processReason(const AMInstaller::Process& process, bool timedOut, bool uninstaller,
                                            int timeoutMs) {
  if (timedOut) {
    const QString seconds = QString::number(timeoutMs / 1000.0);
    return uninstaller ? AMInstallReason(QT_TRANSLATE_NOOP(
                                             "AMInstallReason", "the uninstaller did not end within %1 s and was stopped"),
                                         {seconds})
                       : AMInstallReason(QT_TRANSLATE_NOOP(
                                             "AMInstallReason", "the installer did not end within %1 s and was stopped"),
                                         {seconds});
  }
  if (process.signal() != 0) {
    return uninstaller
               ? AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the uninstaller was ended by signal %1"),
                                 {QString::number(process.signal())})
               : AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer was ended by signal %1"),
                                 {QString::number(process.signal())});
  }
  if (process.exitStatus() == 0) return AMInstallReason();
  const QString status = QString::number(process.exitStatus());
  const QString line = process.lastErrorLine();
  if (line.isEmpty()) {
    return uninstaller ? AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the uninstaller ended with status %1"),
                                         {status})
                       : AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer ended with status %1"),
                                         {status});
  }
  return uninstaller ? AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the uninstaller ended with status %1: %2"),
                                       {status, line})
                     : AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer ended with status %1: %2"),
                                       {status, line});
}

void AMInstallMgr::logLine(StateRec* rec, const char* format) {
  VelmLogUTF8(format, VelmQtStringUtils::logText(rec->record.name).constData());
}

void AMInstallMgr::verbose(StateRec* rec, const char* format) {
  if (logging() > 0) logLine(rec, format);
}

// -- installing --------------------------------------------------------------------

bool AMInstallMgr::handleStart(StateRec* rec) {
  bool cached = false;
  VELM_TRAIL(AMCache::sharedInstance()->exists(InstallerKey(rec->record), cached));
  {
    QMutexLocker lock(&rec->lock);
    rec->quitTimer.invalidate();
    if (cached) verbose(rec, "Skipping to verify state for %s.\n");
    setState(rec, cached ? kInstallVerify : kInstallDownload);
  }
  announce(&AMInstallMgr::progress, rec->product.get());
  return true;
}

qint64 AMInstallMgr::maxInstallerBytes(const VelmAppMgrAPI::t_Product& record) {
  const qint64 size = record.downloads.macSize;
  const qint64 ceiling = AMDownloadRec::kDefaultMaxBytes;
  if (size <= 0 || size >= ceiling) return ceiling;
  // A catalogue size a little low must not fail the install: the MD5 check guards the body.
  return std::min(ceiling, size + size / 10 + kInstallerSlackBytes);
}

bool AMInstallMgr::cachedInstallerFits(const VelmAppMgrAPI::t_Product& record, qint64 size) {
  const qint64 expected = record.downloads.macSize;
  if (size <= 0 || size > maxInstallerBytes(record)) return false;
  if (expected <= 0 || expected >= AMDownloadRec::kDefaultMaxBytes) return true;
  return size >= expected - expected / 10 - kInstallerSlackBytes;
}

bool AMInstallMgr::handleDownload(StateRec* rec) {
  AMDownloadMgr* downloads = AMDownloadMgr::sharedInstance();
  if (!downloads) {
    AMDownloadMgr::intialize();
    downloads = AMDownloadMgr::sharedInstance();
  }
  const QString url = rec->record.downloads.macUrl;
  // The body goes to a file of this download's own as it arrives.
  const QString file = QFileInfo(InstallerPath(rec->record)).dir().filePath(UncheckedName(InstallerKey(rec->record)));
  // The cache folder, made again when it has gone: a failure says the system's reason
  // (a read-only data folder), not the missing folder the write would meet.
  int folderError = 0;
  if (QFileInfo(file).isAbsolute() &&
      ::mkdir(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), 0700) != 0 && errno != EEXIST)
    folderError = errno;
  CoreRef<AMDownloadRec> download;
  {
    QMutexLocker lock(&rec->lock);
    // The state was read before this lock: a download that completed or a Cancel meanwhile
    // has moved the record on, and no second request starts for it.
    if (rec->state != kInstallDownload) return true;
    if (rec->download) return false;  // its completion moves the record on
    if (rec->retryTimer.isValid()) {
      const qint64 left = rec->retryDelay - rec->retryTimer.elapsed();
      if (left > 0) {
        fNextDueMs = static_cast<int>(std::min<qint64>(fNextDueMs, left));
        return false;
      }
    }
    // A request for this URL still waits (another record's): it would be dropped.
    if (downloads->contains(url)) return false;
    if (!QFileInfo(file).isAbsolute()) {
      // No cache folder to write it to; an installer is never held in memory instead.
      fail(rec, kErrCacheSave,
           AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer could not be stored in %1"),
                           {AMCache::sharedInstance()->folder().platformSpecificPath()}));
    } else if (folderError != 0) {
      logLine(rec, "Could not make the cache folder for the installer of %s.\n");
      fail(rec, kErrCacheSave,
           AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer could not be stored in %1"),
                           {AMCache::sharedInstance()->folder().platformSpecificPath()}, folderError));
    } else {
      verbose(rec, "Creating download job for %s.\n");
      CoreRef<StateRec> held(rec);  // the completion's reference, released with the request
      download = CoreRef<AMDownloadRec>::Adopt(
          new AMDownloadRec(url, [this, held](AMDownloadRec* done) { downloadDone(held.get(), done); }));
      download->maxBytes = maxInstallerBytes(rec->record);
      download->filePath = file;
      rec->download = download;
    }
  }
  if (!download) {
    announce(&AMInstallMgr::progress, rec->product.get());
    return true;
  }
  const int status = downloads->queue(download.get());
  if (status != kVelmNoErr) {
    // Never queued, so never completed.
    {
      QMutexLocker lock(&rec->lock);
      if (rec->download.get() == download.get()) {
        rec->download = nullptr;
        fail(rec, VELM_TRAIL(status),
             AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer's address %1 is not taken"), {url}));
      }
    }
    announce(&AMInstallMgr::progress, rec->product.get());
    return true;
  }
  // A request queued behind another's transfer is said again: a row read at the state's
  // change saw no request yet, and reads "Waiting..." only from here on.
  if (downloads->waitsBehindAnother(download.get())) announce(&AMInstallMgr::progress, rec->product.get());
  return false;
}

void AMInstallMgr::retryOrFail(StateRec* rec, int httpCode, InstallState retryState, const AMInstallReason& cause) {
  const QByteArray name = VelmQtStringUtils::logText(rec->record.name);
  const QByteArray why =
      (cause.isEmpty() ? QStringLiteral("HTTP status %1").arg(httpCode) : cause.logWords()).toUtf8();
  if (rec->retries >= kMaxRetries) {
    VelmLogUTF8("Download for %s failed (%s); giving up after %d retries.\n", name.constData(), why.constData(),
                rec->retries);
    const QString tries = QString::number(rec->retries + 1);
    fail(rec, kErrDownloadFailed,
         cause.isEmpty()
             ? AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the download failed %1 times (HTTP status %2)"),
                               {tries, QString::number(httpCode)})
             : AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the download failed %1 times"), {tries})
                   .because(cause));
    return;
  }
  rec->retryDelay = static_cast<qint64>(fRetryUnitMs.load()) << rec->retries;
  ++rec->retries;
  rec->retryTimer.start();
  rec->progress = 0;  // the next try downloads from the start
  VelmLogUTF8("Download for %s failed (%s); retry %d in %lld ms.\n", name.constData(), why.constData(), rec->retries,
              static_cast<long long>(rec->retryDelay));
  if (retryState == kInstallStart) verbose(rec, "Received no data for %s. Transitioning back to start state.\n");
  setState(rec, retryState);
}

void AMInstallMgr::downloadDone(StateRec* rec, AMDownloadRec* download) {
  CoreRef<AMDownloadRec> detached;  // the record's reference
  {
    QMutexLocker lock(&rec->lock);
    if (rec->download.get() != download) {
      // Cancelled or replaced: not ours to act on, and a body it saved is no one's.
      lock.unlock();
      if (download->fileSaved && !download->filePath.isEmpty()) QFile::remove(download->filePath);
      return;
    }
    if (rec->state == kInstallDownload) {
      if (download->httpCode == 404) {
        logLine(rec, "Download for %s received HTTP 404.\n");
        fail(rec, kErrNotFound,
             AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the server has no installer at %1 (HTTP 404)"),
                             {download->url}));
      } else if (download->cancelled.load()) {
        setState(rec, kInstallCancelled, kErrCancelled);
      } else if (download->error == VelmHttp::kErrReplyTooLarge) {
        // Another try would be as long: not retried.
        logLine(rec, "Download for %s passed its size limit.\n");
        fail(rec, kErrDownloadFailed,
             AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason",
                                               "the installer is larger than announced: it passed its limit of %1 bytes"),
                             {QString::number(download->maxBytes)}));
      } else if (download->error == VelmHttp::kErrSinkFailed) {
        // Written to the cache as it arrived; the write, the sync or the rename failed.
        VELM_TRAIL(kVelmErrCannotOperate);
        logLine(rec, "Could not store the installer of %s in the cache.\n");
        fail(rec, kErrCacheSave,
             AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer could not be stored in %1"),
                             {AMCache::sharedInstance()->folder().platformSpecificPath()}, download->fileError));
      } else if (download->fileSaved) {
        rec->retries = 0;
        rec->retryTimer.invalidate();
        rec->streamedMd5 = download->fileMd5;
        rec->streamedFile = QFileInfo(download->filePath).fileName();
        setState(rec, kInstallVerify);
      } else if (download->httpCode >= 300 && download->httpCode < 400) {
        // Another try would be sent the same way: not retried.
        logLine(rec, "Download for %s was redirected; redirects are not followed.\n");
        fail(rec, kErrDownloadFailed,
             AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the service sent the installer elsewhere; redirects "
                                                                  "are not followed (HTTP %1)"),
                             {QString::number(download->httpCode)}));
      } else {
        // A stall or a trickle the download manager stopped, the transfer's own failure, an
        // empty reply or the service's error.
        const qint64 stalled = download->stalledMs.load();
        const qint64 slow = download->slowWindowMs.load();
        AMInstallReason cause = slow > 0      ? AMInstallReason::slow(download->slowBytes.load(), slow)
                                : stalled > 0 ? AMInstallReason::stalled(stalled)
                                              : AMInstallReason::network(download->failure);
        if (cause.isEmpty() && download->httpCode == 200)
          cause = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the service sent an empty reply"));
        else if (cause.isEmpty() && download->httpCode >= 500)
          cause = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the service answered with an error (HTTP %1)"),
                                  {QString::number(download->httpCode)});
        retryOrFail(rec, download->httpCode, kInstallDownload, cause);
      }
    }
    detached = std::exchange(rec->download, nullptr);
  }
  detached = nullptr;
  announce(&AMInstallMgr::progress, rec->product.get());
  wake();
}

bool AMInstallMgr::handleVerify(StateRec* rec) {
  AMCache* cache = AMCache::sharedInstance();
  const QString key = InstallerKey(rec->record);
  QString streamed;  // the digest made as the installer arrived, when it was just downloaded
  QString streamedFile;  // and the file of that download's own it was made of
  {
    QMutexLocker lock(&rec->lock);
    streamed = std::exchange(rec->streamedMd5, QString());
    streamedFile = std::exchange(rec->streamedFile, QString());
  }
  if (streamedFile.isEmpty()) streamed.clear();
  // A body just downloaded is still under its download's unchecked name.
  const QString checked = streamed.isEmpty() ? key : streamedFile;
  QFile file;
  const int status = cache->load(checked, file);
  if (status != kVelmNoErr) {
    VELM_TRAIL(status);
    QMutexLocker lock(&rec->lock);
    retryOrFail(rec, 0, kInstallStart);
  } else {
    QCryptographicHash md5(QCryptographicHash::Md5);
    // Block by block, so that Exit does not wait for a large installer to be hashed.
    bool read = true;
    QByteArray block;
    while (streamed.isEmpty() && read && !file.atEnd()) {
      if (stopping()) return false;  // stays in the verify state; the next start checks again
      block = file.read(kHashBlockBytes);
      read = !block.isEmpty();
      md5.addData(block);
    }
    file.close();
    const QString digest = streamed.isEmpty() ? QString::fromLatin1(md5.result().toHex()) : streamed;
    const bool matches = read && digest.compare(rec->record.downloads.macMd5, Qt::CaseInsensitive) == 0;
    int renameError = 0;
    const bool placed =
        !matches || checked == key || VELM_TRAIL(cache->rename(checked, key, &renameError)) == kVelmNoErr;
    if (!placed && VELM_TRAIL(cache->remove(checked)) != kVelmNoErr)
      logLine(rec, "Could not remove the cached installer for %s.\n");
    QMutexLocker lock(&rec->lock);
    if (!placed) {
      logLine(rec, "Could not store the installer of %s in the cache.\n");
      fail(rec, kErrCacheSave,
           AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer could not be stored in %1"),
                           {AMCache::sharedInstance()->folder().platformSpecificPath()}, renameError));
    } else if (matches) {
      verbose(rec, "Download passed md5 checks %s.\n");
      setState(rec, kInstallQuitApp);
    } else {
      logLine(rec, "Download %s failed MD5 hash check.\n");
      // Every mismatching file goes, the last one too, so a later start downloads afresh.
      if (VELM_TRAIL(cache->remove(checked)) != kVelmNoErr) {
        logLine(rec, "Could not remove the cached installer for %s.\n");
        fail(rec, kErrRemoveCached,
             AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer that failed its MD5 check could not be removed")));
      } else if (rec->checksumFailures >= kMaxChecksumFailures) {
        fail(rec, kErrChecksum,
             AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason",
                                               "the installer's MD5 %1 is not the catalogue's %2, after %3 downloads"),
                             {digest, rec->record.downloads.macMd5, QString::number(rec->checksumFailures + 1)}));
      } else {
        ++rec->checksumFailures;
        setState(rec, kInstallStart);
      }
    }
  }
  wake();
  announce(&AMInstallMgr::progress, rec->product.get());
  return false;
}

bool AMInstallMgr::handleQuitApp(StateRec* rec) {
  AMProduct* product = rec->product.get();
  if (product->isAppManager) {
    {
      QMutexLocker lock(&rec->lock);
      setState(rec, kInstallInstall);
    }
    announce(&AMInstallMgr::progress, product);
    return true;
  }
  VelmQtPath executable;
  {
    QMutexLocker lock(&rec->lock);
    executable = rec->executablePath;
  }
  if (executable.isEmpty()) {
    if (!installed()->getExecutablePath(product, executable)) {
      {
        QMutexLocker lock(&rec->lock);
        setState(rec, kInstallInstall);
      }
      announce(&AMInstallMgr::progress, product);
      return true;
    }
    QMutexLocker lock(&rec->lock);
    rec->executablePath = executable;
  }
  // The running copy is the one started from the installed bundle.
  qint64 pid = 0;
  VELM_TRAIL(AMUtils::findProcess(executable.platformSpecificPath(), pid));

  bool sendQuit = false;
  bool moved = false;
  {
    QMutexLocker lock(&rec->lock);
    if (!rec->quitTimer.isValid()) {
      rec->quitTimer.start();
      sendQuit = true;
    } else if (pid == 0) {
      setState(rec, kInstallInstall);
      moved = true;
    } else if (rec->quitTimeout > 0 && rec->quitTimer.elapsed() > rec->quitTimeout) {
      VelmLogUTF8("Velm app would not quit. Cancelling install.\n");
      fail(rec, kErrWouldNotQuit,
           AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the product did not quit within %1 s"),
                           {QString::number(rec->quitTimeout / 1000.0)}),
           kInstallCancelled);
      moved = true;
    }
  }
  if (sendQuit) {
    AMProductDB::t_Product registered;
    installed()->findVelmRegistryCopy(rec->record.name, product->year, registered);
    if (!registered.displayName.isEmpty()) VELM_TRAIL(AMUtils::sendQuitHTTP(registered));
  }
  if (moved) announce(&AMInstallMgr::progress, product);
  return moved;
}

bool AMInstallMgr::handleInstall(StateRec* rec) {
  bool started = false;
  {
    QMutexLocker lock(&rec->lock);
    started = rec->installer.started();
  }
  if (started) {
    bool timedOut = false;
    if (!installerOver(rec, timedOut)) return false;
    AMInstallReason reason;
    {
      QMutexLocker lock(&rec->lock);
      reason = processReason(rec->installer, timedOut, false, fInstallerTimeoutMs.load());
      // Said beside what the disk shows when it installed nothing (a taken-over one's status
      // is not known).
      rec->lastErrorLine = rec->installer.lastErrorLine();
      rec->installer = AMInstaller::Process();  // ended and reaped
      if (reason.isEmpty()) setState(rec, kInstallCleanup);
    }
    if (!reason.isEmpty()) {
      // An installer that failed is of no use to the next try, which downloads it afresh;
      // the failure is said once it is gone, and judged, its marker with it.
      discardInstaller(rec);
      removeMarker(rec);
      QMutexLocker lock(&rec->lock);
      fail(rec, kErrNotConfirmed, reason);
    }
    wake();
    announce(&AMInstallMgr::progress, rec->product.get());
    return true;
  }

  if (startsHeld()) return false;  // the application quits: it starts over should it go on
  verbose(rec, "Starting installer for %s.\n");
  AMInstaller::Result result;
  // The manager's own installer outlives this program: nothing of it is read through a pipe.
  const QString errors = rec->product->isAppManager ? QString() : newErrorFile();
  // The manager's own installer replaces this program: the next start is its result. Any
  // other's marker is in place before it runs. None runs once Exit is confirmed.
  QString marker;
  AMInstallReason unmarked;  // why the marker could not be written, when it could not
  bool held = false;         // not let run: the application quits
  const AMInstaller::Process::Placed placed = [&](const AMInstaller::Process& process) {
    if (!rec->product->isAppManager) {
      if (const int error = writeMarker(rec, process, marker, unmarked)) return error;
    }
    return letRun(rec, process, held);
  };
  const int status = AMInstaller::install(rec->record.downloads.macUrl, InstallerPath(rec->record),
                                          rec->record.name, result, errors, &fStop, placed);
  if (status != kVelmNoErr && !errors.isEmpty()) QFile::remove(errors);  // nothing writes to it
  if (status != kVelmNoErr && !marker.isEmpty()) QFile::remove(marker);  // nor runs
  if (status != kVelmNoErr && held) {
    // The record waits in its state: the cached installer stays for a start that goes on.
    logLine(rec, "Did not start the installer of %s: the application quits.\n");
    return false;
  }
  if (!unmarked.isEmpty()) result.reason = unmarked;
  if (status == kVelmErrCancelled && stopping()) {
    // Ended by Exit: the cached installer stays for the next start.
    logLine(rec, "Stopped unpacking the installer for %s at exit.\n");
    return true;
  }
  if (status != kVelmNoErr) {
    if (status != kVelmErrCancelled) VELM_TRAIL(status);
    const int error = result.error != 0 ? result.error : status;  // a step without a code leaves its status
    VelmLogUTF8("Error  %d installing %s.\n", error, VelmQtStringUtils::logText(rec->record.name).constData());
    // An installer that did not unpack or start is of no use to the next try, which
    // downloads it afresh; the failure is said once it is gone.
    if (!RemoveCachedInstaller(rec->record)) logLine(rec, "Could not remove the cached installer for %s.\n");
    {
      QMutexLocker lock(&rec->lock);
      fail(rec, error, result.reason);
    }
    wake();
    announce(&AMInstallMgr::progress, rec->product.get());
    return true;
  }
  {
    QMutexLocker lock(&rec->lock);
    rec->installer = std::move(result.process);
    rec->marker = marker;
    rec->markerErrors = errors;
    if (!result.mountPath.isEmpty()) rec->mountPath.setPath(result.mountPath, true);
    rec->installTimer.start();
  }
  announce(&AMInstallMgr::installerLaunched, rec->product.get());
  return false;
}

void AMInstallMgr::discardInstaller(StateRec* rec) {
  if (!RemoveUnpackFolder(rec->record, &fStop) && !stopping()) {
    logLine(rec, "Could not remove the unpacked installer of %s.\n");
  }
  if (!RemoveCachedInstaller(rec->record)) logLine(rec, "Could not remove the cached installer for %s.\n");
}

void AMInstallMgr::detachImage(StateRec* rec) {
  VelmQtPath mount;
  {
    QMutexLocker lock(&rec->lock);
    mount = std::exchange(rec->mountPath, VelmQtPath());
  }
  if (!mount.isEmpty()) VELM_TRAIL(AMInstaller::unmountDMG(mount.platformSpecificPath()));
}

bool AMInstallMgr::handleCleanup(StateRec* rec) {
  AMProduct* product = rec->product.get();
  const int year = product->isAppManager ? 0 : product->year;
  bool found = false;
  VELM_TRAIL(installed()->discover(rec->record.name, year, found));
  AMInstallReason unconfirmed;
  if (!found) {
    logLine(rec, "After install, could not find the installed location for %s.\n");
    unconfirmed =
        AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installer ended without installing the product"));
  } else if (!product->isAppManager) {
    // An update that left the older build in place installed nothing.
    const int offered = AMProductModel::getBuildFromProduct(rec->record);
    const CoreRef<AMInstalled> entry = installed()->getEntryCopy(rec->record.name, year);
    if (entry && entry->build < offered) {
      logLine(rec, "After install, the older build of %s is still installed.\n");
      unconfirmed = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the installed build is still %1"),
                                    {QString::number(entry->build)});
    }
  }
  QString lastLine;
  {
    QMutexLocker lock(&rec->lock);
    lastLine = std::exchange(rec->lastErrorLine, QString());
  }
  if (!unconfirmed.isEmpty() && !lastLine.isEmpty()) {
    unconfirmed = unconfirmed.because(AMInstallReason(
        QT_TRANSLATE_NOOP("AMInstallReason", "the installer's last line of error output: %1"), {lastLine}));
  }
  if (!unconfirmed.isEmpty()) {
    detachImage(rec);
    // Nor is one that installed nothing of use to the next try.
    discardInstaller(rec);
    removeMarker(rec);
    {
      QMutexLocker lock(&rec->lock);
      fail(rec, kErrNotConfirmed, unconfirmed);
    }
    wake();
    announce(&AMInstallMgr::progress, product);
    return true;
  }

  detachImage(rec);
  logLine(rec, "Confirmed %s installed.\n");
  installed()->setInstallDate(rec->record.name, year, QDate::currentDate());

  // The cached installer goes; the folder it was unpacked into goes once the work has ended
  // and been recorded (at the end of this pass), however long that takes.
  if (!RemoveCachedInstaller(rec->record)) logLine(rec, "Could not remove the cached installer for %s.\n");
  const QString unpacked = AMInstaller::unpackFolder(InstallerPath(rec->record));
  if (QFileInfo(unpacked).isAbsolute()) fLeftFolders.emplace_back(VelmQtStringUtils::logText(rec->record.name), unpacked);
  removeMarker(rec);
  {
    QMutexLocker lock(&rec->lock);
    setState(rec, kInstallDone);
  }
  wake();
  announce(&AMInstallMgr::installComplete, product);
  announce(&AMInstallMgr::progress, product);
  return true;
}

// -- uninstalling ------------------------------------------------------------------

bool AMInstallMgr::handleStartUninstall(StateRec* rec) {
  if (startsHeld()) return false;  // the application quits: it starts over should it go on
  AMProduct* product = rec->product.get();
  VelmQtPath executable;
  {
    QMutexLocker lock(&rec->lock);
    executable = rec->executablePath;
  }
  if (executable.isEmpty() && installed()->getExecutablePath(product, executable)) {
    QMutexLocker lock(&rec->lock);
    rec->executablePath = executable;
  }

  AMProductDB::t_Product registered;
  installed()->findVelmRegistryCopy(rec->record.name, product->year, registered);
  unsigned int recordedPid = 0;
  unsigned short port = 0;
  if (!registered.displayName.isEmpty()) AMUtils::getICPPort(registered, recordedPid, port);
  if (recordedPid != 0) {
    verbose(rec, "Asking program %s to quit.\n");
    VELM_TRAIL(AMUtils::sendQuitHTTP(static_cast<int>(port)));
    const QString path = executable.isEmpty() ? QString() : executable.platformSpecificPath();
    qint64 pid = 0;
    QElapsedTimer timer;
    timer.start();
    do {
      AMUtils::findProcess(path, pid);
      if (pid == 0) break;
      if (!sleepUnlessStopped(kPollMs)) return false;  // stopped: the record stays as it is
    } while (timer.elapsed() < fUninstallQuitWaitMs.load());
    if (pid != 0) AMUtils::findProcess(path, pid);
    if (pid != 0) {
      verbose(rec, "Program %s did not quit.\n");
      {
        QMutexLocker lock(&rec->lock);
        fail(rec, kErrWouldNotQuit,
             AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the product did not quit within %1 s"),
                             {QString::number(fUninstallQuitWaitMs.load() / 1000.0)}));
      }
      announce(&AMInstallMgr::progress, product);
      return true;
    }
  }

  verbose(rec, "Starting %s uninstaller.\n");
  // The uninstaller is named after the product as the registry spells it (the catalogue may
  // spell it in other letter case), else as the installed-product model recorded it.
  QString name = registered.displayName;
  if (name.isEmpty()) {
    if (const CoreRef<AMInstalled> entry = installed()->getEntryCopy(rec->record.name, product->year)) name = entry->name;
  }
  if (name.isEmpty()) name = rec->record.name;
  AMInstaller::Result result;
  const QString errors = newErrorFile();
  QString marker;
  AMInstallReason unmarked;
  bool held = false;
  const int status = AMInstaller::startUninstall(name, product->year, result, errors,
                                                 [&](const AMInstaller::Process& process) {
                                                   // in place before it runs
                                                   if (const int error = writeMarker(rec, process, marker, unmarked))
                                                     return error;
                                                   return letRun(rec, process, held);
                                                 });
  if (status != kVelmNoErr && !errors.isEmpty()) QFile::remove(errors);  // nothing writes to it
  if (status != kVelmNoErr && !marker.isEmpty()) QFile::remove(marker);  // nor runs
  if (status != kVelmNoErr && held) {
    logLine(rec, "Did not start the uninstaller of %s: the application quits.\n");
    return false;
  }
  AMInstallReason reason = unmarked.isEmpty() ? result.reason : unmarked;
  if (status == kErrUninstallerMissing && !executable.isEmpty()) {
    // The product stays until its files go: the user removes them, and Available offers it again.
    reason = AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason",
                                               "the uninstaller %1 is missing; remove %2 to install the product "
                                               "again from Available"),
                             {AMInstaller::uninstallerPath(name, product->year),
                              executable.platformSpecificPath()});
  }
  {
    QMutexLocker lock(&rec->lock);
    if (status == kVelmNoErr) {
      rec->installer = std::move(result.process);
      rec->marker = marker;
      rec->markerErrors = errors;
      rec->installTimer.invalidate();
      setState(rec, kInstallWaitUninstall);
    } else {
      if (status != kVelmErrCancelled) VELM_TRAIL(status);
      fail(rec, result.error != 0 ? result.error : status, reason);
    }
  }
  announce(&AMInstallMgr::progress, product);
  return true;
}

bool AMInstallMgr::handleWaitUninstall(StateRec* rec) {
  AMProduct* product = rec->product.get();
  bool timedOut = false;
  if (!installerOver(rec, timedOut)) return false;
  AMInstallReason ended;
  {
    QMutexLocker lock(&rec->lock);
    ended = processReason(rec->installer, timedOut, true, fInstallerTimeoutMs.load());
    rec->installer = AMInstaller::Process();  // ended and reaped
  }
  verbose(rec, "Uinstaller for %s is done.\n");
  VelmQtPath executable;
  if (installed()->getExecutablePath(product, executable)) {
    logLine(rec, "%s looks to be still installed.\n");
    removeMarker(rec);
    QMutexLocker lock(&rec->lock);
    fail(rec, kErrStillInstalled,
         !ended.isEmpty() ? ended
                          : AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the product is still at %1"),
                                            {executable.platformSpecificPath()}));
  } else {
    if (!installed()->remove(rec->record.name, product->year)) logLine(rec, "Could not find %s in internal model.\n");
    removeMarker(rec);
    {
      QMutexLocker lock(&rec->lock);
      setState(rec, kInstallDone);
    }
    announce(&AMInstallMgr::uninstallComplete, product);
  }
  wake();
  announce(&AMInstallMgr::progress, product);
  return true;
}
