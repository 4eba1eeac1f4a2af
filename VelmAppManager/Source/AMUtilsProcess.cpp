// AMUtils: finding a running process by name, and the writers of temporaries, from /proc.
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
#include "VelmCore/VelmProcess.h"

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

void AMUtils::resetSignalsForExec() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &standard, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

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

namespace {

// The writer named by a whole-file writer's temporary: ".<file>.velm-<pid>-<start>-<boot>-<n>-<x>"
// (its start in clock ticks after boot, eight hex digits of the boot's id, "00000000" when
// unknown), or, as named before the start was kept, ".<file>.velm-<pid>-<n>-<x>" (start 0);
// n is a counter and x eight hex digits of a random number. pid 0 when name is neither.
struct TemporaryWriter {
  qint64 pid = 0;
  quint64 start = 0;
  QString boot;
};

TemporaryWriter WriterOf(const QString& name) {
  static const QRegularExpression withStart(
      QStringLiteral("^\\..+\\.velm-([0-9]{1,10})-([0-9]{1,20})-([0-9a-f]{8})-[0-9]+-[0-9a-f]{8}$"));
  static const QRegularExpression pidOnly(QStringLiteral("^\\..+\\.velm-([0-9]{1,10})-[0-9]+-[0-9a-f]{8}$"));
  TemporaryWriter writer;
  QRegularExpressionMatch match = withStart.match(name);
  const bool started = match.hasMatch();
  if (!started) match = pidOnly.match(name);
  if (!match.hasMatch()) return writer;
  bool ok = false;
  const qint64 pid = match.captured(1).toLongLong(&ok);
  if (!ok || pid <= 0 || pid > INT32_MAX) return writer;
  if (started) {
    writer.start = match.captured(2).toULongLong(&ok);
    if (!ok || writer.start == 0) return writer;
    writer.boot = match.captured(3);
  }
  writer.pid = pid;
  return writer;
}

}  // namespace

qint64 AMUtils::wholeFileWriter(const QString& name) { return WriterOf(name).pid; }

bool AMUtils::wholeFileWriterRuns(const QString& name) {
  const TemporaryWriter writer = WriterOf(name);
  if (writer.pid == 0) return false;
  if (writer.start == 0) return processRuns(writer.pid);  // named by its pid alone
  // One boot's start ticks may come again in the next: a temporary of another boot's
  // writer never runs. The boot is compared only when both are known.
  const QString boot = QString::fromLatin1(VelmProcessGetBootTag());
  if (!boot.isEmpty() && writer.boot != QStringLiteral("00000000") && writer.boot != boot) return false;
  return VelmProcessGetStartTime(static_cast<pid_t>(writer.pid)) == writer.start;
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
    if (wholeFileWriter(name) == 0 || wholeFileWriterRuns(name)) continue;
    if (QFile::remove(folder + QLatin1Char('/') + name)) {
      ++removed;
    } else {
      VelmLogUTF8("Could not remove %s, left by an earlier run.\n", name.toUtf8().constData());
    }
  }
  if (removed > 0) VelmLogUTF8("Removed %d temporaries of %s left by an earlier run.\n", removed, file.toUtf8().constData());
  return removed;
}
