// Colour transforms of images for LCMSColorProfile: the row transform on the calling
// thread and the banded transform on the shared thread pool ("ColorProfile" task queue,
// up to 8 bands sharing one Little CMS transform while the caller waits). Pixels are
// converted where they lie when both images are memory images, or tiled records with the
// same tile grid (one record in place included): tile by tile, each tile held under its
// use lock; otherwise rows go through row buffers. The alpha sample is carried row by
// row right after the row's transform, while the row is in the cache (Little CMS's own
// alpha copy, cmsFLAGS_COPY_ALPHA, gives the same bytes but costs more: a call a pixel).
//
// Lock order for the tiles: the two records' mutexes through ImageRecordPairLock (the
// order of every operation that holds two records, blits included), held only while the
// two tiles are taken; a tile is never held while a record's mutex is awaited.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Base/StMutexLocker.h"
#include "CImageRecFile.h"
#include "CImageTile.h"
#include "ImageStoreRecord.h"
#include "VelmCore/CBaseTask.h"
#include "VelmCore/CBaseTaskQueue.h"
#include "LCMSColorProfile.h"
#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmRect.h"

namespace {

constexpr VelmErrorStatus kErrNoTransform = 1100;
constexpr VelmErrorStatus kErrUnsupportedFormat = 1020;
constexpr VelmErrorStatus kErrNotInitialized = 1001;
constexpr int kBandedRows = 1000;
constexpr int kMaxBands = 8;
constexpr int kProgressRows = 32;


// What a row transform needs of its two images.
struct RowJob {
  __VelmImage* src;
  __VelmImage* dst;
  cmsHTRANSFORM transform;
  int width;
  // The alpha sample (the last of each pixel) is carried from source to destination.
  bool carryAlpha;
  int srcPixelBytes, dstPixelBytes, srcAlphaBytes, dstAlphaBytes;
  // The destination keeps its own alpha where the source has none to carry.
  bool keepDestinationAlpha;
  // Both images' pixels in memory, when both are memory images: rows are converted where
  // they lie instead of through row buffers.
  const uint8_t* srcBase;
  uint8_t* dstBase;
  int64_t srcRowBytes, dstRowBytes;
  _VelmRect srcBounds, dstBounds;
  // Both images tiled records with the same tile grid (or the same record): rows are
  // converted in the tiles.
  CImageRecFile* srcTiles;
  CImageRecFile* dstTiles;
};

// The locked buffers of two memory images for the life of a conversion, or none.
class DirectMemory {
 public:
  DirectMemory(__VelmImage* src, __VelmImage* dst) : fSrc(src), fDst(dst) {
    if (VelmImageGetDataSourceType(src) != kVelmImageDataSourceMemory ||
        VelmImageGetDataSourceType(dst) != kVelmImageDataSourceMemory)
      return;
    fSrcBase = VelmImageLockBuffer(src);
    fDstBase = VelmImageLockBuffer(dst);
  }
  ~DirectMemory() {
    if (fSrcBase != nullptr) VelmImageUnlockBuffer(fSrc);
    if (fDstBase != nullptr) VelmImageUnlockBuffer(fDst);
  }
  DirectMemory(const DirectMemory&) = delete;
  DirectMemory& operator=(const DirectMemory&) = delete;

  void Describe(struct RowJob& job) const {
    if (fSrcBase == nullptr || fDstBase == nullptr) return;
    job.srcBase = fSrcBase;
    job.dstBase = fDstBase;
    job.srcRowBytes = VelmImageGetRowBytes(fSrc);
    job.dstRowBytes = VelmImageGetRowBytes(fDst);
    job.srcBounds = VelmImageGetBounds(fSrc);
    job.dstBounds = VelmImageGetBounds(fDst);
  }

 private:
  __VelmImage* fSrc;
  __VelmImage* fDst;
  uint8_t* fSrcBase = nullptr;
  uint8_t* fDstBase = nullptr;
};

// Copies the alpha sample of each of count pixels, converting between 8 and 16 bits as
// Little CMS converts samples (x 257; rounded / 257). Pixels of one layout are blended a
// word at a time, which vectorises.
template <class Word>
void BlendLastSample(const uint8_t* in, uint8_t* out, int count, int sampleBytes) {
  uint8_t maskBytes[sizeof(Word)] = {};
  std::memset(maskBytes + sizeof(Word) - sampleBytes, 0xFF, static_cast<size_t>(sampleBytes));
  Word mask;
  std::memcpy(&mask, maskBytes, sizeof mask);
  for (int i = 0; i < count; ++i) {
    Word from, to;
    std::memcpy(&from, in + i * sizeof(Word), sizeof from);
    std::memcpy(&to, out + i * sizeof(Word), sizeof to);
    to = static_cast<Word>((to & ~mask) | (from & mask));
    std::memcpy(out + i * sizeof(Word), &to, sizeof to);
  }
}

void CarryAlpha(const RowJob& job, const uint8_t* in, uint8_t* out, int count) {
  const int srcStep = job.srcPixelBytes, dstStep = job.dstPixelBytes;
  if (srcStep == dstStep && job.srcAlphaBytes == job.dstAlphaBytes) {
    if (srcStep == 4) return BlendLastSample<uint32_t>(in, out, count, job.srcAlphaBytes);
    if (srcStep == 8) return BlendLastSample<uint64_t>(in, out, count, job.srcAlphaBytes);
    if (srcStep == 2) return BlendLastSample<uint16_t>(in, out, count, job.srcAlphaBytes);
  }
  const uint8_t* a = in + (srcStep - job.srcAlphaBytes);
  uint8_t* b = out + (dstStep - job.dstAlphaBytes);
  if (job.srcAlphaBytes == 1 && job.dstAlphaBytes == 1) {
    for (int i = 0; i < count; ++i, a += srcStep, b += dstStep) *b = *a;
  } else if (job.srcAlphaBytes == 2 && job.dstAlphaBytes == 2) {
    for (int i = 0; i < count; ++i, a += srcStep, b += dstStep) b[0] = a[0], b[1] = a[1];
  } else if (job.srcAlphaBytes == 1) {
    for (int i = 0; i < count; ++i, a += srcStep, b += dstStep) {
      const uint16_t wide = static_cast<uint16_t>(a[0] * 257);
      std::memcpy(b, &wide, 2);
    }
  } else {
    for (int i = 0; i < count; ++i, a += srcStep, b += dstStep) {
      uint16_t wide;
      std::memcpy(&wide, a, 2);
      b[0] = static_cast<uint8_t>((wide + 128) / 257);
    }
  }
}

// The row buffers of one thread: rowBytes + 1 bytes of each image.
struct RowBuffers {
  std::unique_ptr<uint8_t[]> in, out;
  bool Make(__VelmImage* src, __VelmImage* dst) {
    in.reset(new (std::nothrow) uint8_t[static_cast<size_t>(VelmImageGetRowBytes(src)) + 1]);
    out.reset(new (std::nothrow) uint8_t[static_cast<size_t>(VelmImageGetRowBytes(dst)) + 1]);
    return in && out;
  }
};

// Transforms row y of the job: read, convert, carry alpha, write. Failures are logged
// (unless 1007) and returned.
VelmErrorStatus TransformRow(const RowJob& job, RowBuffers& buffers, int x, int y) {
  if (job.dstBase != nullptr) {
    // In memory: converted where the rows lie.
    const uint8_t* in = job.srcBase + (static_cast<int64_t>(y) - job.srcBounds.y) * job.srcRowBytes +
                        (static_cast<int64_t>(x) - job.srcBounds.x) * job.srcPixelBytes;
    uint8_t* out = job.dstBase + (static_cast<int64_t>(y) - job.dstBounds.y) * job.dstRowBytes +
                   (static_cast<int64_t>(x) - job.dstBounds.x) * job.dstPixelBytes;
    cmsDoTransform(job.transform, in, out, static_cast<cmsUInt32Number>(job.width));
    if (job.carryAlpha && in != out) CarryAlpha(job, in, out, job.width);
    return kVelmNoErr;
  }
  const _VelmRect row{x, y, job.width, 1};
  VELM_TRY(VelmImageRead2(job.src, row, 0, -1, buffers.in.get(), 0, 0));
  if (job.keepDestinationAlpha) VELM_TRY(VelmImageRead2(job.dst, row, 0, -1, buffers.out.get(), 0, 0));
  cmsDoTransform(job.transform, buffers.in.get(), buffers.out.get(), static_cast<cmsUInt32Number>(job.width));
  if (job.carryAlpha) CarryAlpha(job, buffers.in.get(), buffers.out.get(), job.width);
  VELM_TRY(VelmImageWrite2(job.dst, row, 0, -1, buffers.out.get(), 0, 0));
  return kVelmNoErr;
}

// The formats and the shared description of a transform between src and dst.
VelmErrorStatus Formats(__VelmImage* src, __VelmImage* dst, cmsUInt32Number& srcFormat,
                        cmsUInt32Number& dstFormat) {
  VELM_TRY(LCMSColorProfile::GetCmsFormatFromImage(src, srcFormat));
  VELM_TRY(LCMSColorProfile::GetCmsFormatFromImage(dst, dstFormat));
  if (srcFormat == 0 || dstFormat == 0) return VELM_TRAIL(kErrUnsupportedFormat);
  return kVelmNoErr;
}

// The bytes of a pixel of format, as the rows and tiles hold it.
int64_t PixelBytesOf(cmsUInt32Number format) {
  return static_cast<int64_t>(T_BYTES(format)) * (T_CHANNELS(format) + T_EXTRA(format));
}

// image as a tiled record whose tiles hold pixels of format, or null.
CImageRecFile* TilesOf(__VelmImage* image, cmsUInt32Number format) {
  auto* tiled = dynamic_cast<CImageRecFile*>(image);
  if (tiled == nullptr || tiled->colBytes != PixelBytesOf(format)) return nullptr;
  StMutexLocker lock(tiled->mutex);
  if (tiled->tiles.empty() || !tiled->tiles[0] || tiled->tiles[0]->GetColBytes() != tiled->colBytes) return nullptr;
  return tiled;
}

// The job without its transform.
RowJob MakeJob(__VelmImage* src, __VelmImage* dst, int width, cmsUInt32Number srcFormat, cmsUInt32Number dstFormat) {
  RowJob job{};
  job.src = src;
  job.dst = dst;
  job.width = width;
  job.carryAlpha = VelmImageGetTransparency(src) > 0 && VelmImageGetTransparency(dst) > 0 &&
                   T_EXTRA(srcFormat) == 1 && T_EXTRA(dstFormat) == 1;
  job.srcPixelBytes = VelmImageGetColBytes(src);
  job.dstPixelBytes = VelmImageGetColBytes(dst);
  job.srcAlphaBytes = VelmImageGetPlaneBytes(src);
  job.dstAlphaBytes = VelmImageGetPlaneBytes(dst);
  // Extra channels of the destination that the transform does not write keep their values.
  job.keepDestinationAlpha = !job.carryAlpha && T_EXTRA(dstFormat) > 0;
  CImageRecFile* srcTiles = TilesOf(src, srcFormat);
  CImageRecFile* dstTiles = TilesOf(dst, dstFormat);
  if (srcTiles != nullptr && dstTiles != nullptr &&
      (srcTiles == dstTiles || (srcTiles->tileSize == dstTiles->tileSize && srcTiles->bounds.x == dstTiles->bounds.x &&
                                srcTiles->bounds.y == dstTiles->bounds.y))) {
    job.srcTiles = srcTiles;
    job.dstTiles = dstTiles;
  }
  return job;
}

cmsHTRANSFORM MakeTransform(IImageColorProfile* srcProfile, cmsUInt32Number srcFormat, IImageColorProfile* dstProfile,
                            cmsUInt32Number dstFormat, unsigned int lcmsIntent) {
  return cmsCreateTransform(srcProfile->GetNativeProfileRef(), srcFormat, dstProfile->GetNativeProfileRef(), dstFormat,
                            lcmsIntent, cmsFLAGS_BLACKPOINTCOMPENSATION);
}

// Transforms rect of the job's tiled records tile by tile, where the pixels lie.
VelmErrorStatus TransformTiles(const RowJob& job, const _VelmRect& rect) {
  CImageRecFile& src = *job.srcTiles;
  CImageRecFile& dst = *job.dstTiles;
  const bool inPlace = &src == &dst;
  int firstRow, firstCol, lastRow, lastCol;
  dst.GetTileRange(rect, firstRow, firstCol, lastRow, lastCol);
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int c = firstCol; c <= lastCol; ++c) {
      CImageRecFile::HeldTile in, out;
      {
        const ImageRecordPairLock records(&src, &dst);
        VELM_TRY(src.GetNativeTile(r, c, 0, in.tile));
        if (inPlace) {
          out.tile = in.tile;
          in.tile = nullptr;
        } else {
          VELM_TRY(dst.GetNativeTile(r, c, 0, out.tile));
        }
      }
      CImageTile* from = inPlace ? out.tile : in.tile;
      if (from->GetDataPtr() == nullptr || out.tile->GetDataPtr() == nullptr)
        return VELM_TRAIL(kVelmImageErrTileNoMemory);
      const _VelmRect part = VelmRectIntersect(rect, out.tile->GetBounds());
      if (VelmRectEmpty(part)) continue;
      const uint8_t* inRow = src.TilePixel(from, part.x, part.y);
      uint8_t* outRow = dst.TilePixel(out.tile, part.x, part.y);
      for (int y = 0; y < part.height; ++y, inRow += from->rowBytes, outRow += out.tile->rowBytes) {
        cmsDoTransform(job.transform, inRow, outRow, static_cast<cmsUInt32Number>(part.width));
        if (job.carryAlpha && !inPlace) CarryAlpha(job, inRow, outRow, part.width);
      }
      out.tile->SetDirty(true);
    }
  }
  return kVelmNoErr;
}

// rect within both images: rows are read and written whole, at their own place.
_VelmRect ClipToImages(_VelmRect rect, __VelmImage* src, __VelmImage* dst) {
  return VelmRectIntersect(VelmRectIntersect(rect, VelmImageGetBounds(src)), VelmImageGetBounds(dst));
}

// One band of the banded transform.
class LCMSColorTransformTask : public CBaseTask {
 public:
  LCMSColorTransformTask(const RowJob& job, _VelmRect band, int index) : fJob(job), fBand(band), fIndex(index) {}

  int Run() override {
    if (fJob.srcTiles != nullptr) return fStatus = VELM_TRAIL(TransformTiles(fJob, fBand));
    RowBuffers buffers;
    if (!buffers.Make(fJob.src, fJob.dst)) return fStatus = VELM_TRAIL(kVelmErrOutOfMemory);
    for (int y = fBand.y; y < fBand.y + fBand.height; ++y) {
      if (VelmErrorStatus err = TransformRow(fJob, buffers, fBand.x, y)) return fStatus = VELM_TRAIL(err);
    }
    return fStatus = kVelmNoErr;
  }
  void TaskComplete() override {}

  VelmErrorStatus Status() const { return fStatus; }
  int Index() const { return fIndex; }

 private:
  RowJob fJob;
  _VelmRect fBand;
  int fIndex;
  VelmErrorStatus fStatus = kVelmNoErr;
};

}  // namespace

VelmErrorStatus LCMSColorProfile::GetCmsFormatFromImage(__VelmImage* image, cmsUInt32Number& format) {
  format = 0;
  if (image == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  const int bytes = VelmImageGetPlaneBytes(image);
  const int planes = VelmImageGetNumPlanes(image);
  if (bytes != 1 && bytes != 2) return kErrUnsupportedFormat;
  const bool eight = bytes == 1;
  switch (VelmImageGetColorSpaceType(image)) {
    case kVelmColorSpaceGray:
      // One plane is grey; a second one is carried like RGBA's alpha.
      if (planes == 1) format = eight ? TYPE_GRAY_8 : TYPE_GRAY_16;
      if (planes == 2) format = eight ? TYPE_GRAYA_8 : TYPE_GRAYA_16;
      return planes == 1 || planes == 2 ? kVelmNoErr : kErrUnsupportedFormat;
    case kVelmColorSpaceRGB:
      if (planes == 3) format = eight ? TYPE_RGB_8 : TYPE_RGB_16;
      if (planes == 4) format = eight ? TYPE_RGBA_8 : TYPE_RGBA_16;
      return kVelmNoErr;
    case kVelmColorSpaceCMYK:
      if (!eight) {
        if (planes == 5) return kErrUnsupportedFormat;
        if (planes == 4) format = TYPE_CMYK_16;
        return kVelmNoErr;
      }
      if (planes == 4) format = TYPE_CMYK_8;
      if (planes == 5) format = COLORSPACE_SH(PT_CMYK) | EXTRA_SH(1) | CHANNELS_SH(4) | BYTES_SH(1);
      return kVelmNoErr;
    default:
      return kErrUnsupportedFormat;
  }
}

VelmErrorStatus LCMSColorProfile::TransformImpl(IImageColorProfile* srcProfile, IImageColorProfile* dstProfile,
                                                __VelmImage* src, __VelmImage* dst, _VelmRect rect,
                                                unsigned int lcmsIntent, __VelmProgress* progress) {
  if (src == nullptr || dst == nullptr || dstProfile == nullptr || srcProfile == nullptr)
    return VELM_TRAIL(kVelmErrBadParameter);
  cmsUInt32Number srcFormat = 0, dstFormat = 0;
  VELM_TRY(Formats(src, dst, srcFormat, dstFormat));
  RowBuffers buffers;
  if (!buffers.Make(src, dst)) return VELM_TRAIL(kVelmErrOutOfMemory);
  rect = ClipToImages(rect, src, dst);
  RowJob job = MakeJob(src, dst, rect.width, srcFormat, dstFormat);
  LCMSTransformHolder transform(MakeTransform(srcProfile, srcFormat, dstProfile, dstFormat, lcmsIntent));
  if (!transform) return VELM_TRAIL(kErrNoTransform);
  job.transform = transform.get();
  // Progress is reported row by row, so the tiles are converted only without it.
  if (job.srcTiles != nullptr && progress == nullptr) {
    if (VelmRectEmpty(rect)) return kVelmNoErr;
    VELM_TRY(TransformTiles(job, rect));
    return kVelmNoErr;
  }
  const DirectMemory direct(src, dst);
  direct.Describe(job);
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    if (progress != nullptr && y % kProgressRows == 0) VELM_TRY(VelmProgressDoProgressUpdateStage(progress, y));
    VELM_TRY(TransformRow(job, buffers, rect.x, y));
  }
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::TransformImpl(IImageColorProfile* srcProfile, IImageColorProfile* dstProfile,
                                                __VelmImage* src, __VelmImage* dst, _VelmRect rect,
                                                unsigned int lcmsIntent, int threads, __VelmProgress* progress) {
  if (src == nullptr || dst == nullptr || dstProfile == nullptr || srcProfile == nullptr)
    return VELM_TRAIL(kVelmErrBadParameter);
  rect = ClipToImages(rect, src, dst);
  if (rect.height < kBandedRows || threads <= 1) {
    VELM_TRY(TransformImpl(srcProfile, dstProfile, src, dst, rect, lcmsIntent, progress));
    return kVelmNoErr;
  }
  const int bands = threads < kMaxBands ? threads : kMaxBands;
  cmsUInt32Number srcFormat = 0, dstFormat = 0;
  VELM_TRY(Formats(src, dst, srcFormat, dstFormat));
  RowJob job = MakeJob(src, dst, rect.width, srcFormat, dstFormat);
  LCMSTransformHolder transform(MakeTransform(srcProfile, srcFormat, dstProfile, dstFormat, lcmsIntent));
  if (!transform) return VELM_TRAIL(kErrNoTransform);
  job.transform = transform.get();
  const DirectMemory direct(src, dst);
  direct.Describe(job);

  auto queue = CoreRef<CBaseTaskQueue>::Adopt(new CBaseTaskQueue());
  VELM_TRY(queue->Initialize(CFSTR("ColorProfile"), bands, bands));
  const int height = (rect.height / bands) & ~1;
  std::vector<CoreRef<LCMSColorTransformTask>> tasks;
  for (int i = 0; i < bands; ++i) {
    const int top = rect.y + i * height;
    const int rows = i + 1 < bands ? height : rect.y + rect.height - top;
    tasks.push_back(CoreRef<LCMSColorTransformTask>::Adopt(
        new LCMSColorTransformTask(job, _VelmRect{rect.x, top, rect.width, rows}, i)));
  }
  VELM_TRY(queue->Start());
  for (const auto& task : tasks) queue->Push(task.get());
  queue->Stop();
  // The first failing band's status is the result.
  for (const auto& task : tasks) VELM_TRY(task->Status());
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::ApplyToImageRect(__VelmImage* src, __VelmImage* dst, _VelmRect rect) {
  if (src == nullptr || dst == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (fProfile == nullptr) return VELM_TRAIL(kErrNotInitialized);
  LCMSColorProfile* display = GetMonitorProfile();
  if (display == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  VELM_TRY(TransformImpl(this, display, src, dst, rect, INTENT_RELATIVE_COLORIMETRIC, nullptr));
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::ApplyToImage(__VelmImage* image, int threads, __VelmProgress* progress) {
  if (image == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (fProfile == nullptr) return VELM_TRAIL(kErrNotInitialized);
  LCMSColorProfile* display = GetMonitorProfile();
  if (display == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  VELM_TRY(TransformImpl(this, display, image, image, VelmImageGetBounds(image), INTENT_RELATIVE_COLORIMETRIC,
                         threads, progress));
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::ConvertProfile(IImageColorProfile* target, __VelmImage* src, __VelmImage* dst,
                                                 _VelmRect rect, int threads, VelmColorProfileRenderIntent intent) {
  if (target == nullptr || src == nullptr || dst == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (fProfile == nullptr) return VELM_TRAIL(kVelmErrCannotMakeValue);
  if (target->GetNativeProfileRef() == nullptr) return VELM_TRAIL(1067);
  const VelmColorProfileStandardProfile code = StandardCodeOf(this);
  if (code != kVelmColorProfileStandardNone && code == StandardCodeOf(target)) {
    // The same standard profile on both sides: the pixels of rect are copied as they are.
    if (src == dst) return kVelmNoErr;
    VELM_TRY(VelmImageBlit3(src, rect, dst, rect, threads, kVelmBlitModeDefault, nullptr));
    return kVelmNoErr;
  }
  VELM_TRY(TransformImpl(this, target, src, dst, rect, intentToLCMSIntent(intent), threads, nullptr));
  return kVelmNoErr;
}

VelmErrorStatus LCMSColorProfile::ValidColorTransform(IImageColorProfile* target, __VelmImage* src, __VelmImage* dst,
                                                      unsigned int lcmsIntent, bool* valid) {
  if (valid != nullptr) *valid = false;
  if (target == nullptr || src == nullptr || valid == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  cmsUInt32Number srcFormat = 0, dstFormat = 0;
  VELM_TRY(GetCmsFormatFromImage(src, srcFormat));
  VELM_TRY(GetCmsFormatFromImage(dst != nullptr ? dst : src, dstFormat));
  if (srcFormat == 0 || dstFormat == 0) return VELM_TRAIL(kErrUnsupportedFormat);
  if (fProfile == nullptr || target->GetNativeProfileRef() == nullptr) return VELM_TRAIL(kErrNoTransform);
  LCMSTransformHolder transform(cmsCreateTransform(fProfile, srcFormat, target->GetNativeProfileRef(), dstFormat,
                                               lcmsIntent, cmsFLAGS_BLACKPOINTCOMPENSATION));
  if (!transform) return VELM_TRAIL(kErrNoTransform);
  *valid = true;
  return kVelmNoErr;
}
