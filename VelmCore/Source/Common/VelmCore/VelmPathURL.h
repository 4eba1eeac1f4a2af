#pragma once
// Internal, for the path classes: the file URL of a POSIX path held in a VelmString, and
// the status getLastError answers.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmErrorStatus.h"
#include "VelmString.h"

// A new URL (one reference); null when the string has no storage.
inline CFURLRef VelmCreatePathURL(const VelmString& path, bool isDirectory) {
  CFStringRef text = path.toCFString();
  return text ? CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, isDirectory) : nullptr;
}

// What getLastError answers on this thread; each path class (Owner) keeps its own.
template <class Owner>
struct VelmPathLastError {
  static thread_local VelmErrorStatus status;

  // Keeps status; true when it is kVelmNoErr.
  static bool Record(VelmErrorStatus value) {
    status = value;
    return value == kVelmNoErr;
  }
};

template <class Owner>
thread_local VelmErrorStatus VelmPathLastError<Owner>::status = kVelmNoErr;
