#pragma once
// Calendar components carried by a date across the flat interface.
#include <stdint.h>

struct VelmDateComponents {
  int32_t year;         // 0 (unset) or 1701 to 2200
  int32_t month;        // 0 to 12
  int32_t day;          // 0 to 31
  int32_t hour;         // 0 to 24
  int32_t minute;       // 0 to 60
  int32_t second;       // 0 to 60
  int32_t reserved;     // carried unchanged
  int32_t utcOffset;    // carried unchanged: seconds east of UTC when hasTimeZone is set
  int32_t hasTimeZone;  // 1 for components made from a Unix time (UTC)
};
