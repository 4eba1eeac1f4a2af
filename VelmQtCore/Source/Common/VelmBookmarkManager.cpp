/*
 * Keeps a process-wide table of granted URLs, each with its bookmark data, a check-out count and
 * permanent and folder flags, guarded by a recursive mutex. Paths enter through addBookmark, and
 * entitled folders are entered as permanent when the single instance is built. createSecurityToken
 * hands out a record's data or makes fresh data, checkOutPath resolves a record's data and starts
 * security-scoped access, and checkInPath stops it again. hasSandboxAccess answers whether a path
 * falls under a record that is permanent or checked out. Outside a sandbox nothing is entered, and
 * the path form of check-out and the access check answer granted.
 */
#include "VelmBookmarkManager.h"

#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmProcess.h"
#include "VelmQtPathUtils.h"
#include "VelmQtStringUtils.h"

VelmBookmarkManager* VelmBookmarkManager::sInstance = nullptr;

namespace {

std::mutex sInstanceLock;

// Every public entry point asks this first, so the table stays empty outside a sandbox.
bool Sandboxed() { return VelmProcessGetSandboxed(); }

// The resolved, security-scoped URL of a record's data; null when it does not resolve.
CFRef<CFURLRef> Resolve(CFDataRef data) {
  if (data == nullptr) return nullptr;
  // The stale flag is read but not acted on; the security-scope option is what lets the result be
  // passed to StartAccessing.
  Boolean stale = false;
  return CFRef<CFURLRef>::Adopt(CFURLCreateByResolvingBookmarkData(
      kCFAllocatorDefault, data, kCFURLBookmarkResolutionWithSecurityScope, nullptr, nullptr, &stale, nullptr));
}

}  // namespace

VelmBookmarkManager* VelmBookmarkManager::sharedInstance() {
  std::lock_guard<std::mutex> lock(sInstanceLock);
  // Made lazily under the lock, so concurrent first calls share one instance.
  if (sInstance == nullptr) sInstance = new VelmBookmarkManager();
  return sInstance;
}

void VelmBookmarkManager::deleteInstance() {
  std::lock_guard<std::mutex> lock(sInstanceLock);
  // The pointer is cleared and adopted by a temporary CoreRef that ends with this statement; a
  // later sharedInstance builds a fresh manager.
  CoreRef<VelmBookmarkManager>::Adopt(std::exchange(sInstance, nullptr));
}

VelmBookmarkManager::VelmBookmarkManager() { addEntitlements(); }

VelmBookmarkManager::~VelmBookmarkManager() {
  // Each record is destroyed first so its outstanding check-outs are balanced by stop calls.
  for (auto& [url, record] : fTable) destroyBookmarkData(url.get(), record);
  fTable.clear();
}

// ---- Records ----

VelmBookmarkManager::BookmarkData* VelmBookmarkManager::find(CFURLRef url) {
  // A linear scan with CFEqual, so an equal URL held in a different object still finds its record.
  if (url == nullptr) return nullptr;
  for (auto& [key, record] : fTable)
    if (CFEqual(key.get(), url)) return record;
  return nullptr;
}

VelmBookmarkManager::BookmarkData* VelmBookmarkManager::getBookmarkData(CFURLRef url, bool lock) {
  // Callers that already hold fLock pass false.
  if (!lock) return find(url);
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return find(url);
}

VelmBookmarkManager::BookmarkData* VelmBookmarkManager::createBookmarkData(CFDataRef data, bool permanent,
                                                                           bool folder) {
  auto* record = new BookmarkData;
  record->data = CFRef<CFDataRef>(data);
  record->permanent = permanent;
  record->folder = folder;
  return record;
}

void VelmBookmarkManager::destroyBookmarkData(CFURLRef url, BookmarkData* record) {
  if (record == nullptr) return;
  // One stop call per outstanding check-out, e.g. a count of 2 gives two calls and leaves 0.
  for (; record->checkoutCount > 0; --record->checkoutCount) CFURLStopAccessingSecurityScopedResource(url);
  delete record;
}

VelmBookmarkManager::BookmarkData* VelmBookmarkManager::getBookmarkFromCFDataRef(CFDataRef data) {
  if (data == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(fLock);
  for (auto& entry : fTable)
    if (entry.second->data && CFEqual(entry.second->data, data)) return entry.second;
  return nullptr;
}

// ---- Entering ----

void VelmBookmarkManager::addBookmark(VelmQtPath path, bool permanent) {
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(path.createCFUrl());
  addBookmarkData(url.get(), path.securityToken(), permanent);
}

void VelmBookmarkManager::addBookmark(CFURLRef url, CFDataRef data, bool permanent) {
  addBookmarkData(url, data, permanent);
}

void VelmBookmarkManager::addBookmarkData(CFURLRef url, CFDataRef data, bool permanent) {
  if (!Sandboxed()) return;
  if (url == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }
  const QString path = VelmQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(url);
  // A URL with no file-system form is dropped without a status.
  if (path.isEmpty()) return;
  const bool folder = VelmQtPathUtils::isFolder(path);
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // A URL entered again keeps its folder flag from the first entry; its data is replaced only when
  // new data is given, and permanent can be set but never cleared.
  if (BookmarkData* record = find(url)) {
    if (data) record->data = CFRef<CFDataRef>(data);
    if (permanent) record->permanent = true;
    return;
  }
  fTable.emplace_back(CFRef<CFURLRef>(url), createBookmarkData(data, permanent, folder));
}

void VelmBookmarkManager::addEntitledPath(VelmQtPath path) {
  if (!path.isEmpty()) addBookmark(path, true);
}

void VelmBookmarkManager::addEntitlements() {
  if (!Sandboxed()) return;
  // The pictures path is entered after these folders; when it equals one already entered,
  // addBookmarkData merges it into that record.
  for (VelmFolderType kind : {kVelmFolderTypeSharedAppSupport, kVelmFolderTypePictures}) {
    QString folder;
    if (VelmQtPathUtils::getFolderPath(nullptr, kind, QString(), folder) == kVelmNoErr && !folder.isEmpty())
      addEntitledPath(VelmQtPath(folder, true));
  }
  addEntitledPath(VelmQtPathUtils::picturesPath());
}

// ---- Tokens ----

int VelmBookmarkManager::createSecurityToken(CFURLRef url, CFDataRef& token) {
  token = nullptr;
  if (!Sandboxed()) return kVelmNoErr;
  // Existing data is reused; release hands the caller the extra reference the CFRef took, so the
  // caller owns it.
  if (BookmarkData* record = getBookmarkData(url, true); record && record->data) {
    token = CFRef<CFDataRef>(record->data).release();
    return kVelmNoErr;
  }
  CFErrorRef failure = nullptr;
  // Fresh data is not entered into the table; the caller must pass it to addBookmark for it to
  // count.
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(CFURLCreateBookmarkData(
      kCFAllocatorDefault, url, kCFURLBookmarkCreationWithSecurityScope, nullptr, nullptr, &failure));
  const CFRef<CFErrorRef> error = CFRef<CFErrorRef>::Adopt(failure);
  // On failure the CFError's code is the status and token stays null.
  if (error) return VELM_TRAIL(static_cast<int>(CFErrorGetCode(error)));
  token = data.release();
  return kVelmNoErr;
}

int VelmBookmarkManager::createSecurityToken(VelmQtPath& path, CFDataRef& token) {
  token = nullptr;
  if (!Sandboxed()) return kVelmNoErr;
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(path.createCFUrl());
  if (!url) return kVelmNoErr;
  CFDataRef made = nullptr;
  const int status = createSecurityToken(url.get(), made);
  // The path keeps its own reference and its token is replaced even by null on failure, which is
  // why token is read back from the path.
  path.setSecurityToken(CFRef<CFDataRef>::Adopt(made).get());
  token = path.securityToken();
  return status;
}

// ---- Access ----

bool VelmBookmarkManager::checkOutPath(CFURLRef url) {
  if (!Sandboxed() || url == nullptr) return false;
  BookmarkData* record = getBookmarkData(url, true);
  // Unknown and permanent records answer false and leave the count alone; permanent ones never
  // need a check-out.
  if (record == nullptr || record->permanent) return false;
  CFRef<CFURLRef> resolved = Resolve(record->data);
  // The count grows only after access really starts, so each true result is matched by one
  // check-in.
  if (!resolved || !CFURLStartAccessingSecurityScopedResource(resolved)) return false;
  ++record->checkoutCount;
  return true;
}

bool VelmBookmarkManager::checkOutPath(VelmQtPath path) {
  // Unlike the URL form, this one answers true outside a sandbox and when no URL can be made.
  if (!Sandboxed()) return true;
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(path.createCFUrl());
  if (!url) return true;
  return checkOutPath(url.get());
}

void VelmBookmarkManager::checkInPath(CFURLRef url) {
  if (!Sandboxed() || url == nullptr) return;
  BookmarkData* record = getBookmarkData(url, true);
  if (record == nullptr) return;
  // The count never drops below zero.
  if (!record->permanent && record->checkoutCount > 0) --record->checkoutCount;
  CFURLStopAccessingSecurityScopedResource(url);
}

void VelmBookmarkManager::checkInPath(VelmQtPath path) {
  if (!Sandboxed()) return;
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(path.createCFUrl());
  checkInPath(url.get());
}

bool VelmBookmarkManager::hasSandboxAccess(VelmQtPath path, CFDataRef* token) {
  if (token) *token = nullptr;
  if (!Sandboxed() || path.isEmpty()) return true;
  std::lock_guard<std::recursive_mutex> guard(fLock);
  for (auto& [url, record] : fTable) {
    VelmQtPath granted;
    // Each record's URL is rebuilt as a path on every query, with its stored folder flag.
    granted.setPath(url.get(), record->folder, 0);
    // A record grants the path itself or anything under it, e.g. a granted Pictures folder covers
    // Pictures/x.png.
    if (!(path == granted || path.startsWith(granted))) continue;
    // A matching record that is neither checked out nor permanent does not end the search; a later
    // record may still grant.
    if (record->checkoutCount >= 1 || record->permanent) {
      if (token) *token = record->data;
      return true;
    }
  }
  return false;
}
