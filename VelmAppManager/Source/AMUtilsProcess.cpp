// AMUtils: finding a running process by name, from /proc.
#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

#include "AMUtils.h"
#include "VelmCore/VelmErrorStatus.h"

namespace {

// The process's command line with its arguments separated by blanks, as a process list
// shows it; its short name in brackets when it has none (kernel threads).
QString CommandLineOf(const QString& pidText) {
  QFile cmdline(QStringLiteral("/proc/") + pidText + QStringLiteral("/cmdline"));
  if (cmdline.open(QIODevice::ReadOnly)) {
    QByteArray bytes = cmdline.readAll();
    while (bytes.endsWith('\0')) bytes.chop(1);
    if (!bytes.isEmpty()) return QString::fromUtf8(bytes.replace('\0', ' '));
  }
  QFile comm(QStringLiteral("/proc/") + pidText + QStringLiteral("/comm"));
  if (comm.open(QIODevice::ReadOnly)) {
    return QLatin1Char('[') + QString::fromUtf8(comm.readAll()).trimmed() + QLatin1Char(']');
  }
  return QString();
}

}  // namespace

QString AMUtils::condenseMacProcessName(const QString& name) {
  QString condensed = name;
  condensed.remove(QLatin1Char(' '));
  condensed.remove(QLatin1Char('_'));
  condensed.remove(QStringLiteral("%20"));
  if (condensed.endsWith(QStringLiteral(".pkg"))) condensed.remove(QStringLiteral(".pkg"));
  return condensed;
}

int AMUtils::findProcess(const QString& name, qint64& pid) {
  pid = 0;
  const QString key = condenseMacProcessName(name);
  if (key.isEmpty()) return kVelmNoErr;

  std::vector<qint64> ids;
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool number = false;
    const qint64 id = entry.toLongLong(&number);
    if (number && id > 0) ids.push_back(id);
  }
  if (ids.empty()) return VELM_TRAIL(kVelmErrCannotOperate);
  std::sort(ids.begin(), ids.end());

  for (const qint64 id : ids) {
    const QString command = CommandLineOf(QString::number(id));
    if (command.isEmpty()) continue;  // ended meanwhile
    if (condenseMacProcessName(command).contains(key, Qt::CaseInsensitive)) {
      pid = id;
      break;
    }
  }
  return kVelmNoErr;
}
