// AMUtils: finding a running process by name, from /proc.
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <algorithm>
#include <vector>

#include "AMUtils.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"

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

qint64 AMUtils::wholeFileWriter(const QString& name) {
  // The writer's suffix: its pid, a counter and eight hex digits of a random number.
  static const QRegularExpression temporary(QStringLiteral("^\\..+\\.velm-([0-9]+)-[0-9]+-[0-9a-f]{8}$"));
  const QRegularExpressionMatch match = temporary.match(name);
  if (!match.hasMatch()) return 0;
  bool ok = false;
  const qint64 pid = match.captured(1).toLongLong(&ok);
  return ok && pid > 0 && pid <= INT32_MAX ? pid : 0;
}

bool AMUtils::processRuns(qint64 pid) {
  if (pid <= 0 || pid > INT32_MAX) return false;
  if (pid == ::getpid()) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int AMUtils::removeStaleTemporaries(const QString& folder, const QString& file) {
  const QString prefix = QLatin1Char('.') + file + QStringLiteral(".velm-");
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  int removed = 0;
  for (const QString& name : names) {
    if (!name.startsWith(prefix)) continue;
    const qint64 writer = wholeFileWriter(name);
    if (writer == 0 || processRuns(writer)) continue;
    if (QFile::remove(folder + QLatin1Char('/') + name)) {
      ++removed;
    } else {
      VelmLogUTF8("Could not remove %s, left by an earlier run.\n", name.toUtf8().constData());
    }
  }
  if (removed > 0) VelmLogUTF8("Removed %d temporaries of %s left by an earlier run.\n", removed, file.toUtf8().constData());
  return removed;
}
