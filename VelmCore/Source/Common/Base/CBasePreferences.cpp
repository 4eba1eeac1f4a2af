/*
 * Reads and writes preferences under the identifier kept by SetLocation; without one, or with a
 * null key, reads answer null and writes do nothing.
 */
#include "CBasePreferences.h"

CBasePreferences::~CBasePreferences() = default;

int CBasePreferences::SetLocation(__VelmProduct*, CFStringRef identifier) {
  fIdentifier = CFRef<CFStringRef>(identifier);
  return 0;
}

CFPropertyListRef CBasePreferences::CopyAppValue(CFStringRef key) const {
  if (!fIdentifier || key == nullptr) return nullptr;
  return CFPreferencesCopyAppValue(key, fIdentifier);
}

void CBasePreferences::SetAppValue(CFStringRef key, CFPropertyListRef value) {
  if (!fIdentifier || key == nullptr) return;
  CFPreferencesSetAppValue(key, value, fIdentifier);
}

bool CBasePreferences::Synchronize() {
  // Also false when no identifier is set.
  return fIdentifier && CFPreferencesAppSynchronize(fIdentifier);
}
