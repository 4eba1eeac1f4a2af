#include "VelmQtWholeSettings.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "VelmCore/VelmLog.h"

namespace {

// Made last in the text, so a text cut short lacks it; taken off before the text is written.
const QString kEndKey = QStringLiteral("VelmQtWholeSettingsEnd/end");
const QByteArray kEndSection = QByteArrayLiteral("[VelmQtWholeSettingsEnd]\nend=true\n");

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

// The same file under another name, so Qt's INI reader opens it without the lock that the
// file's QSettings objects hold while this runs.
QString OtherNameOf(const QString& path) {
  return QStringLiteral("/proc/self/root") + QFileInfo(path).absoluteFilePath();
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
    for (const QString& key : ini.allKeys()) map.insert(key, ini.value(key));
  }
  NoteRead(path, ok);
  if (!ok) LogFailure("read", path, QStringLiteral("it cannot be opened as %1").arg(other));
  return ok;
}

// Qt's INI text of map, made in a temporary file beside target as Qt writes a file it has read
// and changed; false (with the reason) when it could not be made whole.
bool MakeText(const QString& target, const QSettings::SettingsMap& map, QByteArray& text, QString& reason) {
  static std::atomic<unsigned> sScratchCount{0};
  const QFileInfo info(target);
  // A name never used before in the process: QSettings keeps what it read of a file by name.
  QTemporaryFile scratch(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                         QStringLiteral(".%1.XXXXXX").arg(sScratchCount.fetch_add(1)));
  if (!scratch.open()) {
    reason = scratch.errorString();
    return false;
  }
  // Made from the target as it is, so its keys keep their places; new keys go at the end.
  QFile old(target);
  if (old.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = old.readAll();
    if (scratch.write(bytes) != bytes.size() || !scratch.flush()) {
      reason = QString::fromLocal8Bit(std::strerror(errno));
      return false;
    }
  }
  scratch.close();
  {
    QSettings ini(scratch.fileName(), QSettings::IniFormat);
    for (const QString& key : ini.allKeys()) {
      if (!map.contains(key)) ini.remove(key);
    }
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) ini.setValue(entry.key(), entry.value());
    ini.setValue(kEndKey, true);
    ini.sync();
    // A stray line read from the copy leaves a format error, which hides any later failure:
    // the end key shows whether the text was written whole.
    if (ini.status() == QSettings::AccessError) {
      reason = QStringLiteral("its text could not be made");
      return false;
    }
  }
  QFile made(scratch.fileName());
  if (!made.open(QIODevice::ReadOnly)) {
    reason = made.errorString();
    return false;
  }
  text = made.readAll();
  if (text == kEndSection) {
    text.clear();
  } else if (text.endsWith("\n\n" + kEndSection)) {
    text.chop(kEndSection.size() + 1);
  } else {
    reason = QStringLiteral("its text was cut short while being made (%1 bytes)").arg(text.size());
    return false;
  }
  return true;
}

bool WriteIni(QIODevice& device, const QSettings::SettingsMap& map) {
  auto* file = qobject_cast<QFileDevice*>(&device);
  if (file == nullptr) return false;
  const QString path = file->fileName();
  if (ReadFailed(path)) {
    LogFailure("write", path, QStringLiteral("it could not be read, and its values would be lost"));
    return false;
  }
  QByteArray text;
  QString reason;
  if (!MakeText(path, map, text, reason)) {
    LogFailure("write", path, reason);
    return false;
  }
  // QSaveFile's commit does not check its flush: every byte is checked here, and synced.
  if (device.write(text) != text.size() || !file->flush()) {
    LogFailure("write", path, file->errorString());
    return false;
  }
  if (::fsync(file->handle()) != 0) {
    LogFailure("write", path, QString::fromLocal8Bit(std::strerror(errno)));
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
