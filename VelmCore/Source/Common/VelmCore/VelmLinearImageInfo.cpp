/*
 * Flat C wrappers over LinearImageInfo cover creation, reference counting, version and proxy-data
 * accessors, and copying. Every entry point first passes its record through VELM_MISSING, so a
 * null record becomes a no-op, a default answer or kVelmErrBadParameter.
 */
#include "VelmLinearImageInfo.h"

#include "VelmMissingArgument.h"

__VelmLinearImageInfo* VelmLinearImageInfoCreate(void) { return new LinearImageInfo; }

void VelmLinearImageInfoRetain(__VelmLinearImageInfo* info) {
  if (!VELM_MISSING(info)) info->AddRef();
}

void VelmLinearImageInfoRelease(__VelmLinearImageInfo* info) {
  if (!VELM_MISSING(info)) info->Release();
}

int32_t VelmLinearImageInfoGetCurrentVersion(void) { return LinearImageInfo::kCurrentVersion; }
int32_t VelmLinearImageInfoGetVersion(__VelmLinearImageInfo* info) { return VELM_MISSING(info) ? 0 : info->version; }
void VelmLinearImageInfoSetVersion(__VelmLinearImageInfo* info, int32_t version) {
  if (!VELM_MISSING(info)) info->version = version;
}
CFDataRef VelmLinearImageInfoGetProxyData(__VelmLinearImageInfo* info) {
  return VELM_MISSING(info) ? nullptr : info->proxyData.get();
}
void VelmLinearImageInfoSetProxyData(__VelmLinearImageInfo* info, CFDataRef data) {
  if (!VELM_MISSING(info)) info->setProxyData(data);
}

VelmErrorStatus VelmLinearImageInfoCreateCopy(__VelmLinearImageInfo* info, bool shareData,
                                              __VelmLinearImageInfo** out) {
  // out is validated and cleared before info is checked, so every failure after this leaves *out
  // null.
  if (VELM_MISSING(out)) return kVelmErrBadParameter;
  *out = nullptr;
  if (VELM_MISSING(info)) return kVelmErrBadParameter;
  return info->createCopy(*out, shareData);
}
