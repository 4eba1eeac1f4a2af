#pragma once
// The user's credential key: 32 random bytes in "~/.velmappmgr.key" (mode 0600), made on
// first use, and authenticated encryption with it (AES-256-GCM).
//
// Sealed form: "VCK1", a 12-byte random nonce, the cipher text and a 16-byte tag.
#include <QByteArray>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT VelmCredentialKey {
 public:
  VelmCredentialKey() = delete;

  static constexpr int kKeySize = 32;
  // What sealing adds to the plain bytes: the magic, the nonce and the tag.
  static constexpr int kSealOverhead = 4 + 12 + 16;

  // "~/.velmappmgr.key" of the current user.
  static QString keyPath();
  // The stored key. create: a missing or unusable key file is replaced by a new key.
  // Returns 0 with key set, or a status (1074 when there is no usable key and create is
  // false, 1073 when a new key cannot be stored).
  static int userKey(bool create, QByteArray& key);

  // Seals plain with key; 0, or 1003 when the cipher fails.
  static int seal(const QByteArray& key, const QByteArray& plain, QByteArray& sealed);
  // Opens sealed with key; 0, or 1006 when the data is damaged or sealed with another key.
  static int open(const QByteArray& key, const QByteArray& sealed, QByteArray& plain);
};
