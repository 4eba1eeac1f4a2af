#include "AMProductModel.h"

#include <QMetaType>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>

#include <map>

#include "AMCloudAPI.h"
#include "AMDownloadMgr.h"
#include "AMDownloadRec.h"
#include "AMIconCache.h"
#include "AMIconDecoder.h"
#include "AMUtils.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtStringUtils.h"

const QString AMProductModel::kManagerCode = QStringLiteral("QZTK-APPMGR1");

namespace {

// The least time between two log lines of refused icons.
constexpr qint64 kIconLogPeriodMs = 60000;

// The first catalogue year: version 0 of a product.
constexpr int kFirstYear = 2006;
constexpr int kBuildPartCount = 4;

QStringList VersionParts(const VelmAppMgrAPI::t_Product& product) {
  return product.version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
}

int Decimal(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? value : 0;
}

// Names are the same product's without regard to case.
QString NameKey(const QString& name) { return name.toCaseFolded(); }

QString NameAndYearKey(const QString& name, int year) {
  return NameKey(name) + QLatin1Char('\n') + QString::number(year);
}

// Records of one release: the same version, release date and update time.
bool SameRelease(const VelmAppMgrAPI::t_Product& a, const VelmAppMgrAPI::t_Product& b) {
  return a.version == b.version && a.releaseDate == b.releaseDate && a.updated == b.updated;
}

// The name, year and release of a record as one text: equal for records of one release.
QString ReleaseKey(const VelmAppMgrAPI::t_Product& product, int year) {
  return NameAndYearKey(product.name, year) + QLatin1Char('\n') + product.version + QLatin1Char('\n') +
         product.releaseDate.toString(Qt::ISODate) + QLatin1Char('\n') +
         (product.updated.isValid() ? QString::number(product.updated.toMSecsSinceEpoch()) : QString());
}

}  // namespace

AMProductModel* AMProductModel::sharedInstance() {
  static QMutex mutex;
  static std::atomic<AMProductModel*> instance{nullptr};
  if (AMProductModel* model = instance.load()) return model;
  QMutexLocker lock(&mutex);
  if (!instance.load()) instance.store(new AMProductModel());
  return instance.load();
}

AMProductModel::AMProductModel(AMCloudAPI* cloud, AMIconCache* cache, AMDownloadMgr* downloads,
                               AMIconDecoder* decoder)
    : fCloud(cloud), fCache(cache), fDownloads(downloads), fDecoder(decoder) {
  qRegisterMetaType<AMProduct*>("AMProduct*");
  fSteadyClock.start();
  fUpdateTimer.setInterval(kUpdateInterval);
  connect(&fUpdateTimer, &QTimer::timeout, this, &AMProductModel::onUpdateTimer);
  fUpdateTimer.start();
}

AMProductModel::~AMProductModel() { fUpdateTimer.stop(); }

AMIconCache* AMProductModel::cache() const { return fCache ? fCache : AMIconCache::sharedInstance(); }

AMIconDecoder* AMProductModel::decoder() const { return fDecoder ? fDecoder : AMIconDecoder::sharedInstance(); }

AMDownloadMgr* AMProductModel::downloads() const { return fDownloads ? fDownloads : AMDownloadMgr::sharedInstance(); }

qint64 AMProductModel::now() const {
  QMutexLocker lock(&fClockMutex);
  return fClock ? fClock() : fSteadyClock.elapsed();
}

void AMProductModel::setClock(Clock clock) {
  QMutexLocker lock(&fClockMutex);
  fClock = std::move(clock);
}

qint64 AMProductModel::age() const {
  const qint64 endedAt = fFetchEndedAt.load();
  return endedAt < 0 ? -1 : now() - endedAt;
}

void AMProductModel::setUpdateTime(qint64 ms) { fAgeLimit.store(ms == 0 ? kDefaultAgeLimit : ms); }

int AMProductModel::buildAsync() {
  QMutexLocker lock(&fFetchLock);
  if (fLoading.exchange(true)) return VELM_TRAIL(kVelmErrCannotOperate);
  return startFetch();
}

int AMProductModel::refetch() {
  AMCloudAPI* cloud = fCloud ? fCloud : AMCloudAPI::sharedInstance();
  QMutexLocker lock(&fFetchLock);
  fLoading.store(true);
  if (fFetchJob != 0) cloud->cancelJob(fFetchJob);
  return startFetch();
}

int AMProductModel::startFetch() {
  AMCloudAPI* cloud = fCloud ? fCloud : AMCloudAPI::sharedInstance();
  const int fetch = ++fFetch;
  fFetchJob = 0;
  const int status = cloud->productsAsync(
      [this, fetch](int jobStatus, const VelmAppMgrAPI::t_ProductsResponse& response) {
        productsDone(jobStatus, response, fetch);
      },
      &fFetchJob);
  if (status != kVelmNoErr) fLoading.store(false);
  return status;
}

AMProductModel::t_Failure AMProductModel::lastFailure() const {
  t_Failure failure;
  failure.status = fFailureStatus.load();
  failure.httpCode = fFailureHttpCode.load();
  failure.refusal = static_cast<VelmAppMgrAPI::t_Refusal>(fFailureRefusal.load());
  QMutexLocker lock(&fFailureLock);
  failure.transport = fFailureTransport;
  return failure;
}

void AMProductModel::productsDone(int status, const VelmAppMgrAPI::t_ProductsResponse& response, int fetch) {
  if (fetch != fFetch.load()) return;  // replaced by a later fetch
  if (status == kVelmNoErr) loadProducts(response.products, fetch);
  QMutexLocker lock(&fFetchLock);
  if (fetch != fFetch.load()) return;
  fFetchJob = 0;
  if (status != kVelmErrCancelled) {
    const bool ok = status == kVelmNoErr && response.httpCode == 200;
    fFailureStatus.store(ok ? 0 : status);
    fFailureHttpCode.store(ok ? 0 : response.httpCode);
    fFailureRefusal.store(ok ? VelmAppMgrAPI::kNotRefused : response.refusal);
    QMutexLocker failureLock(&fFailureLock);
    fFailureTransport = ok ? VelmHttpFailure() : response.failure;
  }
  if (logging() > 0 && response.httpCode != 200) {
    VelmLogUTF8("Failed to load the products model. HTTP: %d.\n", response.httpCode);
  }
  fFetchEndedAt.store(now());
  fLoading.store(false);
}

void AMProductModel::onUpdateTimer() {
  retryIcons();
  if (fLoading.load()) return;
  const qint64 currentAge = age();
  // A failed last fetch is tried again at the next tick, however young the catalogue is.
  if (fLoaded.load() && !lastFailure().failed() && currentAge >= 0 && currentAge <= fAgeLimit.load()) return;
  buildAsync();
}

void AMProductModel::clear() {
  {
    QMutexLocker fetchLock(&fFetchLock);
    // The fetch under way is disowned before the entries go: a merge of its answer either
    // ran before (its entries go below) or sees the new number and merges nothing.
    ++fFetch;
    if (fFetchJob != 0) (fCloud ? fCloud : AMCloudAPI::sharedInstance())->cancelJob(fFetchJob);
    fFetchJob = 0;
    fLoading.store(false);
  }
  QMutexLocker lock(&fMutex);
  fEntries.clear();
  fByNameAndYear.clear();
  fNames.clear();
}

std::vector<CoreRef<AMProduct>> AMProductModel::productsCopy() {
  QMutexLocker lock(&fMutex);
  return fEntries;
}

AMProduct* AMProductModel::getProductNoLock(const QString& name, int year) const {
  return fByNameAndYear.value(NameAndYearKey(name, year), nullptr);
}

CoreRef<AMProduct> AMProductModel::productCopy(const QString& name, int year) {
  QMutexLocker lock(&fMutex);
  return CoreRef<AMProduct>(getProductNoLock(name, year));
}

CoreRef<AMProduct> AMProductModel::productCopy(const VelmAppMgrAPI::t_Product& product) {
  return productCopy(product.name, getYearFromProduct(product));
}

CoreRef<AMProduct> AMProductModel::appMgrProductCopy() {
  QMutexLocker lock(&fMutex);
  for (const CoreRef<AMProduct>& entry : fEntries) {
    if (entry->productRecord().sku == kManagerCode) return entry;
  }
  return {};
}

QImage AMProductModel::icon(const QString& name, int year) {
  QMutexLocker lock(&fMutex);
  const AMProduct* entry = getProductNoLock(name, year);
  return entry ? entry->icon() : QImage();
}

int AMProductModel::getYearFromProduct(const VelmAppMgrAPI::t_Product& product) {
  return Decimal(VersionParts(product).value(0)) + kFirstYear;
}

int AMProductModel::getBuildFromProduct(const VelmAppMgrAPI::t_Product& product) {
  const QStringList parts = VersionParts(product);
  return parts.size() == kBuildPartCount ? Decimal(parts.at(kBuildPartCount - 1)) : 0;
}

void AMProductModel::emitProductUpdated(AMProduct* product) { emit productUpdated(product); }

bool AMProductModel::contains(const VelmAppMgrAPI::t_Product& product) const {
  return fNames.contains(NameKey(product.name));
}

AMProduct* AMProductModel::newer(const VelmAppMgrAPI::t_Product& product) const {
  AMProduct* entry = getProductNoLock(product.name, getYearFromProduct(product));
  if (!entry) return nullptr;
  const VelmAppMgrAPI::t_Product current = entry->productRecord();
  const bool isNewer = current.updated < product.updated || current.releaseDate < product.releaseDate ||
                       current.version < product.version;
  return isNewer ? entry : nullptr;
}

AMProduct* AMProductModel::mended(const VelmAppMgrAPI::t_Product& product) const {
  AMProduct* entry = getProductNoLock(product.name, getYearFromProduct(product));
  if (!entry) return nullptr;
  const VelmAppMgrAPI::t_Product current = entry->productRecord();
  return SameRelease(current, product) && !(current == product) ? entry : nullptr;
}

AMProductModel::CachedIcon AMProductModel::readCachedIcon(const QString& url) const {
  CachedIcon icon;
  const QString key = QString::fromLatin1(AMUtils::createAssetKey(url));
  icon.status = VELM_TRAIL(cache()->load(key, icon.image, icon.cached));
  return icon;
}

int AMProductModel::loadProducts(const std::vector<VelmAppMgrAPI::t_Product>& products, int fetch) {
  // The icons of the entries this answer adds or replaces are read from the cache before
  // the mutex is taken: the GUI thread waits on it, so it is never held over the disk.
  std::map<QString, CachedIcon> icons;  // by icon URL
  {
    QMutexLocker lock(&fMutex);
    for (const VelmAppMgrAPI::t_Product& product : products) {
      if (!product.iconUrl.isEmpty() && (!contains(product) || newer(product) || mended(product))) {
        icons.emplace(product.iconUrl, CachedIcon());
      }
    }
  }
  for (auto& [url, icon] : icons) icon = readCachedIcon(url);

  int result = kVelmNoErr;
  bool changed = false;
  std::vector<CoreRef<AMProduct>> toDownload;  // entries whose icon is not in the cache
  std::vector<CoreRef<AMProduct>> unread;      // changed by another merge in between: not read above
  // The releases this answer listed so far: a later record of one never mends the entry,
  // whether the first one changed it or found it as it was.
  QSet<QString> listed;
  {
    QMutexLocker lock(&fMutex);
    if (fetch != 0 && fetch != fFetch.load()) return kVelmNoErr;  // disowned meanwhile
    for (const VelmAppMgrAPI::t_Product& product : products) {
      AMProduct* entry = nullptr;
      const QString release = ReleaseKey(product, getYearFromProduct(product));
      const bool releaseListed = listed.contains(release);
      listed.insert(release);
      if (!contains(product)) {
        auto added = CoreRef<AMProduct>::Adopt(new AMProduct(product));
        entry = added.get();
        entry->year = getYearFromProduct(product);
        entry->isAppManager = product.sku == kManagerCode;
        fByNameAndYear.insert(NameAndYearKey(product.name, entry->year), entry);
        fNames.insert(NameKey(product.name));
        fEntries.push_back(std::move(added));
        if (logging() > 0) {
          VelmLogUTF8("Adding product %s %s.\n", VelmQtStringUtils::logText(product.name).constData(),
                      VelmQtStringUtils::logText(product.version).constData());
        }
      } else if ((entry = newer(product)) != nullptr ||
                 (!releaseListed && (entry = mended(product)) != nullptr)) {
        if (logging() > 0) {
          VelmLogUTF8("Updating product %s %s.\n", VelmQtStringUtils::logText(product.name).constData(),
                      VelmQtStringUtils::logText(product.version).constData());
        }
        entry->setProductRecord(product);
      } else {
        continue;
      }
      changed = true;
      if (product.iconUrl.isEmpty()) continue;  // nothing to show, nothing to fetch
      const auto read = icons.find(product.iconUrl);
      if (read == icons.end()) {
        unread.emplace_back(entry);
      } else if (!useCachedIcon(entry, read->second, result)) {
        toDownload.emplace_back(entry);
      }
    }
    fLoaded.store(true);
  }
  for (const CoreRef<AMProduct>& entry : unread) {
    const QString url = entry->productRecord().iconUrl;
    const CachedIcon icon = readCachedIcon(url);
    if (icon.status != kVelmNoErr) {
      result = icon.status;
    } else if (!icon.cached) {
      toDownload.push_back(entry);
    } else if (!icon.image.isNull() && entry->setIconFor(url, icon.image)) {
      // Read with no lock held: a newer record's icon is not replaced by this one.
      emit productUpdated(entry.get());
    }
  }
  int refused = 0;
  for (const CoreRef<AMProduct>& entry : toDownload) {
    // Refused at an earlier fetch (this run or another): neither fetched nor decoded again.
    if (cache()->refusedAddress(QString::fromLatin1(AMUtils::createAssetKey(entry->productRecord().iconUrl)))) {
      ++refused;
      continue;
    }
    if (const int status = queueIcon(entry.get())) result = status;
  }
  if (refused > 0) VelmLogUTF8("%d icons refused before are not fetched again.\n", refused);
  // The icon cache keeps only what the entries name now (a replaced record's icon goes).
  QSet<QString> named;
  QSet<QString> namedUrls;
  for (const CoreRef<AMProduct>& entry : productsCopy()) {
    const QString url = entry->productRecord().iconUrl;
    if (url.isEmpty()) continue;
    named.insert(QString::fromLatin1(AMUtils::createAssetKey(url)));
    namedUrls.insert(url);
  }
  cache()->retain(named);
  {
    // The tries of icons no entry names any more go too.
    QMutexLocker lock(&fIconRetryLock);
    for (auto it = fIconTries.begin(); it != fIconTries.end();)
      it = namedUrls.contains(it.key()) ? std::next(it) : fIconTries.erase(it);
  }
  if (changed) emit modelUpdated();
  return result;
}

bool AMProductModel::useCachedIcon(AMProduct* entry, const CachedIcon& icon, int& result) {
  if (icon.status != kVelmNoErr) {
    result = icon.status;
    return true;
  }
  if (!icon.cached) return false;
  if (!icon.image.isNull()) entry->setIcon(icon.image);
  return true;
}

int AMProductModel::queueIcon(AMProduct* entry) {
  const QString url = entry->productRecord().iconUrl;
  if (url.isEmpty()) return kVelmNoErr;
  const QString key = QString::fromLatin1(AMUtils::createAssetKey(url));
  AMDownloadMgr* manager = downloads();
  if (!manager) return VELM_TRAIL(kVelmErrCannotOperate);
  // The request holds one reference on the entry, released with the request, whether it
  // completes or is dropped because the URL already waits.
  auto hold = CoreRef<AMProduct>(entry);
  auto rec = CoreRef<AMDownloadRec>::Adopt(new AMDownloadRec(url, [this, hold, url, key, manager](AMDownloadRec* done) {
    iconDownloaded(hold, url, key, done->httpCode, done->framed, done->bytes, manager);
  }));
  rec->maxBytes = kMaxIconBytes;
  rec->totalTimeoutMs = kIconTimeLimitMs;
  rec->slot = AMDownloadRec::Slot::kIcon;  // never ahead of an installer
  rec->keepsSlot = true;                   // until the icon is decoded
  return VELM_TRAIL(manager->queue(rec.get()));
}

void AMProductModel::iconDownloaded(const CoreRef<AMProduct>& entry, const QString& url, const QString& key,
                                    int httpCode, bool framed, const QByteArray& bytes, AMDownloadMgr* manager) {
  if (httpCode != 200) {  // not fetched (in time): nothing is known of the picture
    manager->releaseSlot(AMDownloadRec::Slot::kIcon);
    noteIconUndecided(url);
    return;
  }
  const QByteArray digest = AMIconCache::bodyDigest(bytes);
  if (cache()->refusedBody(digest)) {
    // The same picture refused at another address, or before its address was listed.
    noteIconRefused(url, "its body was refused before");
    VELM_TRAIL(cache()->refuse(key, digest));
    manager->releaseSlot(AMDownloadRec::Slot::kIcon);
    return;
  }
  // Decoded in a process of its own, on the decoder's thread: this pool thread returns at once.
  decoder()->decode(bytes, [this, entry, url, key, digest, framed, manager](AMIconDecoder::t_Outcome outcome,
                                                                            const QImage& icon) {
    manager->releaseSlot(AMDownloadRec::Slot::kIcon);
    if (AMIconDecoder::isRefusal(outcome) && !framed) {
      // A body that ended where its connection closed may have been cut short: no verdict.
      noteIconUndecided(url);
      return;
    }
    if (AMIconDecoder::isRefusal(outcome)) {
      noteIconRefused(url, AMIconDecoder::describe(outcome));
      VELM_TRAIL(cache()->refuse(key, digest));
      return;
    }
    if (outcome != AMIconDecoder::kTaken) {  // no verdict on the picture
      if (outcome != AMIconDecoder::kStopped) noteIconUndecided(url);
      return;
    }
    // Kept and shown only while the entry's record still names this icon (saved first, so
    // that an icon shown is in the cache).
    if (entry->productRecord().iconUrl != url) return;
    VELM_TRAIL(cache()->save(key, icon));
    if (entry->setIconFor(url, icon)) emit productUpdated(entry.get());
  });
}

void AMProductModel::noteIconUndecided(const QString& url) {
  {
    QMutexLocker lock(&fIconRetryLock);
    int& tries = fIconTries[url];
    if (tries < kIconRetries) {
      ++tries;
      fIconsDue.insert(url);
      return;
    }
  }
  static const QByteArray why =
      QByteArray("neither fetched nor judged by its decoder in ") + QByteArray::number(kIconRetries + 1) + " tries";
  noteIconRefused(url, why.constData());
}

void AMProductModel::retryIcons() {
  QSet<QString> due;
  {
    QMutexLocker lock(&fIconRetryLock);
    due.swap(fIconsDue);
  }
  if (due.isEmpty()) return;
  std::vector<CoreRef<AMProduct>> entries;
  {
    QMutexLocker lock(&fMutex);
    for (const CoreRef<AMProduct>& entry : fEntries) {
      if (due.contains(entry->productRecord().iconUrl) && entry->icon().isNull()) entries.push_back(entry);
    }
  }
  for (const CoreRef<AMProduct>& entry : entries) VELM_TRAIL(queueIcon(entry.get()));
}

void AMProductModel::noteIconRefused(const QString& url, const char* why) {
  QMutexLocker lock(&fIconLogLock);
  if (fIconLogTimer.isValid() && fIconLogTimer.elapsed() < kIconLogPeriodMs) {
    ++fIconRefusalsUnsaid;
    return;
  }
  fIconLogTimer.start();
  if (fIconRefusalsUnsaid > 0) {
    VelmLogUTF8("Icon %s not taken: %s (and %d other icons refused since the last such line).\n",
                VelmQtStringUtils::logText(url).constData(), why, fIconRefusalsUnsaid);
  } else {
    VelmLogUTF8("Icon %s not taken: %s.\n", VelmQtStringUtils::logText(url).constData(), why);
  }
  fIconRefusalsUnsaid = 0;
}
