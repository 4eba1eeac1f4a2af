#include "LinearImageInfo.h"

LinearImageInfo::~LinearImageInfo() { setProxyData(nullptr); }

void LinearImageInfo::setProxyData(CFDataRef data) {
  if (data) CFRetain(data);
  if (proxyData) CFRelease(proxyData);
  proxyData = data;
}

VelmErrorStatus LinearImageInfo::createCopy(LinearImageInfo*& out, bool shareData) const {
  auto* copy = new LinearImageInfo;
  out = copy;
  copy->version = version;
  if (!proxyData) return kVelmNoErr;
  if (shareData) {
    copy->setProxyData(proxyData);
  } else {
    copy->proxyData = CFDataCreateCopy(nullptr, proxyData);  // the creation's reference
  }
  return kVelmNoErr;
}
