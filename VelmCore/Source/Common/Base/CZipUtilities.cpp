/*
 * Helpers of the zip writer: stamping new entries with the local time and looking up a name in a
 * CFArray without regard to case.
 */
#include "CZipUtilities.h"

#include <CoreFoundation/CFRef.h>

#include <ctime>

void CZipUtilities::setTimeInfo(zip_fileinfo* fileInfo) {
  if (fileInfo == nullptr) return;
  const std::time_t now = std::time(nullptr);
  // localtime_r fills this caller-owned tm, so concurrent callers share no static buffer.
  struct tm local {};
  ::localtime_r(&now, &local);
  fileInfo->tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
  fileInfo->tmz_date.tm_min = static_cast<uInt>(local.tm_min);
  fileInfo->tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
  fileInfo->tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
  fileInfo->tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
  // tm counts years from 1900 while tmz_date takes the full year, hence the added 1900; months
  // stay 0 to 11.
  fileInfo->tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
  fileInfo->dosDate = 0;
}

bool CZipUtilities::CFStringArraySearch(CFArrayRef names, const char* cName) {
  if (names == nullptr || cName == nullptr) return false;
  // cName is converted once; text that is not valid UTF-8 gives a null string and so false.
  auto name = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(kCFAllocatorDefault, cName, kCFStringEncodingUTF8));
  if (!name) return false;
  for (CFIndex i = CFArrayGetCount(names) - 1; i >= 0; --i) {
    auto element = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(names, i));
    if (element == nullptr || CFGetTypeID(element) != CFStringGetTypeID()) continue;
    if (CFStringCompare(static_cast<CFStringRef>(element), name, kCFCompareCaseInsensitive) == kCFCompareEqualTo)
      return true;
  }
  return false;
}
