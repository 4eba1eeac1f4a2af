#pragma once
// Internal: float to integer conversions that stay defined for every input. Values
// outside the target range saturate to its limits and NaN becomes 0.
#include <cmath>
#include <cstdint>
#include <limits>

inline int32_t VelmSaturateToInt32(double v) {
  if (std::isnan(v)) {
    return 0;
  }
  if (v >= 2147483647.0) {
    return std::numeric_limits<int32_t>::max();
  }
  if (v <= -2147483648.0) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(v);
}

inline int64_t VelmSaturateToInt64(double v) {
  if (std::isnan(v)) {
    return 0;
  }
  if (v >= 9223372036854775807.0) {
    return std::numeric_limits<int64_t>::max();
  }
  if (v <= -9223372036854775808.0) {
    return std::numeric_limits<int64_t>::min();
  }
  return static_cast<int64_t>(v);
}
