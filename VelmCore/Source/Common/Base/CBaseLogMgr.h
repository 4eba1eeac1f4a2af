#pragma once
// The process's one log manager: builds each message into a line under its recursive
// mutex and hands the line to every installed logger, in order of installation.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VelmCore/CBaseCore.h"
#include "CBaseLogger.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmMutex.h"

class CBaseLoggerFile;

class CBaseLogMgr {
 public:
  // Created on first use, never destroyed.
  static CBaseLogMgr& GetSharedInstance();

  virtual ~CBaseLogMgr();

  // The source of lines logged without one; null means "Velm".
  void SetSource(CFStringRef source);

  // Installs the logger (one reference) when its Startup answers 0; true when installed.
  bool AddLogger(CBaseLogger* logger);
  // Shuts an installed logger down and drops it; others are ignored.
  void RemoveLogger(CBaseLogger* logger);
  // Drops every logger without shutting it down.
  void RemoveAllLoggers();

  // Installs a file logger for url; with a null url, the default log file when no logger
  // is installed yet. A file that cannot be opened, or a default one whose folder cannot be
  // made, gets a logger to standard error.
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

  // Text that came from a peer (a request's line, path, parameters or headers, an
  // identifier, an excerpt of a body), made fit for one log line where it enters it: control
  // characters (C0, DEL, C1, the line and paragraph separators, the bidirectional marks,
  // embeddings, overrides and isolates) and bytes that are not UTF-8 as \xNN, each byte of the
  // character, and a backslash doubled; at most maxBytes of the text, then "…". The
  // process's own multi-line entries (stack dumps, traces) are written as given.
  static constexpr size_t kPeerTextBytes = 256;
  static std::string EscapePeerText(std::string_view text, size_t maxBytes = kPeerTextBytes);
  // The same for a string; a new string (null for null).
  static CFStringRef CopyEscapedPeerText(CFStringRef text, size_t maxBytes = kPeerTextBytes);

  static constexpr int kThreshold = 4;
  // Room for a message formatted before the lock is taken; longer ones are formatted the
  // general way.
  static constexpr size_t kEarlyMessageSize = 1024;

 private:
  // An installed logger; file is the same object when it is exactly a CBaseLoggerFile,
  // which takes the line as UTF-8 without a CoreFoundation string in between.
  struct Installed {
    CoreRef<CBaseLogger> logger;
    CBaseLoggerFile* file;
  };
  struct LoggerList {
    std::vector<Installed> entries;
    bool onlyFiles = true;  // every entry is a file logger (also when there is none)
  };

  // The parts of one line that are not the message. Indentation, thread tag and time
  // stamp are ASCII.
  struct LineHead {
    std::string prefix;
    bool stamped = false;          // time stamp and source present
    CFStringRef source = nullptr;  // null: the default "Velm"
  };
  // What one line is built in; the manager keeps one for the outermost line, a line
  // logged from inside a logger uses its own.
  struct LineBuffers {
    LineHead head;
    std::string message;  // the message as UTF-8
    std::string utf8;     // the whole line as UTF-8
    std::vector<UniChar> scratch;
  };

  // The buffers of a line that begins now, while it is built and handed out: the
  // manager's own for the outermost line, fresh ones (kept in nested) for a line logged
  // from inside a logger. Lists of loggers replaced meanwhile are released at the end of
  // the outermost line.
  class LineScope {
   public:
    LineScope(CBaseLogMgr& manager, std::unique_ptr<LineBuffers>& nested);
    ~LineScope();
    LineScope(const LineScope&) = delete;
    LineScope& operator=(const LineScope&) = delete;
    LineBuffers& Buffers() const { return fBuffers; }

   private:
    CBaseLogMgr& fManager;
    LineBuffers& fBuffers;
  };

  CBaseLogMgr();
  // Builds the line and hands it to loggers, which were installed when the line began.
  // The message is the string message or, when that is null, messageUTF8 (then every one
  // of loggers is a file logger). Call with the mutex held.
  void Emit(const VelmLogStyle& style, CFStringRef source, int errorNumber, CFStringRef message,
            std::string_view messageUTF8, const LoggerList& loggers, LineBuffers& buffers);
  // Installs list as the loggers and answers the list it replaces, which is kept until
  // the end of the line when one is being built. Call with the mutex held.
  std::shared_ptr<const LoggerList> SetLoggers(std::shared_ptr<const LoggerList> list);
  void BuildHead(const VelmLogStyle& style, CFStringRef source, LineHead& head);
  // The line as UTF-8 (file loggers) or as a string owned by the caller (other loggers).
  // buffers.utf8 from buffers.head and message.
  void BuildUTF8(std::string_view message, int errorNumber, bool newline, LineBuffers& buffers);
  CFStringRef CreateLine(const LineHead& head, CFStringRef message, int errorNumber, bool newline);
  // Appends "YYYY-MM-DD H:MM:SS " in local time.
  void AppendTimeStamp(std::string& out);
  // The indentation count of the calling thread (see fIndentMap).
  int IndentOfCurrentThread(bool restartAfter100);

  // Replaced as a whole on every change (see SetLoggers).
  std::shared_ptr<const LoggerList> fLoggers;
  // fLoggers->onlyFiles, readable without the mutex.
  std::atomic<bool> fOnlyFiles{true};
  CoreRef<__VelmMutex> fMutex;
  CFRef<CFStringRef> fSource;
  // Indentation counts by thread id, handed out in order of each thread's first indented
  // line; entries are never removed. Touched only under the mutex.
  std::map<uint32_t, int> fIndentMap;
  int fCurIndent = 0;

  // Lines being built on the thread that holds the mutex; the outermost uses fBuffers.
  int fDepth = 0;
  LineBuffers fBuffers;
  std::vector<std::shared_ptr<const LoggerList>> fRetired;

  // The last time stamp made: its whole second, the TZ value it was made under, its text.
  // The zone's rules are read again when either changes.
  time_t fStampSecond = 0;
  bool fStampValid = false;
  bool fStampHadTZ = false;
  std::string fStampTZ;
  char fStamp[64] = {};
  size_t fStampLength = 0;
};
