/*
 * Evaluates three smoothing kernels at a distance x in single precision, and maps smoothing modes
 * 1 to 3 to a kernel and the radius beyond which it is zero. The mapping is a table lookup indexed
 * by mode - 1.
 */
#include "BlitterFilters.h"

#include <math.h>

namespace {

constexpr float kPi = 3.1415927f;

struct FilterEntry {
  BlitterFilterProc filter;
  float radius;
};

// Indexed by mode - 1.
constexpr FilterEntry kFilters[] = {
    {linearFilter, 1.0f},
    {cubicFilter, 2.0f},
    {lanczos3Filter, 3.0f},
};

}  // namespace

float linearFilter(float x) {
  const float t = fabsf(x);
  return t < 1.0f ? 1.0f - t : 0.0f;
}

float cubicFilter(float x) {
  const float t = fabsf(x);
  // The two pieces meet at t = 1, where both give 0.5 / 6. The outer piece reaches 0 at t = 2:
  // (-28 + 72 - 60 + 16) / 6 = 0.
  if (t < 1.0f) return (4.5f * t * t * t - 9.0f * t * t + 5.0f) / 6.0f;
  if (t < 2.0f) return (-3.5f * t * t * t + 18.0f * t * t - 30.0f * t + 16.0f) / 6.0f;
  return 0.0f;
}

float lanczos3Filter(float x) {
  const float t = fabsf(x);
  // Near zero, returning the limit 1 avoids dividing by pt * pt, which is close to 0.
  if (t < 0.000001f) return 1.0f;
  if (t < 3.0f) {
    const float pt = kPi * t;
    return 3.0f * sinf(pt) * sinf(pt / 3.0f) / (pt * pt);
  }
  return 0.0f;
}

bool BlitterFilterForMode(VelmAccelerateBlitMode mode, BlitterFilterProc* filter, float* radius) {
  // Nearest (0) and any other mode outside 1 to 3 return false and leave both outputs untouched.
  // Either output pointer may be null.
  if (mode < kVelmAccelerateBlitLinear || mode > kVelmAccelerateBlitLanczos3) return false;
  const FilterEntry& entry = kFilters[mode - 1];
  if (filter) *filter = entry.filter;
  if (radius) *radius = entry.radius;
  return true;
}
