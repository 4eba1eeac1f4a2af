#pragma once
// The flat log interface: failure events, messages, log styles and loggers. Every
// function may be called from any thread; none reports a failure to its caller.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"

class CBaseLogger;

// How one message is written. A message is written only when its level is at most 4.
typedef struct VelmLogStyle {
  UInt8 fNewline;          // end the line with "\n"
  UInt8 fTimeAndSource;    // put the time stamp and source before the message
  UInt8 fThreadTag;        // put the thread tag before the time stamp
  UInt8 fIndent;           // put the thread's indentation first
  UInt8 fIndentRestart;    // new threads' indentation starts again at 1 after 100
  UInt8 fReserved[3];      // not read
  SInt32 fLevel;           // 0 to 4
} VelmLogStyle;

enum : SInt32 {
  kVelmLogLevelError = 1,   // VelmLogError
  kVelmLogLevelDefault = 4, // VelmLogEvent and every message without a level
  kVelmLogLevelMax = 4      // the threshold: higher levels are dropped
};

// Callbacks of a client logger; any may be null. The refcon given with them is passed
// to each call.
typedef struct VelmLoggerProcs {
  void (*log)(void* refcon, CFStringRef line);
  int (*startup)(void* refcon);
  void (*shutdown)(void* refcon);
} VelmLoggerProcs;

VELM_EXTERN_C_BEGIN

// "Event (code) on line L of <base name of file>" at level 4 with the default style.
VELM_EXPORT void VelmLogEvent(int code, const char* file, int line);
// The same text at level 1 with the given source.
VELM_EXPORT void VelmLogError(CFStringRef source, int code, const char* file, int line);

// A CoreFoundation format ("%@" included) with its arguments, default style.
VELM_EXPORT void VelmLog(CFStringRef format, ...);
// The message as it is (not a format), default style.
VELM_EXPORT void VelmLogNoArgs(CFStringRef message);
// The caller's style, no source, no error number.
VELM_EXPORT void VelmLogWithStyle(VelmLogStyle* style, CFStringRef format, ...);
// Newline and time stamp at the given level; source replaces the process's source for this
// line; a non-zero errorNumber appends " Error Number = <n>".
VELM_EXPORT void VelmLogWithParams(int level, CFStringRef source, int errorNumber, CFStringRef format, ...);
// printf-style UTF-8; text longer than 1,048,575 bytes is cut; invalid UTF-8 is dropped.
VELM_EXPORT void VelmLogUTF8(const char* format, ...) __attribute__((format(printf, 1, 2)));
VELM_EXPORT VelmLogStyle VelmLogGetDefaultLogStyle(void);

// Starts the logger and keeps one reference on it when its start-up answers 0.
VELM_EXPORT void VelmLogAddLogger(CBaseLogger* logger);
// Shuts an installed logger down and drops it; others are ignored.
VELM_EXPORT void VelmLogRemoveLogger(CBaseLogger* logger);
// Drops every logger without shutting it down.
VELM_EXPORT void VelmLogRemoveAllLoggers(void);
// Installs a file logger for url (null: the default log file "kestoLog.txt" in the maker
// folder, only while no logger is installed). Lines its file cannot take (a folder that
// cannot be written, a full disk) go to standard error, after a line that says why.
VELM_EXPORT void VelmLogAddFileLogger(CFURLRef url);
// The log file fileName in the maker folder (inside subfolder when given), its folders
// created. 0, or the status of the folder lookup or creation with out untouched.
VELM_EXPORT int VelmLogGetLogFilePathCopy(CFStringRef subfolder, CFStringRef fileName, CFURLRef* out);
// The source written in every line (retained); null restores "Velm".
VELM_EXPORT void VelmLogSetSource(CFStringRef source);
// Text that came from a peer, fit for one log line: control characters (bidirectional ones
// too) and bytes that are not UTF-8 written as \xNN (a backslash doubled), at most 256
// bytes of it, then "…". A new string (null for null): the caller releases it. Log a
// peer's text through these, never as it came.
VELM_EXPORT CFStringRef VelmLogCopyPeerText(CFStringRef text);
VELM_EXPORT CFStringRef VelmLogCopyPeerBytes(const void* bytes, size_t length);
VELM_EXPORT void VelmLogSetDebugAssert(int flag);
VELM_EXPORT int VelmLogGetDebugAssert(void);

// Client loggers: a logger that hands each finished line to the client's callbacks.
// Born with count 1 and no callbacks. Handles must not be null.
VELM_EXPORT CBaseLogger* VelmLoggerCreate(void);
VELM_EXPORT int VelmLoggerRetain(CBaseLogger* logger);
VELM_EXPORT int VelmLoggerRelease(CBaseLogger* logger);
// Copies the three callbacks and keeps refcon. Loggers not made by VelmLoggerCreate are
// left unchanged.
VELM_EXPORT void VelmLoggerSetProcs(CBaseLogger* logger, const VelmLoggerProcs* procs, void* refcon);

VELM_EXTERN_C_END
