#pragma once
// Internal: a float stored as a sample. flt32 takes it as it is; the integer types truncate
// it toward zero to int32 (NaN 0, beyond the int32 range saturated) and keep its low 8, 16
// or 32 bits.
#include <type_traits>

#include "VelmCore/VelmSaturate.h"

template <typename T>
inline T VelmStoreSample(float value) {
  if constexpr (std::is_floating_point_v<T>) {
    return value;
  } else {
    return static_cast<T>(VelmSaturateToInt32(value));
  }
}
