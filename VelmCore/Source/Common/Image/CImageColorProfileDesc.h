#pragma once
// The descriptor of one profile file: display name, file name, path and device type.
// The flat handle __VelmColorProfileDesc is the object itself. Setters retain the new
// string and release the old one; getters answer borrowed strings.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <stdint.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"

class CImageColorProfileDesc : public CBaseCore {
 public:
  // Device classes of the ICC header ('mntr', 'prtr', 'scnr'); 0 for any other.
  enum : int32_t { kTypeOther = 0, kTypeDisplay = 1, kTypePrinter = 2, kTypeScanner = 3 };

  CImageColorProfileDesc() = default;
  ~CImageColorProfileDesc() override;

  CFStringRef GetDisplayName() const { return fDisplayName; }
  CFStringRef GetName() const { return fName; }
  CFStringRef GetPath() const { return fPath; }
  int32_t GetType() const { return fType; }
  void SetDisplayName(CFStringRef name);
  void SetName(CFStringRef name);
  void SetPath(CFStringRef path);
  void SetType(int32_t type) { fType = type; }

  // The type of an ICC device-class signature.
  static int32_t TypeFromDeviceClass(uint32_t deviceClass);

 private:
  CFRef<CFStringRef> fDisplayName;
  CFRef<CFStringRef> fName;
  CFRef<CFStringRef> fPath;
  int32_t fType = kTypeOther;
};
