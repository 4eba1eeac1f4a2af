/*
 * Implements bundles: folders that come either from CFBundleCreate or from the location of the
 * running executable. Each folder is read once into an immortal object kept in a process-wide
 * registry. A bundle with the Contents layout takes its info dictionary from Contents/Info.plist
 * and its identifier from that dictionary, and looks for its executable under Contents/MacOS;
 * other folders are used as they are. Lookups by path or identifier create the main bundle first,
 * so it is registered before any search. Code loading uses dlopen and dlsym under a per-bundle
 * mutex.
 */
#include "CFBundle.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "CFArray.h"
#include "CFData.h"
#include "CFDictionary.h"
#include "CFLocale.h"
#include "CFPropertyList.h"
#include "CFRef.h"
#include "CFRuntime.h"
#include "CFString.h"

const CFStringRef kCFBundleInfoDictionaryVersionKey = CFSTR("CFBundleInfoDictionaryVersion");
const CFStringRef kCFBundleExecutableKey = CFSTR("CFBundleExecutable");
const CFStringRef kCFBundleIdentifierKey = CFSTR("CFBundleIdentifier");
const CFStringRef kCFBundleVersionKey = CFSTR("CFBundleVersion");
const CFStringRef kCFBundleNameKey = CFSTR("CFBundleName");
const CFStringRef kCFBundleDevelopmentRegionKey = CFSTR("CFBundleDevelopmentRegion");
const CFStringRef kCFBundleLocalizationsKey = CFSTR("CFBundleLocalizations");

namespace {

// Info.plist files larger than this are not read.
constexpr size_t kMaxInfoSize = 16 << 20;

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Parent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A path with no slash, or with its only slash at the start, gives "/": both "a" and "/a" give
  // "/".
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A single file-name component: not empty, no "/", not "." or "..".
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// A relative path whose components are plain names (empty components are skipped).
bool IsPlainRelativePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return false;
  size_t start = 0;
  // The loop runs once past the last slash so the final component is also checked; "a/../b" fails
  // at its second part.
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == "..") return false;
    start = end + 1;
  }
  return true;
}

CFDictionaryRef ReadInfoDictionary(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return nullptr;
  std::string bytes;
  char buffer[65536];
  // Reads in 64 KiB chunks. The loop also runs for a short final read, where read fails but gcount
  // is still positive.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    bytes.append(buffer, static_cast<size_t>(file.gcount()));
    // Gives null as soon as the bytes read exceed the size limit, before any parsing.
    if (bytes.size() > kMaxInfoSize) return nullptr;
  }
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
  CFRef<CFPropertyListRef> plist = CFRef<CFPropertyListRef>::Adopt(
      CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
  // A property list that is not a dictionary is dropped and released with plist. A parse failure
  // leaves plist empty, so release gives null.
  if (plist && CFGetTypeID(plist) != CFDictionaryGetTypeID()) return nullptr;
  return static_cast<CFDictionaryRef>(plist.release());
}

std::string StringValue(CFDictionaryRef dict, CFStringRef key) {
  const void* value = dict != nullptr ? CFDictionaryGetValue(dict, key) : nullptr;
  // CFGetTypeID on the null value of a missing key gives the not-a-type ID, so absent and
  // non-string values both give an empty string.
  return CFGetTypeID(value) == CFStringGetTypeID() ? cf::ToUTF8(static_cast<CFStringRef>(value)) : std::string();
}

CFURLRef CreateURL(const std::string& path, bool directory) {
  return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                 static_cast<CFIndex>(path.size()), directory);
}

}  // namespace

struct __CFBundle : cf::Object {
  // folder: absolute, without a trailing "/". contents: laid out with "Contents".
  __CFBundle(std::string folder, bool contents, bool main, std::string mainExecutable)
      : cf::Object(cf::kTypeBundle), path(std::move(folder)), isMain(main), contentsLayout(contents) {
    immortal = true;
    if (contentsLayout) info.reset(ReadInfoDictionary(path + "/Contents/Info.plist"));
    const std::string id = StringValue(info, kCFBundleIdentifierKey);
    if (!id.empty()) identifier.reset(cf::CreateStringFromUTF8(id));
    if (isMain) {
      executable = std::move(mainExecutable);
    } else if (contentsLayout) {
      // The executable name comes from Info.plist, or else from the folder name without its
      // extension: "Foo.app" gives "Foo".
      std::string name = StringValue(info, kCFBundleExecutableKey);
      if (name.empty()) {
        name = LastComponent(path);
        name = name.substr(0, name.find_last_of('.'));
      }
      // The name must be a plain component and the file must exist; otherwise executable stays
      // empty and loading fails.
      if (IsPlainName(name) && IsFile(path + "/Contents/MacOS/" + name)) executable = path + "/Contents/MacOS/" + name;
    }
  }

  CFStringRef CopyDescription() const override {
    return cf::CreateStringFromUTF8("CFBundle " + path + (handle != nullptr ? " (loaded)" : " (not loaded)"));
  }

  // The folder holding Info.plist, MacOS/ and the others ("Contents", or the bundle itself).
  std::string SupportPath() const { return contentsLayout ? path + "/Contents" : path; }
  // Flat bundles keep their resources directly in the bundle folder.
  std::string ResourcesPath() const { return contentsLayout ? path + "/Contents/Resources" : path; }

  const std::string path;
  const bool isMain;
  const bool contentsLayout;
  // Null when the bundle has no Contents layout, or when its Info.plist is missing or fails to
  // parse.
  CFRef<CFDictionaryRef> info;
  CFRef<CFStringRef> identifier;
  std::string executable;  // empty when there is none

  // Guards handle; loading, querying and unloading all lock it.
  std::mutex loadMutex;
  void* handle = nullptr;
};

namespace {

// Every bundle made so far; they are never freed.
struct Registry {
  std::mutex mutex;
  std::vector<__CFBundle*> bundles;
  __CFBundle* main = nullptr;
};

Registry& TheRegistry() {
  // Allocated once and never destroyed, so the registry stays usable during static destruction.
  static Registry* const registry = new Registry;
  return *registry;
}

__CFBundle* AsBundle(CFTypeRef ref) { return cf::AsMutable<__CFBundle>(ref, cf::kTypeBundle); }

// Called with the registry locked.
__CFBundle* FindOrAdd(Registry& registry, const std::string& path, bool contents) {
  // Bundles are matched by resolved path, so two URLs naming the same folder give the same object.
  for (__CFBundle* bundle : registry.bundles)
    if (bundle->path == path) return bundle;
  auto* bundle = new __CFBundle(path, contents, false, {});
  registry.bundles.push_back(bundle);
  return bundle;
}

__CFBundle* MainBundle() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (registry.main == nullptr) {
    char buffer[PATH_MAX];
    // readlink does not terminate the buffer, so the returned length builds the string. A failure
    // leaves "/", whose parent is "/".
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string exe = length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string("/");
    const std::string folder = Parent(exe);
    // The Contents layout applies only when the executable sits in .../Contents/MacOS/:
    // /x/App.app/Contents/MacOS/app gives the bundle /x/App.app.
    const bool contents = LastComponent(folder) == "MacOS" && LastComponent(Parent(folder)) == "Contents";
    registry.main = new __CFBundle(contents ? Parent(Parent(folder)) : folder, contents, true, exe);
    registry.bundles.push_back(registry.main);
  }
  return registry.main;
}

void* Symbol(CFBundleRef ref, CFStringRef name) {
  __CFBundle* bundle = AsBundle(ref);
  if (bundle == nullptr || CFGetTypeID(name) != CFStringGetTypeID()) return nullptr;
  // CFBundleLoadExecutable takes loadMutex itself, so the lock here is taken only afterwards, to
  // read handle.
  if (!CFBundleLoadExecutable(ref)) return nullptr;
  std::lock_guard<std::mutex> lock(bundle->loadMutex);
  return bundle->handle != nullptr ? dlsym(bundle->handle, cf::ToUTF8(name).c_str()) : nullptr;
}

}  // namespace

CFTypeID CFBundleGetTypeID(void) { return cf::kTypeBundle; }

CFBundleRef CFBundleGetMainBundle(void) { return MainBundle(); }

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
  if (CFGetTypeID(bundleURL) != CFURLGetTypeID()) return nullptr;
  char path[PATH_MAX];
  // realpath resolves links and "." or ".." parts, so different spellings of one folder match the
  // same registry entry.
  if (!CFURLGetFileSystemRepresentation(bundleURL, true, reinterpret_cast<UInt8*>(path), sizeof path)) return nullptr;
  char resolved[PATH_MAX];
  if (realpath(path, resolved) == nullptr || !IsDirectory(resolved)) return nullptr;
  MainBundle();  // so that the main bundle's folder gives the main bundle
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // The layout is chosen by whether a Contents subfolder exists.
  return FindOrAdd(registry, resolved, IsDirectory(std::string(resolved) + "/Contents"));
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
  if (CFGetTypeID(bundleID) != CFStringGetTypeID()) return nullptr;
  MainBundle();
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  for (__CFBundle* bundle : registry.bundles)
    if (bundle->identifier && CFEqual(bundle->identifier, bundleID)) return bundle;
  return nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
  __CFBundle* object = AsBundle(bundle);
  // Returns the bundle's own string without a retain; it lives as long as the immortal bundle.
  return object == nullptr ? nullptr : object->identifier.get();
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) {
  __CFBundle* object = AsBundle(bundle);
  return object == nullptr ? nullptr : object->info.get();
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
  CFDictionaryRef info = CFBundleGetInfoDictionary(bundle);
  return info == nullptr || key == nullptr ? nullptr : CFDictionaryGetValue(info, key);
}

// Gives 0 for every bundle.
UInt32 CFBundleGetVersionNumber(CFBundleRef) { return 0; }

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  __CFBundle* object = AsBundle(bundle);
  return object == nullptr ? nullptr : CreateURL(object->path, true);
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) {
  __CFBundle* object = AsBundle(bundle);
  return object == nullptr || object->executable.empty() ? nullptr : CreateURL(object->executable, false);
}

CFURLRef CFBundleCopySupportFilesDirectoryURL(CFBundleRef bundle) {
  __CFBundle* object = AsBundle(bundle);
  return object == nullptr ? nullptr : CreateURL(object->SupportPath(), true);
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle) {
  __CFBundle* object = AsBundle(bundle);
  return object == nullptr ? nullptr : CreateURL(object->ResourcesPath(), true);
}

CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef bundle) {
  __CFBundle* object = AsBundle(bundle);
  return object == nullptr ? nullptr : CreateURL(object->SupportPath() + "/Frameworks", true);
}

CFURLRef CFBundleCopySharedFrameworksURL(CFBundleRef bundle) {
  __CFBundle* object = AsBundle(bundle);
  return object == nullptr ? nullptr : CreateURL(object->SupportPath() + "/SharedFrameworks", true);
}

CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle) {
  __CFBundle* object = AsBundle(bundle);
  return object == nullptr ? nullptr : CreateURL(object->SupportPath() + "/PlugIns", true);
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName) {
  __CFBundle* object = AsBundle(bundle);
  if (object == nullptr || CFGetTypeID(resourceName) != CFStringGetTypeID()) return nullptr;
  std::string name = cf::ToUTF8(resourceName);
  std::string type = resourceType != nullptr ? cf::ToUTF8(resourceType) : std::string();
  // A leading dot is optional: the types ".png" and "png" both give "name.png".
  if (!type.empty() && type[0] == '.') type.erase(0, 1);
  if (!type.empty()) name += "." + type;
  const std::string subDir = subDirName != nullptr ? cf::ToUTF8(subDirName) : std::string();
  // Names and subfolders that start with "/" or contain ".." are rejected, so candidates stay
  // under the resources folder.
  if (!IsPlainRelativePath(name) || name.empty() || !IsPlainRelativePath(subDir)) return nullptr;

  // Where to look: the resources folder, then the localisations in order of preference.
  std::vector<std::string> folders = {""};
  CFRef<CFArrayRef> languages = CFRef<CFArrayRef>::Adopt(CFLocaleCopyPreferredLanguages());
  for (CFIndex i = 0; i < CFArrayGetCount(languages); ++i) {
    const std::string tag = cf::ToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(languages, i)));
    std::string underscored = tag;
    for (char& c : underscored)
      if (c == '-') c = '_';
    // Each language adds three candidates: "en-US" tries "en-US.lproj", "en_US.lproj" and
    // "en.lproj".
    for (const std::string& language : {tag, underscored, tag.substr(0, tag.find('-'))})
      folders.push_back(language + ".lproj/");
  }
  const std::string region = StringValue(object->info, kCFBundleDevelopmentRegionKey);
  if (IsPlainName(region)) folders.push_back(region + ".lproj/");
  // Base.lproj is tried last, after the development region.
  folders.push_back("Base.lproj/");

  const std::string resources = object->ResourcesPath() + "/";
  const std::string tail = (subDir.empty() ? "" : subDir + "/") + name;
  for (const std::string& folder : folders) {
    const std::string candidate = resources + folder + tail;
    struct stat st;
    // The first path that exists wins, and it gives a directory URL when it is a folder.
    if (stat(candidate.c_str(), &st) == 0) return CreateURL(candidate, S_ISDIR(st.st_mode));
  }
  return nullptr;
}

Boolean CFBundleLoadExecutable(CFBundleRef bundle) {
  __CFBundle* object = AsBundle(bundle);
  if (object == nullptr) return false;
  std::lock_guard<std::mutex> lock(object->loadMutex);
  if (object->handle == nullptr) {
    // The main bundle opens the running program itself through dlopen(nullptr), so its symbols are
    // those already linked in.
    if (object->isMain)
      object->handle = dlopen(nullptr, RTLD_LAZY);
    else if (!object->executable.empty())
      object->handle = dlopen(object->executable.c_str(), RTLD_LAZY | RTLD_LOCAL);
  }
  return object->handle != nullptr;
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle) {
  __CFBundle* object = AsBundle(bundle);
  if (object == nullptr) return false;
  std::lock_guard<std::mutex> lock(object->loadMutex);
  return object->handle != nullptr;
}

void CFBundleUnloadExecutable(CFBundleRef bundle) {
  __CFBundle* object = AsBundle(bundle);
  // The main program's handle is never closed.
  if (object == nullptr || object->isMain) return;
  std::lock_guard<std::mutex> lock(object->loadMutex);
  if (object->handle != nullptr) dlclose(object->handle);
  object->handle = nullptr;
}

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName) {
  return Symbol(bundle, functionName);
}

void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName) { return Symbol(bundle, symbolName); }
