#pragma once
// Internal: the file URL of a POSIX path held in a VelmString, for the path classes.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmString.h"

// A new URL (one reference); null when the string has no storage.
inline CFURLRef VelmCreatePathURL(const VelmString& path, bool isDirectory) {
  CFStringRef text = path.toCFString();
  return text ? CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, isDirectory) : nullptr;
}
