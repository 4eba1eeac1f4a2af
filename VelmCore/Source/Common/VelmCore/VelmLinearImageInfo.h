#pragma once
// Flat interface of linear image information (LinearImageInfo). A null record is logged
// with 1005 and answered with 1005 or the getter's default.
#include "LinearImageInfo.h"
#include "VelmCoreExport.h"

VELM_EXTERN_C_BEGIN

VELM_EXPORT __VelmLinearImageInfo* VelmLinearImageInfoCreate(void);
VELM_EXPORT void VelmLinearImageInfoRetain(__VelmLinearImageInfo* info);
VELM_EXPORT void VelmLinearImageInfoRelease(__VelmLinearImageInfo* info);
VELM_EXPORT int32_t VelmLinearImageInfoGetCurrentVersion(void);
VELM_EXPORT int32_t VelmLinearImageInfoGetVersion(__VelmLinearImageInfo* info);
VELM_EXPORT void VelmLinearImageInfoSetVersion(__VelmLinearImageInfo* info, int32_t version);
// Borrowed.
VELM_EXPORT CFDataRef VelmLinearImageInfoGetProxyData(__VelmLinearImageInfo* info);
VELM_EXPORT void VelmLinearImageInfoSetProxyData(__VelmLinearImageInfo* info, CFDataRef data);
VELM_EXPORT VelmErrorStatus VelmLinearImageInfoCreateCopy(__VelmLinearImageInfo* info, bool shareData,
                                                          __VelmLinearImageInfo** out);

VELM_EXTERN_C_END
