/*
 * Tests the AMUtils helpers against real files, processes and a real event loop. These cover why a
 * folder cannot be written (forked children with their own mount namespace report back over a
 * pipe), asset and installer cache keys (fixed-length digests, checked against an independent
 * KeyOf), whole-file writer temporaries (how their names identify a writer and when the
 * stale-temporary sweep removes them), OS-version and system-requirement checks, bundle build
 * numbers and icons, and process-name condensing and lookup. The small helpers above the tests
 * build products, bundles and a fake os-release under the shared test root. OsVersion swaps the
 * system root only for its own lifetime.
 */
#include "AMUtils.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <iostream>
#include <string>

#include "AMCache.h"
#include "AMCloudTestSupport.h"
#include "AMProductModel.h"
#include "KestoMessageBox.h"
#include "TestRoot.h"
#include "VelmQtSysInfo.h"
#include "VelmQtWholeFile.h"
#include "VelmCore/VelmProcess.h"
#include "VelmCore/VelmUtilsGraphics.h"

namespace {

// Every file the tests create lives below this root.
QString Root() { return QString::fromStdString(VelmTest::TestRoot()); }

// Every product built here is named "Velm Test"; tests that need another name overwrite it
// afterwards.
VelmAppMgrAPI::t_Product Product(const QString& version, const QString& macUrl, const QString& winUrl) {
  VelmAppMgrAPI::t_Product product;
  product.name = QStringLiteral("Velm Test");
  product.version = version;
  product.downloads.macUrl = macUrl;
  product.downloads.winUrl = winUrl;
  return product;
}

// Makes the system report the given os-release VERSION_ID for its lifetime.
class OsVersion {
 public:
  // Writes an os-release under a root named after the version and points VelmQtSysInfo at that
  // root. The destructor puts the previous root back, so the change lasts only for the scope of
  // the object.
  explicit OsVersion(const QString& versionId) {
    const QString root = Root() + QStringLiteral("/os-") + versionId;
    VelmTest::WriteFile((root + QStringLiteral("/etc/os-release")).toStdString(),
                        "NAME=\"Test\"\nVERSION_ID=\"" + versionId.toStdString() + "\"\n");
    fSaved = VelmQtSysInfo::systemRoot();
    VelmQtSysInfo::setSystemRoot(root);
  }
  ~OsVersion() { VelmQtSysInfo::setSystemRoot(fSaved); }

 private:
  QString fSaved;
};

// A bundle folder with an Info.plist, optionally an icon.
QString MakeBundle(const QString& name, const std::string& infoPlistBody) {
  // The caller's body goes verbatim inside the plist's dict; an icon, when wanted, is added by the
  // caller.
  const QString bundle = Root() + QStringLiteral("/Bundles/") + name;
  VelmTest::WriteFile((bundle + QStringLiteral("/Contents/Info.plist")).toStdString(),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + infoPlistBody +
                          "</dict>\n</plist>\n");
  return bundle;
}

// Why a folder cannot be written, as the start-up box and a failed row say it. The read-only
// and full cases mount a small file system in a child process's own mount namespace (root
// only: skipped elsewhere); the child writes the answer to a pipe.
TEST(AMUtils, AFolderThatCannotBeWrittenIsSaidWithTheReason) {
  // The two non-mounting cases differ only in the folder asked about (chosen below). A folder that
  // does not exist yet but sits below a writable one counts as writable.
  struct Case {
    const char* name;
    bool mount;     // a small file system of its own
    bool readOnly;  // made read-only
    bool fill;      // filled first
    const char* expected;      // %1: the folder; "" when it can be written
  };
  const Case cases[] = {
      {"writable", false, false, false, ""},
      {"not made yet below a writable folder", false, false, false, ""},
      {"read-only file system", true, true, false, "The folder %1 cannot be written: its file system is read-only."},
      {"full disk", true, false, true, "The folder %1 cannot be written: its disk is full."},
  };
  // Wiping and recreating the base for each case removes what an earlier case left behind.
  const QString base = QString::fromStdString(VelmTest::TestRoot()) + "/write-problem";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(base).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(base));
    const QString folder = c.name == std::string("not made yet below a writable folder") ? base + "/not/yet" : base;
    // The child's mounts are invisible to the parent, so the child computes the answer and sends
    // it back through this pipe.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ends[0]);
      QByteArray answer;
      if (c.mount) {
        const QByteArray path = QFile::encodeName(base);
        // unshare gives the child its own mount namespace. Making / recursively private keeps the
        // 256 KiB tmpfs mounted over the base from propagating back to the parent. Any step
        // failing, as it does without root, makes the child answer "skip".
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=256k") != 0) {
          answer = "skip";
        } else if (c.fill) {
          // Writes 4 KiB blocks until a write or flush falls short, which leaves the small tmpfs
          // full.
          QFile filler(base + "/filler");
          if (filler.open(QIODevice::WriteOnly)) {
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
          }
        } else if (c.readOnly && ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
          answer = "skip";
        }
      }
      // The "=" prefix separates a real answer, even an empty one, from "skip"; the parent drops
      // it with mid(1).
      if (answer.isEmpty()) answer = "=" + AMUtils::folderWriteProblem(folder, false).toUtf8();
      // The exit status reports whether the whole answer went through. _exit ends the child
      // without running the parent's exit handlers or flushing its inherited stdio buffers.
      const bool sent = ::write(ends[1], answer.constData(), static_cast<size_t>(answer.size())) == answer.size();
      ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    QByteArray answer;
    char buffer[1024];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
    ::close(ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that failed to send, or died, fails here before its answer is judged.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (answer == "skip") {
      std::cout << "[ SKIPPED  ] " << c.name << ": no mount namespace (not root)\n";
      continue;
    }
    // The %1 in the expected text is replaced by the folder. An empty expectation becomes an empty
    // QString, matching the "can be written" answer.
    const QString expected = *c.expected ? QString::fromLatin1(c.expected).arg(folder) : QString();
    EXPECT_EQ(QString::fromUtf8(answer.mid(1)), expected);
  }
  // An empty folder path yields no problem text.
  EXPECT_EQ(AMUtils::folderWriteProblem(QString()), QString());
}

// MD5 gives 16 bytes, which is 24 base64 characters with two padding '=' signs. Unpadded, the key
// is 22 characters in the URL-safe alphabet, so it holds no '+', '/' or '='. The key is the same
// on every call and changes with letter case.
TEST(AMUtils, AssetKeyIsUrlSafeBase64OfMD5) {
  const QString url = QStringLiteral("https://example.com/icons/App Icon.png?x=1");
  const QByteArray key = AMUtils::createAssetKey(url);
  EXPECT_EQ(key.size(), 22);
  EXPECT_FALSE(key.contains('=') || key.contains('+') || key.contains('/'));
  const QByteArray md5 = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5);
  EXPECT_EQ(QByteArray::fromBase64(key, QByteArray::Base64UrlEncoding), md5);
  EXPECT_EQ(AMUtils::createAssetKey(url), key);
  EXPECT_NE(AMUtils::createAssetKey(url.toUpper()), key);
  // MD5 of the empty text, a known value.
  EXPECT_EQ(AMUtils::createAssetKey(QString()), QByteArray("1B2M2Y8AsgTpgAmY7PhCfg"));
}

// What an installer key is the digest of: each field with its length first.
QString KeyOf(const char* name, int year, const QString& version, const QString& url) {
  // Prefixing each field with its UTF-8 length keeps different splits of the same text apart. For
  // example, the identity "velm test\n2024" is 14 bytes and becomes "14:velm test\n2024". SHA-256
  // gives 32 bytes, which is 43 unpadded base64 characters; with "installer-" (10) the key is 53
  // characters.
  QByteArray fields;
  // The name is case-folded, so the identity part ignores letter case.
  for (const QString& field :
       {QString::fromUtf8(name).toCaseFolded() + QLatin1Char('\n') + QString::number(year), version, url}) {
    fields += QByteArray::number(field.toUtf8().size()) + ':' + field.toUtf8();
  }
  return "installer-" + QString::fromLatin1(QCryptographicHash::hash(fields, QCryptographicHash::Sha256)
                                                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The cases cover different hosts, the Windows URL chosen when mac is false, bare and
// directory-like URLs, and all-empty fields. Each still gives a 53-character key that the cache
// accepts.
TEST(AMUtils, InstallerKeyIsADigestOfIdentityVersionAndAddress) {
  struct Case {
    const char* version;
    const char* macUrl;
    const char* winUrl;
    bool mac;
  };
  const Case cases[] = {
      {"18.1.0.123", "https://cdn.example.com/a/b/Setup.dmg", "", true},
      {"18.1.0.123", "https://other.example.org/x/Setup.dmg", "", true},
      {"2.0", "https://x/Mac.zip", "https://x/win/Win.exe", false},
      {"3", "Plain.zip", "", true},
      {"1.2", "https://x/dir/", "", true},
      {"", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const VelmAppMgrAPI::t_Product product =
        Product(QString::fromLatin1(c.version), QString::fromLatin1(c.macUrl), QString::fromLatin1(c.winUrl));
    const int year = AMProductModel::getYearFromProduct(product);
    const QString key = AMUtils::createHashForInstaller(product, c.mac);
    // mac decides which download address goes into the digest.
    EXPECT_EQ(key, KeyOf("Velm Test", year, c.version, QString::fromLatin1(c.mac ? c.macUrl : c.winUrl)));
    EXPECT_EQ(key.size(), 53);
    EXPECT_TRUE(AMCache::isValidKey(key));
  }
}

// Two entries share a cache entry (and its unpack folder) only when their product, version
// and installer address agree, one product's in any letter case; entries whose strings
// joined to one key before (the version and the file name are the service's to choose)
// never do.
TEST(AMUtils, InstallerKeysOfTwoEntriesDifferUnlessProductVersionAndAddressAgree) {
  struct Case {
    const char* name;
    const char* version;
    const char* url;
    bool sameAsFirst;
  };
  // These are the per-product asset keys that the older joined key form embedded.
  const QByteArray jastrone = AMUtils::createAssetKey(QStringLiteral("velm jastrone 2024\n2024"));
  const QByteArray quorvane = AMUtils::createAssetKey(QStringLiteral("velm quorvane 2024\n2024"));
  // "<version>_<product>_<file>" of Quorvane 18.1 "a_<Jastrone>_Installer.zip" was that of
  // Jastrone "18.1.<Quorvane>.a" "Installer.zip".
  const std::string crafted = "18.1." + quorvane.toStdString() + ".a";
  const std::string craftedFile = "https://x/a/a_" + jastrone.toStdString() + "_Installer.zip";
  const Case cases[] = {
      {"Velm Quorvane 2024", "18.1.0.101", "https://x/a/Installer.zip", true},
      {"VELM QUORVANE 2024", "18.1.0.101", "https://x/a/Installer.zip", true},
      {"Velm Quorvane 2024", "18.1.0.101", "https://y/b/Installer.zip", false},
      {"Velm Jastrone 2024", "18.1.0.101", "https://x/a/Installer.zip", false},
      {"Velm Quorvane 2024", "18.1.0.102", "https://x/a/Installer.zip", false},
      {"Velm Quorvane 2024", "18.1", craftedFile.c_str(), false},
      {"Velm Jastrone 2024", crafted.c_str(), "https://x/a/Installer.zip", false},
  };
  const auto keyOf = [](const Case& c) {
    // Product() fixes the name, so the case's name is set afterwards.
    VelmAppMgrAPI::t_Product product = Product(QString::fromLatin1(c.version), QString::fromLatin1(c.url), QString());
    product.name = QString::fromLatin1(c.name);
    return AMUtils::createHashForInstaller(product, true);
  };
  // Each key that differs from the first must also differ from every other differing key; seen
  // collects those keys.
  const QString first = keyOf(cases[0]);
  QStringList seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.version + " " + c.url);
    EXPECT_EQ(keyOf(c) == first, c.sameAsFirst) << keyOf(c).toStdString();
    if (!c.sameAsFirst) {
      EXPECT_FALSE(seen.contains(keyOf(c)));
      seen << keyOf(c);
    }
  }
  // They did collide in the form keys had before ("<version with '.' as '_'>_<product>_<file>").
  const auto joined = [](const Case& c) {
    VelmAppMgrAPI::t_Product product = Product(QString::fromLatin1(c.version), QString::fromLatin1(c.url), QString());
    const QString file = product.downloads.macUrl.mid(product.downloads.macUrl.lastIndexOf(u'/') + 1);
    const int year = AMProductModel::getYearFromProduct(product);
    return QString::fromLatin1(c.version).replace(u'.', u'_') + u'_' +
           QString::fromLatin1(AMUtils::createAssetKey(QString::fromLatin1(c.name).toCaseFolded() + u'\n' +
                                                       QString::number(year))) +
           u'_' + file;
  };
  // Cases 5 and 6 still collide in the joined form, while the digest keys above keep them apart.
  EXPECT_EQ(joined(cases[5]), joined(cases[6])) << joined(cases[5]).toStdString();
}

// An installer's cache key has one length whatever the entry's strings hold (a long installer
// file name, characters of several bytes, separators), so that the entry, the temporary a
// download is saved under, the unchecked name of its own and its unpack folder all fit in a
// folder entry; the same entry gives the same key at every run.
TEST(AMUtils, AnInstallerKeyHasOneLengthWhateverTheEntrysStrings) {
  // The name has no year in it. The expected KeyOf call shows that the key uses 2024 for this
  // entry.
  const auto keyOf = [](const QString& file) {
    VelmAppMgrAPI::t_Product product = Product(QStringLiteral("18.1.0.101"), "https://x/a/" + file, QString());
    product.name = QStringLiteral("Velm Quorvane");
    return AMUtils::createHashForInstaller(product, true);
  };
  // As every run names it: the digest of the identity, version and address.
  EXPECT_EQ(keyOf(QStringLiteral("Installer.zip")),
            KeyOf("Velm Quorvane", 2024, "18.1.0.101", QStringLiteral("https://x/a/Installer.zip")));

  // é takes two bytes in UTF-8, so a string of these is longer in bytes than in characters.
  const QString e = QString::fromUtf8("\xc3\xa9");  // two bytes in UTF-8
  // The cases are: a file name longer than kMaxCacheKeyBytes; 236 plus ".zip", giving 240 bytes;
  // the same with ".dmg", which must give another key; 101 ASCII plus 60 two-byte characters plus
  // ".zip", giving 225 bytes in 165 characters; 1000 characters; and separators with "..".
  const QString cases[] = {
      QString(AMUtils::kMaxCacheKeyBytes, u'a') + ".zip",
      QString(236, u'b') + ".zip",  // 240 bytes
      QString(236, u'b') + ".dmg",  // another key
      QString(101, u'c') + QString(60, e[0]) + ".zip",
      QString(1000, u'd'),
      QStringLiteral("a/b/../..\\x.zip"),
  };
  QStringList keys;
  const QString folder = Root() + "/long-keys";
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const QString& c : cases) {
    SCOPED_TRACE(c.size());
    const QString key = keyOf(c);
    EXPECT_EQ(key, keyOf(c)) << "the same at every call";
    EXPECT_EQ(key.toUtf8().size(), 53);
    // At 53 bytes, the key leaves room under kMaxCacheKeyBytes for the suffixes added below.
    EXPECT_LE(key.toUtf8().size(), AMUtils::kMaxCacheKeyBytes);
    EXPECT_TRUE(AMCache::isValidKey(key));
    EXPECT_FALSE(keys.contains(key));
    keys << key;
    // The temporary a download is saved under keeps the whole key and its download's own
    // name (the sweep tells it by the key); its unpack folder fits.
    const QString unchecked = key + ".4194304-18446744073709551615.unchecked";
    // VelmQtWholeFile writes into a hidden ".<name>.velm-*" temporary until commit. Exactly one
    // such temporary must exist, which proves that name, too, fits a folder entry.
    VelmQtWholeFile file(folder + u'/' + unchecked);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1) << key.toStdString();
    const QStringList saving = QDir(folder).entryList({"." + unchecked + ".velm-*"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(saving.size(), 1) << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
    EXPECT_TRUE(file.commit());
    // Every name the entry passes through, including the "<key>.temp" unpack folder, must be
    // creatable.
    EXPECT_TRUE(QFile::rename(folder + u'/' + unchecked, folder + u'/' + key));
    EXPECT_TRUE(QDir().mkdir(folder + u'/' + key + ".temp"));
  }
}

// Whatever version and installer file name the catalogue takes, the cache can name its
// installer: the key holds neither.
TEST(AMUtils, EveryEntryTheCatalogueTakesHasAnInstallerKeyThatNamesACacheEntry) {
  // Each entry is parsed by productsFromJson only to count how many the parser accepts. The
  // product's fields are then set directly, so a key is computed even for entries the parser
  // refuses.
  const struct {
    QString version;
    QString file;
  } cases[] = {
      {"18.1.0.101", "Installer.zip"},   {"18/1.0.101", "Installer.zip"},     {"18.1.0.101/..", "Installer.zip"},
      {"/18.1.0.101", "Installer.zip"},  {"18.1.0.101\\x", "Installer.zip"}, {"18.1.0.101\x07", "Installer.zip"},
      {"..", "Installer.zip"},           {".18.1.0.101", "Installer.zip"},    {"18.1.0.102", ".."},
      {"18.1.0.102", "Installer..zip"},  {"18.1.0.102", "a\\b.zip"},        {"18.1.0.102", ".Installer.zip"},
      {"18.1.0.102", ""},
  };
  int taken = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version.toStdString() + " " + c.file.toStdString());
    const QJsonObject entry{{"name", "Velm Quorvane"}, {"version", c.version}, {"mac_url", "https://x/a/" + c.file}};
    VelmAppMgrAPI::t_Product product;
    taken += VelmAppMgrAPI::productsFromJson(entry, product) == 0 ? 1 : 0;
    product.name = "Velm Quorvane";
    product.version = c.version;
    product.downloads.macUrl = "https://x/a/" + c.file;
    const QString key = AMUtils::createHashForInstaller(product, true);
    EXPECT_TRUE(AMCache::isValidKey(key)) << key.toStdString();
    // The file check is skipped for the empty name, because every string contains the empty
    // string.
    EXPECT_FALSE(key.contains(c.version) || (!c.file.isEmpty() && key.contains(c.file))) << key.toStdString();
  }
  // At least the plain entry has to be accepted by the parser.
  EXPECT_GT(taken, 0);
}

// The whole-file writer's temporary names its writer: the real writer's, while it saves,
// gives this process; other names give none.
TEST(AMUtils, TheTemporaryOfASaveInProgressNamesItsWriter) {
  const QString folder = QString::fromStdString(VelmTest::TestRoot()) + "/whole-file-writer";
  ASSERT_TRUE(QDir().mkpath(folder));
  VelmQtWholeFile file(folder + "/Installed.db");
  // Opening for writing creates the hidden temporary straight away, before any commit.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write("[]"), 2);
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(names.size(), 1);
  // Parsing the temporary's name gives back this process's pid.
  EXPECT_EQ(AMUtils::wholeFileWriter(names[0]), ::getpid()) << names[0].toStdString();
  // It names this process by its pid, its start and the boot.
  const QString writer = QStringLiteral(".Installed.db.velm-%1-%2-%3-")
                             .arg(::getpid())
                             .arg(VelmProcessGetStartTime(::getpid()))
                             .arg(QString::fromLatin1(VelmProcessGetBootTag()));
  EXPECT_TRUE(names[0].startsWith(writer)) << names[0].toStdString();
  EXPECT_TRUE(AMUtils::wholeFileWriterRuns(names[0]));
  EXPECT_TRUE(AMUtils::processRuns(::getpid()));
  // The sweep returns how many temporaries it removed; none are removed here, since the writer
  // runs.
  EXPECT_EQ(AMUtils::removeStaleTemporaries(folder, QStringLiteral("Installed.db")), 0) << "its writer runs";
  ASSERT_TRUE(file.commit());
  // After commit only the target file is left.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Installed.db")});

  // A valid name, by the table, is hidden, has a file name before ".velm-", a pid above 0 within
  // the accepted range, and a tag of exactly eight lowercase characters. Two forms are accepted:
  // pid-n-tag, and pid-start-boot-n-tag with a non-zero start and an eight-character boot tag. A
  // trailing extra field is refused.
  const struct {
    const char* name;
    qint64 writer;
  } cases[] = {
      {".Installed.db.velm-4242-1-0badc0de", 4242},
      {".Ab_c-1.zip.velm-17-12-00000000", 17},
      {".velm-4242-1-0badc0de", 0},            // no file before it
      {"Installed.db.velm-4242-1-0badc0de", 0},  // not hidden
      {".Installed.db.velm-4242-1-0badc0d", 0},  // seven digits
      {".Installed.db.velm-4242-1-0BADC0DE", 0},
      {".Installed.db.velm-x-1-0badc0de", 0},
      {".Installed.db.velm-0-1-0badc0de", 0},
      {".Installed.db.velm-99999999999-1-0badc0de", 0},
      {".Installed.db", 0},
      {".Installed.db.velm-4242-77-0badc0de-1-0badc0de", 4242},
      {".Installed.db.velm-4242-0-0badc0de-1-0badc0de", 0},  // no start
      {".Installed.db.velm-4242-77-0badc0d-1-0badc0de", 0},  // seven digits of the boot
      {".Installed.db.velm-4242-77-0BADC0DE-1-0badc0de", 0},
      {".Installed.db.velm-4242-77-0badc0de-1-0badc0de-1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(AMUtils::wholeFileWriter(QString::fromLatin1(c.name)), c.writer) << c.name;
  // Neither 0 nor a negative number counts as a running process.
  EXPECT_FALSE(AMUtils::processRuns(0));
  EXPECT_FALSE(AMUtils::processRuns(-1));
}

// A temporary names its writer by pid, start and boot: it stays exactly while that process
// runs, whoever owns it, and goes once it has ended, also while a later process (this one
// included) holds its pid. One named by its pid alone, as before the start was kept, is
// judged by its pid as it was.
TEST(AMUtils, AWritersTemporaryStaysExactlyWhileThatProcessRuns) {
  // The "live" child blocks on the pipe until the parent closes its write end near the end of the
  // test. The "ended" child exits at once and is reaped, so its pid names no running writer.
  const QString folder = Root() + "/writer-identity";
  ASSERT_TRUE(QDir().mkpath(folder));
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t live = ::fork();
  if (live == 0) {
    char c;
    ::close(go[1]);
    (void)::read(go[0], &c, 1);  // runs until the test ends
    ::_exit(0);
  }
  ASSERT_GT(live, 0);
  ::close(go[0]);
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(ended, &status, 0), ended);

  const qint64 self = ::getpid();
  const quint64 selfStart = VelmProcessGetStartTime(::getpid());
  const quint64 liveStart = VelmProcessGetStartTime(live);
  const quint64 initStart = VelmProcessGetStartTime(1);
  const QString boot = QString::fromLatin1(VelmProcessGetBootTag());
  // selfStart must exceed 1 because one case uses selfStart - 1, and a start of 0 counts as no
  // start.
  ASSERT_GT(selfStart, 1u);
  ASSERT_GT(liveStart, 0u);
  ASSERT_GT(initStart, 0u);
  ASSERT_EQ(boot.size(), 8);
  QString otherBoot = boot;
  // Flipping the first character between '0' and '1' gives a boot tag that differs from the real
  // one and is still a digit.
  otherBoot[0] = boot[0] == u'0' ? u'1' : u'0';
  // since builds the pid-start-boot form; byPid builds the older pid-only form, which is judged by
  // its pid alone.
  const auto since = [](qint64 pid, quint64 start, const QString& tag, int n) {
    return QStringLiteral(".Installed.db.velm-%1-%2-%3-%4-0badc0de").arg(pid).arg(start).arg(tag).arg(n);
  };
  const auto byPid = [](qint64 pid, int n) { return QStringLiteral(".Installed.db.velm-%1-%2-0badc0de").arg(pid).arg(n); };
  const struct {
    QString name;
    bool runs;
    const char* why;
  } cases[] = {
      {since(ended, liveStart, boot, 1), false, "its writer has ended"},
      {since(self, selfStart - 1, boot, 2), false, "an earlier process with this pid"},
      {since(self, selfStart + 1, boot, 3), false, "a process with this pid, not this one"},
      {since(self, selfStart, boot, 4), true, "this process"},
      {since(self, selfStart, otherBoot, 5), false, "this pid and start in another boot"},
      {since(self, selfStart, QStringLiteral("00000000"), 6), true, "this process, its boot unknown"},
      {since(live, liveStart, boot, 7), true, "a running child"},
      {since(live, liveStart + 1, boot, 8), false, "an earlier process with the child's pid"},
      {since(1, initStart, boot, 9), true, "the first process, of another user when not run as root"},
      {since(1, initStart + 1, boot, 10), false, "the first process's pid, not its start"},
      {byPid(ended, 11), false, "named by pid alone: its writer has ended"},
      {byPid(self, 12), true, "named by pid alone: this pid"},
      {byPid(live, 13), true, "named by pid alone: a running child's pid"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(VelmTest::WriteFile((folder + u'/' + c.name).toStdString(), "[]"));
    EXPECT_EQ(AMUtils::wholeFileWriterRuns(c.name), c.runs) << c.why << ": " << c.name.toStdString();
  }
  // The sweep must remove exactly the cases whose writer does not run and keep every other one.
  int goes = 0;
  for (const auto& c : cases) goes += c.runs ? 0 : 1;
  EXPECT_EQ(AMUtils::removeStaleTemporaries(folder, QStringLiteral("Installed.db")), goes);
  for (const auto& c : cases) {
    EXPECT_EQ(QFileInfo::exists(folder + u'/' + c.name), c.runs) << c.why << ": " << c.name.toStdString();
  }
  ::close(go[1]);
  ASSERT_EQ(::waitpid(live, &status, 0), live);
  // Once the child has been reaped, the same name no longer counts as a running writer.
  EXPECT_FALSE(AMUtils::wholeFileWriterRuns(since(live, liveStart, boot, 7))) << "the child has ended";
}

// The table pins the comparison case by case: 10.15.7 meets 10.15.7 and 10.14.9 but not 10.15.8 or
// 10.16. A missing patch counts as below 1 ("10.15" fails 10.15.1), and an empty version is never
// accepted.
TEST(AMUtils, OperatingSystemVersionComparison) {
  struct Case {
    const char* version;
    int major, minor, patch;
    bool accepted;
  };
  const Case cases[] = {
      {"10.15.7", 10, 15, 0, true},   {"10.15.7", 10, 16, 0, false}, {"10.15.7", 11, 0, 0, false},
      {"10.15.7", 10, 15, 8, false},  {"10.15.7", 10, 15, 7, true},  {"10.15.7", 10, 14, 9, true},
      {"10.15.7", 9, 99, 99, true},   {"10.15", 10, 15, 0, true},    {"10.15", 10, 15, 1, false},
      {"10.15.7", 10, 0, 0, true},    {"10.15.7", 10, -1, 5, true},  {"12", 12, 0, 3, true},
      {"12.1", 12, 0, 3, true},       {"", 1, 0, 0, false},          {"11.0.1", 11, 0, 3, true},
      {"11.2.1", 11, 2, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " vs " + std::to_string(c.major) + "." + std::to_string(c.minor) + "." +
                 std::to_string(c.patch));
    EXPECT_EQ(AMUtils::osVersionSatisfies(QString::fromLatin1(c.version), c.major, c.minor, c.patch), c.accepted);
  }
}

TEST(AMUtils, SystemRequirementsAgainstTheRunningSystem) {
  OsVersion system(QStringLiteral("10.15.7"));
  ASSERT_EQ(VelmQtSysInfo::osVersion(), QStringLiteral("10.15.7"));
  // The available VRAM is reported in MB and scaled by 1,000,000 to compare with product.vram;
  // only the last case depends on the machine's value.
  const qint64 vram = static_cast<qint64>(VelmUtilsGetVRAMAvaliableInMB()) * 1000000;
  struct Case {
    int reqVersion, major, minor, patch, vram;
    bool accepted;
    const char* reason;
  };
  // With reqVersion 0 or 2 the table accepts even major 99 and the largest VRAM; only reqVersion 1
  // applies the OS and VRAM checks.
  const Case cases[] = {
      {0, 99, 0, 0, 2147483647, true, ""},
      {2, 99, 0, 0, 0, true, ""},
      {1, 0, 0, 0, 0, true, ""},
      {1, 10, 15, 0, 0, true, ""},
      {1, 10, 16, 0, 0, false, "The operating system does not meet minimum requirements."},
      {1, 11, 0, 0, 0, false, "The operating system does not meet minimum requirements."},
      {1, 10, 15, 8, 0, false, "The operating system does not meet minimum requirements."},
      {1, 0, 0, 0, 1000000, true, ""},
      {1, 0, 0, 0, 2147483647, 2147483647 <= vram,
       2147483647 <= vram ? "" : "VRAM does not meet minimum requirements."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reqVersion << " " << c.major << "." << c.minor << "." << c.patch << " "
                                    << c.vram);
    VelmAppMgrAPI::t_Product product = Product(QStringLiteral("1.0"), QString(), QString());
    product.reqVersion = c.reqVersion;
    product.osMajor = c.major;
    product.osMinor = c.minor;
    product.osPatch = c.patch;
    product.vram = c.vram;
    // override starts true, so the test sees systemRequirementsSatisfied clear it.
    bool override = true;
    QString reason;
    EXPECT_EQ(AMUtils::systemRequirementsSatisfied(product, override, reason), c.accepted);
    EXPECT_FALSE(override);
    EXPECT_EQ(reason, QString::fromLatin1(c.reason));
    // For an accepted product the GUI variant asks nothing, returns true and sets proceed.
    if (c.accepted) {
      bool proceed = false;
      EXPECT_TRUE(AMUtils::systemRequirementsSatisfiedWithGUI(product, proceed, nullptr));
      EXPECT_TRUE(proceed);
    }
  }
}

// systemRequirementsSatisfiedWithGUI shows a modal KestoMessageBox and blocks on it. A timer
// polling every 20 ms finds the box, reads its title and text, clicks the chosen answer, then
// stops and deletes itself. The call returns false for either answer, and proceed reports whether
// Yes was clicked.
TEST(AMUtils, RefusedRequirementsAskWithTheToolkitQuestionBox) {
  AMCloudTest::App();
  OsVersion system(QStringLiteral("10.15.7"));
  VelmAppMgrAPI::t_Product product = Product(QStringLiteral("1.0"), QString(), QString());
  product.reqVersion = 1;
  product.osMajor = 11;
  for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
    QString title, text;
    auto* timer = new QTimer();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
      auto* box = qobject_cast<KestoMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      timer->stop();
      timer->deleteLater();
      title = box->windowTitle();
      text = box->text();
      box->button(answer)->click();
    });
    timer->start();
    // proceed starts at the opposite of the expected result, so the check shows the call set it.
    bool proceed = answer != QMessageBox::Yes;
    EXPECT_FALSE(AMUtils::systemRequirementsSatisfiedWithGUI(product, proceed, nullptr));
    EXPECT_EQ(proceed, answer == QMessageBox::Yes);
    EXPECT_EQ(title, QStringLiteral("System Requirements"));
    EXPECT_EQ(text, QStringLiteral("The operating system does not meet minimum requirements.\n\nDo you want to install?"));
  }
}

// A numeric CFBundleVersion becomes the build number. Text or a missing key give build 0 and still
// return 0. A bundle that does not exist gives a non-zero result and resets build from -1 to 0.
TEST(AMUtils, BuildNumberOfABundle) {
  struct Case {
    const char* name;
    std::string body;
    int build;
  };
  const Case cases[] = {
      {"Numbered.app", "<key>CFBundleVersion</key><string>4711</string>\n", 4711},
      {"Text.app", "<key>CFBundleVersion</key><string>abc</string>\n", 0},
      {"Missing.app", "<key>CFBundleName</key><string>x</string>\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int build = -1;
    EXPECT_EQ(AMUtils::getExecutableBuildNumber(VelmQtPath(MakeBundle(QString::fromLatin1(c.name), c.body), true),
                                                build),
              0);
    EXPECT_EQ(build, c.build);
  }
  int build = -1;
  EXPECT_NE(AMUtils::getExecutableBuildNumber(VelmQtPath(Root() + QStringLiteral("/NoSuch.app"), true), build), 0);
  EXPECT_EQ(build, 0);
}

TEST(AMUtils, BuildNumberOfTheApplicationBundle) {
  int build = -1;
  // The build number read from the application's own bundle must equal the number the build
  // defines.
  EXPECT_EQ(AMUtils::getExecutableBuildNumber(VelmQtPath(QStringLiteral(VELM_APPMGR_BUNDLE), true), build), 0);
  EXPECT_EQ(build, VELM_APPMGR_BUILD_NUMBER);
}

TEST(AMUtils, IconOfABundle) {
  const QString bundle =
      MakeBundle(QStringLiteral("Icon.app"), "<key>CFBundleIconFile</key><string>AppIcon</string>\n");
  // A half-transparent red image; reading a pixel back checks that both colour and alpha survive
  // loading.
  QImage source(16, 8, QImage::Format_ARGB32);
  source.fill(QColor(255, 0, 0, 128));
  ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/Resources")));
  ASSERT_TRUE(source.save(bundle + QStringLiteral("/Contents/Resources/AppIcon.png")));

  QImage icon;
  EXPECT_EQ(AMUtils::getExecutableIcon(VelmQtPath(bundle, true), icon), 0);
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.format(), QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(icon.size(), QSize(16, 8));
  const QColor pixel = icon.pixelColor(3, 3);
  EXPECT_EQ(pixel.red(), 255);
  EXPECT_EQ(pixel.alpha(), 128);

  // Without an icon the image is left as it was; an empty path is refused.
  QImage kept(2, 2, QImage::Format_RGB32);
  const QString plain = MakeBundle(QStringLiteral("Plain.app"), "");
  EXPECT_EQ(AMUtils::getExecutableIcon(VelmQtPath(plain, true), kept), 0);
  EXPECT_EQ(kept.size(), QSize(2, 2));
  const QString escaping =
      MakeBundle(QStringLiteral("Escape.app"), "<key>CFBundleIconFile</key><string>../../Icon.app/Contents/Resources/AppIcon.png</string>\n");
  EXPECT_EQ(AMUtils::getExecutableIcon(VelmQtPath(escaping, true), kept), 0);
  EXPECT_EQ(kept.size(), QSize(2, 2));
  EXPECT_EQ(AMUtils::getExecutableIcon(VelmQtPath(), kept), 1005);
}

// Blanks, underscores and "%20" are removed. When the name ends in ".pkg", every ".pkg" goes
// ("a.pkg.b.pkg" becomes "a.b"); otherwise they stay.
TEST(AMUtils, CondensedProcessNames) {
  struct Case {
    const char* name;
    const char* condensed;
  };
  const Case cases[] = {
      {"Velm Photo Studio", "VelmPhotoStudio"},
      {"Velm_Photo%20Studio", "VelmPhotoStudio"},
      {"Setup Tool.pkg", "SetupTool"},
      {"a.pkg.b.pkg", "a.b"},
      {"a.pkg.b", "a.pkg.b"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AMUtils::condenseMacProcessName(QString::fromLatin1(c.name)), QString::fromLatin1(c.condensed))
        << c.name;
  }
}

// The program is a symlink to sleep named "Velm Sleeper". findProcess finds it by the condensed
// name in any letter case. When nothing matches it still returns 0 and sets pid to 0, also after
// the child has been killed and reaped.
TEST(AMUtils, FindsARunningProcessByItsCondensedName) {
  // A program whose name has a blank: found by the name without blanks, in any case.
  const QString folder = Root() + QStringLiteral("/Velm Probe.app/Contents/MacOS");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString program = folder + QStringLiteral("/Velm Sleeper");
  QFile::remove(program);  // left by an earlier run of this test in the process
  ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sleep"), program));
  QProcess child;
  child.start(program, {QStringLiteral("30")});
  ASSERT_TRUE(child.waitForStarted());

  qint64 pid = -1;
  EXPECT_EQ(AMUtils::findProcess(QStringLiteral("velm_sleeper"), pid), 0);
  EXPECT_EQ(pid, child.processId());
  EXPECT_EQ(AMUtils::findProcess(QStringLiteral("VELM%20Sleeper"), pid), 0);
  EXPECT_EQ(pid, child.processId());
  EXPECT_EQ(AMUtils::findProcess(QStringLiteral("NoSuchProgramAnywhere4711"), pid), 0);
  EXPECT_EQ(pid, 0);

  child.kill();
  child.waitForFinished();
  EXPECT_EQ(AMUtils::findProcess(QStringLiteral("VelmSleeper"), pid), 0);
  EXPECT_EQ(pid, 0);
}

TEST(AMUtils, PlatformStubs) {
  // On this platform the Windows-only helpers are stubs: no running instance is reported, the
  // system-check thread call returns, and win32Launch returns 1025.
  EXPECT_FALSE(AMUtils::isAppAlreadyRunning());
  AMUtils::runSystemCheckThread();
  EXPECT_EQ(AMUtils::win32Launch(VelmQtPath(QStringLiteral("/x.exe"), false)), 1025);
}

}  // namespace
