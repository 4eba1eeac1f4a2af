#include "TestRoot.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace VelmTest {
namespace {

std::string& RootStorage() {
  static std::string root;
  return root;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

void SetEnvFolder(const char* name, const std::string& path) {
  MakeDirs(path);
  ::setenv(name, path.c_str(), 1);
}

}  // namespace

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  std::stringstream parts(path);
  std::string piece;
  if (path[0] == '/') partial = "/";
  while (std::getline(parts, piece, '/')) {
    if (piece.empty()) continue;
    partial += piece;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    partial += '/';
  }
  return true;
}

bool MakeEmptyDir(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) != 0)
    return false;
  return MakeDirs(path);
}

bool WriteFile(const std::string& path, const std::string& contents) {
  auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash))) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void SetUpTestRoot() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/velm-test-XXXXXX";
  if (const char* shared = std::getenv(kSharedTestRoot); shared && *shared) {
    templ = shared;  // a child of a test, in its parent's root
  } else if (::mkdtemp(templ.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  RootStorage() = templ;
  const std::string home = templ + "/home";
  SetEnvFolder("HOME", home);
  SetEnvFolder("XDG_DATA_HOME", home + "/.local/share");
  SetEnvFolder("XDG_CONFIG_HOME", home + "/.config");
  SetEnvFolder("XDG_CACHE_HOME", home + "/.cache");
  SetEnvFolder("XDG_STATE_HOME", home + "/.local/state");
  SetEnvFolder("XDG_RUNTIME_DIR", templ + "/run");
  SetEnvFolder("XDG_DATA_DIRS", templ + "/usr/share");
  SetEnvFolder("XDG_CONFIG_DIRS", templ + "/etc/xdg");
  SetEnvFolder("TMPDIR", templ + "/tmp");
  ::setenv("TZ", "UTC", 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::unsetenv("LANGUAGE");
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::tzset();
}

void TearDownTestRoot() {
  const std::string& root = RootStorage();
  if (root.empty() || std::getenv("VELM_KEEP_TEST_ROOT") != nullptr) return;
  if (const char* shared = std::getenv(kSharedTestRoot); shared && *shared) return;  // the parent's
  ::nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

const std::string& TestRoot() { return RootStorage(); }

}  // namespace VelmTest
