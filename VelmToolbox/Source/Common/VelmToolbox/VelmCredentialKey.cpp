/*
 * Manages a per-user random key file and uses it for AES-256-GCM sealing. userKey reads the file
 * with ReadKey, which accepts it only after ownership, mode and size checks, and when asked makes
 * a key with StoreNewKey. seal writes the magic and the nonce in front of the cipher text and
 * binds the magic as additional authenticated data; open expects exactly that layout. OpenSSL
 * contexts and file descriptors are released by small owning wrappers on every return path.
 */
#include "VelmCredentialKey.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <memory>

#include "VelmCore/VelmErrorStatus.h"

namespace {

// Used both as the prefix and as authenticated data, so changing it makes previously sealed data
// fail to open.
constexpr char kMagic[4] = {'V', 'C', 'K', '1'};
// Twelve bytes is the standard GCM nonce length; seal draws a fresh random nonce on every call.
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Closes on scope exit, so each early return in ReadKey and StoreNewKey releases the descriptor.
// Copying is deleted so one descriptor is never closed twice.
struct FileDescriptor {
  int fd = -1;
  explicit FileDescriptor(int value) : fd(value) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
};

// write may take fewer bytes than asked; the loop continues from where it stopped. EINTR is
// retried, and any other error returns false.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// The key when the file is a regular file of this user, private to it, of the key's size.
bool ReadKey(const QByteArray& path, QByteArray& key) {
  // O_NOFOLLOW refuses a symbolic link at the key path.
  FileDescriptor file(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.fd < 0) return false;
  struct stat info {};
  // fstat checks the already-open descriptor, so the file checked is the file read. Mode 0644
  // leaves 044 after & 077 and is refused, 0600 passes, and the size must be exactly 32.
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0 || info.st_size != VelmCredentialKey::kKeySize) {
    return false;
  }
  QByteArray bytes(VelmCredentialKey::kKeySize, '\0');
  ssize_t total = 0;
  // Reads until all 32 bytes arrive. An early end returns false with key untouched, because key is
  // assigned only after the loop.
  while (total < bytes.size()) {
    const ssize_t got = ::read(file.fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    total += got;
  }
  key = bytes;
  return true;
}

// Writes a new key to a private temporary file beside path and puts it in place: linked
// when no key exists (so a key another process made first wins), renamed over an
// unusable one.
int StoreNewKey(const QByteArray& path, QByteArray& key) {
  QByteArray fresh(VelmCredentialKey::kKeySize, '\0');
  // RAND_bytes returns 1 only when it produced all the bytes.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), fresh.size()) != 1) {
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  // mkostemp replaces the six X characters, creates the file exclusively and opens it; fchmod then
  // sets 0600 explicitly.
  QByteArray temporary = path + ".XXXXXX";
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.fd < 0) return VELM_TRAIL(kVelmErrWriteFailed);
  // fsync makes the key bytes durable before any name points to them.
  const bool written = ::fchmod(file.fd, 0600) == 0 && WriteAll(file.fd, fresh.constData(), fresh.size()) &&
                       ::fsync(file.fd) == 0;
  if (!written) {
    ::unlink(temporary.constData());
    return VELM_TRAIL(kVelmErrWriteFailed);
  }
  // Unlike rename, link fails with EEXIST when the path already exists, so a key written by
  // another process first is not overwritten. Once linked, the path holds the data and the
  // temporary name is removed.
  if (::link(temporary.constData(), path.constData()) == 0) {
    ::unlink(temporary.constData());
    key = fresh;
    return kVelmNoErr;
  }
  // An existing usable key wins and the fresh one is discarded. An unusable file, or a link
  // failure for another reason, falls through to rename.
  if (errno == EEXIST && ReadKey(path, key)) {
    ::unlink(temporary.constData());
    return kVelmNoErr;
  }
  // rename replaces whatever is at the path in one step.
  if (::rename(temporary.constData(), path.constData()) != 0) {
    ::unlink(temporary.constData());
    return VELM_TRAIL(kVelmErrWriteFailed);
  }
  key = fresh;
  return kVelmNoErr;
}

}  // namespace

QString VelmCredentialKey::keyPath() { return QDir::homePath() + QStringLiteral("/.velmappmgr.key"); }

// An existing usable key is returned without being rewritten.
int VelmCredentialKey::userKey(bool create, QByteArray& key) {
  const QByteArray path = QFile::encodeName(keyPath());
  if (ReadKey(path, key)) return kVelmNoErr;
  if (!create) return kVelmErrReadFailed;
  VELM_TRY(StoreNewKey(path, key));
  return kVelmNoErr;
}

int VelmCredentialKey::seal(const QByteArray& key, const QByteArray& plain, QByteArray& sealed) {
  // Example: 50 plain bytes seal to 4 + 12 + 50 + 16 = 82 bytes.
  if (key.size() != kKeySize) return VELM_TRAIL(kVelmErrBadParameter);
  unsigned char nonce[kNonceSize];
  if (RAND_bytes(nonce, kNonceSize) != 1) return VELM_TRAIL(kVelmErrCannotOperate);
  CipherContext context(EVP_CIPHER_CTX_new());
  // GCM does not pad, so the cipher text is as long as the plain text; the extra 16 bytes hold the
  // tag.
  QByteArray cipher(plain.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(cipher.data());
  int length = 0;
  int finalLength = 0;
  const bool ok =
      context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                         nonce) == 1 &&
      EVP_EncryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kMagic),
                        sizeof kMagic) == 1 &&
      EVP_EncryptUpdate(context.get(), out, &length, reinterpret_cast<const unsigned char*>(plain.constData()),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(context.get(), out + length, &finalLength) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + length + finalLength) == 1;
  if (!ok) return VELM_TRAIL(kVelmErrCannotOperate);
  // length + finalLength equals plain.size() in GCM; the tag follows it directly.
  cipher.truncate(length + finalLength + kTagSize);
  sealed = QByteArray(kMagic, sizeof kMagic) + QByteArray(reinterpret_cast<const char*>(nonce), kNonceSize) + cipher;
  return kVelmNoErr;
}

int VelmCredentialKey::open(const QByteArray& key, const QByteArray& sealed, QByteArray& plain) {
  if (key.size() != kKeySize) return VELM_TRAIL(kVelmErrBadParameter);
  // With 82 sealed bytes, 82 - 32 leaves 50 cipher bytes.
  constexpr int kOverhead = static_cast<int>(sizeof kMagic) + kNonceSize + kTagSize;
  static_assert(kOverhead == kSealOverhead);
  // Too short or a wrong prefix is reported as corrupt without VELM_TRAIL.
  if (sealed.size() < kOverhead || !sealed.startsWith(QByteArray(kMagic, sizeof kMagic))) return kVelmErrCorruptData;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData()) + sizeof kMagic;
  const auto* cipher = nonce + kNonceSize;
  const int cipherLength = static_cast<int>(sealed.size()) - kOverhead;
  // The tag is the last 16 bytes; the cipher text lies between the nonce and the tag.
  QByteArray tag = sealed.right(kTagSize);
  CipherContext context(EVP_CIPHER_CTX_new());
  QByteArray result(cipherLength, '\0');
  auto* out = reinterpret_cast<unsigned char*>(result.data());
  int length = 0;
  int finalLength = 0;
  const bool ok =
      context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_DecryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                         nonce) == 1 &&
      EVP_DecryptUpdate(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(kMagic),
                        sizeof kMagic) == 1 &&
      EVP_DecryptUpdate(context.get(), out, &length, cipher, cipherLength) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(context.get(), out + length, &finalLength) == 1;
  // A wrong key, altered bytes or a different magic all end here, and plain is left unchanged.
  if (!ok) return kVelmErrCorruptData;
  result.truncate(length + finalLength);
  plain = result;
  return kVelmNoErr;
}
