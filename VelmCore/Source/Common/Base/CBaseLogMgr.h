#pragma once
// The process's one log manager: builds each message into a line under its recursive
// mutex and hands the line to every installed logger, in order of installation.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdarg>
#include <cstdint>
#include <map>
#include <vector>

#include "CBaseCore.h"
#include "CBaseLogger.h"
#include "VelmLog.h"
#include "VelmMutex.h"

class VELM_EXPORT CBaseLogMgr {
 public:
  // Created on first use, never destroyed.
  static CBaseLogMgr& GetSharedInstance();

  virtual ~CBaseLogMgr();

  // The source of lines logged without one; null means "Velm".
  void SetSource(CFStringRef source);

  // Installs the logger (one reference) when its Startup answers 0.
  void AddLogger(CBaseLogger* logger);
  // Shuts an installed logger down and drops it; others are ignored.
  void RemoveLogger(CBaseLogger* logger);
  // Drops every logger without shutting it down.
  void RemoveAllLoggers();

  // Installs a file logger for url; with a null url, the default log file when no logger
  // is installed yet.
  void AddFileLogger(CFURLRef url);
  // The file fileName in the maker folder of the user's application support (inside
  // subfolder when given), folders created as needed. The caller owns out.
  int GetLogFilePathCopy(CFStringRef subfolder, CFStringRef fileName, CFURLRef& out);

  // Formats the message (a CoreFoundation format) and writes the line; a style level
  // above the threshold returns before formatting. A null style is the default style.
  void Log(const VelmLogStyle* style, CFStringRef source, int errorNumber, CFStringRef format, ...);
  void LogV(const VelmLogStyle* style, CFStringRef source, int errorNumber, CFStringRef format, va_list arguments);
  // The same with message written as it is.
  void LogNoArgs(const VelmLogStyle* style, CFStringRef source, int errorNumber, CFStringRef message);

  // The finished line of message (owned by the caller). Call with the mutex held.
  CFStringRef CreateMessage(const VelmLogStyle& style, CFStringRef source, int errorNumber, CFStringRef format,
                            va_list arguments);
  CFStringRef CreateMessageNoArgs(const VelmLogStyle& style, CFStringRef source, int errorNumber,
                                  CFStringRef message);

  static constexpr int kThreshold = 4;

 private:
  CBaseLogMgr();
  void WriteLine(CFStringRef line);
  // The indentation count of the calling thread (see fIndentMap).
  int IndentOfCurrentThread(bool restartAfter100);

  std::vector<CoreRef<CBaseLogger>> fLoggers;
  __VelmMutex* fMutex;
  CFStringRef fSource = nullptr;
  // Indentation counts by thread id, handed out in order of each thread's first indented
  // line; entries are never removed. Touched only under the mutex.
  std::map<uint32_t, int> fIndentMap;
  int fCurIndent = 0;
};
