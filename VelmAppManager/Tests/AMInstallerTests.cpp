// Install steps against real files and processes: a zip holding an application bundle
// whose executable records its arguments, stand-in disk-image and package tools, the
// process watcher and the uninstaller look-up.
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/wait.h>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include <chrono>
#include <string>
#include <thread>

#include "AMInstaller.h"
#include "InstallerRelay.h"
#include "TestRoot.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmQtStringUtils.h"

namespace {

constexpr int kWaitMs = 120000;  // sanitizers at a load of 20 on 2 cores; waits end as soon as they can

QString Root() { return QString::fromStdString(VelmTest::TestRoot()); }

const QString kBundleRelay = QStringLiteral(VELM_APPMGR_BUNDLE "/Contents/MacOS/VelmInstallerRelay");
// Every installer this suite starts runs under the bundle's relay (this program is not the
// bundle's application).
[[maybe_unused]] const bool kRelaySet = [] {
  AMInstaller::setRelayProgram(kBundleRelay);
  return true;
}();

bool WriteExecutable(const QString& path, const std::string& text) {
  if (!VelmTest::WriteFile(path.toStdString(), text)) return false;
  return ::chmod(path.toUtf8().constData(), 0755) == 0;
}

// A bundle "<folder>/<name>.app" whose program writes its arguments to record; its Info.plist
// names the product productName when one is given.
bool MakeRecordingBundle(const QString& folder, const QString& name, const QString& record,
                         const char* productName = nullptr) {
  const QString contents = folder + "/" + name + ".app/Contents";
  const std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>CFBundleExecutable</key><string>run</string>" +
      (productName ? "<key>CFBundleName</key><string>" + std::string(productName) + "</string>" : std::string()) +
      "</dict></plist>\n";
  return VelmTest::WriteFile((contents + "/Info.plist").toStdString(), plist) &&
         WriteExecutable(contents + "/MacOS/run",
                         "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.toStdString() + ".tmp\"\nmv \"" +
                             record.toStdString() + ".tmp\" \"" + record.toStdString() + "\"\n");
}

// Zips folder's contents into archive with /usr/bin/zip (modes kept).
bool Zip(const QString& folder, const QString& archive) {
  QProcess zip;
  zip.setWorkingDirectory(folder);
  zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral(".")});
  return zip.waitForFinished(kWaitMs) && zip.exitStatus() == QProcess::NormalExit && zip.exitCode() == 0;
}

bool WaitForFile(const QString& path) {
  QElapsedTimer timer;
  timer.start();
  while (!QFileInfo::exists(path)) {
    if (timer.elapsed() > kWaitMs) return false;
    QThread::msleep(20);
  }
  return true;
}

// The pid a script wrote to path with "echo $$ > path", once its line is whole (the shell
// creates the file before it writes); 0 when it never is.
qint64 WaitForPidLine(const QString& path) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    const std::string text = VelmTest::ReadFile(path.toStdString());
    if (!text.empty() && text.back() == '\n') return QString::fromStdString(text).trimmed().toLongLong();
    if (timer.elapsed() > kWaitMs) return 0;
    QThread::msleep(20);
  }
}

bool WaitUntilEnded(AMInstaller::Process& process) {
  QElapsedTimer timer;
  timer.start();
  while (!process.poll()) {
    if (timer.elapsed() > kWaitMs) return false;
    QThread::msleep(20);
  }
  return true;
}

// An empty folder of that name under the root (what an earlier run left removed); empty when
// it cannot be made.
QString FreshFolder(const char* name) {
  const QString folder = Root() + u'/' + QLatin1String(name);
  QDir(folder).removeRecursively();
  return QDir().mkpath(folder) ? folder : QString();
}

bool WaitUntilEnded(qint64 pid) {
  QElapsedTimer timer;
  timer.start();
  while (AMInstaller::isInstallerRunning(pid)) {
    if (timer.elapsed() > kWaitMs) return false;
    QThread::msleep(20);
  }
  return true;
}

class AMInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    diskImageProgram = AMInstaller::sDiskImageProgram;
    packageProgram = AMInstaller::sPackageInstallerProgram;
    volumes = AMInstaller::sVolumesFolder;
  }
  void TearDown() override {
    AMInstaller::sDiskImageProgram = diskImageProgram;
    AMInstaller::sPackageInstallerProgram = packageProgram;
    AMInstaller::sVolumesFolder = volumes;
  }
  QString diskImageProgram, packageProgram, volumes;
};

TEST_F(AMInstallerTest, ZipInstallerStartsTheBundleInsideSilently) {
  const QString record = Root() + "/arguments.txt";
  const QString staging = Root() + "/staging";
  ASSERT_TRUE(MakeRecordingBundle(staging + "/Setup", "Velm Brastic Installer", record));
  const QString archive = Root() + "/cache/18_1_0_123_Setup.zip";
  ASSERT_TRUE(QDir().mkpath(Root() + "/cache"));
  ASSERT_TRUE(Zip(staging, archive));

  AMInstaller::Result result;
  EXPECT_EQ(AMInstaller::install("https://example.test/Setup.ZIP", archive, "Velm Brastic", result), 0);
  EXPECT_EQ(result.error, 0);
  ASSERT_GT(result.process.pid(), 0);
  ASSERT_TRUE(WaitForFile(record));
  EXPECT_EQ(VelmTest::ReadFile(record.toStdString()), "isSilent=true\n");
  EXPECT_TRUE(WaitUntilEnded(result.process));
  EXPECT_EQ(result.process.exitStatus(), 0);
  EXPECT_TRUE(QFileInfo(archive + ".temp/Setup/Velm Brastic Installer.app").isDir()) << "unpack folder is kept";
}

TEST_F(AMInstallerTest, UnpackFolderIsEmptiedFirst) {
  const QString staging = Root() + "/staging-fresh";
  ASSERT_TRUE(MakeRecordingBundle(staging, "Velm Brastic Installer", Root() + "/unused"));
  const QString archive = Root() + "/cache-fresh/Setup.zip";
  ASSERT_TRUE(QDir().mkpath(Root() + "/cache-fresh"));
  ASSERT_TRUE(Zip(staging, archive));
  // A bundle left by another archive of the same name (it would sort first), and a link
  // to a folder outside that must survive.
  const QString outside = Root() + "/outside-fresh";
  ASSERT_TRUE(VelmTest::WriteFile((outside + "/keep.txt").toStdString(), "kept"));
  ASSERT_TRUE(MakeRecordingBundle(archive + ".temp", "Aaa Old Installer", Root() + "/unused"));
  ASSERT_TRUE(QFile::link(outside, archive + ".temp/link"));

  QString app;
  ASSERT_EQ(AMInstaller::unzip(archive, app), 0);
  EXPECT_EQ(app, archive + ".temp/Velm Brastic Installer.app");
  EXPECT_FALSE(QFileInfo::exists(archive + ".temp/Aaa Old Installer.app"));
  EXPECT_FALSE(QFileInfo(archive + ".temp/link").isSymLink());
  EXPECT_EQ(VelmTest::ReadFile((outside + "/keep.txt").toStdString()), "kept");
}

// A packed installer may hold the product's uninstaller beside its own bundle; "Remove ..."
// sorts first, and is never the one started.
TEST_F(AMInstallerTest, TheProductsUninstallerPackedBesideTheInstallerIsNeverTakenForIt) {
  struct Case {
    const char* bundles[2];  // in the archive's top folder
    const char* catalogueName;
    const char* taken;  // "" for none
  } cases[] = {
      {{"Remove Velm Brastic 2024", "Velm Brastic 2024"}, "Velm Brastic 2024", "Velm Brastic 2024"},
      {{"Remove Velm Brastic 2024", "Velm Brastic 2024"}, "VELM BRASTIC 2024", "Velm Brastic 2024"},
      {{"Remove Velm Brastic 2024", "Velm Brastic Installer"}, "Velm Brastic", "Velm Brastic Installer"},
      {{"Remove Velm Kalvoren 2024", "Velm Kalvoren Vantor"}, "Velm Kalvoren Vantor", "Velm Kalvoren Vantor"},
      {{"Remove Velm Brastic 2024", nullptr}, "Velm Brastic 2024", ""},
      // Another product's "Remove ..." bundle is this archive's application.
      {{"Remove Velm Jastrone 2024", nullptr}, "Velm Brastic 2024", "Remove Velm Jastrone 2024"},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.catalogueName);
    const QString staging = Root() + "/staging-remove-" + QString::number(++serial);
    for (const char* bundle : c.bundles) {
      if (bundle) {
        ASSERT_TRUE(MakeRecordingBundle(staging, QString::fromUtf8(bundle), Root() + "/unused"));
      }
    }
    const QString archive = Root() + "/cache-remove/" + QString::number(serial) + "_Setup.zip";
    ASSERT_TRUE(QDir().mkpath(Root() + "/cache-remove"));
    ASSERT_TRUE(Zip(staging, archive));
    QString app;
    ASSERT_EQ(AMInstaller::unzip(archive, app, nullptr, QString::fromUtf8(c.catalogueName)), 0);
    EXPECT_EQ(app, *c.taken ? AMInstaller::unpackFolder(archive) + "/" + c.taken + ".app" : QString());
  }
  EXPECT_FALSE(AMInstaller::isUninstallerOf("/x/Remove Velm Brastic 2024.app", QString()));
  EXPECT_FALSE(AMInstaller::isUninstallerOf("/x/Remove Velm Brastic 2024x.app", "Velm Brastic"));
  EXPECT_TRUE(AMInstaller::isUninstallerOf("/x/Remove Velm Brastic 2024.app", "Velm Brastic"));
}

// A zip whose bundle names another product is not started, and leaves no unpack folder; one
// that names the product, or names none, starts as before, also where another product's
// bundle of the same folder name was unpacked before.
TEST_F(AMInstallerTest, AZipWhoseBundleNamesAnotherProductIsNotStarted) {
  struct Case {
    const char* bundle;       // the bundle's folder name
    const char* productName;  // its CFBundleName, or null
    const char* catalogueName;
    bool started;
    int archive;  // cases of one number unpack into one folder, in turn
  } const cases[] = {
      {"Velm Brastic 2024", "Velm Brastic 2024", "Velm Brastic 2024", true, 1},
      {"Velm Brastic 2024", "VELM BRASTIC 2024", "Velm Brastic 2024", true, 2},
      {"Velm Brastic Installer", "Velm Brastic Installer", "Velm Brastic", true, 3},
      {"Setup", nullptr, "Velm Brastic 2024", true, 4},
      {"Velm Jastrone 2024", "Velm Jastrone 2024", "Velm Brastic 2024", false, 5},
      {"Velm Brastic 2024", "Velm Brastic 2023", "Velm Brastic 2024", false, 6},  // another year's
      {"Velm Brastic", "Velm Brastic", "Velm Brastic Free", false, 7},
      {"Velm Brastic", "Velm Brasticon", "Velm Brastic", false, 8},
      {"Installer", "Velm Jastrone 2024", "Velm Brastic 2024", false, 9},
      {"Installer", "Velm Brastic 2024", "Velm Brastic 2024", true, 9},  // the service mended its archive
      {"Velm Lumatrix 2024 Evil", "Velm Lumatrix 2024 Evil", "Velm Lumatrix 2024", false, 10},
      {"Velm Lumatrix 2024", "Velm Lumatrix 2024 Installer", "Velm Lumatrix 2024", true, 11},
      {"Velm Lumatrix 2024", "Velm Lumatrix 2024 Installer Evil", "Velm Lumatrix 2024", false, 12},
      {"Velm Lumatrix 2024", "Velm Jastrone\n2024\xe2\x80\xae", "Velm Lumatrix 2024", false, 13},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bundle) + " naming " + (c.productName ? c.productName : "none") + " for " +
                 c.catalogueName);
    const QString staging = Root() + "/staging-identity-" + QString::number(++serial);
    const QString record = staging + ".arguments";
    ASSERT_TRUE(MakeRecordingBundle(staging + "/Setup", QString::fromUtf8(c.bundle), record, c.productName));
    const QString archive = Root() + "/cache-identity/" + QString::number(c.archive) + "_Setup.zip";
    QFile::remove(archive);
    ASSERT_TRUE(QDir().mkpath(Root() + "/cache-identity"));
    ASSERT_TRUE(Zip(staging, archive));

    AMInstaller::Result result;
    const QString name = QString::fromUtf8(c.catalogueName);
    EXPECT_EQ(AMInstaller::install("https://example.test/Setup.zip", archive, name, result), c.started ? 0 : 1003);
    EXPECT_EQ(result.process.started(), c.started);
    EXPECT_TRUE(QFileInfo::exists(archive)) << "the archive is its owner's to remove";
    if (c.started) {
      EXPECT_EQ(result.error, 0);
      EXPECT_TRUE(result.reason.isEmpty());
      ASSERT_TRUE(WaitForFile(record));
      EXPECT_EQ(VelmTest::ReadFile(record.toStdString()), "isSilent=true\n");
      EXPECT_TRUE(WaitUntilEnded(result.process));
    } else {
      EXPECT_EQ(result.error, AMInstaller::kErrOtherProduct);
      // What the Info.plist names is shown as data: no line break, no bidirectional control.
      const QString shown = QString::fromUtf8(c.productName)
                                .replace(u'\n', QChar(QChar::ReplacementCharacter))
                                .replace(QChar(0x202e), QChar(QChar::ReplacementCharacter));
      EXPECT_EQ(result.reason.words(false).toStdString(),
                QStringLiteral("the installer in the archive is for %1, not for %2").arg(shown, name).toStdString());
      EXPECT_FALSE(QFileInfo::exists(AMInstaller::unpackFolder(archive))) << "nothing of it is left to run";
    }
  }
}

// A bundle whose Info.plist cannot be read within its bound does not say whose it is: it is
// not started, and the reason says why.
TEST_F(AMInstallerTest, AZipWhoseBundlesInfoPlistCannotBeReadIsNotStarted) {
  const std::string named = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            "<key>CFBundleExecutable</key><string>run</string>"
                            "<key>CFBundleName</key><string>Velm Brastic 2024</string>";
  const struct Case {
    const char* name;
    std::string plist;  // the Info.plist's contents; empty: none
    const char* words;
  } cases[] = {
      {"over its bound", named + "<key>Pad</key><string>" + std::string(AMInstaller::kMaxInfoBytes, 'p') +
                             "</string></dict></plist>\n",
       "the installer's Info.plist cannot be read within 1048576 bytes"},
      {"not a property list", "not a property list", "the installer's Info.plist cannot be read within 1048576 bytes"},
      {"none", "", "the installer's Info.plist cannot be read within 1048576 bytes"},
      {"within its bound", named + "</dict></plist>\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString staging = Root() + "/staging-plist-" + QString::number(&c - cases);
    const QString record = staging + ".arguments";
    ASSERT_TRUE(MakeRecordingBundle(staging, "Velm Brastic 2024", record, "Velm Brastic 2024"));
    const QString plist = staging + "/Velm Brastic 2024.app/Contents/Info.plist";
    ASSERT_TRUE(c.plist.empty() ? QFile::remove(plist) : VelmTest::WriteFile(plist.toStdString(), c.plist));
    const QString archive = Root() + "/cache-plist/" + QString::number(&c - cases) + "_Setup.zip";
    ASSERT_TRUE(QDir().mkpath(Root() + "/cache-plist"));
    ASSERT_TRUE(Zip(staging, archive));

    AMInstaller::Result result;
    const bool started = *c.words == 0;
    EXPECT_EQ(AMInstaller::install("https://example.test/Setup.zip", archive, "Velm Brastic 2024", result),
              started ? 0 : 1003);
    EXPECT_EQ(result.process.started(), started);
    if (started) {
      ASSERT_TRUE(WaitForFile(record));
      EXPECT_TRUE(WaitUntilEnded(result.process));
      continue;
    }
    EXPECT_EQ(result.error, AMInstaller::kErrOtherProduct);
    EXPECT_EQ(result.reason.words(false).left(qsizetype(std::strlen(c.words))).toStdString(), c.words);
    EXPECT_NE(result.reason.sysError(), 0);
    EXPECT_FALSE(QFileInfo::exists(record)) << "nothing of it ran";
    EXPECT_FALSE(QFileInfo::exists(AMInstaller::unpackFolder(archive)));
  }
}

TEST_F(AMInstallerTest, AnUnpackEndsWhenItsStopFlagIsSetAndLeavesNoPartialTree) {
  const QString staging = Root() + "/staging-stop";
  ASSERT_TRUE(MakeRecordingBundle(staging, "Velm Brastic Installer", Root() + "/unused"));
  const QString archive = Root() + "/cache-stop/Setup.zip";
  ASSERT_TRUE(QDir().mkpath(Root() + "/cache-stop"));
  ASSERT_TRUE(Zip(staging, archive));

  const std::atomic<bool> stop{true};
  QString app;
  EXPECT_EQ(AMInstaller::unzip(archive, app, &stop), kVelmErrCancelled);
  EXPECT_TRUE(app.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(AMInstaller::unpackFolder(archive)));
  AMInstaller::Result result;
  EXPECT_EQ(AMInstaller::install("https://example.test/Setup.zip", archive, "Velm Brastic", result, QString(), &stop),
            kVelmErrCancelled);
  EXPECT_EQ(result.error, 0);
  EXPECT_FALSE(result.process.started());
  EXPECT_TRUE(QFileInfo::exists(archive));

  // The same archive unpacks in full while the flag stays clear.
  const std::atomic<bool> go{false};
  ASSERT_EQ(AMInstaller::unzip(archive, app, &go), 0);
  EXPECT_EQ(app, AMInstaller::unpackFolder(archive) + "/Velm Brastic Installer.app");
}

// A folder's removal: a link is removed, never followed; a stop ends it part way (what is left
// goes whole once the stop is clear); a chain deeper than a path can name goes whole, with
// nothing outside touched.
TEST_F(AMInstallerTest, RemoveTreeRemovesWhatIsUnderThePathAloneAndEndsAtItsBounds) {
  const QString outside = Root() + "/remove-outside";
  ASSERT_TRUE(QDir().mkpath(outside + "/kept"));
  const auto chain = [](const QString& top, int depth) {
    int folder = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; folder >= 0 && level < depth; ++level) {
      if (::mkdirat(folder, "level-01", 0700) != 0) return false;
      const int inner = ::openat(folder, "level-01", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(folder);
      folder = inner;
    }
    if (folder < 0) return false;
    const bool made = ::mknodat(folder, "file", S_IFREG | 0600, 0) == 0;
    ::close(folder);
    return made;
  };
  struct Case {
    const char* name;
    int depth;         // of the chain under the folder, -1: the path is a link to outside
    bool stopped;      // the stop flag set
    bool removed;      // what removeTree answers
  } const cases[] = {
      {"a tree", 20, false, true},
      {"a link to a folder", -1, false, true},
      {"a stopped removal", 20, true, false},
      {"a chain of 1,100 levels", 1100, false, true},
      {"a chain past PATH_MAX", 2100, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Root() + "/remove-" + QString::number(&c - cases);
    if (c.depth < 0) {
      ASSERT_TRUE(QFile::link(outside, path));
    } else {
      ASSERT_TRUE(QDir().mkpath(path));
      ASSERT_TRUE(QFile::link(outside, path + "/link"));
      ASSERT_TRUE(chain(path, c.depth));
    }
    const std::atomic<bool> stop{c.stopped};
    EXPECT_EQ(AMInstaller::removeTree(path, &stop), c.removed);
    EXPECT_EQ(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !c.removed);
    EXPECT_TRUE(QFileInfo(outside + "/kept").isDir());
    if (c.stopped) {
      const std::atomic<bool> go{false};
      EXPECT_TRUE(AMInstaller::removeTree(path, &go));
      EXPECT_FALSE(QFileInfo::exists(path));
    }
  }
}

// Writes a zip whose entries are each name, made with Python's zipfile (a folder entry for a
// name ending in "/", else a file holding "x").
bool ZipOfNames(const QString& archive, const QStringList& names) {
  QProcess python;
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                               "    for n in sys.stdin.read().split('\\n'):\n"
                               "        z.writestr(n, b'' if n.endswith('/') else b'x')\n"),
                archive});
  python.write(names.join(u'\n').toUtf8());
  python.closeWriteChannel();
  return python.waitForFinished(kWaitMs) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

constexpr char kDescriptorChild[] = "VELM_REMOVE_DESCRIPTOR_CHILD";
constexpr int kChainDepth = 1100;

// Unpacks a chain of kChainDepth one-letter folders (within PATH_MAX) and removes it; with
// limited set, under a 1,024-descriptor limit with all but a few taken.
void UnpackAndRemoveTheChain(const QString& archive, bool limited) {
  std::vector<int> taken;
  if (limited) {
    const rlimit limit{1024, 1024};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    ASSERT_GE(taken.size(), 16u);
    for (int free = 0; free < 12; ++free, taken.pop_back()) ::close(taken.back());  // for the unpack
  }
  QString app;
  ASSERT_EQ(AMInstaller::unzip(archive, app), 0);
  const QString folder = AMInstaller::unpackFolder(archive);
  const QString deepest = folder + "/Deep" + QString("/d").repeated(kChainDepth);
  EXPECT_TRUE(QFileInfo(deepest + "/f").isFile()) << "the whole chain is unpacked";
  if (limited) {
    // Five left: the removal holds at most four at once, whatever the depth.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    for (int free = 0; free < 5; ++free, taken.pop_back()) ::close(taken.back());
  }
  int error = -1;
  EXPECT_TRUE(AMInstaller::removeTree(folder, nullptr, &error)) << std::strerror(error);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(QFileInfo::exists(folder));
  for (const int fd : taken) ::close(fd);
}

// Every folder an unpack makes, its removal removes: a chain of 1,100 folders (deeper than
// one descriptor a level allows under a 1,024-descriptor limit) goes whole, in this process
// and in a child whose descriptors are all but a few taken.
TEST_F(AMInstallerTest, EveryFolderAnUnpackMakesIsRemovedWhateverItsDepthAndTheDescriptorsLeft) {
  if (const char* made = std::getenv(kDescriptorChild)) {  // the parent's archive
    UnpackAndRemoveTheChain(QString::fromUtf8(made), true);
    return;
  }
  const QString archive = Root() + "/cache-deep/deep.zip";
  ASSERT_TRUE(QDir().mkpath(Root() + "/cache-deep"));
  QString chain = "Deep/";
  QStringList names{chain};
  for (int level = 0; level < kChainDepth; ++level) names << (chain += "d/");
  names << chain + "f";
  ASSERT_TRUE(ZipOfNames(archive, names));
  UnpackAndRemoveTheChain(archive, false);

  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kDescriptorChild, archive);
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
              {QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
  ASSERT_TRUE(child.waitForFinished(kWaitMs));
  const QByteArray output = child.readAll();
  EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
              output.contains("[  PASSED  ] 1 test"))
      << output.toStdString();
}

TEST_F(AMInstallerTest, UnusableInstallersFailWithTheirCodes) {
  const QString cache = Root() + "/cache";
  ASSERT_TRUE(QDir().mkpath(cache + "/empty/docs"));
  ASSERT_TRUE(VelmTest::WriteFile((cache + "/empty/docs/readme.txt").toStdString(), "no bundle"));
  ASSERT_TRUE(Zip(cache + "/empty", cache + "/nobundle.zip"));
  ASSERT_TRUE(VelmTest::WriteFile((cache + "/broken.zip").toStdString(), "not a zip"));
  // An entry that climbs out of the unpack folder.
  QProcess python;
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                               "    z.writestr('../escaped.app/Contents/Info.plist', 'x')\n"),
                cache + "/unsafe.zip"});
  ASSERT_TRUE(python.waitForFinished(kWaitMs) && python.exitCode() == 0);
  // One name twice: the second copy says another build.
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, warnings, zipfile\n"
                               "warnings.simplefilter('ignore')\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                               "    z.writestr('Velm Brastic.app/Contents/Info.plist', 'build 101')\n"
                               "    z.writestr('Velm Brastic.app/Contents/Info.plist', 'build 999')\n"),
                cache + "/twice.zip"});
  ASSERT_TRUE(python.waitForFinished(kWaitMs) && python.exitCode() == 0);
  AMInstaller::sDiskImageProgram = Root() + "/missing-tool";

  struct Case {
    const char* url;
    QString archive;
    int status;
    int error;
    const char* reason;  // the failure's words
  } cases[] = {
      {"https://example.test/Setup.pkg", cache + "/x.pkg", 1001, 0, "the installer type is not recognized"},
      {"https://example.test/Setup.zip", cache + "/broken.zip", 1003, AMInstaller::kErrUnzip,
       "the archive cannot be read or holds an entry that may not be unpacked"},
      {"https://example.test/Setup.zip", cache + "/absent.zip", 1003, AMInstaller::kErrUnzip,
       "the archive cannot be read or holds an entry that may not be unpacked"},
      {"https://example.test/Setup.zip", cache + "/unsafe.zip", 1003, AMInstaller::kErrUnzip,
       "the archive cannot be read or holds an entry that may not be unpacked"},
      {"https://example.test/Setup.zip", cache + "/twice.zip", 1003, AMInstaller::kErrUnzip,
       "the archive holds two entries of the same name"},
      {"https://example.test/Setup.zip", cache + "/nobundle.zip", 1003, AMInstaller::kErrLaunch,
       "the archive holds no application"},
      {"https://example.test/Setup.DMG", cache + "/x.dmg", 1003, AMInstaller::kErrMount,
       "the disk image could not be attached, or holds no package"},
  };
  for (const Case& c : cases) {
    AMInstaller::Result result;
    EXPECT_EQ(AMInstaller::install(c.url, c.archive, "Velm Brastic", result), c.status) << c.url;
    EXPECT_EQ(result.error, c.error) << c.url << " " << c.archive.toStdString();
    EXPECT_EQ(result.reason.words(false), c.reason) << c.archive.toStdString();
    EXPECT_FALSE(result.process.started());
    EXPECT_FALSE(QFileInfo::exists(c.archive + ".temp")) << "a failure leaves no unpack folder: " << c.url;
  }
  EXPECT_FALSE(QFileInfo::exists(cache + "/escaped.app")) << "nothing written outside the unpack folder";
}

TEST_F(AMInstallerTest, DiskImageHandsItsPackageToTheInstaller) {
  const QString volumes = Root() + "/Volumes";
  const QString log = Root() + "/tools.log";
  QFile::remove(log);  // the stand-ins append: start from no log, also on a second run
  QFile::remove(log + ".pkg");
  QDir(volumes).removeRecursively();
  AMInstaller::sVolumesFolder = volumes;
  AMInstaller::sDiskImageProgram = Root() + "/hdiutil";
  AMInstaller::sPackageInstallerProgram = Root() + "/installer";
  // The stand-in attach makes the volume of the image's base name (without .dmg).
  ASSERT_TRUE(WriteExecutable(AMInstaller::sDiskImageProgram,
                              "#!/bin/sh\necho \"$@\" >> '" + log.toStdString() +
                                  "'\nif [ \"$1\" = attach ]; then n=$(basename \"$2\" .dmg); mkdir -p '" +
                                  volumes.toStdString() + "'/\"$n\"; : > '" + volumes.toStdString() +
                                  "'/\"$n\"/\"$n\".pkg; fi\n"));
  ASSERT_TRUE(WriteExecutable(AMInstaller::sPackageInstallerProgram,
                              "#!/bin/sh\necho \"$@\" >> '" + log.toStdString() + ".pkg'\n"));

  AMInstaller::Result result;
  ASSERT_EQ(AMInstaller::install("https://example.test/a.dmg", Root() + "/Velm Brastic.dmg", "Velm Brastic", result), 0);
  EXPECT_EQ(result.mountPath, volumes + "/Velm Brastic");
  ASSERT_TRUE(WaitForFile(log + ".pkg"));
  ASSERT_TRUE(WaitUntilEnded(result.process));
  EXPECT_EQ(VelmTest::ReadFile((log + ".pkg").toStdString()),
            "-pkg " + (volumes + "/Velm Brastic/Velm Brastic.pkg").toStdString() + " -target /Applications\n");
  EXPECT_EQ(AMInstaller::unmountDMG(result.mountPath), 0);
  EXPECT_EQ(AMInstaller::unmountDMG(QString()), 1003) << "after a zip there is nothing to detach";

  // A volume named otherwise is not found, after the bounded polling.
  QElapsedTimer timer;
  timer.start();
  QString mount, pkg;
  EXPECT_EQ(AMInstaller::mountDMG(Root() + "/Other.dmg", "Velm Brastic 2", mount, pkg), 1003);
  EXPECT_GE(timer.elapsed(), AMInstaller::kVolumeLooks * AMInstaller::kVolumeLookIntervalMs);
  EXPECT_TRUE(pkg.isEmpty());
  EXPECT_EQ(VelmTest::ReadFile(log.toStdString()),
            "attach " + (Root() + "/Velm Brastic.dmg").toStdString() + "\ndetach " +
                (volumes + "/Velm Brastic").toStdString() + "\nattach " + (Root() + "/Other.dmg").toStdString() + "\n");
}

TEST(AMInstaller, RunningProcessesAreSeenUntilTheyEnd) {
  EXPECT_TRUE(AMInstaller::isInstallerRunning(QCoreApplication::applicationPid()));
  EXPECT_FALSE(AMInstaller::isInstallerRunning(0));
  EXPECT_FALSE(AMInstaller::isInstallerRunning(-5));
  QProcess sleeper;
  sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(sleeper.waitForStarted(kWaitMs));
  EXPECT_TRUE(AMInstaller::isInstallerRunning(sleeper.processId()));
  const qint64 pid = sleeper.processId();
  sleeper.kill();
  ASSERT_TRUE(sleeper.waitForFinished(kWaitMs));
  EXPECT_FALSE(AMInstaller::isInstallerRunning(pid));
}

TEST(AMInstaller, UninstallerNames) {
  struct Case {
    const char* name;
    int year;
    const char* expected;
  } cases[] = {
      {"Velm Brastic", 2024, "Remove Velm Brastic 2024.app"},
      {"Velm Brastic 2024", 2024, "Remove Velm Brastic 2024.app"},
      {"Velm Lumatrix Vantor", 2025, "Remove Velm Lumatrix 2025.app"},
      {"Velm Lumatrix Vantor 2025", 2025, "Remove Velm Lumatrix 2025.app"},
  };
  for (const Case& c : cases) EXPECT_EQ(AMInstaller::uninstallerName(c.name, c.year), c.expected) << c.name;
}

TEST(AMInstaller, UninstallerIsStartedFromTheMakersSharedFolder) {
  CFURLRef url = nullptr;
  ASSERT_EQ(VelmFileMgrGetFolderPathCopy(nullptr, kVelmFolderTypeFactoryContent, CFSTR("Velm"), &url), 0);
  auto held = CFRef<CFURLRef>::Adopt(url);
  ASSERT_TRUE(held);
  auto pathText = CFRef<CFStringRef>::Adopt(CFURLCopyFileSystemPath(held.get(), kCFURLPOSIXPathStyle));
  const QString folder = VelmQtStringUtils::createQStringFromCFStringRef(pathText.get());

  AMInstaller::Result missing;
  EXPECT_EQ(AMInstaller::startUninstall("Velm Kalvoren", 2024, missing), 1059);
  EXPECT_FALSE(missing.process.started());
  EXPECT_EQ(missing.reason.words(false),
            "the uninstaller " + folder + "/Remove Velm Kalvoren 2024.app is missing") << "its path is said";

  const QString record = Root() + "/uninstall.txt";
  ASSERT_TRUE(MakeRecordingBundle(folder, "Remove Velm Kalvoren 2024", record));
  AMInstaller::Result result;
  ASSERT_EQ(AMInstaller::startUninstall("Velm Kalvoren Vantor", 2024, result), 0);
  ASSERT_GT(result.process.pid(), 0);
  ASSERT_TRUE(WaitForFile(record));
  EXPECT_EQ(VelmTest::ReadFile(record.toStdString()), "\n") << "started without arguments";
  EXPECT_TRUE(WaitUntilEnded(result.process));
}

// A script run as an installer: its exit status and the last line of its error output are
// what a failure says; ending it ends its whole process group, a child that ignores SIGTERM
// and one it started included; a child whose holder goes is left running (only end() acts).
TEST(AMInstallerProcess, TellsHowTheChildEndedAndEndsItsWholeGroup) {
  const QString folder = Root() + "/processes";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString script = folder + "/child.sh";
  ASSERT_TRUE(WriteExecutable(script,
                              "#!/bin/sh\n"
                              "case \"$1\" in\n"
                              "fail) echo first >&2; echo 'cannot install: No space left on device' >&2; echo >&2; exit 3;;\n"
                              "chatty) head -c 1048576 /dev/zero | tr '\\0' x >&2; echo ' last words' >&2; exit 4;;\n"
                              "signal) kill -9 $$;;\n"
                              "hang) trap '' TERM; sleep 600 & echo $! > \"$2\"; wait;;\n"
                              "esac\n"));
  struct Case {
    const char* mode;
    int exitStatus;
    int signal;
    const char* lastLine;
  } cases[] = {
      {"fail", 3, 0, "cannot install: No space left on device"},
      {"chatty", 4, 0, "x last words"},  // far more than the pipe holds: read while it runs, the tail kept
      {"signal", -1, 9, ""},
  };
  for (const Case& c : cases) {
    AMInstaller::Process process;
    ASSERT_EQ(process.start(script, {QString::fromLatin1(c.mode)}, folder + "/errors"), 0);
    ASSERT_TRUE(WaitUntilEnded(process)) << c.mode;
    EXPECT_EQ(process.exitStatus(), c.exitStatus) << c.mode;
    EXPECT_EQ(process.signal(), c.signal) << c.mode;
    const QString line = process.lastErrorLine();
    if (*c.lastLine) {
      EXPECT_TRUE(line.endsWith(QString::fromLatin1(c.lastLine))) << c.mode << ": " << line.right(80).toStdString();
    } else {
      EXPECT_TRUE(line.isEmpty()) << c.mode << ": " << line.toStdString();
    }
    EXPECT_LE(line.size(), AMInstaller::Process::kErrorTailBytes) << c.mode;
    EXPECT_FALSE(process.end()) << "nothing left to end";
  }

  AMInstaller::Process missing;
  EXPECT_EQ(missing.start(folder + "/absent", {}, folder + "/errors"), ENOENT);
  EXPECT_FALSE(missing.started());

  for (const bool byHolder : {false, true}) {
    const QString grandchild = folder + (byHolder ? "/held.pid" : "/ended.pid");
    qint64 leader = 0;
    quint64 started = 0;
    {
      AMInstaller::Process process;
      ASSERT_EQ(process.start(script, {QStringLiteral("hang"), grandchild}, folder + "/errors"), 0);
      leader = process.pid();
      started = process.startTime();
      EXPECT_NE(started, 0u);
      ASSERT_TRUE(WaitForFile(grandchild));
      QThread::msleep(100);
      EXPECT_FALSE(process.poll());
      if (!byHolder) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(process.end());
        EXPECT_LT(timer.elapsed(), kWaitMs);
        EXPECT_TRUE(process.ended());
        EXPECT_EQ(process.signal(), SIGKILL) << "it ignored SIGTERM";
      }
    }
    const qint64 sleeper = QString::fromStdString(VelmTest::ReadFile(grandchild.toStdString())).trimmed().toLongLong();
    ASSERT_GT(sleeper, 0);
    if (byHolder) {
      // Dropping the holder freed its pipe only: the child and its group run on.
      QThread::msleep(200);
      EXPECT_TRUE(AMInstaller::isInstallerRunning(leader)) << "a holder that goes ends nothing";
      EXPECT_TRUE(AMInstaller::isInstallerRunning(sleeper));
      // Taken again by its pid and start time, it is ended as one of ours.
      AMInstaller::Process adopted;
      EXPECT_FALSE(adopted.adopt(leader, started + 1)) << "another process under a reused pid";
      ASSERT_TRUE(adopted.adopt(leader, started));
      EXPECT_TRUE(adopted.end());
      EXPECT_TRUE(adopted.ended());
      int status = 0;
      EXPECT_EQ(::waitpid(static_cast<pid_t>(leader), &status, 0), leader);  // our child: reaped here
    }
    EXPECT_TRUE(WaitUntilEnded(sleeper)) << "the group's other process is gone too";
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(leader))) << "the leader was reaped";
  }
}

// The descriptors an installer holds: its three streams alone, whatever this process had
// open without close-on-exec (a library's socket pair, a pipe).
TEST(AMInstallerProcess, AChildHoldsNoDescriptorAboveItsThreeStreams) {
  const QString folder = Root() + "/descriptors";
  ASSERT_TRUE(QDir().mkpath(folder));
  int sockets[2] = {-1, -1};
  int pipe[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);  // inheritable, as libcurl's wake-up pair
  ASSERT_EQ(::pipe(pipe), 0);
  const int high = ::fcntl(sockets[0], F_DUPFD, 900);  // far above the others
  ASSERT_GE(high, 900);
  AMInstaller::Process process;
  // The shell lists its own descriptors (a glob of its own: no child, no saved stream; the
  // glob's own folder is closed by the time each is looked at).
  ASSERT_EQ(process.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("set -- /proc/$$/fd/*; exec >&2; for f; do [ -L \"$f\" ] && echo \"${f##*/}\"; done; true")},
                          folder + "/errors"),
            0);
  ASSERT_TRUE(WaitUntilEnded(process));
  for (const int fd : {sockets[0], sockets[1], pipe[0], pipe[1], high}) ::close(fd);
  EXPECT_EQ(process.exitStatus(), 0);
  const QStringList held = QString::fromStdString(VelmTest::ReadFile((folder + "/errors").toStdString()))
                               .split(u'\n', Qt::SkipEmptyParts);
  EXPECT_EQ(held, QStringList({"0", "1", "2"}));
}

// The resident memory of a process in KiB (VmRSS of /proc/<pid>/status), -1 when unread.
qint64 ResidentKiB(qint64 pid) {
  const QStringList lines = QString::fromStdString(VelmTest::ReadFile("/proc/" + std::to_string(pid) + "/status"))
                                .split(u'\n');
  for (const QString& line : lines) {
    if (line.startsWith(QStringLiteral("VmRSS:"))) return line.mid(6).simplified().section(u' ', 0, 0).toLongLong();
  }
  return -1;
}

// The relay between an installer and its error file holds little memory while its installer
// runs, whatever this process holds: it is a small program of its own, not a copy of this one.
TEST(AMInstallerProcess, TheRelayHoldsLittleMemoryWhileItsInstallerRuns) {
  constexpr qint64 kRelayResidentKiB = 8 * 1024;
  const QString folder = Root() + "/resident";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString started = folder + "/started.pid";
  AMInstaller::Process process;
  ASSERT_EQ(process.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 600"), started},
                          folder + "/errors"),
            0);
  const qint64 installer = WaitForPidLine(started);
  ASSERT_GT(installer, 0);
  ASSERT_NE(installer, process.pid()) << "the installer runs as the relay's child";
  const qint64 relay = ResidentKiB(process.pid());
  EXPECT_GT(relay, 0);
  EXPECT_LT(relay, kRelayResidentKiB) << "this process holds " << ResidentKiB(::getpid()) << " KiB";
  EXPECT_TRUE(process.end());
  EXPECT_TRUE(WaitUntilEnded(installer));
}

// The relay's keeping of the error file, write by write: the file never passes its bound and
// always holds the output's last bytes (when a write would pass the bound, the last kKeptBytes
// with the last line among them), a reader's emptying included.
TEST(AMInstallerRelay, KeepsTheErrorFileWithinItsBoundAndHoldingTheLastBytes) {
  constexpr size_t kBound = VelmInstallerRelay::kFileBytes;
  constexpr size_t kKept = VelmInstallerRelay::kKeptBytes;
  std::string output;  // numbered lines: any two windows of it differ
  for (int line = 0; output.size() < 2 * kBound + 1024 * 1024; ++line) {
    char text[16];
    std::snprintf(text, sizeof text, "l%07d\n", line);
    output += text;
  }
  struct Case {
    const char* name;
    std::vector<size_t> writes;
    int emptiedBefore;  // the write before which a reader empties the file, or -1
    size_t finalBytes;
  };
  const Case cases[] = {
      {"within the bound", {1000, 2000}, -1, 3000},
      {"up to the bound", {kBound - 10, 10}, -1, kBound},
      {"one byte past it", {kBound - 10, 11}, -1, kKept},
      {"writes longer than what is kept", {40000, 40000}, -1, kKept},
      {"one write longer than the bound", {100000}, -1, kKept},
      {"emptied by the reader", {60000, 5000}, 1, 5000},
      // 16 writes fill the file; each 9th after that empties it and gives it 32 KiB.
      {"a long run of reads", std::vector<size_t>(256, 4096), -1, 53248},
  };
  const std::string path = (Root() + "/relay.errors").toStdString();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const auto ring = std::make_unique<VelmInstallerRelay::Ring>();
    size_t written = 0;
    std::string text;
    for (size_t i = 0; i < c.writes.size(); ++i) {
      if (static_cast<int>(i) == c.emptiedBefore) {
        ASSERT_EQ(::ftruncate(fd, 0), 0);
      }
      ASSERT_LE(written + c.writes[i], output.size());
      VelmInstallerRelay::Keep(fd, *ring, output.data() + written, c.writes[i]);
      written += c.writes[i];
      text = VelmTest::ReadFile(path);
      ASSERT_LE(text.size(), kBound) << "after write " << i;
      ASSERT_TRUE(text == output.substr(written - text.size(), text.size()))
          << "after write " << i << ": not the output's last bytes";
    }
    EXPECT_EQ(text.size(), c.finalBytes);
    ::close(fd);
  }
}

// A relay program that is missing or cannot be run fails the start at once with its cause:
// the install fails naming the relay, and the installer never runs.
TEST(AMInstallerProcess, ARelayThatCannotRunFailsTheStartWithItsCause) {
  const QString folder = Root() + "/norelay";
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString record = folder + "/arguments.txt";
  ASSERT_TRUE(MakeRecordingBundle(folder, "Velm Brastic Installer", record));
  const QString notExecutable = folder + "/VelmInstallerRelay";
  ASSERT_TRUE(VelmTest::WriteFile(notExecutable.toStdString(), "#!/bin/sh\nexit 0\n"));
  struct Case {
    const char* name;
    QString relay;
    int error;
    const char* words;
  } cases[] = {
      {"missing", folder + "/absent/VelmInstallerRelay", ENOENT, "the folder does not exist"},
      {"not executable", notExecutable, EACCES, "permission denied"},
      {"under a file", notExecutable + "/VelmInstallerRelay", ENOTDIR, "the folder does not exist"},
      {"name too long", folder + "/" + QString(5000, u'r'), ENAMETOOLONG, "the file name is too long"},
  };
  struct Restore {
    ~Restore() { AMInstaller::setRelayProgram(kBundleRelay); }
  } restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AMInstaller::setRelayProgram(c.relay);
    AMInstaller::Process process;
    EXPECT_EQ(process.start(QStringLiteral("/bin/true"), {}, folder + "/errors"), c.error);
    EXPECT_FALSE(process.started());
    EXPECT_EQ(process.unstartedRelay(), c.relay);

    AMInstaller::Result result;
    EXPECT_EQ(AMInstaller::startInstaller(folder + "/Velm Brastic Installer.app", result, folder + "/errors"), 1003);
    EXPECT_FALSE(result.process.started());
    EXPECT_EQ(result.reason.words(false).toStdString(), (c.relay + " could not be started: " + c.words).toStdString());
    QThread::msleep(200);
    EXPECT_FALSE(QFileInfo::exists(record)) << "the installer ran";
  }
  // Without an error file no relay runs: the program starts as before.
  AMInstaller::Process direct;
  ASSERT_EQ(direct.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 5")}, {}), 0);
  ASSERT_TRUE(WaitUntilEnded(direct));
  EXPECT_EQ(direct.exitStatus(), 5);
}

// An installer's error output stays within its bound, whether or not anything reads the
// file, while it runs and after; the installer is never held up, and its last line stays.
TEST(AMInstallerProcess, TheErrorFileStaysWithinItsBoundWithOrWithoutAReader) {
  const QString folder = Root() + "/bounded";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString script = folder + "/chatty.sh";
  ASSERT_TRUE(WriteExecutable(script,
                              "#!/bin/sh\n"
                              "yes 'cannot copy a file: Permission denied' | head -c 8388608 >&2\n"
                              "echo >&2; echo 'last words' >&2; exit 0\n"));
  for (const bool read : {false, true}) {
    const QString errors = folder + (read ? "/read.errors" : "/unread.errors");
    AMInstaller::Process process;
    ASSERT_EQ(process.start(script, {}, errors), 0) << read;
    const pid_t leader = static_cast<pid_t>(process.pid());
    if (!read) process = AMInstaller::Process();  // no manager: nothing reads or empties the file
    qint64 largest = 0;
    int status = -1;
    bool ended = false;
    QElapsedTimer timer;
    timer.start();
    while (!ended && timer.elapsed() < kWaitMs) {
      largest = std::max(largest, QFileInfo(errors).size());
      ended = read ? process.poll() : ::waitpid(leader, &status, WNOHANG) == leader;
      QThread::msleep(2);
    }
    ASSERT_TRUE(ended) << read;
    largest = std::max(largest, QFileInfo(errors).size());
    EXPECT_LE(largest, AMInstaller::Process::kErrorFileBytes) << read;
    EXPECT_GT(largest, 0) << read;
    if (read) {
      EXPECT_EQ(process.exitStatus(), 0);
      EXPECT_EQ(process.lastErrorLine(), QStringLiteral("last words"));
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(AMInstaller::Process::lastLineOf(errors), QStringLiteral("last words")) << read;
    const QString text = QString::fromStdString(VelmTest::ReadFile(errors.toStdString()));
    EXPECT_TRUE(text.contains(QStringLiteral("cannot copy a file: Permission denied\n"))) << read;
  }
}

// The child is held before it runs anything of its own until placed has run (there a marker
// is written); a starter killed at that point leaves no installer that ran.
constexpr char kKilledStartVariable[] = "VELM_TEST_KILLED_START";

TEST(AMInstallerProcess, PlacedRunsBeforeTheProgramAndAKilledStarterLeavesNothingRunning) {
  const QString folder = Root() + "/held";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString ran = folder + "/ran";
  const QStringList touch{QStringLiteral("-c"), QStringLiteral("echo started > \"$0\""), ran};
  AMInstaller::Process process;
  bool sawNothingRun = false;
  qint64 placedPid = 0;
  ASSERT_EQ(process.start(QStringLiteral("/bin/sh"), touch, folder + "/errors",
                          [&](const AMInstaller::Process& child) {
                            placedPid = child.pid();
                            EXPECT_NE(child.startTime(), 0u);
                            QThread::msleep(300);
                            sawNothingRun = !QFileInfo::exists(ran);
                            return 0;
                          }),
            0);
  EXPECT_EQ(placedPid, process.pid());
  EXPECT_TRUE(sawNothingRun) << "the program ran before placed had ended";
  ASSERT_TRUE(WaitUntilEnded(process));
  EXPECT_EQ(process.exitStatus(), 0);
  EXPECT_TRUE(QFileInfo::exists(ran));
  ASSERT_TRUE(QFile::remove(ran));

  // A failed exec is still the start's errno, after placed.
  AMInstaller::Process missing;
  bool placedMissing = false;
  EXPECT_EQ(missing.start(folder + "/absent", {}, folder + "/errors",
                          [&](const AMInstaller::Process&) {
                            placedMissing = true;
                            return 0;
                          }),
            ENOENT);
  EXPECT_TRUE(placedMissing);
  EXPECT_FALSE(missing.started());

  // This test's program, killed inside placed (where the marker would be written).
  QProcess starter;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kKilledStartVariable, folder);
  starter.setProcessEnvironment(environment);
  starter.setProcessChannelMode(QProcess::MergedChannels);
  starter.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                {QStringLiteral("--gtest_filter=AMInstallerProcess.KilledInsidePlaced")});
  ASSERT_TRUE(starter.waitForFinished(kWaitMs));
  EXPECT_EQ(starter.exitStatus(), QProcess::CrashExit) << starter.readAll().toStdString();
  const qint64 child = QString::fromStdString(VelmTest::ReadFile((folder + "/child.pid").toStdString())).toLongLong();
  ASSERT_GT(child, 0);
  EXPECT_TRUE(WaitUntilEnded(child)) << "the held child ends once its starter is gone";
  QThread::msleep(200);
  EXPECT_FALSE(QFileInfo::exists(ran)) << "no installer ran without its marker";
  // The marker was in place when the starter was killed: the child that never ran took it.
  EXPECT_FALSE(QFileInfo::exists(folder + "/marker.json")) << "a marker names an installer that never ran";
}

// Run by the test above in a child process only: starts an installer and is killed where
// the manager writes its marker.
TEST(AMInstallerProcess, KilledInsidePlaced) {
  const char* folder = std::getenv(kKilledStartVariable);
  if (!folder) GTEST_SKIP() << "run by PlacedRunsBeforeTheProgramAndAKilledStarterLeavesNothingRunning";
  const QString ran = QString::fromLocal8Bit(folder) + "/ran";
  AMInstaller::Process process;
  process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo started > \"$0\""), ran}, {},
                [&](const AMInstaller::Process& child) {
                  // Killed once the marker is in place, before the go.
                  const std::string marker = std::string(folder) + "/marker.json";
                  if (child.removeIfUnstarted(QString::fromStdString(marker)) != 0) return EIO;
                  VelmTest::WriteFile(marker, "{}");
                  VelmTest::WriteFile(std::string(folder) + "/child.pid", std::to_string(child.pid()));
                  ::raise(SIGKILL);
                  return 0;
                });
  ADD_FAILURE() << "not killed";
}

// A placed that fails (a marker that cannot be written) or throws (no memory) starts nothing:
// start answers its failure, the child ends unstarted, takes the file it was told of and is
// reaped.
TEST(AMInstallerProcess, APlacedThatFailsStartsNothing) {
  const QString folder = FreshFolder("unplaced");
  ASSERT_FALSE(folder.isEmpty());
  const QString ran = folder + "/ran";
  const QString marker = folder + "/marker.json";
  struct Case {
    const char* name;
    int failure;
    bool named;    // the child was told of the marker first
    bool written;  // the marker was in place when placed failed
    enum Thrown { kNothing, kNoMemory, kOther } thrown;  // thrown instead of answering failure
    int answer;                                        // start's
  };
  const Case cases[] = {
      {"folder refused", EACCES, false, false, Case::kNothing, EACCES},
      {"told, then the disk was full", ENOSPC, true, false, Case::kNothing, ENOSPC},
      {"told and written, then another failure", EIO, true, true, Case::kNothing, EIO},
      {"a status of the core", 1001, true, true, Case::kNothing, 1001},
      {"no memory before the child was told", 0, false, false, Case::kNoMemory, ENOMEM},
      {"told and written, then no memory", 0, true, true, Case::kNoMemory, ENOMEM},
      {"told, then another exception", 0, true, false, Case::kOther, ECANCELED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AMInstaller::Process process;
    qint64 held = 0;
    const int status = process.start(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo started > \"$0\""), ran}, folder + "/errors",
        [&](const AMInstaller::Process& child) {
          held = child.pid();
          if (c.named && child.removeIfUnstarted(marker) != 0) return EIO;
          if (c.written) VelmTest::WriteFile(marker.toStdString(), "{}");
          if (c.thrown == Case::kNoMemory) throw std::bad_alloc();
          if (c.thrown == Case::kOther) throw std::runtime_error("placed");
          return c.failure;
        });
    EXPECT_EQ(status, c.answer);
    EXPECT_FALSE(process.started());
    ASSERT_GT(held, 0);
    EXPECT_TRUE(WaitUntilEnded(held));
    errno = 0;
    EXPECT_EQ(::waitpid(static_cast<pid_t>(held), nullptr, WNOHANG), -1) << "the held child is not reaped";
    EXPECT_EQ(errno, ECHILD);
    EXPECT_FALSE(QFileInfo::exists(ran)) << "the program ran";
    EXPECT_FALSE(QFileInfo::exists(marker)) << "the marker of a child that never ran stays";
    QFile::remove(marker);
  }
  // Outside placed there is no held child to tell; a name past the bound is said as too long.
  AMInstaller::Process none;
  EXPECT_EQ(none.removeIfUnstarted(marker), ECHILD);
  EXPECT_EQ(none.removeIfUnstarted(folder + u'/' + QString(AMInstaller::Process::kMaxRemovedPathBytes, u'x')),
            ENAMETOOLONG);
}

// A go given inside placed lets the program run there and then: whatever placed answers after
// it, the start has happened (start answers 0 and the program runs to its end, its marker kept);
// nothing more can be said to the child after it, and outside placed there is no child to let go.
TEST(AMInstallerProcess, AGoGivenInsidePlacedRunsTheProgramWhateverPlacedAnswersAfter) {
  const QString folder = FreshFolder("gone");
  ASSERT_FALSE(folder.isEmpty());
  const QString ran = folder + "/ran";
  const QString marker = folder + "/marker.json";
  struct Case {
    const char* name;
    int after;  // placed's answer after its go
  };
  for (const Case& c : {Case{"then placed succeeds", 0}, Case{"then placed fails", EIO}}) {
    SCOPED_TRACE(c.name);
    QFile::remove(ran);
    AMInstaller::Process process;
    int went = -1;
    int secondGo = 0;
    int toldAfter = 0;
    const int status = process.start(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo started > \"$0\""), ran}, folder + "/errors",
        [&](const AMInstaller::Process& child) {
          if (child.removeIfUnstarted(marker) != 0) return EIO;
          VelmTest::WriteFile(marker.toStdString(), "{}");
          went = child.go();
          secondGo = child.go();
          toldAfter = child.removeIfUnstarted(marker);
          return c.after;
        });
    EXPECT_EQ(went, 0);
    EXPECT_EQ(secondGo, ECHILD) << "one go only";
    EXPECT_EQ(toldAfter, ECHILD) << "nothing is said to a child let go";
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(process.started());
    EXPECT_TRUE(WaitUntilEnded(process));
    EXPECT_EQ(process.exitStatus(), 0);
    EXPECT_TRUE(QFileInfo::exists(ran)) << "the program did not run";
    EXPECT_TRUE(QFileInfo::exists(marker)) << "the marker of a child that ran is its starter's to remove";
    QFile::remove(marker);
  }
  AMInstaller::Process none;
  EXPECT_EQ(none.go(), ECHILD);
}

// end() keeps its grace while any process of the installer lives, not only its leader: a
// helper that cleans up on SIGTERM gets its time after the leader has gone. A helper that
// moved to a session of its own (setsid) is found among the leader's descendants and ended.
TEST(AMInstallerProcess, EndGivesEveryHelperItsGraceAndFindsThoseInOtherSessions) {
  const QString folder = Root() + "/helpers";
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString script = folder + "/installer.sh";
  ASSERT_TRUE(WriteExecutable(script,
                              "#!/bin/sh\n"
                              "case \"$1\" in\n"
                              "cleaner) sh -c 'trap \"sleep 0.5; echo cleaned > $0; exit 0\" TERM; "
                              "echo $$ > $0.pid; while :; do sleep 0.05; done' \"$2\" &;;\n"
                              "session) setsid sh -c 'echo $$ > $0.pid; exec sleep 600' \"$2\" &;;\n"
                              "esac\n"
                              "wait\n"));
  struct Case {
    const char* mode;
    bool cleans;  // the helper writes its file once SIGTERM came
  } cases[] = {{"cleaner", true}, {"session", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const QString mark = folder + "/" + c.mode;
    AMInstaller::Process process;
    ASSERT_EQ(process.start(script, {QString::fromLatin1(c.mode), mark}, folder + "/errors"), 0);
    const qint64 helper = WaitForPidLine(mark + ".pid");
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(process.end());
    EXPECT_EQ(QFileInfo::exists(mark), c.cleans) << "the helper had its grace";
    EXPECT_TRUE(WaitUntilEnded(helper)) << "no helper is left";
  }
}

// Spawns "sleep 60" as the leader of a session of its own under the pid wanted, through the
// kernel's next-pid setting (other processes may take that pid first: a few tries). The
// test's child, or 0 when it did not get that pid.
pid_t SpawnSessionLeaderAt(pid_t wanted) {
  for (int tries = 0; tries < 20; ++tries) {
    const int next = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
    if (next < 0) return 0;
    const std::string last = std::to_string(wanted - 1);
    const bool set = ::write(next, last.data(), last.size()) == static_cast<ssize_t>(last.size());
    ::close(next);
    if (!set) return 0;
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char sleep[] = "sleep";
    char seconds[] = "60";
    char* argv[] = {sleep, seconds, nullptr};
    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, "sleep", nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    if (err != 0) return 0;
    if (pid == wanted) return pid;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (QFileInfo::exists(QStringLiteral("/proc/%1").arg(wanted))) return 0;  // another process took it
  }
  return 0;
}

// end() against faults of its /proc walk: a walk that finds nothing (no descriptor left to
// read /proc with) still gives the leader its grace; helpers that start and end all the
// time do not keep it past its bound; and once the leader is reaped its pid, which the
// system may give to an unrelated session leader meanwhile, names no process to end.
TEST(AMInstallerProcess, EndKeepsItsPromiseWhateverTheProcessWalkFinds) {
  const QString folder = Root() + "/walk";
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString script = folder + "/installer.sh";
  ASSERT_TRUE(WriteExecutable(script,
                              "#!/bin/sh\n"
                              "case \"$1\" in\n"
                              "cleaner) trap 'sleep 0.5; echo cleaned > \"$2\"; exit 0' TERM; echo $$ > \"$2.pid\";"
                              " while :; do sleep 0.05; done;;\n"
                              "churn) sh -c 'echo $$ > $0.pid; while :; do sh -c \"exit 0\" & sleep 0.01; done' \"$2\" &"
                              " wait;;\n"
                              "bystander) setsid sh -c 'trap \"sleep 1.5; echo cleaned > $0; exit 0\" TERM;"
                              " echo $$ > $0.pid; while :; do sleep 0.05; done' \"$2\" & wait;;\n"
                              "esac\n"));
  enum Fault { kNone, kNoDescriptors, kPidReused };
  struct Case {
    const char* mode;
    Fault fault;
    bool cleans;  // the process that traps SIGTERM writes its file
  } cases[] = {
      {"cleaner", kNoDescriptors, true},
      {"churn", kNone, false},
      {"bystander", kPidReused, true},
  };
  // The bystander's case holds only once the system has given it the reaped leader's pid,
  // which another process may take first: tried again with a new leader when it did not.
  constexpr int kBystanderTries = 10;
  bool bystanderPlaced = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const QString mark = folder + "/" + c.mode;
    const int tries = c.fault == kPidReused ? kBystanderTries : 1;
    bool placed = false;
    for (int attempt = 1; attempt <= tries && !placed; ++attempt) {
      SCOPED_TRACE(attempt);
      QFile::remove(mark);
      QFile::remove(mark + ".pid");
      AMInstaller::Process process;
      ASSERT_EQ(process.start(script, {QString::fromLatin1(c.mode), mark}, folder + "/errors"), 0);
      const qint64 leader = process.pid();
      const qint64 helper = WaitForPidLine(mark + ".pid");  // written after its trap is set
      ASSERT_GT(helper, 0);

      rlimit descriptors{};
      ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &descriptors), 0);
      std::atomic<pid_t> bystander{0};
      std::thread placer;
      if (c.fault == kNoDescriptors) {
        rlimit none = descriptors;
        none.rlim_cur = 0;  // every open fails with EMFILE, /proc's included
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
      } else if (c.fault == kPidReused) {
        // As soon as the leader is reaped, a session leader of no installer's takes its pid.
        placer = std::thread([&] {
          QElapsedTimer timer;
          timer.start();
          while (QFileInfo::exists(QStringLiteral("/proc/%1").arg(leader)) && timer.elapsed() < kWaitMs) {
            QThread::msleep(2);
          }
          bystander = SpawnSessionLeaderAt(static_cast<pid_t>(leader));
        });
      }
      const bool ended = process.end();
      if (c.fault == kNoDescriptors) {
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &descriptors), 0);
      }
      if (placer.joinable()) placer.join();

      EXPECT_TRUE(ended);
      EXPECT_TRUE(process.ended());
      EXPECT_EQ(QFileInfo::exists(mark), c.cleans) << "the process that cleans up had its grace";
      EXPECT_TRUE(WaitUntilEnded(helper)) << "no helper is left";
      placed = c.fault != kPidReused || bystander.load() == leader;
      if (c.fault == kPidReused && placed) {
        EXPECT_TRUE(AMInstaller::isInstallerRunning(bystander.load())) << "a process of no installer's is left alone";
      }
      if (const pid_t other = bystander.load(); other > 0) {
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
      }
    }
    bystanderPlaced = bystanderPlaced && placed;
  }
  if (!bystanderPlaced)
    GTEST_SKIP() << "the system gave the reaped leader's pid to another process on each of " << kBystanderTries
                 << " tries";
}

}  // namespace
