// Every file the application manager writes, written whole: a write that fails for real (a
// child process under a small file-size limit, so every write past it fails with EFBIG)
// leaves the file as it was and nothing beside it, says why in the log, and answers the
// failure; the same write without the limit replaces the file. (The configuration, whose
// class the Qt layer keeps to itself, is checked the same way in its own suite.) What each
// writer logs names the file and the system's reason; the settings' text is made in full before
// it is written, so their failure under the limit is that text cut short.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <functional>
#include <map>
#include <string>

#include "AMCache.h"
#include "AMCloudTestSupport.h"
#include "AMInstalledModel.h"
#include "AMLoginItem.h"
#include "AMSettings.h"
#include "ChildProcess.h"
#include "FilePermissions.h"
#include "KestoStyleTheme.h"
#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmQtPathUtils.h"
#include "VelmQtStringUtils.h"

namespace {

// Every write past this offset fails: smaller than anything the writers below write.
constexpr rlim_t kFileLimit = 8;

// A folder's files and their contents.
std::map<std::string, std::string> Snapshot(const QString& folder) {
  std::map<std::string, std::string> files;
  for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    files[info.fileName().toStdString()] = VelmTest::ReadFile(info.filePath().toStdString());
  }
  return files;
}

// A fresh folder below the test root.
QString Fresh(const std::string& name) {
  const QString path = QString::fromStdString(VelmTest::TestRoot() + "/whole-" + name);
  QDir(path).removeRecursively();
  EXPECT_TRUE(QDir().mkpath(path));
  return path;
}

// The JSON of an Installed.db with two records, not as the model writes it.
std::string TwoRecords() {
  QJsonArray installed;
  for (const char* name : {"Velm Quorvane", "Velm Sovenn"}) {
    installed.append(QJsonObject{{"name", name}, {"year", 2024}, {"version", 202400}, {"build", 11}, {"id", 7}});
  }
  return QJsonDocument(QJsonObject{{"version", 1}, {"installed", installed}}).toJson(QJsonDocument::Compact).toStdString();
}

struct WriterCase {
  const char* name;
  // Makes the file's old state; the file's path. In the test process.
  std::function<QString()> prepare;
  // Runs the writer over the file; true when it reported success.
  std::function<bool(const QString& path)> write;
  // What the log says of the failure.
  const char* said = "File too large";
  // Where writes start to fail.
  rlim_t limit = kFileLimit;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

// A settings store as Qt's own INI writes it, with a key that scripts/run added at its end.
QString PrepareSettings() {
  const QString name = QStringLiteral("AMWholeFilesSettings");
  QSettings native(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(AMSettings::kOrganizationName),
                   name);
  QFile::remove(native.fileName());
  native.setValue(QStringLiteral("DisplayName"), QStringLiteral("Zoë, as it was"));
  native.setValue(QStringLiteral("UserID"), 4711);
  native.setValue(QStringLiteral("Session"), QString(600, QLatin1Char('s')));
  native.sync();
  const QString path = native.fileName();
  VelmTest::WriteFile(path.toStdString(), VelmTest::ReadFile(path.toStdString()) + "AppMode=42\n");
  return path;
}

// A save of two values through the application's settings; true when the file holds them and
// every value it held.
bool WriteSettings(const QString& path) {
  AMSettings settings(QFileInfo(path).completeBaseName());
  if (settings.fileName() != path || settings.appMode() != 42) return false;
  settings.setUserID(settings.userID() + 1);
  settings.setChannel(QStringLiteral("beta"));
  settings.writeSettings();
  // The file as Qt's own INI reader reads it, from a copy: QSettings objects of one file
  // in a process share its unsaved values.
  static int copies = 0;
  const QString copy =
      QString::fromStdString(VelmTest::TestRoot()) + QStringLiteral("/settings-%1-%2.ini").arg(::getpid()).arg(++copies);
  if (!QFile::copy(path, copy)) return false;
  const QSettings check(copy, QSettings::IniFormat);
  return check.status() == QSettings::NoError && check.value(QStringLiteral("UserID")).toInt() == 4712 &&
         check.value(QStringLiteral("channel")).toString() == QStringLiteral("beta") &&
         check.value(QStringLiteral("DisplayName")).toString() == QStringLiteral("Zoë, as it was") &&
         check.value(QStringLiteral("Session")).toString() == QString(600, QLatin1Char('s')) &&
         check.value(QStringLiteral("AppMode")).toInt() == 42;
}

const WriterCase kWriters[] = {
    {"InstalledDb",
     [] {
       const QString folder = Fresh("installed");
       VelmTest::WriteFile((folder + "/Installed.db").toStdString(), TwoRecords());
       return folder + "/Installed.db";
     },
     [](const QString& path) {
       // An Uninstall: one record goes and the rest is saved.
       CoreRef<AMInstalledModel> model = CoreRef<AMInstalledModel>::Adopt(new AMInstalledModel());
       if (model->load(VelmQtPath(QFileInfo(path).absolutePath(), true)) != 0) return false;
       (void)model->remove(QStringLiteral("Velm Quorvane"), 2024);
       return model->save() == 0;
     }},
    {"CacheEntry",
     [] {
       const QString base = Fresh("cache");
       AMCache cache;
       EXPECT_EQ(cache.initialize(VelmQtPath(base, true)), 0);
       VelmTest::WriteFile((base + "/Cache/icon.png").toStdString(), "the icon as it was stored");
       return base + "/Cache/icon.png";
     },
     [](const QString& path) {
       AMCache cache;
       const QString base = QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
       return cache.initialize(VelmQtPath(base, true)) == 0 && cache.save("icon.png", QByteArray(4096, 'n')) == 0;
     }},
    {"LoginItem",
     [] {
       const QString path = AMLoginItemPath(QStringLiteral("com.velm.WholeFilesHelper"));
       QDir().mkpath(QFileInfo(path).absolutePath());
       VelmTest::WriteFile(path.toStdString(), AMLoginItemEntry(QStringLiteral("/opt/old/program")).toStdString());
       return path;
     },
     [](const QString&) {
       return AMLoginItemSetEnabled(QStringLiteral("com.velm.WholeFilesHelper"), QStringLiteral("/opt/new/program"), true);
     }},
    {"Theme",
     [] {
       const QString folder = Fresh("theme");
       VelmTest::WriteFile((folder + "/theme.json").toStdString(), "{\"color_palette\": [\"as it was\"]}\n");
       return folder + "/theme.json";
     },
     [](const QString& path) {
       KestoStyleTheme theme;
       return theme.saveConfigImpl(path);
     }},
    {"VolumeMarker",
     [] {
       const QString folder = Fresh("volume");
       VelmTest::WriteFile((folder + "/other").toStdString(), "beside the marker");
       return folder + "/.kalvoren";
     },
     [](const QString& path) {
       unsigned id = 0;
       (void)VelmQtPathUtils::makeVolumeIDFromFile(QFileInfo(path).absolutePath(), id);
       return QFileInfo::exists(path);  // the marker is written only when it can be, whole
     }},
    // QSettings' own lock file cannot be written: the save fails before any text is made, and
    // the settings say so with the system's reason.
    {"Settings", PrepareSettings, WriteSettings, "it is left as it was. File too large"},
    // The lock file fits and the text (it holds a 600-byte session) does not: Qt's own save
    // file would put the first 512 bytes in place and report success.
    {"SettingsText", PrepareSettings, WriteSettings, "File too large", 512},
};

// A table of cases over the application's writers.
template <class Case>
class WritersTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { AMCloudTest::App(); }
};

using AMWholeFiles = WritersTest<WriterCase>;

TEST_P(AMWholeFiles, AFailedWriteLeavesTheFileWholeAndSaysWhy) {
  const WriterCase& c = GetParam();
  const QString path = c.prepare();
  const QString folder = QFileInfo(path).absolutePath();
  const auto before = Snapshot(folder);

  // The child writes under the limit and reports: 0 the writer failed and the log names
  // the file and the reason, 1 the writer reported success, 2 no log line.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LogCapture log;
    const rlimit limit{c.limit, c.limit};
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    if (c.write(path)) ::_exit(1);
    const std::string all = log.All();
    ::_exit(all.find(c.said) != std::string::npos ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write reported success, 2: the failure was not logged";
  EXPECT_EQ(Snapshot(folder), before) << "the file changed, or something was left beside it";

  // Without the limit the same write replaces the file, and leaves nothing beside it.
  EXPECT_TRUE(c.write(path));
  const auto after = Snapshot(folder);
  const std::string name = QFileInfo(path).fileName().toStdString();
  ASSERT_EQ(after.count(name), 1u);
  EXPECT_NE(before.count(name) ? before.at(name) : std::string(), after.at(name));
  EXPECT_EQ(after.size(), before.size() + (before.count(name) ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(Writers, AMWholeFiles, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

// A path a writer cannot use is answered at once, with the reason logged, and the old file
// stays as it was: an installer named by a long download address (a 250-byte name is written
// under a shorter temporary name; a 256-byte one is refused), Installed.db in a folder that
// cannot be searched. In a child without the capabilities that bypass file modes; a child
// that does not answer is a hang.
struct UnusablePathCase {
  const char* name;
  // Makes the file's old state; the file's path.
  std::function<QString()> prepare;
  // Readies the writer over the file (with the folder still open); the write, true on success.
  std::function<std::function<bool()>(const QString& path)> ready;
  const char* said;   // what the log says; null when the write succeeds
  mode_t folderMode;  // the folder's mode during the write
};

void PrintTo(const UnusablePathCase& c, std::ostream* os) { *os << c.name; }

QString CacheEntry(qsizetype length) {
  const QString base = Fresh("cache-name");
  AMCache cache;
  EXPECT_EQ(cache.initialize(VelmQtPath(base, true)), 0);
  const QString path = base + "/Cache/" + QString(length, QLatin1Char('n'));
  if (length <= 255) VelmTest::WriteFile(path.toStdString(), "the installer as it was stored");
  return path;
}

std::function<bool()> CacheSave(const QString& path) {
  return [path] {
    AMCache cache;
    const QString base = QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
    return cache.initialize(VelmQtPath(base, true)) == 0 &&
           cache.save(QFileInfo(path).fileName(), QByteArray(4096, 'n')) == 0;
  };
}

const UnusablePathCase kUnusablePaths[] = {
    {"LongCacheName", [] { return CacheEntry(250); }, CacheSave, nullptr, 0700},
    {"CacheNameTooLong", [] { return CacheEntry(256); }, CacheSave, "File name too long", 0700},
    {"InstalledDbUnsearchable",
     [] {
       const QString folder = Fresh("installed-locked");
       VelmTest::WriteFile((folder + "/Installed.db").toStdString(), TwoRecords());
       return folder + "/Installed.db";
     },
     [](const QString& path) -> std::function<bool()> {
       CoreRef<AMInstalledModel> model = CoreRef<AMInstalledModel>::Adopt(new AMInstalledModel());
       if (model->load(VelmQtPath(QFileInfo(path).absolutePath(), true)) != 0) return [] { return false; };
       (void)model->remove(QStringLiteral("Velm Quorvane"), 2024);
       return [model] { return model->save() == 0; };
     },
     "Permission denied", 0600},
};

using AMWholeFilesPaths = WritersTest<UnusablePathCase>;

TEST_P(AMWholeFilesPaths, APathTheWriterCannotUseIsAnsweredAtOnce) {
  const UnusablePathCase& c = GetParam();
  const QString path = c.prepare();
  const QString folder = QFileInfo(path).absolutePath();
  const auto before = Snapshot(folder);
  const QByteArray folderName = QFile::encodeName(folder);

  // The child reports: 0 as expected, 1 the write's answer was not the expected one, 2 the
  // failure's reason was not logged.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LogCapture log;
    const std::function<bool()> write = c.ready(path);
    if (::chmod(folderName.constData(), c.folderMode) != 0) ::_exit(3);
    bool wrote = false;
    {
      VelmTest::FilePermissionsApply permissions;
      wrote = write();
    }
    if (wrote != (c.said == nullptr)) ::_exit(1);
    ::_exit(c.said == nullptr || log.All().find(c.said) != std::string::npos ? 0 : 2);
  }
  int status = 0;
  // A generous bound: the answer takes milliseconds; the fault was a loop without end.
  const bool answered = VelmTest::WaitForChild(child, 5000, &status);
  ::chmod(folderName.constData(), 0700);
  ASSERT_TRUE(answered) << "the writer did not answer";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write's answer, 2: the failure was not logged";
  const auto after = Snapshot(folder);
  if (c.said != nullptr) {
    EXPECT_EQ(after, before) << "the file changed, or something was left beside it";
  } else {
    ASSERT_EQ(after.size(), before.size()) << "something was left beside the file";
    EXPECT_EQ(after.at(QFileInfo(path).fileName().toStdString()), std::string(4096, 'n'));
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, AMWholeFilesPaths, ::testing::ValuesIn(kUnusablePaths),
                         [](const ::testing::TestParamInfo<UnusablePathCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
