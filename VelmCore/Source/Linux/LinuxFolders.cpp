/*
 * Resolves XDG base-directory folders from the environment at each call. AbsoluteEnv ignores unset
 * or relative values and trims trailing slashes; Home falls back to the password entry, and the
 * other roots fall back to fixed defaults. SharedData joins FirstSystemDataDir and MayWrite, and
 * falls back to DataHome.
 */
#include "LinuxFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace LinuxFolders {
namespace {

std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  // A relative value counts as unset. Trimming keeps at least one character, so "/data//" becomes
  // "/data" and "/" stays "/".
  if (value == nullptr || value[0] != '/') return {};
  std::string path(value);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string Home() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  // sysconf answers -1 when there is no fixed limit; 16384 bytes are used then.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // With no entry for the user, getpwuid_r still returns 0 but leaves found null, so "/" is
  // answered.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

std::string DataHome() {
  std::string path = AbsoluteEnv("XDG_DATA_HOME");
  return path.empty() ? Home() + "/.local/share" : path;
}

std::string CacheHome() {
  std::string path = AbsoluteEnv("XDG_CACHE_HOME");
  return path.empty() ? Home() + "/.cache" : path;
}

std::string Temporary() {
  std::string path = AbsoluteEnv("TMPDIR");
  return path.empty() ? std::string("/tmp") : path;
}

std::string FirstSystemDataDir() {
  const char* value = std::getenv("XDG_DATA_DIRS");
  std::string list = value ? value : "";
  size_t start = 0;
  // The `<=` lets the last entry after a colon be read. For "share:/opt/share/:/usr" the relative
  // entry is skipped and "/opt/share" is answered; an empty list gives only an empty entry, so the
  // default is used.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    if (!entry.empty() && entry[0] == '/') return entry;
    start = end + 1;
  }
  return "/usr/local/share";
}

bool MayWrite(const std::string& path) {
  std::string probe = path;
  while (!probe.empty()) {
    struct stat st;
    if (::stat(probe.c_str(), &st) == 0) {
      // An ancestor must be a folder the missing levels can be made in.
      if (probe != path && !S_ISDIR(st.st_mode)) return false;
      return ::access(probe.c_str(), W_OK) == 0;
    }
    // Other errors, such as EACCES, mean the path cannot be checked, so the answer is no.
    if (errno != ENOENT && errno != ENOTDIR) return false;
    size_t slash = probe.rfind('/');
    if (slash == std::string::npos) return false;
    // The walk climbs one level each time: "/a/b/c" becomes "/a/b", and "/a" becomes "/". A
    // relative "x/y" ends at "x", finds no slash and answers false.
    probe = slash == 0 ? std::string("/") : probe.substr(0, slash);
    // On reaching the root, it is checked directly rather than through another stat turn.
    if (probe == "/") return ::access("/", W_OK) == 0;
  }
  return false;
}

std::string SharedData() {
  std::string shared = FirstSystemDataDir();
  return MayWrite(shared) ? shared : DataHome();
}

std::string Applications() { return Home() + "/Applications"; }

std::string AppGroupSupport(const std::string& group) {
  return DataHome() + "/" + group + "/Library/Application Support";
}

}  // namespace LinuxFolders
