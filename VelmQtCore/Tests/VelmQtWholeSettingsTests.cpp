#include "VelmQtWholeSettings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <atomic>
#include <functional>

#include "FilePermissions.h"
#include "QtTestApp.h"
#include "TestRoot.h"

namespace {

// A path no other test uses, for the format and for Qt's own INI.
QString FreshPath(const char* what) {
  static std::atomic<int> counter{0};
  return QString::fromStdString(VelmTest::TestRoot()) +
         QStringLiteral("/whole-settings/%1-%2.conf").arg(QLatin1String(what)).arg(counter.fetch_add(1));
}

struct KeysCase {
  const char* name;
  std::function<void(QSettings&)> set;
};

void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

// Root keys beside every case's groups.
void RootKeys(QSettings& settings) {
  settings.setValue(QStringLiteral("UserID"), 4711);
  settings.setValue(QStringLiteral("DisplayName"), QStringLiteral("Zoë \"Q\", ; # = x"));
}

const KeysCase kKeys[] = {
    {"LowerCaseGroup", [](QSettings& s) { s.setValue(QStringLiteral("network/host"), QStringLiteral("127.0.0.1")); }},
    {"LowerCaseArray",
     [](QSettings& s) {
       s.beginWriteArray(QStringLiteral("recent"));
       for (int i = 0; i < 3; ++i) {
         s.setArrayIndex(i);
         s.setValue(QStringLiteral("path"), QStringLiteral("/photos/%1.jpg").arg(i));
       }
       s.endArray();
     }},
    {"GroupsFromZ", [](QSettings& s) { s.setValue(QStringLiteral("Zoom/level"), 2.5); }},
    {"UnderscoreGroup", [](QSettings& s) { s.setValue(QStringLiteral("_private/flag"), true); }},
    {"NonAsciiGroups",
     [](QSettings& s) {
       s.setValue(QStringLiteral("Größe/wert"), 3);
       s.setValue(QStringLiteral("日本/値"), QStringList{QStringLiteral("一"), QStringLiteral("二")});
     }},
    {"NestedGroups",
     [](QSettings& s) {
       s.setValue(QStringLiteral("outer/inner/deepest/key"), QByteArray("\0\1bytes", 7));
       s.setValue(QStringLiteral("outer/value"), QStringList{});
     }},
    {"AllAtOnce",
     [](QSettings& s) {
       s.setValue(QStringLiteral("CrashReport/ServerURL"), QStringLiteral("https://127.0.0.1/telemetry"));
       s.setValue(QStringLiteral("zeta/one"), 1);
       s.setValue(QStringLiteral("_a/two"), QStringLiteral("@two"));
       s.setValue(QStringLiteral("Ärger/drei"), QString());
       s.setValue(QStringLiteral("General/four"), 4);
     }},
};

class VelmQtWholeSettingsKeys : public ::testing::TestWithParam<KeysCase> {
 protected:
  void SetUp() override { VelmQtTest::App(); }
};

// Whatever groups sort where, the format saves them, and its file holds the bytes Qt's own INI
// writes for the same values, read back as they were set.
TEST_P(VelmQtWholeSettingsKeys, AreSavedAsQtsOwnIniSavesThem) {
  const KeysCase& c = GetParam();
  const QString ours = FreshPath("ours");
  const QString theirs = FreshPath("theirs");
  {
    QSettings whole(ours, VelmQtWholeSettingsFormat());
    QSettings ini(theirs, QSettings::IniFormat);
    for (QSettings* settings : {&whole, &ini}) {
      RootKeys(*settings);
      c.set(*settings);
      settings->sync();
    }
    EXPECT_EQ(whole.status(), QSettings::NoError);
    ASSERT_EQ(ini.status(), QSettings::NoError);
  }
  const std::string expected = VelmTest::ReadFile(theirs.toStdString());
  EXPECT_EQ(VelmTest::ReadFile(ours.toStdString()), expected);

  // A second save, after a change, keeps the places as Qt does.
  for (const QString& path : {ours, theirs}) {
    QSettings settings(path, path == ours ? VelmQtWholeSettingsFormat() : QSettings::IniFormat);
    settings.setValue(QStringLiteral("UserID"), 4712);
    settings.setValue(QStringLiteral("later/added"), QStringLiteral("at the end"));
    settings.sync();
    EXPECT_EQ(settings.status(), QSettings::NoError);
  }
  EXPECT_EQ(VelmTest::ReadFile(ours.toStdString()), VelmTest::ReadFile(theirs.toStdString()));
  EXPECT_NE(VelmTest::ReadFile(ours.toStdString()), expected);
}

INSTANTIATE_TEST_SUITE_P(Groups, VelmQtWholeSettingsKeys, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

// A file edited by hand with keys that have an empty part (Qt's INI reader keeps them as
// written, and no QSettings call reaches them): it saves as Qt's own INI saves it, every time,
// whether the change is a value set or a group removed.
TEST(VelmQtWholeSettings, HandEditedKeysWithAnEmptyPartSaveAsQtsOwnIniSavesThem) {
  VelmQtTest::App();
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"an empty section", "[General]\nUserID=1\n\n[]\nk=in empty\n"},
      {"a section of a slash", "[General]\nUserID=1\n\n[/]\nk=in slash\n"},
      {"a section with an empty part", "[General]\nUserID=1\n\n[a//b]\nc=3\n"},
      {"a key that starts with a slash", "[General]\nUserID=1\n/b=slash\n"},
      {"a key that ends with a slash", "[General]\nUserID=1\nb/=trail\n"},
      {"a key with an empty part", "[General]\nUserID=1\nb//c=double\n"},
      {"an empty key", "[General]\nUserID=1\n=1\n"},
      {"all of them", "[General]\nUserID=1\n=1\n/b=slash\nb/=trail\nb//c=double\n\n[]\nk=e\n\n[/]\nk=s\n\n"
                      "[a//b]\nc=3\n\n[a]\ngone=yes\n\n[b]\nkept=yes\n"},
  };
  struct Change {
    const char* name;
    std::function<void(QSettings&)> make;
    // Qt's INI and a format of one's own remove a group's keys with an empty part apart
    // (QSettings, not the writer): only the saves' success and the values are compared.
    bool sameBytes;
  };
  const Change changes[] = {
      {"a value set", [](QSettings& s) { s.setValue(QStringLiteral("UserID"), 7); }, true},
      {"a group removed",
       [](QSettings& s) {
         s.remove(QStringLiteral("a"));
         s.setValue(QStringLiteral("UserID"), 7);
       },
       false},
  };
  for (const Case& c : cases) {
    for (const auto& change : changes) {
      SCOPED_TRACE(std::string(c.name) + ", " + change.name);
      const QString ours = FreshPath("hand-ours");
      QDir().mkpath(QFileInfo(ours).absolutePath());
      VelmTest::WriteFile(ours.toStdString(), c.text);
      // Two saves in turn: the first must not block the next. Each is compared with Qt's own
      // INI saving the same file as it reads it then (a path of its own: Qt keeps what it read
      // of a file by name).
      for (int save = 0; save < 2; ++save) {
        const QString theirs = FreshPath("hand-theirs");
        VelmTest::WriteFile(theirs.toStdString(), VelmTest::ReadFile(ours.toStdString()));
        QSettings whole(ours, VelmQtWholeSettingsFormat());
        QSettings ini(theirs, QSettings::IniFormat);
        change.make(whole);
        change.make(ini);
        whole.setValue(QStringLiteral("Session"), save);
        ini.setValue(QStringLiteral("Session"), save);
        EXPECT_EQ(VelmQtWholeSettingsSync(whole), 0) << save;
        ini.sync();
        ASSERT_EQ(ini.status(), QSettings::NoError);
        if (change.sameBytes) {
          EXPECT_EQ(VelmTest::ReadFile(ours.toStdString()), VelmTest::ReadFile(theirs.toStdString())) << save;
        }
      }
      const QSettings read(ours, VelmQtWholeSettingsFormat());
      EXPECT_EQ(read.value(QStringLiteral("UserID")).toInt(), 7);
      EXPECT_EQ(read.value(QStringLiteral("Session")).toInt(), 1);
    }
  }
}

// Two processes saving to one file, each in groups of its own that sort after most names: every
// save succeeds, and the file ends with every value of both.
TEST(VelmQtWholeSettings, TwoProcessesSavingKeepEachOthersValues) {
  VelmQtTest::App();
  constexpr int kSaves = 40;
  const QString path = FreshPath("shared");
  const char* const groups[] = {"zulu", "_under"};
  pid_t children[2];
  for (int writer = 0; writer < 2; ++writer) {
    children[writer] = ::fork();
    ASSERT_GE(children[writer], 0);
    if (children[writer] == 0) {
      for (int i = 0; i < kSaves; ++i) {
        QSettings settings(path, VelmQtWholeSettingsFormat());
        settings.setValue(QStringLiteral("%1/key%2").arg(QLatin1String(groups[writer])).arg(i), i);
        settings.sync();
        if (settings.status() != QSettings::NoError) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const QSettings check(path, QSettings::IniFormat);
  EXPECT_EQ(check.allKeys().size(), 2 * kSaves);
  for (const char* group : groups) {
    for (int i = 0; i < kSaves; ++i) {
      EXPECT_EQ(check.value(QStringLiteral("%1/key%2").arg(QLatin1String(group)).arg(i)).toInt(), i) << group << i;
    }
  }
}

// A save removes the scratch file and its lock that a save killed while making its text left
// beside the file, and nothing else of the folder.
TEST(VelmQtWholeSettings, ASaveRemovesWhatAKilledSaveLeft) {
  VelmQtTest::App();
  const QString path = FreshPath("left");
  const QString folder = QFileInfo(path).absolutePath();
  const QString name = QFileInfo(path).fileName();
  {
    QSettings settings(path, VelmQtWholeSettingsFormat());
    settings.setValue(QStringLiteral("UserID"), 1);
  }
  const QStringList left = {QStringLiteral(".%1.0.Ab12Cd").arg(name), QStringLiteral(".%1.0.Ab12Cd.lock").arg(name),
                            QStringLiteral(".%1.17.zzZZ09").arg(name)};
  const QStringList kept = {QStringLiteral(".%1.notes").arg(name), QStringLiteral("%1.backup").arg(name),
                            QStringLiteral(".%1.0.Ab12Cd.old").arg(name)};
  for (const QString& file : left + kept) VelmTest::WriteFile((folder + QLatin1Char('/') + file).toStdString(), "x");
  QSettings settings(path, VelmQtWholeSettingsFormat());
  settings.setValue(QStringLiteral("UserID"), 2);
  EXPECT_EQ(VelmQtWholeSettingsSync(settings), 0);
  for (const QString& file : left) EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + file)) << file.toStdString();
  for (const QString& file : kept) EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + file)) << file.toStdString();
  EXPECT_EQ(QSettings(path, QSettings::IniFormat).value(QStringLiteral("UserID")).toInt(), 2);
}

struct SyncCase {
  const char* name;
  mode_t folderMode;
  rlim_t limit;  // 0: none
  int expected;
};

// A save that fails answers the system's reason, whether QSettings failed before it asked for
// the text (a read-only folder: its lock cannot be made) or the text could not be made whole
// (a full disk: a child under a file-size limit that the lock fits and the text does not);
// the file stays as it was. In a child, with the capabilities that bypass file modes dropped.
TEST(VelmQtWholeSettings, ASyncAnswersTheSystemsReason) {
  VelmQtTest::App();
  const SyncCase cases[] = {
      {"saved", 0700, 0, 0},
      {"a read-only folder", 0555, 0, EACCES},
      {"a full disk", 0700, 1024, EFBIG},
  };
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = FreshPath("sync");
    const QString folder = QFileInfo(path).absolutePath() + QStringLiteral("/sync-%1").arg(c.folderMode) +
                           QString::number(c.limit);
    const QString file = folder + QStringLiteral("/store.conf");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    {
      QSettings settings(file, VelmQtWholeSettingsFormat());
      settings.setValue(QStringLiteral("UserID"), 1);
    }
    const std::string before = VelmTest::ReadFile(file.toStdString());
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      VelmTest::FilePermissionsApply permissions;
      if (c.limit) {
        const rlimit limit{c.limit, c.limit};
        ::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(200);
      }
      QSettings settings(file, VelmQtWholeSettingsFormat());
      settings.setValue(QStringLiteral("UserID"), 2);
      settings.setValue(QStringLiteral("zulu/long"), QString(2000, QLatin1Char('z')));
      ::_exit(VelmQtWholeSettingsSync(settings));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.expected);
    if (c.expected != 0) {
      EXPECT_EQ(VelmTest::ReadFile(file.toStdString()), before);
    } else {
      EXPECT_NE(VelmTest::ReadFile(file.toStdString()), before);
    }
  }
}

}  // namespace
