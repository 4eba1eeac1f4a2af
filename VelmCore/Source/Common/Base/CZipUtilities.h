#pragma once
// Small helpers of the zip archive classes.
#include <CoreFoundation/CoreFoundation.h>
#include <minizip/zip.h>

#include "VelmCore/VelmCoreExport.h"

class CZipUtilities {
 public:
  // Dates a new entry with the current local time (months 0 to 11, four-digit year).
  static void setTimeInfo(zip_fileinfo* fileInfo);
  // True when names holds a CFString equal to cName (UTF-8), ignoring case. Elements that
  // are not strings are skipped; a null array or name gives false. Searched last to first.
  static bool CFStringArraySearch(CFArrayRef names, const char* cName);
};
