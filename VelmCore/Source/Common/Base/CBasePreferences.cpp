#include "CBasePreferences.h"

CBasePreferences::~CBasePreferences() {
  if (fIdentifier != nullptr) CFRelease(fIdentifier);
}

int CBasePreferences::SetLocation(__VelmProduct*, CFStringRef identifier) {
  if (identifier != nullptr) CFRetain(identifier);
  if (fIdentifier != nullptr) CFRelease(fIdentifier);
  fIdentifier = identifier;
  return 0;
}

CFPropertyListRef CBasePreferences::CopyAppValue(CFStringRef key) const {
  if (fIdentifier == nullptr || key == nullptr) return nullptr;
  return CFPreferencesCopyAppValue(key, fIdentifier);
}

void CBasePreferences::SetAppValue(CFStringRef key, CFPropertyListRef value) {
  if (fIdentifier == nullptr || key == nullptr) return;
  CFPreferencesSetAppValue(key, value, fIdentifier);
}

bool CBasePreferences::Synchronize() {
  return fIdentifier != nullptr && CFPreferencesAppSynchronize(fIdentifier);
}
