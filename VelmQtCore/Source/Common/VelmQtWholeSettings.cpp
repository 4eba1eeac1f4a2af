#include "VelmQtWholeSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "VelmCore/VelmLog.h"

namespace {

std::mutex sFailedReadsMutex;
// Files that could not be read: immortal, reachable from static storage.
std::set<QString>* const sFailedReads = new std::set<QString>;

void NoteRead(const QString& path, bool ok) {
  std::lock_guard<std::mutex> lock(sFailedReadsMutex);
  if (ok) sFailedReads->erase(path);
  else sFailedReads->insert(path);
}

bool ReadFailed(const QString& path) {
  std::lock_guard<std::mutex> lock(sFailedReadsMutex);
  return sFailedReads->count(path) != 0;
}

void LogFailure(const char* what, const QString& path, const QString& reason) {
  VelmLogUTF8("Could not %s the settings file %s: %s; it is left as it was.\n", what,
              QFile::encodeName(path).constData(), reason.toUtf8().constData());
}

// The errno of the write that failed on this thread during VelmQtWholeSettingsSync; -1 while
// none failed, unused outside it.
thread_local int tWriteError = -1;

// The errno a step left, or EIO when it left none.
int SystemError(int err) { return err > 0 ? err : EIO; }

void WriteFailed(const QString& path, int err, const QString& reason) {
  tWriteError = SystemError(err);
  LogFailure("write", path, reason);
}

// The same file under another name, so Qt's INI reader opens it without the lock that the
// file's QSettings objects hold while this runs.
QString OtherNameOf(const QString& path) {
  return QStringLiteral("/proc/self/root") + QFileInfo(path).absoluteFilePath();
}

// A key with an empty part ("", "/b", "b/", "b//c", or a key of a section "[]" or "[a//b]"
// of a file edited by hand): Qt's INI reader keeps it as written, but every QSettings call
// makes a key whole first, so no call reaches it. Qt's INI writer writes it back its own way.
bool HasEmptyPart(const QString& key) {
  return key.isEmpty() || key.startsWith(QLatin1Char('/')) || key.endsWith(QLatin1Char('/')) ||
         key.contains(QLatin1String("//"));
}

bool ReadIni(QIODevice& device, QSettings::SettingsMap& map) {
  const auto* file = qobject_cast<QFile*>(&device);
  if (file == nullptr) return false;
  const QString path = file->fileName();
  const QString other = OtherNameOf(path);
  bool ok = QFileInfo::exists(other);
  if (ok) {
    // A line Qt cannot make sense of is passed over, and the rest read, as Qt's INI does.
    const QSettings ini(other, QSettings::IniFormat);
    ok = ini.status() != QSettings::AccessError;
    // A key with an empty part has no value any call can reach (see HasEmptyPart): it is kept
    // as a name, and written back from the file as Qt's INI writer writes it.
    for (const QString& key : ini.allKeys()) map.insert(key, HasEmptyPart(key) ? QVariant() : ini.value(key));
  }
  NoteRead(path, ok);
  if (!ok) LogFailure("read", path, QStringLiteral("it cannot be opened as %1").arg(other));
  return ok;
}

// The key as QSettings makes it whole: its parts without the empty ones.
QString WithoutEmptyParts(const QString& key) {
  return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// Bytes beyond a cut text that the search for its reason writes.
constexpr qint64 kTextRoom = 4096;

// Why a save of path failed where Qt does not say: QSettings makes the folder, opens the file,
// and makes its lock and its save file beside it, and its INI writer writes the text. The errno
// of the first of these that fails now, with at least bytes (and a lock's worth) written beside
// the file; EIO when all succeed.
int ErrorBeside(const QString& path, qint64 bytes) {
  const QFileInfo info(path);
  const QByteArray folder = QFile::encodeName(info.absolutePath());
  if (!QDir().mkpath(info.absolutePath()) && ::mkdir(folder.constData(), 0700) != 0) return SystemError(errno);
  if (info.exists()) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return SystemError(errno);
    ::close(fd);
  }
  QByteArray name = QFile::encodeName(path) + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return SystemError(errno);
  int err = EIO;
  const QByteArray block(4096, 'l');
  for (qint64 left = std::max<qint64>(bytes, 256); left > 0;) {
    const ssize_t written = ::write(fd, block.constData(), static_cast<size_t>(std::min<qint64>(left, block.size())));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      err = SystemError(errno);
      break;
    }
    left -= written;
  }
  if (err == EIO && ::fsync(fd) != 0) err = SystemError(errno);
  ::close(fd);
  ::unlink(name.constData());
  return err;
}

// Whether what Qt's INI reader made of a value's text is the value: numbers, booleans and
// single-item lists come back as text, lists as text lists, empty lists as nothing.
bool SameValue(const QVariant& set, const QVariant& read) {
  if (set == read) return true;
  const int type = set.metaType().id();
  const bool list = type == QMetaType::QStringList || type == QMetaType::QVariantList;
  switch (read.metaType().id()) {
    case QMetaType::UnknownType:
      return list && set.toList().isEmpty();
    case QMetaType::QString:
      return set.canConvert<QString>() && set.toString() == read.toString();
    case QMetaType::QStringList:
      return list && set.toStringList() == read.toStringList();
    default:
      return false;
  }
}

// Qt's INI text of map, made in a temporary file beside target as Qt writes a file it has read
// and changed; 0, or the errno (with the reason) when it could not be made whole.
int MakeText(const QString& target, const QSettings::SettingsMap& map, QByteArray& text, QString& reason) {
  static std::atomic<unsigned> sScratchCount{0};
  const QFileInfo info(target);
  // A name never used before in the process: QSettings keeps what it read of a file by name.
  QTemporaryFile scratch(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                         QStringLiteral(".%1.XXXXXX").arg(sScratchCount.fetch_add(1)));
  if (!scratch.open()) {
    const int err = errno;
    reason = scratch.errorString();
    return SystemError(err);
  }
  // Made from the target as it is, so its keys keep their places; new keys go at the end.
  QFile old(target);
  if (old.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = old.readAll();
    if (scratch.write(bytes) != bytes.size() || !scratch.flush()) {
      const int err = SystemError(errno);
      reason = QString::fromLocal8Bit(std::strerror(err));
      return err;
    }
  }
  scratch.close();
  {
    QSettings ini(scratch.fileName(), QSettings::IniFormat);
    // Keys with an empty part, by their parts: QSettings may pass one as it first read it while
    // the file holds it as Qt's writer wrote it since (which reads back as another key).
    QSet<QString> emptyPartKeys;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
      if (HasEmptyPart(entry.key())) emptyPartKeys.insert(WithoutEmptyParts(entry.key()));
    for (const QString& key : ini.allKeys()) {
      if (map.contains(key) || emptyPartKeys.contains(WithoutEmptyParts(key))) continue;
      // A key with an empty part is reached only through the group of its first part (the
      // whole file for an empty first part); the keys set below come back.
      if (HasEmptyPart(key))
        ini.remove(key.section(QLatin1Char('/'), 0, 0));
      else
        ini.remove(key);
    }
    // Keys with an empty part are left as the copy holds them, for Qt's writer to write as it
    // writes them (their values are not known here).
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
      if (!HasEmptyPart(entry.key())) ini.setValue(entry.key(), entry.value());
    ini.sync();
    // A stray line read from the copy leaves a format error, which hides any later failure:
    // the text read back shows whether it was written whole.
    if (ini.status() == QSettings::AccessError) {
      const int err = ErrorBeside(target, 0);
      reason = QStringLiteral("its text could not be made: ") + QString::fromLocal8Bit(std::strerror(err));
      return err;
    }
  }
  QFile made(scratch.fileName());
  if (!made.open(QIODevice::ReadOnly)) {
    const int err = errno;
    reason = made.errorString();
    return SystemError(err);
  }
  text = made.readAll();
  // Qt's save file may report success over a cut text: the text is whole when Qt's reader
  // finds every key with its value in it, and nothing else.
  // Qt's writer writes a key with an empty part its own way: it reads back as written, or as
  // another key of the same parts. Such keys count as found, with whatever value Qt wrote (one
  // the removal of a group took with it is gone, as it would be from Qt's own INI file).
  const QSettings back(OtherNameOf(scratch.fileName()), QSettings::IniFormat);
  const QStringList keys = back.allKeys();
  qsizetype wanted = 0;
  QSet<QString> emptyPartKeys;
  for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
    if (HasEmptyPart(entry.key()))
      emptyPartKeys.insert(WithoutEmptyParts(entry.key()));
    else
      ++wanted;
  }
  qsizetype found = 0;
  bool whole = true;
  for (auto key = keys.cbegin(); whole && key != keys.cend(); ++key) {
    const auto entry = map.constFind(*key);
    if (entry != map.cend() && !HasEmptyPart(*key)) {
      ++found;
      whole = SameValue(entry.value(), back.value(*key));
    } else {
      whole = emptyPartKeys.contains(WithoutEmptyParts(*key));
    }
  }
  whole = whole && found == wanted;
  if (!whole) {
    // Qt's writer does not say why: as many bytes again beside it meet the same refusal.
    const int err = ErrorBeside(target, text.size() + kTextRoom);
    reason = QStringLiteral("its text was cut short while being made (%1 bytes): %2")
                 .arg(text.size())
                 .arg(QString::fromLocal8Bit(std::strerror(err)));
    return err;
  }
  return 0;
}

// Removes what a save of path killed while it made its text left: the scratch file and the
// lock Qt's INI writer keeps beside it. Runs under QSettings' lock of path, which every save of
// it holds while it makes its text, so no scratch of path is in use.
void RemoveLeftScratches(const QString& path) {
  const QFileInfo info(path);
  const QRegularExpression scratch(QStringLiteral("^\\.") + QRegularExpression::escape(info.fileName()) +
                                   QStringLiteral("\\.[0-9]+\\.[A-Za-z0-9]{6}(\\.lock)?$"));
  const QDir folder = info.absoluteDir();
  const QString pattern = QStringLiteral(".") + info.fileName() + QStringLiteral(".*");
  for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
    if (scratch.match(name).hasMatch()) QFile::remove(folder.filePath(name));
  }
}

bool WriteIni(QIODevice& device, const QSettings::SettingsMap& map) {
  auto* file = qobject_cast<QFileDevice*>(&device);
  if (file == nullptr) return false;
  const QString path = file->fileName();
  if (ReadFailed(path)) {
    WriteFailed(path, EIO, QStringLiteral("it could not be read, and its values would be lost"));
    return false;
  }
  RemoveLeftScratches(path);
  QByteArray text;
  QString reason;
  if (const int err = MakeText(path, map, text, reason)) {
    WriteFailed(path, err, reason);
    return false;
  }
  // QSaveFile's commit does not check its flush: every byte is checked here, and synced.
  errno = 0;
  if (device.write(text) != text.size() || !file->flush()) {
    WriteFailed(path, errno, file->errorString());
    return false;
  }
  if (::fsync(file->handle()) != 0) {
    const int err = errno;
    WriteFailed(path, err, QString::fromLocal8Bit(std::strerror(err)));
    return false;
  }
  return true;
}

}  // namespace

QSettings::Format VelmQtWholeSettingsFormat() {
  static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("conf"), ReadIni, WriteIni);
  return format;
}

QString VelmQtWholeSettingsDefaultOrganization() {
  const QString name = QCoreApplication::organizationName();
  return name.isEmpty() ? QCoreApplication::organizationDomain() : name;
}

int VelmQtWholeSettingsSync(QSettings& settings) {
  tWriteError = -1;
  settings.sync();
  const int met = tWriteError;
  tWriteError = -1;
  if (settings.status() == QSettings::NoError) return 0;
  return met > 0 ? met : ErrorBeside(settings.fileName(), 0);
}
