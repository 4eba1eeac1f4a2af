#pragma once
// What the stores share in making a record and in changing its geometry, and the lock of
// two records.
#include <new>

#include "Base/StMutexLocker.h"
#include "CImageRec.h"
#include "VelmCore/CBaseCore.h"

// A new Store, initialised with sourceType; on success out holds one reference. Failures
// are returned untrailed: the store's Create trails them.
template <class Store>
VelmErrorStatus ImageStoreCreate(VelmImageDataSourceType sourceType, const _VelmRect& rect, int depth, int planes,
                                 VelmColorSpaceType colorSpace, int transparency, bool allocate, CImageRec*& out) {
  out = nullptr;
  CoreRef<Store> made = CoreRef<Store>::Adopt(new (std::nothrow) Store);
  if (!made) return kVelmErrOutOfMemory;
  const VelmErrorStatus err = made->Initialize(rect, depth, planes, colorSpace, transparency, sourceType, allocate);
  if (!err) out = made.release();
  return err;
}

// CImageRec::AdjustBounds under the record's mutex; when it fails (the buffer cannot follow
// the new geometry) the old bounds, planes and sizes come back. Untrailed, as above.
VelmErrorStatus ImageStoreAdjustBoundsOrKeep(CImageRec& image, const _VelmRect& rect, int lo, int hi);

// Holds the mutexes of two records for its life, taken in the one order of every operation
// that holds two records (blits, tiled colour conversions): the mutex at the lower address
// first. So two threads working on the same two records in opposite directions never each
// hold one and wait for the other. Either record may be null; both may be the same.
class ImageRecordPairLock {
 public:
  ImageRecordPairLock(CImageRec* a, CImageRec* b);
  ImageRecordPairLock(const ImageRecordPairLock&) = delete;
  ImageRecordPairLock& operator=(const ImageRecordPairLock&) = delete;

 private:
  StMutexLocker fFirst;
  StMutexLocker fSecond;
};
