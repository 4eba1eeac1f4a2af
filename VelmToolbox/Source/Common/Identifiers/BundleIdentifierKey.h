#pragma once
// Key of the identifier tables: a product by the text of its product name constant, its
// product type and its edition type. Hashing and equality are the key's own virtual
// operations, so a derived key (CrashAppIdentiferKey) adds its fields to both.
#include <CoreFoundation/CoreFoundation.h>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

// Product and edition types of a host product, passed through unchanged.
typedef SInt32 VelmProductType;
typedef SInt32 VelmProductEditionType;

class BundleIdentifierKey {
 public:
  BundleIdentifierKey(CFStringRef productName, VelmProductType productType, VelmProductEditionType editionType);
  BundleIdentifierKey(const BundleIdentifierKey&) = default;
  BundleIdentifierKey& operator=(const BundleIdentifierKey&) = default;
  virtual ~BundleIdentifierKey();

  // Qt 6 hashes (seed 0) of the name, the type and the edition, combined, cut to 32 bits,
  // then combined with seed.
  virtual unsigned int hash(unsigned int seed) const;
  // Names equal (case-sensitive) and both numbers equal.
  virtual bool equals(const BundleIdentifierKey& other) const;
  // True only when the name, the type and the edition are all lower.
  virtual bool lessThan(const BundleIdentifierKey& other) const;

  const QString& productName() const { return fProductName; }
  VelmProductType productType() const { return fProductType; }
  VelmProductEditionType editionType() const { return fEditionType; }

 protected:
  QString fProductName;
  VelmProductType fProductType;
  VelmProductEditionType fEditionType;
};

VELM_EXPORT size_t qHash(const BundleIdentifierKey& key, size_t seed);
VELM_EXPORT bool operator==(const BundleIdentifierKey& a, const BundleIdentifierKey& b);
