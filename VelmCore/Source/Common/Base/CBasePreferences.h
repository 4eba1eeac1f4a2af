#pragma once
// Values in the per-application preference store (CFPreferences) of one application
// identifier. No locking.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/VelmCoreExport.h"

class BaseProduct;
typedef BaseProduct __VelmProduct;

class CBasePreferences {
 public:
  CBasePreferences() = default;
  CBasePreferences(const CBasePreferences&) = delete;
  CBasePreferences& operator=(const CBasePreferences&) = delete;
  ~CBasePreferences();

  // Keeps identifier (retained) as the application identifier; product is not used.
  // Always 0.
  int SetLocation(__VelmProduct* product, CFStringRef identifier);
  // The stored value, owned by the caller, or null.
  CFPropertyListRef CopyAppValue(CFStringRef key) const;
  // Stores value (a property-list object); null removes the key.
  void SetAppValue(CFStringRef key, CFPropertyListRef value);
  // Writes pending changes to disk; false when they could not be written.
  bool Synchronize();

 private:
  CFRef<CFStringRef> fIdentifier;
};
