/*
 * C interface over CImageRec image records. Creation picks a store class (memory, file, solid fill
 * or memory-mapped); most other calls check their handles with VELM_MISSING and then forward to
 * the record's members or to DrevUtils helpers. Calls that make an image clear *out before doing
 * any work, so a failure leaves the caller holding null. Process-wide state is kept in two atomics
 * here (the default store kind and the sharpen hook); cache and tracking settings go to the shared
 * CImageRecMgr instance and to CImageRec.
 */
#include "VelmImage.h"

#include <CoreFoundation/CFRef.h>

#include <atomic>
#include <cstdio>
#include <new>

#include "Image/CImageRec.h"
#include "Image/CImageRecFile.h"
#include "Image/CImageRecMemMap.h"
#include "Image/CImageRecMemory.h"
#include "Image/CImageRecSolidFill.h"
#include "Image/CImageTile.h"
#include "Image/DrevUtils.h"
#include "Image/ImageDump.h"
#include "Image/ImageStream.h"
#include "VelmMissingArgument.h"
#include "VelmProcess.h"
#include "VelmRect.h"

namespace {

// Read only when a caller asks for kVelmImageDataSourceDefault. It is stored without a check, so
// its validity is tested when it is used.
std::atomic<int> sDefaultSourceType{kVelmImageDataSourceFile};
// While this is null, VelmImageCreateSharpendImage hands back the input image with an extra
// reference instead of sharpening it.
std::atomic<VelmImageSharpenPixelsProc> sSharpenHook{nullptr};

// A new record of the store, initialised with allocation; the record logs its failures.
VelmErrorStatus CreateStore(int kind, const _VelmRect& bounds, int depth, int planes, VelmColorSpaceType colorSpace,
                            int transparency, CImageRec*& out) {
  switch (kind) {
    case kVelmImageDataSourceMemory:
      return CImageRecMemory::Create(bounds, depth, planes, colorSpace, transparency, true, out);
    case kVelmImageDataSourceFile:
      return CImageRecFile::Create(bounds, depth, planes, colorSpace, transparency, true, out);
    case kVelmImageDataSourceSolidFill:
      return CImageRecSolidFill::Create(bounds, depth, planes, colorSpace, transparency, true, out);
    case kVelmImageDataSourceMemMap:
      return CImageRecMemMap::Create(bounds, depth, planes, colorSpace, transparency, true, out);
    default:
      // Any kind without a case here gets kVelmErrOutOfMemory, including
      // kVelmImageDataSourceDefault if it reaches this switch unreplaced.
      return VELM_TRAIL(kVelmErrOutOfMemory);
  }
}

}  // namespace

// ---------------------------------------------------------------- creation

VelmErrorStatus VelmImageCreateWithParams2(_VelmRect bounds, int depth, int planes, VelmColorSpaceType colorSpace,
                                           int transparency, VelmImageDataSourceType sourceType, __VelmImage** out) {
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  // An explicit kind skips the check below. For example, after
  // VelmImageSetDefaultDataSourceType(kVelmImageDataSourceSolidFill), a Default request fails with
  // kVelmErrOutOfMemory, while an explicit SolidFill request still builds a solid-fill record.
  int kind = sourceType;
  if (kind == kVelmImageDataSourceDefault) {
    kind = sDefaultSourceType.load(std::memory_order_relaxed);
    // The default names a store that holds pixels.
    if (kind != kVelmImageDataSourceMemory && kind != kVelmImageDataSourceFile && kind != kVelmImageDataSourceMemMap)
      return VELM_TRAIL(kVelmErrOutOfMemory);
  }
  return CreateStore(kind, bounds, depth, planes, colorSpace, transparency, *out);
}

// A bare memory record made with plain new, with no bounds and no pixel allocation.
__VelmImage* VelmImageCreate(void) { return new CImageRecMemory; }

VelmErrorStatus VelmImageCreateWithParams(_VelmRect bounds, int depth, int planes, __VelmImage** out) {
  // Uses an unknown colour space, transparency 0 and the process's default store.
  return VelmImageCreateWithParams2(bounds, depth, planes, kVelmColorSpaceUnknown, 0, kVelmImageDataSourceDefault,
                                    out);
}

VelmErrorStatus VelmImageCreateWithParams3(const _VelmImageCreateParams* params, __VelmImage** out) {
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  // *out is already null here, so a missing params block still leaves the caller with null.
  if (VELM_MISSING(params)) return kVelmErrBadParameter;
  return VELM_TRAIL(VelmImageCreateWithParams2(params->bounds, params->depth, params->planes, params->colorSpaceType,
                                               params->transparency, params->dataSourceType, out));
}

VelmErrorStatus VelmImageCreateMemory(_VelmRect bounds, int depth, int planes, VelmColorSpaceType colorSpace,
                                      int transparency, void* buffer, __VelmImage** out) {
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  // A null buffer is answered with kVelmErrCannotMakeValue, not the kVelmErrBadParameter used for
  // the out-pointer.
  if (!buffer) return VELM_TRAIL(kVelmErrCannotMakeValue);
  CImageRec* made = nullptr;
  // The false flag makes the record without its own pixel allocation. It is then pointed at the
  // caller's buffer, and *out is set only after both steps.
  VELM_TRY(CImageRecMemory::Create(bounds, depth, planes, colorSpace, transparency, false, made));
  static_cast<CImageRecMemory*>(made)->SetCallerBuffer(static_cast<uint8_t*>(buffer));
  *out = made;
  return kVelmNoErr;
}

VelmErrorStatus VelmImageSetFreeCB(__VelmImage* image, VelmImageFreeCallback callback) {
  if (!image) return VELM_TRAIL(kVelmErrCannotMakeValue);
  // Only memory records take a free callback. A null image gives kVelmErrCannotMakeValue; any
  // other store gives kVelmErrBadParameter.
  auto* memory = dynamic_cast<CImageRecMemory*>(image);
  if (!memory) return VELM_TRAIL(kVelmErrBadParameter);
  memory->SetFreeCB(callback);
  return kVelmNoErr;
}

VelmErrorStatus VelmImageCreateFromStream(__VelmStream* stream, __VelmImage** out) {
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  if (VELM_MISSING(stream)) return kVelmErrBadParameter;
  // The record's own parts (its mutex) are made by constructors that throw when memory
  // cannot be had.
  CoreRef<CImageRecFile> made;
  try {
    made = CoreRef<CImageRecFile>::Adopt(new CImageRecFile);
  } catch (const std::bad_alloc&) {
    return VELM_TRAIL(kVelmErrOutOfMemory);
  }
  // If Initialize fails, *out stays null and the CoreRef frees the half-made record on return.
  if (const VelmErrorStatus err = made->Initialize(stream)) return err;
  *out = made.release();
  return kVelmNoErr;
}

VelmErrorStatus VelmImageSaveToStream(__VelmImage* image, __VelmStream* stream) {
  if (VELM_MISSING(image) || VELM_MISSING(stream)) return kVelmErrBadParameter;
  return image->Save(stream);
}

VelmErrorStatus VelmImageGetCreateParams(__VelmImage* image, _VelmImageCreateParams* params) {
  if (VELM_MISSING(image) || VELM_MISSING(params)) return kVelmErrBadParameter;
  params->bounds = image->bounds;
  params->depth = image->depth;
  // The plane count is derived from colBytes and planeBytes rather than read from a field; see
  // VelmImageGetNumPlanes.
  params->planes = VelmImageGetNumPlanes(image);
  params->colorSpaceType = image->colorSpaceType;
  params->transparency = image->transparency;
  params->dataSourceType = image->dataSourceType;
  return kVelmNoErr;
}

// Returns its argument so a retain can be chained into an assignment; a null handle gives null.
__VelmImage* VelmImageRetain(__VelmImage* image) {
  if (VELM_MISSING(image)) return nullptr;
  image->AddRef();
  return image;
}

void VelmImageRelease(__VelmImage* image) {
  if (VELM_MISSING(image)) return;
  image->Release();
}

// ---------------------------------------------------------------- fields

int32_t VelmImageGetWidth(__VelmImage* image) { return VELM_MISSING(image) ? 0 : image->bounds.width; }
int32_t VelmImageGetHeight(__VelmImage* image) { return VELM_MISSING(image) ? 0 : image->bounds.height; }
_VelmRect VelmImageGetBounds(__VelmImage* image) { return VELM_MISSING(image) ? _VelmRect{0, 0, 0, 0} : image->bounds; }
int32_t VelmImageGetDepth(__VelmImage* image) { return VELM_MISSING(image) ? 0 : image->depth; }
int32_t VelmImageGetPlaneBytes(__VelmImage* image) { return VELM_MISSING(image) ? 0 : image->planeBytes; }
int64_t VelmImageGetColBytes(__VelmImage* image) { return VELM_MISSING(image) ? 0 : image->colBytes; }
int64_t VelmImageGetRowBytes(__VelmImage* image) { return VELM_MISSING(image) ? 0 : image->rowBytes; }
int64_t VelmImageGetSize(__VelmImage* image) { return VELM_MISSING(image) ? 0 : image->size; }
int32_t VelmImageGetNumPlanes(__VelmImage* image) {
  if (VELM_MISSING(image)) return 0;
  // For example, colBytes 8 with planeBytes 2 gives 4 planes. A planeBytes of 0 or less gives 0
  // instead of dividing by zero.
  return image->planeBytes > 0 ? static_cast<int32_t>(image->colBytes / image->planeBytes) : 0;
}
int32_t VelmImageGetLoPlane(__VelmImage* image) { return VELM_MISSING(image) ? 0 : image->loPlane; }
int32_t VelmImageGetHiPlane(__VelmImage* image) { return VELM_MISSING(image) ? 0 : image->hiPlane; }
int VelmImageGetPadding(__VelmImage* image) { return VELM_MISSING(image) ? 0 : image->padding; }
void VelmImageSetPadding(__VelmImage* image, int padding) {
  // Narrowed to int16_t, so values outside that range do not survive a round trip through
  // VelmImageGetPadding.
  if (!VELM_MISSING(image)) image->padding = static_cast<int16_t>(padding);
}
double VelmImageGetRate(__VelmImage* image) { return VELM_MISSING(image) ? 0.0 : image->rate; }
void VelmImageSetRate(__VelmImage* image, double rate) {
  if (!VELM_MISSING(image)) image->rate = rate;
}
int32_t VelmImageGetType(__VelmImage* image) { return VELM_MISSING(image) ? 0 : image->type; }
void VelmImageSetType(__VelmImage* image, int32_t type) {
  if (!VELM_MISSING(image)) image->type = type;
}
VelmColorSpaceType VelmImageGetColorSpaceType(__VelmImage* image) {
  return VELM_MISSING(image) ? kVelmColorSpaceUnknown : image->colorSpaceType;
}
void VelmImageSetColorSpaceType(__VelmImage* image, VelmColorSpaceType colorSpace) {
  if (!VELM_MISSING(image)) image->colorSpaceType = colorSpace;
}
int32_t VelmImageGetTransparency(__VelmImage* image) {
  // A null image yields kVelmErrBadParameter as the transparency value itself, not 0.
  return VELM_MISSING(image) ? kVelmErrBadParameter : image->transparency;
}
void VelmImageSetTransparency(__VelmImage* image, int32_t transparency) {
  if (!VELM_MISSING(image)) image->transparency = transparency;
}
VelmImageDataSourceType VelmImageGetDataSourceType(__VelmImage* image) {
  return VELM_MISSING(image) ? kVelmImageDataSourceDefault : image->dataSourceType;
}
// Null handles give -1 here and for refCon2, unlike the 0 from most other getters.
int32_t VelmImageGetID(__VelmImage* image) { return VELM_MISSING(image) ? -1 : image->ID; }
void VelmImageSetID(__VelmImage* image, int32_t id) {
  if (!VELM_MISSING(image)) image->ID = id;
}
int32_t VelmImageGetInternalID(__VelmImage* image) { return VELM_MISSING(image) ? -1 : image->internalID; }
void* VelmImageGetRefCon(__VelmImage* image) { return VELM_MISSING(image) ? nullptr : image->refCon; }
void VelmImageSetRefCon(__VelmImage* image, void* refCon) {
  if (!VELM_MISSING(image)) image->refCon = refCon;
}
int32_t VelmImageGetRefCon2(__VelmImage* image) { return VELM_MISSING(image) ? -1 : image->refCon2; }
void VelmImageSetRefCon2(__VelmImage* image, int32_t refCon2) {
  if (!VELM_MISSING(image)) image->refCon2 = refCon2;
}
int32_t VelmImageGetMipLevel(__VelmImage* image) { return VELM_MISSING(image) ? 0 : image->mipLevel; }
void VelmImageSetMipLevel(__VelmImage* image, int32_t level) {
  if (!VELM_MISSING(image)) image->mipLevel = level;
}

void VelmImageSetPlaneBytes(__VelmImage* image, int32_t n) {
  if (VELM_MISSING(image)) return;
  // Samples of n bytes must tile each pixel exactly, so transfers stay inside it.
  if ((n != 1 && n != 2 && n != 4) || image->colBytes <= 0 || image->colBytes % n != 0) {
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }
  // For example, colBytes 8 and loPlane 0 with n = 2 give planeBytes 2, depth 16 and hiPlane 0 +
  // 8/2 - 1 = 3. A request of n = 4 on colBytes 6 is rejected and leaves every field as it was.
  image->planeBytes = n;
  image->depth = 8 * n;
  image->hiPlane = static_cast<int32_t>(image->loPlane + image->colBytes / n - 1);
}

CFStringRef VelmImageGetName(__VelmImage* image) { return image ? image->name : nullptr; }
void VelmImageSetName(__VelmImage* image, CFStringRef name) {
  if (!VELM_MISSING(image)) image->SetName(name);
}

VelmErrorStatus VelmImageGetLensCorrectionBurned(__VelmImage* image, bool* out) {
  // A null image returns kVelmNoErr without writing *out, so the caller's own initial value is
  // what it sees.
  if (VELM_MISSING(image)) return kVelmNoErr;
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = image->lensCorrectionBurned;
  return kVelmNoErr;
}

VelmErrorStatus VelmImageSetLensCorrectionBurned(__VelmImage* image, int burned) {
  // Any nonzero burned counts as true; the status is kVelmNoErr in every case.
  if (!VELM_MISSING(image)) image->lensCorrectionBurned = burned != 0;
  return kVelmNoErr;
}

bool VelmImageSetKeepResident(__VelmImage* image, int keep) {
  // The result is true only when the record's SetKeepResident reports a status other than
  // kVelmNoErr; success and a null image both give false.
  return !VELM_MISSING(image) && image->SetKeepResident(keep) != kVelmNoErr;
}

__VelmImage* VelmImageGetImageAdapter(__VelmImage* image) {
  // The adapter comes back through get(), without an added reference.
  return VELM_MISSING(image) ? nullptr : image->imageAdapter.get();
}

void VelmImageSetImageAdapter(__VelmImage* image, __VelmImage* adapter) {
  if (!VELM_MISSING(image)) image->SetImageAdapter(adapter);
}

// ---------------------------------------------------------------- pixel transfer

namespace {

// The part of rect inside the image; a cut is reported and the transfer goes on.
_VelmRect Clip(__VelmImage* image, const _VelmRect& rect) {
  // For example, rect (0, 0, 200, 100) on bounds (0, 0, 100, 100) clips to (0, 0, 100, 100). The
  // mismatch is logged, and the transfer covers only the overlap.
  const _VelmRect clip = VelmRectIntersect(rect, image->bounds);
  if (!VelmRectEqual(clip, rect)) VelmImageLogBoundsFail(rect, image->bounds);
  return clip;
}

}  // namespace

VelmErrorStatus VelmImageRead2(__VelmImage* image, _VelmRect rect, int lo, int hi, void* buffer, int rowBytes,
                               VelmImageIOFlags flags) {
  if (VELM_MISSING(image) || VELM_MISSING(buffer)) return kVelmErrBadParameter;
  const _VelmRect clip = Clip(image, rect);
  // A rect wholly outside the image clips to an empty rect. The call then succeeds without
  // touching the buffer, after logging the miss.
  if (clip.width < 1 || clip.height < 1) return kVelmNoErr;
  return image->Read(clip, lo, hi, static_cast<uint8_t*>(buffer), rowBytes, flags);
}

VelmErrorStatus VelmImageWrite(__VelmImage* image, _VelmRect rect, int lo, int hi, const void* buffer,
                               int rowBytes) {
  if (VELM_MISSING(image) || VELM_MISSING(buffer)) return kVelmErrBadParameter;
  const _VelmRect clip = Clip(image, rect);
  if (clip.width < 1 || clip.height < 1) return kVelmNoErr;
  // This variant takes no flags and always passes kVelmImageIONone.
  return image->Write(clip, lo, hi, static_cast<const uint8_t*>(buffer), rowBytes, kVelmImageIONone);
}

// Unlike VelmImageRead2, this neither clips the rect nor checks the buffer for null; both go to
// the record unchanged, and the same holds for VelmImageWrite2.
VelmErrorStatus VelmImageRead(__VelmImage* image, _VelmRect rect, int lo, int hi, void* buffer, int rowBytes) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->Read(rect, lo, hi, static_cast<uint8_t*>(buffer), rowBytes, kVelmImageIONone);
}

VelmErrorStatus VelmImageWrite2(__VelmImage* image, _VelmRect rect, int lo, int hi, const void* buffer,
                                int rowBytes, VelmImageIOFlags flags) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->Write(rect, lo, hi, static_cast<const uint8_t*>(buffer), rowBytes, flags);
}

VelmErrorStatus VelmImageReadWithConversion(__VelmImage* image, _VelmRect rect, _VelmImageConvertDesc* desc,
                                            void* buffer) {
  if (VELM_MISSING(image) || VELM_MISSING(buffer)) return kVelmErrBadParameter;
  // The conversion calls pass rect and desc through unclipped and unchecked; only the image and
  // buffer are tested here.
  return VELM_TRAIL(image->ReadWithConversion(rect, desc, static_cast<uint8_t*>(buffer)));
}

VelmErrorStatus VelmImageWriteWithConversion(__VelmImage* image, _VelmRect rect, _VelmImageConvertDesc* desc,
                                             const void* buffer) {
  if (VELM_MISSING(image) || VELM_MISSING(buffer)) return kVelmErrBadParameter;
  return VELM_TRAIL(image->WriteWithConversion(rect, desc, static_cast<const uint8_t*>(buffer)));
}

// Each lock is paired with VelmImageUnlockBuffer on the same image.
uint8_t* VelmImageLockBuffer(__VelmImage* image) { return VELM_MISSING(image) ? nullptr : image->LockBuffer(); }

void VelmImageUnlockBuffer(__VelmImage* image) {
  if (!VELM_MISSING(image)) image->UnlockBuffer();
}

VelmErrorStatus VelmImageLockBuffer2(__VelmImage* image, _VelmRect rect, uint8_t** out) {
  // *out is cleared before the image check, so any failure leaves the caller with null.
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return VELM_TRAIL(image->LockBuffer2(rect, *out));
}

VelmErrorStatus VelmImageUnlockBuffer2(__VelmImage* image, uint8_t* buffer) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return VELM_TRAIL(image->UnlockBuffer2(buffer));
}

VelmErrorStatus VelmImageGetImage(__VelmImage* image, _VelmRect rect, __VelmImage* dst) {
  if (VELM_MISSING(image) || VELM_MISSING(dst)) return kVelmErrBadParameter;
  return image->GetImage(rect, dst);
}

VelmErrorStatus VelmImageGetImageTile(__VelmImage* image, CImageTile& tile) {
  // Both tile shortcuts pass planes 0 to -1 and no flags to their "2" forms.
  return VelmImageGetImageTile2(image, tile, 0, -1, kVelmImageIONone);
}

VelmErrorStatus VelmImageSetImageTile(__VelmImage* image, CImageTile& tile) {
  return VelmImageSetImageTile2(image, tile, 0, -1, kVelmImageIONone);
}

VelmErrorStatus VelmImageGetImageTile2(__VelmImage* image, CImageTile& tile, int lo, int hi,
                                       VelmImageIOFlags flags) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->GetImageTile(tile, lo, hi, flags);
}

VelmErrorStatus VelmImageSetImageTile2(__VelmImage* image, CImageTile& tile, int lo, int hi,
                                       VelmImageIOFlags flags) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->SetImageTile(tile, lo, hi, flags);
}

VelmErrorStatus VelmImageGetNativeTile(__VelmImage* image, int row, int col, CImageTile** out) {
  // The plain form passes flags 0.
  return VelmImageGetNativeTile2(image, row, col, 0, out);
}

VelmErrorStatus VelmImageGetNativeTile2(__VelmImage* image, int row, int col, VelmImageNativeTileFlags flags,
                                        CImageTile** out) {
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->GetNativeTile(row, col, flags, *out);
}

bool VelmImageGetTileLoaded(__VelmImage* image, int row, int col) {
  return !VELM_MISSING(image) && image->GetTileLoaded(row, col);
}

bool VelmImageTileInUse(__VelmImage* image) { return !VELM_MISSING(image) && image->TileInUse(); }

bool VelmImageIsTileBacked(__VelmImage* image) {
  if (VELM_MISSING(image)) return false;
  CImageTile* tile = nullptr;
  // A probe of the tile at row 0, column 0. Any tile returned is released with ReleaseUse at once,
  // so the check holds no use afterwards, and the answer is true only for success with a tile.
  const VelmErrorStatus err = image->GetNativeTile(0, 0, 0, tile);
  if (tile) tile->ReleaseUse();
  return err == kVelmNoErr && tile != nullptr;
}

bool VelmImageIsContiguous(__VelmImage* image) { return !VELM_MISSING(image) && image->IsContiguous(); }

// ---------------------------------------------------------------- blits

VelmErrorStatus VelmImageBlit3(__VelmImage* src, _VelmRect srcRect, __VelmImage* dst, _VelmRect dstRect, int option,
                               VelmBlitMode mode, __VelmProgress* progress) {
  if (VELM_MISSING(src) || VELM_MISSING(dst)) return kVelmErrBadParameter;
  // The destination record performs the blit, so the arguments are passed to Blit2 in
  // destination-first order.
  return dst->Blit2(dstRect, src, srcRect, option, mode, progress);
}

VelmErrorStatus VelmImageBlit(__VelmImage* src, _VelmRect srcRect, __VelmImage* dst, _VelmRect dstRect,
                              VelmBlitMode mode) {
  // Both short forms use option 1; this one also passes no progress.
  return VelmImageBlit3(src, srcRect, dst, dstRect, 1, mode, nullptr);
}

VelmErrorStatus VelmImageBlit2(__VelmImage* src, _VelmRect srcRect, __VelmImage* dst, _VelmRect dstRect,
                               VelmBlitMode mode, __VelmProgress* progress) {
  return VelmImageBlit3(src, srcRect, dst, dstRect, 1, mode, progress);
}

// ---------------------------------------------------------------- whole-image operations

VelmErrorStatus VelmImageResize(__VelmImage* image, _VelmRect rect, VelmResizeMode mode) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->Resize(rect, mode);
}

VelmErrorStatus VelmImageCreateCrop(__VelmImage* image, _VelmRect rect, __VelmImage** out) {
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->CreateCrop(rect, *out);
}

VelmErrorStatus VelmImageCreateCopy(__VelmImage* image, __VelmImage** out) {
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->CreateCopy(*out);
}

VelmErrorStatus VelmImageCreateCopyAddingChannels(__VelmImage* image, int count, __VelmImage** out) {
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->CreateCopyAddingChannels(count, *out);
}

VelmErrorStatus VelmImageConvertToPremultipliedAlpha(__VelmImage* image) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->ConvertToPremultipliedAlpha();
}

VelmErrorStatus VelmImageFill(__VelmImage* image, uint8_t value) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->Fill(value);
}

VelmErrorStatus VelmImageFillColor(__VelmImage* image, const float* values, int lo, int hi) {
  if (VELM_MISSING(image) || VELM_MISSING(values)) return kVelmErrBadParameter;
  return image->FillColor(values, lo, hi);
}

VelmErrorStatus VelmImageFillTransparent(__VelmImage* image) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->FillTransparent();
}

VelmErrorStatus VelmImageFillCheckerboard(__VelmImage* image, int size, float r, float g, float b) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->FillCheckerboard(size, r, g, b);
}

void VelmImageConvert8000ToFFFF(__VelmImage* image) {
  if (!VELM_MISSING(image)) image->Convert8000toFFFF();
}

void VelmImageConvertFFFFTo8000(__VelmImage* image) {
  if (!VELM_MISSING(image)) image->ConvertFFFFto8000();
}

void VelmImageAdjustOrigin(__VelmImage* image, _VelmPoint origin) {
  if (!VELM_MISSING(image)) image->AdjustOrigin(origin);
}

VelmErrorStatus VelmImageAdjustBounds(__VelmImage* image, _VelmRect rect, int lo, int hi) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->AdjustBounds(rect, lo, hi);
}

VelmErrorStatus VelmImagePurge(__VelmImage* image) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->Purge();
}

bool VelmImageEqual(__VelmImage* image, __VelmImage* other) {
  if (VELM_MISSING(image) || VELM_MISSING(other)) return false;
  return image->Equal(other);
}

VelmErrorStatus VelmImageConvertToMask(__VelmImage* image) {
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  return image->ConvertToMask();
}

void VelmImageDump(__VelmImage* image, CFStringRef prefix, CFURLRef folder) {
  if (!VELM_MISSING(image)) image->Dump(prefix, folder);
}

void VelmImageDumpPath(__VelmImage* image, CFStringRef prefix, CFStringRef path) {
  if (VELM_MISSING(image)) return;
  // The CFRef adopts the folder that ImageDumpCopyFolder returns; when no folder is returned,
  // nothing is dumped.
  CFRef<CFURLRef> folder = CFRef<CFURLRef>::Adopt(ImageDumpCopyFolder(path));
  if (folder) image->Dump(prefix, folder.get());
}

void VelmImageDumpPathUTF8(__VelmImage* image, const char* prefix, const char* path) {
  // The dump happens only when both UTF-8 strings convert; a null image is then caught inside
  // VelmImageDumpPath.
  CFRef<CFStringRef> prefixString, pathString;
  if (ImageDumpStringsFromUTF8(prefix, path, prefixString, pathString))
    VelmImageDumpPath(image, prefixString.get(), pathString.get());
}

void VelmImageDumpCoherenceStateTileMap(__VelmImage* image) {
  if (!VELM_MISSING(image)) image->DumpCoherenceStateTileMap();
}

// ---------------------------------------------------------------- process-wide settings

void VelmImageSetCacheMemPercent(double percent) { CImageRecMgr::GetSharedInstance()->SetCacheMemPercent(percent); }

void VelmImageSetCacheMemAbsolute(double bytes) {
  // The byte count is truncated to int64_t; for example, 1.5e9 becomes 1500000000.
  CImageRecMgr::GetSharedInstance()->SetCacheMemAbsolute(static_cast<int64_t>(bytes));
}

void VelmImageSetCacheFolderPath(CFURLRef folder) { CImageRecMgr::GetSharedInstance()->SetCacheFolderPath(folder); }
void VelmImageSetStreamTileBytesLimit(int64_t bytes) { ImageStreamSetTileBytesLimit(bytes); }
int64_t VelmImageGetStreamTileBytesLimit(void) { return ImageStreamGetTileBytesLimit(); }
void VelmImageSetTileStoreType(int type) { CImageRecMgr::GetSharedInstance()->SetStoreType(type); }
int VelmImageGetDumpPurgeInfo(void) { return CImageRecMgr::GetSharedInstance()->GetDumpPurgeInfo(); }
void VelmImageSetDumpPurgeInfo(int value) { CImageRecMgr::GetSharedInstance()->SetDumpPurgeInfo(value); }
void VelmImageDumpCacheInfo(void) { CImageRecMgr::GetSharedInstance()->DumpInfo(); }

VelmErrorStatus VelmImageRegisterMsgListener(VelmImageMsgCallback callback, void* refCon) {
  return CImageRecMgr::GetSharedInstance()->RegisterMsgListener(callback, refCon);
}

VelmErrorStatus VelmImageUnRegisterMsgListener(VelmImageMsgCallback callback) {
  return CImageRecMgr::GetSharedInstance()->UnregisterMsgListener(callback);
}

VelmErrorStatus VelmImageShutdown(void) { return CImageRecMgr::GetSharedInstance()->Shutdown(); }
void VelmImageResetImageTracking(void) { CImageRec::ResetImageTracking(); }
int64_t VelmImageGetTotalImages(void) { return CImageRec::GetTotalImages(); }
void VelmImageDumpImageReport(void) { CImageRec::DumpImageReport(); }
// Any int is accepted. A value that names no pixel store makes later Default creations fail with
// kVelmErrOutOfMemory.
void VelmImageSetDefaultDataSourceType(int type) { sDefaultSourceType.store(type, std::memory_order_relaxed); }
// The hook is stored with sequentially consistent ordering and loaded the same way by
// VelmImageCreateSharpendImage.
void VelmImageSetSharpenPixelsCB(VelmImageSharpenPixelsProc hook) { sSharpenHook.store(hook); }

// ---------------------------------------------------------------- bounds-failure reports

void VelmImageLogBoundsFail(_VelmRect rect, _VelmRect bounds) {
  char r[255], b[255], text[600];
  // Each part is at most 11 label characters plus four integers of up to 11 characters each, which
  // is 55 characters. That fits well inside 255, and the 600-byte line holds both parts with its
  // prefix.
  snprintf(r, sizeof r, "x:%d y:%d w:%d h:%d", rect.x, rect.y, rect.width, rect.height);
  snprintf(b, sizeof b, "x:%d y:%d w:%d h:%d", bounds.x, bounds.y, bounds.width, bounds.height);
  snprintf(text, sizeof text, "Bounds check failure - r %s bounds %s", r, b);
  VelmProcessDumpStack(text, 20);
}

void VelmImageLogBoundsFail2(_VelmRect srcRect, _VelmRect srcBounds, _VelmRect dstRect, _VelmRect dstBounds) {
  // The four-rect form leaves the formatting to CImageRec::LogBoundsFailure.
  CImageRec::LogBoundsFailure(srcRect, srcBounds, dstRect, dstBounds);
}

// ---------------------------------------------------------------- derived images

namespace {

// Checks the image and the out-pointer (1005, logged), clears *out and runs make.
template <class Make>
VelmErrorStatus Derive(__VelmImage* image, __VelmImage** out, Make make) {
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  // make gets *out by reference, so the helper writes the new record straight into the caller's
  // slot.
  return make(*out);
}

}  // namespace

VelmErrorStatus VelmImageCreateSubImageFromImage(__VelmImage* image, _VelmRect rect, __VelmImage** out) {
  // Each Derive user below captures its arguments by reference; the lambda runs before Derive
  // returns, so they are still alive when it reads them.
  return Derive(image, out, [&](CImageRec*& made) { return VELM_TRAIL(DrevUtils::CreateSubImage(image, rect, made)); });
}

VelmErrorStatus VelmImageCreateMemImageFromImage(__VelmImage* image, __VelmImage** out) {
  return Derive(image, out, [&](CImageRec*& made) {
    return VELM_TRAIL(DrevUtils::CreateStoreCopy(image, kVelmImageDataSourceMemory, made));
  });
}

VelmErrorStatus VelmImageCreatFileImageFromImage(__VelmImage* image, __VelmImage** out) {
  return Derive(image, out, [&](CImageRec*& made) {
    return VELM_TRAIL(DrevUtils::CreateStoreCopy(image, kVelmImageDataSourceFile, made));
  });
}

VelmErrorStatus VelmImageCreateMaskImageFromImage(__VelmImage* image, __VelmImage** out) {
  return Derive(image, out, [&](CImageRec*& made) { return VELM_TRAIL(DrevUtils::CreateMaskImage(image, made)); });
}

VelmErrorStatus VelmImageCreateRGBMaskImage(__VelmImage* image, __VelmImage** out) {
  return Derive(image, out, [&](CImageRec*& made) { return VELM_TRAIL(DrevUtils::CreateRGBMaskImage(image, made)); });
}

VelmErrorStatus VelmImageCreateCopyRemoveTransparency(__VelmImage* image, __VelmImage** out) {
  // A null image gives kVelmErrCannotMakeValue here, before Derive's own kVelmErrBadParameter
  // check can be reached. A null out still reaches Derive and gets kVelmErrBadParameter.
  if (!image) {
    if (out) *out = nullptr;
    return VELM_TRAIL(kVelmErrCannotMakeValue);
  }
  return Derive(image, out, [&](CImageRec*& made) {
    return VELM_TRAIL(DrevUtils::CreateCopyRemoveTransparency(image, made));
  });
}

VelmErrorStatus VelmImageCreateScaledImage(__VelmImage* image, __VelmImage** out, float scale) {
  // Shorthand for option 1 with bilinear sampling.
  return VelmImageCreateScaledImage2(image, 1, kVelmBlitModeBilinear, out, scale);
}

VelmErrorStatus VelmImageCreateScaledImage2(__VelmImage* image, int option, VelmBlitMode mode, __VelmImage** out,
                                            float scale) {
  return Derive(image, out, [&](CImageRec*& made) {
    return VELM_TRAIL(DrevUtils::CreateScaledImage(image, option, mode, scale, made));
  });
}

VelmErrorStatus VelmImageCreateScaledImageToBounds(__VelmImage* image, _VelmRect rect, VelmBlitMode mode,
                                                   __VelmImage** out) {
  return Derive(image, out, [&](CImageRec*& made) {
    return VELM_TRAIL(DrevUtils::CreateScaledImageToBounds(image, rect, mode, made));
  });
}

VelmErrorStatus VelmImageCreateRotatedImage(__VelmImage* image, int code, __VelmImage** out) {
  if (!out) return VELM_TRAIL(kVelmErrCannotMakeValue);
  *out = nullptr;
  if (!image) return VELM_TRAIL(kVelmErrCannotMakeValue);
  // The rotated copy keeps the source's own store kind.
  const VelmImageDataSourceType store = image->dataSourceType;
  switch (code) {
    case kVelmImageRotate90CW: return VELM_TRAIL(DrevUtils::Rotate90CW(image, store, *out));
    case kVelmImageRotate90CCW: return VELM_TRAIL(DrevUtils::Rotate90CCW(image, store, *out));
    case kVelmImageRotate180: return VELM_TRAIL(DrevUtils::Rotate180(image, store, *out));
    default:
      *out = CoreRef<__VelmImage>(image).release();
      return kVelmNoErr;
  }
}

VelmErrorStatus VelmImageRotate90CW(__VelmImage* image, VelmImageDataSourceType sourceType, __VelmImage** out) {
  return Derive(image, out, [&](CImageRec*& made) { return DrevUtils::Rotate90CW(image, sourceType, made); });
}

VelmErrorStatus VelmImageRotate90CCW(__VelmImage* image, VelmImageDataSourceType sourceType, __VelmImage** out) {
  return Derive(image, out, [&](CImageRec*& made) { return DrevUtils::Rotate90CCW(image, sourceType, made); });
}

VelmErrorStatus VelmImageRotate180(__VelmImage* image, VelmImageDataSourceType sourceType, __VelmImage** out) {
  return Derive(image, out, [&](CImageRec*& made) { return DrevUtils::Rotate180(image, sourceType, made); });
}

VelmErrorStatus VelmImageFlipHorizontal(__VelmImage* image, VelmImageDataSourceType sourceType, __VelmImage** out) {
  return Derive(image, out, [&](CImageRec*& made) { return DrevUtils::FlipHorizontal(image, sourceType, made); });
}

VelmErrorStatus VelmImageConvertToDepth(__VelmImage* image, int depth, __VelmImage** out) {
  return Derive(image, out, [&](CImageRec*& made) { return DrevUtils::ConvertImageDepth(image, depth, made); });
}

VelmErrorStatus VelmImageConvertToDepthWithTransparency(__VelmImage* image, int depth, __VelmImage** out) {
  return Derive(image, out, [&](CImageRec*& made) {
    return DrevUtils::ConvertImageDepthWithTransparency(image, depth, made);
  });
}

VelmErrorStatus VelmImageCreateMips(__VelmImage* image, CFArrayRef* out) {
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  if (VELM_MISSING(image)) return kVelmErrBadParameter;
  // The array is written straight into *out by the helper.
  return DrevUtils::CreateMips(image, *out);
}

VelmErrorStatus VelmImageCreateOneMip(__VelmImage* image, int level, __VelmImage** out) {
  return Derive(image, out, [&](CImageRec*& made) { return DrevUtils::CreateOneMip(image, level, made); });
}

VelmErrorStatus VelmImageCreateSharpendImage(__VelmImage* image, void* settings, bool flag, __VelmImage** out, ...) {
  // A null image answers kVelmErrCannotMakeValue and clears *out when it can; a null out with a
  // real image gives kVelmErrBadParameter.
  if (!image) {
    if (out) *out = nullptr;
    return VELM_TRAIL(kVelmErrCannotMakeValue);
  }
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  const VelmImageSharpenPixelsProc hook = sSharpenHook.load();
  if (!hook) {
    *out = CoreRef<__VelmImage>(image).release();
    return kVelmNoErr;
  }
  *out = nullptr;
  va_list more;
  // out is the last named parameter, so the va_list carries every extra argument after it on to
  // the hook.
  va_start(more, out);
  const VelmErrorStatus err = hook(image, settings, flag, out, more);
  va_end(more);
  return VELM_TRAIL(err);
}

// ---------------------------------------------------------------- other operations

VelmErrorStatus VelmImageApplyGamma(__VelmImage* image, int kind) {
  // A null image gives kVelmErrCorruptData.
  if (!image) return VELM_TRAIL(kVelmErrCorruptData);
  return VELM_TRAIL(DrevUtils::ApplyGamma(image, kind));
}

bool VelmImageEqual2(__VelmImage* image, __VelmImage* other) {
  // A null handle counts as depth 0, empty bounds and 0 planes.
  return VelmImageGetDepth(image) == VelmImageGetDepth(other) &&
         VelmRectEqual(VelmImageGetBounds(image), VelmImageGetBounds(other)) &&
         VelmImageGetNumPlanes(image) == VelmImageGetNumPlanes(other);
}

bool VelmImageCorrectApsectRatio(__VelmImage* image, int* width, int* height) {
  if (!image) return true;
  if (VELM_MISSING(width) || VELM_MISSING(height)) return true;
  const float wanted = static_cast<float>(*width) / static_cast<float>(*height);
  const float own = static_cast<float>(image->bounds.width) / static_cast<float>(image->bounds.height);
  // Width and height are swapped only when one ratio is above 1 and the other below it. For
  // example, a wanted 100x200 (0.5) against a 400x300 image (about 1.33) becomes 200x100 and
  // returns false. A ratio of exactly 1 matches either orientation.
  if ((wanted >= 1 && own >= 1) || (wanted <= 1 && own <= 1)) return true;
  std::swap(*width, *height);
  return false;
}

// The scaling of the rect is left wholly to DrevUtils::ScaledRect.
_VelmRect VelmImageCreateScaledR(_VelmRect rect, float scale) { return DrevUtils::ScaledRect(rect, scale); }
