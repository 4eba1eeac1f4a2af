/*
 * Restores a record's geometry when its AdjustBounds fails. Locks two records' mutexes in address
 * order, so operations on the same pair cannot deadlock.
 */
#include "ImageStoreRecord.h"

#include <functional>
#include <utility>

VelmErrorStatus ImageStoreAdjustBoundsOrKeep(CImageRec& image, const _VelmRect& rect, int lo, int hi) {
  StMutexLocker lock(image.mutex);
  const _VelmRect oldBounds = image.bounds;
  const int32_t oldLo = image.loPlane, oldHi = image.hiPlane;
  const int64_t oldCol = image.colBytes, oldRow = image.rowBytes;
  // The qualified call runs CImageRec's own AdjustBounds, not an override; the five saved values
  // are put back only on failure.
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

ImageRecordPairLock::ImageRecordPairLock(CImageRec* a, CImageRec* b) {
  __VelmMutex* first = a ? a->mutex : nullptr;
  __VelmMutex* second = b ? b->mutex : nullptr;
  if (first == second) second = nullptr;
  // A null first slot takes the other mutex. E.g. a null and b set: first becomes b's mutex and
  // second null, so fSecond locks nothing.
  if (!first || (second && std::less<__VelmMutex*>()(second, first))) std::swap(first, second);
  fFirst.LockMutex(first);
  fSecond.LockMutex(second);
}
