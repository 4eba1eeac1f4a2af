/*
 * Keeps per-application preferences in memory and mirrors them to files. FilePath turns an
 * identifier into a path, and each public call locks the single Store, whose domains are keyed by
 * that path, so two identifiers naming one file share state. Load reads a file into a mutable
 * dictionary the first time its domain is used. CFPreferencesSetAppValue changes only memory and
 * marks the domain dirty, and CFPreferencesAppSynchronize either writes a dirty domain through
 * WriteFile or reads the file again. The typed getters go through CFPreferencesCopyAppValue and
 * interpret what they find.
 */
#include "CFPreferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "CFBundle.h"
#include "CFData.h"
#include "CFDictionary.h"
#include "CFNumber.h"
#include "CFPropertyList.h"
#include "CFRef.h"
#include "CFRuntime.h"
#include "CFString.h"

// Matched with CFEqual, so any string with this same text also selects the current application.
const CFStringRef kCFPreferencesCurrentApplication = CFSTR("kCFPreferencesCurrentApplication");

namespace {

// 64 MiB; larger files are read as an empty domain.
constexpr size_t kMaxFileSize = 64 << 20;

// The preferences of one application: the file's dictionary and whether it has changes
// that are not written yet.
struct Domain {
  CFRef<CFMutableDictionaryRef> values;
  // Set by CFPreferencesSetAppValue and cleared only after a successful write, so a failed write
  // is tried again by the next synchronize.
  bool dirty = false;
};

struct Store {
  std::mutex mutex;
  // Guarded by mutex, which every public function holds while it touches domains.
  std::map<std::string, Domain> domains;  // by file path
};

Store& TheStore() {
  // Allocated once and never destroyed, so calls made while static objects are torn down still
  // find it.
  static Store* const store = new Store;
  return *store;
}

std::string ApplicationName(CFStringRef applicationID) {
  if (CFGetTypeID(applicationID) != CFStringGetTypeID()) return {};
  if (CFEqual(applicationID, kCFPreferencesCurrentApplication)) {
    // Without a bundle identifier, the name of the running executable is used, read from
    // /proc/self/exe.
    if (CFStringRef identifier = CFBundleGetIdentifier(CFBundleGetMainBundle())) return cf::ToUTF8(identifier);
    char exe[PATH_MAX];
    // readlink adds no terminator, so the returned length bounds the string.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return {};
    const std::string path(exe, static_cast<size_t>(length));
    // With no slash, npos + 1 wraps to 0 and the whole path is used.
    return path.substr(path.find_last_of('/') + 1);
  }
  return cf::ToUTF8(applicationID);
}

// The file of an application's preferences, or "" when the identifier cannot name a file
// or no configuration folder is known.
std::string FilePath(CFStringRef applicationID) {
  const std::string name = ApplicationName(applicationID);
  // A leading dot rules out ".", ".." and hidden names; a slash or NUL would let the name leave
  // the folder or cut the path short.
  if (name.empty() || name.size() > 200 || name[0] == '.' || name.find_first_of(std::string("/\0", 2)) != std::string::npos)
    return {};
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Only absolute values are used; a relative one falls back to HOME, and a missing or relative
  // HOME gives "".
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    base = std::string(home) + "/.config";
  }
  // E.g. "org.sample.Editor" with HOME=/home/u and no XDG_CONFIG_HOME gives
  // /home/u/.config/Velm/Preferences/org.sample.Editor.plist.
  return base + "/Velm/Preferences/" + name + ".plist";
}

CFRef<CFMutableDictionaryRef> ReadFile(const std::string& path) {
  // The paths for no file, too much data and a root that is not a dictionary all return this empty
  // mutable dictionary, so callers get a domain they can change either way.
  CFRef<CFMutableDictionaryRef> empty = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return empty;
  std::string bytes;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 && bytes.size() <= kMaxFileSize) bytes.append(buffer, static_cast<size_t>(n));
  close(fd);
  if (bytes.size() > kMaxFileSize) return empty;
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
  CFRef<CFPropertyListRef> plist = CFRef<CFPropertyListRef>::Adopt(
      CFPropertyListCreateWithData(nullptr, data, kCFPropertyListMutableContainers, nullptr, nullptr));
  if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID()) return empty;
  return CFRef<CFMutableDictionaryRef>::Adopt(static_cast<CFMutableDictionaryRef>(const_cast<void*>(plist.release())));
}

bool MakeFolders(const std::string& folder) {
  // Creates each prefix that ends before a slash, then the full path; starting at 1 skips the
  // root. For /h/u/.config it tries /h, /h/u, then /h/u/.config.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    // Parts that already exist are accepted; new ones get mode 0700.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  // EEXIST is also returned for a file that is not a folder, so this final check confirms a
  // directory.
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes the dictionary whole: into a temporary file beside the target, then renamed over it.
bool WriteFile(const std::string& path, CFDictionaryRef values) {
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(
      CFPropertyListCreateData(nullptr, values, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
  if (!data) return false;
  const size_t slash = path.find_last_of('/');
  const std::string folder = path.substr(0, slash);
  if (!MakeFolders(folder)) return false;
  // The temporary file sits in the same folder, so rename replaces the target in one step and
  // readers see either the old or the new file whole; the leading dot hides it.
  std::string temp = folder + "/." + path.substr(slash + 1) + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const UInt8* bytes = CFDataGetBytePtr(data);
  size_t left = static_cast<size_t>(CFDataGetLength(data));
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t n = write(fd, bytes, left);
    // Interrupted writes are retried; a zero-byte write counts as failure so the loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      bytes += n;
      left -= static_cast<size_t>(n);
    }
  }
  // fsync before rename makes the new contents reach the disk before the name points at them.
  ok = ok && fchmod(fd, 0600) == 0 && fsync(fd) == 0;
  // close runs even after an earlier failure, so the descriptor is not left open.
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  // Any failure removes the temporary file and leaves the old file in place.
  if (!ok) unlink(temp.c_str());
  return ok;
}

// The domain for path, read from its file on first use. Called with the store locked.
Domain& Load(Store& store, const std::string& path) {
  // operator[] creates an empty domain for a new path; values stays null until the read.
  Domain& domain = store.domains[path];
  if (!domain.values) domain.values = ReadFile(path);
  return domain;
}

}  // namespace

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID) {
  const std::string path = FilePath(applicationID);
  if (path.empty() || CFGetTypeID(key) != CFStringGetTypeID()) return nullptr;
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  const void* value = CFDictionaryGetValue(Load(store, path).values, key);
  // release gives the caller the reference CFRef took, as the header promises; a missing key gives
  // NULL.
  return CFRef<CFPropertyListRef>(value).release();
}

void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID) {
  const std::string path = FilePath(applicationID);
  if (path.empty() || CFGetTypeID(key) != CFStringGetTypeID()) return;
  CFRef<CFTypeRef> copy;
  if (value != nullptr) {
    // The immutable deep copy is made before locking, and it keeps later changes to the caller's
    // object out of the store; a value that cannot be copied as a property list is dropped.
    copy.reset(CFPropertyListCreateDeepCopy(nullptr, value, kCFPropertyListImmutable));
    if (!copy) return;
  }
  // Copying the key stops a mutable key string from changing after it is stored.
  CFRef<CFStringRef> keyCopy = CFRef<CFStringRef>::Adopt(CFStringCreateCopy(nullptr, key));
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  Domain& domain = Load(store, path);
  if (copy)
    CFDictionarySetValue(domain.values, keyCopy, copy);
  else
    CFDictionaryRemoveValue(domain.values, keyCopy);
  // Marked dirty even when removing a key that was absent.
  domain.dirty = true;
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID) {
  const std::string path = FilePath(applicationID);
  if (path.empty()) return false;
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  // operator[] rather than Load: a domain never loaded is not dirty and falls through to a plain
  // read.
  Domain& domain = store.domains[path];
  if (domain.values && domain.dirty) {
    // On failure dirty stays set, so a later call writes again.
    if (!WriteFile(path, domain.values)) return false;
    domain.dirty = false;
    return true;
  }
  // With nothing pending, the file is read again, replacing the copy in memory and taking up
  // changes made by other processes.
  domain.values = ReadFile(path);
  return true;
}

Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat) {
  CFRef<CFTypeRef> value = CFRef<CFTypeRef>::Adopt(CFPreferencesCopyAppValue(key, applicationID));
  bool valid = false;
  bool result = false;
  if (value && CFGetTypeID(value) == CFBooleanGetTypeID()) {
    valid = true;
    result = CFBooleanGetValue(static_cast<CFBooleanRef>(value.get()));
  } else if (value && CFGetTypeID(value) == CFNumberGetTypeID()) {
    double number = 0;
    valid = true;
    // Any number converts through double; NaN is nonzero and so gives TRUE.
    CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberDoubleType, &number);
    result = number != 0;
  } else if (value && CFGetTypeID(value) == CFStringGetTypeID()) {
    const std::string text = cf::ToUTF8(static_cast<CFStringRef>(value.get()));
    // Text must match one of these spellings exactly: "yes" or " 1" leave both valid and the
    // result FALSE.
    if (text == "YES" || text == "true" || text == "1") valid = result = true;
    if (text == "NO" || text == "false" || text == "0") valid = true;
  }
  if (keyExistsAndHasValidFormat != nullptr) *keyExistsAndHasValidFormat = valid;
  return result;
}

CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat) {
  CFRef<CFTypeRef> value = CFRef<CFTypeRef>::Adopt(CFPreferencesCopyAppValue(key, applicationID));
  bool valid = false;
  CFIndex result = 0;
  if (value && CFGetTypeID(value) == CFNumberGetTypeID()) {
    valid = true;
    // CFIndexType converts as SInt64, truncating reals toward zero and clamping. The exactness
    // result is ignored, so 2.9 gives 2 and still counts as valid.
    CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberCFIndexType, &result);
  } else if (value && CFGetTypeID(value) == CFStringGetTypeID()) {
    const std::string text = cf::ToUTF8(static_cast<CFStringRef>(value.get()));
    char* end = nullptr;
    // errno is cleared because strtoll sets it only on error; ERANGE then marks overflowing text
    // as invalid.
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be consumed. strtoll skips leading white space, so " 42" is valid while
    // "42 " and "" are not.
    if (!text.empty() && end != nullptr && *end == '\0' && errno == 0) {
      valid = true;
      result = static_cast<CFIndex>(parsed);
    }
  }
  if (keyExistsAndHasValidFormat != nullptr) *keyExistsAndHasValidFormat = valid;
  return result;
}
