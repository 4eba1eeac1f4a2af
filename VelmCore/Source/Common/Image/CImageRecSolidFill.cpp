/*
 * Makes solid-fill records through the shared store factory and refuses rectangle buffer locks,
 * because this store has no pixel memory to lend.
 */
#include "CImageRecSolidFill.h"

#include "ImageStoreRecord.h"

// ImageStoreCreate is given this class and the solid-fill source kind; its status is passed on
// through VELM_TRAIL.
VelmErrorStatus CImageRecSolidFill::Create(const _VelmRect& rect, int newDepth, int planes, VelmColorSpaceType space,
                                           int newTransparency, bool allocate, CImageRec*& out) {
  return VELM_TRAIL(ImageStoreCreate<CImageRecSolidFill>(kVelmImageDataSourceSolidFill, rect, newDepth, planes, space,
                                                         newTransparency, allocate, out));
}

// The virtual form of Create, so code holding any record can make another of the same kind.
VelmErrorStatus CImageRecSolidFill::CreateInstance(const _VelmRect& rect, int newDepth, int planes,
                                                   VelmColorSpaceType space, int newTransparency, bool allocate,
                                                   CImageRec*& out) {
  return VELM_TRAIL(Create(rect, newDepth, planes, space, newTransparency, allocate, out));
}

// out is cleared before the refusal, so the caller is left with no stale pointer.
VelmErrorStatus CImageRecSolidFill::LockBuffer2(_VelmRect, uint8_t*& out) {
  out = nullptr;
  return kVelmErrNotSupported;
}
