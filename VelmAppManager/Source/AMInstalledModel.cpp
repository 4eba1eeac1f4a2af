/*
 * Keeps the list of installed products in memory under fMutex and stores it as JSON in
 * Installed.db. load reads the file once, moving a damaged one aside. scan then brings the list in
 * line with the core's registry and the disk, and workEnded marks the entry of a product whose
 * install, update or uninstall has finished. Each change is saved at once and announced with
 * modelUpdated outside the mutex. The install-state clearer is called only after the mutex is
 * released, fSaveLock keeps each save's snapshot and write together, and every lookup returns
 * copies.
 */
#include "AMInstalledModel.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>

#include <algorithm>

#include "AMProduct.h"
#include "AMProductModel.h"
#include "AMUtils.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProduct.h"
#include "VelmQtStringUtils.h"
#include "VelmQtWholeFile.h"

const QString AMInstalledModel::kFileName = QStringLiteral("Installed.db");
const QString AMInstalledModel::kDamagedSuffix = QStringLiteral(".damaged-");

namespace {

// addProduct returns this when the core product gives no launch URL.
enum : int { kErrNoLaunchURL = 1016 };

// Keys of Installed.db.
const QString kKeyVersion = QStringLiteral("version");
const QString kKeyInstalled = QStringLiteral("installed");
const QString kKeyName = QStringLiteral("name");
const QString kKeyYear = QStringLiteral("year");
const QString kKeyBuild = QStringLiteral("build");
const QString kKeyInstallPath = QStringLiteral("install_path");
const QString kKeyExecutablePath = QStringLiteral("executable_path");
const QString kKeyPluginId = QStringLiteral("plugin_id");
const QString kKeyId = QStringLiteral("id");
const QString kKeyInstallDate = QStringLiteral("install_date");

// An empty path is reported missing without asking the disk.
bool Exists(const VelmQtPath& path) {
  VelmQtPath probe(path);  // exists() is not const
  return !probe.isEmpty() && probe.exists();
}

QString Text(CFStringRef text) { return VelmQtStringUtils::createQStringFromCFStringRef(text); }

// A present entry for a product of the core's registry.
CoreRef<AMInstalled> NewEntry(const AMProductDB::t_Product& product) {
  CoreRef<AMInstalled> entry = CoreRef<AMInstalled>::Adopt(new AMInstalled());
  entry->name = product.displayName;
  entry->year = product.version;
  entry->version = product.versionBCD;
  entry->pluginId = product.pluginId;
  entry->id = product.productId;
  entry->installPath = product.launchPath;
  entry->executablePath = product.launchPath;
  entry->present = true;
  return entry;
}

// An entry whose executable is on disk again.
void BackOnDisk(AMInstalled& entry, bool& changed) {
  // changed is raised only when the entry was absent from the disk or marked gone, so an entry
  // that is present and not gone leaves changed as it was.
  if (!entry.present || entry.gone) changed = true;
  entry.present = true;
  entry.gone = false;
}

}  // namespace

// The atomic load spares the mutex after the first call, and the check under the lock lets only
// one model be created when threads race. The instance is never deleted.
AMInstalledModel* AMInstalledModel::sharedInstance() {
  static QMutex mutex;
  static std::atomic<AMInstalledModel*> instance{nullptr};
  if (AMInstalledModel* model = instance.load()) return model;
  QMutexLocker lock(&mutex);
  if (!instance.load()) instance.store(new AMInstalledModel());
  return instance.load();
}

// A null registry or catalogue stands for the shared one, looked up on each use by registry() and
// catalogue().
AMInstalledModel::AMInstalledModel(AMProductDB* registry, AMProductModel* catalogue)
    : fRegistry(registry), fCatalogue(catalogue) {}

AMInstalledModel::~AMInstalledModel() { clear(); }

AMProductDB* AMInstalledModel::registry() const { return fRegistry ? fRegistry : AMProductDB::sharedInstance(); }

AMProductModel* AMInstalledModel::catalogue() const {
  return fCatalogue ? fCatalogue : AMProductModel::sharedInstance();
}

QString AMInstalledModel::catalogueName(const AMProduct* product) const {
  // A merge may replace the record on a pool thread: the entry hands out a copy.
  return product ? product->productRecord().name : QString();
}

// scan copies the clearer under the mutex and calls its copy outside it.
void AMInstalledModel::setInstallStateClearer(InstallStateClearer clearer) {
  QMutexLocker lock(&fMutex);
  fClearer = std::move(clearer);
}

VelmQtPath AMInstalledModel::filePath() const {
  QMutexLocker lock(&fMutex);
  return fPath;
}

// -- Installed.db ------------------------------------------------------------------

QJsonObject AMInstalledModel::toJson(const AMInstalled& entry) {
  // icon, present and gone are not written. An invalid date is written as an empty string, which
  // fromJson reads back as an invalid date.
  QJsonObject object;
  object[kKeyName] = entry.name;
  object[kKeyYear] = entry.year;
  object[kKeyVersion] = entry.version;
  object[kKeyBuild] = entry.build;
  object[kKeyInstallPath] = entry.installPath.platformSpecificPath();
  object[kKeyExecutablePath] = entry.executablePath.platformSpecificPath();
  object[kKeyPluginId] = entry.pluginId;
  object[kKeyId] = entry.id;
  object[kKeyInstallDate] = entry.installDate.isValid() ? entry.installDate.toString(Qt::ISODate) : QString();
  return object;
}

CoreRef<AMInstalled> AMInstalledModel::fromJson(const QJsonObject& object) {
  // A missing key reads as an empty string or zero. An empty path is left unset, and present and
  // gone stay false until a scan or workEnded sets them.
  CoreRef<AMInstalled> entry = CoreRef<AMInstalled>::Adopt(new AMInstalled());
  entry->name = object[kKeyName].toString();
  entry->year = object[kKeyYear].toInt();
  entry->version = object[kKeyVersion].toInt();
  entry->build = object[kKeyBuild].toInt();
  const QString installPath = object[kKeyInstallPath].toString();
  if (!installPath.isEmpty()) entry->installPath.setPath(installPath, true);
  const QString executablePath = object[kKeyExecutablePath].toString();
  if (!executablePath.isEmpty()) entry->executablePath.setPath(executablePath, false);
  entry->pluginId = object[kKeyPluginId].toString();
  entry->id = object[kKeyId].toInt();
  entry->installDate = QDate::fromString(object[kKeyInstallDate].toString(), Qt::ISODate);
  return entry;
}

QString AMInstalledModel::keepDamaged(const QString& path) {
  // The stamp is UTC to the second; when that name is taken, -2, -3 and so on are appended (for
  // example Installed.db.damaged-<stamp>-2). An empty result means the rename failed and the file
  // stays where it was.
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
  QString target = path + kDamagedSuffix + stamp;
  for (int n = 2; QFile::exists(target); ++n) target = path + kDamagedSuffix + stamp + QLatin1Char('-') + QString::number(n);
  return QFile::rename(path, target) ? target : QString();
}

// fPath is set before anything is read, so later saves go to this folder even when the open or the
// parse fails, unless a damaged file could not be moved aside.
int AMInstalledModel::load(const VelmQtPath& folder) {
  VelmQtPath path(folder);
  path.append(kFileName, false);
  {
    QMutexLocker lock(&fMutex);
    fPath = path;
  }
  const QString fileName = path.platformSpecificPath();
  // A kill while the file was replaced leaves its temporary beside it.
  AMUtils::removeStaleTemporaries(QFileInfo(fileName).path(), kFileName);

  QByteArray bytes;
  {
    QFile file(fileName);
    // Read and write, so a missing file is created empty; a file that cannot be written is
    // still read (saving reports the failure).
    if (!file.open(QIODevice::ReadWrite) && !file.open(QIODevice::ReadOnly)) return VELM_TRAIL(kVelmErrCannotOperate);
    bytes = file.readAll();
  }

  std::vector<CoreRef<AMInstalled>> loaded;
  // An empty or whitespace-only file loads as no entries and replaces the entries held with an
  // empty list.
  if (!bytes.trimmed().isEmpty()) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Readable means valid JSON, an object at the top and an "installed" array; the stored version
    // is not checked.
    const bool readable = error.error == QJsonParseError::NoError && document.isObject() &&
                          document.object()[kKeyInstalled].isArray();
    if (!readable) {
      // Never overwrite what cannot be read: keep it aside and go on with the entries held.
      const QString reason = error.error != QJsonParseError::NoError ? error.errorString()
                                                                      : QStringLiteral("no \"installed\" array");
      const QString kept = keepDamaged(fileName);
      // With fPath emptied, save fails without writing and the scan's and workEnded's saves are
      // skipped, so the damaged file is never written over.
      if (kept.isEmpty()) {
        QMutexLocker lock(&fMutex);
        fPath = VelmQtPath();  // saving would overwrite it
      }
      VelmLogUTF8("Installed.db is damaged (%s); %s%s.\n", reason.toUtf8().constData(),
                  kept.isEmpty() ? "it could not be moved aside and will not be overwritten" : "kept as ",
                  kept.toUtf8().constData());
      return VELM_TRAIL(kVelmErrCorruptData);
    }
    // An element that is not an object becomes an entry with empty and zero fields, because
    // toObject then gives an empty object.
    for (const QJsonValue& value : document.object()[kKeyInstalled].toArray()) {
      loaded.push_back(fromJson(value.toObject()));
    }
  }

  QMutexLocker lock(&fMutex);
  // The whole list is replaced in one step under the mutex.
  fEntries = std::move(loaded);
  return kVelmNoErr;
}

int AMInstalledModel::save() {
  // A later save also writes later entries: the snapshot and its write are one step.
  QMutexLocker saving(&fSaveLock);
  QJsonArray installed;
  VelmQtPath path;
  {
    QMutexLocker lock(&fMutex);
    path = fPath;
    for (const CoreRef<AMInstalled>& entry : fEntries) {
      // A gone entry is left out of the file but stays in memory for its row.
      if (!entry->gone) installed.append(toJson(*entry.get()));
    }
  }
  // With no path (never loaded, or a damaged file left in place), save fails without writing
  // anything.
  if (path.isEmpty()) return VELM_TRAIL(kVelmErrCannotOperate);

  QJsonObject document;
  document[kKeyVersion] = kFileVersion;
  document[kKeyInstalled] = installed;
  const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);

  // Written beside the file and renamed over it: a crash or a full disk never leaves half a
  // record (the writer logs why a write failed).
  if (VelmQtWholeFile::writeWhole(path.platformSpecificPath(), bytes) != kVelmNoErr)
    return VELM_TRAIL(kVelmErrCannotOperate);
  return kVelmNoErr;
}

// -- entries -----------------------------------------------------------------------

AMInstalled* AMInstalledModel::findNoLock(const QString& name, int year) const {
  // The first match wins. Callers must hold fMutex.
  for (const CoreRef<AMInstalled>& entry : fEntries) {
    if (entry->matches(name, year)) return entry.get();
  }
  return nullptr;
}

// Reads the icon and the build from the given path. An icon failure is only traced and does not
// change the returned status. The build is stored whenever it is read, but changed is raised only
// when it grew: 120 to 125 raises it, while 125 to 120 does not. Returns the status of the build
// read.
int AMInstalledModel::refresh(AMInstalled& entry, const VelmQtPath& from, bool& changed) {
  QImage icon;
  if (VELM_TRAIL(AMUtils::getExecutableIcon(from, icon)) == kVelmNoErr && !icon.isNull()) entry.icon = icon;
  int build = 0;
  const int status = VELM_TRAIL(AMUtils::getExecutableBuildNumber(from, build));
  if (status == kVelmNoErr) {
    if (build > entry.build) changed = true;
    entry.build = build;
  }
  return status;
}

int AMInstalledModel::addProduct(const AMProductDB::t_Product& product, bool& changed) {
  QMutexLocker lock(&fMutex);
  // An existing entry is refreshed from its own stored executable path, not the product's launch
  // path; if it is gone, it is first marked present again.
  if (AMInstalled* entry = findNoLock(product.displayName, product.version)) {
    if (entry->gone) BackOnDisk(*entry, changed);
    return refresh(*entry, entry->executablePath, changed);
  }

  CoreRef<AMInstalled> entry = NewEntry(product);
  bool ignored = false;
  // The new entry's refresh cannot lower changed: adding the entry is itself a change.
  const int status = refresh(*entry.get(), entry->executablePath, ignored);
  fEntries.push_back(std::move(entry));
  changed = true;
  return status;
}

// Works like the overload above, but starting from a core product object. A launch URL is
// required, and the mutex is taken only after the product's fields have been read.
int AMInstalledModel::addProduct(__VelmProduct* product, bool& changed) {
  if (!product) return VELM_TRAIL(kVelmErrBadParameter);
  CFURLRef launch = nullptr;  // borrowed from the product
  if (VelmProductGetLaunchURL(product, &launch) != kVelmNoErr || !launch) return VELM_TRAIL(kErrNoLaunchURL);

  const QString name = Text(VelmProductGetDisplayName(product));
  bool ok = false;
  // A version that is not a decimal integer becomes year 0; for example "12" gives 12, while "12a"
  // fails and gives 0.
  int year = Text(VelmProductGetVersion(product)).toInt(&ok, 10);
  if (!ok) year = 0;

  QMutexLocker lock(&fMutex);
  if (AMInstalled* entry = findNoLock(name, year)) {
    if (entry->gone) BackOnDisk(*entry, changed);
    return refresh(*entry, entry->executablePath, changed);
  }

  CoreRef<AMInstalled> entry = CoreRef<AMInstalled>::Adopt(new AMInstalled());
  entry->name = name;
  entry->year = year;
  entry->version = VelmProductGetVersionBCD(product);
  entry->pluginId = Text(VelmProductGetVCBPluginID(product));
  entry->id = static_cast<int>(VelmProductGetID(product));
  entry->executablePath.setPath(launch, true, 0);
  entry->present = true;
  bool ignored = false;
  const int status = refresh(*entry.get(), entry->executablePath, ignored);
  fEntries.push_back(std::move(entry));
  changed = true;
  return status;
}

// Takes the first registry product whose name matches without regard to case and, unless year is
// 0, whose version equals year. With no match, out is left as passed in, which is why callers test
// its displayName. Always returns kVelmNoErr.
int AMInstalledModel::findVelmRegistryCopy(const QString& name, int year, AMProductDB::t_Product& out) {
  for (const AMProductDB::t_Product& product : registry()->getProducts()) {
    if (product.displayName.compare(name, Qt::CaseInsensitive) != 0) continue;
    if (year != 0 && product.version != year) continue;
    out = product;
    break;
  }
  return kVelmNoErr;
}

// found is set only when the registry has the product and reports it installed. The entry is then
// added or refreshed, and modelUpdated is emitted only on a change; nothing is saved.
int AMInstalledModel::discover(const QString& name, int year, bool& found) {
  found = false;
  AMProductDB::t_Product product;
  findVelmRegistryCopy(name, year, product);
  if (product.displayName.isEmpty() || !AMProductDB::isInstalled(product)) return kVelmNoErr;
  found = true;
  bool changed = false;
  const int status = VELM_TRAIL(addProduct(product, changed));
  if (changed) emit modelUpdated();
  return status;
}

// Removes the first matching entry, gone or not, and signals; it does not save.
bool AMInstalledModel::remove(const QString& name, int year) {
  {
    QMutexLocker lock(&fMutex);
    auto it = std::find_if(fEntries.begin(), fEntries.end(),
                           [&](const CoreRef<AMInstalled>& entry) { return entry->matches(name, year); });
    if (it == fEntries.end()) return false;
    fEntries.erase(it);
  }
  emit modelUpdated();
  return true;
}

// Asks the registry, not this model's entries, so a product works here before any scan has added
// it. Returns false when no registry product matches or its launch path is not on disk.
bool AMInstalledModel::getExecutablePath(AMProduct* product, VelmQtPath& out) {
  if (!product) return false;
  AMProductDB::t_Product record;
  findVelmRegistryCopy(catalogueName(product), product->year, record);
  if (record.displayName.isEmpty() || !Exists(record.launchPath)) return false;
  out = record.launchPath;
  return true;
}

// -- scan --------------------------------------------------------------------------

void AMInstalledModel::setBeforeProduct(std::function<void()> hook) {
  // The hook runs before each product and each entry a scan looks at; scan reads it once, when it
  // starts.
  QMutexLocker lock(&fMutex);
  fBeforeProduct = std::move(hook);
}

// stop is checked both before and after the hook, so a hook that raises stop halts the scan at
// once. A null stop never stops the scan.
bool AMInstalledModel::scanStops(const std::atomic<bool>* stop, const std::function<void()>& hook) const {
  if (stop && stop->load()) return true;
  if (hook) hook();
  return stop && stop->load();
}

int AMInstalledModel::registryScan(bool& changed, const std::atomic<bool>* stop, const std::function<void()>& hook,
                                   int& left) {
  // Works on a copy of the registry's list and takes the mutex once per product, so lookups can
  // run between products.
  const std::vector<AMProductDB::t_Product> products = registry()->getProducts();
  int result = kVelmNoErr;
  for (size_t i = 0; i < products.size(); ++i) {
    if (scanStops(stop, hook)) {
      // left counts this product and all after it; for example, 10 products stopped at i = 3 gives
      // 7.
      left = static_cast<int>(products.size() - i);
      return result;
    }
    const AMProductDB::t_Product& product = products[i];
    // The manager's own product and products with no bundle path are never listed.
    if (product.productId == kAppManagerProductId || product.bundlePath.isEmpty()) continue;
    if (!AMProductDB::isInstalled(product)) continue;
    // The lock is held through refresh, so the icon and the build are read from disk under the
    // mutex.
    QMutexLocker lock(&fMutex);
    if (AMInstalled* entry = findNoLock(product.displayName, product.version)) {
      // An existing entry is refreshed from the registry's launch path. result keeps only the
      // status of the last product looked at.
      result = refresh(*entry, product.launchPath, changed);
      continue;
    }
    // The build the bundle holds now: the registry read its own when it was loaded, maybe
    // before an installer put the bundle in place.
    CoreRef<AMInstalled> entry = NewEntry(product);
    entry->build = product.build;
    bool ignored = false;
    result = refresh(*entry.get(), entry->executablePath, ignored);
    fEntries.push_back(std::move(entry));
    changed = true;
  }
  return result;
}

int AMInstalledModel::diskScan(bool& changed, std::vector<Gone>& gone, const std::atomic<bool>* stop,
                               const std::function<void()>& hook, int& left) {
  std::vector<CoreRef<AMInstalled>> entries;
  {
    QMutexLocker lock(&fMutex);
    // The copied references keep each entry alive even if it is removed from the model meanwhile;
    // the mutex is then taken once per entry.
    entries = fEntries;
  }
  int result = kVelmNoErr;
  // An entry removed meanwhile is judged apart from the model: the decision below skips it.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (scanStops(stop, hook)) {
      left = static_cast<int>(entries.size() - i);
      return result;
    }
    QMutexLocker lock(&fMutex);
    AMInstalled* entry = entries[i].get();
    // Back on disk: the entry is present again, no longer gone, and its icon is reread. A failed
    // icon read becomes the result, but the entry stays.
    if (Exists(entry->executablePath)) {
      BackOnDisk(*entry, changed);
      QImage icon;
      result = VELM_TRAIL(AMUtils::getExecutableIcon(entry->executablePath, icon));
      if (result == kVelmNoErr && !icon.isNull()) entry->icon = icon;
      continue;
    }
    // Its work ended without it: it stays until its bundle is back, its failure with it.
    if (entry->gone) continue;
    // Gone from the disk: decided after the lock, by the install state of the product.
    gone.push_back(Gone{entries[i], catalogue()->productCopy(entry->name, entry->year)});
  }
  return result;
}

int AMInstalledModel::scan(const std::atomic<bool>* stop) {
  std::function<void()> hook;
  {
    QMutexLocker lock(&fMutex);
    hook = fBeforeProduct;
  }
  bool changed = false;
  int registryLeft = 0;
  int recordsLeft = 0;
  VELM_TRAIL(registryScan(changed, stop, hook, registryLeft));
  std::vector<Gone> gone;
  int status = kVelmNoErr;
  // When the registry pass stopped, the disk pass is skipped and every entry counts as not looked
  // at.
  if (registryLeft > 0) {
    recordsLeft = count();
  } else {
    status = VELM_TRAIL(diskScan(changed, gone, stop, hook, recordsLeft));
  }
  const bool stopped = registryLeft > 0 || recordsLeft > 0;
  // A stopped scan decides no entry it found off the disk: the next scan does.
  if (stopped) gone.clear();
  // The install engine takes its own locks: never while this model's mutex is held.
  InstallStateClearer clearer;
  {
    QMutexLocker lock(&fMutex);
    clearer = fClearer;
  }
  // A false answer from the clearer keeps the entry. With no clearer set, kept stays false and
  // every missing entry is removed.
  std::vector<bool> kept(gone.size(), false);
  for (size_t i = 0; i < gone.size(); ++i) {
    // The entry's name and year do not change once it is made.
    kept[i] = clearer && !clearer(gone[i].entry->name, gone[i].entry->year, gone[i].product.get());
  }
  {
    // An installer or uninstaller of the product runs (it may have moved the bundle away):
    // the entry stays, and the work's end decides it.
    QMutexLocker lock(&fMutex);
    for (size_t i = 0; i < gone.size(); ++i) {
      // The entry is found by identity, not by name, so one removed and re-added meanwhile is a
      // different object and is left alone.
      const auto at = std::find_if(fEntries.begin(), fEntries.end(),
                                   [&](const CoreRef<AMInstalled>& entry) { return entry.get() == gone[i].entry.get(); });
      if (at == fEntries.end()) continue;
      if (kept[i]) {
        (*at)->present = false;
        continue;
      }
      fEntries.erase(at);
      changed = true;
    }
  }
  for (size_t i = 0; i < gone.size(); ++i) {
    if (kept[i]) {
      VelmLogUTF8("%s is not on disk while its install or uninstall runs: kept.\n",
                  gone[i].entry->name.toUtf8().constData());
    }
  }
  gone.clear();
  if (changed) {
    // What the scan found goes to Installed.db at once: after a kill the file would
    // otherwise lag the disk across restarts until the next install or uninstall.
    if (!filePath().isEmpty() && save() != kVelmNoErr) VelmLogUTF8("Could not save the installed products after the scan.\n");
    emit modelUpdated();
  }
  // Counted for stopped and complete scans alike.
  ++fScans;
  // A stopped scan has still saved and signalled what it changed before it stopped; it then
  // reports kVelmErrCancelled.
  if (!stopped) return status;
  VelmLogUTF8("The scan of installed products stopped at the quit: %d registry products and %d records not looked at "
              "stay as they were.\n",
              registryLeft, recordsLeft);
  return kVelmErrCancelled;
}

// Returns true only when the entry exists and its executable is missing now, and false for an
// unknown product.
bool AMInstalledModel::workEnded(const QString& name, int year) {
  bool changed = false;
  bool gone = false;
  {
    QMutexLocker lock(&fMutex);
    AMInstalled* entry = findNoLock(name, year);
    if (!entry) return false;
    if (Exists(entry->executablePath)) {
      BackOnDisk(*entry, changed);
    } else {
      // changed stays false when the entry was already gone, so a repeated call neither logs,
      // saves nor signals.
      changed = !entry->gone;
      entry->present = false;
      entry->gone = true;
      gone = true;
    }
  }
  if (gone && changed) {
    VelmLogUTF8("%s is not on disk now that its work has ended: no longer installed.\n",
                VelmQtStringUtils::logText(name).constData());
  }
  if (changed) {
    if (!filePath().isEmpty() && save() != kVelmNoErr)
      VelmLogUTF8("Could not save the installed products after the work on %s.\n",
                  VelmQtStringUtils::logText(name).constData());
    emit modelUpdated();
  }
  return gone;
}

// Unlike findNoLock, year 0 matches any year here and gone entries count too. Only the first match
// is set, and nothing is saved or signalled.
bool AMInstalledModel::setInstallDate(const QString& name, int year, const QDate& date) {
  QMutexLocker lock(&fMutex);
  for (const CoreRef<AMInstalled>& entry : fEntries) {
    if (entry->name.compare(name, Qt::CaseInsensitive) != 0 || (year != 0 && entry->year != year)) continue;
    entry->installDate = date;
    return true;
  }
  return false;
}

// -- lookups -----------------------------------------------------------------------

int AMInstalledModel::count() {
  QMutexLocker lock(&fMutex);
  return static_cast<int>(fEntries.size());
}

// Counts gone entries too, so populated is true even when every entry is gone.
bool AMInstalledModel::populated() { return count() > 0; }

bool AMInstalledModel::contains(const QString& name, int year) {
  QMutexLocker lock(&fMutex);
  const AMInstalled* entry = findNoLock(name, year);
  // A gone entry is still held for its row but counts as not installed.
  return entry && !entry->gone;
}

bool AMInstalledModel::contains(AMProduct* product) {
  return product && contains(catalogueName(product), product->year);
}

CoreRef<AMInstalled> AMInstalledModel::getEntryCopy(const QString& name, int year) {
  QMutexLocker lock(&fMutex);
  const AMInstalled* entry = findNoLock(name, year);
  // The copy is made under the mutex, so no scan changes the entry's fields while it is copied.
  // The result is null when there is no match.
  return entry ? entry->copy() : nullptr;
}

CoreRef<AMInstalled> AMInstalledModel::getDataCopy(AMProduct* product) {
  return product ? getEntryCopy(catalogueName(product), product->year) : nullptr;
}

// Includes gone entries; every copy is made under one lock, so the list is a single snapshot.
std::vector<CoreRef<AMInstalled>> AMInstalledModel::getAllCopy() {
  std::vector<CoreRef<AMInstalled>> copies;
  QMutexLocker lock(&fMutex);
  copies.reserve(fEntries.size());
  for (const CoreRef<AMInstalled>& entry : fEntries) copies.push_back(entry->copy());
  return copies;
}

// Clears only the memory; Installed.db is untouched until the next save, which would then write an
// empty list.
void AMInstalledModel::clear() {
  QMutexLocker lock(&fMutex);
  fEntries.clear();
}
