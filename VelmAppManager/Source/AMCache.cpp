/*
 * Maps keys to files in one folder set by initialize. A mutex guards the folder, so any thread may
 * resolve paths while another thread sets it. Every operation goes through entryPath, which
 * rejects bad keys and reports an unset folder, and then acts on the file directly. save writes
 * through a whole-file writer in slices and commits only when every byte was accepted. rename uses
 * std::rename and passes errno back to the caller.
 */
#include "AMCache.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtWholeFile.h"

const QString AMCache::kFolderName = QStringLiteral("Cache");

namespace {

constexpr qint64 kSliceCount = 1000;

}  // namespace

AMCache* AMCache::sharedInstance() {
  // Created on the first call and never deleted; a function-local static is initialised once, even
  // across threads.
  static AMCache* const instance = new AMCache();
  return instance;
}

AMCache::AMCache() = default;
AMCache::~AMCache() = default;

int AMCache::initialize(const VelmQtPath& base, const QString& name) {
  // The folder name must pass the key rules too, so a name such as "a/b" is refused.
  if (base.isEmpty() || !isValidKey(name)) return VELM_TRAIL(kVelmErrBadParameter);
  VelmQtPath folder(base);
  folder.append(name, true);
  {
    QMutexLocker lock(&fFolderMutex);
    // The folder is recorded before it is created, so after a failed mkdir, entryPath still
    // resolves keys into the missing folder.
    fFolder = folder;
  }
  const QString path = folder.path();
  if (QFileInfo(path).isDir()) return kVelmNoErr;
  // mkdir creates one level only, so a missing base makes it fail with kVelmErrCannotOperate.
  if (!QDir().mkdir(path)) return VELM_TRAIL(kVelmErrCannotOperate);
  return kVelmNoErr;
}

VelmQtPath AMCache::folder() const {
  QMutexLocker lock(&fFolderMutex);
  return fFolder;
}

bool AMCache::isValidKey(const QString& key) {
  // Any ".." substring is refused, so a name like "a..b" fails as well.
  if (key.isEmpty() || key == QLatin1String(".") || key.contains(QLatin1String(".."))) return false;
  for (const QChar c : key) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) return false;
  }
  return true;
}

int AMCache::entryPath(const QString& key, QString& out) const {
  out.clear();
  if (!isValidKey(key)) return kVelmErrBadParameter;
  QMutexLocker lock(&fFolderMutex);
  // Returned without a trail, so each caller decides whether an uninitialised cache counts as an
  // error.
  if (fFolder.isEmpty()) return kVelmErrCannotOperate;
  VelmQtPath entry(fFolder);
  entry.append(key, false);
  out = entry.path();
  return kVelmNoErr;
}

int AMCache::createPath(const QString& key, VelmQtPath& out) {
  QString path;
  if (const int status = entryPath(key, path)) {
    out.clear();
    return VELM_TRAIL(status);
  }
  out.setPath(path, false);
  return kVelmNoErr;
}

int AMCache::exists(const QString& key, bool& out) {
  out = false;
  QString path;
  if (const int status = entryPath(key, path)) {
    // Before initialize the cache holds nothing; that is no failure.
    return status == kVelmErrCannotOperate ? kVelmNoErr : VELM_TRAIL(status);
  }
  out = QFileInfo::exists(path);
  return kVelmNoErr;
}

int AMCache::load(const QString& key, QByteArray& out) {
  out.clear();
  QFile file;
  // A failing status passes through unchanged, and out stays empty.
  if (const int status = load(key, file)) return status;
  out = file.readAll();
  file.close();
  return kVelmNoErr;
}

int AMCache::load(const QString& key, QFile& file) {
  QString path;
  if (const int status = entryPath(key, path)) {
    // Only the uninitialised case becomes kErrLoadFailed; a bad key keeps kVelmErrBadParameter.
    if (status != kVelmErrCannotOperate) return VELM_TRAIL(status);
    if (logging() > 0) VelmLogUTF8("Cache load failed: %s.\n", "the cache has no folder");
    return kErrLoadFailed;
  }
  // A file that the caller passed in already open is closed before it is pointed at the new path.
  if (file.isOpen()) file.close();
  file.setFileName(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (logging() > 0) VelmLogUTF8("Cache load failed: %s.\n", file.errorString().toUtf8().constData());
    return kErrLoadFailed;
  }
  return kVelmNoErr;
}

qint64 AMCache::writeInSlices(QIODevice& device, const QByteArray& bytes) {
  const qint64 size = bytes.size();
  // Example: 2500 bytes give a slice of 2, so the loop writes 2000 bytes and the tail call the
  // other 500. Under 1000 bytes the slice is 0, and a single tail write carries everything.
  const qint64 slice = size / kSliceCount;
  qint64 total = 0;
  if (slice > 0) {
    for (qint64 i = 0; i < kSliceCount; ++i) {
      const qint64 written = device.write(bytes.constData() + i * slice, slice);
      // Negative results are not counted, so total holds only what the device accepted.
      if (written > 0) total += written;
    }
  }
  if (total < size) {
    const qint64 tail = size - total;
    const qint64 written = device.write(bytes.constData() + (size - tail), tail);
    if (written > 0) total += written;
  }
  return total;
}

int AMCache::save(const QString& key, const QByteArray& bytes, int* sysError) {
  if (sysError) *sysError = 0;
  // Empty bytes are refused before any file is opened, so an empty entry is never written.
  if (bytes.isEmpty()) return VELM_TRAIL(kVelmErrBadParameter);
  QString path;
  if (const int status = entryPath(key, path)) return VELM_TRAIL(status);

  // Written beside the entry and renamed over it, so a reader never sees half a file.
  VelmQtWholeFile file(path);
  // The writer's status is an errno value below the core's codes (1001 and up).
  const auto failed = [&] {
    if (logging() >= 1) VelmLogUTF8("Cache save failed: %s.\n", file.errorString().toUtf8().constData());
    if (sysError && file.status() > 0 && file.status() < 1000) *sysError = file.status();
    return VELM_TRAIL(kVelmErrCannotOperate);
  };
  if (!file.open(QIODevice::WriteOnly)) return failed();
  const qint64 total = writeInSlices(file, bytes);
  // Any shortfall cancels the write and leaves the existing entry untouched.
  if (total != bytes.size()) {
    file.cancelWriting();
    return failed();
  }
  if (!file.commit()) return failed();
  return kVelmNoErr;
}

int AMCache::remove(const QString& key) {
  QString path;
  if (const int status = entryPath(key, path)) return VELM_TRAIL(status);
  QFile file(path);
  if (!file.remove()) {
    const int status = VELM_TRAIL(kVelmErrCannotOperate);
    if (logging() > 0) VelmLogUTF8("Cache remove failed: %s.\n", file.errorString().toUtf8().constData());
    return status;
  }
  return kVelmNoErr;
}

int AMCache::rename(const QString& from, const QString& to, int* sysError) {
  if (sysError) *sysError = 0;
  QString source;
  QString target;
  if (const int status = entryPath(from, source)) return VELM_TRAIL(status);
  if (const int status = entryPath(to, target)) return VELM_TRAIL(status);
  // std::rename takes the encoded local file names. errno is read straight after, before any other
  // call can change it.
  if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
    const int error = errno;
    if (sysError) *sysError = error;
    if (logging() > 0) VelmLogUTF8("Cache rename failed: %s.\n", std::strerror(error));
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  return kVelmNoErr;
}
