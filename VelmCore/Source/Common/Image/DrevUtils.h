#pragma once
// Images derived from images, built from several record calls: sub-images and copies in
// another store, masks, transparency removal, scaled images, quarter and half turns, flips,
// depth conversions, mip chains and the gamma curves of 16-bit images.
//
// Every operation takes a valid image and a valid out-pointer (the flat interface checks
// them) and sets *out to null first. "Itself" means the source handed out with one more
// reference. Work buffers are sized in 64 bits; one that cannot be had answers 1002. When a
// row transfer fails after the result was made (turns, flips, depth conversions), the
// partly filled result stays in *out with the caller's reference.
//
// Threads: the caller's thread; each record transfer takes that record's mutex.
#include <CoreFoundation/CoreFoundation.h>

#include "CImageRec.h"

class DrevUtils {
 public:
  // bounds = rect (in the source's coordinates), the source's parameters and store.
  static VelmErrorStatus CreateSubImage(CImageRec* image, const _VelmRect& rect, CImageRec*& out);
  // A copy in the store (itself when the image is already a record of that store).
  static VelmErrorStatus CreateStoreCopy(CImageRec* image, VelmImageDataSourceType store, CImageRec*& out);
  // Plane 0 as a one-plane gray memory image (itself below two planes).
  static VelmErrorStatus CreateMaskImage(CImageRec* image, CImageRec*& out);
  // A one-plane image as RGB (plane 0 thrice) with an opaque alpha (itself otherwise).
  static VelmErrorStatus CreateRGBMaskImage(CImageRec* image, CImageRec*& out);
  // A memory copy without transparency: 3 planes of 4, else the same count.
  static VelmErrorStatus CreateCopyRemoveTransparency(CImageRec* image, CImageRec*& out);
  static VelmErrorStatus CreateScaledImage(CImageRec* image, int option, VelmBlitMode mode, float scale, CImageRec*& out);
  // 1006 unless both origins are (0, 0).
  static VelmErrorStatus CreateScaledImageToBounds(CImageRec* image, const _VelmRect& rect, VelmBlitMode mode,
                                                   CImageRec*& out);
  static VelmErrorStatus Rotate90CW(CImageRec* image, VelmImageDataSourceType store, CImageRec*& out);
  static VelmErrorStatus Rotate90CCW(CImageRec* image, VelmImageDataSourceType store, CImageRec*& out);
  static VelmErrorStatus Rotate180(CImageRec* image, VelmImageDataSourceType store, CImageRec*& out);
  static VelmErrorStatus FlipHorizontal(CImageRec* image, VelmImageDataSourceType store, CImageRec*& out);
  // 8 <-> 16 only (1020, unlogged, otherwise).
  static VelmErrorStatus ConvertImageDepth(CImageRec* image, int depth, CImageRec*& out);
  // RGBA at depth 8 or 16 from a source of 3 or more planes (1020, unlogged, otherwise).
  static VelmErrorStatus ConvertImageDepthWithTransparency(CImageRec* image, int depth, CImageRec*& out);
  // Level sizes trunc(W / 2^level + 0.5) x trunc(H / 2^level + 0.5).
  static _VelmSize MipSize(const _VelmRect& bounds, int level);
  // The image and its levels while both sides stay above 0; out holds the array also
  // after a failure.
  static VelmErrorStatus CreateMips(CImageRec* image, CFArrayRef& out);
  static VelmErrorStatus CreateOneMip(CImageRec* image, int level, CImageRec*& out);
  // In place on a 16-bit image: kinds 0..3 (1006 otherwise), colour planes only.
  static VelmErrorStatus ApplyGamma(CImageRec* image, int kind);
  static _VelmRect ScaledRect(const _VelmRect& rect, float scale);
};
