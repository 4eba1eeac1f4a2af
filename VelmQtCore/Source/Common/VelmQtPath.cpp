/*
 * Implements the path value declared in the header. Every text setter funnels into setPath(text,
 * folder), which normalises the text, drops the security token and the cached full-volume path,
 * and marks the volume id unknown; the volume-id overloads then set the id and mark it known.
 * File-system queries turn the text into a CF file URL through createCFUrl and pass it to the core
 * file manager, so an empty path gives no URL and each query returns its empty-path answer. The
 * bookmark dictionary, JSON and data-stream forms each have a matching reader that rebuilds the
 * path through setPath or a constructor.
 */
#include "VelmQtPath.h"

#include <CoreFoundation/CFRef.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <QDir>
#include <QJsonObject>

#include "VelmBookmark.h"
#include "VelmBookmarkManager.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmQtPathFilter.h"
#include "VelmQtPathUtils.h"
#include "VelmQtStringUtils.h"
#include "VelmQtSysInfo.h"
#include "VelmCore/VelmUtilsValues.h"
#include "VelmCore/VelmVolumeInfo.h"

const QString VelmQtPath::kCanonicalPathSeparator = QStringLiteral("/");

namespace {

// Status codes returned by the queries below; kVelmNoErr (0) means success.
constexpr int kErrAttributes = 1001;
constexpr int kErrNoPathString = 1002;
constexpr int kErrMissingKey = 1009;
constexpr int kErrStatFailed = 1070;
// Written first by operator<< and checked first by operator>>; a record with any other value is
// not read further.
constexpr qint32 kStreamFormVersion = 1;

const QString kVolumesFolder = QStringLiteral("/Volumes");
// isVolume counts this path as a volume before it asks the volume lookup.
const QString kDataVolume = QStringLiteral("/System/Volumes/Data");

// Whole seconds plus the nanoseconds cut down to milliseconds: tv_sec 10 and tv_nsec 500000000
// give 10500 ms after the epoch.
QDateTime DateOf(const struct statx_timestamp& stamp) {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000);
}

}  // namespace

VelmQtPath::VelmQtPath() = default;

// The base is built fresh and the fields start at their defaults; the assignment then fills them,
// so the copy starts without a cached full volume.
VelmQtPath::VelmQtPath(const VelmQtPath& other) : CBaseCore() { *this = other; }

VelmQtPath::VelmQtPath(const QString& text, bool folder) { setPath(text, folder); }

VelmQtPath::VelmQtPath(const QString& text, bool folder, unsigned volumeId) { setPath(text, folder, volumeId); }

VelmQtPath::VelmQtPath(CFStringRef text, bool folder) { setPath(text, folder); }

VelmQtPath::VelmQtPath(const QFileInfo& info) { setPath(info.absolutePath(), info.isDir()); }

VelmQtPath::VelmQtPath(const QUrl& url) {
  if (url.isEmpty()) return;
  const QFileInfo info(url.toLocalFile());
  setPath(info.absoluteFilePath(), info.isDir());
}

VelmQtPath& VelmQtPath::operator=(const VelmQtPath& other) {
  if (this == &other) return *this;
  fPath = QString(other.fPath.constData(), other.fPath.size());
  fFolder = other.fFolder;
  fVolumeId = other.fVolumeId;
  fVolumeIdKnown = other.fVolumeIdKnown;
  // The token is shared through setSecurityToken, which retains it; the cached volume is dropped
  // because it was derived from the old text.
  setSecurityToken(other.fToken);
  dropCachedVolume();
  return *this;
}

VelmQtPath::~VelmQtPath() {
  setSecurityToken(nullptr);
  dropCachedVolume();
}

void VelmQtPath::clear() {
  fPath.clear();
  fFolder = false;
  fVolumeId = 0;
  fVolumeIdKnown = false;
  setSecurityToken(nullptr);
  dropCachedVolume();
}

void VelmQtPath::dropCachedVolume() {
  fCachedVolume = nullptr;
}

// ---- Setting ----

void VelmQtPath::setPath(const QString& text, bool folder) {
  // Any text change drops the token, which granted access to the old path, and the cached volume,
  // which was derived from it.
  dropCachedVolume();
  setSecurityToken(nullptr);
  fPath = normalize(text, folder);
  fFolder = folder;
  // Callers of this overload alone get an unknown id, even though fVolumeId may still hold an
  // earlier value.
  fVolumeIdKnown = false;
}

void VelmQtPath::setPath(const QString& text, bool folder, unsigned volumeId) {
  setPath(text, folder);
  fVolumeId = volumeId;
  fVolumeIdKnown = true;
}

void VelmQtPath::setPath(CFStringRef text, bool folder) {
  setPath(VelmQtStringUtils::createQStringFromCFStringRef(text), folder);
}

void VelmQtPath::setPath(CFURLRef url, bool folder, unsigned volumeId) {
  const QString text = VelmQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(url);
  // Zero is read as "no volume id", so the path is left with an unknown id rather than a known id
  // of 0.
  if (volumeId != 0)
    setPath(text, folder, volumeId);
  else
    setPath(text, folder);
}

void VelmQtPath::setPath(const VelmQtPath& other) {
  if (this == &other) return;
  dropCachedVolume();
  fPath = other.fPath;
  fFolder = other.fFolder;
  setSecurityToken(other.fToken);
}

void VelmQtPath::setSecurityToken(CFDataRef token) {
  // Passing the token already held returns early, so that token is not released and retained
  // again.
  if (token == fToken.get()) return;
  fToken = CFRef<CFDataRef>(token);
}

// ---- Text ----

QString VelmQtPath::normalize(const QString& text, bool folder) const {
  // Worked cases: "C:\dir\" becomes "C:/dir/" and then loses its trailing "/" to give "C:/dir"; a
  // folder "C:/" is chopped to "C:" and gets its "/" back at the next step; "/" and "//" are too
  // short to be chopped.
  QString out = text;
  out.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (out.size() >= 3 && out.endsWith(QLatin1Char('/'))) out.chop(1);
  if (folder && out.size() == 2 && out.endsWith(QLatin1Char(':'))) out += kCanonicalPathSeparator;
  // NFC makes a decomposed letter (base letter plus combining accent) and its composed form the
  // same text.
  return out.normalized(QString::NormalizationForm_C);
}

// Only the last component's last dot counts: "/a/b.tar.gz" gives "b.tar", and ".hidden" gives an
// empty name.
QString VelmQtPath::computeBaseName(const QString& text) {
  const qsizetype slash = text.lastIndexOf(VelmQtPath::kCanonicalPathSeparator);
  const QString last = slash < 0 ? text : text.mid(slash + 1);
  const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? last : last.left(dot);
}

int VelmQtPath::length() const { return static_cast<int>(fPath.size()); }

QString VelmQtPath::filename() const {
  const qsizetype slash = fPath.lastIndexOf(kCanonicalPathSeparator);
  // With no separator, a file's whole text is its name while a folder yields empty; for "/" the
  // separator is at 0, so the result is empty.
  if (slash < 0) return fFolder ? QString() : fPath;
  return fPath.mid(slash + 1);
}

QString VelmQtPath::baseName() const { return computeBaseName(fPath); }

QString VelmQtPath::suffix() const {
  const qsizetype dot = fPath.lastIndexOf(QLatin1Char('.'));
  // "/p/Photo.JPG" gives "jpg"; the file-type tests below rely on this lower-casing.
  return dot < 0 ? QString() : fPath.mid(dot + 1).toLower();
}

QStringList VelmQtPath::split() const {
  QStringList parts;
  // "/a/b" gives "/", "a", "b"; "C:/x" gives "C:/" and "x" because the drive part gets its
  // separator back; "//srv/share" gives "/", "srv", "share".
  if (fPath.startsWith(kCanonicalPathSeparator)) parts << kCanonicalPathSeparator;
  parts << fPath.split(kCanonicalPathSeparator, Qt::SkipEmptyParts, Qt::CaseSensitive);
  if (!parts.isEmpty() && parts.first().endsWith(QLatin1Char(':'))) parts.first() += kCanonicalPathSeparator;
  return parts;
}

VelmQtPath VelmQtPath::pathOnly() const {
  // A drive root has no parent, so the empty path is returned.
  if (fPath.size() == 3 && fPath.at(1) == QLatin1Char(':') && fPath.at(2) == QLatin1Char('/')) return VelmQtPath();
  QString candidate;
  const qsizetype slash = fPath.lastIndexOf(kCanonicalPathSeparator);
  // No separator keeps the text itself; a separator only at the front gives the root ("/a" gives
  // "/"); otherwise everything before the last separator ("/a/b" gives "/a", and "C:/x" gives
  // "C:", which the folder constructor turns into "C:/").
  if (slash < 0)
    candidate = fPath;
  else if (slash == 0 && fPath.size() >= 2)
    candidate = kCanonicalPathSeparator;
  else
    candidate = fPath.left(slash);
  // The volumes folder is returned with an unknown volume id, while every other parent carries
  // this path's id, marked known.
  if (candidate == kVolumesFolder) return VelmQtPath(kVolumesFolder, true);
  return VelmQtPath(normalize(candidate, fFolder), true, fVolumeId);
}

QList<VelmQtPath> VelmQtPath::parents() const {
  // For a file, the chain starts at its folder, so the file itself never appears; a folder appears
  // as its own last entry.
  const VelmQtPath base = fFolder ? *this : pathOnly();
  QList<VelmQtPath> out;
  // Starting empty and appending each component builds each ancestor in turn: "/a/b" gives "/",
  // "/a", "/a/b", each with this path's volume id marked known.
  VelmQtPath running(QString(), true, fVolumeId);
  for (const QString& component : base.split()) {
    running.append(component, true);
    out.append(running);
  }
  return out;
}

// QFileInfo::absolutePath is the folder holding the entry, resolved against the working folder
// when the path is relative. This returns that parent folder, yet it keeps this path's folder
// flag.
VelmQtPath VelmQtPath::absolutePath() { return VelmQtPath(QFileInfo(fPath).absolutePath(), fFolder); }

QFileInfo VelmQtPath::info() const { return QFileInfo(fPath); }

QString VelmQtPath::platformSpecificPath() const { return QDir::toNativeSeparators(fPath); }

QUrl VelmQtPath::makeQUrl() const { return QUrl::fromLocalFile(fPath); }

CFURLRef VelmQtPath::createCFUrl() {
  // An empty text would become a URL relative to the working folder.
  if (fPath.isEmpty()) return nullptr;
  return VelmQtStringUtils::createFileSystemRepresentationFromQString(fPath, fFolder);
}

CFStringRef VelmQtPath::createCFString() const { return VelmQtStringUtils::createCFStringRefFromQString(fPath); }

bool VelmQtPath::contains(const QString& text) const { return fPath.contains(text, Qt::CaseSensitive); }

bool VelmQtPath::contains(const VelmQtPath& other) const { return contains(other.fPath); }

bool VelmQtPath::startsWith(const QString& text) const {
  // These string forms ignore case, while startsWith(VelmQtPath) compares case-sensitively; an
  // empty argument never matches.
  return !text.isEmpty() && fPath.startsWith(text, Qt::CaseInsensitive);
}

bool VelmQtPath::endsWith(const QString& text) const {
  return !text.isEmpty() && fPath.endsWith(text, Qt::CaseInsensitive);
}

bool VelmQtPath::startsWith(const VelmQtPath& other) const {
  if (fPath.isEmpty() || other.fPath.isEmpty()) return false;
  // A folder's text gets a trailing separator so that matching stops at component boundaries:
  // folder "/a/b" starts with folder "/a/b" (both become "/a/b/"), but the file "/a/b" does not.
  auto extended = [](const VelmQtPath& path) {
    return path.fFolder && !path.fPath.endsWith(kCanonicalPathSeparator) ? path.fPath + kCanonicalPathSeparator
                                                                          : path.fPath;
  };
  return extended(*this).startsWith(extended(other), Qt::CaseSensitive);
}

bool VelmQtPath::isUNC() const { return fPath.startsWith(QStringLiteral("//")); }

bool VelmQtPath::isQRCPath() { return fPath.startsWith(QStringLiteral(":/"), Qt::CaseSensitive); }

bool VelmQtPath::isDesktopPath() const { return VelmQtPathUtils::isDesktopPath(fPath); }

bool VelmQtPath::isPicturesPath() const { return VelmQtPathUtils::isPicturesPath(fPath); }

// ---- Volumes ----

QString VelmQtPath::volume() const { return VelmQtPathUtils::getVolumeGivenPath(fPath); }

QString VelmQtPath::extractFullVolume(const QString&) const {
  // Names from volume() without a leading "/" are placed under "/Volumes", so "Disk" becomes
  // "/Volumes/Disk"; the argument is ignored.
  QString name = normalize(volume(), true);
  if (!name.startsWith(kCanonicalPathSeparator)) name.prepend(kVolumesFolder + kCanonicalPathSeparator);
  return name;
}

bool VelmQtPath::isVolume() const {
  // Empty text is never a volume; this is checked before the volume lookup runs.
  if (fPath == kDataVolume) return true;
  if (fPath.isEmpty()) return false;
  return fPath == extractFullVolume();
}

VelmQtPath VelmQtPath::fullVolume() const { return VelmQtPath(extractFullVolume(), true, fVolumeId); }

VelmQtPath VelmQtPath::fullVolumeCached() {
  // Built on first call and kept until setPath, assignment or clear drops it; the caller receives
  // a copy of the cached path.
  if (!fCachedVolume) fCachedVolume = CoreRef<VelmQtPath>::Adopt(new VelmQtPath(fullVolume()));
  return *fCachedVolume.get();
}

unsigned VelmQtPath::determineVolumeID() { return 0; }

// Only the texts are joined, with ", " between them; folder flags and ids are left out.
QString VelmQtPath::dumpVelmQtPathList(const QList<VelmQtPath>& list) {
  QStringList texts;
  for (const VelmQtPath& path : list) texts << path.fPath;
  return texts.join(QStringLiteral(", "));
}

// ---- Changing ----

void VelmQtPath::append(const QString& component, bool folder) {
  // A separator is added only when neither side supplies one: "/a" plus "b" gives "/a/b", and ""
  // plus "/" gives "/".
  QString text = fPath;
  if (!text.endsWith(kCanonicalPathSeparator) && !component.startsWith(kCanonicalPathSeparator))
    text += kCanonicalPathSeparator;
  text += component;
  // The result is renormalised and the token is dropped; the volume id survives only when it was
  // known.
  if (fVolumeIdKnown)
    setPath(text, folder, fVolumeId);
  else
    setPath(text, folder);
}

void VelmQtPath::append(const VelmQtPath& other) { append(other.fPath, other.fFolder); }

void VelmQtPath::deleteLastPathComponent() {
  // Rebuilds the path from all components but the last: for "/a/b", it appends "/" and then "a" to
  // give "/a". Paths with fewer than two components, such as "/" or "a", are left as they are.
  const QStringList components = split();
  if (components.size() < 2) return;
  const bool unc = isUNC();
  fPath.clear();
  fFolder = true;
  // Splitting UNC text loses one leading slash. Starting from "//" and appending the "/" component
  // gives "///", which normalize trims back to "//" before "srv" is appended.
  if (unc) fPath = QStringLiteral("//");
  for (qsizetype i = 0; i + 1 < components.size(); ++i) append(components.at(i), true);
}

void VelmQtPath::replace(int from, int to, const QString& text) {
  // replace(3, 6, "new") on "/a/old/x" keeps "/a/" and "/x" and gives "/a/new/x".
  fPath = fPath.left(from) + text + fPath.mid(to);
}

// ---- Comparing ----

bool VelmQtPath::operator==(const VelmQtPath& other) const {
  return QString::compare(fPath, other.fPath, Qt::CaseInsensitive) == 0;
}

bool VelmQtPath::operator==(const QString& text) const {
  return QString::compare(fPath, text, Qt::CaseInsensitive) == 0;
}

bool VelmQtPath::operator<(const VelmQtPath& other) const {
  return QString::compare(fPath, other.fPath, Qt::CaseSensitive) < 0;
}

int VelmQtPath::compare(const VelmQtPath& other, Qt::CaseSensitivity sensitivity) const {
  return QString::compare(fPath, other.fPath, sensitivity);
}

// ---- File system ----

bool VelmQtPath::exists() {
  // The URL is adopted so it is released on return; an empty path has no URL and counts as not
  // existing.
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(createCFUrl());
  return url && VelmFileMgrPathExists(url);
}

int VelmQtPath::remove() {
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(createCFUrl());
  // An empty path has nothing to delete and reports success.
  if (!url) return kVelmNoErr;
  return VelmFileMgrDeleteFolder(url);
}

bool VelmQtPath::isNetwork() const {
  if (fPath.isEmpty()) return false;
  // Unknown mounts count as local.
  const std::vector<VelmVolumeInfo> found = VelmGetVolumeInfo(fPath.toStdString(), false);
  // Only the first volume record returned is consulted.
  return !found.empty() && found.front().network;
}

int VelmQtPath::stat(struct stat& out) const {
  // The text is passed as UTF-8 bytes, and any failure maps to the one code.
  return ::stat(fPath.toUtf8().constData(), &out) == 0 ? kVelmNoErr : kErrStatFailed;
}

int VelmQtPath::created(QDateTime& out) {
  if (fPath.isEmpty()) return kErrNoPathString;
  struct statx info {};
  // Both birth and modification times are requested, and a nonzero statx result gives 1001. A file
  // system that does not report a birth time leaves out unchanged but still returns success.
  if (::statx(AT_FDCWD, fPath.toUtf8().constData(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
    return kErrAttributes;
  // The birth time is converted to UTC, while lastModifiedDate returns the local time that
  // fromMSecsSinceEpoch gives.
  if (info.stx_mask & STATX_BTIME) out = DateOf(info.stx_btime).toUTC();
  return kVelmNoErr;
}

int VelmQtPath::lastModifiedDate(QDateTime& out) {
  if (fPath.isEmpty()) return kErrNoPathString;
  struct statx info {};
  if (::statx(AT_FDCWD, fPath.toUtf8().constData(), 0, STATX_MTIME, &info) != 0) return kErrAttributes;
  // An unreported modification time gives an invalid QDateTime instead of leaving out unchanged.
  out = (info.stx_mask & STATX_MTIME) ? DateOf(info.stx_mtime) : QDateTime();
  return kVelmNoErr;
}

// A null time list sets both access and modification times to now; a missing file is not created,
// and errors are ignored.
void VelmQtPath::touch() { (void)::utimes(fPath.toUtf8().constData(), nullptr); }

int VelmQtPath::isWriteable(bool& writable) {
  // For a file, the test moves to its containing folder.
  if (fFolder) return isDirWriteable(*this, writable);
  VelmQtPath folder = pathOnly();
  return isDirWriteable(folder, writable);
}

int VelmQtPath::isDirWriteable(VelmQtPath& folder, bool& writable) {
  writable = false;
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(folder.createCFUrl());
  if (!url) return VELM_TRAIL(kErrNoPathString);
  const VelmErrorStatus status = VelmFileMgrGetFolderWritable(url, &writable);
  // When the file manager cannot answer, QFileInfo decides the flag, but the not-supported status
  // is still returned, so writable holds an answer even with that status.
  if (status == kVelmErrNotSupported) writable = QFileInfo(folder.fPath).isWritable();
  return status;
}

// ---- Security token and bookmark form ----

int VelmQtPath::makeSecurityToken(CFDataRef& token) {
  // Without a URL (empty path), success is returned with a null token. The out token is set only
  // on success and is borrowed from fToken, valid until the next setPath, clear or token change.
  token = nullptr;
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(createCFUrl());
  if (!url) return kVelmNoErr;
  CFDataRef made = nullptr;
  const int status = VelmBookmarkManager::sharedInstance()->createSecurityToken(url.get(), made);
  // The temporary adopts the creation reference and releases it at the end of the statement, so
  // fToken holds the only reference to the token it retained.
  setSecurityToken(CFRef<CFDataRef>::Adopt(made).get());
  if (status == kVelmNoErr) token = fToken.get();
  return status;
}

CFMutableDictionaryRef VelmQtPath::makeVelmBookmarkData() {
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (dictionary == nullptr) return nullptr;
  CFRef<CFStringRef> name = CFRef<CFStringRef>::Adopt(createCFString());
  CFDictionarySetValue(dictionary, kBookmarkPath, name.get());
  if (fToken) CFDictionarySetValue(dictionary, kBookmarkData, fToken.get());
  // The file flag is 1 for a file and 0 for a folder; fromVelmBookmarkData reads any value other
  // than 1 as a folder. The refcon and removed flag are always written as fixed values.
  VelmUtilsCFDictionarySetValueInt(dictionary, kBookmarkFile, fFolder ? 0 : 1);
  VelmUtilsCFDictionarySetValueInt(dictionary, kBookmarkRefcon, 1);
  VelmUtilsCFDictionarySetValueInt(dictionary, kBookmarkFileIsRemoved, 0);
  return dictionary;
}

int VelmQtPath::fromVelmBookmarkData(CFDictionaryRef dictionary) {
  if (dictionary == nullptr || !CFDictionaryContainsKey(dictionary, kBookmarkFile)) return kErrMissingKey;
  const bool folder = VelmUtilsCFDictionaryGetValueInt(dictionary, kBookmarkFile) != 1;
  fFolder = folder;
  const void* name = CFDictionaryGetValue(dictionary, kBookmarkPath);
  if (name == nullptr || CFGetTypeID(name) != CFStringGetTypeID()) return kErrMissingKey;
  // setPath drops the token, so the token is read and set after it.
  setPath(static_cast<CFStringRef>(name), folder);
  const void* data = CFDictionaryGetValue(dictionary, kBookmarkData);
  // A value of the wrong type is treated as no token.
  setSecurityToken(data && CFGetTypeID(data) == CFDataGetTypeID() ? static_cast<CFDataRef>(data) : nullptr);
  return kVelmNoErr;
}

// ---- File types ----

bool VelmQtPath::suffixEndsWithAny(std::initializer_list<const char*> endings) const {
  // "/p/a.JPEG" gives "jpeg", which ends with "jpeg", so isJPG is true.
  const QString ext = suffix();
  for (const char* ending : endings)
    if (ext.endsWith(QLatin1String(ending))) return true;
  return false;
}

bool VelmQtPath::isPhotoshop() const { return suffixEndsWithAny({"psd", "psb"}); }
bool VelmQtPath::isPNG() const { return suffixEndsWithAny({"png"}); }
bool VelmQtPath::isGIF() const { return suffixEndsWithAny({"gif"}); }
bool VelmQtPath::isXMP() const { return suffixEndsWithAny({"xmp"}); }
bool VelmQtPath::isVelm() const { return suffixEndsWithAny({"velm"}); }
bool VelmQtPath::isDNG() const { return suffixEndsWithAny({"dng"}); }
bool VelmQtPath::isJPG() const { return suffixEndsWithAny({"jpg", "jpeg"}); }
bool VelmQtPath::isHeic() const { return suffixEndsWithAny({"heic"}); }
bool VelmQtPath::isVelmPhoto() const { return suffixEndsWithAny({"velmphoto"}); }
bool VelmQtPath::isTiff() const { return suffixEndsWithAny({"tiff", "tif"}); }
// An exact membership test; case matches because suffix is already lower-cased.
bool VelmQtPath::isVideo() const { return VelmQtPathFilter::sVideoExtensions.contains(suffix(), Qt::CaseSensitive); }

// ---- JSON and stream forms ----

QJsonValue VelmQtPath::toJson() const {
  QJsonObject object;
  object.insert(QStringLiteral("path"), fPath);
  object.insert(QStringLiteral("folder"), fFolder);
  // QJsonValue holds numbers as doubles.
  object.insert(QStringLiteral("volumeID"), static_cast<double>(fVolumeId));
  return object;
}

// Wraps toJson under "path"; fromJson(const QJsonObject&) unwraps the same key.
VelmQtPath::operator QJsonObject() const {
  QJsonObject wrapped;
  wrapped.insert(QStringLiteral("path"), toJson());
  return wrapped;
}

VelmQtPath VelmQtPath::fromJson(const QJsonValue& value) { return fromJsonPayload(value.toObject()); }

VelmQtPath VelmQtPath::fromJsonPayload(const QJsonObject& object) {
  // Missing keys give an empty text, a file and id 0. The three-argument constructor marks the
  // volume id known, even when it is 0.
  return VelmQtPath(object.value(QStringLiteral("path")).toString(), object.value(QStringLiteral("folder")).toBool(false),
                    static_cast<unsigned>(object.value(QStringLiteral("volumeID")).toInt(0)));
}

VelmQtPath VelmQtPath::fromJson(const QJsonObject& wrapped) { return fromJson(wrapped.value(QStringLiteral("path"))); }

QDataStream& operator<<(QDataStream& stream, const VelmQtPath& path) {
  // Field order is version, folder flag, text, then the volume id as 32 bits; operator>> reads
  // them in the same order.
  stream << kStreamFormVersion << path.isFolder() << path.path() << static_cast<qint32>(path.volumeID());
  return stream;
}

QDataStream& operator>>(QDataStream& stream, VelmQtPath& path) {
  qint32 version = 0;
  stream >> version;
  // An unknown version clears the path and leaves the rest of the record unread in the stream.
  if (version != kStreamFormVersion) {
    path.clear();
    return stream;
  }
  bool folder = false;
  QString text;
  qint32 volumeId = 0;
  stream >> folder >> text >> volumeId;
  // Rebuilt through setPath, so the text is renormalised and the volume id is marked known.
  path.setPath(text, folder, static_cast<unsigned>(volumeId));
  return stream;
}
