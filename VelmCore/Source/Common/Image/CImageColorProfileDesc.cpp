/*
 * Defines the descriptor's out-of-line members. The three string setters replace the held CFRef,
 * and TypeFromDeviceClass maps an ICC device-class signature to the type constants, with any other
 * signature giving kTypeOther.
 */
#include "CImageColorProfileDesc.h"

CImageColorProfileDesc::~CImageColorProfileDesc() = default;

void CImageColorProfileDesc::SetDisplayName(CFStringRef name) { fDisplayName = CFRef<CFStringRef>(name); }

void CImageColorProfileDesc::SetName(CFStringRef name) { fName = CFRef<CFStringRef>(name); }

void CImageColorProfileDesc::SetPath(CFStringRef path) { fPath = CFRef<CFStringRef>(path); }

int32_t CImageColorProfileDesc::TypeFromDeviceClass(uint32_t deviceClass) {
  switch (deviceClass) {
    case 0x6D6E7472: return kTypeDisplay;  // 'mntr'
    case 0x70727472: return kTypePrinter;  // 'prtr'
    case 0x73636E72: return kTypeScanner;  // 'scnr'
    default: return kTypeOther;
  }
}
