/*
 * Produces transformed images: sub-images and store copies, masks, scaled images, quarter and half
 * turns, flips, conversions between 8- and 16-bit samples, mip chains and in-place gamma. Each
 * result is made with Make or MakeLike and filled either by a blit or row by row through a
 * WorkBuffer with Read and Write. Several functions hand back the source itself with an added
 * reference when nothing would change, and the caller owns the reference in out. MappedView lets
 * quarter turns move columns through a locked memory view of a memory-mapped side.
 */
#include "DrevUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmRect.h"
#include "VelmCore/VelmUtilsNumbers.h"
#include "VelmCore/VelmUtilsValues.h"

namespace {

// A work buffer of a size formed in 64 bits; allocation failure is a status.
class WorkBuffer {
 public:
  explicit WorkBuffer(int64_t count) {
    // A zero, negative or unrepresentable count leaves no buffer, and new(nothrow) turns an
    // allocation failure into a null one; callers report both as out of memory.
    if (count > 0 && static_cast<uint64_t>(count) <= SIZE_MAX)
      fData.reset(new (std::nothrow) uint8_t[static_cast<size_t>(count)]);
  }
  uint8_t* get() const { return fData.get(); }
  explicit operator bool() const { return fData != nullptr; }

 private:
  std::unique_ptr<uint8_t[]> fData;
};

using Image = CoreRef<CImageRec>;

int PlanesOf(const CImageRec* image) {
  // Gives samples per pixel: colBytes 8 and planeBytes 2 (16-bit RGBA) give 4, and a zero
  // planeBytes gives 0 instead of a division.
  return image->planeBytes > 0 ? static_cast<int>(image->colBytes / image->planeBytes) : 0;
}

// image with one more reference, for the caller.
CImageRec* Itself(CImageRec* image) { return Image(image).release(); }

VelmErrorStatus Make(const _VelmRect& bounds, int depth, int planes, VelmColorSpaceType space, int transparency,
                     VelmImageDataSourceType store, Image& out) {
  __VelmImage* made = nullptr;
  const VelmErrorStatus err = VelmImageCreateWithParams2(bounds, depth, planes, space, transparency, store, &made);
  // The result is adopted whatever the status, so anything that was made is released along with
  // out.
  out = Image::Adopt(made);
  return err;
}

// A new image with the source's parameters, other bounds and the given store.
VelmErrorStatus MakeLike(CImageRec* image, const _VelmRect& bounds, VelmImageDataSourceType store, Image& out) {
  return Make(bounds, image->depth, PlanesOf(image), image->colorSpaceType, image->transparency, store, out);
}

// These one-pixel strips serve the row-by-row and column-by-column transfers.
_VelmRect Row(const _VelmRect& b, int y) { return _VelmRect{b.x, y, b.width, 1}; }
_VelmRect Column(const _VelmRect& b, int x) { return _VelmRect{x, b.y, 1, b.height}; }

// Reverses count pixels of pixelBytes bytes from in into out.
void Reverse(const uint8_t* in, uint8_t* out, int64_t count, int64_t pixelBytes) {
  // Pixel j lands at count-1-j: with count 3 and 4-byte pixels, bytes 0–3 of in go to bytes 8–11
  // of out.
  for (int64_t j = 0; j < count; ++j)
    memcpy(out + (count - 1 - j) * pixelBytes, in + j * pixelBytes, static_cast<size_t>(pixelBytes));
}

// A memory image over a memory-mapped image's locked buffer, so that turns move columns
// through memory instead of the mapped store's own transfers.
class MappedView {
 public:
  MappedView(CImageRec* image) : fImage(image) {}
  ~MappedView() {
    fView = nullptr;  // the view goes before the buffer it shows
    // The buffer is unlocked only if Open locked it.
    if (fLocked) fImage->UnlockBuffer();
  }
  // The image itself unless it is memory-mapped.
  VelmErrorStatus Open(CImageRec*& target) {
    target = fImage;
    if (fImage->dataSourceType != kVelmImageDataSourceMemMap) return kVelmNoErr;
    uint8_t* base = fImage->LockBuffer();
    // A failed lock leaves nothing for the destructor to unlock.
    fLocked = base != nullptr;
    __VelmImage* view = nullptr;
    const VelmErrorStatus err = VelmImageCreateMemory(fImage->bounds, fImage->depth, PlanesOf(fImage),
                                                      fImage->colorSpaceType, fImage->transparency, base, &view);
    fView = Image::Adopt(view);
    // On failure, target still names the mapped image itself.
    if (err) return VELM_TRAIL(err);
    target = fView.get();
    return kVelmNoErr;
  }

 private:
  CImageRec* fImage;
  Image fView;
  bool fLocked = false;
};

void LogDepthFailure(VelmErrorStatus err) {
  // Both depth conversions log under the ConvertImageDepth name.
  VelmLogWithParams(1, CFSTR("VelmCore"), err, CFSTR("DrevUtils::ConvertImageDepth()"));
}

float GammaOf(int kind, float x) {
  switch (kind) {
    // The 2.2 kinds are plain power curves, so 0.5 encodes to about 0.73; the sRGB pair switches
    // to a linear segment below 0.0031308 (encode) or 12.92 × 0.0031308 ≈ 0.0404 (decode), and the
    // default branch serves the sRGB inverse and any other kind.
    case kVelmGammaEncode22:
      return std::pow(x, 1.0f / 2.2f);
    case kVelmGammaEncode22Inverse:
      return std::pow(x, 2.2f);
    case kVelmGammaEncodeSRGB: {
      const double v = x;
      return static_cast<float>(v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055);
    }
    default: {
      const double v = x;
      return static_cast<float>(v <= 12.92 * 0.0031308 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- copies and masks

VelmErrorStatus DrevUtils::CreateSubImage(CImageRec* image, const _VelmRect& rect, CImageRec*& out) {
  out = nullptr;
  Image made;
  VELM_TRY(MakeLike(image, rect, image->dataSourceType, made));
  // Source and result share the rect's coordinates, so the blit copies that area without an
  // offset.
  VELM_TRY(VelmImageBlit(image, rect, made.get(), rect, kVelmBlitModeDefault));
  out = made.release();
  return kVelmNoErr;
}

VelmErrorStatus DrevUtils::CreateStoreCopy(CImageRec* image, VelmImageDataSourceType store, CImageRec*& out) {
  out = nullptr;
  // When the image is already in the wanted store, the source itself comes back with a reference
  // for the caller.
  if (image->dataSourceType == store) {
    out = Itself(image);
    return kVelmNoErr;
  }
  Image made;
  VELM_TRY(MakeLike(image, image->bounds, store, made));
  VELM_TRY(VelmImageBlit(image, image->bounds, made.get(), image->bounds, kVelmBlitModeDefault));
  out = made.release();
  return kVelmNoErr;
}

VelmErrorStatus DrevUtils::CreateMaskImage(CImageRec* image, CImageRec*& out) {
  out = nullptr;
  // A single-plane image is already a mask.
  if (PlanesOf(image) < 2) {
    out = Itself(image);
    return kVelmNoErr;
  }
  Image made;
  // The result is one gray plane in memory, and the read takes plane 0 only, straight into the
  // result's locked buffer.
  VELM_TRY(Make(image->bounds, image->depth, 1, kVelmColorSpaceGray, 0, kVelmImageDataSourceMemory, made));
  VELM_TRY(VelmImageRead2(image, image->bounds, 0, 0, made->LockBuffer(), 0, kVelmImageIONone));
  out = made.release();
  return kVelmNoErr;
}

VelmErrorStatus DrevUtils::CreateRGBMaskImage(CImageRec* image, CImageRec*& out) {
  out = nullptr;
  // Only a single-plane source is widened; any other comes back as it is.
  if (PlanesOf(image) != 1) {
    out = Itself(image);
    return kVelmNoErr;
  }
  const _VelmRect& b = image->bounds;
  Image made;
  VELM_TRY(Make(b, image->depth, 4, kVelmColorSpaceRGB, 1, image->dataSourceType, made));
  // The whole plane is read at once: 100 × 50 pixels of 1 byte need 5000 bytes.
  WorkBuffer plane(static_cast<int64_t>(b.width) * b.height * image->planeBytes);
  if (!plane) return VELM_TRAIL(kVelmErrOutOfMemory);
  VELM_TRY(image->Read(b, 0, 0, plane.get(), -1, kVelmImageIONone));
  // The same gray plane becomes red, green and blue, then plane 3 is filled with 1.0 so the mask
  // is fully opaque.
  for (int p = 0; p < 3; ++p) VELM_TRY(made->Write(b, p, p, plane.get(), -1, kVelmImageIONone));
  const float opaque = 1.0f;
  VELM_TRY(made->FillColor(&opaque, 3, 3));
  out = made.release();
  return kVelmNoErr;
}

VelmErrorStatus DrevUtils::CreateCopyRemoveTransparency(CImageRec* image, CImageRec*& out) {
  out = nullptr;
  if (image->transparency == 0) {
    out = Itself(image);
    return kVelmNoErr;
  }
  // A four-plane image loses its last plane; any other count keeps all its planes.
  const int planes = PlanesOf(image) == 4 ? 3 : PlanesOf(image);
  const _VelmRect& b = image->bounds;
  Image made;
  VELM_TRY(Make(b, image->depth, planes, image->colorSpaceType, 0, kVelmImageDataSourceMemory, made));
  WorkBuffer row(made->rowBytes);
  if (!row) return VELM_TRAIL(kVelmErrOutOfMemory);
  for (int y = b.y; y < b.y + b.height; ++y) {
    // Only planes 0 to planes-1 are read, which drops the alpha of a four-plane source.
    VELM_TRY(image->Read(Row(b, y), 0, planes - 1, row.get(), -1, kVelmImageIONone));
    VELM_TRY(made->Write(Row(b, y), 0, -1, row.get(), -1, kVelmImageIONone));
  }
  out = made.release();
  return kVelmNoErr;
}

// ---------------------------------------------------------------- scaling

_VelmRect DrevUtils::ScaledRect(const _VelmRect& rect, float scale) {
  _VelmRectF f = VelmRectToVelmRectF(rect);
  f.x *= scale;
  f.y *= scale;
  f.width *= scale;
  f.height *= scale;
  // The origin is scaled too, and a side that rounds to 0 becomes 1.
  _VelmRect r = VelmRectFToVelmRectISQ(f);
  if (r.width == 0) r.width = 1;
  if (r.height == 0) r.height = 1;
  // A scale that changes the size by at most a pixel keeps the size.
  if (std::abs(static_cast<int64_t>(r.width) - rect.width) <= 1 &&
      std::abs(static_cast<int64_t>(r.height) - rect.height) <= 1) {
    r.width = rect.width;
    r.height = rect.height;
  }
  return r;
}

VelmErrorStatus DrevUtils::CreateScaledImage(CImageRec* image, int option, VelmBlitMode mode, float scale,
                                             CImageRec*& out) {
  out = nullptr;
  const _VelmRect bounds = ScaledRect(image->bounds, scale);
  // Equal bounds, as with scale 1 at the origin, return the source with a reference.
  if (VelmRectEqual(bounds, image->bounds)) {
    out = Itself(image);
    return kVelmNoErr;
  }
  Image made;
  VELM_TRY(MakeLike(image, bounds, image->dataSourceType, made));
  VELM_TRY(VelmImageBlit3(image, image->bounds, made.get(), bounds, option, mode, nullptr));
  out = made.release();
  return kVelmNoErr;
}

VelmErrorStatus DrevUtils::CreateScaledImageToBounds(CImageRec* image, const _VelmRect& rect, VelmBlitMode mode,
                                                     CImageRec*& out) {
  out = nullptr;
  // Both rects must start at 0,0; any offset is refused as corrupt data.
  if (image->bounds.x != 0 || image->bounds.y != 0 || rect.x != 0 || rect.y != 0)
    return VELM_TRAIL(kVelmErrCorruptData);
  Image made;
  VELM_TRY(MakeLike(image, rect, image->dataSourceType, made));
  VELM_TRY(VelmImageBlit(image, image->bounds, made.get(), rect, mode));
  out = made.release();
  return kVelmNoErr;
}

// ---------------------------------------------------------------- turns and flips

namespace {

// The result of a quarter turn has bounds (x, y, height, width). Clockwise, the source's
// bottom row becomes the left column; anticlockwise, its left column becomes the bottom row.
// Columns move through a memory view when their side is memory-mapped.
VelmErrorStatus QuarterTurn(CImageRec* image, VelmImageDataSourceType store, bool clockwise, CImageRec*& out) {
  out = nullptr;
  const _VelmRect b = image->bounds;
  Image made;
  // A 4 × 2 source gives a 2 × 4 result at the same origin.
  VELM_TRY(MakeLike(image, _VelmRect{b.x, b.y, b.height, b.width}, store, made));
  const int lines = clockwise ? b.height : b.width;
  // A clockwise turn moves whole source rows (width pixels) and an anticlockwise turn whole source
  // columns (height pixels); the buffer holds one of them.
  WorkBuffer line(static_cast<int64_t>(clockwise ? b.width : b.height) * image->colBytes);
  if (!line) return VELM_TRAIL(kVelmErrOutOfMemory);
  out = Itself(made.get());
  // The view covers whichever side is accessed by column: the result when the turn is clockwise,
  // the source when it is anticlockwise.
  MappedView view(clockwise ? made.get() : image);
  CImageRec* viewed = nullptr;
  VELM_TRY(view.Open(viewed));
  CImageRec* source = clockwise ? image : viewed;
  CImageRec* target = clockwise ? viewed : made.get();
  for (int i = 0; i < lines; ++i) {
    // For a 4 × 2 source, clockwise step 0 reads row 1 (the bottom) into column 0 of the result, 4
    // tall; anticlockwise step 0 reads column 0 into row 3 (the bottom), 2 wide.
    const _VelmRect from = clockwise ? Row(b, b.y + b.height - 1 - i) : Column(b, b.x + i);
    const _VelmRect to = clockwise ? _VelmRect{b.x + i, b.y, 1, b.width} : _VelmRect{b.x, b.y + b.width - 1 - i, b.height, 1};
    if (VelmErrorStatus err = source->Read(from, 0, -1, line.get(), -1, kVelmImageIONone)) return err;
    if (VelmErrorStatus err = target->Write(to, 0, -1, line.get(), -1, kVelmImageIONone)) return err;
  }
  return kVelmNoErr;
}

}  // namespace

VelmErrorStatus DrevUtils::Rotate90CW(CImageRec* image, VelmImageDataSourceType store, CImageRec*& out) {
  return QuarterTurn(image, store, true, out);
}

VelmErrorStatus DrevUtils::Rotate90CCW(CImageRec* image, VelmImageDataSourceType store, CImageRec*& out) {
  return QuarterTurn(image, store, false, out);
}

namespace {

// Rows of the result from rows of the source, each reversed: from the bottom (half turn) or
// the same row (flip).
VelmErrorStatus Mirror(CImageRec* image, VelmImageDataSourceType store, bool upsideDown, CImageRec*& out) {
  out = nullptr;
  const _VelmRect b = image->bounds;
  Image made;
  VELM_TRY(MakeLike(image, b, store, made));
  // One row of pixels, all planes included.
  const int64_t bytes = static_cast<int64_t>(b.width) * image->colBytes;
  WorkBuffer row(bytes), reversed(bytes);
  if (!row || !reversed) return VELM_TRAIL(kVelmErrOutOfMemory);
  out = Itself(made.get());
  for (int i = 0; i < b.height; ++i) {
    // With height 3, a half turn fills result rows 0, 1, 2 from source rows 2, 1, 0.
    const int from = upsideDown ? b.y + b.height - 1 - i : b.y + i;
    if (VelmErrorStatus err = image->Read(Row(b, from), 0, -1, row.get(), -1, kVelmImageIONone)) return err;
    Reverse(row.get(), reversed.get(), b.width, image->colBytes);
    if (VelmErrorStatus err = made->Write(Row(b, b.y + i), 0, -1, reversed.get(), -1, kVelmImageIONone)) return err;
  }
  return kVelmNoErr;
}

}  // namespace

VelmErrorStatus DrevUtils::Rotate180(CImageRec* image, VelmImageDataSourceType store, CImageRec*& out) {
  return Mirror(image, store, true, out);
}

VelmErrorStatus DrevUtils::FlipHorizontal(CImageRec* image, VelmImageDataSourceType store, CImageRec*& out) {
  return Mirror(image, store, false, out);
}

// ---------------------------------------------------------------- depth conversions

namespace {

// Makes the result of a depth conversion (the source's bounds and colour space, the process
// default store) and fills it row by row: convert turns a source row of all planes into a
// result row. Failures carry the conversion's own log line.
template <class Convert>
VelmErrorStatus ConvertRows(CImageRec* image, int depth, int planes, int transparency, Convert convert,
                            CImageRec*& out) {
  const _VelmRect b = image->bounds;
  Image made;
  if (VelmErrorStatus err =
          Make(b, depth, planes, image->colorSpaceType, transparency, kVelmImageDataSourceDefault, made)) {
    LogDepthFailure(err);
    return err;
  }
  // Input and output rows differ in size because the pixel sizes differ: 8-bit RGB takes 3 bytes a
  // pixel, 16-bit RGBA takes 8.
  WorkBuffer in(static_cast<int64_t>(b.width) * image->colBytes), result(static_cast<int64_t>(b.width) * made->colBytes);
  if (!in || !result) return VELM_TRAIL(kVelmErrOutOfMemory);
  out = Itself(made.get());
  for (int y = b.y; y < b.y + b.height; ++y) {
    VelmErrorStatus err = image->Read(Row(b, y), 0, -1, in.get(), -1, kVelmImageIONone);
    // A failed read skips the conversion and the write, and either failure is logged before
    // returning.
    if (!err) {
      convert(in.get(), result.get());
      err = made->Write(Row(b, y), 0, -1, result.get(), -1, kVelmImageIONone);
    }
    if (err) {
      LogDepthFailure(err);
      return err;
    }
  }
  return kVelmNoErr;
}

uint32_t LoadSample(const uint8_t* row, int64_t index, int bytes) {
  // 16-bit samples go through memcpy, so rows need no 2-byte alignment, and native byte order is
  // kept.
  if (bytes == 1) return row[index];
  uint16_t v;
  memcpy(&v, row + 2 * index, 2);
  return v;
}

void StoreSample(uint8_t* row, int64_t index, int bytes, uint32_t v) {
  if (bytes == 1) {
    row[index] = static_cast<uint8_t>(v);
  } else {
    const uint16_t s = static_cast<uint16_t>(v);
    memcpy(row + 2 * index, &s, 2);
  }
}

// A sample between 8 and 16 bits: s x 257 up, s >> 8 down.
uint32_t Rescale(uint32_t s, int inBytes, int outBytes) {
  if (inBytes == outBytes) return s;
  // Going up, 255 × 257 = 65535 and 0 stays 0, so full scale stays full scale; going down, 0x1234
  // becomes 0x12.
  return inBytes == 1 ? s * 257 : s >> 8;
}

}  // namespace

VelmErrorStatus DrevUtils::ConvertImageDepth(CImageRec* image, int depth, CImageRec*& out) {
  out = nullptr;
  if (depth == image->depth) {
    out = Itself(image);
    return kVelmNoErr;
  }
  // Only the 8-to-16 and 16-to-8 pairs are converted.
  if (!(image->depth == 8 && depth == 16) && !(image->depth == 16 && depth == 8)) return kVelmImageErrUnsupportedSample;
  const int inBytes = image->depth / 8, outBytes = depth / 8;
  // Planes are interleaved within a row, so a row holds width × planes samples: 640 × 3 = 1920.
  const int64_t samples = static_cast<int64_t>(image->bounds.width) * PlanesOf(image);
  return ConvertRows(image, depth, PlanesOf(image), image->transparency,
                     [&](const uint8_t* in, uint8_t* result) {
                       for (int64_t i = 0; i < samples; ++i)
                         StoreSample(result, i, outBytes, Rescale(LoadSample(in, i, inBytes), inBytes, outBytes));
                     },
                     out);
}

VelmErrorStatus DrevUtils::ConvertImageDepthWithTransparency(CImageRec* image, int depth, CImageRec*& out) {
  out = nullptr;
  // The source comes back as it is only when nothing changes: the same depth, already marked
  // transparent.
  if (depth == image->depth && image->transparency == 1) {
    out = Itself(image);
    return kVelmNoErr;
  }
  const bool depthsServed = (image->depth == 8 || image->depth == 16) && (depth == 8 || depth == 16);
  const int planes = PlanesOf(image);
  // Samples 0 to 2 are the colour: a source needs three planes.
  if (!depthsServed || planes < 3) return kVelmImageErrUnsupportedSample;
  const int inBytes = image->depth / 8, outBytes = depth / 8;
  // This is the alpha for sources without a fourth plane: full scale at the target depth.
  const uint32_t opaque = depth == 8 ? 255 : 65535;
  const int64_t width = image->bounds.width;
  return ConvertRows(image, depth, 4, 1,
                     [&](const uint8_t* in, uint8_t* result) {
                       for (int64_t x = 0; x < width; ++x) {
                         // Source pixels step by planes samples and result pixels by 4, so pixel 2
                         // of a three-plane source starts at sample 6 and lands at sample 8.
                         const int64_t from = x * planes, to = x * 4;
                         for (int s = 0; s < 3; ++s)
                           StoreSample(result, to + s, outBytes, Rescale(LoadSample(in, from + s, inBytes), inBytes, outBytes));
                         StoreSample(result, to + 3, outBytes,
                                     planes == 4 ? Rescale(LoadSample(in, from + 3, inBytes), inBytes, outBytes) : opaque);
                       }
                     },
                     out);
}

// ---------------------------------------------------------------- mips

_VelmSize DrevUtils::MipSize(const _VelmRect& bounds, int level) {
  const float m = VelmUtilsLevelToMag(level);
  // Rounds half up through trunc(x + 0.5): a factor of 0.5 on width 101 gives 50.5 + 0.5 = 51.
  return _VelmSize{static_cast<int32_t>(std::trunc(static_cast<double>(m * static_cast<float>(bounds.width)) + 0.5)),
                   static_cast<int32_t>(std::trunc(static_cast<double>(m * static_cast<float>(bounds.height)) + 0.5))};
}

VelmErrorStatus DrevUtils::CreateOneMip(CImageRec* image, int level, CImageRec*& out) {
  out = nullptr;
  const _VelmSize size = MipSize(image->bounds, level);
  // The mip has origin 0,0 and is at least 1 × 1, and each level is scaled from the full source,
  // not from the previous mip.
  const _VelmRect bounds{0, 0, std::max(size.width, 1), std::max(size.height, 1)};
  Image made;
  VELM_TRY(MakeLike(image, bounds, image->dataSourceType, made));
  VELM_TRY(VelmImageBlit(image, image->bounds, made.get(), bounds, kVelmBlitModeBilinear));
  out = made.release();
  return kVelmNoErr;
}

VelmErrorStatus DrevUtils::CreateMips(CImageRec* image, CFArrayRef& out) {
  CFMutableArrayRef chain = CFArrayCreateMutable(nullptr, 0, VelmUtilsGetArrayCallbacks());
  out = chain;
  if (!chain) return VELM_TRAIL(kVelmErrOutOfMemory);
  // Level 0 is the source itself.
  CFArrayAppendValue(chain, image);
  for (int level = 1; level < 20; ++level) {
    const _VelmSize size = MipSize(image->bounds, level);
    // The chain ends at the first level whose size rounds to 0 on either side, or after level 19.
    if (size.width == 0 || size.height == 0) break;
    CImageRec* made = nullptr;
    VELM_TRY(CreateOneMip(image, level, made));
    // Adopted so that this function's reference goes at the end of the iteration; the array's
    // callbacks decide what the chain keeps.
    const Image mip = Image::Adopt(made);
    CFArrayAppendValue(chain, mip.get());
  }
  return kVelmNoErr;
}

// ---------------------------------------------------------------- gamma

VelmErrorStatus DrevUtils::ApplyGamma(CImageRec* image, int kind) {
  // Only 16-bit images are accepted, with kinds from kVelmGammaEncode22 through
  // kVelmGammaEncodeSRGBInverse.
  if (image->depth != 16 || kind < kVelmGammaEncode22 || kind > kVelmGammaEncodeSRGBInverse)
    return VELM_TRAIL(kVelmErrCorruptData);
  // Alpha is left out when the image is transparent: 16-bit RGBA gives 3 colour planes, and gray
  // with alpha gives 1.
  const int colourPlanes = PlanesOf(image) - (image->transparency ? 1 : 0);
  if (colourPlanes < 1) return kVelmNoErr;
  // At most three planes are mapped; a fourth colour plane is read and written back unchanged.
  const int converted = std::min(colourPlanes, 3);
  const _VelmRect b = image->bounds;
  WorkBuffer row(static_cast<int64_t>(b.width) * colourPlanes * 2);
  if (!row) return VELM_TRAIL(kVelmErrOutOfMemory);
  for (int y = b.y; y < b.y + b.height; ++y) {
    VELM_TRY(image->Read(Row(b, y), 0, colourPlanes - 1, row.get(), -1, kVelmImageIONone));
    for (int64_t x = 0; x < b.width; ++x) {
      for (int s = 0; s < converted; ++s) {
        uint8_t* at = row.get() + (x * colourPlanes + s) * 2;
        uint16_t v;
        memcpy(&v, at, 2);
        const float mapped = GammaOf(kind, static_cast<float>(v) / 65535.0f) * 65535.0f;
        // The value is clamped to 0..65535 and truncated: 32768 with the 2.2 encode maps to about
        // 0.73 of full scale, about 47820.
        v = static_cast<uint16_t>(mapped >= 65535.0f ? 65535.0f : mapped > 0.0f ? std::trunc(mapped) : 0.0f);
        memcpy(at, &v, 2);
      }
    }
    // The row goes back over the same colour planes, so alpha is never touched.
    VELM_TRY(image->Write(Row(b, y), 0, colourPlanes - 1, row.get(), -1, kVelmImageIONone));
  }
  return kVelmNoErr;
}
