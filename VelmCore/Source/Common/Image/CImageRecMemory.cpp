/*
 * Serves an image's pixels straight from one heap block. AllocateBuffer sizes an owned block to
 * height x rowBytes, SetCallerBuffer and the destructor release whatever block is held, and
 * PixelAt turns image coordinates into addresses for locking, reading, writing and conversion.
 * Locks hand out pointers into the block itself, so unlocking has nothing to undo.
 */
#include "CImageRecMemory.h"

#include <cstdlib>

#include "ImageStoreBlit.h"
#include "ImageStoreRecord.h"
#include "ImageStoreTransfer.h"
#include "Base/StMutexLocker.h"

// Passing null releases the current block by the same rules as replacing it: freed if owned,
// otherwise given to the free callback.
CImageRecMemory::~CImageRecMemory() { SetCallerBuffer(nullptr); }

VelmErrorStatus CImageRecMemory::Create(const _VelmRect& rect, int newDepth, int planes, VelmColorSpaceType space,
                                        int newTransparency, bool allocate, CImageRec*& out) {
  return VELM_TRAIL(ImageStoreCreate<CImageRecMemory>(kVelmImageDataSourceMemory, rect, newDepth, planes, space,
                                                      newTransparency, allocate, out));
}

VelmErrorStatus CImageRecMemory::CreateInstance(const _VelmRect& rect, int newDepth, int planes,
                                                VelmColorSpaceType space, int newTransparency, bool allocate,
                                                CImageRec*& out) {
  return VELM_TRAIL(Create(rect, newDepth, planes, space, newTransparency, allocate, out));
}

VelmErrorStatus CImageRecMemory::AllocateBuffer() {
  // A caller's block has a fixed size, so it is never reallocated here.
  if (buffer && !ownsBuffer) return kVelmImageErrBufferNotOwned;
  // With no block yet, the record owns whatever it allocates next.
  if (!buffer) ownsBuffer = true;
  int64_t bytes = 0;
  // bytes stays 0 when height or rowBytes is below 1, which frees the block below; a product past
  // int64 is reported as memory full.
  if (bounds.height >= 1 && rowBytes >= 1 && __builtin_mul_overflow(static_cast<int64_t>(bounds.height), rowBytes, &bytes))
    return kVelmImageErrMemFull;
  if (bytes == 0) {
    free(buffer);
    buffer = nullptr;
    size = 0;
    return kVelmNoErr;
  }
  // The same size keeps the block and its pixels; any other size goes through realloc, which keeps
  // the leading bytes.
  if (buffer && bytes == size) return kVelmNoErr;
  if (static_cast<uint64_t>(bytes) > SIZE_MAX) return kVelmImageErrMemFull;
  void* grown = realloc(buffer, static_cast<size_t>(bytes));
  if (!grown) {
    // The record holds no buffer after a failure.
    free(buffer);
    buffer = nullptr;
    size = 0;
    return kVelmImageErrMemFull;
  }
  buffer = static_cast<uint8_t*>(grown);
  size = bytes;
  return kVelmNoErr;
}

VelmErrorStatus CImageRecMemory::AdjustBounds(const _VelmRect& rect, int lo, int hi) {
  return VELM_TRAIL(ImageStoreAdjustBoundsOrKeep(*this, rect, lo, hi));
}

// The old block is released before the new one is taken and the callback is cleared, so a callback
// set for one block is never called with the next.
void CImageRecMemory::SetCallerBuffer(uint8_t* block) {
  if (buffer) {
    if (ownsBuffer) {
      free(buffer);
    } else if (freeCallback) {
      freeCallback(buffer);
    }
  }
  freeCallback = nullptr;
  buffer = block;
  ownsBuffer = false;
  size = 0;
}

uint8_t* CImageRecMemory::PixelAt(int x, int y) const {
  // Offsets are computed in int64 so large images do not overflow int. Example: origin (100, 50),
  // rowBytes 400, colBytes 4; pixel (110, 52) is 2 x 400 + 10 x 4 = 840 bytes in.
  return buffer + (static_cast<int64_t>(y) - bounds.y) * rowBytes + (static_cast<int64_t>(x) - bounds.x) * colBytes;
}

// Always the whole block, or null when there is none; no reference is taken.
uint8_t* CImageRecMemory::LockBuffer() { return buffer; }

VelmErrorStatus CImageRecMemory::LockBuffer2(_VelmRect rect, uint8_t*& out) {
  out = nullptr;
  if (!buffer) return VELM_TRAIL(kVelmErrOutOfMemory);
  // The rectangle is in the image's coordinate space, like every other rectangle.
  if (VelmErrorStatus err = ImageStoreCheckTransfer(*this, rect, 0, -1, buffer)) return VELM_TRAIL(err);
  out = PixelAt(rect.x, rect.y);
  return kVelmNoErr;
}

void CImageRecMemory::UnlockBuffer() {}
VelmErrorStatus CImageRecMemory::UnlockBuffer2(uint8_t*) { return kVelmNoErr; }
bool CImageRecMemory::IsContiguous() { return true; }

VelmErrorStatus CImageRecMemory::Read(const _VelmRect& rect, int lo, int hi, uint8_t* out, int64_t stride,
                                      VelmImageIOFlags flags) {
  StMutexLocker lock(mutex);
  // The buffer test comes first, so a record with no block reports out of memory even for an empty
  // rectangle.
  if (!buffer) return kVelmErrOutOfMemory;
  if (rect.width < 1 || rect.height < 1) return kVelmErrBadParameter;
  VELM_TRY(ImageStoreCheckTransfer(*this, rect, lo, hi, out));
  ImageStoreReadRows(*this, PixelAt(rect.x, rect.y), rowBytes, rect, lo, hi, out, stride, flags);
  return kVelmNoErr;
}

VelmErrorStatus CImageRecMemory::Write(const _VelmRect& rect, int lo, int hi, const uint8_t* in, int64_t stride,
                                       VelmImageIOFlags flags) {
  StMutexLocker lock(mutex);
  if (!buffer) return kVelmErrOutOfMemory;
  VELM_TRY(CheckWriteFlags(flags));
  if (rect.width < 1 || rect.height < 1) return kVelmNoErr;
  VELM_TRY(ImageStoreCheckTransfer(*this, rect, lo, hi, in));
  ImageStoreWriteRows(*this, PixelAt(rect.x, rect.y), rowBytes, rect, lo, hi, in, stride, flags);
  return kVelmNoErr;
}

VelmErrorStatus CImageRecMemory::Blit2(const _VelmRect& dstRect, CImageRec* src, const _VelmRect& srcRect,
                                       int option, VelmBlitMode mode, __VelmProgress* progress) {
  return VELM_TRAIL(ImageStoreContiguousBlit2(this, dstRect, src, srcRect, option, mode, progress));
}

VelmErrorStatus CImageRecMemory::Convert(const _VelmRect& rect, _VelmImageConvertDesc* desc, uint8_t* caller,
                                         bool writing) {
  // The descriptor is validated before the empty-rectangle test, so a bad descriptor fails even
  // when nothing would be converted.
  VELM_TRY(ImageStoreCheckConvertDesc(desc));
  if (rect.width < 1 || rect.height < 1) return kVelmNoErr;
  if (!buffer) return VELM_TRAIL(kVelmErrOutOfMemory);
  VELM_TRY(ImageStoreCheckTransfer(*this, rect, 0, -1, caller));
  VELM_TRY(ImageStoreConvertRows(*this, PixelAt(rect.x, rect.y), rowBytes, rect, *desc, caller, writing));
  return kVelmNoErr;
}

VelmErrorStatus CImageRecMemory::ReadWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc, uint8_t* dst) {
  return VELM_TRAIL(Convert(rect, desc, dst, false));
}

VelmErrorStatus CImageRecMemory::WriteWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc,
                                                     const uint8_t* src) {
  return VELM_TRAIL(Convert(rect, desc, const_cast<uint8_t*>(src), true));
}
