/*
 * Implements the product key's hashing, equality and ordering, and the free qHash and operator==
 * that QHash looks up. Both free functions call the virtual members, so a derived key's override
 * is used when a derived object is passed.
 */
#include "BundleIdentifierKey.h"

#include <QHash>

#include "VelmQtStringUtils.h"

BundleIdentifierKey::BundleIdentifierKey(CFStringRef productName, VelmProductType productType,
                                         VelmProductEditionType editionType)
    : fProductName(VelmQtStringUtils::createQStringFromCFStringRef(productName)),
      fProductType(productType),
      fEditionType(editionType) {}

BundleIdentifierKey::~BundleIdentifierKey() = default;

unsigned int BundleIdentifierKey::hash(unsigned int seed) const {
  // Each field is hashed with seed 0, each result is truncated to 32 bits, and the three are
  // XORed. The seed joins only at the end, so equal keys hash equally for a given seed.
  const size_t combined = ::qHash(fProductName, 0) ^ ::qHash(qint64(fProductType), 0) ^
                          ::qHash(qint64(fEditionType), 0);
  return static_cast<unsigned int>(combined) ^ seed;
}

bool BundleIdentifierKey::equals(const BundleIdentifierKey& other) const {
  return fProductName == other.fProductName && fProductType == other.fProductType &&
         fEditionType == other.fEditionType;
}

bool BundleIdentifierKey::lessThan(const BundleIdentifierKey& other) const {
  return fProductName < other.fProductName && fProductType < other.fProductType &&
         fEditionType < other.fEditionType;
}

// The size_t seed is cut to 32 bits for the virtual hash, and the 32-bit result is widened back.
size_t qHash(const BundleIdentifierKey& key, size_t seed) {
  return key.hash(static_cast<unsigned int>(seed));
}

bool operator==(const BundleIdentifierKey& a, const BundleIdentifierKey& b) { return a.equals(b); }
