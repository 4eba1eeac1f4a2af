#pragma once
// A pool of ready-made images of one geometry: update() makes them (default store, every
// byte 255, kept resident) and acquire() hands them out one by one, unpinned; an empty pool
// makes a new, unfilled image instead. The handle __VelmImagePool is the pool itself.
//
// Threads: no lock of its own; one pool is used by one thread at a time.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmGeometryTypes.h"
#include "VelmCore/VelmImageTypes.h"

class ImagePool : public CBaseCore {
 public:
  ImagePool();
  ~ImagePool() override;

  // Keeps count images of the geometry; a new geometry drops the images there are. A
  // creation error ends the filling and is returned; the images made before it stay.
  VelmErrorStatus update(int count, const _VelmRect& bounds, int depth, int planes, VelmColorSpaceType colorSpace,
                         int transparency);
  // out receives one reference.
  VelmErrorStatus acquire(__VelmImage** out);

  int Count() const;

  // ---- fields ----
  CFRef<CFMutableArrayRef> images;  // retaining
  _VelmRect bounds{0, 0, 0, 0};
  int32_t depth = 0;
  int32_t planes = 0;
  int32_t colorSpaceType = 0;
  int32_t transparency = 0;
};

typedef ImagePool __VelmImagePool;
