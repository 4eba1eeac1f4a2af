#include "CImageColorProfileDesc.h"

namespace {

void Replace(CFStringRef& field, CFStringRef value) {
  if (value) CFRetain(value);
  if (field) CFRelease(field);
  field = value;
}

}  // namespace

CImageColorProfileDesc::~CImageColorProfileDesc() {
  Replace(fDisplayName, nullptr);
  Replace(fName, nullptr);
  Replace(fPath, nullptr);
}

void CImageColorProfileDesc::SetDisplayName(CFStringRef name) { Replace(fDisplayName, name); }

void CImageColorProfileDesc::SetName(CFStringRef name) { Replace(fName, name); }

void CImageColorProfileDesc::SetPath(CFStringRef path) { Replace(fPath, path); }

int32_t CImageColorProfileDesc::TypeFromDeviceClass(uint32_t deviceClass) {
  switch (deviceClass) {
    case 0x6D6E7472: return kTypeDisplay;  // 'mntr'
    case 0x70727472: return kTypePrinter;  // 'prtr'
    case 0x73636E72: return kTypeScanner;  // 'scnr'
    default: return kTypeOther;
  }
}
