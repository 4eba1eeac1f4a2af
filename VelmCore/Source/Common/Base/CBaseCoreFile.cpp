/*
 * Gives CF-URL file and folder helpers on Linux. Folder kinds are mapped through a table to base
 * folders (home, XDG-style data and cache folders, bundle folders, or an app-group folder when
 * sandboxed). Path strings are split, joined and renamed, and file operations go to the
 * LinuxFileOps, LinuxTrash and LinuxVolumes helpers. The only state shared between calls is the
 * factory-content location, which setFactoryContentLocation writes and ResolveBase reads under one
 * mutex. Streaming writes go through WholeFileCreate, then any number of WholeFileWrite calls,
 * then WholeFileCommit, and WholeFileDispose must always follow to release the handle.
 */
#include "CBaseCoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include <CoreFoundation/CFRef.h>

#include "CBaseFile.h"
#include "LinuxFileOps.h"
#include "LinuxFolders.h"
#include "LinuxTrash.h"
#include "LinuxVolumes.h"
#include "MD5.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"
#include "VelmCore/VelmProductConstants.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace {

// Where each folder kind comes from.
enum class Source {
  None,
  UserSupport,
  FactoryContent,
  SharedSupport,
  Pictures,
  Documents,
  PrivateFrameworks,
  PlugIns,
  Applications,
  Resources,
  Temporary,
  MainBundleFolder,
  Home,
  Caches,
  HostPlugIns
};

// Indexed by VelmFolderType value. Kinds marked None, and any kind at or past
// kVelmFolderTypeCount, resolve to no folder, so GetFolderPathCopy succeeds with a null URL.
constexpr Source kKindSources[kVelmFolderTypeCount] = {
    Source::UserSupport,        // 0
    Source::FactoryContent,     // 1
    Source::SharedSupport,      // 2
    Source::None,               // 3
    Source::Pictures,           // 4
    Source::None,               // 5
    Source::Documents,          // 6
    Source::PrivateFrameworks,  // 7
    Source::PlugIns,            // 8
    Source::Applications,       // 9
    Source::None,               // 10
    Source::None,               // 11: no system folder of application bundles here
    Source::Resources,          // 12
    Source::None,               // 13
    Source::Temporary,          // 14
    Source::MainBundleFolder,   // 15
    Source::Home,               // 16
    Source::Caches,             // 17
    Source::HostPlugIns,        // 18
};

// This caps the number of names CreateUniquePathName tries before it gives up with
// kVelmErrCannotOperate.
constexpr int kMaxUniqueCandidates = 100000;

// Function-local statics are initialized once and thread-safely on first use. The mutex guards the
// URL that FactoryLocation returns.
std::mutex& FactoryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Null until setFactoryContentLocation stores a URL. While it stays null, the factory-content kind
// falls back to the shared support folder.
CFRef<CFURLRef>& FactoryLocation() {
  static CFRef<CFURLRef> location;
  return location;
}

CFRef<CFURLRef> DirURL(const std::string& path) {
  // The final true marks the URL as a directory, so it ends with a slash and later path components
  // append beneath it.
  return CFRef<CFURLRef>::Adopt(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true));
}

CFRef<CFURLRef> PathURL(const std::string& path, bool isDirectory) {
  return CFRef<CFURLRef>::Adopt(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()),
      isDirectory));
}

// The URL's absolute POSIX path; empty when it has none.
std::string PathOf(CFURLRef url) {
  if (url == nullptr) return {};
  char buffer[PATH_MAX];
  // Paths that do not fit in PATH_MAX bytes come back empty, and callers treat an empty path as a
  // bad parameter.
  if (!CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer)) return {};
  return buffer;
}

CFRef<CFStringRef> MakeString(const std::string& text) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8));
}

std::string StdString(CFStringRef text) { return VelmUtilsCFStringToStdString(text); }

CFBundleRef BundleFor(CFStringRef bundleId) {
  // A null identifier means the main bundle. An unknown identifier gives null, so ResolveBase
  // returns no folder.
  return bundleId ? CFBundleGetBundleWithIdentifier(bundleId) : CFBundleGetMainBundle();
}

CFRef<CFURLRef> GroupFolder() {
  return DirURL(LinuxFolders::AppGroupSupport(StdString(kVelmProductGroupContainer)));
}

CFRef<CFURLRef> SharedSupportFolder() {
  // A sandboxed process uses the app-group folder for shared data as well as for user support.
  if (VelmProcessGetSandboxed()) return GroupFolder();
  return DirURL(LinuxFolders::SharedData());
}

CFRef<CFURLRef> ResolveBase(CFStringRef bundleId, VelmFolderType kind) {
  // The bounds check stops an out-of-range kind from reading past the table.
  const Source source = kind < kVelmFolderTypeCount ? kKindSources[kind] : Source::None;
  switch (source) {
    case Source::None:
      return nullptr;
    case Source::UserSupport:
      if (VelmProcessGetSandboxed()) return GroupFolder();
      return DirURL(LinuxFolders::DataHome());
    case Source::FactoryContent: {
      {
        // The copy of the stored URL is made while the lock is held, so a concurrent
        // setFactoryContentLocation cannot replace it halfway. The lock is released before the
        // fallback runs.
        std::lock_guard<std::mutex> lock(FactoryMutex());
        if (FactoryLocation()) return FactoryLocation();
      }
      return SharedSupportFolder();
    }
    case Source::SharedSupport:
      return SharedSupportFolder();
    case Source::Pictures:
      return DirURL(LinuxFolders::Home() + "/Pictures");
    case Source::Documents:
      return DirURL(LinuxFolders::Home() + "/Documents");
    case Source::PrivateFrameworks:
    case Source::PlugIns:
    case Source::Resources: {
      CFBundleRef bundle = BundleFor(bundleId);
      if (bundle == nullptr) return nullptr;
      // Each of these calls is a Copy call, so the result is adopted rather than retained again.
      CFURLRef url = source == Source::PrivateFrameworks ? CFBundleCopyPrivateFrameworksURL(bundle)
                     : source == Source::PlugIns          ? CFBundleCopyBuiltInPlugInsURL(bundle)
                                                          : CFBundleCopyResourcesDirectoryURL(bundle);
      return CFRef<CFURLRef>::Adopt(url);
    }
    case Source::Applications:
      return DirURL(LinuxFolders::Applications());
    case Source::Temporary:
      return DirURL(LinuxFolders::Temporary());
    case Source::MainBundleFolder: {
      CFBundleRef bundle = CFBundleGetMainBundle();
      if (bundle == nullptr) return nullptr;
      auto url = CFRef<CFURLRef>::Adopt(CFBundleCopyBundleURL(bundle));
      if (!url) return nullptr;
      // The folder that contains the main bundle, not the bundle itself.
      return CFRef<CFURLRef>::Adopt(CFURLCreateCopyDeletingLastPathComponent(kCFAllocatorDefault, url));
    }
    case Source::Home:
      return DirURL(LinuxFolders::Home());
    case Source::Caches:
      return DirURL(LinuxFolders::CacheHome());
    case Source::HostPlugIns: {
      // The host plug-in folder is a fixed relative path under the shared support folder, or under
      // the group folder when sandboxed.
      CFRef<CFURLRef> shared = SharedSupportFolder();
      if (!shared) return nullptr;
      return CFRef<CFURLRef>::Adopt(
          CBaseCoreFile::CreatePathAppendingPartialPath(shared, CFSTR("Adobe/Plug-Ins/CC")));
    }
  }
  return nullptr;
}

// Index of the extension's dot within the last path component, or npos.
size_t ExtensionDot(const std::string& text) {
  // Only a dot after the last slash counts. "a.b/c" has no extension, "x/.rc" yields the dot at
  // the start of the name, and "a.tar.gz" yields the last dot.
  size_t slash = text.find_last_of('/');
  size_t dot = text.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

// Leading integer of a version part, as a number formatter reads "12", " 3" or "+4".
UInt32 IntValue(const std::string& text) {
  // strtoul skips leading spaces, accepts a sign and stops at the first non-digit. "12b" gives 12,
  // and text with no leading digits gives 0.
  return static_cast<UInt32>(std::strtoul(text.c_str(), nullptr, 10));
}

bool ParseDotted(const std::string& text, _VelmVersionInfo* out) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = text.find('.', start);
    // Empty parts are kept, so "3..1" splits into "3", "", "1" and parses as major 3, minor 0,
    // bugFix 1. Parts past the third are ignored.
    parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  _VelmVersionInfo info{};
  info.major = IntValue(parts[0]);
  if (parts.size() > 1) info.minor = IntValue(parts[1]);
  if (parts.size() > 2) info.bugFix = IntValue(parts[2]);
  // A major of zero counts as failure, so "0.9" and "beta" are both rejected and out is left
  // untouched.
  if (info.major == 0) return false;
  *out = info;
  return true;
}

// The caller owns the returned string, which is the C library's message text for err.
CFStringRef ErrorText(int err) { return CFStringCreateWithCString(kCFAllocatorDefault, std::strerror(err), kCFStringEncodingUTF8); }

}  // namespace

// ---- Folder kinds and resources ----

VelmErrorStatus CBaseCoreFile::GetFolderPathCopy(CFStringRef bundleId, VelmFolderType kind, CFStringRef subPath,
                                                 CFURLRef* out) {
  // out is cleared before any lookup. A kind with no folder therefore still returns kVelmNoErr,
  // but with a null URL.
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  CFRef<CFURLRef> base = ResolveBase(bundleId, kind);
  if (!base) return kVelmNoErr;
  // subPath is split on slashes and appended one component at a time. A failed append leaves base
  // null, and out stays null.
  if (subPath != nullptr) base = CFRef<CFURLRef>::Adopt(CreatePathAppendingPartialPath(base, subPath));
  if (base) *out = CFURLCopyAbsoluteURL(base);
  return kVelmNoErr;
}

void CBaseCoreFile::setFactoryContentLocation(CFURLRef url) {
  std::lock_guard<std::mutex> lock(FactoryMutex());
  // Passing null clears the stored location, so later factory-content lookups fall back to the
  // shared support folder.
  FactoryLocation() = CFRef<CFURLRef>(url);
}

VelmErrorStatus CBaseCoreFile::GetResourceURLCopy(CFStringRef name, CFStringRef type, CFStringRef subDirectory,
                                                  CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  CFBundleRef bundle = CFBundleGetMainBundle();
  *out = bundle ? CFBundleCopyResourceURL(bundle, name, type, subDirectory) : nullptr;
  return kVelmNoErr;
}

// ---- Path helpers ----

CFURLRef CBaseCoreFile::CreatePathAppendingPartialPath(CFURLRef base, CFStringRef partial) {
  if (base == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  // Starts from a retained reference to base, so an empty partial path returns base itself with
  // one more reference.
  CFRef<CFURLRef> result(base);
  const std::string text = StdString(partial);
  size_t start = 0;
  while (start < text.size()) {
    size_t slash = text.find('/', start);
    if (slash == std::string::npos) slash = text.size();
    // Empty pieces are skipped, so "a//b/" appends "a" and then "b". Every piece is appended as a
    // directory component.
    if (slash > start) {
      CFRef<CFStringRef> piece = MakeString(text.substr(start, slash - start));
      if (!piece) return nullptr;
      result = CFRef<CFURLRef>::Adopt(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, result, piece, true));
      if (!result) return nullptr;
    }
    start = slash + 1;
  }
  return result.release();
}

CFMutableStringRef CBaseCoreFile::AppendAppSupportFolderCopy(CFStringRef homePath) {
  if (homePath == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  CFMutableStringRef result = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, homePath);
  // The suffix is appended to the home path text as given, with no check that the folder exists.
  if (result) CFStringAppend(result, CFSTR("/Library/Application Support"));
  return result;
}

CFURLRef CBaseCoreFile::CreateFileSystemRepresentation(CFStringRef path, bool isDirectory) {
  if (path == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  // A copy is made so the URL never depends on a mutable string the caller may change later.
  CFRef<CFStringRef> copy = CFRef<CFStringRef>::Adopt(CFStringCreateCopy(kCFAllocatorDefault, path));
  return CFURLCreateWithFileSystemPath(kCFAllocatorDefault, copy, kCFURLPOSIXPathStyle, isDirectory);
}

CFURLRef CBaseCoreFile::CreateFileSystemRepresentationFromUnichar(const UniChar* chars, CFIndex count,
                                                                  bool isDirectory) {
  if (chars == nullptr) return nullptr;
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCharacters(kCFAllocatorDefault, chars, count));
  if (!text) {
    std::string bytes;
    // The log line keeps at most 1023 characters and shows each non-ASCII character as '?'.
    for (CFIndex i = 0; i < count && bytes.size() < 1023; ++i) bytes.push_back(chars[i] < 0x80 ? char(chars[i]) : '?');
    VelmLogUTF8("*** Could not convert path for: %s\n", bytes.c_str());
    return nullptr;
  }
  return CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, isDirectory);
}

CFStringRef CBaseCoreFile::GetFileSystemRepresentationCopy(CFURLRef url) {
  if (url == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  char buffer[PATH_MAX];
  // Returns null when the path does not fit in PATH_MAX bytes.
  if (!CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer)) return nullptr;
  return CFStringCreateWithCString(kCFAllocatorDefault, buffer, kCFStringEncodingUTF8);
}

char* CBaseCoreFile::GetFileSystemRepresentationUTF8Copy(CFURLRef url) {
  CFRef<CFStringRef> path = CFRef<CFStringRef>::Adopt(GetFileSystemRepresentationCopy(url));
  return path ? VelmUtilsGetUTF8StringCopy(path) : nullptr;
}

UniChar* CBaseCoreFile::GetFileSystemRepresentationUnicharCopy(CFURLRef url) {
  CFRef<CFStringRef> path = CFRef<CFStringRef>::Adopt(GetFileSystemRepresentationCopy(url));
  return path ? VelmUtilsGetUniCharStringCopy(path) : nullptr;
}

CFURLRef CBaseCoreFile::CreateCopyReplacingLastPathComponent(CFURLRef url, CFStringRef component, bool isDirectory) {
  if (url == nullptr || component == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  // For a URL with a single component, the parent URL is what
  // CFURLCreateCopyDeletingLastPathComponent returns for it.
  CFRef<CFURLRef> parent = CFRef<CFURLRef>::Adopt(CFURLCreateCopyDeletingLastPathComponent(kCFAllocatorDefault, url));
  if (!parent) return nullptr;
  return CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, parent, component, isDirectory);
}

CFStringRef CBaseCoreFile::GetNormalizedExtCopy(CFURLRef url) {
  if (url == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  CFRef<CFStringRef> ext = CFRef<CFStringRef>::Adopt(CFURLCopyPathExtension(url));
  if (!ext) return nullptr;
  CFMutableStringRef lower = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, ext);
  // CFStringLowercase with a null locale lowercases the full Unicode range. The string overload
  // below only lowercases A to Z.
  if (lower) CFStringLowercase(lower, nullptr);
  return lower;
}

CFStringRef CBaseCoreFile::GetNormalizedExtCopy(CFStringRef name) {
  if (name == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  std::string text = StdString(name);
  size_t dot = ExtensionDot(text);
  // No dot in the last component gives null. "Photo.JPG" gives "jpg" and ".rc" gives "rc".
  if (dot == std::string::npos) return nullptr;
  std::string ext = text.substr(dot + 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return CFStringCreateWithCString(kCFAllocatorDefault, ext.c_str(), kCFStringEncodingUTF8);
}

CFStringRef CBaseCoreFile::GetFileNameNoExtCopy(CFURLRef url) {
  if (url == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  CFRef<CFURLRef> stripped = CFRef<CFURLRef>::Adopt(CFURLCreateCopyDeletingPathExtension(kCFAllocatorDefault, url));
  return stripped ? CFURLCopyLastPathComponent(stripped) : nullptr;
}

void CBaseCoreFile::StripFileExt(CFMutableStringRef name) {
  if (name == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }
  CFRange dot = CFStringFind(name, CFSTR("."), kCFCompareBackwards);
  if (dot.location == kCFNotFound) return;
  CFRange slash = CFStringFind(name, CFSTR("/"), kCFCompareBackwards);
  // If the last slash comes after the last dot, the dot belongs to a folder name. So "/a.b/c" is
  // left as it is, while "/a/c.txt" becomes "/a/c".
  if (slash.location != kCFNotFound && slash.location > dot.location) return;  // a dot of a folder name
  CFStringDelete(name, CFRangeMake(dot.location, CFStringGetLength(name) - dot.location));
}

CFStringRef CBaseCoreFile::CreateLegalFileName(CFStringRef name) {
  if (name == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  const CFIndex length = CFStringGetLength(name);
  std::vector<UniChar> units(static_cast<size_t>(length));
  if (length > 0) CFStringGetCharacters(name, CFRangeMake(0, length), units.data());
  for (UniChar& c : units) {
    // The test for c != 0 is needed because strchr also matches the terminating NUL, which would
    // turn a NUL unit into a space. For example, "a:b?." becomes "a b " after this loop and the
    // next.
    if (c < 0x80 && std::strchr("\"*/:<>?\\|", static_cast<char>(c)) != nullptr && c != 0) c = ' ';
  }
  while (!units.empty() && units.back() == '.') units.pop_back();
  return CFStringCreateWithCharacters(kCFAllocatorDefault, units.data(), static_cast<CFIndex>(units.size()));
}

CFURLRef CBaseCoreFile::CreateUniquePathName(CFURLRef folder, CFStringRef name, bool splitExtension, CFStringRef suffix,
                                             CFArrayRef avoid) {
  if (folder == nullptr || name == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return nullptr;
  }
  const std::string folderPath = PathOf(folder);
  std::string stem = StdString(name);
  std::string ext;
  if (splitExtension) {
    size_t dot = ExtensionDot(stem);
    if (dot != std::string::npos) {
      ext = stem.substr(dot + 1);
      stem.erase(dot);
    }
  }
  // A null suffix and an empty suffix differ. Null starts counting at 0, so the bare name is tried
  // first. Empty starts at 1, so "photo.jpg" first tries "photo 1.jpg".
  const bool hasSuffix = suffix != nullptr && CFStringGetLength(suffix) > 0;
  const std::string suffixText = hasSuffix ? StdString(suffix) : std::string();
  std::unordered_set<std::string> avoidPaths;
  const CFIndex avoidCount = avoid ? CFArrayGetCount(avoid) : 0;
  for (CFIndex i = 0; i < avoidCount; ++i) {
    auto url = static_cast<CFURLRef>(CFArrayGetValueAtIndex(avoid, i));
    // Non-URL entries in avoid are ignored. Paths are compared as exact strings, so a URL spelled
    // differently can still be chosen.
    if (url && CFGetTypeID(url) == CFURLGetTypeID()) avoidPaths.insert(PathOf(url));
  }
  // With suffix "copy" and name "photo.jpg", the first candidate is "photo copy.jpg". With a null
  // suffix the candidates run "photo.jpg", "photo 1.jpg", "photo 2.jpg".
  int n = (suffix != nullptr && !hasSuffix) ? 1 : 0;
  for (int tried = 0; tried < kMaxUniqueCandidates; ++tried, ++n) {
    std::string candidate = stem;
    if (hasSuffix) {
      candidate += ' ';
      candidate += suffixText;
    }
    if (n > 0) {
      if (!hasSuffix) candidate += ' ';
      candidate += std::to_string(n);
    }
    if (!ext.empty()) {
      candidate += '.';
      candidate += ext;
    }
    std::string path = folderPath;
    if (path.empty() || path.back() != '/') path += '/';
    path += candidate;
    struct stat st;
    // A candidate is skipped unless lstat fails with ENOENT, so a broken symlink or an unreadable
    // folder also counts as taken.
    if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT) continue;
    if (avoidPaths.count(path) != 0) continue;
    CFRef<CFStringRef> component = MakeString(candidate);
    if (!component) break;
    // The result is appended to the original folder URL and marked as not a directory, even when
    // name is a folder name.
    return CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder, component, false);
  }
  VELM_TRAIL(kVelmErrCannotOperate);
  return nullptr;
}

CFURLRef CBaseCoreFile::CreateUniqueFileName(CFURLRef folder, CFStringRef name, CFStringRef suffix, CFArrayRef avoid) {
  return CreateUniquePathName(folder, name, true, suffix, avoid);
}

VelmErrorStatus CBaseCoreFile::GetItemReplacementFolderCopy(CFURLRef near, CFURLRef* out) {
  if (near == nullptr || out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  const std::string path = PathOf(near);
  if (path.empty()) return VELM_TRAIL(kVelmErrBadParameter);
  std::string folder;
  // LinuxFileOps returns a non-zero error number on failure, and that number is passed through as
  // the status.
  if (int err = LinuxFileOps::MakeReplacementFolder(path, &folder)) return err;
  *out = DirURL(folder).release();
  return kVelmNoErr;
}

VelmErrorStatus CBaseCoreFile::CreateUniqueFileNameTemp(CFURLRef near, CFStringRef name, CFStringRef suffix,
                                                        CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  CFURLRef folderURL = nullptr;
  if (VelmErrorStatus err = GetItemReplacementFolderCopy(near, &folderURL)) return err;
  auto folder = CFRef<CFURLRef>::Adopt(folderURL);
  *out = CreateUniqueFileName(folder, name, suffix, nullptr);
  return *out ? kVelmNoErr : VELM_TRAIL(kVelmErrCannotOperate);
}

VelmErrorStatus CBaseCoreFile::CreateSidecarPathForImage(CFURLRef image, CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  CFRef<CFStringRef> path = CFRef<CFStringRef>::Adopt(GetFileSystemRepresentationCopy(image));
  // A URL with no file-system path, null included, gives kVelmNoErr with a null out.
  if (!path) return kVelmNoErr;
  auto sidecar = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutableCopy(kCFAllocatorDefault, 0, path));
  // The extension is stripped before ".xmp" is appended, so "/p/img.CR2" becomes "/p/img.xmp", and
  // "/p/img" with no extension becomes "/p/img.xmp".
  StripFileExt(sidecar);
  CFStringAppend(sidecar, CFSTR(".xmp"));
  *out = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, sidecar, kCFURLPOSIXPathStyle, false);
  return kVelmNoErr;
}

VelmErrorStatus CBaseCoreFile::ResolveLink(CFURLRef url, CFURLRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = CFRef<CFURLRef>(url).release();
  return kVelmNoErr;
}

// ---- File-system operations ----

bool CBaseCoreFile::PathExists(CFURLRef url) {
  const std::string path = PathOf(url);
  if (path.empty()) return false;
  // Below the roots of removable volumes a path counts only on a mounted volume, so a
  // volume that went away is not looked for on the disk.
  if (!LinuxVolumes::RemovableRootOf(path).empty() &&
      !LinuxVolumes::IsOnMountedRemovableVolume(LinuxVolumes::Mounts(), path))
    return false;
  struct stat st;
  // stat follows symlinks, so a link whose target is missing counts as absent.
  return ::stat(path.c_str(), &st) == 0;
}

bool CBaseCoreFile::IsDir(CFURLRef url) {
  // Calls PathExists first so the removable-volume rule applies to directories as well.
  if (!PathExists(url)) return false;
  struct stat st;
  return ::stat(PathOf(url).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

VelmErrorStatus CBaseCoreFile::CreateDirectory(CFURLRef url) {
  if (url == nullptr) return kVelmNoErr;
  std::string path = PathOf(url);
  if (path.empty()) return VELM_TRAIL(kVelmErrBadParameter);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::vector<std::string> missing;
  struct stat st;
  // The walk goes up until a level exists. For example, for "/a/b/c" where only "/a" exists,
  // missing is "/a/b/c" and then "/a/b". A stat error other than ENOENT is returned as is.
  for (std::string level = path; ::stat(level.c_str(), &st) != 0;) {
    if (errno != ENOENT) return errno;
    missing.push_back(level);
    size_t slash = level.find_last_of('/');
    if (slash == std::string::npos || slash == 0) break;
    level.erase(slash);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // Missing levels are created from the top down. EEXIST is accepted only when the path is now a
    // directory, which covers another process creating it in the meantime.
    if (::mkdir(it->c_str(), 0777) != 0) {
      const int err = errno;
      if (err == EEXIST && ::stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return err;
    }
  }
  return kVelmNoErr;
}

VelmErrorStatus CBaseCoreFile::DeleteFolder(CFURLRef url) {
  const std::string path = PathOf(url);
  if (path.empty()) return VELM_TRAIL(kVelmErrBadParameter);
  return LinuxFileOps::RemoveTree(path);
}

VelmErrorStatus CBaseCoreFile::DeleteFile(CFURLRef url) {
  const std::string path = PathOf(url);
  if (path.empty()) return VELM_TRAIL(kVelmErrBadParameter);
  const int err = LinuxFileOps::RemoveTree(path);
  // A file that is already gone counts as deleted. DeleteFolder passes ENOENT through.
  return err == ENOENT ? kVelmNoErr : err;
}

VelmErrorStatus CBaseCoreFile::MoveFile(CFURLRef source, CFURLRef destination) {
  if (source == nullptr || destination == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  const std::string from = PathOf(source);
  const std::string to = PathOf(destination);
  const int err = LinuxFileOps::Move(from, to);
  if (err) {
    CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(ErrorText(err));
    CFRef<CFStringRef> fromText = MakeString(from);
    CFRef<CFStringRef> toText = MakeString(to);
    // Both paths are logged as a dictionary. A path that could not become a string is logged as an
    // empty string.
    const void* keys[] = {CFSTR("NSSourceFilePathErrorKey"), CFSTR("NSDestinationFilePath")};
    const void* values[] = {fromText.get() ? (const void*)fromText.get() : CFSTR(""),
                            toText.get() ? (const void*)toText.get() : CFSTR("")};
    auto info = CFRef<CFDictionaryRef>::Adopt(CFDictionaryCreate(kCFAllocatorDefault, keys, values, 2,
                                                                 &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    VelmLog(CFSTR("MoveFile failed %@, %@"), text.get(), info.get());
  }
  return err;
}

VelmErrorStatus CBaseCoreFile::CopyFile(CFURLRef source, CFURLRef destination) {
  if (source == nullptr || destination == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  return LinuxFileOps::Copy(PathOf(source), PathOf(destination));
}

VelmErrorStatus CBaseCoreFile::ReplaceFileWithFile(CFURLRef newFile, CFURLRef target, CFURLRef* out) {
  if (out) *out = nullptr;
  if (newFile == nullptr || target == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  const int err = LinuxFileOps::Replace(PathOf(newFile), PathOf(target));
  if (err) {
    CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(ErrorText(err));
    auto line = CFRef<CFStringRef>::Adopt(
        CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("CBaseCoreFile::ReplaceFileWithFile %@"), text.get()));
    VelmLogNoArgs(line);
    return err;
  }
  // On success, out gets a new reference to target, and the replaced content now lives there.
  if (out) *out = CFRef<CFURLRef>(target).release();
  return kVelmNoErr;
}

VelmErrorStatus CBaseCoreFile::GetFileContentsCopy(CFURLRef url, CFDataRef* out) {
  if (url == nullptr || out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  const std::string path = PathOf(url);
  if (path.empty()) return VELM_TRAIL(kVelmErrBadParameter);
  std::vector<uint8_t> bytes;
  // The whole file is read into memory and then copied into the CFData, so the peak memory use is
  // about twice the file size.
  if (int err = LinuxFileOps::ReadWhole(path, &bytes)) return err;
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes.data(), static_cast<CFIndex>(bytes.size()));
  if (data == nullptr) return VELM_TRAIL(kVelmErrOutOfMemory);
  *out = data;
  return kVelmNoErr;
}

VelmErrorStatus CBaseCoreFile::WriteFileContents(CFDataRef data, CFURLRef url, bool privateToUser) {
  if (data == nullptr || url == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  const std::string path = PathOf(url);
  if (path.empty()) return VELM_TRAIL(kVelmErrBadParameter);
  return WriteBytes(CFDataGetBytePtr(data), static_cast<size_t>(CFDataGetLength(data)), path.c_str(), privateToUser);
}

// Owns the LinuxFileOps write state. committed stops a second commit or any write after commit.
struct VelmWholeFile {
  LinuxFileOps::WholeFile file;
  bool committed = false;
};

namespace {

// The one line of a file that could not be replaced.
void LogUnwritten(const std::string& path, int err) {
  // The message tells the user the existing file was left as it was.
  VelmLogUTF8("Could not write the file %s: %s. The file was left as it was.\n", path.c_str(), std::strerror(err));
}

}  // namespace

VelmErrorStatus CBaseCoreFile::WholeFileCreate(const char* path, bool privateToUser, VelmWholeFile** out) {
  if (out) *out = nullptr;
  if (path == nullptr || *path == '\0' || out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  // std::nothrow turns an allocation failure into kVelmErrOutOfMemory instead of an exception. The
  // unique_ptr frees the handle on every error path.
  std::unique_ptr<VelmWholeFile> file(new (std::nothrow) VelmWholeFile);
  if (!file) return VELM_TRAIL(kVelmErrOutOfMemory);
  int err = 0;
  try {
    err = LinuxFileOps::BeginWhole(path, privateToUser, &file->file);
    // The failure is logged here, once, because the caller never gets a handle to write through.
    if (err) LogUnwritten(path, err);
  } catch (const std::bad_alloc&) {
    err = VELM_TRAIL(kVelmErrOutOfMemory);
  }
  if (err) {
    // The partial write is abandoned before the handle is freed, so a failed begin leaves nothing
    // to dispose.
    LinuxFileOps::AbandonWhole(&file->file);
    return err;
  }
  *out = file.release();
  return kVelmNoErr;
}

VelmErrorStatus CBaseCoreFile::WholeFileWrite(VelmWholeFile* file, const void* bytes, size_t length) {
  if (file == nullptr || (bytes == nullptr && length > 0)) return VELM_TRAIL(kVelmErrBadParameter);
  if (file->committed) return VELM_TRAIL(kVelmErrCannotOperate);
  // Only the first failure is logged. A handle whose error field is already non-zero reports later
  // errors without logging them again.
  const bool failedBefore = file->file.err != 0;
  const int err = LinuxFileOps::AppendWhole(&file->file, static_cast<const uint8_t*>(bytes), length);
  if (err && !failedBefore) LogUnwritten(file->file.path, err);
  return err;
}

VelmErrorStatus CBaseCoreFile::WholeFileCommit(VelmWholeFile* file) {
  if (file == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (file->committed) return VELM_TRAIL(kVelmErrCannotOperate);
  // committed is set before the finish is tried, so even a failed commit cannot be repeated. The
  // handle must still go to WholeFileDispose.
  file->committed = true;
  const bool failedBefore = file->file.err != 0;
  if (const int err = LinuxFileOps::FinishWhole(&file->file)) {
    if (!failedBefore) LogUnwritten(file->file.path, err);
    return err;
  }
  return kVelmNoErr;
}

void CBaseCoreFile::WholeFileDispose(VelmWholeFile* file) {
  if (file == nullptr) return;
  // Abandon runs after a commit as well as without one. Dispose is the only place the handle is
  // freed.
  LinuxFileOps::AbandonWhole(&file->file);
  delete file;
}

VelmErrorStatus CBaseCoreFile::WriteBytes(const void* bytes, size_t length, const char* path, bool privateToUser) {
  if (path == nullptr || *path == '\0' || (bytes == nullptr && length > 0)) return VELM_TRAIL(kVelmErrBadParameter);
  if (const int err = LinuxFileOps::WriteWhole(path, static_cast<const uint8_t*>(bytes), length, privateToUser)) {
    LogUnwritten(path, err);
    return err;
  }
  return kVelmNoErr;
}

VelmErrorStatus CBaseCoreFile::GetFolderContentsCopy(CFURLRef folder, CFArrayRef extensions, VelmFileSortOrder order,
                                                     CFArrayRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  // out gets the array before the folder is opened, so the caller owns an array, possibly empty,
  // even when an error is returned.
  CFMutableArrayRef list = CFArrayCreateMutable(kCFAllocatorDefault, 0, &CBaseCore::sArrayCallbacks);
  *out = list;
  const std::string path = PathOf(folder);
  DIR* dir = path.empty() ? nullptr : ::opendir(path.c_str());
  if (dir == nullptr) return path.empty() ? VELM_TRAIL(kVelmErrBadParameter) : errno;
  auto folderURL = DirURL(path);
  while (struct dirent* entry = ::readdir(dir)) {
    // Every name starting with '.' is skipped, including "." and "..".
    if (entry->d_name[0] == '.') continue;
    CFRef<CFStringRef> name = MakeString(entry->d_name);
    if (!name) continue;
    CoreRef<CBaseFile> file = CoreRef<CBaseFile>::Adopt(new CBaseFile(folderURL, name));
    // Entries whose location cannot be made, or whose info fails to load, are left out silently.
    if (file->GetLocation() == nullptr || file->LoadInfo() != 0) continue;
    if (extensions != nullptr) {
      auto ext = CFRef<CFStringRef>::Adopt(CFURLCopyPathExtension(file->GetLocation()));
      bool matches = false;
      // With an extensions filter, an entry with no extension never matches. The match ignores
      // case, so "JPG" matches "jpg".
      for (CFIndex i = 0, n = CFArrayGetCount(extensions); ext && i < n && !matches; ++i) {
        auto wanted = static_cast<CFStringRef>(CFArrayGetValueAtIndex(extensions, i));
        matches = wanted && CFStringCompare(ext, wanted, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
      }
      if (!matches) continue;
    }
    CFIndex at = CFArrayGetCount(list);
    if (order == kVelmFileSortByName) {
      CFIndex low = 0, high = at;
      while (low < high) {
        CFIndex mid = (low + high) / 2;
        auto other = static_cast<const CBaseFile*>(CFArrayGetValueAtIndex(list, mid));
        // The binary search finds the first element that sorts after the new file, so entries that
        // compare equal keep the order readdir gave. Without sort-by-name, entries stay in readdir
        // order.
        if (other->CompareByName(*file.get()) == kCFCompareGreaterThan)
          high = mid;
        else
          low = mid + 1;
      }
      at = low;
    }
    CFArrayInsertValueAtIndex(list, at, file.get());
  }
  ::closedir(dir);
  return kVelmNoErr;
}

// The extensions argument is ignored, and every non-hidden entry is listed.
VelmErrorStatus CBaseCoreFile::GetFolderPathsCopy(CFURLRef folder, CFArrayRef, VelmFileSortOrder order,
                                                  CFArrayRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  std::string path = PathOf(folder);
  DIR* dir = path.empty() ? nullptr : ::opendir(path.c_str());
  if (dir == nullptr) return path.empty() ? VELM_TRAIL(kVelmErrBadParameter) : errno;
  // Reaching this point means the path is non-empty, so back() is valid. The slash joins the
  // folder and each entry name.
  if (path.back() != '/') path += '/';
  CFMutableArrayRef list = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  while (struct dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    CFRef<CFStringRef> full = MakeString(path + entry->d_name);
    if (!full) continue;
    CFIndex at = CFArrayGetCount(list);
    if (order == kVelmFileSortByName) {
      CFIndex low = 0, high = at;
      while (low < high) {
        CFIndex mid = (low + high) / 2;
        // Paths are compared with no options, so the sort is case-sensitive. Equal paths are
        // inserted after existing ones.
        if (CFStringCompare(static_cast<CFStringRef>(CFArrayGetValueAtIndex(list, mid)), full, 0) ==
            kCFCompareGreaterThan)
          high = mid;
        else
          low = mid + 1;
      }
      at = low;
    }
    CFArrayInsertValueAtIndex(list, at, full.get());
  }
  ::closedir(dir);
  *out = list;
  return kVelmNoErr;
}

VelmErrorStatus CBaseCoreFile::GetBytesFreeFromPath(CFURLRef url, UInt64* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = 0;
  const std::string path = PathOf(url);
  if (path.empty()) return VELM_TRAIL(kVelmErrBadParameter);
  struct statvfs st;
  if (::statvfs(path.c_str(), &st) != 0) return errno;
  *out = static_cast<UInt64>(st.f_frsize) * static_cast<UInt64>(st.f_bavail);
  return kVelmNoErr;
}

VelmErrorStatus CBaseCoreFile::RecycleItemCopy(CFURLRef url, CFURLRef* out) {
  if (out) *out = nullptr;
  if (url == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  const std::string path = PathOf(url);
  if (path.empty()) return VELM_TRAIL(kVelmErrBadParameter);
  std::string inTrash;
  if (int err = LinuxTrash::MoveToTrash(path, &inTrash)) return err;
  struct stat st;
  // lstat on the trashed item decides whether the returned URL is marked as a directory.
  const bool isDir = ::lstat(inTrash.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (out) *out = PathURL(inTrash, isDir).release();
  return kVelmNoErr;
}

bool CBaseCoreFile::CanRecycleItem(CFURLRef url) {
  if (url == nullptr) {
    VELM_TRAIL(kVelmErrBadParameter);
    return false;
  }
  const std::string path = PathOf(url);
  if (path.empty()) {
    // Unlike the null case, a URL with no file-system path reports kVelmErrCannotMakeValue.
    VELM_TRAIL(kVelmErrCannotMakeValue);
    return false;
  }
  return LinuxTrash::CanTrash(path);
}

VelmErrorStatus CBaseCoreFile::RestoreRecycledItem(CFURLRef former, CFURLRef inTrash) {
  if (former == nullptr || inTrash == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  return LinuxTrash::Restore(PathOf(former), PathOf(inTrash));
}

bool CBaseCoreFile::ParseVersionString(CFStringRef text, _VelmVersionInfo* out) {
  if (text == nullptr || out == nullptr) return false;
  const std::string value = StdString(text);
  if (ParseDotted(value, out)) return true;
  // This fallback takes the trailing run of digits and dots. For "Version 2.5", the first parse
  // reads "Version 2" as major 0 and fails. The scan back then stops at the space, and "2.5" gives
  // major 2, minor 5.
  if (value.empty() || !(std::isdigit(static_cast<unsigned char>(value.back())) || value.back() == '.')) return false;
  size_t start = value.size();
  while (start > 0 && (std::isdigit(static_cast<unsigned char>(value[start - 1])) || value[start - 1] == '.')) --start;
  return ParseDotted(value.substr(start), out);
}

VelmErrorStatus CBaseCoreFile::GetFileVersionInfoCopy(CFURLRef bundleURL, CFStringRef* outName,
                                                      _VelmVersionInfo* outInfo) {
  if (outName) *outName = nullptr;
  if (outInfo) *outInfo = _VelmVersionInfo{};
  if (bundleURL == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  auto bundle = CFRef<CFBundleRef>::Adopt(CFBundleCreate(kCFAllocatorDefault, bundleURL));
  if (!bundle) return kVelmErrFileQueryFailed;
  _VelmVersionInfo info{};
  // A non-zero packed number is split into bytes and nibbles. For example, 0x02530000 gives major
  // 2, minor 5, bugFix 3.
  if (UInt32 number = CFBundleGetVersionNumber(bundle)) {
    info.major = (number >> 24) & 0xFF;
    info.minor = (number >> 20) & 0xF;
    info.bugFix = (number >> 16) & 0xF;
  } else {
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("CFBundleShortVersionString"));
    if (value && CFGetTypeID(value) == CFStringGetTypeID() &&
        !ParseVersionString(static_cast<CFStringRef>(value), &info))
      info = _VelmVersionInfo{};
  }
  if (outInfo) *outInfo = info;
  if (outName) {
    CFTypeRef name = CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleNameKey);
    if (name && CFGetTypeID(name) == CFStringGetTypeID())
      *outName = CFRef<CFStringRef>(static_cast<CFStringRef>(name)).release();
  }
  return kVelmNoErr;
}

VelmErrorStatus CBaseCoreFile::GetFolderWritable(CFURLRef url, bool* out) {
  const std::string path = PathOf(url);
  // An empty path returns kVelmErrNotSupported, and out is left unchanged.
  if (path.empty()) return kVelmErrNotSupported;
  // access checks with the process's real user and group IDs.
  if (out) *out = ::access(path.c_str(), W_OK) == 0;
  return kVelmNoErr;
}

CFStringRef CBaseCoreFile::GetVolumeDisplayNameCopy(CFStringRef pathString) {
  if (pathString == nullptr) return nullptr;
  std::string path = StdString(pathString);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return nullptr;
  LinuxVolumes::Mount mount;
  // The volume label is used only when the path is exactly a mount point. For example,
  // "/media/usb/" is trimmed to "/media/usb". If that is a labelled mount point, the label is
  // returned; otherwise the result is "usb".
  if (LinuxVolumes::FindMount(LinuxVolumes::Mounts(), path, &mount) && mount.mountPoint == path) {
    std::string label = LinuxVolumes::LabelOf(mount);
    if (!label.empty()) return MakeString(label).release();
  }
  size_t slash = path.find_last_of('/');
  // The root "/" is returned as it is, instead of as an empty last component.
  const std::string last = slash == std::string::npos || path == "/" ? path : path.substr(slash + 1);
  return MakeString(last).release();
}

CFStringRef CBaseCoreFile::CreateDigestIdentifier(const UInt8 digest[16]) {
  CFMutableStringRef text = CFStringCreateMutable(kCFAllocatorDefault, 0);
  // Each byte is formatted as lowercase hex with "%x".
  for (int i = 0; i < 16; ++i) CFStringAppendFormat(text, nullptr, CFSTR("%x"), static_cast<unsigned>(digest[i]));
  return text;
}

CFStringRef CBaseCoreFile::GetVolumeUUIDCopy(CFURLRef url) {
  const std::string path = PathOf(url);
  if (path.empty()) return nullptr;
  LinuxVolumes::Mount mount;
  if (!LinuxVolumes::FindMount(LinuxVolumes::Mounts(), path, &mount)) return nullptr;
  std::string uuid = LinuxVolumes::UUIDOf(mount);
  if (!uuid.empty()) {
    // The volume UUID is returned in upper case.
    for (char& c : uuid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return MakeString(uuid).release();
  }
  struct statvfs st;
  // Without a UUID, only a network file system gets an identifier, and statvfs must also succeed
  // on the path.
  if (::statvfs(path.c_str(), &st) != 0 || !LinuxVolumes::IsNetworkFileSystem(mount.fsType)) return nullptr;
  _MD5 context;
  UInt8 digest[kMD5DigestLength];
  MD5Open(&context);
  // For a network volume, the mount source text is hashed, so the same source gives the same
  // identifier on every mount.
  MD5Digest(&context, reinterpret_cast<const unsigned char*>(mount.source.data()),
            static_cast<uint32_t>(mount.source.size()));
  MD5Close(&context, digest);
  return CreateDigestIdentifier(digest);
}

UInt64 CBaseCoreFile::GetFileSize(CFURLRef url) {
  const std::string path = PathOf(url);
  // Every failure returns all bits set, the largest UInt64. A size of 0 therefore means an empty
  // file.
  if (path.empty()) return ~UInt64{0};
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ~UInt64{0};
  // The size is found by seeking to the end of the file descriptor.
  off_t end = ::lseek(fd, 0, SEEK_END);
  ::close(fd);
  return end < 0 ? ~UInt64{0} : static_cast<UInt64>(end);
}
