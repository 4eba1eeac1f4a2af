// The process family of the flat interface.
#include "VelmProcess.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <CoreFoundation/CFRef.h>

#include "Base/CBaseMainThreadProcess.h"
#include "LinuxProcesses.h"
#include "VelmLog.h"
#include "VelmProcessRunner18.h"
#include "VelmUtilsStrings.h"

namespace {

std::atomic<uint32_t> sMainThreadID{0};
std::atomic<uint32_t> sGPUThreadID{0};
std::atomic<uint32_t> sFilterThreadID{0};

// Kept strings of the main bundle: read once successfully, then never released.
std::mutex& KeptMutex() {
  static std::mutex mutex;
  return mutex;
}
CFStringRef sAppVersion = nullptr;
CFStringRef sBuildString = nullptr;
CFStringRef sBranchName = nullptr;
CFStringRef sUserName = nullptr;
SInt32 sBuildNumber = 0;
UInt32 sVersionBCD = 0;

CFStringRef MainBundleString(CFStringRef key) {
  CFBundleRef bundle = CFBundleGetMainBundle();
  CFTypeRef value = bundle ? CFBundleGetValueForInfoDictionaryKey(bundle, key) : nullptr;
  return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
}

CFRef<CFStringRef> MakeString(const std::string& text) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8));
}

std::string PathOf(CFURLRef url) {
  char buffer[PATH_MAX];
  if (url == nullptr ||
      !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer))
    return {};
  return buffer;
}

// Parses a whole decimal integer as a number formatter would; false for anything else.
bool ParseInteger(const std::string& text, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  *out = value;
  return true;
}

}  // namespace

// ---- Start-up and threads ----

VelmErrorStatus VelmProcessInit(void) {
  uint32_t none = 0;
  sMainThreadID.compare_exchange_strong(none, VelmThreadGetCurrentThreadID());
  return kVelmNoErr;
}

uint32_t VelmProcessGetMainThreadID(void) { return sMainThreadID.load(); }

void VelmProcessSetGPUThreadID(uint32_t id) { sGPUThreadID.store(id); }
uint32_t VelmProcessGetGPUThreadID(void) { return sGPUThreadID.load(); }
bool VelmProcessGetIsGPUThread(void) { return VelmThreadGetCurrentThreadID() == sGPUThreadID.load(); }

void VelmProcessSetVelmFilterThreadID(uint32_t id) { sFilterThreadID.store(id); }
uint32_t VelmProcessGetVelmFilterThreadID(void) { return sFilterThreadID.load(); }
bool VelmProcessGetIsVelmFilterThread(void) { return VelmThreadGetCurrentThreadID() == sFilterThreadID.load(); }

// ---- Main thread and process ends ----

VelmErrorStatus VelmProcessRunOnMainThread(VelmMainThreadProc procedure, void* context, CFDictionaryRef parameters) {
  return VelmProcessRunOnMainThread2(procedure, context, parameters, false);
}

VelmErrorStatus VelmProcessRunOnMainThread2(VelmMainThreadProc procedure, void* context, CFDictionaryRef parameters,
                                            bool wait) {
  auto record = CoreRef<CBaseMainThreadProcess>::Adopt(new CBaseMainThreadProcess(procedure, context, parameters));
  VelmProcessRunner18::sharedInstance().Perform(record.get(), wait);
  return kVelmNoErr;
}

void VelmProcessSetMainThreadWakeHook(VelmMainThreadWakeHook hook, void* refcon) {
  VelmProcessRunner18::sharedInstance().SetWakeHook(hook, refcon);
}

void VelmProcessDrainMainThread(void) { VelmProcessRunner18::sharedInstance().run(); }

void VelmProcessWatchProcessTermination(pid_t pid, VelmTerminationProc procedure, void* context) {
  VelmProcessRunner18::sharedInstance().watchProcessPID(pid, procedure, context);
}

// ---- Process and machine facts ----

pid_t VelmProcessGetPID(void) { return ::getpid(); }

uint64_t VelmProcessGetStartTime(pid_t pid) { return LinuxProcesses::StartTime(pid); }

const char* VelmProcessGetBootTag(void) { return LinuxProcesses::BootTag().c_str(); }

CFURLRef VelmProcessCreateCurrentProcessPath(void) {
  CFBundleRef bundle = CFBundleGetMainBundle();
  return bundle ? CFBundleCopyBundleURL(bundle) : nullptr;
}

CFMutableArrayRef VelmProcessGetCmdLineCopy(void) {
  CFMutableArrayRef list = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  for (const std::string& argument : LinuxProcesses::CommandLineArguments()) {
    CFRef<CFStringRef> text = MakeString(argument);
    if (!text) text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(kCFAllocatorDefault, argument.c_str(),
                                                                         kCFStringEncodingISOLatin1));
    if (text) CFArrayAppendValue(list, text.get());
  }
  return list;
}

pid_t VelmProcessGetPIDWithAppID(CFStringRef bundleIdentifier) {
  if (bundleIdentifier == nullptr) return 0;
  pid_t found = 0;
  for (const auto& application : LinuxProcesses::RunningApplications()) {
    auto url = CFRef<CFURLRef>::Adopt(CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(application.bundlePath.data()),
        static_cast<CFIndex>(application.bundlePath.size()), true));
    auto bundle = CFRef<CFBundleRef>::Adopt(url ? CFBundleCreate(kCFAllocatorDefault, url) : nullptr);
    CFStringRef identifier = bundle ? CFBundleGetIdentifier(bundle) : nullptr;
    if (identifier && CFStringCompare(identifier, bundleIdentifier, kCFCompareCaseInsensitive) == kCFCompareEqualTo)
      found = application.pid;
  }
  return found;
}

CFSetRef VelmProcessGetPIDSCopy(void) {
  CFMutableSetRef pids = CFSetCreateMutable(kCFAllocatorDefault, 0, &kCFTypeSetCallBacks);
  for (const auto& application : LinuxProcesses::RunningApplications()) {
    SInt32 pid = application.pid;
    auto number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &pid));
    if (number) CFSetAddValue(pids, number.get());
  }
  return pids;
}

int VelmProcessKill(pid_t pid) { return ::kill(pid, SIGKILL); }

int VelmProcessGetNumProcessors(void) {
  long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

int VelmProcessGetNumPhysicalProcessors(void) {
  int count = LinuxProcesses::PhysicalCoreCount();
  return count > 0 ? count : 1;
}

UInt64 VelmProcessGetAvailableMem(void) {
  uint64_t bytes = 0;
  return LinuxProcesses::MemInfoValue("MemAvailable", &bytes) ? bytes : ~UInt64{0};
}

UInt64 VelmProcessGetActualPhysicalMem(void) {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<UInt64>(pages) * static_cast<UInt64>(size) : 0;
}

UInt64 VelmProcessGetPhysicalMem(void) {
  // Memory that can never be paged out: locked and unevictable pages and the kernel's
  // unreclaimable slab.
  uint64_t unevictable = 0, slab = 0;
  if (!LinuxProcesses::MemInfoValue("Unevictable", &unevictable) ||
      !LinuxProcesses::MemInfoValue("SUnreclaim", &slab))
    return ~UInt64{0};
  const UInt64 total = VelmProcessGetActualPhysicalMem();
  const UInt64 wired = unevictable + slab;
  return total > wired ? total - wired : 0;
}

CFStringRef VelmProcessGetCopyHWMachineModel(void) { return MakeString(LinuxProcesses::MachineModel()).release(); }

bool VelmProcessGetSandboxed(void) {
  static const bool sandboxed = std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr;
  return sandboxed;
}

CFStringRef VelmProcessGetUserName(void) {
  std::lock_guard<std::mutex> lock(KeptMutex());
  if (sUserName == nullptr) sUserName = MakeString(LinuxProcesses::UserName()).release();
  return sUserName;
}

// ---- Bundle information ----

CFStringRef VelmProcessGetAppVersion(void) {
  {
    std::lock_guard<std::mutex> lock(KeptMutex());
    if (sAppVersion == nullptr) {
      if (CFStringRef version = MainBundleString(CFSTR("CFBundleShortVersionString")))
        sAppVersion = CFRef<CFStringRef>(version).release();
    }
    if (sAppVersion) return sAppVersion;
  }
  VelmLogWithParams(kVelmLogLevelError, CFSTR("VelmProcessGetAppVersion"), 0, CFSTR("Version should not be NULL."));
  return nullptr;
}

UInt32 VelmProcessGetAppVersionBCD(void) {
  {
    std::lock_guard<std::mutex> lock(KeptMutex());
    if (sVersionBCD != 0) return sVersionBCD;
  }
  CFStringRef version = VelmProcessGetAppVersion();
  if (version == nullptr) return 0;
  const std::string text = VelmUtilsCFStringToStdString(version);
  static const UInt32 kWeights[3] = {100, 10, 1};
  UInt32 sum = 0;
  size_t start = 0;
  for (int index = 0; index < 3 && start <= text.size(); ++index) {
    size_t dot = text.find('.', start);
    const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    long value = 0;
    if (!ParseInteger(part, &value)) {
      CFRef<CFStringRef> partText = MakeString(part);
      VelmLogWithParams(kVelmLogLevelError, CFSTR("VelmProcessGetAppVersionBCD"), 0,
                        CFSTR("Could not convert '%@' to integer at index %d in version string '%@'."),
                        partText.get(), index, version);
      break;
    }
    sum += static_cast<UInt32>(value) * kWeights[index];
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (sum == 0) {
    VelmLogWithParams(kVelmLogLevelError, CFSTR("VelmProcessGetAppVersionBCD"), 0, CFSTR("Version should not be zero."));
    return 0;
  }
  std::lock_guard<std::mutex> lock(KeptMutex());
  sVersionBCD = sum;
  return sum;
}

SInt32 VelmProcessGetBuildNumber(void) {
  std::lock_guard<std::mutex> lock(KeptMutex());
  if (sBuildNumber == 0) {
    if (CFStringRef value = MainBundleString(CFSTR("CFBundleVersion"))) sBuildNumber = CFStringGetIntValue(value);
  }
  return sBuildNumber;
}

CFStringRef VelmProcessGetBuildString(void) {
  {
    std::lock_guard<std::mutex> lock(KeptMutex());
    if (sBuildString) return sBuildString;
    CFStringRef shortVersion = MainBundleString(CFSTR("CFBundleShortVersionString"));
    CFStringRef bundleVersion = MainBundleString(CFSTR("CFBundleVersion"));
    if (shortVersion && bundleVersion) {
      sBuildString = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@.%@"), shortVersion, bundleVersion);
      return sBuildString;
    }
  }
  VelmLogWithParams(kVelmLogLevelError, CFSTR("VelmProcessGetBuildString"), 0, CFSTR("Version should not be NULL."));
  return nullptr;
}

CFStringRef VelmProcessGetBranchName(void) {
  std::lock_guard<std::mutex> lock(KeptMutex());
  if (sBranchName == nullptr) {
    if (CFStringRef value = MainBundleString(CFSTR("VelmSpecialBuild")))
      sBranchName = CFRef<CFStringRef>(value).release();
  }
  return sBranchName;
}

// ---- Launching ----

VelmErrorStatus VelmProcessLaunchApplication(CFURLRef application, CFArrayRef items) {
  return VelmProcessLaunchApplication2(application, items, kVelmLaunchAsync, nullptr);
}

VelmErrorStatus VelmProcessLaunchApplication2(CFURLRef application, CFArrayRef items, UInt32 flags, pid_t* pid) {
  if (application == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  // Strings are arguments, URLs documents.
  std::vector<std::string> arguments, documents;
  for (CFIndex i = 0, n = items ? CFArrayGetCount(items) : 0; i < n; ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(items, i);
    if (item == nullptr) continue;
    if (CFGetTypeID(item) == CFURLGetTypeID()) {
      auto url = static_cast<CFURLRef>(item);
      std::string path = PathOf(url);
      documents.push_back(path.empty() ? VelmUtilsCFStringToStdString(CFURLGetString(url)) : path);
    } else if (CFGetTypeID(item) == CFStringGetTypeID()) {
      arguments.push_back(VelmUtilsCFStringToStdString(static_cast<CFStringRef>(item)));
    }
  }
  // With arguments the documents are not passed; documents alone are opened with the
  // application, as its arguments.
  const std::vector<std::string>& argv = arguments.empty() ? documents : arguments;

  std::string executable;
  const std::string target = PathOf(application);
  struct stat st;
  if (target.empty() || ::stat(target.c_str(), &st) != 0) return ENOENT;
  if (S_ISDIR(st.st_mode)) {
    const auto bundle = CFRef<CFBundleRef>::Adopt(CFBundleCreate(kCFAllocatorDefault, application));
    auto exeURL = CFRef<CFURLRef>::Adopt(bundle ? CFBundleCopyExecutableURL(bundle) : nullptr);
    executable = PathOf(exeURL);
    if (executable.empty()) return ENOENT;
  } else {
    executable = target;
  }

  // Without the new-instance flag a running instance of the application is the answer.
  if ((flags & kVelmLaunchNewInstance) == 0) {
    char resolved[PATH_MAX];
    const std::string wanted = ::realpath(executable.c_str(), resolved) ? resolved : executable;
    pid_t running = 0;
    for (const auto& app : LinuxProcesses::RunningApplications()) {
      if (app.executablePath == wanted) running = app.pid;
    }
    if (running != 0) {
      if (pid) *pid = running;
      return kVelmNoErr;
    }
  }

  pid_t child = 0;
  if (int err = LinuxProcesses::Spawn(executable, argv, &child)) return err;
  VelmProcessRunner18::sharedInstance().AdoptChild(child);
  if (pid) *pid = child;
  return kVelmNoErr;
}

// ---- Run-time code loading ----

VelmErrorStatus VelmProcessLoadFramework(CFURLRef url, CFBundleRef* bundle) {
  if (bundle == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *bundle = url ? CFBundleCreate(kCFAllocatorDefault, url) : CFBundleGetMainBundle();
  return *bundle ? kVelmNoErr : -1;
}

VelmErrorStatus VelmProcessGetFunctionPointForName(CFBundleRef bundle, CFStringRef name, void** function) {
  if (bundle == nullptr || name == nullptr || function == nullptr) return -1;
  *function = CFBundleGetFunctionPointerForName(bundle, name);
  return *function ? kVelmNoErr : -1;
}

VelmErrorStatus VelmProcessLoadDylib(CFURLRef url, void** handle) {
  if (handle == nullptr) return -1;
  const std::string path = PathOf(url);
  *handle = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (*handle == nullptr) {
    const char* error = ::dlerror();
    VelmLogUTF8("VelmProcessLoadDylib Error: %s", error ? error : path.c_str());
    return -1;
  }
  return kVelmNoErr;
}

VelmErrorStatus VelmProcessUnloadDylib(void* handle) {
  if (handle) ::dlclose(handle);
  return kVelmNoErr;
}

VelmErrorStatus VelmProcessGetDylibFunctionPointForName(void* handle, CFStringRef name, void** function) {
  if (handle == nullptr || name == nullptr || function == nullptr) return -1;
  char symbol[256];
  if (!CFStringGetCString(name, symbol, sizeof symbol, kCFStringEncodingASCII)) return -1;
  *function = ::dlsym(handle, symbol);
  return *function ? kVelmNoErr : -1;
}

VelmErrorStatus VelmProcessOpenFrameworkAgain(CFStringRef bundleIdentifier, void** handle) {
  if (handle == nullptr || bundleIdentifier == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  CFBundleRef bundle = CFBundleGetBundleWithIdentifier(bundleIdentifier);
  if (bundle == nullptr) return kVelmNoErr;
  auto exeURL = CFRef<CFURLRef>::Adopt(CFBundleCopyExecutableURL(bundle));
  const std::string path = PathOf(exeURL);
  if (path.empty()) return ENOENT;
  void* opened = ::dlopen(path.c_str(), RTLD_LAZY);
  if (opened == nullptr) return errno != 0 ? errno : ENOEXEC;
  *handle = opened;
  return kVelmNoErr;
}

// ---- Memory ----

void* VelmProcessAllocateVirtualMemory(size_t size) {
  if (size == 0) return nullptr;
  void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return address == MAP_FAILED ? nullptr : address;
}

int VelmProcessFreeVirtualMemory(void* address, size_t size) { return ::munmap(address, size) == 0 ? 0 : errno; }

// ---- Diagnostics ----

void VelmProcessDumpStack(const char* label, int maximumFrames) {
  if (maximumFrames <= 0) maximumFrames = 1;
  std::vector<void*> frames(static_cast<size_t>(maximumFrames));
  const int count = ::backtrace(frames.data(), maximumFrames);
  char** symbols = ::backtrace_symbols(frames.data(), count);
  std::string text = "\n********** Begin Stack Dump - ";
  text += label ? label : "";
  text += "\n";
  for (int i = 0; symbols && i < count; ++i) {
    text += symbols[i];
    text += "\n";
  }
  text += "********** End Stack Dump\n";
  std::free(symbols);
  VelmLogUTF8("%s", text.c_str());
}
