#pragma once
// The last signed-in account (e-mail, password, user id), kept in one file in the user's
// home folder, "~/.velmappmgr".
//
// The account is a compact JSON object {"e":…,"id":…,"p":…}. It is sealed with the user's
// credential key (VelmCredentialKey: AES-256-GCM, key in a 0600 file of its own), the
// sealed bytes are Base64-encoded and every byte of that text is masked with a fixed
// value. The file is written whole with mode 0600; an emptied file has length 0.
// Reading a missing, empty, damaged or foreign file gives empty values.
#include <QByteArray>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT VelmCachedCredentials {
 public:
  VelmCachedCredentials() = delete;

  // The byte every stored byte is exclusive-or-ed with.
  static constexpr char kMask = static_cast<char>(0x5A);

  // Stores the account; returns 0 (a write failure is only logged).
  static int save(const QString& email, const QString& password, int userId);
  // Reads the account; a missing member gives an empty string or 0. Returns 0.
  static int load(QString& email, QString& password, int& userId);
  // Empties the file (length 0). Returns 0.
  static int clear();

  // Replaces the file's content by data, whole, mode 0600. Returns 0.
  static int storeMac(const QByteArray& data);
  // Reads the whole file into data, creating it empty (0600) when missing; data stays
  // unchanged when the file cannot be opened. Returns 0.
  static int loadMac(QByteArray& data);
  // Appends every byte of in, masked, to out; the same call unmasks.
  static void encryptDecrypt(const QByteArray& in, QByteArray& out);

  // "~/.velmappmgr" of the current user.
  static QString filePath();
};
