#pragma once
// Test helper of the date suites: date components from their fields.
#include "VelmCore/VelmDateComponents.h"

inline VelmDateComponents MakeDateComponents(int year, int month, int day, int hour = 0, int minute = 0,
                                             int second = 0) {
  VelmDateComponents c{};
  c.year = year;
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  c.second = second;
  return c;
}
