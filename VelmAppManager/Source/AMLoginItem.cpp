/*
 * Keeps an XDG autostart entry for the helper identifier in step with a switch. The path lies
 * under the user's generic config folder. The entry's text carries the quoted program path, and
 * AMLoginItemSetEnabled compares it with the file's current bytes before writing.
 */
#include "AMLoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "VelmQtWholeFile.h"

namespace {

// A quoted argument of an Exec key: inside double quotes '"', '`', '$' and '\' take a
// backslash; then, as a string value, every backslash is doubled and '%' becomes "%%".
QString QuoteExecArgument(const QString& argument) {
  // Example: 50% becomes "50%%"; a"b becomes a\"b, then "a\"b", and the doubling step turns that
  // into "a\\"b".
  QString quoted;
  for (const QChar c : argument) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  quoted = u'"' + quoted + u'"';
  quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
  return quoted;
}

// Only an exact "Hidden=true" line counts, after trimming; "Hidden = true" does not match.
bool IsHiddenByUser(const QByteArray& entry) {
  for (const QByteArray& line : entry.split('\n')) {
    if (line.trimmed() == "Hidden=true") return true;
  }
  return false;
}

}  // namespace

QString AMLoginItemPath(const QString& helperId) {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return config + QStringLiteral("/autostart/") + helperId + QStringLiteral(".desktop");
}

QString AMLoginItemEntry(const QString& programPath) {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Velm Application Manager\n"
             "Exec=%1 -minimize\n"
             "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n")
      .arg(QuoteExecArgument(programPath));
}

bool AMLoginItemSetEnabled(const QString& helperId, const QString& programPath, bool enabled) {
  const QString path = AMLoginItemPath(helperId);
  QFile existing(path);
  QByteArray current;
  if (existing.open(QIODevice::ReadOnly)) current = existing.readAll();
  existing.close();
  // A missing, unreadable or empty file counts as already disabled, so nothing is removed.
  if (!enabled) return current.isEmpty() ? true : QFile::remove(path);
  if (IsHiddenByUser(current)) return true;

  const QByteArray wanted = AMLoginItemEntry(programPath).toUtf8();
  // Identical bytes skip the folder creation and the write.
  if (current == wanted) return true;
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  return VelmQtWholeFile::writeWhole(path, wanted) == 0;
}
