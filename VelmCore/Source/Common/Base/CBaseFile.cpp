/*
 * Implements a directory entry whose name and location are kept in step by the two SetLocation
 * forms. Its modification date comes from the caller through Init or SetModDate, or from the file
 * system through LoadInfo. The comparisons order entries by name or by date and put an entry
 * missing that value before one that has it. CompareByNameFunc adapts the name order to the
 * CoreFoundation comparator signature for sorting arrays of entry pointers.
 */
#include "CBaseFile.h"

#include <sys/stat.h>

#include <climits>
#include <utility>

CBaseFile::CBaseFile() = default;

CBaseFile::CBaseFile(CFURLRef folder, CFStringRef name) { SetLocation(folder, name); }

CBaseFile::~CBaseFile() = default;

void CBaseFile::Init(CFURLRef location, CFDateRef date) {
  SetLocation(location);
  SetModDate(date);
}

void CBaseFile::SetLocation(CFURLRef url) {
  fLocation = CFRef<CFURLRef>(url);
  // A null url clears both the location and the name.
  fName.reset(url ? CFURLCopyLastPathComponent(url) : nullptr);
}

void CBaseFile::SetLocation(CFURLRef folder, CFStringRef name) {
  // Null input or a failed append leaves the location and the name as they were.
  if (folder == nullptr || name == nullptr) return;
  auto url = CFRef<CFURLRef>::Adopt(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder, name, false));
  if (!url) return;
  fLocation = std::move(url);
  fName = CFRef<CFStringRef>(name);
}

void CBaseFile::SetModDate(CFDateRef date) { fModDate = CFRef<CFDateRef>(date); }

CFComparisonResult CBaseFile::CompareByName(const CBaseFile& other) const {
  if (!fName || !other.fName) {
    if (fName.get() == other.fName.get()) return kCFCompareEqualTo;
    return !fName ? kCFCompareLessThan : kCFCompareGreaterThan;
  }
  return CFStringCompareWithOptions(fName, other.fName, CFRangeMake(0, CFStringGetLength(fName)),
                                    kCFCompareCaseInsensitive | kCFCompareNumerically | kCFCompareWidthInsensitive |
                                        kCFCompareForcedOrdering);
}

CFComparisonResult CBaseFile::CompareByModDate(const CBaseFile& other) const {
  if (!fModDate || !other.fModDate) {
    if (fModDate.get() == other.fModDate.get()) return kCFCompareEqualTo;
    return !fModDate ? kCFCompareLessThan : kCFCompareGreaterThan;
  }
  return CFDateCompare(fModDate, other.fModDate, nullptr);
}

// The context argument is ignored, and a and b must point to CBaseFile objects.
CFComparisonResult CBaseFile::CompareByNameFunc(const void* a, const void* b, void*) {
  return static_cast<const CBaseFile*>(a)->CompareByName(*static_cast<const CBaseFile*>(b));
}

UInt32 CBaseFile::LoadInfo() {
  char path[PATH_MAX];
  struct stat st;
  // lstat reads a symbolic link itself, so a link reports its own date rather than its target's;
  // on any failure fModDate keeps its old value.
  if (!fLocation ||
      !CFURLGetFileSystemRepresentation(fLocation, true, reinterpret_cast<UInt8*>(path), sizeof path) ||
      ::lstat(path, &st) != 0)
    return 0xFFFFFFFF;
  const double seconds = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
  // Subtracting kCFAbsoluteTimeIntervalSince1970 turns Unix seconds into CFAbsoluteTime, and the
  // nanoseconds add the fraction: 978307201.5 Unix seconds become 1.5.
  fModDate.reset(CFDateCreate(kCFAllocatorDefault, seconds - kCFAbsoluteTimeIntervalSince1970));
  return 0;
}
