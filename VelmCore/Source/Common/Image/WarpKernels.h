#pragma once
// The sampling loops of the affine image warp: one destination row at a time, for nearest
// neighbour, bilinear and bicubic (Catmull-Rom) sampling between 8-bit, 16-bit and float
// samples. The plain versions are the reference; versions for SSE4.1 and AVX2 (chosen at
// run time with the blitter's processor levels) serve the common case of 8-bit RGBA into
// 8-bit RGBA and give bit for bit the same results, because every float operation is the
// same one in the same order (the library is built without FMA contraction).
//
// Per destination pixel (x, y): sx = (a * x + b * y) + offX, sy = (c * x + d * y) + offY
// (x and y as floats); the P source planes are sampled there, each value times scale is
// stored (integer destinations: limited to 0..max, NaN as 0, rounded half away from zero;
// bicubic also limits float destinations to 0..1), and a destination with P + 1 planes
// gets the type's maximum as its last sample. Pure functions of their arguments.
#include <stdint.h>

#include "VelmAccelerate/BlitKernels.h"
#include "VelmCore/VelmGeometryTypes.h"
#include "VelmCore/VelmImageTypes.h"

enum class WarpSampleType : int { kUInt8 = 0, kUInt16 = 1, kFloat = 2 };

struct WarpParams {
  // The source pixels: sample of plane p at source column i, row j is
  // region[(j - originY) * stride + (i - originX) * planes + p].
  const void* region;
  int64_t stride;
  int32_t originX, originY;
  // The region of the source that the destination rectangle needs: bilinear positions
  // are limited to it.
  int32_t regionLeft, regionTop, regionRight, regionBottom;
  // Nearest-neighbour and bicubic positions are limited to the box of the source that the
  // destination rectangle maps to (right and bottom exclusive).
  int32_t boxLeft, boxTop, boxRight, boxBottom;
  // The inverse transform's linear part and the offsets of pixel centres.
  float a, b, c, d, offX, offY;
  int32_t planes;     // P, 1 to 6
  int32_t outPlanes;  // P or P + 1
  float scale;        // source units to destination units
};

// The Catmull-Rom basis (tension 0.5): the weight of tap j (offsets -1, 0, +1, +2) at
// fraction t is ((B[0][j] + t * B[1][j]) + t^2 * B[2][j]) + t^3 * B[3][j].
inline constexpr float kWarpCubicBasis[4][4] = {
    {0.0f, 1.0f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.5f, 0.0f}, {1.0f, -2.5f, 2.0f, -0.5f}, {-0.5f, 1.5f, -1.5f, 0.5f}};

// Writes count destination pixels of row y from column x on into out (outPlanes samples
// each of the destination type).
using WarpRowFn = void (*)(const WarpParams& params, int32_t y, int32_t x, int32_t count, void* out);

// The source image itself with its edge mode, for the pixels whose taps reach outside it.
struct WarpEdge {
  const uint8_t* image;  // the first pixel of bounds, rows rowBytes apart
  int64_t rowBytes;
  _VelmRect bounds;
  int32_t colourPlanes;  // the planes before the alpha planes
  const void* fill;      // the fill pixel (planes samples of the source type), or null
  bool allPlanes;        // without a fill pixel: keep the edge pixel's alpha
};
using WarpEdgeRowFn = void (*)(const WarpParams& params, const WarpEdge& edge, int32_t y, int32_t x, int32_t count,
                               void* out);

// The loop of a method (nearest, bilinear, bicubic) and a pair of sample types at level;
// levels above the plain one fall back to it where they have no loop of their own.
VELM_EXPORT WarpRowFn WarpRowKernel(BlitKernelLevel level, VelmBlitMode method, WarpSampleType source,
                                    WarpSampleType destination, int32_t planes, int32_t outPlanes);
// Whether level has a loop of its own for these arguments.
VELM_EXPORT bool WarpRowKernelIsVector(BlitKernelLevel level, VelmBlitMode method, WarpSampleType source,
                                       WarpSampleType destination, int32_t planes, int32_t outPlanes);
// The plain loop that reads the image through its edge mode; bit for bit what the region
// loop gives for a region filled the same way.
VELM_EXPORT WarpEdgeRowFn WarpEdgeRowKernel(VelmBlitMode method, WarpSampleType source, WarpSampleType destination);
// Whether every tap of destination pixel (x, y) lies inside the rectangle.
VELM_EXPORT bool WarpTapsInside(const WarpParams& params, VelmBlitMode method, int32_t x, int32_t y,
                                const _VelmRect& inside);
// The scale factor from source to destination units.
VELM_EXPORT float WarpScale(WarpSampleType source, WarpSampleType destination);

// The vector loop over the image with its edge mode for a method and pair of sample types
// at level, or null where there is none.
VELM_EXPORT WarpEdgeRowFn WarpEdgeRowVectorKernel(BlitKernelLevel level, VelmBlitMode method, WarpSampleType source,
                                                  WarpSampleType destination, int32_t planes, int32_t outPlanes);

// The vector loops (8-bit, 4 planes into 4 planes), one file per instruction set.
void WarpRowBilinearRGBA8SSE41(const WarpParams& params, int32_t y, int32_t x, int32_t count, void* out);
void WarpRowBicubicRGBA8SSE41(const WarpParams& params, int32_t y, int32_t x, int32_t count, void* out);
void WarpRowBilinearRGBA8AVX2(const WarpParams& params, int32_t y, int32_t x, int32_t count, void* out);
void WarpRowBicubicRGBA8AVX2(const WarpParams& params, int32_t y, int32_t x, int32_t count, void* out);
void WarpEdgeRowBilinearRGBA8AVX2(const WarpParams& params, const WarpEdge& edge, int32_t y, int32_t x, int32_t count,
                                  void* out);
void WarpEdgeRowBicubicRGBA8AVX2(const WarpParams& params, const WarpEdge& edge, int32_t y, int32_t x, int32_t count,
                                 void* out);
