#pragma once
// A reference-counted date holding one set of calendar components, made from
// components or from a Unix time read in UTC.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmDateComponents.h"
#include "VelmCore/VelmErrorStatus.h"

class CBaseDate : public CBaseCore {
 public:
  CBaseDate();

  // All nine fields 0.
  void clear();
  // Month <= 12, year 0 or 1701 to 2200, day <= 31, hour <= 24, minute <= 60 and
  // second <= 60, all tested unsigned so that negative values fail.
  static bool isValid(const VelmDateComponents& components);
  // Copies valid components; 1005 (logged) and no change otherwise.
  VelmErrorStatus setComponents(const VelmDateComponents& components);
  VelmErrorStatus getComponents(VelmDateComponents& components) const;
  // UTC components of a Unix time, flag 1; 1003 (logged) and no change when the time
  // has no calendar date within the valid years.
  VelmErrorStatus setUnixTime(long seconds);
  // A new string "year:month:day hour:minute:second".
  CFStringRef show() const;

 private:
  VelmDateComponents fComponents;
};
