/*
 * Installs handlers for fatal signals and std::terminate that write one report file into the
 * folder held in sFolder, and reads those files back as CrashClientReport values.
 * CrashClientCaptureInstall creates the folder, copies its path into a fixed buffer, warms up
 * backtrace and installs the handlers once. CrashClientCaptureRecordThrow fills a per-thread
 * record, which the writer adds as the exception type and throw backtrace. The writer builds
 * numbers and paths by hand in stack buffers, writes under a dot-prefixed .tmp name and renames
 * the file to "<time>-<pid>.crash" at the end. CrashClientCaptureReadPending parses every such
 * file and sorts the results by time, then id.
 */
#include "CrashClientCapture.h"

#include <cxxabi.h>
#include <dirent.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

// Bounds both the crash backtrace and the recorded throw backtrace.
constexpr int kMaxFrames = 64;
// First line of every report; CrashClientCaptureParse rejects any text that does not begin with
// it.
constexpr const char kMagic[] = "VelmCrashReport 1\n";
constexpr const char kExtension[] = ".crash";
// Every signal here gets SignalHandler when CrashClientCaptureInstall runs.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

// Fixed-size storage, so the crash writer reads it without allocating; set stays false until a
// throw is recorded on this thread.
struct ThrowRecord {
  bool set = false;
  char type[256] = {};
  void* frames[kMaxFrames] = {};
  int count = 0;
};

// Per thread, so a report names only the last throw on the thread that crashed.
thread_local ThrowRecord tThrow;

std::atomic<bool> sInstalled{false};
// The first crash to flip this writes the report; a later fatal signal or terminate, on any
// thread, skips writing and goes straight to ending the process.
std::atomic<bool> sWriting{false};
std::mutex sInstallMutex;
// The folder as a C string, so that the handler reads it without allocating.
char sFolder[PATH_MAX] = {};
std::terminate_handler sPreviousTerminate = nullptr;

// Async-signal-safe helpers.
void WriteAll(int fd, const char* text, size_t length) {
  // Continues after partial writes and retries on EINTR; an error or a zero-byte write stops it
  // and drops the rest.
  while (length > 0) {
    const ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, strlen(text)); }

// Decimal text of value into buffer (at least 24 bytes); returns buffer.
char* FormatNumber(long long value, char* buffer) {
  // Works on the unsigned magnitude so that the most negative value also converts; digits come out
  // reversed. Example: -305 gives digits "503", then "-305". Twenty digits, a sign and the
  // terminator fit in 24 bytes.
  char digits[24];
  int n = 0;
  const bool negative = value < 0;
  unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  int out = 0;
  if (negative) buffer[out++] = '-';
  while (n > 0) buffer[out++] = digits[--n];
  buffer[out] = '\0';
  return buffer;
}

void WriteField(int fd, const char* name, long long value) {
  char number[24];
  WriteText(fd, name);
  WriteText(fd, FormatNumber(value, number));
  WriteText(fd, "\n");
}

// Appends src to dst (capacity size) without overflowing.
void Append(char* dst, size_t size, const char* src) {
  // dst must already hold a terminated string; extra text is cut off. Example: size 4, dst "ab",
  // src "cde" gives "abc".
  size_t used = strlen(dst);
  while (*src != '\0' && used + 1 < size) dst[used++] = *src++;
  dst[used] = '\0';
}

void WriteReportFile(int sig) {
  // No folder was ever set, so no report is written.
  if (sFolder[0] == '\0') return;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long timeMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  char number[24];
  // Example: time 5000 ms and pid 42 give the stem "5000-42".
  char stem[64] = {};
  Append(stem, sizeof stem, FormatNumber(timeMs, number));
  Append(stem, sizeof stem, "-");
  Append(stem, sizeof stem, FormatNumber(getpid(), number));

  // The temporary name starts with a dot, which CrashClientCaptureReadPending skips, so only a
  // finished file becomes visible once it is renamed to the .crash name.
  char temporary[PATH_MAX] = {};
  Append(temporary, sizeof temporary, sFolder);
  Append(temporary, sizeof temporary, "/.");
  Append(temporary, sizeof temporary, stem);
  Append(temporary, sizeof temporary, ".tmp");
  char final[PATH_MAX] = {};
  Append(final, sizeof final, sFolder);
  Append(final, sizeof final, "/");
  Append(final, sizeof final, stem);
  Append(final, sizeof final, kExtension);

  // Readable only by the owner; if the file cannot be opened, the crash leaves no report.
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  WriteText(fd, kMagic);
  WriteField(fd, "time_ms=", timeMs);
  WriteField(fd, "signal=", sig);
  WriteField(fd, "pid=", getpid());
  // The exception line appears only when this thread recorded a throw after installation.
  if (tThrow.set) {
    WriteText(fd, "exception=");
    WriteText(fd, tThrow.type);
    WriteText(fd, "\n");
  }
  WriteText(fd, "backtrace:\n");
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  backtrace_symbols_fd(frames, count, fd);
  if (tThrow.set && tThrow.count > 0) {
    WriteText(fd, "throw_backtrace:\n");
    backtrace_symbols_fd(tThrow.frames, tThrow.count, fd);
  }
  WriteText(fd, "end\n");
  // Data reaches the disk before the rename makes the file a pending report.
  fsync(fd);
  close(fd);
  rename(temporary, final);
}

void SignalHandler(int sig) {
  // SA_NODEFER lets the raise below deliver the signal again while still inside this handler, now
  // with the default action.
  if (!sWriting.exchange(true)) WriteReportFile(sig);
  // Default action of the signal, so that the process ends as it would have.
  signal(sig, SIG_DFL);
  raise(sig);
}

void TerminateHandler() {
  // Signal 0 marks a report caused by an uncaught exception.
  if (!sWriting.exchange(true)) WriteReportFile(0);
  if (sPreviousTerminate != nullptr) sPreviousTerminate();
  // If the previous terminate handler returns, abort's SIGABRT takes the default action instead of
  // re-entering SignalHandler.
  signal(SIGABRT, SIG_DFL);
  abort();
}

void SetFolder(const std::string& folder) {
  // Cuts the path to fit the buffer. Through CrashClientCaptureInstall, MakeFolder has already
  // rejected paths this long.
  const size_t length = std::min(folder.size(), sizeof sFolder - 1);
  memcpy(sFolder, folder.data(), length);
  sFolder[length] = '\0';
}

bool MakeFolder(const std::string& folder) {
  // The 64 bytes below PATH_MAX leave room for "/.", the stem and ".tmp" in the temporary path.
  // Every prefix is created in turn: "a/b/c" makes "a", "a/b", "a/b/c"; the empty prefix before a
  // leading slash is skipped.
  if (folder.empty() || folder.size() >= PATH_MAX - 64) return false;
  std::string path;
  size_t start = 0;
  while (start <= folder.size()) {
    size_t slash = folder.find('/', start);
    if (slash == std::string::npos) slash = folder.size();
    path = folder.substr(0, slash);
    if (!path.empty() && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    start = slash + 1;
  }
  struct stat info {};
  // EEXIST also covers an existing non-directory, so the final stat confirms a directory.
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Demangle(const std::string& name) {
  int status = 0;
  // __cxa_demangle allocates with malloc, so the result is freed with std::free; on failure the
  // mangled name is kept.
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
  return status == 0 && text ? std::string(text.get()) : name;
}

}  // namespace

bool CrashClientCaptureInstall(const std::string& folder) {
  // The lock serializes installs; every call that gets past MakeFolder updates the folder, even
  // after installation.
  std::lock_guard<std::mutex> lock(sInstallMutex);
  if (!MakeFolder(folder)) return false;
  SetFolder(folder);
  if (sInstalled.load()) return true;
  // The first backtrace loads the unwinder; do it now, not in a handler.
  void* warm[2];
  backtrace(warm, 2);
  struct sigaction action {};
  action.sa_handler = SignalHandler;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores the default action once the handler is entered.
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
  // Keeps the earlier terminate handler so TerminateHandler can chain to it.
  sPreviousTerminate = std::set_terminate(TerminateHandler);
  // Set last, so CrashClientCaptureRecordThrow starts recording only after the handlers are in
  // place.
  sInstalled.store(true);
  return true;
}

bool CrashClientCaptureInstalled() { return sInstalled.load(); }

void CrashClientCaptureRecordThrow(const std::type_info* type) {
  if (!sInstalled.load(std::memory_order_relaxed)) return;
  ThrowRecord& record = tThrow;
  record.type[0] = '\0';
  Append(record.type, sizeof record.type, type != nullptr ? type->name() : "?");
  record.count = backtrace(record.frames, kMaxFrames);
  record.set = true;
}

void CrashClientCaptureWriteReport(int sig) { WriteReportFile(sig); }

bool CrashClientCaptureParse(const std::string& text, const std::string& reportId, CrashClientReport& out) {
  // Text shorter than the magic line also fails the comparison.
  if (text.compare(0, sizeof kMagic - 1, kMagic) != 0) return false;
  CrashClientReport report;
  report.reportId = reportId;
  std::istringstream lines(text.substr(sizeof kMagic - 1));
  std::string line;
  // key=value lines are read until "backtrace:"; after that, each line is a frame of the current
  // section. Lines without '=' and unknown keys are ignored.
  enum { kFields, kBacktrace, kThrowBacktrace } section = kFields;
  bool ended = false;
  while (std::getline(lines, line)) {
    if (line == "end") {
      ended = true;
      break;
    }
    if (line == "backtrace:") {
      section = kBacktrace;
    } else if (line == "throw_backtrace:") {
      section = kThrowBacktrace;
    } else if (section == kBacktrace) {
      report.backtrace.push_back(line);
    } else if (section == kThrowBacktrace) {
      report.throwBacktrace.push_back(line);
    } else {
      const size_t equal = line.find('=');
      if (equal == std::string::npos) continue;
      const std::string key = line.substr(0, equal);
      const std::string value = line.substr(equal + 1);
      if (key == "exception") {
        report.exceptionType = Demangle(value);
      } else if (key == "time_ms" || key == "signal" || key == "pid") {
        char* end = nullptr;
        errno = 0;
        const long long number = strtoll(value.c_str(), &end, 10);
        // A number must be the whole value: "12x" or an out-of-range value rejects the whole
        // report.
        if (errno != 0 || end == value.c_str() || *end != '\0') return false;
        if (key == "time_ms") report.errorTimeMs = number;
        else if (key == "signal") report.signal = static_cast<int>(number);
        else report.processId = static_cast<int>(number);
      }
    }
  }
  // A file without "end" was cut off mid-write; a missing or non-positive time also makes it
  // invalid.
  if (!ended || report.errorTimeMs <= 0) return false;
  out = std::move(report);
  return true;
}

std::vector<CrashClientReport> CrashClientCaptureReadPending(const std::string& folder) {
  std::vector<CrashClientReport> reports;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return reports;
  const size_t extensionLength = sizeof kExtension - 1;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Skips ".", "..", the dot-prefixed temporary files, a bare ".crash" and every name without
    // the extension.
    if (name.size() <= extensionLength || name[0] == '.' ||
        name.compare(name.size() - extensionLength, extensionLength, kExtension) != 0) {
      continue;
    }
    std::ifstream file(folder + "/" + name, std::ios::binary);
    if (!file) continue;
    std::ostringstream text;
    text << file.rdbuf();
    CrashClientReport report;
    // The report id is the file stem, such as "5000-42".
    if (CrashClientCaptureParse(text.str(), name.substr(0, name.size() - extensionLength), report)) {
      reports.push_back(std::move(report));
    }
  }
  closedir(dir);
  // Ties in time are broken by id, so the order does not depend on directory listing order.
  std::sort(reports.begin(), reports.end(), [](const CrashClientReport& a, const CrashClientReport& b) {
    return a.errorTimeMs != b.errorTimeMs ? a.errorTimeMs < b.errorTimeMs : a.reportId < b.reportId;
  });
  return reports;
}
