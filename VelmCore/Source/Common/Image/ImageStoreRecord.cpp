#include "ImageStoreRecord.h"

#include "Base/StMutexLocker.h"

VelmErrorStatus ImageStoreAdjustBoundsOrKeep(CImageRec& image, const _VelmRect& rect, int lo, int hi) {
  StMutexLocker lock(image.mutex);
  const _VelmRect oldBounds = image.bounds;
  const int32_t oldLo = image.loPlane, oldHi = image.hiPlane;
  const int64_t oldCol = image.colBytes, oldRow = image.rowBytes;
  const VelmErrorStatus err = image.CImageRec::AdjustBounds(rect, lo, hi);
  if (err) {
    image.bounds = oldBounds;
    image.loPlane = oldLo;
    image.hiPlane = oldHi;
    image.colBytes = oldCol;
    image.rowBytes = oldRow;
  }
  return err;
}
