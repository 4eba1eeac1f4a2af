/*
 * Keeps one set of calendar components and checks every change with isValid, so fComponents holds
 * either the zeros from clear or components that passed the check. setComponents stores the
 * caller's values as they are. setUnixTime converts seconds in UTC through gmtime_r and marks the
 * result as having a time zone. Both setters leave the stored date untouched when they fail, and
 * show prints the fields for reading.
 */
#include "CBaseDate.h"

#include <cstdio>
#include <ctime>

CBaseDate::CBaseDate() { clear(); }

void CBaseDate::clear() { fComponents = VelmDateComponents{}; }

bool CBaseDate::isValid(const VelmDateComponents& c) {
  const uint32_t year = uint32_t(c.year);
  return uint32_t(c.month) <= 12 && (year == 0 || (year >= 1701 && year <= 2200)) && uint32_t(c.day) <= 31 &&
         uint32_t(c.hour) <= 24 && uint32_t(c.minute) <= 60 && uint32_t(c.second) <= 60;
}

VelmErrorStatus CBaseDate::setComponents(const VelmDateComponents& components) {
  if (!isValid(components)) {
    return VELM_TRAIL(kVelmErrBadParameter);
  }
  fComponents = components;
  return kVelmNoErr;
}

VelmErrorStatus CBaseDate::getComponents(VelmDateComponents& components) const {
  components = fComponents;
  return kVelmNoErr;
}

VelmErrorStatus CBaseDate::setUnixTime(long seconds) {
  const time_t time = static_cast<time_t>(seconds);
  struct tm fields;
  if (gmtime_r(&time, &fields) == nullptr) {
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  VelmDateComponents components{};
  // struct tm counts years from 1900 and months from 0, so both are shifted to the numbering that
  // isValid and the components use.
  components.year = fields.tm_year + 1900;
  components.month = fields.tm_mon + 1;
  components.day = fields.tm_mday;
  components.hour = fields.tm_hour;
  components.minute = fields.tm_min;
  components.second = fields.tm_sec;
  components.hasTimeZone = 1;
  // A date outside the valid years could not be made again from its components.
  if (!isValid(components)) {
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  fComponents = components;
  return kVelmNoErr;
}

CFStringRef CBaseDate::show() const {
  char text[96];
  // %d adds no padding, so month 3 prints as 3, not 03, and the text need not have a fixed width.
  std::snprintf(text, sizeof text, "%d:%d:%d %d:%d:%d", fComponents.year, fComponents.month, fComponents.day,
                fComponents.hour, fComponents.minute, fComponents.second);
  return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}
