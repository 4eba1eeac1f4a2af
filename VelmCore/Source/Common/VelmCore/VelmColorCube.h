#pragma once
// The colour cube functions: a cube samples the conversion between two RGB colour profiles
// on a grid^3 lattice of float RGB entries (red fastest, then green, then blue), for
// callers that interpolate colours themselves. A cube holds its two profiles until it goes.
// VelmColorCubeCreate* hand out one reference (VelmColorCubeRelease).
#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#include "VelmColorProfile.h"
#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmImageTypes.h"

class IImageColorCube;
typedef IImageColorCube __VelmColorCube;

VELM_EXTERN_C_BEGIN

VELM_EXPORT __VelmColorCube* VelmColorCubeCreate(void);
// A cube from source to target, or null when it cannot be computed.
VELM_EXPORT __VelmColorCube* VelmColorCubeCreateFromProfiles(__VelmColorProfile* source, __VelmColorProfile* target,
                                                             VelmColorSpaceType space);
VELM_EXPORT void VelmColorCubeRetain(__VelmColorCube* cube);
VELM_EXPORT void VelmColorCubeRelease(__VelmColorCube* cube);
// The entries (grid^3 x 3 floats), or null.
VELM_EXPORT const uint8_t* VelmColorCubeGetDataPtr(__VelmColorCube* cube);
VELM_EXPORT CFDataRef VelmColorCubeGetDataRef(__VelmColorCube* cube);
VELM_EXPORT void VelmColorCubeSetData(__VelmColorCube* cube, CFDataRef data);
VELM_EXPORT int VelmColorCubeGetGridSize(__VelmColorCube* cube);
VELM_EXPORT void VelmColorCubeSetGridSize(__VelmColorCube* cube, int gridSize);
VELM_EXPORT unsigned int VelmColorCubeGetMode(__VelmColorCube* cube);
VELM_EXPORT void VelmColorCubeSetMode(__VelmColorCube* cube, unsigned int mode);
// Converts the whole image in place from the cube's source profile to its target.
VELM_EXPORT VelmErrorStatus VelmColorCubeApplyToImage(__VelmColorCube* cube, __VelmImage* image);

VELM_EXTERN_C_END

// One 8-bit colour through the cube's profiles; library-internal.
VelmErrorStatus VelmColorCubeConvertRGBToRGB(__VelmColorCube* cube, uint8_t r, uint8_t g, uint8_t b, uint8_t* outR,
                                             uint8_t* outG, uint8_t* outB);
