#pragma once
// The version of a product and the suite version it belongs to.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/CBaseCore.h"

class BaseProductVersion : public CBaseCore {
 public:
  // Each setter retains the new string (null allowed) and releases the old one.
  void SetVersion(CFStringRef version) { fVersion = CFRef<CFStringRef>(version); }
  void SetSuiteVersion(CFStringRef suiteVersion) { fSuiteVersion = CFRef<CFStringRef>(suiteVersion); }
  // Borrowed.
  CFStringRef GetVersion() const { return fVersion.get(); }
  CFStringRef GetSuiteVersion() const { return fSuiteVersion.get(); }

 private:
  CFRef<CFStringRef> fVersion;
  CFRef<CFStringRef> fSuiteVersion;
};
