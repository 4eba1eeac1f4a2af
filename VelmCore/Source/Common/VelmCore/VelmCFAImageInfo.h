#pragma once
// Flat interface of raw-capture information (CCFAImageInfo). A null record is logged with
// 1005 and answered with 1005 or the getter's default; VelmCFAImageInfoIsValid answers
// false for it without a log line.
#include "CCFAImageInfo.h"
#include "VelmCoreExport.h"

VELM_EXTERN_C_BEGIN

VELM_EXPORT __VelmCFAImageInfo* VelmCFAImageInfoCreate(void);
VELM_EXPORT void VelmCFAImageInfoRetain(__VelmCFAImageInfo* info);
VELM_EXPORT void VelmCFAImageInfoRelease(__VelmCFAImageInfo* info);
VELM_EXPORT int32_t VelmCFAImageInfoGetCurrentVersion(void);
VELM_EXPORT int32_t VelmCFAImageInfoGetVersion(__VelmCFAImageInfo* info);
VELM_EXPORT void VelmCFAImageInfoSetVersion(__VelmCFAImageInfo* info, int32_t version);
VELM_EXPORT int32_t VelmCFAImageInfoGetPattern(__VelmCFAImageInfo* info);
VELM_EXPORT void VelmCFAImageInfoSetPattern(__VelmCFAImageInfo* info, int32_t pattern);
VELM_EXPORT int32_t VelmCFAImageInfoGetOrientation(__VelmCFAImageInfo* info);
VELM_EXPORT void VelmCFAImageInfoSetOrientation(__VelmCFAImageInfo* info, int32_t orientation);
VELM_EXPORT bool VelmCFAImageInfoGetFixHotPixels(__VelmCFAImageInfo* info);
VELM_EXPORT void VelmCFAImageInfoSetFixHotPixels(__VelmCFAImageInfo* info, bool fix);
// Borrowed.
VELM_EXPORT __VelmImage* VelmCFAImageInfoGetImage(__VelmCFAImageInfo* info);
VELM_EXPORT void VelmCFAImageInfoSetImage(__VelmCFAImageInfo* info, __VelmImage* image);
// True when an image is set.
VELM_EXPORT bool VelmCFAImageInfoIsValid(__VelmCFAImageInfo* info);
VELM_EXPORT VelmErrorStatus VelmCFAImageInfoCreateCopy(__VelmCFAImageInfo* info, bool shareImage,
                                                       __VelmCFAImageInfo** out);

VELM_EXTERN_C_END
