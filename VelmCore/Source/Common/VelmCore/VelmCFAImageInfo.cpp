#include "VelmCFAImageInfo.h"

#include "VelmMissingArgument.h"

__VelmCFAImageInfo* VelmCFAImageInfoCreate(void) { return new CCFAImageInfo; }

void VelmCFAImageInfoRetain(__VelmCFAImageInfo* info) {
  if (!VELM_MISSING(info)) info->AddRef();
}

void VelmCFAImageInfoRelease(__VelmCFAImageInfo* info) {
  if (!VELM_MISSING(info)) info->Release();
}

int32_t VelmCFAImageInfoGetCurrentVersion(void) { return CCFAImageInfo::kCurrentVersion; }
int32_t VelmCFAImageInfoGetVersion(__VelmCFAImageInfo* info) { return VELM_MISSING(info) ? 0 : info->version; }
void VelmCFAImageInfoSetVersion(__VelmCFAImageInfo* info, int32_t version) {
  if (!VELM_MISSING(info)) info->version = version;
}
int32_t VelmCFAImageInfoGetPattern(__VelmCFAImageInfo* info) { return VELM_MISSING(info) ? 0 : info->pattern; }
void VelmCFAImageInfoSetPattern(__VelmCFAImageInfo* info, int32_t pattern) {
  if (!VELM_MISSING(info)) info->pattern = pattern;
}
int32_t VelmCFAImageInfoGetOrientation(__VelmCFAImageInfo* info) { return VELM_MISSING(info) ? 0 : info->orientation; }
void VelmCFAImageInfoSetOrientation(__VelmCFAImageInfo* info, int32_t orientation) {
  if (!VELM_MISSING(info)) info->orientation = orientation;
}
bool VelmCFAImageInfoGetFixHotPixels(__VelmCFAImageInfo* info) { return !VELM_MISSING(info) && info->fixHotPixels; }
void VelmCFAImageInfoSetFixHotPixels(__VelmCFAImageInfo* info, bool fix) {
  if (!VELM_MISSING(info)) info->fixHotPixels = fix;
}
__VelmImage* VelmCFAImageInfoGetImage(__VelmCFAImageInfo* info) { return VELM_MISSING(info) ? nullptr : info->image.get(); }
void VelmCFAImageInfoSetImage(__VelmCFAImageInfo* info, __VelmImage* image) {
  if (!VELM_MISSING(info)) info->setImage(image);
}

bool VelmCFAImageInfoIsValid(__VelmCFAImageInfo* info) { return info && info->isValid(); }

VelmErrorStatus VelmCFAImageInfoCreateCopy(__VelmCFAImageInfo* info, bool shareImage, __VelmCFAImageInfo** out) {
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  if (VELM_MISSING(info)) return kVelmErrBadParameter;
  return info->createCopy(*out, shareImage);
}
