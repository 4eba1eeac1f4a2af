/*
 * Adapts IPP's resize primitives to the blitter interface through class-wide function tables that
 * the library loader fills; libraryLoaded and libraryUnloaded only set sAvailable. setup chooses
 * each instance's functions by sample depth, channel count and mode, initialises a resize
 * specification in fSpec and allocates a work buffer in fBuffer. The instance owns both and frees
 * them on the next setup or on destruction. getROI asks IPP which source pixels a destination
 * rectangle needs and widens them by IPP's border. blit then resamples the caller's pixels,
 * telling IPP which border sides are really in memory. getROI and blit refuse to run until setup
 * has allocated fSpec, and blit also needs fBuffer.
 */
#include "CIppBlitter.h"

#include <limits.h>
#include <stdlib.h>

#include "VelmCore/VelmRect.h"

// Stays false until libraryLoaded finds the tables filled.
bool CIppBlitter::sAvailable = false;
CIppBlitter::GetSizeProc CIppBlitter::sIppGetSizeProcMap[2] = {};
CIppBlitter::NearestInitProc CIppBlitter::sIppNearestInitProcMap[2] = {};
CIppBlitter::LinearInitProc CIppBlitter::sIppLinearInitProcMap[2] = {};
CIppBlitter::CubicInitProc CIppBlitter::sIppCubicInitProcMap[2] = {};
CIppBlitter::LanczosInitProc CIppBlitter::sIppLanczosInitProcMap[2] = {};
CIppBlitter::GetBufferSizeProc CIppBlitter::sIppGetBufferSizeProcMap[2] = {};
CIppBlitter::GetBorderSizeProc CIppBlitter::sIppGetBorderSizeProcMap[2] = {};
CIppBlitter::GetSrcRoiProc CIppBlitter::sIppGetRoiProcMap[2] = {};
// Indexed by [mode][channels - 1], so channels 1, 3 and 4 use columns 0, 2 and 3. For mode 0,
// setup checks the separate nearest tables instead.
CIppBlitter::Resize8Proc CIppBlitter::sIpp8ResizeProcMap[4][4] = {};
CIppBlitter::Resize16Proc CIppBlitter::sIpp16ResizeProcMap[4][4] = {};
CIppBlitter::NearestResize8Proc CIppBlitter::sIpp8NearestResizeProcMap[4] = {};
CIppBlitter::NearestResize16Proc CIppBlitter::sIpp16NearestResizeProcMap[4] = {};

namespace {

// IPP interpolation type of modes 1 to 3.
constexpr int kInterpolationMap[3] = {CIppBlitter::kIppLinear, CIppBlitter::kIppCubic, CIppBlitter::kIppLanczos};

constexpr VelmErrorStatus kErrUnsupportedDepth = 1004;   // channels or bits IPP has no functions for
constexpr VelmErrorStatus kErrMissingFunction = 1016;    // an IPP function missing from the tables

// The spec, init and work blocks handed to IPP are all aligned to 64 bytes.
constexpr size_t kIppAlignment = 64;
// The fixed parameters of the Lanczos and cubic inits. They match the Lanczos-3 kernel and the B =
// C = 0.5 cubic of the built-in filters.
constexpr unsigned int kLanczosLobes = 3;
constexpr float kCubicB = 0.5f;
constexpr float kCubicC = 0.5f;

// A 64-byte aligned block of at least one byte, or null (also for a negative size).
unsigned char* AllocateAligned(int size) {
  if (size < 0) return nullptr;
  void* block = nullptr;
  // A size of 0 is requested as one byte, so a null result always means failure.
  if (posix_memalign(&block, kIppAlignment, size > 0 ? static_cast<size_t>(size) : 1) != 0) return nullptr;
  return static_cast<unsigned char*>(block);
}

// Checks that a row stride survives the cast to IPP's int step; larger values would turn negative.
bool FitsInt(unsigned int value) { return value <= static_cast<unsigned int>(INT_MAX); }

}  // namespace

// Checks only availability and format, not sizes. The fallback of small cubic or Lanczos sources
// to linear happens in setup.
bool CIppBlitter::isSupported(VelmAccelerateBlitMode mode, unsigned int channels, unsigned int bits) {
  return sAvailable && (channels == 1 || channels == 3 || channels == 4) && (bits == 8 || bits == 16) &&
         mode >= kVelmAccelerateBlitNearest && mode <= kVelmAccelerateBlitLanczos3;
}

// Takes the 8-bit get-size entry as the sign that the tables were filled.
VelmErrorStatus CIppBlitter::libraryLoaded(void*) {
  // The library's functions are in the tables only when it was loaded.
  sAvailable = sIppGetSizeProcMap[0] != nullptr;
  return kVelmNoErr;
}

// Leaves the tables and every existing instance's fetched pointers as they are.
VelmErrorStatus CIppBlitter::libraryUnloaded(void*) {
  sAvailable = false;
  return kVelmNoErr;
}

CIppBlitter::~CIppBlitter() { releaseBuffers(); }

// Nulling after free lets a later setup or the destructor call this again without freeing a block
// twice.
void CIppBlitter::releaseBuffers() {
  free(fSpec);
  free(fBuffer);
  fSpec = nullptr;
  fBuffer = nullptr;
}

VelmErrorStatus CIppBlitter::setup(_VelmRect src, _VelmRect dst, unsigned int channels, unsigned int bits,
                                   VelmAccelerateBlitMode mode) {
  // A rejected format returns before any state changes, so the previous setup stays in place.
  if ((channels != 1 && channels != 3 && channels != 4) || (bits != 8 && bits != 16))
    return VELM_TRAIL(kErrUnsupportedDepth);

  // The smoothing filters need a source of at least 8 x 8 pixels; smaller ones go linear.
  int effective = mode;
  if ((mode == kVelmAccelerateBlitCubic || mode == kVelmAccelerateBlitLanczos3) && (src.width < 8 || src.height < 8))
    effective = kVelmAccelerateBlitLinear;
  // Catches mode values cast into the enum from outside 0 to 3. For example, 7 is not changed by
  // the fallback and fails here.
  if (effective < kVelmAccelerateBlitNearest || effective > kVelmAccelerateBlitLanczos3)
    return VELM_TRAIL(kVelmErrBadParameter);

  // The previous setup's blocks are dropped before the new ones are allocated.
  releaseBuffers();
  fSrcWidth = src.width;
  fSrcHeight = src.height;
  fDstWidth = dst.width;
  fDstHeight = dst.height;
  fChannels = channels;
  fBits = bits;
  // For example, 16 bits times 3 channels / 8 gives 6 bytes. blit uses this to step across the
  // left margin.
  fBytesPerPixel = bits * channels / 8;

  // 8 bits gives table index 0 and 16 bits gives index 1.
  const int depth = static_cast<int>(bits / 8 - 1);
  fGetSize = sIppGetSizeProcMap[depth];
  fNearestInit = sIppNearestInitProcMap[depth];
  fLinearInit = sIppLinearInitProcMap[depth];
  fCubicInit = sIppCubicInitProcMap[depth];
  fLanczosInit = sIppLanczosInitProcMap[depth];
  fGetBufferSize = sIppGetBufferSizeProcMap[depth];
  fGetBorderSize = sIppGetBorderSizeProcMap[depth];
  fGetSrcRoi = sIppGetRoiProcMap[depth];
  // Both the 8-bit and 16-bit resize entries are fetched, and the checks below require both,
  // though blit calls only the one for fBits.
  fResize8 = sIpp8ResizeProcMap[effective][channels - 1];
  fResize16 = sIpp16ResizeProcMap[effective][channels - 1];
  fNearestResize8 = sIpp8NearestResizeProcMap[channels - 1];
  fNearestResize16 = sIpp16NearestResizeProcMap[channels - 1];

  // With empty tables (IPP not loaded), setup fails here before allocating anything.
  if (!fGetSize || !fNearestInit || !fLinearInit || !fCubicInit || !fLanczosInit || !fGetBufferSize ||
      !fGetBorderSize || !fGetSrcRoi)
    return VELM_TRAIL(kErrMissingFunction);
  if (effective == kVelmAccelerateBlitNearest) {
    if (!fNearestResize8 || !fNearestResize16) return VELM_TRAIL(kErrMissingFunction);
    fInterpolation = kIppNearest;
  } else {
    if (!fResize8 || !fResize16) return VELM_TRAIL(kErrMissingFunction);
    fInterpolation = kInterpolationMap[effective - 1];
  }

  const IppSize srcSize = {src.width, src.height};
  const IppSize dstSize = {dst.width, dst.height};
  int specSize = 0;
  int initSize = 0;
  // The antialiasing argument is 0 for nearest and 1 for the other modes.
  VELM_TRY(fGetSize(srcSize, dstSize, fInterpolation, fInterpolation == kIppNearest ? 0 : 1, &specSize, &initSize));

  unsigned char* initBuffer = AllocateAligned(initSize);
  fSpec = AllocateAligned(specSize);
  // If either block fails, the init buffer is freed here; an allocated fSpec stays with the object
  // until releaseBuffers.
  if (!initBuffer || !fSpec) {
    free(initBuffer);
    return VELM_TRAIL(kVelmErrOutOfMemory);
  }

  // fInterpolation was set above to one of these four constants, so exactly one case runs.
  IppStatus status = 0;
  switch (fInterpolation) {
    case kIppNearest:
      status = fNearestInit(srcSize, dstSize, fSpec);
      break;
    case kIppLinear:
      status = fLinearInit(srcSize, dstSize, fSpec, initBuffer);
      break;
    case kIppCubic:
      status = fCubicInit(srcSize, dstSize, kCubicB, kCubicC, fSpec, initBuffer);
      break;
    case kIppLanczos:
      status = fLanczosInit(srcSize, dstSize, kLanczosLobes, fSpec, initBuffer);
      break;
  }
  int bufferSize = 0;
  // Each step runs only while the status is 0, so the first IPP failure is the one returned.
  if (status == 0) status = fGetBufferSize(fSpec, dstSize, channels, &bufferSize);
  if (status == 0) status = fGetBorderSize(fSpec, &fBorder);
  if (status == 0) {
    fBuffer = AllocateAligned(bufferSize);
    // A failed work-buffer allocation replaces IPP's success status with out-of-memory.
    if (!fBuffer) status = kVelmErrOutOfMemory;
  }
  // The init buffer is needed only by the init call and is freed on every path that reaches this
  // point.
  free(initBuffer);
  return VELM_TRAIL(status);
}

VelmErrorStatus CIppBlitter::getROI(_VelmRect dst, _VelmRect& srcROI, _VelmRect& srcFilterROI) {
  if (!fSpec || !fGetSrcRoi) return VELM_TRAIL(kVelmErrCannotOperate);
  IppPoint offset = {0, 0};
  IppSize size = {0, 0};
  VELM_TRY(fGetSrcRoi(fSpec, IppPoint{dst.x, dst.y}, IppSize{dst.width, dst.height}, &offset, &size));
  srcROI = VelmRectMake(offset.x, offset.y, size.width, size.height);
  // The border is added on each side. For example, srcROI x 10 width 20 with left 1 and right 2
  // gives x 9 width 23.
  const _VelmRect grown = VelmRectMake(
      srcROI.x - static_cast<int32_t>(fBorder.left), srcROI.y - static_cast<int32_t>(fBorder.top),
      srcROI.width + static_cast<int32_t>(fBorder.left + fBorder.right),
      srcROI.height + static_cast<int32_t>(fBorder.top + fBorder.bottom));
  // Clipping to the source makes the margin smaller than the border on any side at the image edge.
  srcFilterROI = VelmRectIntersect(grown, VelmRectMake(0, 0, fSrcWidth, fSrcHeight));
  return kVelmNoErr;
}

VelmErrorStatus CIppBlitter::blit(unsigned char* src, unsigned int srcRowBytes, _VelmRect srcROI,
                                  _VelmRect srcFilterROI, unsigned char* dst, unsigned int dstRowBytes,
                                  _VelmRect dstRect) {
  // Refuses to run until setup has allocated both the specification and the work buffer.
  if (!fSpec || !fBuffer) return VELM_TRAIL(kVelmErrCannotOperate);
  if (!src || !dst || !FitsInt(srcRowBytes) || !FitsInt(dstRowBytes)) return VELM_TRAIL(kVelmErrBadParameter);
  // The margins are computed in 64 bits so the sums of int32 coordinates cannot overflow. A
  // negative margin means srcROI is not inside srcFilterROI.
  const int64_t left = int64_t{srcROI.x} - srcFilterROI.x;
  const int64_t top = int64_t{srcROI.y} - srcFilterROI.y;
  const int64_t right = (int64_t{srcFilterROI.x} + srcFilterROI.width) - (int64_t{srcROI.x} + srcROI.width);
  const int64_t bottom = (int64_t{srcFilterROI.y} + srcFilterROI.height) - (int64_t{srcROI.y} + srcROI.height);
  if (left < 0 || top < 0 || right < 0 || bottom < 0) return VELM_TRAIL(kVelmErrBadParameter);

  // src addresses srcFilterROI's origin; moving down top rows and right left pixels reaches
  // srcROI's origin, where IPP starts. For example, top 2, left 1, 3 bytes per pixel and 300-byte
  // rows give 603.
  const unsigned char* first = src + top * srcRowBytes + left * fBytesPerPixel;
  const int srcStep = static_cast<int>(srcRowBytes);
  const int dstStep = static_cast<int>(dstRowBytes);
  const IppPoint offset = {dstRect.x, dstRect.y};
  const IppSize size = {dstRect.width, dstRect.height};

  IppStatus status = 0;
  if (fInterpolation == kIppNearest) {
    if (fBits == 8)
      status = fNearestResize8(first, srcStep, dst, dstStep, offset, size, fSpec, fBuffer);
    else if (fBits == 16)
      status = fNearestResize16(reinterpret_cast<const uint16_t*>(first), srcStep, reinterpret_cast<uint16_t*>(dst),
                                dstStep, offset, size, fSpec, fBuffer);
  } else {
    // Sides whose margin is the full border are in memory; IPP replicates the others.
    int border = kIppBorderRepl;
    // A margin equals the full border unless getROI clipped that side at the image edge.
    if (top == fBorder.top) border |= kIppBorderInMemTop;
    if (bottom == fBorder.bottom) border |= kIppBorderInMemBottom;
    if (left == fBorder.left) border |= kIppBorderInMemLeft;
    if (right == fBorder.right) border |= kIppBorderInMemRight;
    if (fBits == 8)
      status = fResize8(first, srcStep, dst, dstStep, offset, size, border, nullptr, fSpec, fBuffer);
    else if (fBits == 16)
      status = fResize16(reinterpret_cast<const uint16_t*>(first), srcStep, reinterpret_cast<uint16_t*>(dst), dstStep,
                         offset, size, border, nullptr, fSpec, fBuffer);
  }
  // IPP's status is returned, 0 on success.
  return VELM_TRAIL(status);
}
