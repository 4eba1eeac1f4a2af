/*
 * Reads facts about processes and the machine from /proc and /sys, and starts programs with
 * posix_spawn. Small helpers read whole files as text and split paths. RunningApplications walks
 * /proc, keeps the entries owned by the effective user, and passes each executable's link through
 * BundleOfExecutable. Spawn builds argv and sets the signal, session and descriptor state of the
 * child before it runs. The only state kept between calls is BootTag's tag, which is computed on
 * the first call and cached.
 */
#include "LinuxProcesses.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

// Passed to posix_spawn so the child gets this process's current environment.
extern char** environ;

namespace LinuxProcesses {
namespace {

// A file that cannot be opened inserts nothing, so the result is an empty string rather than an
// error.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Trimmed(std::string text) {
  const char* space = " \t\r\n";
  // When the text is all blanks, the whole string is erased; for example, "  a \n" becomes "a".
  text.erase(0, text.find_first_not_of(space) == std::string::npos ? text.size() : text.find_first_not_of(space));
  size_t end = text.find_last_not_of(space);
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // For example, "/a/b" gives "/a", "/bin" gives "/", and "name" (no slash) gives an empty string.
  if (slash == std::string::npos || slash == 0) return slash == 0 ? "/" : std::string();
  return path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// For example, "/opt/X.app/Contents/MacOS/exe" gives "/opt/X.app". Only the Contents/MacOS pair is
// checked; the bundle folder's own name is not.
std::string BundleOfExecutable(const std::string& executable) {
  const std::string macos = ParentOf(executable);
  const std::string contents = ParentOf(macos);
  if (LastComponent(macos) != "MacOS" || LastComponent(contents) != "Contents") return {};
  const std::string bundle = ParentOf(contents);
  // "/Contents/MacOS/exe" would give "/", which is refused.
  return bundle.empty() || bundle == "/" ? std::string() : bundle;
}

std::vector<RunningApplication> RunningApplications() {
  std::vector<RunningApplication> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  const uid_t me = ::geteuid();
  while (struct dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Skips ".", "..", and any name with a non-digit, such as "self".
    if (end == entry->d_name || *end != '\0' || pid <= 0) continue;
    const std::string base = std::string("/proc/") + entry->d_name;
    struct stat st;
    // The owner of /proc/<pid> is the process's owner, compared with the effective user.
    if (::stat(base.c_str(), &st) != 0 || st.st_uid != me) continue;
    char exe[PATH_MAX];
    // readlink does not terminate its result, so one byte is kept for the NUL. It fails for kernel
    // threads and for links this process may not read.
    ssize_t length = ::readlink((base + "/exe").c_str(), exe, sizeof exe - 1);
    if (length <= 0) continue;
    exe[length] = '\0';
    const std::string executable(exe);
    // The kernel appends " (deleted)" once the executable file has been removed or replaced.
    if (executable.size() > 10 && executable.compare(executable.size() - 10, 10, " (deleted)") == 0) continue;
    std::string bundle = BundleOfExecutable(executable);
    if (bundle.empty()) continue;
    found.push_back({static_cast<pid_t>(pid), std::move(bundle), executable});
  }
  ::closedir(proc);
  // readdir gives no order, so the list is sorted to give ascending pids.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return found;
}

int Spawn(const std::string& executable, const std::vector<std::string>& arguments, pid_t* pid) {
  std::vector<std::string> argvStorage;
  argvStorage.reserve(arguments.size() + 1);
  argvStorage.push_back(executable);
  argvStorage.insert(argvStorage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers come from argvStorage, which must outlive the posix_spawn call.
  for (std::string& argument : argvStorage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  if (int err = ::posix_spawnattr_init(&attributes)) return err;
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // A signal ignored here would stay ignored in the child across exec, so these are reset to
  // default, and the mask is emptied.
  for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM})
    sigaddset(&defaults, sig);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  // Detached from this process's terminal and log: its standard streams are /dev/null.
  posix_spawn_file_actions_t streams;
  if (int err = ::posix_spawn_file_actions_init(&streams)) {
    ::posix_spawnattr_destroy(&attributes);
    return err;
  }
  ::posix_spawn_file_actions_addopen(&streams, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&streams, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&streams, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Nothing of ours above them, whatever opened it (a library's socket made without
  // close-on-exec included).
  if (int err = ::posix_spawn_file_actions_addclosefrom_np(&streams, STDERR_FILENO + 1)) {
    ::posix_spawn_file_actions_destroy(&streams);
    ::posix_spawnattr_destroy(&attributes);
    return err;
  }
  pid_t child = 0;
  // posix_spawn returns an error number and does not set errno.
  int err = ::posix_spawn(&child, executable.c_str(), &streams, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&streams);
  ::posix_spawnattr_destroy(&attributes);
  // pid is written only when the spawn succeeded, and only when pid is not null.
  if (err == 0 && pid) *pid = child;
  return err;
}

std::vector<std::string> CommandLineArguments() {
  // cmdline holds NUL-terminated arguments: for example, "prog\0-a\0" gives "prog" and "-a", and
  // then "-a" alone once the first is dropped. Empty arguments are kept.
  const std::string text = ReadText("/proc/self/cmdline");
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

// The colon in the prefix keeps "Mem" from matching "MemTotal". For example, "MemTotal:  16384 kB"
// gives 16777216 bytes, while a line without kB, such as a page count, is returned as it is.
bool MemInfoValue(const char* key, uint64_t* bytes) {
  std::ifstream file("/proc/meminfo");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(file, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    uint64_t value = std::strtoull(line.c_str() + prefix.size(), nullptr, 10);
    *bytes = line.find("kB") != std::string::npos ? value * 1024 : value;
    return true;
  }
  return false;
}

int PhysicalCoreCount() {
  std::set<std::pair<std::string, std::string>> cores;
  DIR* dir = ::opendir("/sys/devices/system/cpu");
  if (dir == nullptr) return 0;
  while (struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Accepts names such as "cpu0" and "cpu12" and rejects "cpufreq" and "cpuidle".
    if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
        name.find_first_not_of("0123456789", 3) != std::string::npos)
      continue;
    const std::string topology = "/sys/devices/system/cpu/" + name + "/topology/";
    std::string package = Trimmed(ReadText(topology + "physical_package_id"));
    std::string core = Trimmed(ReadText(topology + "core_id"));
    if (core.empty()) continue;
    // Hyperthread siblings share the same package and core ids, so the set counts them once.
    cores.insert({package, core});
  }
  ::closedir(dir);
  return static_cast<int>(cores.size());
}

std::string MachineModel() {
  std::string model = Trimmed(ReadText("/sys/class/dmi/id/product_name"));
  // The device-tree model ends in a NUL; building the string from c_str stops there.
  if (model.empty()) model = Trimmed(ReadText("/proc/device-tree/model").c_str());
  if (model.empty()) {
    struct utsname name;
    if (::uname(&name) == 0) model = name.machine;
  }
  return model;
}

std::string UserName() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no suggested size, so 16384 bytes are used instead.
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  // Used only when the effective user has no passwd entry.
  const char* user = std::getenv("USER");
  return user ? user : "";
}

int OpenProcessHandle(pid_t pid) {
  if (pid <= 0) {
    errno = ESRCH;
    return -1;
  }
  // Without the system call, or for a pid that has gone, the result is -1 with the kernel's errno.
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

uint64_t StartTime(pid_t pid) {
  if (pid <= 0) return 0;
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  // "pid (comm) S ppid ...": comm may hold blanks and parentheses, so the fields are
  // counted from the last ")". The kernel writes the line in one read; its first 22
  // fields fit in far fewer bytes than read here.
  char line[1024];
  ssize_t length;
  do {
    length = ::read(fd, line, sizeof line - 1);
  } while (length < 0 && errno == EINTR);
  ::close(fd);
  if (length <= 0) return 0;
  line[length] = '\0';
  // The last ")" is used, so a comm such as "a) b" cannot shift the fields.
  const char* close = std::strrchr(line, ')');
  if (close == nullptr || close[1] != ' ') return 0;
  const char* at = close + 2;
  if (*at == 'Z' || *at == 'X' || *at == 'x' || *at == '\0') return 0;  // ended, not yet reaped
  // The state is the 3rd field; the start the 22nd.
  for (int field = 3; field < 22; ++field) {
    at = std::strchr(at, ' ');
    if (at == nullptr) return 0;
    ++at;
  }
  uint64_t start = 0;
  const char* digit = at;
  for (; *digit >= '0' && *digit <= '9'; ++digit) {
    // Stops before start * 10 + 9 could overflow 64 bits.
    if (start > (UINT64_MAX - 9) / 10) return 0;
    start = start * 10 + static_cast<uint64_t>(*digit - '0');
  }
  // Needs at least one digit, followed by the end of the field.
  return digit != at && (*digit == ' ' || *digit == '\n' || *digit == '\0') ? start : 0;
}

const std::string& BootTag() {
  static const std::string tag = [] {
    // boot_id is a dashed hex id; its first eight hex digits are kept in lowercase, with the
    // dashes skipped. Any other character makes the tag empty.
    std::string id = Trimmed(ReadText("/proc/sys/kernel/random/boot_id").substr(0, 64));
    std::string hex;
    for (char c : id) {
      if (hex.size() == 8) break;
      if (c >= '0' && c <= '9') hex += c;
      else if (c >= 'a' && c <= 'f') hex += c;
      else if (c >= 'A' && c <= 'F') hex += static_cast<char>(c - 'A' + 'a');
      else if (c != '-') return std::string();
    }
    return hex.size() == 8 ? hex : std::string();
  }();
  return tag;
}

}  // namespace LinuxProcesses
