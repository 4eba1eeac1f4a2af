/*
 * Keeps one account in a file. save turns it into JSON, seals it with the user's credential key,
 * Base64-encodes the result, masks every byte and writes it. load undoes those steps in reverse
 * order, and any failing step leaves the cleared outputs. storeMac and loadMac are the raw file
 * access both paths share; clear writes a zero-length file through storeMac.
 */
#include "VelmCachedCredentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

#include <CoreFoundation/CFRef.h>

#include "VelmCredentialKey.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtStringUtils.h"

namespace {

// Short member names of the stored JSON. Renaming one makes existing files load that member as
// empty or 0.
const QString kEmailKey = QStringLiteral("e");
const QString kUserIdKey = QStringLiteral("id");
const QString kPasswordKey = QStringLiteral("p");

}  // namespace

QString VelmCachedCredentials::filePath() { return QDir::homePath() + QStringLiteral("/.velmappmgr"); }

void VelmCachedCredentials::encryptDecrypt(const QByteArray& in, QByteArray& out) {
  // Appends, so bytes already in out stay in front. Masking twice restores a byte: 'A' 0x41 ^ 0x5A
  // = 0x1B, and 0x1B ^ 0x5A = 0x41 again.
  out.reserve(out.size() + in.size());
  for (const char byte : in) out.append(static_cast<char>(byte ^ kMask));
}

int VelmCachedCredentials::save(const QString& email, const QString& password, int userId) {
  QJsonObject account;
  account.insert(kEmailKey, email);
  account.insert(kUserIdKey, userId);
  account.insert(kPasswordKey, password);
  const QByteArray json = QJsonDocument(account).toJson(QJsonDocument::Compact);

  QByteArray key;
  // create is true, so the first save makes the key file if none exists.
  VELM_TRY(VelmCredentialKey::userKey(true, key));
  QByteArray sealed;
  VELM_TRY(VelmCredentialKey::seal(key, json, sealed));
  QByteArray masked;
  // The Base64 text is masked, not the raw sealed bytes, so load must unmask first and decode
  // second.
  encryptDecrypt(sealed.toBase64(), masked);
  VELM_TRY(storeMac(masked));
  return kVelmNoErr;
}

int VelmCachedCredentials::load(QString& email, QString& password, int& userId) {
  email.clear();
  password.clear();
  // Outputs are cleared first, so every early return below gives empty strings and 0.
  userId = 0;

  QByteArray masked;
  // The status is not checked: an unreadable file leaves masked empty, which reads as no account.
  loadMac(masked);
  if (masked.isEmpty()) return kVelmNoErr;
  QByteArray text;
  encryptDecrypt(masked, text);
  // AbortOnBase64DecodingErrors makes damaged text fail outright instead of decoding part of it; a
  // failed result converts to false.
  const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return kVelmNoErr;
  QByteArray key;
  // create is false, so loading never makes a key; with no usable key file the stored account
  // cannot be opened.
  if (VelmCredentialKey::userKey(false, key) != kVelmNoErr) return kVelmNoErr;
  QByteArray json;
  // A wrong key or an altered file fails the tag check here.
  if (VelmCredentialKey::open(key, *decoded, json) != kVelmNoErr) return kVelmNoErr;

  // Text that is not JSON, or not an object, gives an empty object, so every value below falls
  // back to an empty string or 0.
  const QJsonObject account = QJsonDocument::fromJson(json).object();
  email = account.value(kEmailKey).toString();
  password = account.value(kPasswordKey).toString();
  userId = account.value(kUserIdKey).toInt();
  return kVelmNoErr;
}

int VelmCachedCredentials::clear() { return storeMac(QByteArray()); }

int VelmCachedCredentials::storeMac(const QByteArray& data) {
  auto url = CFRef<CFURLRef>::Adopt(VelmQtStringUtils::createFileSystemRepresentationFromQString(filePath(), false));
  auto bytes = CFRef<CFDataRef>::Adopt(
      CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(data.constData()), data.size()));
  // On failure the status is logged, then returned through VELM_TRAIL.
  const VelmErrorStatus status = VelmFileMgrWriteFileContentsPrivate(bytes, url);
  if (status != kVelmNoErr) {
    VelmLogUTF8("Error writing cached credentials %d.\n", static_cast<int>(status));
    return VELM_TRAIL(status);
  }
  return kVelmNoErr;
}

int VelmCachedCredentials::loadMac(QByteArray& data) {
  const QByteArray path = QFile::encodeName(filePath());
  // O_CREAT leaves an empty 0600 file when none exists, and that reads as no account. O_NOFOLLOW
  // makes the open fail at a symbolic link, and data is then left unchanged.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return kVelmNoErr;
  QByteArray contents;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried; end of file or any other error ends the loop with
    // the bytes read so far.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    contents.append(buffer, got);
  }
  ::close(fd);
  data = contents;
  return kVelmNoErr;
}
