/*
 * Gathers small platform services: UUID strings, conversion between Unix seconds and
 * CoreFoundation dates, a mail-style date text, the kernel version number, atomic counters, a
 * replaceable message-box hook and opening a folder in the desktop file browser. The hook is a
 * process-wide atomic pointer that callers may swap from any thread, and VelmUtilsMessageBoxOK
 * falls back to the log when it is unset. The file-browser launch checks the URL, resolves it to a
 * folder, spawns xdg-open with an argument list and reaps the child on a detached thread.
 */
#include "VelmUtilsSystem.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CFUUID.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "VelmUtilsStrings.h"

extern char** environ;

namespace {

// The week starts on Monday here, so tm_wday (Sunday = 0) is shifted by (tm_wday + 6) % 7: Sunday
// maps to 6 and Monday to 0.
constexpr const char* kWeekdayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "MAR", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::atomic<VelmUtilsMessageBoxHook> sMessageBoxHook{nullptr};

// "major.minor.patch" of the running kernel, dots removed, read as hexadecimal.
SInt32 ReadOSVersion() {
  struct utsname names;
  if (uname(&names) != 0) {
    return 0;
  }
  long major = 0, minor = 0, patch = 0;
  // Fields that sscanf cannot read stay 0, and anything after the third number is ignored: "5.4"
  // gives 5, 4, 0, then "540", then 0x540.
  std::sscanf(names.release, "%ld.%ld.%ld", &major, &minor, &patch);
  char text[64];
  std::snprintf(text, sizeof text, "%ld%ld%ld", major, minor, patch);
  return SInt32(std::strtoul(text, nullptr, 16));
}

// The folder to show for a path: the path itself when it is a folder, else the folder
// holding it. Empty when neither exists.
std::string FolderToShow(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    return std::string();
  }
  if (S_ISDIR(info.st_mode)) {
    return path;
  }
  // A top-level file such as "/a" gives "/", while a relative name with no slash gives empty.
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return std::string();
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

CFStringRef VelmUtilsCreateUniqueIDString(void) {
  // Adopt takes over the create reference, so the UUID object is released on return; the result is
  // null when the UUID cannot be made.
  CFRef<CFUUIDRef> uuid = CFRef<CFUUIDRef>::Adopt(CFUUIDCreate(kCFAllocatorDefault));
  return uuid ? CFUUIDCreateString(kCFAllocatorDefault, uuid) : nullptr;
}

CFDateRef VelmUtilsCreateDateFromUnixTime(double seconds) {
  // CoreFoundation counts from 2001, so the 1970 offset is subtracted: 0 Unix seconds gives a date
  // 978307200 seconds before its reference date.
  return CFDateCreate(kCFAllocatorDefault, seconds - kCFAbsoluteTimeIntervalSince1970);
}

CFStringRef VelmUtilsCreateRFC822Date(CFDateRef date) {
  const CFAbsoluteTime at = date != nullptr ? CFDateGetAbsoluteTime(date) : CFAbsoluteTimeGetCurrent();
  // Whole seconds, truncated: the second field of the Gregorian date is never rounded up.
  const time_t unixTime = time_t(std::floor(at + kCFAbsoluteTimeIntervalSince1970));
  struct tm fields;
  if (gmtime_r(&unixTime, &fields) == nullptr) {
    return nullptr;
  }
  char text[96];
  std::snprintf(text, sizeof text, "%s, %d %s %d %d:%d:%d GMT", kWeekdayNames[(fields.tm_wday + 6) % 7],
                fields.tm_mday, kMonthNames[fields.tm_mon], fields.tm_year + 1900, fields.tm_hour, fields.tm_min,
                fields.tm_sec);
  return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

SInt32 VelmUtilsGetOSVersion(void) {
  // A function-local static, so uname runs once on the first call and every later or concurrent
  // call shares that value.
  static const SInt32 version = ReadOSVersion();
  return version;
}

SInt32 VelmUtilsAtomicIncrement32(SInt32* value) {
  // The add and subtract return the updated value, with sequentially consistent ordering.
  return value == nullptr ? 0 : __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

SInt32 VelmUtilsAtomicDecrement32(SInt32* value) {
  return value == nullptr ? 0 : __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

VelmUtilsMessageBoxHook VelmUtilsSetMessageBoxHook(VelmUtilsMessageBoxHook hook) {
  return sMessageBoxHook.exchange(hook);
}

void VelmUtilsMessageBoxOK(CFStringRef title, CFStringRef format, ...) {
  CFRef<CFStringRef> text;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    text.reset(CFStringCreateWithFormatAndArguments(kCFAllocatorDefault, nullptr, format, args));
    va_end(args);
  }
  // A null title, or a null or unformattable text, is passed on as an empty string, so hooks never
  // receive null.
  const CFStringRef shownTitle = title != nullptr ? title : CFSTR("");
  const CFStringRef shownText = text ? text.get() : CFSTR("");
  // The hook is loaded once per call, so swapping it concurrently affects only later messages.
  if (VelmUtilsMessageBoxHook hook = sMessageBoxHook.load()) {
    hook(shownTitle, shownText);
    return;
  }
  VelmLog(CFSTR("%@: %@"), shownTitle, shownText);
}

VelmErrorStatus VelmUtilsLaunchFileBrowserAtLocation(CFURLRef url) {
  if (url == nullptr) {
    return VELM_TRAIL(kVelmErrBadParameter);
  }
  CFRef<CFStringRef> scheme = CFRef<CFStringRef>::Adopt(CFURLCopyScheme(url));
  if (!scheme || CFStringCompare(scheme, CFSTR("file"), kCFCompareCaseInsensitive) != kCFCompareEqualTo) {
    return VELM_TRAIL(kVelmErrBadParameter);
  }
  CFRef<CFStringRef> pathString = CFRef<CFStringRef>::Adopt(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
  if (!pathString) {
    return VELM_TRAIL(VelmErrorStatus(0xFFFFFFFF));
  }
  // The maximum size includes room for the terminating NUL; a size that is not positive means the
  // path cannot be converted.
  const CFIndex capacity = CFStringGetMaximumSizeOfFileSystemRepresentation(pathString);
  std::vector<char> path(capacity > 0 ? size_t(capacity) : 1);
  if (capacity <= 0 || !CFStringGetFileSystemRepresentation(pathString, path.data(), capacity)) {
    return VELM_TRAIL(VelmErrorStatus(0xFFFFFFFF));
  }
  const std::string folder = FolderToShow(path.data());
  if (folder.empty()) {
    return VELM_TRAIL(kVelmErrBadParameter);
  }
  // An argument list, never a shell line: the folder name reaches the browser as it is.
  std::string program = "xdg-open";
  std::string argument = folder;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH for xdg-open; success only means that the launcher started, not
  // that a browser opened.
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  // Reap the launcher when it exits so that it leaves no zombie behind.
  std::thread([pid] {
    int status = 0;
    // The wait is retried when a signal interrupts it; any other failure ends the thread.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return kVelmNoErr;
}
