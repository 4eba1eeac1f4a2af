/*
 * Tests AMSettings, a per-name settings store kept in Qt's native-format, user-scope QSettings
 * under AMSettings::kOrganizationName. Most tests build AMSettings on a fresh store name, change
 * values through its setters and call writeSettings. They then read the values back through a
 * second AMSettings, or inspect the file through RawStore, a plain QSettings on the same store.
 * Other tests seed the file first, raw or as hand-written text, and check what AMSettings reads
 * from it: defaults, conversion of mistyped values, the language fallback, a session it did not
 * write. The last test sets values from two threads before a single writeSettings.
 */
#include "AMSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUuid>

#include <atomic>
#include <functional>
#include <thread>

#include "TestRoot.h"
#include "VelmCore/VelmProduct.h"
#include "VelmQtLocale.h"
#include "VelmQtSysInfo.h"

namespace {

// Each test gets a store of its own name, so tests never see each other's values.
QString FreshStoreName() {
  // fetch_add returns the value before the increment, so the first call gives AMSettingsTest0 and
  // the next AMSettingsTest1; being atomic, the names stay distinct even if called from several
  // threads.
  static std::atomic<int> counter{0};
  return QStringLiteral("AMSettingsTest%1").arg(counter.fetch_add(1));
}

// The store as QSettings itself reads it back from the file.
QSettings RawStore(const QString& name) {
  // Uses the same format, scope, organization and application name as the store, so it opens the
  // same file; the first test expects that file at $XDG_CONFIG_HOME/velm.com/<name>.conf.
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(AMSettings::kOrganizationName),
                   name);
}

// The ten languages the fresh-store test counts as translated; the resource tests count the same
// number of non-English entries in the application's language table.
constexpr QLocale::Language kTranslated[] = {QLocale::German,   QLocale::Spanish, QLocale::French,  QLocale::Italian,
                                             QLocale::Japanese, QLocale::Korean,  QLocale::Dutch,   QLocale::Russian,
                                             QLocale::Portuguese, QLocale::Chinese};

// A linear scan; English is not in the list, so it yields false for English as well as for, say,
// Swedish.
bool IsTranslated(QLocale::Language language) {
  for (const QLocale::Language candidate : kTranslated) {
    if (candidate == language) return true;
  }
  return false;
}

TEST(AMSettings, StoreIsAnIniFileUnderTheUserConfigFolder) {
  const QString name = FreshStoreName();
  AMSettings settings(name);
  // A value is set and written so that the file exists on disk for the checks below.
  settings.setSession(QStringLiteral("abc"));
  settings.writeSettings();
  const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  EXPECT_EQ(settings.fileName(), configHome + QStringLiteral("/velm.com/") + name + QStringLiteral(".conf"));
  // The harness is expected to point XDG_CONFIG_HOME inside the test root, so no test writes to
  // the real user configuration.
  EXPECT_TRUE(settings.fileName().startsWith(QString::fromStdString(VelmTest::TestRoot())));
  ASSERT_TRUE(QFileInfo::exists(settings.fileName()));
  // Written whole: of the files named after the store, only the store itself is left (the
  // folder is shared with the other stores of the process).
  const QStringList entries =
      QFileInfo(settings.fileName()).dir().entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
  // A lock or temporary file left beside the store, such as one named <name>.conf.<something>,
  // would make this list longer than one entry.
  EXPECT_EQ(entries, QStringList{name + QStringLiteral(".conf")});
}

// The file stays as Qt's own INI writes it: a store that QSettings wrote and scripts/run added
// a line to, then changed through the settings, holds the bytes QSettings itself would have
// made of the same change.
TEST(AMSettings, TheFileIsTheIniQtWrites) {
  // Both stores are seeded alike; ours is then changed through AMSettings and theirs through
  // QSettings, and the two files must come out byte for byte equal.
  const QString ours = FreshStoreName();
  const QString theirs = FreshStoreName();
  for (const QString& name : {ours, theirs}) {
    QSettings raw = RawStore(name);
    raw.setValue(QStringLiteral("UserID"), 7);
    // Quotes, comma, semicolon, hash, equals sign and a non-ASCII letter all need escaping in INI,
    // so the comparison covers Qt's quoting rules.
    raw.setValue(QStringLiteral("DisplayName"), QStringLiteral("Zoë \"Q\", ; # = x"));
    // A key with a slash goes into its own [CrashReport] section, which gives the hand edit below
    // a header to find.
    raw.setValue(QStringLiteral("CrashReport/ServerURL"), QStringLiteral("https://127.0.0.1/telemetry"));
    raw.setValue(QStringLiteral("channel"), QStringLiteral("beta"));
    raw.setValue(QStringLiteral("Debug"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    raw.sync();
    // scripts/run adds a key at the end of its section.
    std::string text = VelmTest::ReadFile(raw.fileName().toStdString());
    // The insert lands at the line break that precedes the [CrashReport] header, putting
    // AppMode=42 among the keys of the section before it; the ASSERT stops the test if the header
    // is missing.
    const size_t next = text.find("\n[CrashReport]");
    ASSERT_NE(next, std::string::npos) << text;
    VelmTest::WriteFile(raw.fileName().toStdString(), text.insert(next, "AppMode=42\n"));
  }
  QString file;
  {
    AMSettings settings(ours);
    // The hand-added line is read as the int 42, showing AMSettings reads keys that QSettings did
    // not write.
    EXPECT_EQ(settings.appMode(), 42);
    settings.setDisplayName(QStringLiteral("Ann"));
    settings.setAcceptedEULA(true);
    // An empty ServiceURL is mirrored by an empty setValue on the other store, so the file keeps
    // the key with an empty value rather than dropping it.
    settings.setServiceURL(QString());
    settings.writeSettings();
    // The name is taken inside the block; the AMSettings is destroyed before the file is read
    // below.
    file = settings.fileName();
  }
  {
    // The other store gets the same three changes straight through QSettings; its hand-added
    // AppMode line is carried along as an ordinary key.
    QSettings raw = RawStore(theirs);
    raw.setValue(QStringLiteral("DisplayName"), QStringLiteral("Ann"));
    raw.setValue(QStringLiteral("AcceptedEULA"), true);
    raw.setValue(QStringLiteral("ServiceURL"), QString());
    raw.sync();
    const std::string expected = VelmTest::ReadFile(raw.fileName().toStdString());
    // Equal bytes mean the same key order, escaping and section layout, including the AppMode line
    // the script added.
    EXPECT_EQ(VelmTest::ReadFile(file.toStdString()), expected);
    // Guards against the comparison passing between two files that both lack the [General]
    // section.
    EXPECT_NE(expected.find("[General]\n"), std::string::npos) << expected;
  }
}

// A line that is no setting is passed over as Qt's own INI does: the values around it are read,
// and a save keeps them.
TEST(AMSettings, AStrayLineLeavesTheOtherValuesReadAndSaved) {
  const QString name = FreshStoreName();
  // Only the path is taken from QSettings; the temporary holds no values to write back.
  const std::string file = RawStore(name).fileName().toStdString();
  // The folder has to exist before the hand-written file can be put there, since no QSettings has
  // written to it yet.
  QDir().mkpath(QFileInfo(QString::fromStdString(file)).absolutePath());
  // The middle line has no '=', so it is no key; the lines before and after it are.
  VelmTest::WriteFile(file, "[General]\nUserID=5\nnot a setting\nchannel=beta\n");
  {
    AMSettings settings(name);
    EXPECT_EQ(settings.userID(), 5);
    EXPECT_EQ(settings.channel(), QStringLiteral("beta"));
    // A change is needed before writeSettings writes the file again.
    settings.setAppMode(42);
    settings.writeSettings();
  }
  // The stray line is gone, and the keys come back in sorted order (AppMode, UserID, then the
  // lower-case channel), not in the order they were read.
  EXPECT_EQ(VelmTest::ReadFile(file), "[General]\nAppMode=42\nUserID=5\nchannel=beta\n");
}

TEST(AMSettings, SharedInstanceUsesTheManagersPreferenceName) {
  // Looks up the product record by its ID; the test stops if there is none.
  __VelmProduct* product = VelmProductGetProductByID(VelmProductIDType::kVelmProductAppManager, nullptr);
  ASSERT_NE(product, nullptr);
  // 0 is the success result of initialize.
  EXPECT_EQ(AMSettings::initialize(product), 0);
  AMSettings* shared = AMSettings::sharedInstance();
  ASSERT_NE(shared, nullptr);
  // The shared store's name comes from the product, unlike the per-test names used elsewhere.
  EXPECT_TRUE(shared->fileName().endsWith(QStringLiteral("/velm.com/VelmApplicationManager.conf")))
      << shared->fileName().toStdString();
  // A second initialize also returns 0 and keeps the instance already made, so earlier holders of
  // the pointer stay valid.
  EXPECT_EQ(AMSettings::initialize(product), 0);
  EXPECT_EQ(AMSettings::sharedInstance(), shared);
}

TEST(AMSettings, FreshStoreReadsTypeDefaults) {
  AMSettings settings(FreshStoreName());
  // 2 can be read as a default but cannot be set; see the privacy-state test below.
  EXPECT_EQ(settings.analyticsPrivacyState(), 2);  // ask before anything is sent
  EXPECT_EQ(settings.serviceURL(), QString());
  EXPECT_EQ(settings.crashReportUserName(), QString());
  EXPECT_EQ(settings.crashReportUserEmail(), QString());
  EXPECT_EQ(settings.session(), QString());
  EXPECT_EQ(settings.appMode(), 0);
  EXPECT_EQ(settings.logging(), 0);
  EXPECT_EQ(settings.debug(), 0);
  EXPECT_EQ(settings.displayName(), QString());
  EXPECT_EQ(settings.userID(), 0);
  EXPECT_FALSE(settings.acceptedEULA());
  EXPECT_EQ(settings.channel(), QString());
  // Analytics defaults to on in a release build and off in a debug build.
  EXPECT_EQ(settings.analyticsEnabled(), !VelmQtSysInfo::isDebugBuild());
}

// Every key round-trips through the file under its exact name.
TEST(AMSettings, ValuesSurviveUnderTheirKeys) {
  // One round trip: the key it must leave in the file, how to write and read the value through
  // AMSettings, and the value expected back.
  struct Case {
    const char* key;
    std::function<void(AMSettings&)> write;
    std::function<QVariant(AMSettings&)> read;
    QVariant value;
  };
  // Session appears twice, so an empty session must also round-trip and still leave exactly the
  // one key.
  const Case cases[] = {
      {"Session", [](AMSettings& s) { s.setSession(QStringLiteral("tok-1")); },
       [](AMSettings& s) { return QVariant(s.session()); }, QStringLiteral("tok-1")},
      {"Session", [](AMSettings& s) { s.setSession(QString()); },
       [](AMSettings& s) { return QVariant(s.session()); }, QString()},
      {"AppMode", [](AMSettings& s) { s.setAppMode(99); }, [](AMSettings& s) { return QVariant(s.appMode()); }, 99},
      {"Logging", [](AMSettings& s) { s.setLogging(3); }, [](AMSettings& s) { return QVariant(s.logging()); }, 3},
      {"Debug", [](AMSettings& s) { s.setDebug(1); }, [](AMSettings& s) { return QVariant(s.debug()); }, 1},
      {"DisplayName", [](AMSettings& s) { s.setDisplayName(QStringLiteral("Zoë")); },
       [](AMSettings& s) { return QVariant(s.displayName()); }, QStringLiteral("Zoë")},
      {"UserID", [](AMSettings& s) { s.setUserID(4711); }, [](AMSettings& s) { return QVariant(s.userID()); }, 4711},
      {"AcceptedEULA", [](AMSettings& s) { s.setAcceptedEULA(true); },
       [](AMSettings& s) { return QVariant(s.acceptedEULA()); }, true},
      {"channel", [](AMSettings& s) { s.setChannel(QStringLiteral("beta")); },
       [](AMSettings& s) { return QVariant(s.channel()); }, QStringLiteral("beta")},
      {"ServiceURL", [](AMSettings& s) { s.setServiceURL(QStringLiteral("https://cloud.example.com/api")); },
       [](AMSettings& s) { return QVariant(s.serviceURL()); }, QStringLiteral("https://cloud.example.com/api")},
      {"CrashReportUserName", [](AMSettings& s) { s.setCrashReportUserName(QStringLiteral("Ann")); },
       [](AMSettings& s) { return QVariant(s.crashReportUserName()); }, QStringLiteral("Ann")},
      {"CrashReportUserEmail", [](AMSettings& s) { s.setCrashReportUserEmail(QStringLiteral("ann@example.com")); },
       [](AMSettings& s) { return QVariant(s.crashReportUserEmail()); }, QStringLiteral("ann@example.com")},
      {"AnalyticsPrivacyState", [](AMSettings& s) { s.setAnalyticsPrivacyState(1); },
       [](AMSettings& s) { return QVariant(s.analyticsPrivacyState()); }, 1},
      {"Language", [](AMSettings& s) { s.setLanguage(QLocale::French, false); },
       [](AMSettings& s) { return QVariant(static_cast<int>(s.language())); }, static_cast<int>(QLocale::French)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // A fresh store per case, so allKeys below can demand a single key.
    const QString name = FreshStoreName();
    {
      // The writer is destroyed before the reader opens the store, so the reader sees only what
      // reached the file.
      AMSettings writer(name);
      c.write(writer);
      writer.writeSettings();
    }
    AMSettings reader(name);
    // Language is compared as an int because the read side casts the enum; every other value is
    // compared as a QVariant of its own type.
    EXPECT_EQ(c.read(reader), c.value);
    QSettings raw = RawStore(name);
    // Exactly one key under its exact spelling, case included ("channel" is lower-case), so
    // nothing else is written: no defaults and no analytics UUID.
    EXPECT_EQ(raw.allKeys(), QStringList{QString::fromLatin1(c.key)});
  }
  // The control for the check above: a name nothing was written to has no keys at all.
  QSettings raw = RawStore(FreshStoreName());
  EXPECT_TRUE(raw.allKeys().isEmpty());
}

TEST(AMSettings, LanguageIsStoredByItsEnglishName) {
  const QString name = FreshStoreName();
  AMSettings settings(name);
  settings.setLanguage(QLocale::Japanese, false);
  settings.writeSettings();
  // The stored value is the language's English name, not its enum number.
  EXPECT_EQ(RawStore(name).value(QStringLiteral("Language")).toString(), QStringLiteral("Japanese"));
  EXPECT_EQ(settings.language(), QLocale::Japanese);
}

TEST(AMSettings, FreshStoreLanguageIsThePreferredOneWhenTranslated) {
  AMSettings settings(FreshStoreName());
  const QLocale::Language preferred = VelmQtLocale::preferredLanguage();
  // For example, a preferred German gives German, while a preferred Swedish or English gives
  // English.
  EXPECT_EQ(settings.language(), IsTranslated(preferred) ? preferred : QLocale::English);
}

TEST(AMSettings, UntranslatedStoredLanguageGivesTheRunLanguage) {
  struct Case {
    const char* stored;
    QLocale::Language run;  // AnyLanguage: none set
    QLocale::Language expected;
  };
  // The order followed: a stored translated non-English language (Dutch, Chinese) wins; failing
  // that the run language (German, Korean); failing that English. A stored "English", an
  // untranslated "Swedish" and the unknown "Nonsense" all count as having no stored language.
  const Case cases[] = {
      {"English", QLocale::German, QLocale::German},
      {"Swedish", QLocale::Korean, QLocale::Korean},
      {"Swedish", QLocale::AnyLanguage, QLocale::English},
      {"English", QLocale::AnyLanguage, QLocale::English},
      {"Nonsense", QLocale::English, QLocale::English},
      {"Dutch", QLocale::German, QLocale::Dutch},
      {"Chinese", QLocale::English, QLocale::Chinese},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const QString name = FreshStoreName();
    // The temporary QSettings is destroyed at the end of this statement and writes its value then,
    // before AMSettings opens the store on the next line.
    RawStore(name).setValue(QStringLiteral("Language"), QString::fromLatin1(c.stored));
    AMSettings settings(name);
    // AnyLanguage marks the cases with no run language set; setLanguage with true sets the run
    // language.
    if (c.run != QLocale::AnyLanguage) settings.setLanguage(c.run, true);
    EXPECT_EQ(settings.language(), c.expected);
  }
}

TEST(AMSettings, RunLanguageIsNeverStored) {
  const QString name = FreshStoreName();
  AMSettings settings(name);
  settings.setLanguage(QLocale::German, true);
  settings.writeSettings();
  // A run language set with true stays in memory and never reaches the file.
  EXPECT_FALSE(RawStore(name).contains(QStringLiteral("Language")));
  // Storing a language leaves the run language as it is.
  settings.setLanguage(QLocale::English, false);
  // German is still returned, since a stored English does not outrank the run language.
  EXPECT_EQ(settings.language(), QLocale::German);
}

TEST(AMSettings, AnalyticsUUIDIsMadeOnceAndKept) {
  const QString name = FreshStoreName();
  QString first;
  {
    AMSettings settings(name);
    // The first call creates the UUID.
    first = settings.analyticsUUID();
    // 36 characters: 32 hex digits and 4 hyphens, without the braces QUuid puts around its default
    // form.
    EXPECT_EQ(first.size(), 36);
    EXPECT_FALSE(first.startsWith(QLatin1Char('{')));
    EXPECT_FALSE(QUuid::fromString(first).isNull());
    // A second call returns the same value instead of making a new one.
    EXPECT_EQ(settings.analyticsUUID(), first);
    settings.writeSettings();
  }
  AMSettings again(name);
  EXPECT_EQ(again.analyticsUUID(), first);
  // The UUID is kept under the key AnalyticsUUIDV2 and read back from there by a new instance.
  EXPECT_EQ(RawStore(name).value(QStringLiteral("AnalyticsUUIDV2")).toString(), first);
  // Another store makes a UUID of its own.
  EXPECT_NE(AMSettings(FreshStoreName()).analyticsUUID(), first);
}

TEST(AMSettings, PrivacyStateAcceptsOnlyParticipateOrDeclined) {
  AMSettings settings(FreshStoreName());
  settings.setAnalyticsPrivacyState(1);
  // Both 2 and -1 are ignored here, so the state stays at the 1 set just before.
  settings.setAnalyticsPrivacyState(2);
  settings.setAnalyticsPrivacyState(-1);
  EXPECT_EQ(settings.analyticsPrivacyState(), 1);
  // 0 is the other value the setter accepts, so only 0 and 1 can be set; 2 exists only as the
  // default.
  settings.setAnalyticsPrivacyState(0);
  EXPECT_EQ(settings.analyticsPrivacyState(), 0);
}

TEST(AMSettings, ValuesOfTheWrongTypeConvertByVariantRules) {
  struct Case {
    const char* stored;
    int appMode;
  };
  // A string that parses gives its number; "c" and the empty string fail to convert and give 0.
  const Case cases[] = {{"99", 99}, {"42", 42}, {"c", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const QString name = FreshStoreName();
    // The value is written as a string, not an int, and the temporary writes it to the file before
    // AMSettings reads.
    RawStore(name).setValue(QStringLiteral("AppMode"), QString::fromLatin1(c.stored));
    EXPECT_EQ(AMSettings(name).appMode(), c.appMode);
  }
}

TEST(AMSettings, SessionNeverReachesTheFileInTheClear) {
  const QString name = FreshStoreName();
  const QString token = QStringLiteral("session-token-0123456789abcdef");
  AMSettings settings(name);
  settings.setSession(token);
  settings.writeSettings();
  QFile file(settings.fileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray contents = file.readAll();
  // The key itself is in the file, so the value was written under it.
  EXPECT_TRUE(contents.contains("Session="));
  EXPECT_FALSE(contents.contains(token.toUtf8()));
  // The token is found neither as plain bytes nor as plain base64, yet a new instance reads the
  // exact token back.
  EXPECT_FALSE(contents.contains(token.toUtf8().toBase64()));
  EXPECT_EQ(AMSettings(name).session(), token);
}

TEST(AMSettings, SessionThatDoesNotOpenReadsAsNone) {
  // None of these is a value AMSettings wrote itself, including "AAAA", which is valid base64;
  // each reads back as an empty session.
  const char* const stored[] = {"plain-token", "AAAA", "not base64 !"};
  for (const char* value : stored) {
    SCOPED_TRACE(value);
    const QString name = FreshStoreName();
    RawStore(name).setValue(QStringLiteral("Session"), QString::fromLatin1(value));
    EXPECT_EQ(AMSettings(name).session(), QString());
  }
}


// The sign-in job stores its values on a pool thread while the GUI thread reads the same
// settings: each side sees the other's values at once, and the file gets them.
TEST(AMSettings, ValuesWrittenOnAnotherThreadAreSeenAtOnceAndReachTheFile) {
  const QString name = FreshStoreName();
  AMSettings settings(name);
  // Set before the thread starts; starting a thread orders this write before the thread's first
  // read.
  settings.setDisplayName(QStringLiteral("gui"));
  constexpr int kRounds = 200;
  std::atomic<int> written{0};
  std::thread writer([&] {
    EXPECT_EQ(settings.displayName(), QStringLiteral("gui"));
    for (int i = 0; i < kRounds; ++i) {
      settings.setChannel(QStringLiteral("channel-%1").arg(i));
      settings.setUserID(i);
      // Stored only after both setters of round i return, so a done of n means rounds 0 to n-1 are
      // finished.
      written.store(i + 1);
    }
  });
  int seen = 0;
  while (seen < kRounds) {
    const int done = written.load();
    // Spins until the writer has finished its first round.
    if (done == 0) {
      std::this_thread::yield();
      continue;
    }
    // Whatever the writer has finished is there; nothing is ever half a value.
    EXPECT_GE(settings.userID(), done - 1);
    EXPECT_TRUE(settings.channel().startsWith(QStringLiteral("channel-")));
    // The GUI side writes to the same settings object while the writer thread is still setting
    // other keys.
    settings.setDisplayName(QStringLiteral("gui-%1").arg(done));
    // The loop ends once the reader has seen all 200 rounds complete.
    seen = done;
  }
  writer.join();
  // The last round is 199, so the channel is channel-199.
  EXPECT_EQ(settings.channel(), QStringLiteral("channel-%1").arg(kRounds - 1));
  // A single writeSettings after the join takes values set from both threads into the file.
  settings.writeSettings();
  QSettings raw = RawStore(name);
  EXPECT_EQ(raw.value(QStringLiteral("channel")).toString(), QStringLiteral("channel-%1").arg(kRounds - 1));
  EXPECT_EQ(raw.value(QStringLiteral("UserID")).toInt(), kRounds - 1);
  // The display name is the last value set on this thread, for example gui-200.
  EXPECT_EQ(raw.value(QStringLiteral("DisplayName")).toString(), settings.displayName());
}

}  // namespace
