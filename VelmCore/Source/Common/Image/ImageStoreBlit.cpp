/*
 * Scales or copies one record's rectangle into another's: both records are locked as a pair, their
 * buffers through BlitHold, and the rectangles are clipped. Equal sizes, or layouts the
 * accelerated blitter cannot take, go to CImageRec::Blit2; otherwise Resample builds a blitter,
 * finds the source region its filter needs, reads it from the buffer or into a packed block, and
 * blits straight into the destination buffer.
 */
#include "ImageStoreBlit.h"

#include <climits>

#include "ImageStoreRecord.h"

#include "VelmAccelerate/VelmAccelerate.h"
#include "VelmAccelerate/VelmBlitter.h"
#include "VelmCore/VelmRect.h"

VelmAccelerateBlitMode ImageStoreBlitFilter(VelmBlitMode mode) {
  // The blit modes from nearest to Lanczos3 sit one above the accelerated filters; any other mode
  // gets the linear filter.
  if (mode >= kVelmBlitModeNearest && mode <= kVelmBlitModeLanczos3)
    return static_cast<VelmAccelerateBlitMode>(mode - 1);
  return kVelmAccelerateBlitLinear;
}

namespace {

// What a pull blit holds, given back on every path: the blitter, the temporary source
// block and the two records' buffers.
class BlitHold {
 public:
  BlitHold(CImageRec* dst, CImageRec* src) : fDst(dst), fSrc(src) {}
  // Releases in reverse of acquisition: the blitter, then the block, then the source and
  // destination buffers, each buffer only if its lock succeeded.
  ~BlitHold() {
    fBlitter = nullptr;
    VelmAccelerateFree(fBlock);
    if (fSrcLocked) fSrc->UnlockBuffer();
    if (fDstLocked) fDst->UnlockBuffer();
  }
  BlitHold(const BlitHold&) = delete;
  BlitHold& operator=(const BlitHold&) = delete;

  CImageRec* fDst;
  CImageRec* fSrc;
  CoreRef<CBlitter> fBlitter;
  void* fBlock = nullptr;
  bool fDstLocked = false;
  bool fSrcLocked = false;
};

// Strides reach the blitter as unsigned, so each must fit that range.
bool FitsUInt(int64_t v) { return v >= 0 && v <= UINT_MAX; }

// Steps 5 to 7: the blitter, the source pixels and the blit.
VelmErrorStatus Resample(BlitHold& hold, uint8_t* dstBase, uint8_t* srcBase, const _VelmRect& srcClip,
                         const _VelmRect& dstClip, VelmAccelerateBlitMode filter) {
  CImageRec* dst = hold.fDst;
  CImageRec* src = hold.fSrc;
  const _VelmRect whole{0, 0, dstClip.width, dstClip.height};
  CBlitter* made = nullptr;
  const VelmErrorStatus created =
      VelmBlitterCreate(_VelmRect{0, 0, srcClip.width, srcClip.height}, whole, static_cast<unsigned>(dst->Planes()),
                        static_cast<unsigned>(dst->depth), filter, &made);
  // Adopted before the status check, so anything handed back on failure is still released by the
  // hold.
  hold.fBlitter = CoreRef<CBlitter>::Adopt(made);
  if (created != kVelmNoErr) return VELM_TRAIL(created);
  _VelmRect roi{}, filterRoi{};
  VELM_TRY(VelmBlitterGetSourceROI(hold.fBlitter.get(), whole, &roi, &filterRoi));
  const uint8_t* source = nullptr;
  int64_t sourceStride = 0;
  if (srcBase) {
    // filterRoi is relative to srcClip; e.g. bounds.x 10, srcClip.x 15, filterRoi.x 2 and 4 column
    // bytes start the row at byte (15 - 10 + 2) * 4 = 28.
    source = srcBase + (static_cast<int64_t>(srcClip.y) - src->bounds.y + filterRoi.y) * src->rowBytes +
             (static_cast<int64_t>(srcClip.x) - src->bounds.x + filterRoi.x) * src->colBytes;
    sourceStride = src->rowBytes;
  } else {
    int64_t bytes = 0;
    // A non-contiguous source is read into a packed block whose stride is the filter region's row
    // in bytes; a zero or overflowing size counts as out of memory.
    sourceStride = static_cast<int64_t>(filterRoi.width) * src->colBytes;
    if (__builtin_mul_overflow(sourceStride, static_cast<int64_t>(filterRoi.height), &bytes) || bytes <= 0 ||
        !FitsUInt(sourceStride))
      return VELM_TRAIL(kVelmErrOutOfMemory);
    hold.fBlock = VelmAccelerateAlloc(static_cast<size_t>(bytes));
    if (!hold.fBlock) return VELM_TRAIL(kVelmErrOutOfMemory);
    const _VelmRect region{srcClip.x + filterRoi.x, srcClip.y + filterRoi.y, filterRoi.width, filterRoi.height};
    VELM_TRY(src->Read(region, 0, -1, static_cast<uint8_t*>(hold.fBlock), -1, kVelmImageIONone));
    source = static_cast<const uint8_t*>(hold.fBlock);
  }
  uint8_t* target = dstBase + (static_cast<int64_t>(dstClip.y) - dst->bounds.y) * dst->rowBytes +
                    (static_cast<int64_t>(dstClip.x) - dst->bounds.x) * dst->colBytes;
  VELM_TRY(VelmBlitterBlit(hold.fBlitter.get(), const_cast<uint8_t*>(source), static_cast<unsigned>(sourceStride), roi,
                           filterRoi, target, static_cast<unsigned>(dst->rowBytes), whole));
  return kVelmNoErr;
}

}  // namespace

VelmErrorStatus ImageStoreContiguousBlit2(CImageRec* dst, const _VelmRect& dstRect, CImageRec* src,
                                          const _VelmRect& srcRect, int option, VelmBlitMode mode,
                                          __VelmProgress* progress) {
  if (!dst || !src) return VELM_TRAIL(kVelmErrBadParameter);
  // Both records for the whole blit, the dispatch below included.
  const ImageRecordPairLock records(dst, src);
  // Declared after the pair lock, so the buffers are unlocked before the records are released.
  BlitHold hold(dst, src);
  uint8_t* dstBase = dst->LockBuffer();
  if (!dstBase) return VELM_TRAIL(kVelmErrOutOfMemory);
  hold.fDstLocked = true;
  uint8_t* srcBase = nullptr;
  // Only a contiguous source is mapped; otherwise Resample reads its pixels by region.
  if (src->IsContiguous()) {
    srcBase = src->LockBuffer();
    if (!srcBase) return VELM_TRAIL(kVelmErrOutOfMemory);
    hold.fSrcLocked = true;
  }

  const _VelmRect srcClip = VelmRectIntersect(srcRect, src->bounds);
  const _VelmRect dstClip = VelmRectIntersect(dstRect, dst->bounds);
  // Out-of-bounds rects are logged but not refused; the resampling path goes on with the clipped
  // parts.
  if (!VelmRectEqual(srcClip, srcRect) || !VelmRectEqual(dstClip, dstRect))
    CImageRec::LogBoundsFailure(srcRect, src->bounds, dstRect, dst->bounds);
  if (VelmRectEmpty(srcClip) || VelmRectEmpty(dstClip)) return kVelmNoErr;

  const VelmAccelerateBlitMode filter = ImageStoreBlitFilter(mode);
  const bool sameSize = srcClip.width == dstClip.width && srcClip.height == dstClip.height;
  // The blitter reads the source in the destination's layout, with 32-bit strides.
  const bool blitterServes = VelmBlitterSupported(filter, static_cast<unsigned>(dst->Planes()),
                                                  static_cast<unsigned>(dst->depth)) &&
                             src->depth == dst->depth && src->colBytes == dst->colBytes &&
                             FitsUInt(dst->rowBytes) && (!srcBase || FitsUInt(src->rowBytes));
  if (sameSize || !blitterServes) {
    // Blit2 gets the unclipped rects and bicubic in place of Lanczos3; the qualified call skips
    // any override.
    const VelmBlitMode passed = mode == kVelmBlitModeLanczos3 ? kVelmBlitModeBicubic : mode;
    return VELM_TRAIL(dst->CImageRec::Blit2(dstRect, src, srcRect, option, passed, progress));
  }

  return VELM_TRAIL(Resample(hold, dstBase, srcBase, srcClip, dstClip, filter));
}
