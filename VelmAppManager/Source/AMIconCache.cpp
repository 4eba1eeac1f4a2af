#include "AMIconCache.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>

#include <algorithm>
#include <vector>

#include "AMUtils.h"
#include "VelmCore/VelmErrorStatus.h"

const QString AMIconCache::kFolderName = QStringLiteral("Icons");

AMIconCache* AMIconCache::sharedInstance() {
  static AMIconCache* const instance = new AMIconCache();
  return instance;
}

AMIconCache::AMIconCache() = default;
AMIconCache::~AMIconCache() = default;

int AMIconCache::initialize(const VelmQtPath& base) {
  const int status = fFiles.initialize(base, kFolderName);
  ++fGeneration;
  return status == kVelmNoErr ? kVelmNoErr : VELM_TRAIL(status);
}

VelmQtPath AMIconCache::folder() const { return fFiles.folder(); }

int AMIconCache::createPath(const QString& key, VelmQtPath& out) { return fFiles.createPath(key, out); }

int AMIconCache::exists(const QString& key, bool& out) { return fFiles.exists(key, out); }

qint64 AMIconCache::charge(qint64 bytes) {
  const qint64 blocks = std::max<qint64>(1, (bytes + kBlockBytes - 1) / kBlockBytes);
  return blocks * kBlockBytes;
}

QImage AMIconCache::fitted(const QImage& image) {
  if (image.width() <= kIconSide && image.height() <= kIconSide) return image;
  const QSize size = image.size().scaled(kIconSide, kIconSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

AMIconCache::t_Refusal AMIconCache::decode(const QByteArray& bytes, qint64 maxPixels, QImage& out,
                                           const char* format) {
  out = QImage();
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return kNoImage;
  QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
  if (format) reader.setAutoDetectImageFormat(false);
  // The size the bytes announce, read from their header: nothing is decoded yet.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return kNoImage;
  if (qint64(size.width()) * size.height() > maxPixels) return kTooManyPixels;
  const QSize target = size.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  if (target.width() < size.width()) reader.setScaledSize(target);
  const QImage image = reader.read();
  if (image.isNull()) return kNoImage;
  out = fitted(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return out.isNull() ? kNoImage : kTaken;
}

void AMIconCache::indexNoLock() {
  const int generation = fGeneration.load();
  if (fIndexed == generation) return;
  fIndexed = generation;
  fIndex.clear();
  fTotal = 0;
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

int AMIconCache::removeNoLock(QString key) {
  const auto it = fIndex.constFind(key);
  if (it != fIndex.cend()) {
    fTotal -= it->bytes;
    fIndex.erase(it);
  }
  return fFiles.remove(key);
}

void AMIconCache::trimNoLock() {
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
  fTotal += charge(fileBytes) - entry.bytes;
  entry.bytes = charge(fileBytes);
  entry.used = ++fUseCounter;
  trimNoLock();
}

int AMIconCache::load(const QString& key, QImage& image, bool& cached) {
  image = QImage();
  cached = false;
  QMutexLocker lock(&fLock);
  indexNoLock();
  bool present = false;
  if (const int status = fFiles.exists(key, present)) return status;
  if (!present) {
    if (const auto it = fIndex.constFind(key); it != fIndex.cend()) {  // gone meanwhile
      fTotal -= it->bytes;
      fIndex.erase(it);
    }
    return kVelmNoErr;
  }
  QFile file;
  if (const int status = fFiles.load(key, file)) return status;
  QByteArray bytes;
  while (bytes.size() <= kMaxFileBytes) {
    const QByteArray chunk = file.read(kMaxFileBytes + 1 - bytes.size());
    if (chunk.isEmpty()) break;
    bytes += chunk;
  }
  if (bytes.size() > kMaxFileBytes || decode(bytes, qint64(kIconSide) * kIconSide, image, "png") != kTaken) {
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
  QByteArray png;
  {
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !fitted(icon).save(&buffer, "PNG")) return VELM_TRAIL(kVelmErrCannotOperate);
  }
  QMutexLocker lock(&fLock);
  indexNoLock();
  if (const int status = fFiles.save(key, png)) return status;
  usedNoLock(key, png.size());
  return kVelmNoErr;
}

int AMIconCache::retain(const QSet<QString>& keep) {
  QMutexLocker lock(&fLock);
  indexNoLock();
  std::vector<QString> doomed;
  for (auto it = fIndex.cbegin(); it != fIndex.cend(); ++it) {
    if (!keep.contains(it.key())) doomed.push_back(it.key());
  }
  for (const QString& key : doomed) VELM_TRAIL(removeNoLock(key));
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
  fMaxTotal = bytes;
  indexNoLock();
  trimNoLock();
}
