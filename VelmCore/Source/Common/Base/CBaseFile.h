#pragma once
// One directory entry as folder listings hand it out: its location, modification date
// and name. Reference-counted, born with a count of 1.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/CBaseCore.h"

class CBaseFile : public CBaseCore {
 public:
  CBaseFile();
  // The entry name inside folder (a non-directory component).
  CBaseFile(CFURLRef folder, CFStringRef name);
  ~CBaseFile() override;

  void Init(CFURLRef location, CFDateRef date);
  // Retains url; the name becomes its last path component.
  void SetLocation(CFURLRef url);
  void SetLocation(CFURLRef folder, CFStringRef name);
  void SetModDate(CFDateRef date);

  CFURLRef GetLocation() const { return fLocation; }
  CFDateRef GetModDate() const { return fModDate; }
  CFStringRef GetName() const { return fName; }

  // Names without regard to case or width, digits as numbers ("file2" before "file10").
  CFComparisonResult CompareByName(const CBaseFile& other) const;
  CFComparisonResult CompareByModDate(const CBaseFile& other) const;
  static CFComparisonResult CompareByNameFunc(const void* a, const void* b, void* context);

  // Reads the modification date from the item's attributes: 0, or 0xFFFFFFFF when they
  // cannot be read.
  UInt32 LoadInfo();

 private:
  CFRef<CFURLRef> fLocation;
  CFRef<CFDateRef> fModDate;
  CFRef<CFStringRef> fName;
};
