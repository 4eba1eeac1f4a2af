#include "CImageRecSolidFill.h"

#include <new>

VelmErrorStatus CImageRecSolidFill::Create(const _VelmRect& rect, int newDepth, int planes, VelmColorSpaceType space,
                                           int newTransparency, bool allocate, CImageRec*& out) {
  out = nullptr;
  auto made = CoreRef<CImageRecSolidFill>::Adopt(new (std::nothrow) CImageRecSolidFill);
  if (!made) return VELM_TRAIL(kVelmErrOutOfMemory);
  const VelmErrorStatus err =
      made->Initialize(rect, newDepth, planes, space, newTransparency, kVelmImageDataSourceSolidFill, allocate);
  if (!err) out = made.release();
  return VELM_TRAIL(err);
}

VelmErrorStatus CImageRecSolidFill::CreateInstance(const _VelmRect& rect, int newDepth, int planes,
                                                   VelmColorSpaceType space, int newTransparency, bool allocate,
                                                   CImageRec*& out) {
  return VELM_TRAIL(Create(rect, newDepth, planes, space, newTransparency, allocate, out));
}

VelmErrorStatus CImageRecSolidFill::LockBuffer2(_VelmRect, uint8_t*& out) {
  out = nullptr;
  return kVelmErrNotSupported;
}
