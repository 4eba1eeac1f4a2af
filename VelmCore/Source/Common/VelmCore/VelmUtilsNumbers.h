#pragma once
// Tile arithmetic, pyramid levels and magnifications, padding, float comparison,
// 32-bit rationals, standard exposure times and degrees-minutes-seconds coordinates.
// A rational is a 64-bit value: numerator in the low 32 bits, denominator in the high.
#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#include "VelmCoreExport.h"
#include "VelmGeometryTypes.h"

// A GPS coordinate as three rationals: degrees, minutes, seconds.
struct VelmGPSCoordinate {
  uint64_t degrees;
  uint64_t minutes;
  uint64_t seconds;
};

// One standard exposure time: the rational as stored, its label, and its value in
// seconds (numerator / denominator).
struct _ExposureTimeEntry {
  uint32_t numerator;
  uint32_t denominator;
  const char* label;
  float value;
};

VELM_EXTERN_C_BEGIN

// Tile sizes and alignments must be positive; with 0 the results are 0.
VELM_EXPORT void VelmUtilsCalcTileDimensions(_VelmRect rect, int32_t tileSize, int32_t* tilesDown,
                                             int32_t* tilesAcross);
VELM_EXPORT _VelmRect VelmUtilsCalcTileRange(_VelmRect rect, int32_t tileSize);
VELM_EXPORT _VelmRect VelmUtilsCalcTileBoundingRectangle(_VelmRect rect, int32_t tileSize);

VELM_EXPORT float VelmUtilsLevelToMag(int32_t level);
VELM_EXPORT int32_t VelmUtilsMagToLevel(float mag);
VELM_EXPORT int32_t VelmUtilsGetPadCount(int32_t n, int32_t alignment);
VELM_EXPORT bool VelmUtilsIsFloatEqual(float a, float b, float epsilon);

VELM_EXPORT uint64_t VelmUtilsFloatToRational(float value);
// A zero denominator reads as 0.
VELM_EXPORT float VelmUtilsRationalToFloat(uint64_t rational);

// The largest standard exposure time not above seconds, formatted with "%f"; null when
// seconds is below 1/8000 or at least 2000. The caller releases the string.
VELM_EXPORT CFStringRef VelmUtilsCreateExposureTimeDisplayString(float seconds);
// The same standard time as its stored rational, or 0.
VELM_EXPORT uint64_t VelmUtilsGetRationalForExposureTime(float seconds);
// The 67 standard exposure times sorted by value; count receives the number of entries.
VELM_EXPORT const _ExposureTimeEntry* VelmUtilsGetExposureTimeTable(int32_t* count);

VELM_EXPORT VelmGPSCoordinate* VelmUtilsCreateVelmGPSCoordinateFromDegrees(VelmGPSCoordinate* coordinate,
                                                                          double degrees);

VELM_EXTERN_C_END
