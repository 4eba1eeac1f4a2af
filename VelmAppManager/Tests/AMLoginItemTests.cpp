// The login item as an XDG autostart entry: the program path quoted for the Exec key, the
// entry written whole and only when it differs, and an entry the user hid left alone.
#include "AMLoginItem.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "TestRoot.h"

namespace {

const QString kHelper = QStringLiteral("com.zaduzorozorez.VelmAppManagerHelper");

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AMLoginItem, ExecQuotesTheProgramPathAsDesktopEntriesAsk) {
  struct Case {
    const char* path;
    const char* exec;
  };
  const Case cases[] = {
      {"/opt/velm/VelmAppManager", R"(Exec="/opt/velm/VelmAppManager" -minimize)"},
      {"/home/a b/Velm App", R"(Exec="/home/a b/Velm App" -minimize)"},
      {"/tmp/$HOME/`x`/\"q\"", R"(Exec="/tmp/\\$HOME/\\`x\\`/\\"q\\"" -minimize)"},
      {"/tmp/back\\slash", R"(Exec="/tmp/back\\\\slash" -minimize)"},
      {"/tmp/100%/app", R"(Exec="/tmp/100%%/app" -minimize)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const QStringList lines = AMLoginItemEntry(QString::fromUtf8(c.path)).split(u'\n');
    EXPECT_TRUE(lines.contains(QString::fromUtf8(c.exec))) << AMLoginItemEntry(QString::fromUtf8(c.path)).toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
  }
}

TEST(AMLoginItem, EntryLivesInTheAutostartFolderAndIsWrittenOnlyWhenItDiffers) {
  const QString path = AMLoginItemPath(kHelper);
  EXPECT_EQ(path, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/") + kHelper +
                      QStringLiteral(".desktop"));
  EXPECT_TRUE(path.startsWith(QString::fromStdString(VelmTest::TestRoot()))) << path.toStdString();
  QFile::remove(path);

  ASSERT_TRUE(AMLoginItemSetEnabled(kHelper, QStringLiteral("/opt/velm/VelmAppManager"), true));
  EXPECT_EQ(ReadAll(path), AMLoginItemEntry(QStringLiteral("/opt/velm/VelmAppManager")).toUtf8());

  // The same entry again: not rewritten (a rewrite through rename would bring back the
  // write permission).
  QFile::setPermissions(path, QFile::ReadOwner);
  ASSERT_TRUE(AMLoginItemSetEnabled(kHelper, QStringLiteral("/opt/velm/VelmAppManager"), true));
  EXPECT_EQ(QFileInfo(path).permissions() & QFile::WriteOwner, 0) << "the entry was replaced";
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

  // Another program path: rewritten whole.
  ASSERT_TRUE(AMLoginItemSetEnabled(kHelper, QStringLiteral("/usr/local/bin/VelmAppManager"), true));
  EXPECT_EQ(ReadAll(path), AMLoginItemEntry(QStringLiteral("/usr/local/bin/VelmAppManager")).toUtf8());
}

TEST(AMLoginItem, EntryTheUserHidIsLeftAlone) {
  const QString path = AMLoginItemPath(kHelper);
  const QByteArray hidden = "[Desktop Entry]\nType=Application\nExec=/old/path -minimize\nHidden=true\n";
  ASSERT_TRUE(VelmTest::WriteFile(path.toStdString(), hidden.toStdString()));
  EXPECT_TRUE(AMLoginItemSetEnabled(kHelper, QStringLiteral("/opt/velm/VelmAppManager"), true));
  EXPECT_EQ(ReadAll(path), hidden);
}

}  // namespace
