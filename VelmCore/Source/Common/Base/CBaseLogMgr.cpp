#include "CBaseLogMgr.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <CoreFoundation/CFRef.h>

#include "CBaseCoreFile.h"
#include "CBaseLoggerFile.h"
#include "CBaseMutex.h"
#include "StMutexLocker.h"
#include "VelmDir.h"
#include "VelmErrorStatus.h"
#include "VelmThread.h"

namespace {

void AppendASCII(std::u16string& out, const char* text) {
  for (; *text; ++text) out.push_back(static_cast<unsigned char>(*text));
}

void AppendString(std::u16string& out, CFStringRef text) {
  const CFIndex length = text ? CFStringGetLength(text) : 0;
  if (length <= 0) return;
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(length));
  CFStringGetCharacters(text, CFRangeMake(0, length), reinterpret_cast<UniChar*>(out.data() + start));
}

// "YYYY-MM-DD H:MM:SS " in local time. The time is rounded to whole seconds once and
// then split, so the seconds never read 60.
void AppendTimeStamp(std::u16string& out) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t whole = now.tv_sec + (now.tv_nsec >= 500000000L ? 1 : 0);
  tzset();
  tm local{};
  localtime_r(&whole, &local);
  char stamp[64];
  snprintf(stamp, sizeof stamp, "%4d-%02d-%02d %d:%02d:%02d ", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  AppendASCII(out, stamp);
}

}  // namespace

CBaseLogMgr& CBaseLogMgr::GetSharedInstance() {
  static CBaseLogMgr* const sInstance = new CBaseLogMgr();
  return *sInstance;
}

CBaseLogMgr::CBaseLogMgr() : fMutex(VelmMutexCreate()) {}

CBaseLogMgr::~CBaseLogMgr() {
  if (fSource) CFRelease(fSource);
  fMutex->Release();
}

void CBaseLogMgr::SetSource(CFStringRef source) {
  StMutexLocker locker(fMutex);
  if (source) CFRetain(source);
  if (fSource) CFRelease(fSource);
  fSource = source;
}

void CBaseLogMgr::AddLogger(CBaseLogger* logger) {
  if (!logger) return;
  StMutexLocker locker(fMutex);
  if (logger->Startup() == 0) fLoggers.emplace_back(logger);
}

void CBaseLogMgr::RemoveLogger(CBaseLogger* logger) {
  StMutexLocker locker(fMutex);
  const auto found = std::find_if(fLoggers.begin(), fLoggers.end(),
                                  [&](const CoreRef<CBaseLogger>& held) { return held.get() == logger; });
  if (found == fLoggers.end()) return;
  // Keeps the logger alive through its Shutdown even when the list held the last reference.
  CoreRef<CBaseLogger> removed = *found;
  fLoggers.erase(found);
  removed->Shutdown();
}

void CBaseLogMgr::RemoveAllLoggers() {
  std::vector<CoreRef<CBaseLogger>> removed;
  StMutexLocker locker(fMutex);
  removed.swap(fLoggers);
}

void CBaseLogMgr::Log(const VelmLogStyle* style, CFStringRef source, int errorNumber, CFStringRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogV(style, source, errorNumber, format, arguments);
  va_end(arguments);
}

void CBaseLogMgr::LogV(const VelmLogStyle* style, CFStringRef source, int errorNumber, CFStringRef format,
                       va_list arguments) {
  const VelmLogStyle effective = style ? *style : VelmLogGetDefaultLogStyle();
  if (effective.fLevel > kThreshold || !format) return;
  StMutexLocker locker(fMutex);
  CFStringRef line = CreateMessage(effective, source, errorNumber, format, arguments);
  if (!line) return;
  WriteLine(line);
  CFRelease(line);
}

void CBaseLogMgr::LogNoArgs(const VelmLogStyle* style, CFStringRef source, int errorNumber, CFStringRef message) {
  const VelmLogStyle effective = style ? *style : VelmLogGetDefaultLogStyle();
  if (effective.fLevel > kThreshold || !message) return;
  StMutexLocker locker(fMutex);
  CFStringRef line = CreateMessageNoArgs(effective, source, errorNumber, message);
  if (!line) return;
  WriteLine(line);
  CFRelease(line);
}

void CBaseLogMgr::WriteLine(CFStringRef line) {
  // A logger may add or remove loggers from its Log; the ones installed now get the line.
  const std::vector<CoreRef<CBaseLogger>> loggers = fLoggers;
  for (const auto& logger : loggers) logger->Log(line);
}

CFStringRef CBaseLogMgr::CreateMessage(const VelmLogStyle& style, CFStringRef source, int errorNumber,
                                       CFStringRef format, va_list arguments) {
  CFStringRef message = CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, arguments);
  if (!message) return nullptr;
  CFStringRef line = CreateMessageNoArgs(style, source, errorNumber, message);
  CFRelease(message);
  return line;
}

int CBaseLogMgr::IndentOfCurrentThread(bool restartAfter100) {
  const uint32_t thread = VelmProcessGetCurrentThreadID();
  const auto found = fIndentMap.find(thread);
  if (found != fIndentMap.end()) return found->second;
  const int indent = fCurIndent;
  fIndentMap.emplace(thread, indent);
  fCurIndent = (restartAfter100 && indent >= 100) ? 1 : indent + 1;
  return indent;
}

CFStringRef CBaseLogMgr::CreateMessageNoArgs(const VelmLogStyle& style, CFStringRef source, int errorNumber,
                                             CFStringRef message) {
  std::u16string line;
  if (style.fIndent) {
    const int indent = IndentOfCurrentThread(style.fIndentRestart != 0);
    if (indent > 0) line.append(static_cast<size_t>(indent), u' ');
  }
  if (style.fThreadTag) {
    char tag[32];
    snprintf(tag, sizeof tag, "[%c%d] ", VelmProcessGetIsMainThread() ? 'm' : ' ',
             static_cast<int>(VelmProcessGetCurrentThreadID()));
    AppendASCII(line, tag);
  }
  if (style.fTimeAndSource) {
    AppendTimeStamp(line);
    if (source) {
      AppendString(line, source);
    } else if (fSource) {
      AppendString(line, fSource);
    } else {
      AppendASCII(line, "Velm");
    }
    AppendASCII(line, " - ");
  }
  AppendString(line, message);
  if (errorNumber != 0) {
    char suffix[40];
    snprintf(suffix, sizeof suffix, " Error Number = %d", errorNumber);
    AppendASCII(line, suffix);
  }
  if (style.fNewline) line.push_back(u'\n');
  return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(line.data()),
                                      static_cast<CFIndex>(line.size()));
}

void CBaseLogMgr::AddFileLogger(CFURLRef url) {
  CFRef<CFURLRef> path(url);
  if (!path) {
    {
      StMutexLocker locker(fMutex);
      if (!fLoggers.empty()) return;
    }
    CFURLRef found = nullptr;
    if (GetLogFilePathCopy(nullptr, CFSTR("kestoLog.txt"), found) != 0 || found == nullptr) return;
    path = CFRef<CFURLRef>::Adopt(found);
  }
  auto logger = CoreRef<CBaseLoggerFile>::Adopt(new CBaseLoggerFile());
  logger->SetPath(path);
  AddLogger(logger.get());
}

int CBaseLogMgr::GetLogFilePathCopy(CFStringRef subfolder, CFStringRef fileName, CFURLRef& out) {
  auto maker = CFRef<CFMutableStringRef>::Adopt(VelmDir::createSoftwareDirectoryName());
  CFURLRef found = nullptr;
  VELM_TRY(CBaseCoreFile::GetFolderPathCopy(nullptr, kVelmFolderTypeUserAppSupport, maker, &found));
  auto folder = CFRef<CFURLRef>::Adopt(found);
  if (!folder) return VELM_TRAIL(kVelmErrCannotOperate);
  if (subfolder) folder = CFRef<CFURLRef>::Adopt(CBaseCoreFile::CreatePathAppendingPartialPath(folder, subfolder));
  if (!folder) return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(CBaseCoreFile::CreateDirectory(folder));
  CFURLRef file = CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder,
                                                        fileName ? fileName : CFSTR("kestoLog.txt"), false);
  if (file == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  out = file;
  return kVelmNoErr;
}
