/*
 * Flat C wrappers forward creation, reference counting, update and acquire to ImagePool, answering
 * a null pool with a no-op or kVelmErrBadParameter.
 */
#include "VelmImagePool.h"

#include "VelmMissingArgument.h"

__VelmImagePool* VelmImagePoolCreate(void) { return new ImagePool; }

void VelmImagePoolRetain(__VelmImagePool* pool) {
  if (!VELM_MISSING(pool)) pool->AddRef();
}

void VelmImagePoolRelease(__VelmImagePool* pool) {
  if (!VELM_MISSING(pool)) pool->Release();
}

VelmErrorStatus VelmImagePoolUpdate(__VelmImagePool* pool, int count, _VelmRect bounds, int depth, int planes,
                                    VelmColorSpaceType colorSpaceType, int transparency) {
  if (VELM_MISSING(pool)) return kVelmErrBadParameter;
  return pool->update(count, bounds, depth, planes, colorSpaceType, transparency);
}

VelmErrorStatus VelmImagePoolAcquire(__VelmImagePool* pool, __VelmImage** out) {
  // A null pool also clears *out, so the caller never reads a stale image handle.
  if (!pool) {
    if (out) *out = nullptr;
    return VELM_TRAIL(kVelmErrBadParameter);
  }
  return pool->acquire(out);
}
