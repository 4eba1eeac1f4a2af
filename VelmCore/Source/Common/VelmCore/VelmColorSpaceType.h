#pragma once
// The colour spaces of images and colour profiles.
#include <stdint.h>

typedef int32_t VelmColorSpaceType;

enum : VelmColorSpaceType {
  kVelmColorSpaceUnknown = 0,
  kVelmColorSpaceGray = 1,
  kVelmColorSpaceRGB = 2,
  kVelmColorSpaceCMYK = 3
};
