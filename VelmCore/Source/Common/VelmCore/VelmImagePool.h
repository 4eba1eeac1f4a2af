#pragma once
// Flat interface of the image pools (ImagePool): ready-made images of one geometry, filled
// white and kept resident until they are handed out. A null pool is logged with 1005.
#include "Image/ImagePool.h"
#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"

VELM_EXTERN_C_BEGIN

// A new empty pool, one reference.
VELM_EXPORT __VelmImagePool* VelmImagePoolCreate(void);
VELM_EXPORT void VelmImagePoolRetain(__VelmImagePool* pool);
VELM_EXPORT void VelmImagePoolRelease(__VelmImagePool* pool);
VELM_EXPORT VelmErrorStatus VelmImagePoolUpdate(__VelmImagePool* pool, int count, _VelmRect bounds, int depth,
                                                int planes, VelmColorSpaceType colorSpaceType, int transparency);
// out receives one reference: a ready image unpinned, or a new unfilled one.
VELM_EXPORT VelmErrorStatus VelmImagePoolAcquire(__VelmImagePool* pool, __VelmImage** out);

VELM_EXTERN_C_END
