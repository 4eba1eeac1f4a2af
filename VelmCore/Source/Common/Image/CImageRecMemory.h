#pragma once
// The memory store: every pixel in one contiguous block, rows rowBytes apart. The block is
// the record's own (allocated, grown and shrunk by AllocateBuffer) or a caller's block that
// the record never resizes or frees; a caller's block is handed to its free callback once
// when the record gives it up.
#include "CImageRec.h"

class VELM_EXPORT CImageRecMemory : public CImageRec {
 public:
  using CImageRec::Initialize;

  CImageRecMemory() = default;
  ~CImageRecMemory() override;

  // A new memory record, initialised; on success out holds one reference.
  static VelmErrorStatus Create(const _VelmRect& rect, int depth, int planes, VelmColorSpaceType colorSpace,
                                int transparency, bool allocate, CImageRec*& out);

  VelmErrorStatus CreateInstance(const _VelmRect& rect, int depth, int planes, VelmColorSpaceType colorSpace,
                                 int transparency, bool allocate, CImageRec*& out) override;
  // The old geometry comes back when the buffer cannot follow the new one.
  VelmErrorStatus AdjustBounds(const _VelmRect& rect, int lo, int hi) override;
  uint8_t* LockBuffer() override;
  VelmErrorStatus LockBuffer2(_VelmRect rect, uint8_t*& out) override;
  void UnlockBuffer() override;
  VelmErrorStatus UnlockBuffer2(uint8_t* pointer) override;
  VelmErrorStatus Read(const _VelmRect& rect, int lo, int hi, uint8_t* buffer, int64_t rowBytes,
                       VelmImageIOFlags flags) override;
  VelmErrorStatus Write(const _VelmRect& rect, int lo, int hi, const uint8_t* buffer, int64_t rowBytes,
                        VelmImageIOFlags flags) override;
  bool IsContiguous() override;
  VelmErrorStatus Blit2(const _VelmRect& dstRect, CImageRec* src, const _VelmRect& srcRect, int option,
                        VelmBlitMode mode, __VelmProgress* progress) override;
  VelmErrorStatus ReadWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc, uint8_t* dst) override;
  VelmErrorStatus WriteWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc, const uint8_t* src) override;
  // Sizes the buffer to height x rowBytes; -50 for a caller's block, -108 when memory runs out.
  VelmErrorStatus AllocateBuffer() override;

  // Makes a caller's block the pixels of a record made without allocation (the record's
  // own buffer, if any, is freed first). The block must hold height x rowBytes bytes.
  void SetCallerBuffer(uint8_t* block);
  // Called once with a caller's block when the record gives it up.
  void SetFreeCB(VelmImageFreeCallback callback) { freeCallback = callback; }

  // ---- fields ----
  uint8_t* buffer = nullptr;
  bool ownsBuffer = false;
  VelmImageFreeCallback freeCallback = nullptr;

 private:
  uint8_t* PixelAt(int x, int y) const;
  VelmErrorStatus Convert(const _VelmRect& rect, _VelmImageConvertDesc* desc, uint8_t* caller, bool writing);
};
