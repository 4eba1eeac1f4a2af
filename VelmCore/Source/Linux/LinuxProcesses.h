#pragma once
// Processes and the machine as /proc and /sys show them, and starting programs with
// posix_spawn and an argument list (never through a shell).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace LinuxProcesses {

// A process of this user whose executable lies in a bundle ("X.app/Contents/MacOS/exe").
struct RunningApplication {
  pid_t pid = 0;
  std::string bundlePath;      // the bundle folder
  std::string executablePath;  // as /proc/<pid>/exe names it
};

// The running applications of this user, by ascending process id.
std::vector<RunningApplication> RunningApplications();
// The bundle folder holding an executable at X.app/Contents/MacOS/exe, or empty.
std::string BundleOfExecutable(const std::string& executable);

// Starts executable with argv[0] = executable followed by arguments, in a new session,
// with the default disposition for the signals this process may ignore, /dev/null as
// its standard input, output and error and no other descriptor of this process. 0 or errno.
int Spawn(const std::string& executable, const std::vector<std::string>& arguments, pid_t* pid);

// The process's arguments without the first (the program).
std::vector<std::string> CommandLineArguments();

// A value of /proc/meminfo in bytes; false when missing.
bool MemInfoValue(const char* key, uint64_t* bytes);
// The number of distinct (package, core) pairs of the online processors; 0 when unknown.
int PhysicalCoreCount();
// The machine's model name (DMI product name, device-tree model or the architecture).
std::string MachineModel();
// The short name of the effective user.
std::string UserName();

// A descriptor that becomes readable when the process ends (pidfd); -1 with errno set.
int OpenProcessHandle(pid_t pid);

// When the process started, in clock ticks after boot (the 22nd field of /proc/<pid>/stat),
// whoever owns it; with its pid it names one process of this boot. 0 when no process of
// that pid runs (a zombie included) or /proc cannot be read.
uint64_t StartTime(pid_t pid);
// The first eight hex digits of this boot's id (/proc/sys/kernel/random/boot_id), the same
// for every process until the machine restarts; empty when unknown. Read once.
const std::string& BootTag();

}  // namespace LinuxProcesses
