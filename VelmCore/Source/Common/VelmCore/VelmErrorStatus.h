#pragma once
// Status codes and the failure trail.
//
// The function that detects a failure, and every caller that receives one, writes it to
// the log with its own file and line before passing it on, the same way everywhere:
//
//     if (!out) return VELM_TRAIL(kVelmErrBadParameter);
//     if (VelmErrorStatus err = DoStep()) return VELM_TRAIL(err);
//     VELM_TRY(DoStep());                  // the same as the line above
//
// 0 and 1007 (cancelled) pass through without a line.
#include "VelmCoreExport.h"
#include "VelmLog.h"

typedef SInt32 VelmErrorStatus;

enum : VelmErrorStatus {
  kVelmNoErr = 0,
  kVelmErrOutOfMemory = 1002,       // an allocation or the creation of an object failed
  kVelmErrCannotOperate = 1003,     // the operation cannot be carried out on this object
  kVelmErrBadParameter = 1005,      // a required argument is null, empty or out of range
  kVelmErrCorruptData = 1006,       // corrupt or inconsistent data
  kVelmErrCancelled = 1007,         // cancelled, or end of data; never logged
  kVelmErrNotSupported = 1025,      // not supported by this object or on this platform
  kVelmErrCannotMakeValue = 1026,   // a value cannot be made or parsed
  kVelmErrDateOutOfRange = 1029,    // date components out of range
  kVelmErrWriteFailed = 1073,       // writing a property list or file failed
  kVelmErrReadFailed = 1074,        // reading a property list or file failed
  kVelmErrFileQueryFailed = -1      // size or version information unavailable
};

// Logs code with file and line unless it is 0 or 1007, and returns it unchanged.
inline VelmErrorStatus VelmTrail(VelmErrorStatus code, const char* file, int line) {
  if (code != kVelmNoErr && code != kVelmErrCancelled) VelmLogEvent(code, file, line);
  return code;
}

#define VELM_TRAIL(code) VelmTrail((code), __FILE__, __LINE__)

// Evaluates expr once; a non-zero status is trailed here and returned from the caller.
#define VELM_TRY(expr)                                      \
  do {                                                      \
    const VelmErrorStatus velmTryStatus_ = (expr);          \
    if (velmTryStatus_ != kVelmNoErr) return VELM_TRAIL(velmTryStatus_); \
  } while (0)
