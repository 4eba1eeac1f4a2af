/*
 * Implements the base image record: its geometry (bounds, planes and the byte sizes of a sample, a
 * pixel and a row) and the generic operations built on its Read and Write row transfers: blits,
 * fills, copies, crops, sample conversions, a raw dump and a process-wide tracking set. Initialize
 * or AdjustBounds sets the sizes that every later operation uses, and both end in AllocateBuffer.
 * Operations move pixels a row, or a band of rows, at a time through temporary Bytes buffers. Each
 * record has its own mutex from Init, and ImageRecordPairLock holds two records together for blits
 * and copies.
 */
#include "CImageRec.h"

#include <CoreFoundation/CFRef.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ImageDump.h"
#include "ImageStoreRecord.h"
#include "Base/StMutexLocker.h"
#include "VelmCore/VelmAffineTransform.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmImageTransform.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"
#include "VelmCore/VelmRect.h"

// Tracking shared by all records: sImages and sNumImages change only under sLock, while the count
// is atomic so GetTotalImages can read it without the lock.
std::atomic<int64_t> CImageRec::sNumImages{0};
std::set<CImageRec*> CImageRec::sImages;
std::mutex CImageRec::sLock;

namespace {

// The most rows FixedBlit moves per Read/Write pass, which caps its buffer at 512 rows of the
// source width.
constexpr int kBandRows = 512;

// A byte buffer whose allocation failure is a status, never an exception.
class Bytes {
 public:
  // A negative count, or one beyond size_t, leaves the buffer null. A count of 0 allocates one
  // byte so that an empty request still tests true.
  explicit Bytes(int64_t count) {
    if (count >= 0 && static_cast<uint64_t>(count) <= SIZE_MAX)
      fData.reset(new (std::nothrow) uint8_t[static_cast<size_t>(count ? count : 1)]);
  }
  uint8_t* get() const { return fData.get(); }
  explicit operator bool() const { return fData != nullptr; }

 private:
  std::unique_ptr<uint8_t[]> fData;
};

// True when a times b fits in int64_t, with the product in out; on overflow it answers false and
// the caller refuses the size.
bool Multiply(int64_t a, int64_t b, int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// rows rows starting at y, with r's horizontal span.
_VelmRect RowRect(const _VelmRect& r, int y, int rows = 1) { return _VelmRect{r.x, y, r.width, rows}; }

// Native-order 16-bit access through memcpy, so samples need no alignment.
uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}
void Store16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }

// Reads every row of the image whole, lets edit change it in place and writes it back.
template <class Edit>
VelmErrorStatus EditRows(CImageRec& image, const Edit& edit) {
  // One row buffer serves every row. An error stops the loop at that row, and the rows before it
  // stay changed.
  Bytes row(image.rowBytes);
  if (!row) return VELM_TRAIL(kVelmErrOutOfMemory);
  const _VelmRect& b = image.bounds;
  for (int y = b.y; y < b.y + b.height; ++y) {
    VELM_TRY(image.Read(RowRect(b, y), 0, -1, row.get(), -1, kVelmImageIONone));
    edit(row.get());
    VELM_TRY(image.Write(RowRect(b, y), 0, -1, row.get(), -1, kVelmImageIONone));
  }
  return kVelmNoErr;
}

// The conversion that decides a transfer of 16-bit samples.
enum class Conversion { kCopy, kTo16, kTo15, kSwap, kNarrow, kWiden, kSkip };

// The first matching flag wins, in this order: 8000ToFFFF, FFFFTo8000, either swap flag, then the
// 8-bit flags. Read8Bit narrows only on reads and Write8Bit widens only on writes; in the other
// direction each gives kSkip, which moves no 16-bit samples at all. Flags holding both 8000ToFFFF
// and SwapBytes give kTo16 alone.
Conversion Decide(VelmImageIOFlags flags, bool writing) {
  if (flags & kVelmImageIO8000ToFFFF) return Conversion::kTo16;
  if (flags & kVelmImageIOFFFFTo8000) return Conversion::kTo15;
  if (flags & (kVelmImageIOSwapBytes | kVelmImageIOSwapBytes2)) return Conversion::kSwap;
  if (flags & kVelmImageIORead8Bit) return writing ? Conversion::kSkip : Conversion::kNarrow;
  if (flags & kVelmImageIOWrite8Bit) return writing ? Conversion::kWiden : Conversion::kSkip;
  return Conversion::kCopy;
}

// Scales 0..32768 up to 0..65535 and truncates: 32768 gives 65535, and 16384 gives 32767.
uint16_t To16(uint32_t v) { return static_cast<uint16_t>(v * 65535u >> 15); }
// Halves with rounding: 65535 gives (2147450880 + 32768) >> 16 = 32768, and 1 gives 1.
uint16_t To15(uint32_t v) { return static_cast<uint16_t>(((v << 15) + 32768u) >> 16); }
uint16_t Swap(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

// Truncates v toward zero into 0..max; NaN gives 0.
uint32_t TruncClamp(double v, uint32_t max) {
  // The negated test sends NaN, as well as zero and negatives, to 0. 12.9 gives 12, and 300.0 with
  // max 255 gives 255.
  if (!(v > 0)) return 0;
  if (v >= max) return max;
  return static_cast<uint32_t>(v);
}

// Stores sample value v (already in range) of the given width.
void PutSample(uint8_t* p, int bytes, double v) {
  // Any width other than 1 or 2 is stored as a 32-bit float; 1- and 2-byte stores truncate v.
  if (bytes == 1) {
    *p = static_cast<uint8_t>(v);
  } else if (bytes == 2) {
    Store16(p, static_cast<uint16_t>(v));
  } else {
    const float f = static_cast<float>(v);
    memcpy(p, &f, 4);
  }
}

// The mirror of PutSample: widths 1 and 2 read an unsigned sample, and any other width reads a
// float.
double GetSample(const uint8_t* p, int bytes) {
  if (bytes == 1) return *p;
  if (bytes == 2) return Load16(p);
  float f;
  memcpy(&f, p, 4);
  return f;
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

int32_t CImageRec::NextInternalID() {
  // Process-wide and atomic, so records made at the same time on different threads get distinct
  // ids; the first id handed out is 1.
  static std::atomic<int32_t> counter{0};
  return counter.fetch_add(1) + 1;
}

CImageRec::CImageRec() { Init(); }

// Releases the mutex that Init created.
CImageRec::~CImageRec() {
  if (mutex) VelmMutexRelease(mutex);
}

// Returns every field to an empty record. Each call draws a new internalID and replaces the mutex,
// releasing the one held before.
void CImageRec::Init() {
  bounds = _VelmRect{0, 0, 0, 0};
  loPlane = hiPlane = planeBytes = 0;
  colBytes = rowBytes = size = 0;
  rate = 0;
  padding = -2;
  depth = ID = 0;
  refCon = nullptr;
  refCon2 = mipLevel = type = 0;
  colorSpaceType = static_cast<VelmColorSpaceType>(0);
  transparency = 0;
  dataSourceType = kVelmImageDataSourceDefault;
  name = nullptr;
  keepResident = 0;
  internalID = NextInternalID();
  if (mutex) VelmMutexRelease(mutex);
  mutex = VelmMutexCreate();
}

// Both use the mutex from Init, with no null check.
void CImageRec::LockMutex() { VelmMutexLock(mutex); }
void CImageRec::UnlockMutex() { VelmMutexUnlock(mutex); }

void CImageRec::SetName(CFStringRef newName) {
  name = CFRef<CFStringRef>(newName);
}

// The adapter is held through CoreRef and gets a back pointer to this record in adapterSource. A
// null adapter clears the held one and sets no back pointer.
void CImageRec::SetImageAdapter(CImageRec* adapter) {
  imageAdapter = CoreRef<CImageRec>(adapter);
  if (adapter) adapter->adapterSource = this;
}

// bounds is stored before any check, so a refused call still leaves the new bounds in place.
// Example: depth 16 with 4 planes and width 100 gives planeBytes 2, colBytes 8 and rowBytes 800.
// At depth 1 only rowBytes is set, as the width rounded up to whole bytes (width 9 gives 2), and
// planes and transparency go unchecked.
VelmErrorStatus CImageRec::Initialize(const _VelmRect& rect, int newDepth, int planes, VelmColorSpaceType colorSpace,
                                      int newTransparency, VelmImageDataSourceType sourceType, bool allocate) {
  bounds = rect;
  if (rect.width <= 0 || rect.height <= 0) return VELM_TRAIL(kVelmErrBadParameter);
  if (newDepth != 1 && newDepth != 8 && newDepth != 16 && newDepth != 32)
    return VELM_TRAIL(kVelmImageErrUnsupportedDepth);
  if (newDepth >= 2) {
    if (planes < 1 || newTransparency < 0 || newTransparency > planes) return VELM_TRAIL(kVelmErrBadParameter);
    // 8, 16 and 32 bits give 1, 2 and 4 bytes per sample.
    const int32_t newPlaneBytes = newDepth / 8;
    int64_t newColBytes = 0, newRowBytes = 0, total = 0;
    // Every size is formed in 64 bits; an image whose byte count does not fit is refused.
    if (!Multiply(newPlaneBytes, planes, newColBytes) || !Multiply(rect.width, newColBytes, newRowBytes) ||
        !Multiply(rect.height, newRowBytes, total))
      return VELM_TRAIL(kVelmErrBadParameter);
    // The fields change only after all three products have fit.
    planeBytes = newPlaneBytes;
    colBytes = newColBytes;
    rowBytes = newRowBytes;
    loPlane = 0;
    hiPlane = planes - 1;
  } else {
    rowBytes = (static_cast<int64_t>(rect.width) + 7) / 8;
  }
  depth = newDepth;
  colorSpaceType = colorSpace;
  transparency = newTransparency;
  dataSourceType = sourceType;
  // Without allocate, this call sets the geometry but allocates no pixel buffer.
  if (allocate) {
    if (VelmErrorStatus err = AllocateBuffer()) return VELM_TRAIL(err);
  }
  return kVelmNoErr;
}

// Unlike Initialize, this accepts a zero width or height. planeBytes is kept, and the plane range
// lo..hi sets colBytes: planes 0..3 at 2 bytes with width 10 give colBytes 8 and rowBytes 80. The
// buffer is then allocated for the new geometry.
VelmErrorStatus CImageRec::AdjustBounds(const _VelmRect& rect, int lo, int hi) {
  int64_t newColBytes = 0, newRowBytes = 0, total = 0;
  if (rect.width < 0 || rect.height < 0 || lo < 0 || hi < lo || !Multiply(hi - lo + 1, planeBytes, newColBytes) ||
      !Multiply(rect.width, newColBytes, newRowBytes) || !Multiply(rect.height, newRowBytes, total))
    return VELM_TRAIL(kVelmErrBadParameter);
  bounds = rect;
  loPlane = lo;
  hiPlane = hi;
  colBytes = newColBytes;
  rowBytes = newRowBytes;
  return AllocateBuffer();
}

// Moves the origin only; size, planes and buffer are left as they are.
void CImageRec::AdjustOrigin(_VelmPoint origin) {
  bounds.x = origin.x;
  bounds.y = origin.y;
}

// ---------------------------------------------------------------- defaults of the stores

VelmErrorStatus CImageRec::Purge() { return kVelmNoErr; }
// The base record has no tiles or streams. It reports every tile loaded and none in use, offers no
// native tile, and declines stream loading and saving.
VelmErrorStatus CImageRec::PurgeTile(CImageTile*) { return kVelmNoErr; }
bool CImageRec::IsContiguous() { return false; }
void CImageRec::DumpCoherenceStateTileMap() {}
VelmErrorStatus CImageRec::Initialize(__VelmStream*) { return kVelmErrNotSupported; }
VelmErrorStatus CImageRec::GetNativeTile(int, int, VelmImageNativeTileFlags, CImageTile*& out) {
  out = nullptr;
  return kVelmErrNotSupported;
}
bool CImageRec::GetTileLoaded(int, int) { return true; }
bool CImageRec::TileInUse() { return false; }
// Only takes and drops the record's mutex; the argument is ignored and keepResident is left
// unchanged.
VelmErrorStatus CImageRec::SetKeepResident(int) {
  StMutexLocker lock(mutex);
  return kVelmNoErr;
}
VelmErrorStatus CImageRec::Save(__VelmStream*) { return kVelmErrNotSupported; }

// ---------------------------------------------------------------- sample rules

VelmErrorStatus CImageRec::CheckWriteFlags(VelmImageIOFlags flags) const {
  // SetOpaque is refused unless the record is RGB with transparency, because WritePixels then
  // forces the hiPlane sample to full scale.
  if ((flags & kVelmImageIOSetOpaque) && !(colorSpaceType == kVelmColorSpaceRGB && transparency > 0))
    return VELM_TRAIL(kVelmErrBadParameter);
  return kVelmNoErr;
}

// Bytes per pixel in the caller's buffer: one byte per sample when a 16-bit image narrows on read
// or widens on write, otherwise planeBytes. Example: 16-bit with lo 0 and a last plane of 3 gives
// 8 bytes, or 4 bytes for a read with Read8Bit.
int64_t CImageRec::CallerPixelBytes(int lo, int hi, VelmImageIOFlags flags, bool writing) const {
  const Conversion conversion = Decide(flags, writing);
  const bool narrow = depth == 16 && (conversion == Conversion::kNarrow || conversion == Conversion::kWiden);
  return static_cast<int64_t>(narrow ? 1 : planeBytes) * (LastPlane(hi) - lo + 1);
}

// True when the caller's row has the image's own layout, so it can move as whole bytes: the planes
// run to hiPlane, the call is not a SetOpaque write, and a 16-bit image needs no conversion.
bool CImageRec::CopiesWholeRows(int hi, VelmImageIOFlags flags, bool writing) const {
  if (hi != -1 && hi != hiPlane) return false;
  if (writing && (flags & kVelmImageIOSetOpaque)) return false;
  return depth != 16 || Decide(flags, writing) == Conversion::kCopy;
}

// The caller's pixel stride counts planes up to LastPlane(hi), but samples are copied only up to
// hiPlane, so caller slots past hiPlane are left untouched. Depths other than 16 copy planeBytes
// unchanged. At 16 bits kNarrow keeps the high byte (0xABCD gives 0xAB), and kWiden and kSkip
// leave the caller's bytes as they were.
void CImageRec::ReadPixels(const uint8_t* image, int64_t count, int lo, int hi, uint8_t* caller,
                           VelmImageIOFlags flags) const {
  const int last = std::min(LastPlane(hi), hiPlane);
  const Conversion conversion = depth == 16 ? Decide(flags, false) : Conversion::kCopy;
  const int callerSample = (depth == 16 && conversion == Conversion::kNarrow) ? 1 : planeBytes;
  const int64_t callerPixel = static_cast<int64_t>(callerSample) * (LastPlane(hi) - lo + 1);
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* pixel = image + i * colBytes;
    uint8_t* out = caller + i * callerPixel;
    for (int p = lo; p <= last; ++p, out += callerSample) {
      const uint8_t* sample = pixel + static_cast<int64_t>(p) * planeBytes;
      if (depth != 16) {
        memcpy(out, sample, static_cast<size_t>(planeBytes));
        continue;
      }
      const uint16_t v = Load16(sample);
      switch (conversion) {
        case Conversion::kCopy: Store16(out, v); break;
        case Conversion::kTo16: Store16(out, To16(v)); break;
        case Conversion::kTo15: Store16(out, To15(v)); break;
        case Conversion::kSwap: Store16(out, Swap(v)); break;
        case Conversion::kNarrow: *out = static_cast<uint8_t>(v >> 8); break;
        case Conversion::kWiden:
        case Conversion::kSkip: break;
      }
    }
  }
}

// The mirror of ReadPixels. kWiden repeats a byte in both halves, so 0xAB becomes 0xABAB, 0xFF
// becomes full scale and 0 stays 0; kNarrow and kSkip write no sample.
void CImageRec::WritePixels(uint8_t* image, int64_t count, int lo, int hi, const uint8_t* caller,
                            VelmImageIOFlags flags) const {
  const int last = std::min(LastPlane(hi), hiPlane);
  const Conversion conversion = depth == 16 ? Decide(flags, true) : Conversion::kCopy;
  const int callerSample = (depth == 16 && conversion == Conversion::kWiden) ? 1 : planeBytes;
  const int64_t callerPixel = static_cast<int64_t>(callerSample) * (LastPlane(hi) - lo + 1);
  const bool opaque = (flags & kVelmImageIOSetOpaque) != 0;
  for (int64_t i = 0; i < count; ++i) {
    uint8_t* pixel = image + i * colBytes;
    const uint8_t* in = caller + i * callerPixel;
    for (int p = lo; p <= last; ++p, in += callerSample) {
      uint8_t* sample = pixel + static_cast<int64_t>(p) * planeBytes;
      if (depth != 16) {
        memcpy(sample, in, static_cast<size_t>(planeBytes));
        continue;
      }
      switch (conversion) {
        case Conversion::kCopy: memcpy(sample, in, 2); break;
        case Conversion::kTo16: Store16(sample, To16(Load16(in))); break;
        case Conversion::kTo15: Store16(sample, To15(Load16(in))); break;
        case Conversion::kSwap: Store16(sample, Swap(Load16(in))); break;
        case Conversion::kWiden: Store16(sample, static_cast<uint16_t>((*in << 8) | *in)); break;
        case Conversion::kNarrow:
        case Conversion::kSkip: break;
      }
    }
    // SetOpaque then sets the hiPlane sample to full scale. This comes after the copied samples,
    // so it overrides them; at 32 bits the samples stay as copied.
    if (opaque) {
      uint8_t* alpha = pixel + static_cast<int64_t>(hiPlane) * planeBytes;
      if (depth == 16) Store16(alpha, 65535);
      else if (depth == 8) *alpha = 255;
    }
  }
}

// ---------------------------------------------------------------- blits

void CImageRec::LogBoundsFailure(_VelmRect srcRect, _VelmRect srcBounds, _VelmRect dstRect, _VelmRect dstBounds) {
  // Builds a header and one line per rectangle in a 1024-byte buffer, summing each rectangle's
  // right and bottom edges in 64 bits, then hands the text to VelmProcessDumpStack.
  char text[1024];
  const auto line = [](char* at, size_t room, const char* label, const _VelmRect& r) {
    return snprintf(at, room, "%s(x:%d y:%d w:%d h:%d (r:%d b:%d))\n", label, r.x, r.y, r.width, r.height,
                    static_cast<int32_t>(static_cast<int64_t>(r.x) + r.width),
                    static_cast<int32_t>(static_cast<int64_t>(r.y) + r.height));
  };
  size_t used = static_cast<size_t>(snprintf(text, sizeof text, "Bounds check failure!\n"));
  const struct {
    const char* label;
    const _VelmRect& rect;
  } rows[] = {{"   srcRect  :", srcRect}, {"   srcBOUNDS:", srcBounds}, {"   dstRect  :", dstRect}, {"   dstBOUNDS:", dstBounds}};
  for (const auto& row : rows) {
    // snprintf answers the length it wanted to write, so used can pass the end of the buffer; this
    // check stops further writes once it does.
    if (used >= sizeof text) break;
    used += static_cast<size_t>(line(text + used, sizeof text - used, row.label, row.rect));
  }
  VelmProcessDumpStack(text, 20);
}

// The reverse of Blit: this record is the destination and src is the source.
VelmErrorStatus CImageRec::Blit2(const _VelmRect& dstRect, CImageRec* src, const _VelmRect& srcRect, int option,
                                 VelmBlitMode mode, __VelmProgress* progress) {
  if (!src) return VELM_TRAIL(kVelmErrBadParameter);
  return src->Blit(srcRect, this, dstRect, option, mode, progress);
}

// Copies rect to the same place in dst.
VelmErrorStatus CImageRec::GetImage(const _VelmRect& rect, CImageRec* dst) {
  return Blit(rect, dst, rect, 1, kVelmBlitModeDefault, nullptr);
}

// The pair lock is taken before any check and held for the whole blit. Empty rectangles succeed
// and do nothing. Rectangles reaching outside their bounds are logged and then clipped, and the
// clipped sizes choose the path. Example: a 100x100 source at 0,0 onto a 100x100 dstRect at 50,50,
// in a destination bounded to 100x100, clips the destination to 50x50, so a stretch runs instead
// of a plain copy.
VelmErrorStatus CImageRec::Blit(const _VelmRect& srcRect, CImageRec* dst, const _VelmRect& dstRect, int /*option*/,
                                VelmBlitMode mode, __VelmProgress* progress) {
  const ImageRecordPairLock records(this, dst);
  if (!dst) return VELM_TRAIL(kVelmErrBadParameter);
  if (srcRect.width <= 0 || srcRect.height <= 0 || dstRect.width <= 0 || dstRect.height <= 0) return kVelmNoErr;
  // Pixels move as whole samples of the same layout on both sides.
  if (dst->depth != depth || dst->colBytes != colBytes) return VELM_TRAIL(kVelmErrBadParameter);
  const _VelmRect srcClip = VelmRectIntersect(srcRect, bounds);
  const _VelmRect dstClip = VelmRectIntersect(dstRect, dst->bounds);
  if (!VelmRectEqual(srcClip, srcRect) || !VelmRectEqual(dstClip, dstRect))
    LogBoundsFailure(srcRect, bounds, dstRect, dst->bounds);
  if (VelmRectEmpty(srcClip) || VelmRectEmpty(dstClip)) return kVelmNoErr;
  // Equal clipped sizes copy sample for sample, whatever the mode.
  if (srcClip.width == dstClip.width && srcClip.height == dstClip.height)
    return FixedBlit(srcClip, dst, dstClip, progress);
  switch (mode) {
    case kVelmBlitModeDefault:
    case kVelmBlitModeBilinear:
      return StretchBilinearBlit(srcClip, dst, dstClip, progress);
    case kVelmBlitModeNearest:
      return StretchBlit(srcClip, dst, dstClip, progress);
    case kVelmBlitModeBicubic: {
      // Through the bicubic warp: a scale and translation from srcClip onto dstClip.
      const float sx = static_cast<float>(dstClip.width) / static_cast<float>(srcClip.width);
      const float sy = static_cast<float>(dstClip.height) / static_cast<float>(srcClip.height);
      const VelmAffineTransform t = VelmAffineTransformMake(0.0f, sx, sy, 0.0f, 0.0f, dstClip.x - srcClip.x * sx,
                                                            dstClip.y - srcClip.y * sy);
      VELM_TRY(VelmImageTransformImageWithMethod(this, dst, dstClip, nullptr, kVelmBlitModeBicubic, t));
      return kVelmNoErr;
    }
    default:
      // An unknown mode answers kVelmErrBadParameter without VELM_TRAIL.
      return kVelmErrBadParameter;
  }
}

// Moves rows in bands of at most kBandRows, with the full layout on both sides; a height of 1300
// moves as bands of 512, 512 and 276. Before each band, progress receives the rows still left, and
// an error from it stops the copy.
VelmErrorStatus CImageRec::FixedBlit(const _VelmRect& srcRect, CImageRec* dst, const _VelmRect& dstRect,
                                     __VelmProgress* progress) {
  if (!dst || srcRect.width != dstRect.width || srcRect.height != dstRect.height)
    return VELM_TRAIL(kVelmErrBadParameter);
  const int band = std::min(srcRect.height, kBandRows);
  int64_t bandBytes = 0;
  // band times width stays in 64 bits; only the product with colBytes is checked for overflow.
  if (!Multiply(static_cast<int64_t>(band) * srcRect.width, colBytes, bandBytes))
    return VELM_TRAIL(kVelmErrBadParameter);
  Bytes buffer(bandBytes);
  if (!buffer) return VELM_TRAIL(kVelmErrOutOfMemory);
  int srcY = srcRect.y, dstY = dstRect.y;
  for (int left = srcRect.height; left > 0;) {
    const int rows = std::min(left, kBandRows);
    if (progress) {
      if (VelmErrorStatus err = VelmProgressDoProgressUpdateStage(progress, left)) return VELM_TRAIL(err);
    }
    VELM_TRY(Read(RowRect(srcRect, srcY, rows), 0, -1, buffer.get(), -1, kVelmImageIONone));
    VELM_TRY(dst->Write(RowRect(dstRect, dstY, rows), 0, -1, buffer.get(), -1, kVelmImageIONone));
    srcY += rows;
    dstY += rows;
    left -= rows;
  }
  return kVelmNoErr;
}

// Nearest-sample stretch, one destination row at a time. Each destination row or column adds the
// step to an accumulator, and the source index advances once for each whole unit above 1, never
// past the last source row or column. Width 4 onto width 8 (xStep 0.5) picks source columns 0, 0,
// 0, 1, 1, 2, 2, 3. Each destination row reads its source row again, even when the row repeats.
VelmErrorStatus CImageRec::StretchBlit(const _VelmRect& srcRect, CImageRec* dst, const _VelmRect& dstRect,
                                       __VelmProgress* progress) {
  if (!dst || srcRect.width <= 0 || srcRect.height <= 0 || dstRect.width <= 0 || dstRect.height <= 0)
    return VELM_TRAIL(kVelmErrBadParameter);
  Bytes srcRow(srcRect.width * colBytes), dstRow(dstRect.width * dst->colBytes);
  if (!srcRow || !dstRow) return VELM_TRAIL(kVelmErrOutOfMemory);
  const double xStep = static_cast<double>(srcRect.width) / dstRect.width;
  const double yStep = static_cast<double>(srcRect.height) / dstRect.height;
  const int last = srcRect.y + srcRect.height - 1;
  int r = srcRect.y;
  double yAcc = 0;
  for (int d = dstRect.y; d < dstRect.y + dstRect.height; ++d) {
    for (; yAcc > 1.0; yAcc -= 1.0)
      if (r < last) ++r;
    if (progress) {
      // Here progress receives the destination row, not a count of rows left.
      if (VelmErrorStatus err = VelmProgressDoProgressUpdateStage(progress, d)) return VELM_TRAIL(err);
    }
    VELM_TRY(Read(RowRect(srcRect, r), 0, -1, srcRow.get(), -1, kVelmImageIONone));
    int64_t sx = 0;
    double xAcc = 0;
    for (int i = 0; i < dstRect.width; ++i) {
      for (; xAcc > 1.0; xAcc -= 1.0)
        if (sx + 1 < srcRect.width) ++sx;
      xAcc += xStep;
      memcpy(dstRow.get() + i * colBytes, srcRow.get() + sx * colBytes, static_cast<size_t>(colBytes));
    }
    VELM_TRY(dst->Write(RowRect(dstRect, d), 0, -1, dstRow.get(), -1, kVelmImageIONone));
    yAcc += yStep;
  }
  return kVelmNoErr;
}

namespace {

// The bilinear stretch for samples of type S, computed in Real, with N samples per pixel
// (0: every sample of the pixel).
template <typename S, typename Real, int N>
VelmErrorStatus Bilinear(CImageRec* src, const _VelmRect& srcRect, CImageRec* dst, const _VelmRect& dstRect,
                         __VelmProgress* progress) {
  // N fixes the samples per pixel for the 3- and 4-sample forms. With N of 0 it is colBytes /
  // planeBytes, at least 1. Pixel strides are counted in samples of S.
  const int64_t pixelSamples = N ? N : std::max<int64_t>(1, src->colBytes / src->planeBytes);
  const int64_t srcPixel = src->colBytes / static_cast<int64_t>(sizeof(S));
  const int64_t dstPixel = dst->colBytes / static_cast<int64_t>(sizeof(S));
  // Full scale of S: 255 for 8-bit samples and 65535 for 16-bit ones.
  const Real maxValue = static_cast<Real>(sizeof(S) == 1 ? 255 : 65535);
  Bytes rowA(srcRect.width * src->colBytes), rowB(srcRect.width * src->colBytes);
  Bytes out(dstRect.width * dst->colBytes);
  if (!rowA || !rowB || !out) return VELM_TRAIL(kVelmErrOutOfMemory);
  const Real xStep = static_cast<Real>(srcRect.width) / static_cast<Real>(dstRect.width);
  const Real yStep = static_cast<Real>(srcRect.height) / static_cast<Real>(dstRect.height);
  const int last = srcRect.y + srcRect.height - 1;
  int r = srcRect.y;
  // The source rows currently in rowA and rowB. INT32_MIN marks none yet, so a source row is read
  // only when its index changes.
  int loadedA = INT32_MIN, loadedB = INT32_MIN;
  // Both accumulators start at half of (step - 1), which centres the samples: scaling down by 2
  // (step 2) starts at 0.5, and scaling up by 2 (step 0.5) starts at -0.25.
  Real yAcc = (yStep - 1) * static_cast<Real>(0.5);
  for (int d = dstRect.y; d < dstRect.y + dstRect.height; ++d) {
    for (; yAcc > 1; yAcc -= 1)
      if (r + 1 < last) ++r;
    // fy is what is left of the accumulator after r has advanced; it is the weight given to row B.
    const Real fy = yAcc;
    if (progress) {
      if (VelmErrorStatus err = VelmProgressDoProgressUpdateStage(progress, d)) return VELM_TRAIL(err);
    }
    // Row B is the row below r, held at last, so a one-row source uses the same row twice.
    const int rowIndexB = std::min(r + 1, last);
    if (loadedA != r) {
      VELM_TRY(src->Read(RowRect(srcRect, r), 0, -1, rowA.get(), -1, kVelmImageIONone));
      loadedA = r;
    }
    if (loadedB != rowIndexB) {
      VELM_TRY(src->Read(RowRect(srcRect, rowIndexB), 0, -1, rowB.get(), -1, kVelmImageIONone));
      loadedB = rowIndexB;
    }
    const S* a = reinterpret_cast<const S*>(rowA.get());
    const S* b = reinterpret_cast<const S*>(rowB.get());
    S* o = reinterpret_cast<S*>(out.get());
    int64_t x = 0;
    Real xAcc = (xStep - 1) * static_cast<Real>(0.5);
    for (int i = 0; i < dstRect.width; ++i) {
      for (; xAcc > 1; xAcc -= 1)
        if (x + 1 < srcRect.width) ++x;
      // The right neighbour is held at the last column in the same way.
      const int64_t right = x + 1 < srcRect.width ? x + 1 : x;
      const Real fx = xAcc;
      const S* a0 = a + x * srcPixel;
      const S* a1 = a + right * srcPixel;
      const S* b0 = b + x * srcPixel;
      const S* b1 = b + right * srcPixel;
      S* target = o + i * dstPixel;
      for (int64_t s = 0; s < pixelSamples; ++s) {
        // Adds the horizontal blend of both rows to the vertical blend of both columns, about four
        // times a sample, plus 0.5. Four samples of 100 give 200 fx + 200 (1 - fx) + 200 fy + 200
        // (1 - fy) + 0.5 = 400.5, which is truncated to 400 and quartered to 100.
        const Real sum = (static_cast<Real>(a1[s]) + b1[s]) * fx + (static_cast<Real>(a0[s]) + b0[s]) * (1 - fx) +
                         (static_cast<Real>(b0[s]) + b1[s]) * fy + (static_cast<Real>(a0[s]) + a1[s]) * (1 - fy) +
                         static_cast<Real>(0.5);
        // Truncation toward zero, then the shift; out-of-range results are clamped.
        const Real quarter = std::trunc(sum) / 4;
        // Results at or below 0 give 0, and results at or above full scale give full scale.
        target[s] = static_cast<S>(quarter <= 0 ? 0 : quarter >= maxValue ? maxValue : std::floor(quarter));
      }
      xAcc += xStep;
    }
    VELM_TRY(dst->Write(RowRect(dstRect, d), 0, -1, out.get(), -1, kVelmImageIONone));
    // The next row continues from fy, the accumulator after this row's advance, plus one step.
    yAcc = fy + yStep;
  }
  return kVelmNoErr;
}

}  // namespace

// Picks a Bilinear form by layout. 16-bit images go by the destination's plane count: float for 3
// or 4 planes, otherwise double over every sample. 8-bit images with 4-byte pixels use float over
// 4 samples, and others use double. At depths 1 and 32, err stays kVelmNoErr and nothing is drawn.
VelmErrorStatus CImageRec::StretchBilinearBlit(const _VelmRect& srcRect, CImageRec* dst, const _VelmRect& dstRect,
                                               __VelmProgress* progress) {
  if (!dst || srcRect.width <= 0 || srcRect.height <= 0 || dstRect.width <= 0 || dstRect.height <= 0)
    return VELM_TRAIL(kVelmErrBadParameter);
  VelmErrorStatus err = kVelmNoErr;
  if (depth == 16) {
    const int planes = dst->Planes();
    if (planes == 4) err = Bilinear<uint16_t, float, 4>(this, srcRect, dst, dstRect, progress);
    else if (planes == 3) err = Bilinear<uint16_t, float, 3>(this, srcRect, dst, dstRect, progress);
    else err = Bilinear<uint16_t, double, 0>(this, srcRect, dst, dstRect, progress);
  } else if (depth == 8) {
    if (colBytes == 4) err = Bilinear<uint8_t, float, 4>(this, srcRect, dst, dstRect, progress);
    else err = Bilinear<uint8_t, double, 0>(this, srcRect, dst, dstRect, progress);
  }
  return VELM_TRAIL(err);
}

// ---------------------------------------------------------------- fills

VelmErrorStatus CImageRec::Fill(uint8_t value) {
  // Every byte gets value, so a 16-bit sample filled with 0x80 reads 0x8080. Depth 1 fills
  // rowBytes per row; other depths fill width times colBytes.
  const int64_t bytes = depth >= 2 ? bounds.width * colBytes : rowBytes;
  Bytes row(bytes);
  if (!row) return VELM_TRAIL(kVelmErrOutOfMemory);
  memset(row.get(), value, static_cast<size_t>(bytes));
  for (int y = bounds.y; y < bounds.y + bounds.height; ++y)
    VELM_TRY(Write(RowRect(bounds, y), 0, -1, row.get(), -1, kVelmImageIONone));
  return kVelmNoErr;
}

VelmErrorStatus CImageRec::FillColor(const float* colour, int lo, int hi) {
  // lo must name a plane no higher than hiPlane, and an explicit hi must lie between lo and
  // hiPlane.
  if (!colour || lo < 0 || lo > hiPlane || (hi != -1 && (hi < lo || hi > hiPlane)))
    return VELM_TRAIL(kVelmErrBadParameter);
  // hi -1 names as many planes as the image has, starting at lo, within the image.
  const int last = hi == -1 ? std::min(lo + Planes() - 1, hiPlane) : hi;
  const int count = last - lo + 1;
  if (planeBytes != 1 && planeBytes != 2 && planeBytes != 4) return VELM_TRAIL(kVelmImageErrUnsupportedSample);
  std::vector<uint8_t> pixel(static_cast<size_t>(count) * static_cast<size_t>(planeBytes));
  // Each colour value runs 0..1 and is scaled with rounding: 0.5 gives 32768 at 16 bits (0.5 ×
  // 65535 + 0.5) and 128 at 8 bits. 32-bit samples take the float unchanged. colour must hold
  // count values.
  for (int i = 0; i < count; ++i) {
    uint8_t* at = pixel.data() + static_cast<size_t>(i) * static_cast<size_t>(planeBytes);
    if (planeBytes == 4) memcpy(at, &colour[i], 4);
    else if (planeBytes == 2) Store16(at, static_cast<uint16_t>(TruncClamp(colour[i] * 65535.0f + 0.5f, 65535)));
    else *at = static_cast<uint8_t>(TruncClamp(colour[i] * 255.0f + 0.5f, 255));
  }
  const int64_t pixelBytes = static_cast<int64_t>(pixel.size());
  // The caller row is packed: only planes lo..last, count × planeBytes bytes per pixel, repeated
  // across the width.
  Bytes row(bounds.width * pixelBytes);
  if (!row) return VELM_TRAIL(kVelmErrOutOfMemory);
  for (int x = 0; x < bounds.width; ++x) memcpy(row.get() + x * pixelBytes, pixel.data(), pixel.size());
  for (int y = bounds.y; y < bounds.y + bounds.height; ++y)
    VELM_TRY(Write(RowRect(bounds, y), lo, last, row.get(), -1, kVelmImageIONone));
  return kVelmNoErr;
}

// Sets every plane to full scale, except plane 3, which is set to 0 in an RGB image of four or
// more planes. At least one value is made even when Planes() is 0.
VelmErrorStatus CImageRec::FillTransparent() {
  std::vector<float> colour(static_cast<size_t>(std::max(Planes(), 1)), 1.0f);
  if (colorSpaceType == kVelmColorSpaceRGB && colour.size() > 3) colour[3] = 0.0f;
  VELM_TRY(FillColor(colour.data(), 0, -1));
  return kVelmNoErr;
}

// Cells of cellSize pixels alternate by the parity of (x / cellSize) ^ (y / cellSize), counted
// from the record's top-left. With cellSize 8, pixel (8, 0) takes r, g and b, and pixel (8, 8)
// takes full scale in every plane. Depth 1 draws nothing and succeeds. Values are scaled as in
// FillColor; at 32 bits full scale is 1.0.
VelmErrorStatus CImageRec::FillCheckerboard(int cellSize, float r, float g, float b) {
  if (cellSize < 1) return VELM_TRAIL(kVelmErrBadParameter);
  if (depth != 8 && depth != 16 && depth != 32) return kVelmNoErr;
  const double full = depth == 8 ? 255.0 : depth == 16 ? 65535.0 : 1.0;
  const auto sample = [&](float v) -> double {
    if (depth == 32) return v;
    return TruncClamp(static_cast<double>(v * static_cast<float>(full)) + 0.5, static_cast<uint32_t>(full));
  };
  // Planes past the fourth take the full-scale value in both cells.
  const int planes = Planes();
  // At least four entries, so r, g and b always have a slot; entries past the third keep full
  // scale.
  std::vector<double> cell(static_cast<size_t>(std::max(planes, 4)), full);
  cell[0] = sample(r);
  cell[1] = sample(g);
  cell[2] = sample(b);
  Bytes row(rowBytes);
  if (!row) return VELM_TRAIL(kVelmErrOutOfMemory);
  for (int y = 0; y < bounds.height; ++y) {
    for (int x = 0; x < bounds.width; ++x) {
      const bool coloured = ((x / cellSize) ^ (y / cellSize)) & 1;
      uint8_t* pixel = row.get() + x * colBytes;
      for (int p = 0; p < planes; ++p) PutSample(pixel + p * planeBytes, planeBytes, coloured ? cell[p] : full);
    }
    // Rows are built from x 0 but written at bounds.y + y, over loPlane..hiPlane, with rowBytes as
    // the caller's stride.
    VELM_TRY(Write(RowRect(bounds, bounds.y + y), loPlane, hiPlane, row.get(), rowBytes, kVelmImageIONone));
  }
  return kVelmNoErr;
}

// ---------------------------------------------------------------- geometry and copies

VelmErrorStatus CImageRec::Resize(_VelmRect rect, VelmResizeMode mode) {
  // Except in geometry-only mode, the old pixels are copied first, and held adopts the copy so it
  // is released on every return. The record then takes the new bounds with the same planes, which
  // reallocates its buffer through AdjustBounds, is filled transparent, and gets the old pixels
  // back through Blit2.
  CImageRec* copy = nullptr;
  if (mode != kVelmResizeModeGeometryOnly) VELM_TRY(CreateCopy(copy));
  CoreRef<CImageRec> held = CoreRef<CImageRec>::Adopt(copy);
  const _VelmRect old = bounds;
  VELM_TRY(AdjustBounds(rect, loPlane, hiPlane));
  if (mode == kVelmResizeModeGeometryOnly) return kVelmNoErr;
  VELM_TRY(FillTransparent());
  // Modes other than centring put the old pixels back at their own coordinates, within the new
  // bounds.
  _VelmRect source = old, destination = old;
  if (mode == kVelmResizeModeCenter) {
    // Both windows are placed from their image's origin.
    if (rect.width < old.width || rect.height < old.height) {
      // Shrinking takes the centred part of the old image: 100x100 at 0,0 resized to 60x60 uses
      // source {20, 20, 60, 60}.
      source = _VelmRect{old.x + (old.width - rect.width) / 2, old.y + (old.height - rect.height) / 2, rect.width,
                         rect.height};
      destination = rect;
    } else {
      // Growing places the old image in the centre of the new one: 100x100 into 200x200 at 0,0
      // lands at {50, 50, 100, 100}.
      destination = _VelmRect{rect.x + (rect.width - old.width) / 2, rect.y + (rect.height - old.height) / 2,
                               old.width, old.height};
    }
  }
  VELM_TRY(Blit2(destination, copy, source, 1, kVelmBlitModeDefault, nullptr));
  return kVelmNoErr;
}

VelmErrorStatus CImageRec::CreateCopy(CImageRec*& out) {
  out = nullptr;
  // The copy is made with the geometry of the moment, without this record's mutex (a new
  // record takes its own), then both records are held together, in the one order, while
  // the pixels move; a geometry changed in between makes the copy again.
  for (;;) {
    _VelmRect rect{};
    int32_t copyDepth = 0, planes = 0, alpha = 0;
    VelmColorSpaceType space{};
    {
      StMutexLocker lock(mutex);
      rect = bounds;
      copyDepth = depth;
      planes = Planes();
      space = colorSpaceType;
      alpha = transparency;
    }
    CImageRec* made = nullptr;
    VELM_TRY(CreateInstance(rect, copyDepth, planes, space, alpha, true, made));
    // Adopting the new record means that a retry or an error releases it.
    CoreRef<CImageRec> copy = CoreRef<CImageRec>::Adopt(made);
    const ImageRecordPairLock records(this, copy.get());
    // Compared under the pair lock; continue drops this copy and starts again with the new
    // geometry.
    if (!VelmRectEqual(rect, bounds) || copyDepth != depth || planes != Planes() || space != colorSpaceType ||
        alpha != transparency)
      continue;
    // type is carried over separately, since it is not among CreateInstance's arguments.
    copy->type = type;
    Bytes row(rowBytes);
    if (!row) return VELM_TRAIL(kVelmErrOutOfMemory);
    for (int y = bounds.y; y < bounds.y + bounds.height; ++y) {
      VELM_TRY(Read(RowRect(bounds, y), 0, -1, row.get(), -1, kVelmImageIONone));
      VELM_TRY(copy->Write(RowRect(bounds, y), 0, -1, row.get(), -1, kVelmImageIONone));
    }
    // The caller owns the returned copy.
    out = copy.release();
    return kVelmNoErr;
  }
}

// The crop has origin 0, 0, rect's size and this record's layout. It is first filled with 1 in
// plane 0 and 0 in the others, then the part of rect inside bounds is copied in. Example: rect
// {50, 50, 100, 100} over bounds {0, 0, 120, 120} copies part {50, 50, 70, 70} to {0, 0, 70, 70},
// and the rest keeps the fill.
VelmErrorStatus CImageRec::CreateCrop(_VelmRect rect, CImageRec*& out) {
  out = nullptr;
  CImageRec* made = nullptr;
  _VelmRect cropBounds{0, 0, rect.width, rect.height};
  VELM_TRY(CreateInstance(cropBounds, depth, Planes(), colorSpaceType, transparency, true, made));
  CoreRef<CImageRec> crop = CoreRef<CImageRec>::Adopt(made);
  std::vector<float> background(static_cast<size_t>(Planes()), 0.0f);
  background[0] = 1.0f;
  VELM_TRY(crop->FillColor(background.data(), 0, -1));
  const _VelmRect part = VelmRectIntersect(rect, bounds);
  if (!VelmRectEmpty(part)) {
    // The part lands where it lies inside rect.
    const _VelmRect at{part.x - rect.x, part.y - rect.y, part.width, part.height};
    VELM_TRY(crop->Blit2(at, this, part, 1, kVelmBlitModeDefault, nullptr));
  }
  out = crop.release();
  return kVelmNoErr;
}

// count is checked so that Planes() + count cannot overflow int. Each pixel is copied whole, and
// every byte of the added planes gets 0xFF. At 8 bits, going from 3 to 4 planes grows colBytes
// from 3 to 4, so extra is 1.
VelmErrorStatus CImageRec::CreateCopyAddingChannels(int count, CImageRec*& out) {
  out = nullptr;
  if (count < 0 || depth < 8 || count > INT32_MAX - Planes()) return VELM_TRAIL(kVelmErrBadParameter);
  CImageRec* made = nullptr;
  _VelmRect rect = bounds;
  VELM_TRY(CreateInstance(rect, depth, Planes() + count, colorSpaceType, transparency, true, made));
  CoreRef<CImageRec> copy = CoreRef<CImageRec>::Adopt(made);
  Bytes row(rowBytes), wide(copy->rowBytes);
  if (!row || !wide) return VELM_TRAIL(kVelmErrOutOfMemory);
  const int64_t extra = copy->colBytes - colBytes;
  for (int y = bounds.y; y < bounds.y + bounds.height; ++y) {
    VELM_TRY(Read(RowRect(bounds, y), 0, -1, row.get(), -1, kVelmImageIONone));
    for (int x = 0; x < bounds.width; ++x) {
      uint8_t* target = wide.get() + x * copy->colBytes;
      memcpy(target, row.get() + x * colBytes, static_cast<size_t>(colBytes));
      memset(target + colBytes, 0xFF, static_cast<size_t>(extra));
    }
    VELM_TRY(copy->Write(RowRect(bounds, y), 0, -1, wide.get(), -1, kVelmImageIONone));
  }
  out = copy.release();
  return kVelmNoErr;
}

// ---------------------------------------------------------------- conversions

VelmErrorStatus CImageRec::ConvertToPremultipliedAlpha() {
  // The last plane is taken as alpha. Each other sample v becomes full + (v - full) × alpha /
  // full, moving toward full scale as alpha falls, and alpha is then set to full scale. Example at
  // 8 bits: v 0 with alpha 128 gives 255 - 128 = 127. Records without transparency are left
  // unchanged.
  if (transparency == 0) return kVelmNoErr;
  if (planeBytes != 1 && planeBytes != 2 && planeBytes != 4) return VELM_TRAIL(kVelmImageErrUnsupportedSample);
  const float full = planeBytes == 1 ? 255.0f : planeBytes == 2 ? 65535.0f : 1.0f;
  const int planes = Planes();
  return EditRows(*this, [&](uint8_t* row) {
    for (int x = 0; x < bounds.width; ++x) {
      uint8_t* pixel = row + x * colBytes;
      uint8_t* alphaAt = pixel + static_cast<int64_t>(planes - 1) * planeBytes;
      const float alpha = static_cast<float>(GetSample(alphaAt, planeBytes));
      for (int p = 0; p < planes - 1; ++p) {
        uint8_t* at = pixel + static_cast<int64_t>(p) * planeBytes;
        const float v = full + (static_cast<float>(GetSample(at, planeBytes)) - full) * (alpha / full);
        // Integer samples are truncated and clamped into 0..full; float samples are stored
        // unclamped.
        PutSample(at, planeBytes, planeBytes == 4 ? v : TruncClamp(v, static_cast<uint32_t>(full)));
      }
      PutSample(alphaAt, planeBytes, full);
    }
  });
}

// Handles only 16-bit, four-plane records: plane 0 is copied into planes 1 and 2, and plane 3 is
// set to 65535. Any other layout answers kVelmErrCorruptData.
VelmErrorStatus CImageRec::ConvertToMask() {
  if (depth != 16 || Planes() != 4) return VELM_TRAIL(kVelmErrCorruptData);
  return EditRows(*this, [&](uint8_t* row) {
    for (int x = 0; x < bounds.width; ++x) {
      uint8_t* pixel = row + x * colBytes;
      memcpy(pixel + 2, pixel, 2);
      memcpy(pixel + 4, pixel, 2);
      Store16(pixel + 6, 65535);
    }
  });
}

// Equal when bounds, depth, colBytes and rowBytes match and every row is the same byte for byte. A
// failed allocation, or a failed read of either record, answers false.
bool CImageRec::Equal(CImageRec* other) {
  if (!other || !VelmRectEqual(bounds, other->bounds)) return false;
  if (other->depth != depth || other->colBytes != colBytes || other->rowBytes != rowBytes) return false;
  Bytes mine(rowBytes), theirs(rowBytes);
  if (!mine || !theirs) return false;
  for (int y = bounds.y; y < bounds.y + bounds.height; ++y) {
    if (Read(RowRect(bounds, y), 0, -1, mine.get(), -1, kVelmImageIONone) ||
        other->Read(RowRect(bounds, y), 0, -1, theirs.get(), -1, kVelmImageIONone))
      return false;
    if (memcmp(mine.get(), theirs.get(), static_cast<size_t>(rowBytes)) != 0) return false;
  }
  return true;
}

namespace {

// Converts every 16-bit sample of every row in place; records with other sample widths succeed
// unchanged. samples counts width × Planes() per row.
VelmErrorStatus ConvertSamples(CImageRec* image, uint16_t (*convert)(uint32_t)) {
  if (image->planeBytes != 2) return kVelmNoErr;
  const int64_t samples = image->bounds.width * static_cast<int64_t>(image->Planes());
  return EditRows(*image, [&](uint8_t* row) {
    for (int64_t i = 0; i < samples; ++i) Store16(row + 2 * i, convert(Load16(row + 2 * i)));
  });
}

}  // namespace

// Full-range samples are halved into 0..32768; Convert8000toFFFF scales them back up. Both go
// through ConvertSamples.
VelmErrorStatus CImageRec::ConvertFFFFto8000() { return VELM_TRAIL(ConvertSamples(this, To15)); }
VelmErrorStatus CImageRec::Convert8000toFFFF() { return VELM_TRAIL(ConvertSamples(this, To16)); }

// ---------------------------------------------------------------- dump

void CImageRec::Dump(CFStringRef prefix, CFURLRef folder) {
  // Writes the pixels whose x and y are 0 or more, row by row, to a raw file named from prefix and
  // a tail such as RGB640x480x8bit.raw. A negative origin shrinks both the named size and the part
  // written: bounds x -10 with width 100 writes columns 0 to 89 and names width 90. An RGB record
  // of more than three planes is named CMYK. Failures end the dump silently, since it answers
  // nothing.
  if (!folder) return;
  int width = bounds.width, height = bounds.height;
  if (bounds.x < 0) width += bounds.x;
  if (bounds.y < 0) height += bounds.y;
  const char* space = "";
  if (colorSpaceType == kVelmColorSpaceCMYK) space = "CMYK";
  else if (colorSpaceType == kVelmColorSpaceRGB) space = Planes() <= 3 ? "RGB" : "CMYK";
  else if (colorSpaceType == kVelmColorSpaceGray) space = "GRAY";
  char tail[128];
  snprintf(tail, sizeof tail, "%s%dx%dx%dbit.raw", space, width, height, depth);
  CFRef<CFStringRef> fileName = CFRef<CFStringRef>::Adopt(ImageDumpCopyFileName(prefix, tail));
  if (!fileName) return;
  const int x0 = std::max(bounds.x, 0);
  const int right = bounds.x + bounds.width;
  const int64_t bytes = depth >= 2 ? (right - x0) * colBytes : rowBytes;
  Bytes row(bytes);
  // A record lying wholly left of x 0 stops here, before any file is written.
  if (!row || right <= x0) return;
  ImageDumpWriteFile(folder, fileName.get(), [&](FILE* file) -> VelmErrorStatus {
    for (int y = std::max(bounds.y, 0); y < bounds.y + bounds.height; ++y) {
      if (VelmErrorStatus err = Read(_VelmRect{x0, y, right - x0, 1}, 0, -1, row.get(), -1, kVelmImageIONone))
        return err;
      if (fwrite(row.get(), 1, static_cast<size_t>(bytes), file) != static_cast<size_t>(bytes)) return kVelmErrWriteFailed;
    }
    return kVelmNoErr;
  });
}

// ---------------------------------------------------------------- tracking

int64_t CImageRec::GetTotalImages() { return sNumImages.load(); }

// Clears both the count and the set under sLock.
void CImageRec::ResetImageTracking() {
  std::lock_guard<std::mutex> lock(sLock);
  sNumImages = 0;
  sImages.clear();
}

// Each add raises the count and records the pointer; RemoveImage lowers the count and drops the
// pointer.
void CImageRec::AddImage(CImageRec* image) {
  std::lock_guard<std::mutex> lock(sLock);
  ++sNumImages;
  sImages.insert(image);
}

void CImageRec::RemoveImage(CImageRec* image) {
  std::lock_guard<std::mutex> lock(sLock);
  --sNumImages;
  sImages.erase(image);
}

// Only logs that tracking is disabled; nothing is reported from sImages.
void CImageRec::DumpImageReport() { VelmLogUTF8("VelmImage tracking is DISABLED! Enable it in ImageRec\n"); }
