// The update package against a local HTTP server: final names, error statuses, checksum
// verification, refused addresses, and the installer hand-over through stand-in programs.
#include "AutoUpdate/UpdatePackage.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <atomic>

#include "AutoUpdate/HttpDownloader.h"
#include "AutoUpdate/HttpDownloader2.h"
#include "TestHttpServer.h"
#include "TestRoot.h"
#include "ToolboxTestApp.h"

namespace {

// Served as the body of both the Setup.dmg and the Update.pkg routes; its length without the
// terminating NUL is 29 bytes, which is the `sizeof(kBody) - 1` used as the expected size.
const char kBody[] = "installer bytes of the update";

// `toHex` gives lower-case hex, so this returns the lower-case MD5; the tests upper-case it where
// they check how case is compared.
QString Md5Of(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

class UpdatePackageTest : public ::testing::Test {
 protected:
  // One server serves the whole suite, and the routes set here are shared by every test; later
  // tests add or replace routes on the same server.
  static void SetUpTestSuite() {
    // The test application is set up first, since the packages and downloaders below are QObjects
    // whose signals the tests wait on.
    VelmToolboxTest::App();
    sServer = new VelmTest::HttpTestServer();
    ASSERT_TRUE(sServer->Start());
    VelmTest::HttpReply reply;
    reply.body = kBody;
    // The same bytes sit under a .dmg name and a .pkg name, so both kinds of download can be
    // checked against one checksum.
    ASSERT_TRUE(sServer->SetRoute("GET", "/files/Setup.dmg", reply));
    ASSERT_TRUE(sServer->SetRoute("GET", "/files/Update.pkg", reply));
    VelmTest::HttpReply missing;
    missing.status = 404;
    missing.body = "not found";
    // A route that answers 404 with a body, used to check the status, the error text and that no
    // rename happens.
    ASSERT_TRUE(sServer->SetRoute("GET", "/files/Missing.dmg", missing));
  }
  static void TearDownTestSuite() {
    delete sServer;
    sServer = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(sServer, nullptr);
    // A folder of the test's own, without what other tests downloaded into theirs.
    const std::string folder = VelmTest::TestRoot() + "/Downloads/" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Emptying the folder keeps files left from an earlier run from satisfying the `QFile::exists`
    // checks.
    ASSERT_TRUE(VelmTest::MakeEmptyDir(folder));
    fFolder = QString::fromStdString(folder);
  }

  // Turns a path into an absolute URL on the local server's address and port.
  QUrl Url(const char* path) { return QUrl(QString::fromStdString(sServer->Url(path))); }

  // Downloads and waits for the completion signal.
  bool Download(UpdatePackage& package) {
    // The spy is attached before `download()`, so a completion emitted at once, as for refused
    // URLs, is still counted.
    QSignalSpy complete(&package, &UpdatePackage::downloadComplete);
    package.download();
    // True once the completion signal arrived and `isDownloaded()` holds; the 404 and refused-URL
    // tests expect true here, so this means the attempt ended, not that it succeeded.
    return VelmToolboxTest::WaitFor([&] { return complete.count() > 0; }) && package.isDownloaded();
  }

  // A stand-in program that records its arguments in <name>.args and prints output.
  QString Tool(const QString& name, const QString& output) {
    // The script is written into the test's own folder, so its `.args` file lands there too and is
    // wiped by the next SetUp.
    const QString path = fFolder + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // printf writes each argument on its own line into `<path>.args`; the quoted heredoc prints
    // `output` with no shell expansion. For example, opening Update.pkg leaves
    // `<fFolder>/Update.pkg` followed by a newline.
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.args'\ncat <<'END'\n%2\nEND\n")
                   .arg(path, output)
                   .toUtf8());
    file.close();
    // Owner read, write and execute, so the package can start the script directly.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }

  // Created in SetUpTestSuite and deleted in TearDownTestSuite; SetUp asserts it is not null.
  static VelmTest::HttpTestServer* sServer;
  // The per-test download folder, named after the running test.
  QString fFolder;
};

VelmTest::HttpTestServer* UpdatePackageTest::sServer = nullptr;

TEST_F(UpdatePackageTest, DownloadsUnderTheTemporaryNameThenTheFinalOne) {
  UpdatePackage package(Url("/files/Setup.dmg"), fFolder);
  // Before any download the package already has a path: the final name plus `.download`.
  EXPECT_EQ(package.filePath(), fFolder + "/Setup.dmg.download");
  package.setExpectedChecksum(Md5Of(kBody).toUpper(), qint64(sizeof(kBody) - 1));
  ASSERT_TRUE(package.ping());
  ASSERT_TRUE(Download(package));
  EXPECT_EQ(package.httpStatus(), 200);
  EXPECT_TRUE(package.isVerified());
  EXPECT_EQ(package.filePath(), fFolder + "/Setup.dmg");
  // After verification the temporary file is renamed, so only the final name remains.
  EXPECT_FALSE(QFile::exists(fFolder + "/Setup.dmg.download"));
  EXPECT_TRUE(package.verifyDownload(Md5Of(kBody)));
  EXPECT_FALSE(package.verifyDownload(Md5Of(kBody).toUpper()));  // case-sensitive
  QFile file(package.filePath());
  // The file's MD5 comes back in lower-case hex, equal to `Md5Of`.
  EXPECT_EQ(UpdatePackage::calcMd5ChecksumFromFile(&file), Md5Of(kBody));

  const auto requests = sServer->Requests();
  ASSERT_FALSE(requests.empty());
  // The last request the server recorded carries the package's own User-Agent.
  EXPECT_EQ(requests.back().Header("User-Agent"), "VelmUpdatePackage/1.0");
}

TEST_F(UpdatePackageTest, HttpErrorKeepsTheTemporaryName) {
  UpdatePackage package(Url("/files/Missing.dmg"), fFolder);
  package.setExpectedChecksum(Md5Of(kBody), 0);
  ASSERT_TRUE(Download(package));
  EXPECT_EQ(package.httpStatus(), 404);
  EXPECT_EQ(package.errorMessage(), QStringLiteral("Http error 404"));
  // On an HTTP error the temporary name is kept, and nothing is renamed.
  EXPECT_EQ(package.filePath(), fFolder + "/Missing.dmg.download");
  // A failed download is never handed to the installer.
  EXPECT_FALSE(package.runInstaller());
}

TEST_F(UpdatePackageTest, AFileThatFailsItsChecksumIsRemovedAndNeverRun) {
  struct Case {
    const char* label;
    QString md5;
    qint64 size;
  } cases[] = {
      {"wrong MD5", Md5Of("something else"), 0},
      {"wrong size", Md5Of(kBody), 3},
  };
  for (const Case& c : cases) {
    // Every case reuses one folder; because a failed file is deleted under both names, each case
    // starts without leftovers.
    UpdatePackage package(Url("/files/Update.pkg"), fFolder);
    package.setExpectedChecksum(c.md5, c.size);
    ASSERT_TRUE(Download(package)) << c.label;
    EXPECT_EQ(package.httpStatus(), 200);
    EXPECT_FALSE(package.isVerified()) << c.label;
    EXPECT_FALSE(package.errorMessage().isEmpty());
    EXPECT_FALSE(QFile::exists(fFolder + "/Update.pkg")) << c.label;
    EXPECT_FALSE(QFile::exists(fFolder + "/Update.pkg.download")) << c.label;
    EXPECT_FALSE(package.runInstaller());
  }
  // Without a checksum from the catalogue the file is kept but not run.
  UpdatePackage unchecked(Url("/files/Update.pkg"), fFolder);
  ASSERT_TRUE(Download(unchecked));
  EXPECT_TRUE(QFile::exists(fFolder + "/Update.pkg"));
  EXPECT_FALSE(unchecked.isVerified());
  EXPECT_FALSE(unchecked.runInstaller());
}

TEST_F(UpdatePackageTest, RefusesAddressesAndNamesThatAreNotPlainDownloads) {
  // These are a non-HTTP scheme (file, ftp), a path ending in `..`, a path ending in `/` with no
  // file name, and a name with an escaped backslash. None yields a plain file name, so `filePath`
  // stays empty.
  const char* urls[] = {"file:///etc/passwd", "ftp://127.0.0.1/x.pkg", "http://127.0.0.1/files/..",
                        "http://127.0.0.1/files/", "http://127.0.0.1/a%5Cb.pkg"};
  for (const char* url : urls) {
    UpdatePackage package(QUrl(QString::fromLatin1(url)), fFolder);
    EXPECT_TRUE(package.filePath().isEmpty()) << url;
    EXPECT_FALSE(package.ping()) << url;
    // Download still returns true because completion is signalled at once; a status of 0 shows no
    // request was answered.
    EXPECT_TRUE(Download(package)) << url;  // completes at once, with an error
    EXPECT_EQ(package.httpStatus(), 0) << url;
    EXPECT_FALSE(package.errorMessage().isEmpty()) << url;
  }
}

TEST_F(UpdatePackageTest, PingFailsForAnUnresolvableHost) {
  // Names under `.invalid` never resolve, so `ping` fails without any server and sets an error
  // text.
  UpdatePackage package(QUrl("http://no-such-host.invalid/Setup.dmg"), fFolder);
  EXPECT_FALSE(package.ping());
  EXPECT_FALSE(package.errorMessage().isEmpty());
}

TEST_F(UpdatePackageTest, InstallerOfAPackageIsOpened) {
  UpdatePackage package(Url("/files/Update.pkg"), fFolder);
  package.setExpectedChecksum(Md5Of(kBody), 0);
  ASSERT_TRUE(Download(package));
  ASSERT_TRUE(package.isVerified());
  // `sOpenProgram` is static and shared by every package, so the default is put back at the end of
  // the test.
  UpdatePackage::sOpenProgram = Tool("open-tool", QString());
  // For a .pkg file, the install path is the downloaded file itself.
  EXPECT_EQ(package.installPath(), fFolder + "/Update.pkg");
  EXPECT_TRUE(package.runInstaller());
  QFile args(UpdatePackage::sOpenProgram + ".args");
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  // The open program received exactly one argument: the package path.
  EXPECT_EQ(QString::fromUtf8(args.readAll()).trimmed(), fFolder + "/Update.pkg");

  // A file changed after the download is not run.
  QFile tampered(package.filePath());
  // Appending one byte changes the MD5, and the next `runInstaller` returns false, so the file is
  // checked again before each run.
  ASSERT_TRUE(tampered.open(QIODevice::Append));
  tampered.write("x");
  tampered.close();
  EXPECT_FALSE(package.runInstaller());
  UpdatePackage::sOpenProgram = QStringLiteral("xdg-open");
}

TEST_F(UpdatePackageTest, DiskImageIsMountedAndItsPackageFound) {
  const QString mountPoint = fFolder + "/Volume";
  // A directory named with `.pkg` and a text file sit on the volume; `installPath` below is still
  // empty, so neither of them is taken as the package.
  ASSERT_TRUE(QDir().mkpath(mountPoint + "/Folder.pkg"));
  QFile(mountPoint + "/ReadMe.txt").open(QIODevice::WriteOnly);
  UpdatePackage package(Url("/files/Setup.dmg"), fFolder);
  package.setExpectedChecksum(Md5Of(kBody), 0);
  ASSERT_TRUE(Download(package));

  // No package in the image: empty install path.
  const QString plist = QStringLiteral(
                            "<dict>\n<key>content-hint</key>\n<string>Apple_HFS</string>\n<key>dev</key>\n"
                            "<string>/dev/disk4</string>\n<key>mount-point</key>\n  <string>%1</string>\n</dict>")
                            .arg(mountPoint);
  // The script prints the dictionary above; `mountDiskImage` takes the mount point from the string
  // after `mount-point`, even with leading spaces before `<string>`.
  UpdatePackage::sDiskImageProgram = Tool("image-tool", plist);
  QString point;
  ASSERT_TRUE(package.mountDiskImage(package.filePath(), point));
  EXPECT_EQ(point, mountPoint);
  // The image is mounted, but the volume holds no package file yet.
  EXPECT_TRUE(package.installPath().isEmpty());
  EXPECT_FALSE(package.runInstaller());

  // Once a real Install.pkg file exists, the same call finds it, so `installPath` looks at the
  // volume again on every call.
  QFile(mountPoint + "/Install.pkg").open(QIODevice::WriteOnly);
  EXPECT_EQ(package.installPath(), mountPoint + "/Install.pkg");
  QFile args(UpdatePackage::sDiskImageProgram + ".args");
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  // The image program was called with `attach`, `-plist` and the downloaded file, in that order.
  EXPECT_EQ(QString::fromUtf8(args.readAll()), "attach\n-plist\n" + package.filePath() + "\n");

  // Output without a mount point, or no such program: not mounted.
  UpdatePackage::sDiskImageProgram = Tool("image-tool-2", QStringLiteral("<dict></dict>"));
  // Output with no mount-point key means not mounted.
  EXPECT_FALSE(package.mountDiskImage(package.filePath(), point));
  UpdatePackage::sDiskImageProgram = fFolder + "/no-such-program";
  // A program that cannot be started also gives false.
  EXPECT_FALSE(package.mountDiskImage(package.filePath(), point));
  // Puts the static default back for later tests.
  UpdatePackage::sDiskImageProgram = QStringLiteral("hdiutil");
}

// Listed codes map to fixed texts; codes missing from the table (8 and 401 here) give "Unknown",
// while 399 has a text of its own.
TEST(HttpDownloader, ErrorTextsAndDateHeader) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{1, "Connection Refused Error"}, {7, "Temporary Network Failure Error"},
               {105, "Proxy Authentication Required Error"}, {203, "Content Not Found Error"},
               {399, "Protocol Failure"}, {8, "Unknown"}, {401, "Unknown"}};
  for (const Case& c : cases) EXPECT_EQ(HttpDownloader::errorText(c.code), QString::fromLatin1(c.text)) << c.code;
  // The date is formatted in UTC with English day and month names and a literal GMT suffix.
  EXPECT_EQ(HttpDownloader::toGMTDateTimeString(QDateTime(QDate(2024, 3, 1), QTime(10, 5, 7), Qt::UTC)),
            QStringLiteral("Fri, 01 Mar 2024 10:05:07 GMT"));
}

TEST_F(UpdatePackageTest, NetworkDownloaderFollowsRedirectsUpToThree) {
  VelmTest::HttpReply redirect;
  redirect.status = 302;
  // Builds the chain /hop0 → /hop1 → … → /hop5 with one 302 per hop; only /hop5 answers with the
  // body.
  for (int i = 0; i < 5; ++i) {
    redirect.headers = {{"Location", "/hop" + std::to_string(i + 1)}};
    ASSERT_TRUE(sServer->SetRoute("GET", "/hop" + std::to_string(i), redirect));
  }
  VelmTest::HttpReply body;
  body.body = kBody;
  ASSERT_TRUE(sServer->SetRoute("GET", "/hop5", body));

  struct Case {
    const char* start;
    bool ok;
  } cases[] = {{"/hop2", true}, {"/hop1", false}};  // three redirects, then four
  for (const Case& c : cases) {
    QByteArray bytes;
    QBuffer output(&bytes);
    HttpDownloader downloader(QStringLiteral("Agent/1"), output);
    QSignalSpy errors(&downloader, &HttpDownloaderBase::downloadError);
    // `syncDownload` returns only after the transfer ends, so the status and output can be read
    // right away.
    downloader.syncDownload(Url(c.start));
    EXPECT_FALSE(downloader.isDownloading());
    if (c.ok) {
      EXPECT_EQ(downloader.httpStatus(), 200);
      EXPECT_EQ(bytes, QByteArray(kBody));
      EXPECT_EQ(errors.count(), 0);
    } else {
      ASSERT_EQ(errors.count(), 1);
      // The error signal carries the text as its first argument.
      EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Redirect Count Exceeded"));
    }
  }
}

// A reply whose body arrives in pieces of the given size, a pause after each.
VelmTest::HttpReply Trickled(const std::string& body, size_t piece, double interval, bool sized = true) {
  VelmTest::HttpReply reply;
  reply.body = body;
  reply.contentLength = sized;
  reply.trickleBytes = piece;
  reply.trickleIntervalSeconds = interval;
  return reply;
}

// How often a signal of the core downloader was emitted. The downloader emits on its download
// thread: the count is an atomic raised there, so what that thread did before the signal (the
// status, the output) is seen by the test thread once it reads the count. A QSignalSpy would
// be filled there and read here unlocked.
class SignalCount {
 public:
  // Accepts any signal member of HttpDownloaderBase whose arguments the counting lambda can
  // ignore.
  template <class Signal>
  SignalCount(const HttpDownloaderBase* sender, Signal signal) {
    // DirectConnection runs the increment in the emitting thread instead of queuing it to
    // `fContext`'s thread, which may not be running an event loop while the test waits.
    QObject::connect(sender, signal, &fContext, [this] { ++fCount; }, Qt::DirectConnection);
  }
  // A sequentially consistent load that pairs with the increment, so effects made before the
  // signal are visible here.
  int count() const { return fCount.load(); }

 private:
  QObject fContext;  // ends the connection with the count
  std::atomic<int> fCount{0};
};

TEST_F(UpdatePackageTest, CoreDownloaderFailsOnABrokenTransferWhateverTheStatus) {
  VelmTest::HttpReply cut;
  cut.action = VelmTest::HttpReply::Action::kRaw;
  // The header promises 1000 bytes, but only 14 arrive before the connection ends; despite the 200
  // status line, the expected status is 0.
  cut.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly the start";
  ASSERT_TRUE(sServer->SetRoute("GET", "/files/Cut.dmg", cut));
  struct Case {
    const char* path;
    int status;
    bool ok;
    QByteArray written;
  } cases[] = {{"/files/Setup.dmg", 200, true, kBody},
               {"/files/Missing.dmg", 404, false, ""},
               {"/files/Cut.dmg", 0, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QByteArray bytes;
    QBuffer output(&bytes);
    HttpDownloader2 downloader(QStringLiteral("Agent/1"), output);
    const SignalCount errors(&downloader, &HttpDownloaderBase::downloadError);
    const SignalCount complete(&downloader, &HttpDownloaderBase::downloadComplete);
    downloader.download(Url(c.path));
    // Completion is emitted on failure too (404 and cut both count one error), so waiting on it is
    // enough for every case.
    ASSERT_TRUE(VelmToolboxTest::WaitFor([&] { return complete.count() > 0; }));
    EXPECT_EQ(downloader.httpStatus(), c.status);
    EXPECT_EQ(errors.count(), c.ok ? 0 : 1);
    EXPECT_EQ(bytes, c.written);
  }
  // The client reported an error after the status had arrived (a body beyond its memory).
  QByteArray bytes;
  QBuffer output(&bytes);
  HttpDownloader2 downloader(QStringLiteral("Agent/1"), output);
  QSignalSpy errors(&downloader, &HttpDownloaderBase::downloadError);
  QSignalSpy complete(&downloader, &HttpDownloaderBase::downloadComplete);
  // Calls the completion handler directly with status 200, some bytes and a nonzero third
  // argument; the status is kept, one error and one completion are emitted, and nothing is
  // written.
  downloader.done(200, QByteArray("partial"), 1002);
  EXPECT_EQ(downloader.httpStatus(), 200);
  EXPECT_EQ(errors.count(), 1);
  EXPECT_EQ(complete.count(), 1);
  EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(UpdatePackageTest, CoreDownloaderGivesAPercentageOnlyWhenTheSizeIsKnown) {
  for (const bool sized : {true, false}) {
    SCOPED_TRACE(sized ? "with Content-Length" : "without Content-Length");
    // 40 bytes in pieces of 4, one every 0.1 s, take about a second, which leaves time to read
    // progress while the body is still arriving.
    ASSERT_TRUE(sServer->SetRoute("GET", "/files/Slow.dmg", Trickled(std::string(40, 'x'), 4, 0.1, sized)));
    QByteArray bytes;
    QBuffer output(&bytes);
    HttpDownloader2 downloader(QStringLiteral("Agent/1"), output);
    QSignalSpy amounts(&downloader, qOverload<qint64, qint64>(&HttpDownloaderBase::updateProgress));
    QSignalSpy percentages(&downloader, qOverload<int>(&HttpDownloaderBase::updateProgress));
    const SignalCount complete(&downloader, &HttpDownloaderBase::downloadComplete);
    downloader.download(Url("/files/Slow.dmg"));
    // Progress read while the body is still arriving.
    ASSERT_TRUE(VelmToolboxTest::WaitFor([&] {
      // Progress is polled by hand until some received bytes are reported.
      downloader.onProgress();
      return !amounts.isEmpty() && amounts.last().at(0).toLongLong() > 0;
    }));
    // The second value is the expected total: 40 from Content-Length, or 0 without it.
    EXPECT_EQ(amounts.last().at(1).toLongLong(), sized ? 40 : 0);
    if (sized) {
      ASSERT_FALSE(percentages.isEmpty());
      // For example, 8 of 40 bytes would give 20.
      EXPECT_GT(percentages.last().at(0).toInt(), 0);
    } else {
      EXPECT_TRUE(percentages.isEmpty()) << "0 expected bytes give no percentage";
    }
    ASSERT_TRUE(VelmToolboxTest::WaitFor([&] { return complete.count() > 0; }));
    EXPECT_EQ(bytes, QByteArray(40, 'x'));
  }
}

TEST_F(UpdatePackageTest, NetworkDownloaderResumesByAppendingThePartialContent) {
  // The body is "0,1,2,…,3999,": 20 + 270 + 3600 + 15000 = 18890 bytes, sent 1000 every 0.2 s, so
  // a pause lands partway through.
  const std::string whole = [] {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += std::to_string(i) + ",";
    return text;
  }();
  ASSERT_TRUE(sServer->SetRoute("GET", "/files/Resume.dmg", Trickled(whole, 1000, 0.2)));
  QByteArray bytes;
  QBuffer output(&bytes);
  HttpDownloader downloader(QStringLiteral("Agent/1"), output);
  QSignalSpy complete(&downloader, &HttpDownloaderBase::downloadComplete);
  QSignalSpy percentages(&downloader, qOverload<int>(&HttpDownloaderBase::updateProgress));
  downloader.download(Url("/files/Resume.dmg"));
  ASSERT_TRUE(VelmToolboxTest::WaitFor([&] { return bytes.size() > 0; }));
  downloader.pause();
  // The bytes already written become the resume offset, for example 1000 after the first piece.
  const qint64 offset = bytes.size();
  ASSERT_GT(offset, 0);
  ASSERT_LT(offset, static_cast<qint64>(whole.size()));

  VelmTest::HttpReply rest;
  rest.status = 206;
  // The replacement route serves only the rest, with 206; for an offset of 1000 the header reads
  // "bytes 1000-18889/18890".
  rest.body = whole.substr(static_cast<size_t>(offset));
  rest.headers = {{"Content-Range", "bytes " + std::to_string(offset) + "-" + std::to_string(whole.size() - 1) + "/" +
                                        std::to_string(whole.size())}};
  ASSERT_TRUE(sServer->SetRoute("GET", "/files/Resume.dmg", rest));
  // Resuming asks for the range from the offset onward and appends the reply to the bytes already
  // in the output.
  downloader.resume();
  ASSERT_TRUE(VelmToolboxTest::WaitFor([&] { return complete.count() > 0; }));
  EXPECT_EQ(downloader.httpStatus(), 206);
  EXPECT_EQ(bytes, QByteArray::fromStdString(whole));
  const auto requests = sServer->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().Header("Range"), "bytes=" + std::to_string(offset) + "-");
  ASSERT_FALSE(percentages.isEmpty());
  EXPECT_EQ(percentages.last().at(0).toInt(), 100) << "counted from the start of the whole file";
}

}  // namespace
