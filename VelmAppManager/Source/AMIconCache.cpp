/*
 * Keeps a size-bounded folder of small icons that this cache encodes itself, plus a list of
 * refused addresses and bodies. The public calls take fLock, rebuild the in-memory index from the
 * folder when initialize has moved the generation on, and then update files and index together.
 * Every entry's byte count is charged in whole blocks, and the refused list's file counts towards
 * the same total. trimNoLock evicts the least recently used entries, using a use counter that
 * starts in file-time order.
 */
#include "AMIconCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "AMUtils.h"
#include "VelmCore/VelmErrorStatus.h"

const QString AMIconCache::kFolderName = QStringLiteral("Icons");
const QString AMIconCache::kRefusedName = QStringLiteral("Refused.list");

namespace {

constexpr char kIconFileMagic[] = "VIc1";  // the first 4 bytes of an icon file

}  // namespace

AMIconCache* AMIconCache::sharedInstance() {
  // Built on first call; C++ makes that initialisation thread-safe, and nothing here ever deletes
  // it.
  static AMIconCache* const instance = new AMIconCache();
  return instance;
}

AMIconCache::AMIconCache() = default;
AMIconCache::~AMIconCache() = default;

int AMIconCache::initialize(const VelmQtPath& base) {
  const int status = fFiles.initialize(base, kFolderName);
  // Bumped without fLock, so the next locked call sees a generation unlike fIndexed and rereads
  // the folder.
  ++fGeneration;
  return status == kVelmNoErr ? kVelmNoErr : VELM_TRAIL(status);
}

VelmQtPath AMIconCache::folder() const { return fFiles.folder(); }

int AMIconCache::createPath(const QString& key, VelmQtPath& out) { return fFiles.createPath(key, out); }

int AMIconCache::exists(const QString& key, bool& out) { return fFiles.exists(key, out); }

qint64 AMIconCache::charge(qint64 bytes) {
  // Rounds up to whole blocks with a one-block minimum: 0 bytes charges 4096, 4096 charges 4096,
  // 4097 charges 8192.
  const qint64 blocks = std::max<qint64>(1, (bytes + kBlockBytes - 1) / kBlockBytes);
  return blocks * kBlockBytes;
}

QImage AMIconCache::fitted(const QImage& image) {
  if (image.width() <= kIconSide && image.height() <= kIconSide) return image;
  // Keeps the aspect within 64 x 64: 200 x 100 becomes 64 x 32, and 1000 x 1 would round to 64 x 0
  // but expandedTo makes it 64 x 1.
  const QSize size = image.size().scaled(kIconSide, kIconSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray AMIconCache::encode(const QImage& icon) {
  const QImage kept = fitted(icon).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (kept.isNull()) return QByteArray();
  QByteArray pixels;
  pixels.reserve(qsizetype(kept.width()) * kept.height() * 4);
  for (int y = 0; y < kept.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(kept.constScanLine(y));
    for (int x = 0; x < kept.width(); ++x) {
      char pixel[4];
      // Each pixel is written little-endian, so the file reads back the same whatever the host's
      // byte order; decodeOwn reverses this.
      qToLittleEndian<quint32>(line[x], pixel);
      pixels.append(pixel, 4);
    }
  }
  QByteArray file(kHeaderBytes, '\0');
  std::memcpy(file.data(), kIconFileMagic, 4);
  qToLittleEndian<quint32>(static_cast<quint32>(kept.width()), file.data() + 4);
  qToLittleEndian<quint32>(static_cast<quint32>(kept.height()), file.data() + 8);
  // The buffer is first sized to zlib's worst case for the input and then shrunk to the length
  // compress2 reports; 9 is the strongest level.
  uLongf packed = compressBound(static_cast<uLong>(pixels.size()));
  file.resize(kHeaderBytes + static_cast<qsizetype>(packed));
  if (compress2(reinterpret_cast<Bytef*>(file.data() + kHeaderBytes), &packed,
                reinterpret_cast<const Bytef*>(pixels.constData()), static_cast<uLong>(pixels.size()), 9) != Z_OK)
    return QByteArray();
  file.resize(kHeaderBytes + static_cast<qsizetype>(packed));
  return file;
}

QImage AMIconCache::decodeOwn(const QByteArray& file) {
  // A file of the header alone, one above kMaxFileBytes, or one with another magic is refused
  // before anything is inflated.
  if (file.size() <= kHeaderBytes || file.size() > kMaxFileBytes || std::memcmp(file.constData(), kIconFileMagic, 4) != 0)
    return QImage();
  const quint32 width = qFromLittleEndian<quint32>(file.constData() + 4);
  const quint32 height = qFromLittleEndian<quint32>(file.constData() + 8);
  // Bounding both sides caps the output buffer at 64 * 64 * 4 = 16384 bytes, whatever the
  // compressed stream claims.
  if (width < 1 || height < 1 || width > kIconSide || height > kIconSide) return QImage();
  // Exactly the pixels the header names: a stream that ends before or runs on is refused.
  QByteArray pixels(qsizetype(width) * height * 4, Qt::Uninitialized);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return QImage();
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.constData() + kHeaderBytes));
  stream.avail_in = static_cast<uInt>(file.size() - kHeaderBytes);
  stream.next_out = reinterpret_cast<Bytef*>(pixels.data());
  stream.avail_out = static_cast<uInt>(pixels.size());
  const int result = inflate(&stream, Z_FINISH);
  // All three must hold: the stream ended, it filled the buffer exactly, and no input bytes trail
  // after it.
  const bool whole = result == Z_STREAM_END && stream.avail_out == 0 && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!whole) return QImage();
  QImage icon(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
  if (icon.isNull()) return QImage();
  const char* pixel = pixels.constData();
  for (int y = 0; y < icon.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(icon.scanLine(y));
    for (int x = 0; x < icon.width(); ++x, pixel += 4) line[x] = qFromLittleEndian<quint32>(pixel);
  }
  return icon;
}

void AMIconCache::indexNoLock() {
  // fGeneration is atomic because initialize changes it without fLock; the snapshot is what the
  // rebuilt index belongs to.
  const int generation = fGeneration.load();
  if (fIndexed == generation) return;
  fIndexed = generation;
  fIndex.clear();
  fTotal = 0;
  fRefused.clear();
  fRefusedBytes = 0;
  const VelmQtPath base = fFiles.folder();
  if (base.isEmpty()) return;
  // Oldest first, so that the order of use goes on from an earlier run's.
  const QFileInfoList files =
      QDir(base.platformSpecificPath())
          .entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
  for (const QFileInfo& file : files) {
    const QString name = file.fileName();
    if (name.startsWith(u'.')) {
      // A save in progress, or one a killed run left.
      if (!AMUtils::wholeFileWriterRuns(name)) QFile::remove(file.filePath());
      continue;
    }
    if (name == kRefusedName) {
      readRefusedNoLock();
      continue;
    }
    // Oversized files are deleted and never indexed, since decodeOwn would refuse them anyway.
    if (file.size() > kMaxFileBytes) {
      QFile::remove(file.filePath());  // never one of ours
      continue;
    }
    Entry& entry = fIndex[name];
    entry.bytes = charge(file.size());
    entry.used = ++fUseCounter;
    fTotal += entry.bytes;
  }
  trimNoLock();
}

// oldest.key() refers into fIndex, and erase would free it, so the key is copied.
int AMIconCache::removeNoLock(QString key) {
  const auto it = fIndex.constFind(key);
  if (it != fIndex.cend()) {
    fTotal -= it->bytes;
    fIndex.erase(it);
  }
  // The file is removed even when the index never held the key.
  return fFiles.remove(key);
}

void AMIconCache::trimNoLock() {
  // Each eviction scans the whole index for the smallest use number. The loop also stops on an
  // empty index, so refused-list bytes alone can leave fTotal above the bound.
  while (fTotal > fMaxTotal && !fIndex.isEmpty()) {
    auto oldest = fIndex.cbegin();
    for (auto it = fIndex.cbegin(); it != fIndex.cend(); ++it) {
      if (it->used < oldest->used) oldest = it;
    }
    VELM_TRAIL(removeNoLock(oldest.key()));
  }
}

void AMIconCache::usedNoLock(const QString& key, qint64 fileBytes) {
  Entry& entry = fIndex[key];
  // Adds the difference between the new and old charge; a new entry starts at 0, so its full
  // charge is added.
  fTotal += charge(fileBytes) - entry.bytes;
  entry.bytes = charge(fileBytes);
  entry.used = ++fUseCounter;
  trimNoLock();
}

int AMIconCache::load(const QString& key, QImage& image, bool& cached) {
  // Reset first, so every early return leaves a null image and cached false.
  image = QImage();
  cached = false;
  QMutexLocker lock(&fLock);
  indexNoLock();
  bool present = false;
  if (const int status = fFiles.exists(key, present)) return status;
  if (!present) {
    // The file vanished outside the cache, so its stale entry and charge are dropped without
    // touching the disk.
    if (const auto it = fIndex.constFind(key); it != fIndex.cend()) {  // gone meanwhile
      fTotal -= it->bytes;
      fIndex.erase(it);
    }
    return kVelmNoErr;
  }
  QFile file;
  if (const int status = fFiles.load(key, file)) return status;
  QByteArray bytes;
  // Reads at most kMaxFileBytes + 1 bytes; reaching that extra byte marks the file too large
  // without reading the rest.
  while (bytes.size() <= kMaxFileBytes) {
    const QByteArray chunk = file.read(kMaxFileBytes + 1 - bytes.size());
    if (chunk.isEmpty()) break;
    bytes += chunk;
  }
  // A file that is too large or not exactly one of ours is deleted, and the call still returns no
  // error with cached false.
  if (bytes.size() > kMaxFileBytes || (image = decodeOwn(bytes)).isNull()) {
    file.close();
    image = QImage();
    VELM_TRAIL(removeNoLock(key));
    return kVelmNoErr;
  }
  // A use: the next start orders the icons by it too.
  file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
  file.close();
  cached = true;
  usedNoLock(key, bytes.size());
  return kVelmNoErr;
}

int AMIconCache::save(const QString& key, const QImage& icon) {
  if (icon.isNull()) return VELM_TRAIL(kVelmErrBadParameter);
  const QByteArray file = encode(icon);
  if (file.isEmpty()) return VELM_TRAIL(kVelmErrCannotOperate);
  QMutexLocker lock(&fLock);
  indexNoLock();
  // Written under the lock, so a concurrent remove or retain of the same key cannot interleave
  // with the write.
  if (const int status = fFiles.save(key, file)) return status;
  usedNoLock(key, file.size());
  return kVelmNoErr;
}

int AMIconCache::retain(const QSet<QString>& keep) {
  QMutexLocker lock(&fLock);
  indexNoLock();
  // Keys are gathered first because removeNoLock erases from fIndex, which would invalidate this
  // iteration.
  std::vector<QString> doomed;
  for (auto it = fIndex.cbegin(); it != fIndex.cend(); ++it) {
    if (!keep.contains(it.key())) doomed.push_back(it.key());
  }
  for (const QString& key : doomed) VELM_TRAIL(removeNoLock(key));
  // Counts the keys chosen, including any whose file removal failed. Refusals are not in fIndex,
  // so retain never touches them.
  return static_cast<int>(doomed.size());
}

int AMIconCache::remove(const QString& key) {
  QMutexLocker lock(&fLock);
  indexNoLock();
  return removeNoLock(key);
}

qint64 AMIconCache::totalBytes() {
  QMutexLocker lock(&fLock);
  indexNoLock();
  return fTotal;
}

void AMIconCache::setMaxTotalBytes(qint64 bytes) {
  QMutexLocker lock(&fLock);
  // Set before indexing, so a first read of the folder already trims to the new bound.
  fMaxTotal = bytes;
  indexNoLock();
  trimNoLock();
}

QByteArray AMIconCache::bodyDigest(const QByteArray& body) {
  // Keeps the first 16 bytes of SHA-256; unpadded base64url of 16 bytes is 22 characters, the
  // length IsDigest demands.
  return QCryptographicHash::hash(body, QCryptographicHash::Sha256)
      .left(16)
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

namespace {

// A digest as this cache writes it: 22 characters of base64url.
bool IsDigest(const QByteArray& text) {
  return text.size() == 22 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
         });
}

}  // namespace

void AMIconCache::setClock(Clock clock) {
  QMutexLocker lock(&fLock);
  fClock = std::move(clock);
}

qint64 AMIconCache::nowNoLock() const { return fClock ? fClock() : QDateTime::currentSecsSinceEpoch(); }

namespace {

// A time as the list writes it: seconds since the epoch, 1 to 11 digits.
bool ReadTime(const QByteArray& text, qint64& at) {
  if (text.isEmpty() || text.size() > 11 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  at = text.toLongLong();
  return true;
}

}  // namespace

void AMIconCache::readRefusedNoLock() {
  QFile file;
  if (fFiles.load(kRefusedName, file) != kVelmNoErr) return;
  // Reads at most 2 * 512 * 58 = 59392 bytes, twice the largest list this cache writes.
  const QByteArray text = file.read(2 * kMaxRefused * kRefusedLineBytes);
  // Written whole by this cache: a line that is not one of its own (an earlier build's without
  // a time among them) is passed over, the newest kMaxRefused are kept.
  for (const QByteArray& line : text.split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    Refused refused;
    if (fields.size() != 3 || !IsDigest(fields[0]) || !IsDigest(fields[1]) || !ReadTime(fields[2], refused.at)) continue;
    refused.key = QString::fromLatin1(fields[0]);
    refused.body = fields[1];
    fRefused.push_back(std::move(refused));
  }
  while (fRefused.size() > static_cast<size_t>(kMaxRefused)) fRefused.pop_front();
  // Charged by line count, not actual file size: 10 lines give 580 bytes, charged as 4096.
  fRefusedBytes = charge(static_cast<qint64>(fRefused.size()) * kRefusedLineBytes);
  fTotal += fRefusedBytes;
}

bool AMIconCache::refusedAddress(const QString& key) {
  QMutexLocker lock(&fLock);
  indexNoLock();
  const qint64 now = nowNoLock();
  return std::any_of(fRefused.begin(), fRefused.end(), [&key, now](const Refused& refused) {
    // at <= now rejects refusals dated after the current clock reading; otherwise the address
    // stays refused for fewer than 86400 seconds.
    return refused.key == key && refused.at <= now && now - refused.at < kRefusedAddressSeconds;
  });
}

bool AMIconCache::refusedBody(const QByteArray& digest) {
  QMutexLocker lock(&fLock);
  indexNoLock();
  return std::any_of(fRefused.begin(), fRefused.end(),
                     [&digest](const Refused& refused) { return refused.body == digest; });
}

int AMIconCache::refuse(const QString& key, const QByteArray& digest) {
  // The key must itself have digest form, since it is written into the space-separated list and
  // reread with IsDigest.
  if (!IsDigest(key.toLatin1()) || !IsDigest(digest)) return VELM_TRAIL(kVelmErrBadParameter);
  QMutexLocker lock(&fLock);
  indexNoLock();
  // One remembered already moves to the end, dated now.
  const auto same = std::find_if(fRefused.begin(), fRefused.end(),
                                 [&](const Refused& refused) { return refused.key == key && refused.body == digest; });
  if (same != fRefused.end()) fRefused.erase(same);
  // A negative clock reading is stored as 0, so ReadTime, which accepts only digits, can read it
  // back.
  fRefused.push_back({key, digest, std::max<qint64>(0, nowNoLock())});
  while (fRefused.size() > static_cast<size_t>(kMaxRefused)) fRefused.pop_front();
  QByteArray text;
  // The whole list is rebuilt, oldest first, in the three-field form readRefusedNoLock accepts.
  for (const Refused& refused : fRefused)
    text += refused.key.toLatin1() + ' ' + refused.body + ' ' + QByteArray::number(refused.at) + '\n';
  // Written whole (a complete copy renamed over the last one).
  if (const int status = fFiles.save(kRefusedName, text)) return status;
  // Replaces the list's previous charge with one for the text just written.
  fTotal += charge(text.size()) - fRefusedBytes;
  fRefusedBytes = charge(text.size());
  trimNoLock();
  return kVelmNoErr;
}
