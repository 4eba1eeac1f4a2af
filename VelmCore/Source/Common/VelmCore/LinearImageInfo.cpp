/*
 * Implements the linear image record's proxy data setter and its copy, which either shares the
 * same data object or gives the copy its own copy of the bytes.
 */
#include "LinearImageInfo.h"

LinearImageInfo::~LinearImageInfo() = default;

void LinearImageInfo::setProxyData(CFDataRef data) { proxyData = CFRef<CFDataRef>(data); }

VelmErrorStatus LinearImageInfo::createCopy(LinearImageInfo*& out, bool shareData) const {
  auto* copy = new LinearImageInfo;
  out = copy;
  copy->version = version;
  // Without proxy data, the new record carries only the version and its data stays empty.
  if (!proxyData) return kVelmNoErr;
  if (shareData) {
    copy->proxyData = proxyData;
  } else {
    copy->proxyData.reset(CFDataCreateCopy(nullptr, proxyData));
  }
  return kVelmNoErr;
}
