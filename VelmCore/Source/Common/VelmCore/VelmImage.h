#pragma once
// The image engine's flat interface: opaque __VelmImage handles (each the image record
// itself, reference counted) and the functions that create, query, read, write, blit,
// turn, convert, mip, save and load images.
//
// Conventions:
// - A null image, out-pointer or required buffer is logged with 1005 and 1005 is returned;
//   getters return their default instead (given beside each).
// - Statuses of the record pass back unchanged. Creating functions set *out to null first;
//   a derived image that would equal its source is the source with one more reference.
// - Rectangles are in the image's coordinate space (the origin is bounds x, y). Plane
//   ranges are lo..hi inclusive, hi -1 meaning the last plane. A row stride of 0 or less
//   means packed rows.
//
// Threads: every record operation takes the record's own recursive mutex (two records:
// the source's before the destination's). The process-wide default source type and the
// sharpen hook are atomics; the field setters are not synchronised, so fields are set
// before an image is shared between threads.
#include <CoreFoundation/CoreFoundation.h>

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "Image/CImageRecMgr.h"
#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmGeometryTypes.h"
#include "VelmImageConvertData.h"
#include "VelmImageTypes.h"
#include "VelmProgress.h"
#include "VelmStream.h"

// The description of a new image (VelmImageGetCreateParams, VelmImageCreateWithParams3).
struct _VelmImageCreateParams {
  _VelmRect bounds;
  int32_t depth;  // bits per sample: 1, 8, 16 or 32
  int32_t planes;
  VelmColorSpaceType colorSpaceType;
  int32_t transparency;  // alpha planes, 0 or 1
  VelmImageDataSourceType dataSourceType;
};

// Gamma curves of VelmImageApplyGamma.
enum : int32_t {
  kVelmGammaEncode22 = 0,            // x^(1/2.2)
  kVelmGammaEncode22Inverse = 1,     // x^2.2
  kVelmGammaEncodeSRGB = 2,          // the sRGB transfer function
  kVelmGammaEncodeSRGBInverse = 3    // its inverse
};

// Codes of VelmImageCreateRotatedImage; any other code means no turn.
enum : int32_t {
  kVelmImageRotate90CW = 2,
  kVelmImageRotate90CCW = 3,
  kVelmImageRotate180 = 4
};

// The sharpen hook: the image, the caller's settings and flag, the out-pointer, and the
// caller's further arguments, all passed through unchanged.
typedef VelmErrorStatus (*VelmImageSharpenPixelsProc)(__VelmImage* image, void* settings, bool flag,
                                                      __VelmImage** out, va_list more);

VELM_EXTERN_C_BEGIN

// ---------------------------------------------------------------- creation

// source type 0 takes the process default (initially 2, tiled); a store that cannot be had
// for the requested or the default type gives 1002 and no image.
VELM_EXPORT VelmErrorStatus VelmImageCreateWithParams2(_VelmRect bounds, int depth, int planes,
                                                       VelmColorSpaceType colorSpace, int transparency,
                                                       VelmImageDataSourceType sourceType, __VelmImage** out);
// A memory record without geometry or buffer.
VELM_EXPORT __VelmImage* VelmImageCreate(void);
VELM_EXPORT VelmErrorStatus VelmImageCreateWithParams(_VelmRect bounds, int depth, int planes, __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageCreateWithParams3(const _VelmImageCreateParams* params, __VelmImage** out);
// A memory record over the caller's packed buffer (height x width x colBytes bytes), which
// the record never frees; it goes to the free callback, if one is set, with the record.
VELM_EXPORT VelmErrorStatus VelmImageCreateMemory(_VelmRect bounds, int depth, int planes,
                                                  VelmColorSpaceType colorSpace, int transparency, void* buffer,
                                                  __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageSetFreeCB(__VelmImage* image, VelmImageFreeCallback callback);
// Reads an image in the image stream format into a new tiled record.
VELM_EXPORT VelmErrorStatus VelmImageCreateFromStream(__VelmStream* stream, __VelmImage** out);
// Writes the image in the image stream format; only tiled records can (1025 otherwise).
VELM_EXPORT VelmErrorStatus VelmImageSaveToStream(__VelmImage* image, __VelmStream* stream);
VELM_EXPORT VelmErrorStatus VelmImageGetCreateParams(__VelmImage* image, _VelmImageCreateParams* params);

VELM_EXPORT __VelmImage* VelmImageRetain(__VelmImage* image);
VELM_EXPORT void VelmImageRelease(__VelmImage* image);

// ---------------------------------------------------------------- fields

VELM_EXPORT int32_t VelmImageGetWidth(__VelmImage* image);            // 0
VELM_EXPORT int32_t VelmImageGetHeight(__VelmImage* image);           // 0
VELM_EXPORT _VelmRect VelmImageGetBounds(__VelmImage* image);         // all 0
VELM_EXPORT int32_t VelmImageGetDepth(__VelmImage* image);            // 0
VELM_EXPORT int32_t VelmImageGetPlaneBytes(__VelmImage* image);       // 0
VELM_EXPORT int64_t VelmImageGetColBytes(__VelmImage* image);         // 0
VELM_EXPORT int64_t VelmImageGetRowBytes(__VelmImage* image);         // 0
VELM_EXPORT int64_t VelmImageGetSize(__VelmImage* image);             // 0
VELM_EXPORT int32_t VelmImageGetNumPlanes(__VelmImage* image);        // colBytes / planeBytes; 0
VELM_EXPORT int32_t VelmImageGetLoPlane(__VelmImage* image);          // 0
VELM_EXPORT int32_t VelmImageGetHiPlane(__VelmImage* image);          // 0
VELM_EXPORT int VelmImageGetPadding(__VelmImage* image);              // 0
VELM_EXPORT void VelmImageSetPadding(__VelmImage* image, int padding);
VELM_EXPORT double VelmImageGetRate(__VelmImage* image);              // 0.0
VELM_EXPORT void VelmImageSetRate(__VelmImage* image, double rate);
VELM_EXPORT int32_t VelmImageGetType(__VelmImage* image);             // 0
VELM_EXPORT void VelmImageSetType(__VelmImage* image, int32_t type);
VELM_EXPORT VelmColorSpaceType VelmImageGetColorSpaceType(__VelmImage* image);  // 0
VELM_EXPORT void VelmImageSetColorSpaceType(__VelmImage* image, VelmColorSpaceType colorSpace);
VELM_EXPORT int32_t VelmImageGetTransparency(__VelmImage* image);     // 1005
VELM_EXPORT void VelmImageSetTransparency(__VelmImage* image, int32_t transparency);
VELM_EXPORT VelmImageDataSourceType VelmImageGetDataSourceType(__VelmImage* image);  // 0
VELM_EXPORT int32_t VelmImageGetID(__VelmImage* image);               // -1
VELM_EXPORT void VelmImageSetID(__VelmImage* image, int32_t id);
VELM_EXPORT int32_t VelmImageGetInternalID(__VelmImage* image);       // -1
VELM_EXPORT void* VelmImageGetRefCon(__VelmImage* image);             // null
VELM_EXPORT void VelmImageSetRefCon(__VelmImage* image, void* refCon);
VELM_EXPORT int32_t VelmImageGetRefCon2(__VelmImage* image);          // -1
VELM_EXPORT void VelmImageSetRefCon2(__VelmImage* image, int32_t refCon2);
VELM_EXPORT int32_t VelmImageGetMipLevel(__VelmImage* image);         // 0
VELM_EXPORT void VelmImageSetMipLevel(__VelmImage* image, int32_t level);
// n (1, 2 or 4, dividing colBytes) bytes per sample: depth 8 n and colBytes / n planes.
// Any other n is logged with 1005 and changes nothing.
VELM_EXPORT void VelmImageSetPlaneBytes(__VelmImage* image, int32_t n);
VELM_EXPORT CFStringRef VelmImageGetName(__VelmImage* image);         // borrowed; null, unlogged
VELM_EXPORT void VelmImageSetName(__VelmImage* image, CFStringRef name);
// Both answer 0, also for a null image (which is logged); *out is then untouched.
VELM_EXPORT VelmErrorStatus VelmImageGetLensCorrectionBurned(__VelmImage* image, bool* out);
VELM_EXPORT VelmErrorStatus VelmImageSetLensCorrectionBurned(__VelmImage* image, int burned);
// True when the record's SetKeepResident answered non-zero; false for a null image.
VELM_EXPORT bool VelmImageSetKeepResident(__VelmImage* image, int keep);
VELM_EXPORT __VelmImage* VelmImageGetImageAdapter(__VelmImage* image);
VELM_EXPORT void VelmImageSetImageAdapter(__VelmImage* image, __VelmImage* adapter);

// ---------------------------------------------------------------- pixel transfer

// Clipped transfers: the rectangle is cut to the bounds (a cut is reported as a bounds
// failure and the transfer goes on); the clip's first pixel is the buffer's first pixel; a
// clip without pixels transfers nothing and answers 0.
VELM_EXPORT VelmErrorStatus VelmImageRead2(__VelmImage* image, _VelmRect rect, int lo, int hi, void* buffer,
                                           int rowBytes, VelmImageIOFlags flags);
VELM_EXPORT VelmErrorStatus VelmImageWrite(__VelmImage* image, _VelmRect rect, int lo, int hi, const void* buffer,
                                           int rowBytes);
// Unclipped: the record receives the rectangle as given.
VELM_EXPORT VelmErrorStatus VelmImageRead(__VelmImage* image, _VelmRect rect, int lo, int hi, void* buffer,
                                          int rowBytes);
VELM_EXPORT VelmErrorStatus VelmImageWrite2(__VelmImage* image, _VelmRect rect, int lo, int hi, const void* buffer,
                                            int rowBytes, VelmImageIOFlags flags);
VELM_EXPORT VelmErrorStatus VelmImageReadWithConversion(__VelmImage* image, _VelmRect rect,
                                                        _VelmImageConvertDesc* desc, void* buffer);
VELM_EXPORT VelmErrorStatus VelmImageWriteWithConversion(__VelmImage* image, _VelmRect rect,
                                                         _VelmImageConvertDesc* desc, const void* buffer);
// The first pixel of the whole image (memory and mapped records), or null.
VELM_EXPORT uint8_t* VelmImageLockBuffer(__VelmImage* image);
VELM_EXPORT void VelmImageUnlockBuffer(__VelmImage* image);
VELM_EXPORT VelmErrorStatus VelmImageLockBuffer2(__VelmImage* image, _VelmRect rect, uint8_t** out);
VELM_EXPORT VelmErrorStatus VelmImageUnlockBuffer2(__VelmImage* image, uint8_t* buffer);
// Copies rect into the same place of dst.
VELM_EXPORT VelmErrorStatus VelmImageGetImage(__VelmImage* image, _VelmRect rect, __VelmImage* dst);
// A tile's pixels, packed, between the tile and the image (planes 0..-1, flags 0).
VELM_EXPORT VelmErrorStatus VelmImageGetImageTile(__VelmImage* image, CImageTile& tile);
VELM_EXPORT VelmErrorStatus VelmImageSetImageTile(__VelmImage* image, CImageTile& tile);
VELM_EXPORT VelmErrorStatus VelmImageGetImageTile2(__VelmImage* image, CImageTile& tile, int lo, int hi,
                                                   VelmImageIOFlags flags);
VELM_EXPORT VelmErrorStatus VelmImageSetImageTile2(__VelmImage* image, CImageTile& tile, int lo, int hi,
                                                   VelmImageIOFlags flags);
// The record's own tile, held under its use lock: the caller releases the use.
VELM_EXPORT VelmErrorStatus VelmImageGetNativeTile(__VelmImage* image, int row, int col, CImageTile** out);
VELM_EXPORT VelmErrorStatus VelmImageGetNativeTile2(__VelmImage* image, int row, int col,
                                                    VelmImageNativeTileFlags flags, CImageTile** out);
VELM_EXPORT bool VelmImageGetTileLoaded(__VelmImage* image, int row, int col);
VELM_EXPORT bool VelmImageTileInUse(__VelmImage* image);
// Whether the record hands out native tiles; a tiled image's first tile becomes resident.
VELM_EXPORT bool VelmImageIsTileBacked(__VelmImage* image);
VELM_EXPORT bool VelmImageIsContiguous(__VelmImage* image);

// ---------------------------------------------------------------- blits

// The destination record's Blit2; option is passed along.
VELM_EXPORT VelmErrorStatus VelmImageBlit3(__VelmImage* src, _VelmRect srcRect, __VelmImage* dst, _VelmRect dstRect,
                                           int option, VelmBlitMode mode, __VelmProgress* progress);
VELM_EXPORT VelmErrorStatus VelmImageBlit(__VelmImage* src, _VelmRect srcRect, __VelmImage* dst, _VelmRect dstRect,
                                          VelmBlitMode mode);
VELM_EXPORT VelmErrorStatus VelmImageBlit2(__VelmImage* src, _VelmRect srcRect, __VelmImage* dst, _VelmRect dstRect,
                                           VelmBlitMode mode, __VelmProgress* progress);

// ---------------------------------------------------------------- whole-image operations

VELM_EXPORT VelmErrorStatus VelmImageResize(__VelmImage* image, _VelmRect rect, VelmResizeMode mode);
VELM_EXPORT VelmErrorStatus VelmImageCreateCrop(__VelmImage* image, _VelmRect rect, __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageCreateCopy(__VelmImage* image, __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageCreateCopyAddingChannels(__VelmImage* image, int count, __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageConvertToPremultipliedAlpha(__VelmImage* image);
VELM_EXPORT VelmErrorStatus VelmImageFill(__VelmImage* image, uint8_t value);
VELM_EXPORT VelmErrorStatus VelmImageFillColor(__VelmImage* image, const float* values, int lo, int hi);
VELM_EXPORT VelmErrorStatus VelmImageFillTransparent(__VelmImage* image);
VELM_EXPORT VelmErrorStatus VelmImageFillCheckerboard(__VelmImage* image, int size, float r, float g, float b);
VELM_EXPORT void VelmImageConvert8000ToFFFF(__VelmImage* image);
VELM_EXPORT void VelmImageConvertFFFFTo8000(__VelmImage* image);
VELM_EXPORT void VelmImageAdjustOrigin(__VelmImage* image, _VelmPoint origin);
VELM_EXPORT VelmErrorStatus VelmImageAdjustBounds(__VelmImage* image, _VelmRect rect, int lo, int hi);
VELM_EXPORT VelmErrorStatus VelmImagePurge(__VelmImage* image);
VELM_EXPORT bool VelmImageEqual(__VelmImage* image, __VelmImage* other);
VELM_EXPORT VelmErrorStatus VelmImageConvertToMask(__VelmImage* image);
// Raw dumps. The prefix is one name part: one holding "/" or a NUL, or "." or "..",
// writes nothing and is logged with 1005. A dump replaces an existing file, never
// following a link.
VELM_EXPORT void VelmImageDump(__VelmImage* image, CFStringRef prefix, CFURLRef folder);
// path null: $HOME/+raw, made with mode 0700 when missing.
VELM_EXPORT void VelmImageDumpPath(__VelmImage* image, CFStringRef prefix, CFStringRef path);
VELM_EXPORT void VelmImageDumpPathUTF8(__VelmImage* image, const char* prefix, const char* path);
VELM_EXPORT void VelmImageDumpCoherenceStateTileMap(__VelmImage* image);

// ---------------------------------------------------------------- process-wide settings

VELM_EXPORT void VelmImageSetCacheMemPercent(double percent);
VELM_EXPORT void VelmImageSetCacheMemAbsolute(double bytes);
VELM_EXPORT void VelmImageSetCacheFolderPath(CFURLRef folder);
// The most bytes of tiles an image read from a stream may announce (VelmImageCreateFromStream
// refuses a larger one with 1002 before making anything): 1 GiB unless set; 0 or less sets
// that default again.
VELM_EXPORT void VelmImageSetStreamTileBytesLimit(int64_t bytes);
VELM_EXPORT int64_t VelmImageGetStreamTileBytesLimit(void);
VELM_EXPORT void VelmImageSetTileStoreType(int type);
VELM_EXPORT int VelmImageGetDumpPurgeInfo(void);
VELM_EXPORT void VelmImageSetDumpPurgeInfo(int value);
VELM_EXPORT void VelmImageDumpCacheInfo(void);
VELM_EXPORT VelmErrorStatus VelmImageRegisterMsgListener(VelmImageMsgCallback callback, void* refCon);
VELM_EXPORT VelmErrorStatus VelmImageUnRegisterMsgListener(VelmImageMsgCallback callback);
VELM_EXPORT VelmErrorStatus VelmImageShutdown(void);
VELM_EXPORT void VelmImageResetImageTracking(void);
VELM_EXPORT int64_t VelmImageGetTotalImages(void);
VELM_EXPORT void VelmImageDumpImageReport(void);
// The store of creations that ask for source type 0 (not checked here: creation answers
// 1002 for a default that names no store).
VELM_EXPORT void VelmImageSetDefaultDataSourceType(int type);
VELM_EXPORT void VelmImageSetSharpenPixelsCB(VelmImageSharpenPixelsProc hook);

// ---------------------------------------------------------------- derived images

VELM_EXPORT VelmErrorStatus VelmImageCreateSubImageFromImage(__VelmImage* image, _VelmRect rect, __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageCreateMemImageFromImage(__VelmImage* image, __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageCreatFileImageFromImage(__VelmImage* image, __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageCreateMaskImageFromImage(__VelmImage* image, __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageCreateRGBMaskImage(__VelmImage* image, __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageCreateCopyRemoveTransparency(__VelmImage* image, __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageCreateScaledImage(__VelmImage* image, __VelmImage** out, float scale);
VELM_EXPORT VelmErrorStatus VelmImageCreateScaledImage2(__VelmImage* image, int option, VelmBlitMode mode,
                                                        __VelmImage** out, float scale);
VELM_EXPORT VelmErrorStatus VelmImageCreateScaledImageToBounds(__VelmImage* image, _VelmRect rect, VelmBlitMode mode,
                                                               __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageCreateRotatedImage(__VelmImage* image, int code, __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageRotate90CW(__VelmImage* image, VelmImageDataSourceType sourceType,
                                                __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageRotate90CCW(__VelmImage* image, VelmImageDataSourceType sourceType,
                                                 __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageRotate180(__VelmImage* image, VelmImageDataSourceType sourceType,
                                               __VelmImage** out);
VELM_EXPORT VelmErrorStatus VelmImageFlipHorizontal(__VelmImage* image, VelmImageDataSourceType sourceType,
                                                    __VelmImage** out);
// Only 8 <-> 16 (1020, unlogged, otherwise).
VELM_EXPORT VelmErrorStatus VelmImageConvertToDepth(__VelmImage* image, int depth, __VelmImage** out);
// An RGBA copy at the depth (8 and 16 only) of a source with 3 or 4 planes.
VELM_EXPORT VelmErrorStatus VelmImageConvertToDepthWithTransparency(__VelmImage* image, int depth,
                                                                    __VelmImage** out);
// The image and its levels 1 to 19 (each one blit of the image) while both sides stay
// above 0; *out receives the array (one reference) also after a failure.
VELM_EXPORT VelmErrorStatus VelmImageCreateMips(__VelmImage* image, CFArrayRef* out);
VELM_EXPORT VelmErrorStatus VelmImageCreateOneMip(__VelmImage* image, int level, __VelmImage** out);
// Without a hook: the image itself. With one: the hook's status for the same arguments.
VELM_EXPORT VelmErrorStatus VelmImageCreateSharpendImage(__VelmImage* image, void* settings, bool flag,
                                                         __VelmImage** out, ...);

// ---------------------------------------------------------------- other operations

// In place on a 16-bit image; the alpha plane is left alone.
VELM_EXPORT VelmErrorStatus VelmImageApplyGamma(__VelmImage* image, int kind);
// Depth, bounds and plane count only.
VELM_EXPORT bool VelmImageEqual2(__VelmImage* image, __VelmImage* other);
VELM_EXPORT bool VelmImageCorrectApsectRatio(__VelmImage* image, int* width, int* height);
VELM_EXPORT _VelmRect VelmImageCreateScaledR(_VelmRect rect, float scale);
VELM_EXPORT void VelmImageLogBoundsFail(_VelmRect rect, _VelmRect bounds);
VELM_EXPORT void VelmImageLogBoundsFail2(_VelmRect srcRect, _VelmRect srcBounds, _VelmRect dstRect,
                                         _VelmRect dstBounds);

VELM_EXTERN_C_END
