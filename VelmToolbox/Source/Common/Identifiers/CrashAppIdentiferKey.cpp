/*
 * Adds a platform number to the bundle key. The hash override mixes the platform in, so the same
 * product on two platforms lands in different hash slots. Overloads of equality and ordering take
 * the derived key. The free qHash and operator== make the derived key usable as a QHash key on its
 * own.
 */
#include "CrashAppIdentiferKey.h"

#include <QHash>

CrashAppIdentiferKey::CrashAppIdentiferKey(CFStringRef productName, VelmProductType productType,
                                           VelmProductEditionType editionType,
                                           CrashAppIdentiferKeyPlatform platform)
    : BundleIdentifierKey(productName, productType, editionType), fPlatform(platform) {}

CrashAppIdentiferKey::~CrashAppIdentiferKey() = default;

unsigned int CrashAppIdentiferKey::hash(unsigned int seed) const {
  // The base hash is taken with seed 0 and then XORed with seed and the platform's hash. Two keys
  // for the same product on platforms 1 and 2 therefore differ by the XOR of those two platform
  // hashes.
  return BundleIdentifierKey::hash(0) ^ seed ^ static_cast<unsigned int>(::qHash(qint64(fPlatform), 0));
}

bool CrashAppIdentiferKey::equals(const CrashAppIdentiferKey& other) const {
  // Selected only when both operands are statically CrashAppIdentiferKey, as in the operator==
  // below; a base-typed call compares without the platform.
  return BundleIdentifierKey::equals(other) && fPlatform == other.fPlatform;
}

bool CrashAppIdentiferKey::lessThan(const CrashAppIdentiferKey& other) const {
  return BundleIdentifierKey::lessThan(other) && fPlatform < other.fPlatform;
}

size_t qHash(const CrashAppIdentiferKey& key, size_t seed) {
  return key.hash(static_cast<unsigned int>(seed));
}

bool operator==(const CrashAppIdentiferKey& a, const CrashAppIdentiferKey& b) { return a.equals(b); }
