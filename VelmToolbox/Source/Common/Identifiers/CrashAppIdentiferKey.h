#pragma once
// Key of the service application secret table: a product key plus the platform the secret
// was issued for. This platform looks secrets up with kCrashAppIdentiferKeyPlatformThis.
#include "BundleIdentifierKey.h"

typedef SInt32 CrashAppIdentiferKeyPlatform;
enum : CrashAppIdentiferKeyPlatform { kCrashAppIdentiferKeyPlatformThis = 1 };

class CrashAppIdentiferKey : public BundleIdentifierKey {
 public:
  CrashAppIdentiferKey(CFStringRef productName, VelmProductType productType, VelmProductEditionType editionType,
                       CrashAppIdentiferKeyPlatform platform);
  CrashAppIdentiferKey(const CrashAppIdentiferKey&) = default;
  CrashAppIdentiferKey& operator=(const CrashAppIdentiferKey&) = default;
  ~CrashAppIdentiferKey() override;

  // The base hash (seed 0), combined with seed and the Qt 6 hash of the platform.
  unsigned int hash(unsigned int seed) const override;
  using BundleIdentifierKey::equals;
  using BundleIdentifierKey::lessThan;
  // Base equality and equal platforms.
  virtual bool equals(const CrashAppIdentiferKey& other) const;
  // Base lessThan and a lower platform.
  virtual bool lessThan(const CrashAppIdentiferKey& other) const;

  CrashAppIdentiferKeyPlatform platform() const { return fPlatform; }

 private:
  CrashAppIdentiferKeyPlatform fPlatform;
};

VELM_EXPORT size_t qHash(const CrashAppIdentiferKey& key, size_t seed);
VELM_EXPORT bool operator==(const CrashAppIdentiferKey& a, const CrashAppIdentiferKey& b);
