/*
 * Wraps one file or folder as a path, optional bookmark data and an integer refcon, and resolves
 * them to a URL that is cached in fUrl. The create overloads all end in the URL overload, which
 * asks the shared VelmBookmarkManager for the bookmark data. In a sandboxed process, checkout and
 * checkin keep a count of access grants on the resolved URL, and the destructor balances any that
 * remain. getInfoCopy and load(CFDictionaryRef) map the fields to a dictionary under the keys
 * below, and save and load(QByteArray) carry that dictionary as a property list.
 */
#include "VelmBookmark.h"

#include <CoreFoundation/CFRef.h>

#include <QDir>

#include "VelmBookmarkManager.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmProcess.h"
#include "VelmQtStringUtils.h"
#include "VelmCore/VelmUtilsPropertyList.h"
#include "VelmCore/VelmUtilsValues.h"

// Keys of the saved dictionary; the path is stored under "name", so changing any string makes
// earlier saved bookmarks unreadable.
const CFStringRef kBookmarkPath = CFSTR("name");
const CFStringRef kBookmarkData = CFSTR("data");
const CFStringRef kBookmarkFile = CFSTR("file");
const CFStringRef kBookmarkRefcon = CFSTR("refcon");
const CFStringRef kBookmarkFileIsRemoved = CFSTR("fileIsRemoved");

namespace {

// load returns kErrMissingKey when "name" is not a string or "file" is absent, and
// kErrNotABookmark when the bytes are not a non-empty dictionary.
constexpr int kErrMissingKey = 1009;
constexpr int kErrNotABookmark = -1;

}  // namespace

VelmBookmark::VelmBookmark() { init(); }

VelmBookmark::VelmBookmark(CFStringRef path) {
  init();
  setPath(path);
}

// The resolved URL, checkout count, access refusal and removed flag are not copied, so the copy's
// destructor never checks in grants taken by the original.
VelmBookmark::VelmBookmark(const VelmBookmark& other) : CBaseCore() {
  init();
  setPath(other.fPath);
  setData(other.fData);
  fIsFile = other.fIsFile;
  fRefcon = other.fRefcon;
}

VelmBookmark::~VelmBookmark() {
  while (fCheckoutCount > 0) checkin();
}

void VelmBookmark::init() {
  fPath = nullptr;
  fData = nullptr;
  fRefcon = 0;
  fUrl = nullptr;
  fAccessRefused = false;
  fIsFile = false;
  fCheckoutCount = 0;
  fFileIsRemoved = false;
}

void VelmBookmark::setPath(CFStringRef path) { fPath = CFRef<CFStringRef>(path); }

void VelmBookmark::setPath(const QString& path) {
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(path));
  setPath(text.get());
}

void VelmBookmark::setData(CFDataRef data) { fData = CFRef<CFDataRef>(data); }

void VelmBookmark::setUrlPath(CFURLRef url) { fUrl = CFRef<CFURLRef>(url); }

QString VelmBookmark::path() const {
  return fPath ? VelmQtStringUtils::createQStringFromCFStringRef(fPath) : QString();
}

// The second argument is !fIsFile, so it is true for a folder.
VelmQtPath VelmBookmark::makePath() const { return fPath ? VelmQtPath(fPath, !fIsFile) : VelmQtPath(); }

// The token is adopted before the status is tested, so it is released on failure too; out is set
// only on success, and the caller then owns the new bookmark.
int VelmBookmark::create(CFURLRef url, bool folder, VelmBookmark*& out) {
  if (url == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  CFRef<CFStringRef> path = CFRef<CFStringRef>::Adopt(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
  CFDataRef data = nullptr;
  const int status = VelmBookmarkManager::sharedInstance()->createSecurityToken(url, data);
  CFRef<CFDataRef> owned = CFRef<CFDataRef>::Adopt(data);
  if (status != kVelmNoErr) return status;
  auto* bookmark = new VelmBookmark(path.get());
  bookmark->fIsFile = !folder;
  bookmark->setUrlPath(url);
  bookmark->setData(owned.get());
  out = bookmark;
  return kVelmNoErr;
}

int VelmBookmark::create(CFStringRef path, bool folder, VelmBookmark*& out) {
  if (path == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  // folder is passed as the URL's directory flag; a null URL result is refused by the URL
  // overload.
  CFRef<CFURLRef> url =
      CFRef<CFURLRef>::Adopt(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, folder));
  return create(url.get(), folder, out);
}

int VelmBookmark::create(const QString& path, bool folder, VelmBookmark*& out) {
  if (path.isEmpty()) return VELM_TRAIL(kVelmErrBadParameter);
  CFRef<CFURLRef> url =
      CFRef<CFURLRef>::Adopt(VelmQtStringUtils::createFileSystemRepresentationFromQString(QDir::toNativeSeparators(path), folder));
  return create(url.get(), folder, out);
}

bool VelmBookmark::hasSandboxAccess(const QString& path, bool folder) {
  return VelmBookmarkManager::sharedInstance()->hasSandboxAccess(VelmQtPath(path, folder), nullptr);
}

// Order: the cached URL, then the bookmark data (security-scoped when sandboxed), then the path.
// If resolving the data fails, its error code is trailed and null is returned without trying the
// path; fUrl stays null, so the next call tries again.
CFURLRef VelmBookmark::resolveUrlPath() {
  if (fUrl) return fUrl;
  if (fData) {
    CFURLBookmarkResolutionOptions options = 0;
    if (VelmProcessGetSandboxed()) options |= kCFURLBookmarkResolutionWithSecurityScope;
    Boolean stale = false;
    CFErrorRef failure = nullptr;
    fUrl = CFRef<CFURLRef>::Adopt(
        CFURLCreateByResolvingBookmarkData(kCFAllocatorDefault, fData, options, nullptr, nullptr, &stale, &failure));
    const CFRef<CFErrorRef> error = CFRef<CFErrorRef>::Adopt(failure);
    if (error) VELM_TRAIL(static_cast<int>(CFErrorGetCode(error)));
    return fUrl;
  }
  if (fPath) {
    fUrl = CFRef<CFURLRef>::Adopt(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, fPath, kCFURLPOSIXPathStyle, !fIsFile));
    return fUrl;
  }
  return nullptr;
}

// The result is always kVelmNoErr. Once access is refused, every later checkout does nothing, and
// outside the sandbox nothing is counted.
int VelmBookmark::checkout() {
  CFURLRef url = resolveUrlPath();
  if (fAccessRefused || !VelmProcessGetSandboxed()) return kVelmNoErr;
  if (VelmBookmarkManager::sharedInstance()->checkOutPath(url))
    ++fCheckoutCount;
  else
    fAccessRefused = true;
  return kVelmNoErr;
}

int VelmBookmark::checkin() {
  if (fCheckoutCount <= 0) return kVelmNoErr;
  // Checks in fUrl, the URL that checkout resolved; the count drops even when nothing was checked
  // in.
  if (VelmProcessGetSandboxed() && !fAccessRefused) VelmBookmarkManager::sharedInstance()->checkInPath(fUrl);
  --fCheckoutCount;
  return kVelmNoErr;
}

CFComparisonResult VelmBookmark::compare(VelmBookmark* a, VelmBookmark* b, void*) {
  // Both bookmarks must have a path.
  return CFStringCompare(a->fPath, b->fPath, 0);
}

// The caller owns the returned dictionary. Keys for an absent path or data are left out, and the
// flags are stored as 1 or 0.
CFDictionaryRef VelmBookmark::getInfoCopy() const {
  CFMutableDictionaryRef info = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  if (info == nullptr) return nullptr;
  if (fPath) CFDictionarySetValue(info, kBookmarkPath, fPath);
  if (fData) CFDictionarySetValue(info, kBookmarkData, fData);
  VelmUtilsCFDictionarySetValueInt(info, kBookmarkFile, fIsFile ? 1 : 0);
  VelmUtilsCFDictionarySetValueInt(info, kBookmarkRefcon, fRefcon);
  VelmUtilsCFDictionarySetValueInt(info, kBookmarkFileIsRemoved, fFileIsRemoved ? 1 : 0);
  return info;
}

int VelmBookmark::load(CFDictionaryRef info) {
  const void* name = info ? CFDictionaryGetValue(info, kBookmarkPath) : nullptr;
  if (name == nullptr || CFGetTypeID(name) != CFStringGetTypeID()) return kErrMissingKey;
  setPath(static_cast<CFStringRef>(name));
  const void* data = CFDictionaryGetValue(info, kBookmarkData);
  setData(data && CFGetTypeID(data) == CFDataGetTypeID() ? static_cast<CFDataRef>(data) : nullptr);
  // The URL is resolved before fIsFile is read from the dictionary. For example, a bookmark
  // without data gets a folder URL from its path, and that URL stays cached after fIsFile becomes
  // true.
  if (CFURLRef url = resolveUrlPath()) VelmBookmarkManager::sharedInstance()->addBookmark(url, fData, false);
  // A dictionary without "file" has already set the path and data and registered the URL, and
  // still returns kErrMissingKey.
  if (!CFDictionaryContainsKey(info, kBookmarkFile)) return kErrMissingKey;
  fIsFile = VelmUtilsCFDictionaryGetValueInt(info, kBookmarkFile) != 0;
  fRefcon = VelmUtilsCFDictionaryGetValueInt(info, kBookmarkRefcon);
  fFileIsRemoved = VelmUtilsCFDictionaryGetValueInt(info, kBookmarkFileIsRemoved) != 0;
  return kVelmNoErr;
}

int VelmBookmark::load(const QByteArray& bytes) {
  CFPropertyListRef plist = nullptr;
  if (bytes.isEmpty() ||
      VelmUtilsCreatePropertyList(bytes.constData(), bytes.size(), kCFPropertyListImmutable, &plist) != kVelmNoErr)
    return kErrNotABookmark;
  CFRef<CFPropertyListRef> owned = CFRef<CFPropertyListRef>::Adopt(plist);
  if (!owned || CFGetTypeID(owned) != CFDictionaryGetTypeID() ||
      CFDictionaryGetCount(static_cast<CFDictionaryRef>(owned.get())) == 0)
    return kErrNotABookmark;
  return load(static_cast<CFDictionaryRef>(owned.get()));
}

int VelmBookmark::save(QByteArray& bytes) const {
  CFRef<CFDictionaryRef> info = CFRef<CFDictionaryRef>::Adopt(getInfoCopy());
  CFRef<CFDataRef> xml = CFRef<CFDataRef>::Adopt(VelmUtilsCreateXMLData(kCFAllocatorDefault, info.get()));
  // The XML is appended to whatever bytes already holds; if no XML is produced, bytes is left
  // unchanged and the result is still kVelmNoErr.
  if (xml) bytes.append(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), CFDataGetLength(xml));
  return kVelmNoErr;
}
