// Application folders, product data folders, user folders and path conversions.
#include "VelmQtPathUtils.h"

#include <CoreFoundation/CFRef.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmProduct.h"
#include "VelmQtLocale.h"
#include "VelmQtStringUtils.h"

// Set by instance() when the object is made; null until then.
VelmQtPathUtils* VelmQtPathUtils::sInstance = nullptr;

namespace {

// Stands for the mobile root inside the relative paths that createMobileRelativePath writes.
const QString kMobileRootKey = QStringLiteral("/relative-mobile");

// Root key -> absolute folder text; filled by initialize().
std::mutex sRootsLock;
QHash<QString, QString> sRelocatableRoots;

// The dictionary retains keys and values and releases them on removal or when it goes.
CFRef<CFMutableDictionaryRef> MakeCache() {
  return CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

QString PosixPath(CFURLRef url) { return VelmQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(url); }

// The created string is adopted, so the returned holder releases it.
CFRef<CFStringRef> CF(const QString& text) {
  return CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(text));
}

// The support folder of the given type of the current Quorvane product.
CFRef<CFURLRef> QuorvaneSupportFolder(bool user, VelmProductSupportType type, bool create) {
  __VelmProduct* product = VelmProductGetProduct(kVelmProductQuorvane, nullptr);
  if (product == nullptr) return nullptr;
  CFURLRef made = nullptr;
  // The result is adopted before the status check, so a URL returned along with an error is still
  // released.
  const VelmErrorStatus status = VelmProductGetSupportURLCopy(product, user, type, nullptr, create, &made);
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(made);
  if (status != kVelmNoErr) return nullptr;
  return url;
}

// Replaces every occurrence of from by to when text starts with from.
QString ReplaceRoots(QString text, bool toKeys) {
  // toKeys sets the direction. With the mobile root "/home/u", "/home/u/Documents/a" becomes
  // "/relative-mobile/Documents/a", and the reverse call restores it. Before initialize() the map
  // is empty and the text comes back unchanged.
  std::lock_guard<std::mutex> lock(sRootsLock);
  for (auto entry = sRelocatableRoots.cbegin(); entry != sRelocatableRoots.cend(); ++entry) {
    const QString& from = toKeys ? entry.value() : entry.key();
    const QString& to = toKeys ? entry.key() : entry.value();
    if (!from.isEmpty() && text.startsWith(from, Qt::CaseSensitive)) text.replace(from, to, Qt::CaseSensitive);
  }
  return text;
}

QString Location(QStandardPaths::StandardLocation location) {
  return QDir::fromNativeSeparators(QStandardPaths::writableLocation(location));
}

bool ContainsLocation(const QString& path, QStandardPaths::StandardLocation location) {
  const QString folder = Location(location);
  // A match anywhere in the text counts, not only at its start; an empty location never matches.
  return !folder.isEmpty() && QDir::fromNativeSeparators(path).contains(folder, Qt::CaseSensitive);
}

}  // namespace

// ---- Instance ----

VelmQtPathUtils::VelmQtPathUtils()
    : fUserFolders(MakeCache()), fAllUsersFolders(MakeCache()), fVersionedFolders(MakeCache()) {}

VelmQtPathUtils::~VelmQtPathUtils() {
  // The CFRef members release the dictionaries themselves afterwards.
  for (CFMutableDictionaryRef cache : {fUserFolders.get(), fAllUsersFolders.get(), fVersionedFolders.get()})
    if (cache != nullptr) CFDictionaryRemoveAllValues(cache);
}

VelmQtPathUtils* VelmQtPathUtils::instance() {
  // Made once, whichever thread asks first; never destroyed.
  static VelmQtPathUtils* const made = [] { return sInstance = new VelmQtPathUtils(); }();
  return made;
}

int VelmQtPathUtils::initialize() {
  QString documents;
  if (int status = getFolderPath(nullptr, kVelmFolderTypeDocuments, QString(), documents)) return VELM_TRAIL(status);
  // The mobile root is the parent of the Documents folder: "/home/u/Documents" gives "/home/u". A
  // failure returns before the root map is touched.
  VelmQtPath root(documents, true);
  root.deleteLastPathComponent();
  std::lock_guard<std::mutex> lock(sRootsLock);
  sRelocatableRoots.insert(kMobileRootKey, root.path());
  return kVelmNoErr;
}

// Ownership follows cache. With cache, the returned URL belongs to a dictionary and must not be
// released; without it, the caller owns a new URL. A null name returns null.
CFURLRef VelmQtPathUtils::getAppDataPathForProductName(CFStringRef name, CFStringRef version, bool user, bool cache) {
  if (name == nullptr) return nullptr;
  // One lock covers both lookup and insertion, so two threads cannot fill the same key at once.
  std::lock_guard<std::mutex> lock(fLock);
  CFMutableDictionaryRef folders = user ? fUserFolders.get() : fAllUsersFolders.get();
  CFRef<CFStringRef> versionedKey;
  if (version != nullptr) {
    // A versioned answer that the caller does not release stays in its own cache.
    if (cache) {
      // Name, version and user flag are joined with newlines, so user and all-users answers for
      // the same version get separate keys in the one versioned dictionary.
      versionedKey = CFRef<CFStringRef>::Adopt(
          CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@\n%@\n%d"), name, version, user ? 1 : 0));
      folders = fVersionedFolders.get();
    }
  }
  const CFStringRef key = versionedKey ? versionedKey.get() : name;
  // Unversioned lookups key on the name in the per-scope dictionary; uncached calls never look up.
  if (cache && (version == nullptr || versionedKey)) {
    if (const void* hit = CFDictionaryGetValue(folders, key)) return static_cast<CFURLRef>(hit);
  }
  __VelmProduct* product = VelmProductGetProduct(name, version);
  if (product == nullptr) return nullptr;
  CFURLRef url = nullptr;
  const VelmErrorStatus status =
      VelmProductGetSupportURLCopy(product, user, kVelmProductSupportProduct, nullptr, true, &url);
  // An uncached answer is returned as copied, whatever the status.
  if (!cache) return url;
  CFRef<CFURLRef> owned = CFRef<CFURLRef>::Adopt(url);
  // Failures are not stored, so a later call tries again.
  if (status != kVelmNoErr || !owned) return nullptr;
  CFDictionarySetValue(folders, key, owned.get());
  return owned.get();  // the cache keeps it
}

CFURLRef VelmQtPathUtils::getUserAppDataPathForProduct(CFStringRef name) {
  return instance()->getAppDataPathForProductName(name, nullptr, true, true);
}

CFURLRef VelmQtPathUtils::getSystemDataPathForProduct(CFStringRef name) {
  return instance()->getAppDataPathForProductName(name, nullptr, false, true);
}

QString VelmQtPathUtils::getUserAppDataPathForProduct(const QString& name, const QString& version, bool cache) {
  CFRef<CFStringRef> cfName = CF(name);
  CFRef<CFStringRef> cfVersion = version.isEmpty() ? CFRef<CFStringRef>() : CF(version);
  CFURLRef url = instance()->getAppDataPathForProductName(cfName, cfVersion.get(), true, cache);
  // An uncached URL is adopted so that it is released once its text is taken; a cached URL stays
  // with the cache.
  const CFRef<CFURLRef> owned = cache ? CFRef<CFURLRef>() : CFRef<CFURLRef>::Adopt(url);
  return url ? PosixPath(url) : QString();
}

QString VelmQtPathUtils::getSystemDataPathForProduct(const QString& name) {
  // Not released here: the URL belongs to the unversioned all-users cache.
  CFURLRef url = getSystemDataPathForProduct(CF(name).get());
  return url ? PosixPath(url) : QString();
}

// ---- Maker and content folders ----

QString VelmQtPathUtils::getUserAppDataPath() {
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(getAppDataPathName(true));
  return url ? PosixPath(url) : QString();
}

CFURLRef VelmQtPathUtils::getAppDataPathName(bool) {
  CFURLRef made = nullptr;
  // The boolean parameter is unused; release() hands the URL's ownership to the caller.
  const VelmErrorStatus status = VelmProductGetKestoUrlCopy(true, false, &made);
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(made);
  if (status != kVelmNoErr) return nullptr;
  return url.release();
}

QString VelmQtPathUtils::getCommonFolderPath(bool user) {
  CFRef<CFURLRef> url = QuorvaneSupportFolder(user, kVelmProductSupportCommon, true);
  return url ? PosixPath(url) : QString();
}

QString VelmQtPathUtils::getExtrasFolderPath(bool user) {
  CFRef<CFURLRef> url = QuorvaneSupportFolder(user, kVelmProductSupportContent, true);
  return url ? PosixPath(url) : QString();
}

VelmString VelmQtPathUtils::getFilmGrainPath() {
  // This is the all-users common folder, not created if absent; the film-grain folder name is
  // appended after the platform separator.
  CFRef<CFURLRef> url = QuorvaneSupportFolder(false, kVelmProductSupportCommon, false);
  if (!url) return VelmString();
  CFRef<CFStringRef> path = CFRef<CFStringRef>::Adopt(VelmFileMgrGetFileSystemRepresentationCopy(url));
  if (!path) return VelmString();
  VelmString out(path.get());
  out += VelmFileMgrGetPathSeparator();
  out += kVelmProductFilmGrains;
  return out;
}

int VelmQtPathUtils::getFolderPath(CFStringRef bundleId, VelmFolderType kind, const QString& subPath, QString& out) {
  CFRef<CFStringRef> sub = subPath.isEmpty() ? CFRef<CFStringRef>() : CF(subPath);
  CFURLRef url = nullptr;
  const VelmErrorStatus status = VelmFileMgrGetFolderPathCopy(bundleId, kind, sub.get(), &url);
  CFRef<CFURLRef> owned = CFRef<CFURLRef>::Adopt(url);
  // out is written only on success, and a successful call without a URL gives empty text.
  if (status == kVelmNoErr) out = owned ? PosixPath(owned) : QString();
  return status;
}

void VelmQtPathUtils::setFactoryContentLocation(VelmQtPath folder) {
  // An empty folder passes a null URL.
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(folder.createCFUrl());
  VelmFileMgrSetFactoryContentLocation(url.get());
}

int VelmQtPathUtils::createPlusRawDirectory(VelmQtPath& out) {
  QString folder;
  // Asks for the "+raw" folder under home; the folder is created only when it does not exist yet.
  if (int status = getFolderPath(nullptr, kVelmFolderTypeHome, QStringLiteral("+raw"), folder))
    return VELM_TRAIL(status);
  // Volume id 0 is set and marked known.
  out.setPath(folder, true, 0);
  if (!out.exists()) {
    if (int status = createDirectory(out)) return VELM_TRAIL(status);
  }
  return kVelmNoErr;
}

// ---- User folders and display ----

VelmQtPath VelmQtPathUtils::desktopPath() { return VelmQtPath(Location(QStandardPaths::DesktopLocation), true); }

VelmQtPath VelmQtPathUtils::homePath() { return VelmQtPath(Location(QStandardPaths::HomeLocation), true); }

VelmQtPath VelmQtPathUtils::picturesPath() { return VelmQtPath(Location(QStandardPaths::PicturesLocation), true); }

bool VelmQtPathUtils::isDesktopPath(QString path) { return ContainsLocation(path, QStandardPaths::DesktopLocation); }

bool VelmQtPathUtils::isPicturesPath(QString path) { return ContainsLocation(path, QStandardPaths::PicturesLocation); }

bool VelmQtPathUtils::isICloudPath(const VelmQtPath& path) {
  return path.path().contains(QStringLiteral("/Library/Mobile Documents"), Qt::CaseSensitive);
}

QString VelmQtPathUtils::getSystemPathDisplayString(QString path) {
  const bool desktop = isDesktopPath(path);
  const bool pictures = isPicturesPath(path);
  if (!desktop && !pictures) return QDir::toNativeSeparators(path);
  // Each component named exactly "Desktop" or "Pictures" is swapped for that folder's localized
  // label, but only when the path lies in that folder; "/home/u/Desktop/x" shows the localized
  // desktop label in place of "Desktop".
  QStringList components = QDir::fromNativeSeparators(path).split(VelmQtPath::kCanonicalPathSeparator);
  for (QString& component : components) {
    if (desktop && component == QLatin1String("Desktop"))
      component = VelmQtLocale::getLocalizedDirectoryLabel(QStandardPaths::DesktopLocation);
    else if (pictures && component == QLatin1String("Pictures"))
      component = VelmQtLocale::getLocalizedDirectoryLabel(QStandardPaths::PicturesLocation);
  }
  const QString joined = components.join(VelmQtPath::kCanonicalPathSeparator);
  // An empty join, as from empty text, keeps the original text.
  if (!joined.isEmpty()) path = joined;
  return QDir::toNativeSeparators(path);
}

int VelmQtPathUtils::createMobileRelativePath(const VelmQtPath& full, VelmQtPath& out) {
  // Only the root prefix is swapped; the folder flag is kept, and setPath renormalises the text
  // and drops any token.
  out.setPath(ReplaceRoots(full.path(), true), full.isFolder());
  return kVelmNoErr;
}

int VelmQtPathUtils::createFullPathFromMobileRelativePath(const VelmQtPath& relative, VelmQtPath& out) {
  out.setPath(ReplaceRoots(relative.path(), false), relative.isFolder());
  return kVelmNoErr;
}

// ---- Conversions ----

QStringList VelmQtPathUtils::qPathListToStringList(const QList<VelmQtPath>& list) {
  QStringList texts;
  texts.reserve(list.size());
  for (const VelmQtPath& path : list) texts << path.path();
  return texts;
}

QList<VelmQtPath> VelmQtPathUtils::stringListToQPathList(const QStringList& list,
                                                          const std::function<bool(const QString&)>& isFolder) {
  QList<VelmQtPath> paths;
  paths.reserve(list.size());
  // Without a callback, every entry is made a file.
  for (const QString& text : list) paths.append(VelmQtPath(text, isFolder ? isFolder(text) : false));
  return paths;
}

bool VelmQtPathUtils::isFolder(const QString& text) { return !text.isEmpty() && QFileInfo(text).isDir(); }

QString VelmQtPathUtils::createCopyAppendingQTNormalizePathComponent(const QString& base, const QString& component) {
  // "/a" with "b" and "/a/" with "b" both give "/a/b"; nothing else is normalised.
  return base.endsWith(VelmQtPath::kCanonicalPathSeparator) ? base + component
                                                            : base + VelmQtPath::kCanonicalPathSeparator + component;
}

int VelmQtPathUtils::getFileVersionInfo(const QString& path, bool folder, QString& name, _VelmVersionInfo& info) {
  if (path.isEmpty()) return VELM_TRAIL(kVelmErrBadParameter);
  VelmQtPath value(path, folder);
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(value.createCFUrl());
  if (!url) return kVelmNoErr;
  CFStringRef found = nullptr;
  const VelmErrorStatus status = VelmFileMgrGetFileVersionInfoCopy(url, &found, &info);
  CFRef<CFStringRef> owned = CFRef<CFStringRef>::Adopt(found);
  // name is set only when a version name came back; the status from the file manager is returned
  // as is.
  if (owned) name = VelmQtStringUtils::createQStringFromCFStringRef(owned);
  return status;
}
