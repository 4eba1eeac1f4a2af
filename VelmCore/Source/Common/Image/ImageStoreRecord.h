#pragma once
// What the stores share in making a record and in changing its geometry.
#include <new>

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
