#include "CBaseFile.h"

#include <sys/stat.h>

#include <climits>

namespace {

template <class T>
void Assign(T& field, T value) {
  if (value) CFRetain(value);
  if (field) CFRelease(field);
  field = value;
}

}  // namespace

CBaseFile::CBaseFile() = default;

CBaseFile::CBaseFile(CFURLRef folder, CFStringRef name) { SetLocation(folder, name); }

CBaseFile::~CBaseFile() {
  Assign<CFURLRef>(fLocation, nullptr);
  Assign<CFDateRef>(fModDate, nullptr);
  Assign<CFStringRef>(fName, nullptr);
}

void CBaseFile::Init(CFURLRef location, CFDateRef date) {
  SetLocation(location);
  SetModDate(date);
}

void CBaseFile::SetLocation(CFURLRef url) {
  Assign(fLocation, url);
  CFStringRef name = url ? CFURLCopyLastPathComponent(url) : nullptr;
  if (fName) CFRelease(fName);
  fName = name;
}

void CBaseFile::SetLocation(CFURLRef folder, CFStringRef name) {
  if (folder == nullptr || name == nullptr) return;
  CFURLRef url = CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder, name, false);
  if (url == nullptr) return;
  Assign(fLocation, url);
  CFRelease(url);
  Assign(fName, name);
}

void CBaseFile::SetModDate(CFDateRef date) { Assign(fModDate, date); }

CFComparisonResult CBaseFile::CompareByName(const CBaseFile& other) const {
  if (fName == nullptr || other.fName == nullptr) {
    if (fName == other.fName) return kCFCompareEqualTo;
    return fName == nullptr ? kCFCompareLessThan : kCFCompareGreaterThan;
  }
  return CFStringCompareWithOptions(fName, other.fName, CFRangeMake(0, CFStringGetLength(fName)),
                                    kCFCompareCaseInsensitive | kCFCompareNumerically | kCFCompareWidthInsensitive |
                                        kCFCompareForcedOrdering);
}

CFComparisonResult CBaseFile::CompareByModDate(const CBaseFile& other) const {
  if (fModDate == nullptr || other.fModDate == nullptr) {
    if (fModDate == other.fModDate) return kCFCompareEqualTo;
    return fModDate == nullptr ? kCFCompareLessThan : kCFCompareGreaterThan;
  }
  return CFDateCompare(fModDate, other.fModDate, nullptr);
}

CFComparisonResult CBaseFile::CompareByNameFunc(const void* a, const void* b, void*) {
  return static_cast<const CBaseFile*>(a)->CompareByName(*static_cast<const CBaseFile*>(b));
}

UInt32 CBaseFile::LoadInfo() {
  char path[PATH_MAX];
  struct stat st;
  if (fLocation == nullptr ||
      !CFURLGetFileSystemRepresentation(fLocation, true, reinterpret_cast<UInt8*>(path), sizeof path) ||
      ::lstat(path, &st) != 0)
    return 0xFFFFFFFF;
  const double seconds = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
  CFDateRef date = CFDateCreate(kCFAllocatorDefault, seconds - kCFAbsoluteTimeIntervalSince1970);
  SetModDate(date);
  if (date) CFRelease(date);
  return 0;
}
