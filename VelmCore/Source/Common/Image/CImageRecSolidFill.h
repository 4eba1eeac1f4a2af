#pragma once
// The solid-fill store: geometry without pixels. Reads leave the caller's buffer as it was,
// writes are discarded, and the record's own operations run over those no-op transfers.
#include "CImageRec.h"

class VELM_EXPORT CImageRecSolidFill : public CImageRec {
 public:
  using CImageRec::Initialize;

  static VelmErrorStatus Create(const _VelmRect& rect, int depth, int planes, VelmColorSpaceType colorSpace,
                                int transparency, bool allocate, CImageRec*& out);

  VelmErrorStatus CreateInstance(const _VelmRect& rect, int depth, int planes, VelmColorSpaceType colorSpace,
                                 int transparency, bool allocate, CImageRec*& out) override;
  uint8_t* LockBuffer() override { return nullptr; }
  VelmErrorStatus LockBuffer2(_VelmRect rect, uint8_t*& out) override;
  void UnlockBuffer() override {}
  VelmErrorStatus UnlockBuffer2(uint8_t*) override { return kVelmNoErr; }
  VelmErrorStatus Read(const _VelmRect&, int, int, uint8_t*, int64_t, VelmImageIOFlags) override { return kVelmNoErr; }
  VelmErrorStatus Write(const _VelmRect&, int, int, const uint8_t*, int64_t, VelmImageIOFlags) override {
    return kVelmNoErr;
  }
  VelmErrorStatus ReadWithConversion(_VelmRect, _VelmImageConvertDesc*, uint8_t*) override {
    return kVelmErrNotSupported;
  }
  VelmErrorStatus WriteWithConversion(_VelmRect, _VelmImageConvertDesc*, const uint8_t*) override {
    return kVelmErrNotSupported;
  }
  VelmErrorStatus AllocateBuffer() override { return kVelmNoErr; }
};
