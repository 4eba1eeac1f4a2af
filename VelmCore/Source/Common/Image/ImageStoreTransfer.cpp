/*
 * Checks and performs transfers between a caller buffer and image memory whose rows lie stride
 * apart. The check must pass before either row loop runs, because the loops trust rect and the
 * planes as given. Each row moves in one of two ways: as one memcpy of rect.width * colBytes bytes
 * when the record allows whole rows from plane zero, or through the record's per-pixel ReadPixels
 * or WritePixels. The converting pair first validates the descriptor, then hands the whole
 * rectangle to the float16 converters in one call.
 */
#include "ImageStoreTransfer.h"

#include <cstring>

#include "VelmCore/VelmImageConvertData.h"

namespace {

bool Inside(const _VelmRect& rect, const _VelmRect& bounds) {
  // The ends are summed in 64 bits, so an x + width near INT32_MAX cannot wrap and slip past the
  // bound test.
  const int64_t right = static_cast<int64_t>(rect.x) + rect.width;
  const int64_t bottom = static_cast<int64_t>(rect.y) + rect.height;
  return rect.width > 0 && rect.height > 0 && rect.x >= bounds.x && rect.y >= bounds.y &&
         right <= static_cast<int64_t>(bounds.x) + bounds.width && bottom <= static_cast<int64_t>(bounds.y) + bounds.height;
}

// Whole rows move with one copy: all planes from the first, and the record's rules allow it.
bool WholeRows(const CImageRec& image, int lo, int hi, VelmImageIOFlags flags, bool writing) {
  return lo == 0 && image.CopiesWholeRows(hi, flags, writing);
}

}  // namespace

VelmErrorStatus ImageStoreCheckTransfer(const CImageRec& image, const _VelmRect& rect, int lo, int hi,
                                        const void* buffer) {
  if (!buffer || !Inside(rect, image.bounds)) return VELM_TRAIL(kVelmErrBadParameter);
  // Planes are checked against last, as LastPlane reports it for hi, not against hi itself. (last
  // + 1) * planeBytes must fit in colBytes: with 2-byte planes and 8-byte pixels, last may be at
  // most 3.
  const int last = image.LastPlane(hi);
  // Every sample moved must lie inside its pixel.
  if (lo < 0 || last < lo || last > image.hiPlane ||
      static_cast<int64_t>(last + 1) * image.planeBytes > image.colBytes)
    return VELM_TRAIL(kVelmErrBadParameter);
  return kVelmNoErr;
}

void ImageStoreReadRows(const CImageRec& image, const uint8_t* first, int64_t stride, const _VelmRect& rect, int lo,
                        int hi, uint8_t* buffer, int64_t rowBytes, VelmImageIOFlags flags) {
  // A rowBytes of zero or less means the caller's rows are packed: rect.width times the
  // caller-side pixel size of planes lo..hi.
  const int64_t callerRow = rowBytes > 0 ? rowBytes : rect.width * image.CallerPixelBytes(lo, hi, flags, false);
  const bool whole = WholeRows(image, lo, hi, flags, false);
  // Used only when whole is true; the caller's rows then hold whole pixels of colBytes bytes each.
  const size_t rowCopy = static_cast<size_t>(rect.width * image.colBytes);
  for (int y = 0; y < rect.height; ++y) {
    // stride is int64_t, so y * stride is computed in 64 bits.
    const uint8_t* from = first + y * stride;
    uint8_t* to = buffer + y * callerRow;
    if (whole) memcpy(to, from, rowCopy);
    else image.ReadPixels(from, rect.width, lo, hi, to, flags);
  }
}

void ImageStoreWriteRows(const CImageRec& image, uint8_t* first, int64_t stride, const _VelmRect& rect, int lo,
                         int hi, const uint8_t* buffer, int64_t rowBytes, VelmImageIOFlags flags) {
  const int64_t callerRow = rowBytes > 0 ? rowBytes : rect.width * image.CallerPixelBytes(lo, hi, flags, true);
  const bool whole = WholeRows(image, lo, hi, flags, true);
  const size_t rowCopy = static_cast<size_t>(rect.width * image.colBytes);
  for (int y = 0; y < rect.height; ++y) {
    uint8_t* to = first + y * stride;
    const uint8_t* from = buffer + y * callerRow;
    if (whole) memcpy(to, from, rowCopy);
    else image.WritePixels(to, rect.width, lo, hi, from, flags);
  }
}

VelmErrorStatus ImageStoreCheckConvertDesc(const _VelmImageConvertDesc* desc) {
  if (!desc || desc->channels < 1 || desc->rowBytes < 0) return VELM_TRAIL(kVelmErrBadParameter);
  if (desc->kind != kVelmImageConvertKindFloat) return VELM_TRAIL(kVelmErrNotSupported);
  if (desc->depth != 16) return VELM_TRAIL(kVelmErrNotSupported);
  return kVelmNoErr;
}

VelmErrorStatus ImageStoreConvertRows(const CImageRec& image, uint8_t* first, int64_t stride, const _VelmRect& rect,
                                      const _VelmImageConvertDesc& desc, uint8_t* caller, bool writing) {
  // Every plane of the image passes as a channel, whatever desc.channels is; the converter is
  // given both counts.
  const int planes = image.hiPlane - image.loPlane + 1;
  const VelmErrorStatus err =
      writing ? VelmImageConvertDataFromFloat16(image.depth, caller, static_cast<size_t>(desc.rowBytes), desc.channels,
                                                first, static_cast<size_t>(stride), planes, rect.height, rect.width)
              : VelmImageConvertDataToFloat16(image.depth, first, static_cast<size_t>(stride), planes, caller,
                                              static_cast<size_t>(desc.rowBytes), desc.channels, rect.height,
                                              rect.width);
  return VELM_TRAIL(err);
}
