/*
 * Helpers the manager shares: stable keys for cached assets and downloaded installers, and checks
 * of a product's OS and video-memory needs, with an optional question to the user. They also read
 * an application bundle's build number and icon through CoreFoundation, run the single-instance
 * check at start-up, and explain why a folder cannot be written. Most of it is stateless;
 * AMBundledProgram keeps one path behind its own mutex. The folder sentences come from three fixed
 * texts, chosen by an errno value or by probing the nearest existing folder, and are given
 * translated or as written.
 */
#include "AMUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <CoreFoundation/CFRef.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "AMProduct.h"
#include "AMProductModel.h"
#include "AMSingleInstance.h"

#include "KestoMessageBox.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtStringUtils.h"
#include "VelmQtSysInfo.h"
#include "VelmCore/VelmUtilsGraphics.h"
#include "VelmCore/VelmUtilsPropertyList.h"

namespace {

// Part of a version text read as a decimal number; a missing part is 0.
int VersionPart(const QStringList& parts, int index) { return index < parts.size() ? parts[index].toInt() : 0; }

// CFBundleVersion of a property-list dictionary as a decimal integer, 0 when not one.
int BuildNumberOf(CFTypeRef plist) {
  // The text goes through toInt, so "1234" gives 1234 while "1.2.3" gives 0.
  if (plist == nullptr || CFGetTypeID(plist) != CFDictionaryGetTypeID()) return 0;
  CFTypeRef value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist), CFSTR("CFBundleVersion"));
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return 0;
  return VelmQtStringUtils::createQStringFromCFStringRef(static_cast<CFStringRef>(value)).toInt();
}

CFRef<CFURLRef> UrlOf(const QString& path, bool folder) {
  return CFRef<CFURLRef>::Adopt(VelmQtStringUtils::createFileSystemRepresentationFromQString(path, folder));
}

}  // namespace

// MD5 of the URL's UTF-8 bytes in URL-safe Base64 without padding: 16 bytes make a 22-character
// key, the same for the same URL on every run.
QByteArray AMUtils::createAssetKey(const QString& url) {
  return QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5)
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Names a downloaded installer after the product's identity, its version and the chosen platform's
// URL, so a change in any of them gives another name.
QString AMUtils::createHashForInstaller(const VelmAppMgrAPI::t_Product& product, bool mac) {
  const QString& url = mac ? product.downloads.macUrl : product.downloads.winUrl;
  // Each field with its length first, so that no two entries' fields join to one text.
  QByteArray fields;
  for (const QString& field :
       {AMProduct::identity(product.name, AMProductModel::getYearFromProduct(product)), product.version, url}) {
    const QByteArray bytes = field.toUtf8();
    // For example the fields "ab" and "c" become "2:ab1:c", while "a" and "bc" become "1:a2:bc".
    fields += QByteArray::number(bytes.size()) + ':' + bytes;
  }
  // SHA-256 gives 32 bytes, 43 characters of URL-safe Base64 once the padding is dropped.
  return QStringLiteral("installer-") +
         QString::fromLatin1(QCryptographicHash::hash(fields, QCryptographicHash::Sha256)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool AMUtils::osVersionSatisfies(const QString& version, int minMajor, int minMinor, int minPatch) {
  // Missing or non-numeric parts count as 0.
  const QStringList parts = version.split(QLatin1Char('.'));
  const int major = VersionPart(parts, 0);
  const int minor = VersionPart(parts, 1);
  const int patch = VersionPart(parts, 2);
  // A different major decides alone: "12.0" meets 11.5.3, "10.15" does not.
  if (major != minMajor) return major > minMajor;
  // A minimum minor of 0 or less accepts any minor and patch once the major matches; "10.15.7"
  // passes 10.14.0 on its minor alone.
  if (minor > minMinor || minMinor <= 0) return true;
  if (minor < minMinor) return false;
  // Equal minors leave it to the patch, which a minimum of 0 or less does not check: "11.2" fails
  // 11.2.1, its missing patch being 0.
  return minPatch <= 0 || patch >= minPatch;
}

bool AMUtils::systemRequirementsSatisfied(const VelmAppMgrAPI::t_Product& product, bool& override, QString& reason) {
  override = false;
  // Requirements are checked only when reqVersion is 1; any other value passes and leaves reason
  // as it was.
  if (product.reqVersion != 1) return true;
  const QByteArray name = VelmQtStringUtils::logText(product.name);
  // An osMajor of 0 or less skips the OS check, as a vram below 1 skips the memory check.
  if (product.osMajor > 0) {
    const QString version = VelmQtSysInfo::osVersion();
    if (!osVersionSatisfies(version, product.osMajor, product.osMinor, product.osPatch)) {
      reason = tr("The operating system does not meet minimum requirements.");
      VelmLogUTF8("Product %s requires OS %d.%d.%d, but %s was found.\n", name.constData(), product.osMajor,
                  product.osMinor, product.osPatch, version.toUtf8().constData());
      return false;
    }
  }
  if (product.vram >= 1) {
    const qint64 available = static_cast<qint64>(VelmUtilsGetVRAMAvaliableInMB()) * 1000000;
    if (product.vram > available) {
      reason = tr("VRAM does not meet minimum requirements.");
      VelmLogUTF8("Product %s requires vram %ld, but %ld is available.\n", name.constData(),
                  static_cast<long>(product.vram), static_cast<long>(available));
      return false;
    }
  }
  return true;
}

bool AMUtils::systemRequirementsSatisfiedWithGUI(const VelmAppMgrAPI::t_Product& product, bool& proceed,
                                                 QWidget* parent) {
  bool override = false;
  QString reason;
  const bool satisfied = systemRequirementsSatisfied(product, override, reason);
  // Met requirements proceed with no question; otherwise the user is asked, Yes being the default,
  // proceed follows the answer and the result stays false.
  if (satisfied) {
    proceed = true;
    return true;
  }
  const QMessageBox::StandardButton answer =
      KestoMessageBox::question(parent, tr("System Requirements"),
                                reason + QStringLiteral("\n\n") + tr("Do you want to install?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  proceed = answer == QMessageBox::Yes;
  return satisfied;
}

// Sets build from the bundle's info dictionary, then from Contents/Info.plist read as a file,
// which wins whenever it parses; either may leave it 0. The returned status comes from the file
// read alone, not from opening the bundle.
int AMUtils::getExecutableBuildNumber(const VelmQtPath& bundle, int& build) {
  build = 0;
  const CFRef<CFURLRef> bundleUrl = UrlOf(bundle.path(), true);
  if (const auto opened = CFRef<CFBundleRef>::Adopt(bundleUrl ? CFBundleCreate(kCFAllocatorDefault, bundleUrl) : nullptr))
    build = BuildNumberOf(CFBundleGetInfoDictionary(opened));
  VelmQtPath plistPath(bundle);
  plistPath.append(QStringLiteral("Contents"), true);
  plistPath.append(QStringLiteral("Info.plist"), false);
  const CFRef<CFURLRef> plistUrl = UrlOf(plistPath.path(), false);
  CFDataRef data = nullptr;
  const VelmErrorStatus status = VelmFileMgrGetFileContentsCopy(plistUrl, &data);
  const auto contents = CFRef<CFDataRef>::Adopt(data);
  if (status == kVelmNoErr && contents) {
    const auto plist = CFRef<CFPropertyListRef>::Adopt(
        VelmUtilsCreatePropertyListFromXMLData(kCFAllocatorDefault, contents, 0, nullptr));
    if (plist) build = BuildNumberOf(plist);
  }
  return VELM_TRAIL(status);
}

int AMUtils::getExecutableIcon(const VelmQtPath& bundle, QImage& icon) {
  // An empty path is refused; a bundle without a usable icon still returns no error and leaves
  // icon as it was.
  if (bundle.isEmpty()) return VELM_TRAIL(kVelmErrBadParameter);
  const QByteArray baseName = bundle.baseName().toUtf8();

  // The bundle's own icon: CFBundleIconFile in its resources, with or without ".png".
  QImage image;
  const CFRef<CFURLRef> bundleUrl = UrlOf(bundle.path(), true);
  if (const auto opened = CFRef<CFBundleRef>::Adopt(bundleUrl ? CFBundleCreate(kCFAllocatorDefault, bundleUrl) : nullptr)) {
    CFTypeRef iconFile = CFBundleGetValueForInfoDictionaryKey(opened, CFSTR("CFBundleIconFile"));
    if (iconFile != nullptr && CFGetTypeID(iconFile) == CFStringGetTypeID()) {
      const QString file = VelmQtStringUtils::createQStringFromCFStringRef(static_cast<CFStringRef>(iconFile));
      const QString folder = bundle.path() + QStringLiteral("/Contents/Resources/");
      // The name is the bundle's own; one with separators or ".." is not followed.
      if (!file.contains(QLatin1Char('/')) && file != QStringLiteral("..")) {
        // The name as given is tried first, then with ".png" added; the first that exists and
        // loads wins.
        for (const QString& candidate : {folder + file, folder + file + QStringLiteral(".png")}) {
          if (QFileInfo(candidate).isFile() && image.load(candidate)) break;
        }
      }
    }
  }
  if (image.isNull()) {
    VelmLogUTF8("No icon found for %s.\n", baseName.constData());
    return kVelmNoErr;
  }

  // The pixels live in a CoreFoundation data object that the image releases when it goes.
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (rgba.isNull()) {
    VelmLogUTF8("App icon %s in non supported format %d %d.\n", baseName.constData(), image.depth(),
                static_cast<int>(image.format()));
    return kVelmNoErr;
  }
  // The converted pixels, padding of each row included, are copied into the data object, so the
  // icon no longer depends on rgba.
  auto pixels = CFRef<CFDataRef>::Adopt(CFDataCreate(kCFAllocatorDefault, rgba.constBits(), rgba.sizeInBytes()));
  // A failed copy reports out of memory and leaves icon untouched.
  if (!pixels) return VELM_TRAIL(kVelmErrOutOfMemory);
  const uchar* bytes = CFDataGetBytePtr(pixels);
  // The image takes the reference over; cleanupImage releases it.
  icon = QImage(bytes, rgba.width(), rgba.height(), rgba.bytesPerLine(), QImage::Format_RGBA8888_Premultiplied,
                &AMUtils::cleanupImage, const_cast<__CFData*>(pixels.release()));
  return kVelmNoErr;
}

// Runs when the last image sharing the buffer goes, dropping the reference getExecutableIcon
// handed over; a null pointer is ignored.
void AMUtils::cleanupImage(void* data) {
  if (data != nullptr) CFRelease(static_cast<CFTypeRef>(data));
}

void AMUtils::VelmLogQString(const QString& text) { VelmLogUTF8("%s", text.toUtf8().constData()); }

// True means another instance holds the lock and this process should not start.
bool AMUtils::isAppAlreadyRunning() {
  AMSingleInstance* instance = AMSingleInstance::sharedInstance();
  // Any outcome of acquire but kRunning lets this process start.
  if (instance->acquire() != AMSingleInstance::Start::kRunning) return false;
  if (instance->askRunningToShow(kShowTimeoutMs)) return true;
  // The running one ended meanwhile: this process starts in its place.
  if (instance->holdsLock()) return false;
  // Still locked by the other process but without an answer: the message goes to stderr and this
  // process still does not start.
  std::fprintf(stderr, "The running application manager did not answer.\n");
  return true;
}

// Does nothing on this platform.
void AMUtils::runSystemCheckThread() {}

// Every bundle gets kVelmErrNotSupported here.
int AMUtils::win32Launch(const VelmQtPath&) { return kVelmErrNotSupported; }

namespace {

// Marked for translation but kept as written; FolderSentence translates on demand and tells
// kRefused apart by its address.
const char* const kReadOnly = QT_TRANSLATE_NOOP("AMUtils", "The folder %1 cannot be written: its file system is read-only.");
const char* const kFull = QT_TRANSLATE_NOOP("AMUtils", "The folder %1 cannot be written: its disk is full.");
const char* const kRefused = QT_TRANSLATE_NOOP("AMUtils", "The folder %1 cannot be written: %2.");

// One of the sentences above, naming folder; reason fills the refusal's.
QString FolderSentence(const char* text, const QString& folder, const QString& reason, bool translated) {
  // Both at once: a folder whose name holds "%1" keeps it.
  const QString sentence = translated ? AMUtils::tr(text) : QString::fromLatin1(text);
  const QString shown = QDir::toNativeSeparators(folder);
  // Only kRefused has a %2, filled with the system's reason text.
  return text == kRefused ? sentence.arg(shown, reason) : sentence.arg(shown);
}

}  // namespace

QString AMUtils::folderWriteError(const QString& folder, int err, bool translated) {
  if (err == 0) return QString();
  // EROFS gives the read-only sentence, ENOSPC and EDQUOT the full-disk one, any other error the
  // refusal with strerror's text; 0 gives an empty string.
  const char* text = err == EROFS ? kReadOnly : err == ENOSPC || err == EDQUOT ? kFull : kRefused;
  return FolderSentence(text, folder, QString::fromLocal8Bit(std::strerror(err)), translated);
}

QString AMUtils::folderWriteProblem(const QString& folder, bool translated) {
  if (folder.isEmpty()) return QString();
  // A folder not yet made is judged by its nearest existing ancestor: for "/a/b/c" with only "/a"
  // present, "/a" is probed; the walk stops at the root.
  QString existing = QDir::cleanPath(folder);
  while (!QFileInfo::exists(existing) && existing != QDir::rootPath()) existing = QFileInfo(existing).absolutePath();
  const QByteArray path = QFile::encodeName(existing);

  const char* text = nullptr;
  QString reason;
  struct statvfs volume;
  // When statvfs fails, the read-only flag and the free space are not checked and only access
  // decides.
  const bool measured = ::statvfs(path.constData(), &volume) == 0;
  if (measured && (volume.f_flag & ST_RDONLY) != 0) {
    text = kReadOnly;
  } else if (::access(path.constData(), W_OK) != 0) {
    const int err = errno;
    text = err == EROFS ? kReadOnly : kRefused;
    reason = QString::fromLocal8Bit(std::strerror(err));
  } else if (measured && volume.f_frsize > 0 &&
             volume.f_bavail < static_cast<fsblkcnt_t>(kFullBytes / static_cast<qint64>(volume.f_frsize))) {
    text = kFull;
  }
  // No problem found gives an empty string.
  if (text == nullptr) return QString();
  return FolderSentence(text, folder, reason, translated);
}

void AMBundledProgram::set(const QString& path) {
  // Both set and path take fLock around fPath.
  QMutexLocker lock(&fLock);
  fPath = path;
}

QString AMBundledProgram::path() const {
  QMutexLocker lock(&fLock);
  // An unset path falls back to fName in the application's own folder.
  if (!fPath.isEmpty()) return fPath;
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + fName;
}
