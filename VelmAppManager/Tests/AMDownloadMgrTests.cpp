// The download manager against the local test server: one transfer at a time in each slot
// in arrival order (slow ones sharing the main slot up to its limit), an icon never in an installer's way, a URL never waiting twice, cancel of waiting and running requests, progress
// reports, the URLs it takes, bodies past their limit, and shutdown.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AMDownloadMgr.h"
#include "AMDownloadRec.h"
#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmErrorStatus.h"
#include "LogCapture.h"
#include "ResidentMemory.h"
#include "TestHttpServer.h"
#include "TestRoot.h"
#include "UnansweredPeer.h"
#include "VelmHttp.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 120s;  // sanitizers at a load of 20 on 2 cores; the waits end as soon as they can

// The temporaries beside file that a whole-file write leaves while it runs.
QStringList Temporaries(const QString& file) {
  const QFileInfo info(file);
  return QDir(info.path()).entryList({"." + info.fileName() + ".velm-*"}, QDir::Files | QDir::Hidden);
}

std::string Contents(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string("(none)");
}

// Completions seen, in order, with what each request held when it completed.
struct Completions {
  struct Entry {
    AMDownloadRec* rec;
    int httpCode;
    QByteArray bytes;
    bool cancelled;
    bool onCallerThread;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Entry> entries;

  AMDownloadRec::Completion Make(std::thread::id caller) {
    return [this, caller](AMDownloadRec* rec) {
      std::lock_guard<std::mutex> lock(mutex);
      entries.push_back({rec, rec->httpCode, rec->bytes, rec->cancelled.load(), std::this_thread::get_id() == caller});
      changed.notify_all();
    };
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kWait, [&] { return entries.size() >= count; });
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return entries.size();
  }
  std::vector<Entry> All() {
    std::lock_guard<std::mutex> lock(mutex);
    return entries;
  }
};

class AMDownloadMgrTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { VelmHttp::startup(); }

  void SetUp() override {
    ASSERT_TRUE(fServer.Start());
    ASSERT_EQ(AMDownloadMgr::intialize(), 0);
    fManager = AMDownloadMgr::sharedInstance();
    ASSERT_NE(fManager, nullptr);
  }
  void TearDown() override {
    for (auto& rec : fRecs) fManager->cancel(rec.get());  // nothing stays queued for the next test
    fManager->shutdown();
    fServer.Stop();
  }

  QString Url(const char* path) const { return QString::fromStdString(fServer.Url(path)); }
  AMDownloadRec* Make(const QString& url) {
    fRecs.push_back(CoreRef<AMDownloadRec>::Adopt(new AMDownloadRec(url, fDone.Make(std::this_thread::get_id()))));
    return fRecs.back().get();
  }
  // Routes path to a reply that never comes, and starts a request on it that holds the slot.
  AMDownloadRec* Block(const char* path) {
    VelmTest::HttpReply hang;
    hang.action = VelmTest::HttpReply::Action::kHang;
    EXPECT_TRUE(fServer.SetRoute("GET", path, hang));
    AMDownloadRec* rec = Make(Url(path));
    EXPECT_EQ(fManager->queue(rec), 0);
    EXPECT_TRUE(fServer.WaitForRequests(1, 30));
    return rec;
  }
  std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    for (const auto& request : fServer.Requests()) paths.push_back(request.path);
    return paths;
  }

  VelmTest::HttpTestServer fServer;
  AMDownloadMgr* fManager = nullptr;
  Completions fDone;
  std::vector<CoreRef<AMDownloadRec>> fRecs;
};

TEST_F(AMDownloadMgrTest, FetchesTheWholeBodyAndCompletesOnAPoolThread) {
  VelmTest::HttpReply reply;
  reply.body = std::string(300000, 'z') + "end";
  ASSERT_TRUE(fServer.SetRoute("GET", "/icon.png", reply));
  LogCapture log;
  fManager->setLogging(1);
  AMDownloadRec* rec = Make(Url("/icon.png"));
  ASSERT_EQ(fManager->queue(rec), 0);
  EXPECT_GT(rec->id.load(), 0);
  ASSERT_TRUE(fDone.WaitFor(1));
  fManager->setLogging(0);
  const auto entry = fDone.All()[0];
  EXPECT_EQ(entry.rec, rec);
  EXPECT_EQ(entry.httpCode, 200);
  EXPECT_EQ(entry.bytes.toStdString(), reply.body);
  EXPECT_FALSE(entry.cancelled);
  EXPECT_FALSE(entry.onCallerThread);
  EXPECT_EQ(fServer.Requests().at(0).method, "GET");
  EXPECT_NE(log.All().find("Queuing download for URL " + fServer.Url("/icon.png")), std::string::npos);
  EXPECT_NE(log.All().find("done (300003 bytes)"), std::string::npos);
}

TEST_F(AMDownloadMgrTest, FailedTransfersCompleteWithoutBytes) {
  VelmTest::HttpReply notFound;
  notFound.status = 404;
  notFound.body = "not here";
  ASSERT_TRUE(fServer.SetRoute("GET", "/gone", notFound));
  VelmTest::HttpReply close;
  close.action = VelmTest::HttpReply::Action::kClose;
  ASSERT_TRUE(fServer.SetRoute("GET", "/close", close));
  VelmTest::HttpReply truncated;
  truncated.action = VelmTest::HttpReply::Action::kRaw;
  truncated.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part";
  ASSERT_TRUE(fServer.SetRoute("GET", "/truncated", truncated));

  struct Case {
    const char* path;
    int httpCode;
  };
  const Case cases[] = {{"/gone", 404}, {"/close", 0}, {"/truncated", 0}};
  for (const Case& c : cases) ASSERT_EQ(fManager->queue(Make(Url(c.path))), 0);
  ASSERT_TRUE(fDone.WaitFor(3));
  const auto entries = fDone.All();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].path);
    EXPECT_EQ(entries[i].rec->url, Url(cases[i].path));
    EXPECT_EQ(entries[i].httpCode, cases[i].httpCode);
    EXPECT_TRUE(entries[i].bytes.isEmpty());
  }
}

TEST_F(AMDownloadMgrTest, ServesOneRequestAtATimeInArrivalOrder) {
  AMDownloadRec* blocker = Block("/block");
  VelmTest::HttpReply reply;
  reply.body = "x";
  const char* paths[] = {"/1", "/2", "/3"};
  std::vector<int> ids;
  for (const char* path : paths) {
    ASSERT_TRUE(fServer.SetRoute("GET", path, reply));
    AMDownloadRec* rec = Make(Url(path));
    ASSERT_EQ(fManager->queue(rec), 0);
    ids.push_back(rec->id.load());
  }
  EXPECT_LT(ids[0], ids[1]);
  EXPECT_LT(ids[1], ids[2]);
  // While the first transfer holds the slot, nothing else starts.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(fServer.Requests().size(), 1u);
  EXPECT_TRUE(fManager->contains(Url("/1")));

  EXPECT_TRUE(fManager->cancel(blocker));
  ASSERT_TRUE(fDone.WaitFor(4));
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/block", "/1", "/2", "/3"}));
  const auto entries = fDone.All();
  for (size_t i = 0; i < std::size(paths); ++i) EXPECT_EQ(entries[i + 1].rec->url, Url(paths[i]));
  EXPECT_FALSE(fManager->contains(Url("/1")));
}

TEST_F(AMDownloadMgrTest, AWaitingURLIsNeverQueuedTwice) {
  AMDownloadRec* blocker = Block("/block");
  VelmTest::HttpReply reply;
  reply.body = "x";
  ASSERT_TRUE(fServer.SetRoute("GET", "/same", reply));
  LogCapture log;
  fManager->setLogging(1);
  AMDownloadRec* first = Make(Url("/same"));
  AMDownloadRec* second = Make(Url("/same"));
  ASSERT_EQ(fManager->queue(first), 0);
  ASSERT_EQ(fManager->queue(second), 0);  // dropped, not an error
  fManager->setLogging(0);
  EXPECT_NE(log.All().find("URL " + fServer.Url("/same") + " already queued."), std::string::npos);
  EXPECT_EQ(second->RefCount(), 1);  // the manager keeps no reference to it

  EXPECT_TRUE(fManager->cancel(blocker));
  ASSERT_TRUE(fDone.WaitFor(2));
  std::this_thread::sleep_for(300ms);
  const auto entries = fDone.All();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].rec, first);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/block", "/same"}));
  EXPECT_FALSE(fManager->cancel(second));
}

TEST_F(AMDownloadMgrTest, TheSameURLAgainAfterItStartedIsASecondDownload) {
  VelmTest::HttpReply slow;
  slow.body = "slow";
  slow.delaySeconds = 1;
  ASSERT_TRUE(fServer.SetRoute("GET", "/slow", slow));
  ASSERT_EQ(fManager->queue(Make(Url("/slow"))), 0);
  ASSERT_TRUE(fServer.WaitForRequests(1, 30));
  ASSERT_EQ(fManager->queue(Make(Url("/slow"))), 0);
  ASSERT_TRUE(fDone.WaitFor(2));
  for (const auto& entry : fDone.All()) EXPECT_EQ(entry.bytes, "slow");
  EXPECT_EQ(fServer.Requests().size(), 2u);
}

TEST_F(AMDownloadMgrTest, CancellingWaitingAndRunningRequests) {
  AMDownloadRec* running = Block("/block");
  AMDownloadRec* waiting = Make(Url("/waiting"));
  ASSERT_EQ(fManager->queue(waiting), 0);
  EXPECT_EQ(waiting->RefCount(), 2);

  // A waiting request is withdrawn: its completion never runs, the queue's reference goes.
  EXPECT_TRUE(fManager->cancel(waiting));
  EXPECT_TRUE(waiting->cancelled.load());
  EXPECT_EQ(waiting->RefCount(), 1);
  EXPECT_FALSE(fManager->contains(Url("/waiting")));

  // A running one ends at its next progress callback and completes with the flag set.
  EXPECT_TRUE(fManager->cancel(running));
  ASSERT_TRUE(fDone.WaitFor(1));
  std::this_thread::sleep_for(300ms);
  const auto entries = fDone.All();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].rec, running);
  EXPECT_TRUE(entries[0].cancelled);
  EXPECT_EQ(entries[0].httpCode, 0);
  EXPECT_TRUE(entries[0].bytes.isEmpty());

  // Requests the manager does not hold: done, withdrawn, never queued.
  EXPECT_FALSE(fManager->cancel(running));
  EXPECT_FALSE(fManager->cancel(waiting));
  EXPECT_FALSE(fManager->cancel(Make(Url("/never"))));
  EXPECT_FALSE(fManager->cancel(nullptr));
  EXPECT_EQ(Paths(), std::vector<std::string>{"/block"});
}

TEST_F(AMDownloadMgrTest, QueueRefusesWhatItCannotFetch) {
  LogCapture log;
  EXPECT_EQ(fManager->queue(nullptr), 1005);
  const QString urls[] = {"", "file:///etc/passwd", "ftp://127.0.0.1/x", "/relative/path", "http://", "not a url"};
  for (const QString& url : urls) {
    SCOPED_TRACE(url.toStdString());
    AMDownloadRec* rec = Make(url);
    EXPECT_EQ(fManager->queue(rec), 1005);
    EXPECT_EQ(rec->id.load(), 0);
    EXPECT_EQ(rec->RefCount(), 1);
  }
  EXPECT_NE(log.All().find("Event (1005)"), std::string::npos);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(fDone.Count(), 0u);
}

TEST_F(AMDownloadMgrTest, QueueTakesHttpOnlyOnALoopbackAddressAndHttpsAnywhere) {
  // With the thread stopped a request that is taken only waits, and is withdrawn: nothing
  // is sent anywhere, least of all off this machine.
  ASSERT_EQ(fManager->shutdown(), 0);
  LogCapture log;
  struct Case {
    const char* url;
    const char* shown;  // in the refusal's log line; null when taken
  };
  const Case cases[] = {
      {"http://192.0.2.10:8080/Installer.zip", "http://192.0.2.10:8080/Installer.zip"},
      {"HTTP://10.1.2.3/icon.png?token=secret", "http://10.1.2.3/icon.png"},
      {"http://example.invalid/icon.png", "http://example.invalid/icon.png"},
      {"http://localhost:9/icon.png", "http://localhost:9/icon.png"},  // a name, not an address
      {"http://[2001:db8::1]/x", "http://[2001:db8::1]/x"},
      {"http://user:secret@127.0.0.1:9/x", "http://127.0.0.1:9/x"},  // user info, as for the service URL
      {"http://127.0.0.1:9/x", nullptr},
      {"http://127.8.9.10:9/x", nullptr},
      {"http://[::1]:9/x", nullptr},
      {"https://192.0.2.10/Installer.zip", nullptr},
      {"https://downloads.example.invalid/icon.png", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    AMDownloadRec* rec = Make(QString::fromLatin1(c.url));
    if (c.shown) {
      EXPECT_EQ(fManager->queue(rec), 1005);
      EXPECT_EQ(rec->id.load(), 0);
      EXPECT_EQ(rec->RefCount(), 1);
      EXPECT_NE(log.All().find(std::string("Refusing to download ") + c.shown +
                               ": only https, or http on this machine."),
                std::string::npos)
          << log.All();
    } else {
      EXPECT_EQ(fManager->queue(rec), 0);
      EXPECT_TRUE(fManager->contains(rec->url));
      EXPECT_TRUE(fManager->cancel(rec));
    }
  }
  EXPECT_EQ(log.All().find("secret"), std::string::npos) << "user info and queries stay out of the log";
  EXPECT_EQ(fDone.Count(), 0u);
}

TEST_F(AMDownloadMgrTest, ABodyPastItsLimitEndsTheRequestInBoundedMemory) {
  constexpr int64_t kBound = 64 << 20;  // without the limit the endless body passes it in about a second
  VelmTest::HttpReply endless;
  endless.bodySize = int64_t(1) << 40;
  endless.contentLength = false;  // nothing announced: the body is counted as it arrives
  ASSERT_TRUE(fServer.SetRoute("GET", "/endless", endless));
  AMDownloadRec* rec = Make(Url("/endless"));
  EXPECT_EQ(rec->maxBytes, AMDownloadRec::kDefaultMaxBytes);
  EXPECT_EQ(AMDownloadRec::kDefaultMaxBytes, int64_t(8) << 30);
  rec->maxBytes = 1 << 20;
  LogCapture log;
  VelmTest::ResidentGrowth growth;
  ASSERT_TRUE(growth.Readable());
  ASSERT_EQ(fManager->queue(rec), 0);
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  bool within = true;
  while (fDone.Count() == 0 && std::chrono::steady_clock::now() < deadline && (within = growth.Within(kBound)))
    std::this_thread::sleep_for(10ms);
  if (!within) fManager->cancel(rec);
  ASSERT_TRUE(fDone.WaitFor(1));
  EXPECT_TRUE(within) << "resident memory grew by " << growth.Largest() << " bytes";
  const auto entry = fDone.All()[0];
  EXPECT_EQ(entry.httpCode, 0);
  EXPECT_TRUE(entry.bytes.isEmpty());
  EXPECT_FALSE(entry.cancelled);
  EXPECT_EQ(rec->error, VelmHttp::kErrReplyTooLarge);
  EXPECT_NE(log.All().find("Download of " + fServer.Url("/endless") + " passed its limit of 1048576 bytes; stopped."),
            std::string::npos)
      << log.All();
}

// -- bodies written to a file as they arrive ------------------------------------------

struct FileCase {
  const char* name;
  const char* path;
  VelmTest::HttpReply reply;
  qint64 maxBytes;      // 0: the default
  bool inMissingFolder; // the file's folder does not exist
  bool saved;           // the file holds the body afterwards
  int error;            // the request's error
};

VelmTest::HttpReply Body(std::string body, bool length = true, int status = 200) {
  VelmTest::HttpReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.contentLength = length;
  return reply;
}

VelmTest::HttpReply Raw(std::string raw) {
  VelmTest::HttpReply reply;
  reply.action = VelmTest::HttpReply::Action::kRaw;
  reply.raw = std::move(raw);
  return reply;
}

class AMDownloadFileTest : public AMDownloadMgrTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(AMDownloadFileTest, TheFileIsReplacedOnlyByAWholeBody) {
  const FileCase& c = GetParam();
  const QString folder = QString::fromStdString(VelmTest::TestRoot()) + "/download-files/" + c.name;
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = (c.inMissingFolder ? folder + "/missing" : folder) + "/Installer.zip";
  if (!c.inMissingFolder) {
    ASSERT_TRUE(VelmTest::WriteFile(file.toStdString(), "old"));
  }
  ASSERT_TRUE(fServer.SetRoute("GET", c.path, c.reply));
  AMDownloadRec* rec = Make(Url(c.path));
  rec->filePath = file;
  if (c.maxBytes > 0) rec->maxBytes = c.maxBytes;
  ASSERT_EQ(fManager->queue(rec), 0);
  ASSERT_TRUE(fDone.WaitFor(1));
  const auto entry = fDone.All()[0];
  EXPECT_TRUE(entry.bytes.isEmpty()) << "nothing of it is kept in memory";
  EXPECT_EQ(rec->error, c.error);
  EXPECT_EQ(rec->fileSaved, c.saved);
  EXPECT_EQ(entry.httpCode, c.saved ? 200 : (c.error == 0 ? c.reply.status : 0));
  if (c.saved) {
    EXPECT_EQ(Contents(file), c.reply.body);
    EXPECT_EQ(rec->fileBytes, static_cast<qint64>(c.reply.body.size()));
    EXPECT_EQ(rec->fileMd5.toStdString(),
              QCryptographicHash::hash(QByteArray::fromStdString(c.reply.body), QCryptographicHash::Md5).toHex().toStdString());
  } else {
    EXPECT_EQ(Contents(file), c.inMissingFolder ? "(none)" : "old") << "the file stays as it was";
    EXPECT_EQ(rec->fileBytes, 0);
  }
  if (c.inMissingFolder) {
    EXPECT_EQ(rec->fileError, ENOENT);
    EXPECT_TRUE(fServer.Requests().empty()) << "no transfer without a file to write";
  }
  EXPECT_TRUE(Temporaries(file).isEmpty()) << Temporaries(file).join(u' ').toStdString();
}

const FileCase kFileCases[] = {
    {"Whole", "/whole", Body(std::string(300000, 'z') + "end"), 0, false, true, 0},
    {"WholeWithoutLength", "/unannounced", Body(std::string(300000, 'y') + "end", false), 0, false, true, 0},
    {"NotFound", "/gone", Body("not here", true, 404), 0, false, false, 0},
    {"ServerError", "/error", Body("broken", true, 500), 0, false, false, 0},
    {"EmptyBody", "/empty", Body(""), 0, false, false, 0},
    {"CutOff", "/cut", Raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part"), 0, false, false, 18},
    {"PastItsLimit", "/long", Body(std::string(5000, 'x'), false), 1000, false, false, VelmHttp::kErrReplyTooLarge},
    {"FolderMissing", "/nowhere", Body("body"), 0, true, false, VelmHttp::kErrSinkFailed},
};

INSTANTIATE_TEST_SUITE_P(Table, AMDownloadFileTest, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST_F(AMDownloadMgrTest, ADownloadStoppedMidwayLeavesTheFileAsItWas) {
  VelmTest::HttpReply slow;
  slow.bodySize = 1 << 20;
  slow.trickleBytes = 4096;
  slow.trickleIntervalSeconds = 0.05;
  ASSERT_TRUE(fServer.SetRoute("GET", "/slow", slow));
  const QString folder = QString::fromStdString(VelmTest::TestRoot()) + "/download-stopped";
  const QString file = folder + "/Installer.zip";
  ASSERT_TRUE(VelmTest::WriteFile(file.toStdString(), "old"));
  AMDownloadRec* rec = Make(Url("/slow"));
  rec->filePath = file;
  ASSERT_EQ(fManager->queue(rec), 0);
  // Under way: the body grows in a temporary, the file is untouched.
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < deadline &&
         (Temporaries(file).isEmpty() || QFileInfo(folder + "/" + Temporaries(file).value(0)).size() == 0)) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(Temporaries(file).size(), 1);
  EXPECT_EQ(Contents(file), "old");
  EXPECT_TRUE(fManager->cancel(rec));
  ASSERT_TRUE(fDone.WaitFor(1));
  EXPECT_TRUE(fDone.All()[0].cancelled);
  EXPECT_FALSE(rec->fileSaved);
  EXPECT_EQ(Contents(file), "old");
  EXPECT_TRUE(Temporaries(file).isEmpty());
}

constexpr char kKilledChildVariable[] = "VELM_DOWNLOAD_KILLED_CHILD";

TEST_F(AMDownloadMgrTest, AProcessEndedMidDownloadLeavesOnlyItsTemporary) {
  if (const char* target = std::getenv(kKilledChildVariable)) {
    // The child: downloads a slow body into the file until it is killed.
    const QStringList parts = QString::fromUtf8(target).split(u'\n');
    ASSERT_EQ(parts.size(), 2);
    AMDownloadRec* rec = Make(parts[0]);
    rec->filePath = parts[1];
    ASSERT_EQ(fManager->queue(rec), 0);
    EXPECT_FALSE(fDone.WaitFor(1)) << "killed before the body ends";
    return;
  }
  VelmTest::HttpReply slow;
  slow.bodySize = 1 << 20;
  slow.contentLength = false;
  slow.trickleBytes = 4096;
  slow.trickleIntervalSeconds = 0.05;
  ASSERT_TRUE(fServer.SetRoute("GET", "/slow", slow));
  const QString folder = QString::fromStdString(VelmTest::TestRoot()) + "/download-killed";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + "/Installer.zip";

  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kKilledChildVariable, Url("/slow") + "\n" + file);
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
              {QStringLiteral("--gtest_filter=AMDownloadMgrTest.AProcessEndedMidDownloadLeavesOnlyItsTemporary")});
  ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < deadline && child.state() == QProcess::Running &&
         (Temporaries(file).isEmpty() || QFileInfo(folder + "/" + Temporaries(file).value(0)).size() < 8192)) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(child.state(), QProcess::Running) << child.readAll().toStdString();
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished());
  EXPECT_FALSE(QFileInfo::exists(file)) << "nothing half-written is taken for the file";
  EXPECT_EQ(Temporaries(file).size(), 1) << "only the temporary stays, for the cache sweep";
}

// Progress is reported for a body of known size only: never without a Content-Length, nor for
// an error answer's body (a service's error page), which arrives as slowly.
TEST_F(AMDownloadMgrTest, ReportsProgressOnlyWhenTheTotalIsKnown) {
  struct Report {
    AMDownloadRec* rec;
    unsigned long total;
    unsigned long received;
  };
  std::mutex mutex;
  std::vector<Report> reports;
  QObject::connect(
      fManager, &AMDownloadMgr::downloadProgress, fManager,
      [&](AMDownloadRec* rec, unsigned long total, unsigned long received) {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back({rec, total, received});
      },
      Qt::DirectConnection);

  // About 2.5 s of trickled body each, with and without a Content-Length, and an error page.
  VelmTest::HttpReply sized;
  sized.bodySize = 50000;
  sized.trickleBytes = 2000;
  sized.trickleIntervalSeconds = 0.1;
  VelmTest::HttpReply unsized = sized;
  unsized.contentLength = false;
  VelmTest::HttpReply missing = sized;
  missing.status = 404;
  ASSERT_TRUE(fServer.SetRoute("GET", "/sized", sized));
  ASSERT_TRUE(fServer.SetRoute("GET", "/unsized", unsized));
  ASSERT_TRUE(fServer.SetRoute("GET", "/missing", missing));
  AMDownloadRec* withTotal = Make(Url("/sized"));
  AMDownloadRec* withoutTotal = Make(Url("/unsized"));
  AMDownloadRec* errorPage = Make(Url("/missing"));
  ASSERT_EQ(fManager->queue(withTotal), 0);
  ASSERT_EQ(fManager->queue(withoutTotal), 0);
  ASSERT_EQ(fManager->queue(errorPage), 0);
  ASSERT_TRUE(fDone.WaitFor(3));
  QObject::disconnect(fManager, &AMDownloadMgr::downloadProgress, fManager, nullptr);

  for (const auto& entry : fDone.All()) {
    EXPECT_EQ(entry.httpCode, entry.rec == errorPage ? 404 : 200);
    EXPECT_EQ(entry.bytes.size(), entry.rec == errorPage ? 0 : 50000);
  }
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_FALSE(reports.empty());
  for (const Report& report : reports) {
    EXPECT_EQ(report.rec, withTotal);
    EXPECT_EQ(report.total, 50000u);
    EXPECT_GT(report.received, 0u);
    EXPECT_LE(report.received, report.total);
  }
}

TEST_F(AMDownloadMgrTest, VerifiesTLSPeers) {
  const VelmTest::TestCertificates certs = VelmTest::HttpTestServer::MakeCertificates(VelmTest::TestRoot() + "/certs");
  ASSERT_TRUE(certs.ok);
  setenv("CURL_CA_BUNDLE", certs.caFile.c_str(), 1);
  VelmTest::HttpReply reply;
  reply.body = "secure";
  struct Case {
    std::string cert, key;
    int httpCode;
  };
  // Trusted; issued for another host; not issued by the trusted CA.
  const Case cases[] = {{certs.serverCert, certs.serverKey, 200},
                        {certs.otherHostCert, certs.otherHostKey, 0},
                        {certs.selfSignedCert, certs.selfSignedKey, 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    VelmTest::HttpTestServer server;
    ASSERT_TRUE(server.StartTls(cases[i].cert, cases[i].key));
    ASSERT_TRUE(server.SetRoute("GET", "/file", reply));
    ASSERT_EQ(fManager->queue(Make(QString::fromStdString(server.Url("/file")))), 0);
    ASSERT_TRUE(fDone.WaitFor(i + 1));
    const auto entry = fDone.All()[i];
    EXPECT_EQ(entry.httpCode, cases[i].httpCode);
    EXPECT_EQ(entry.bytes, cases[i].httpCode == 200 ? QByteArray("secure") : QByteArray());
  }
  unsetenv("CURL_CA_BUNDLE");
}

// A transfer slower than the floor over the window ends as a failure that says how little
// came; one above the floor over the same window goes on to its end.
TEST_F(AMDownloadMgrTest, ATransferUnderTheFloorOverTheWindowEndsAndSaysWhy) {
  fManager->setSlowFloor(1024, 1000);
  const struct {
    const char* path;
    int trickleBytes;   // every 0.05 s
    int bodySize;
    bool slow;
  } cases[] = {{"/trickle", 1, 100000, true}, {"/brisk", 2000, 60000, false}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.path);
    VelmTest::HttpReply reply;
    reply.bodySize = c.bodySize;
    reply.trickleBytes = c.trickleBytes;
    reply.trickleIntervalSeconds = 0.05;
    ASSERT_TRUE(fServer.SetRoute("GET", c.path, reply));
    AMDownloadRec* rec = Make(Url(c.path));
    ASSERT_EQ(fManager->queue(rec), 0);
    ASSERT_TRUE(fDone.WaitFor(i + 1));
    const auto entry = fDone.All()[i];
    EXPECT_FALSE(entry.cancelled);
    EXPECT_EQ(entry.httpCode, c.slow ? 0 : 200);
    EXPECT_EQ(entry.bytes.size(), c.slow ? 0 : c.bodySize);
    EXPECT_EQ(rec->slowWindowMs.load() >= 1000, c.slow) << rec->slowWindowMs.load();
    if (c.slow) {
      EXPECT_LT(rec->slowBytes.load() * 1000, 1024 * rec->slowWindowMs.load());
    }
    EXPECT_EQ(rec->stalledMs.load(), 0);
  }
  fManager->setSlowFloor(AMDownloadMgr::kSlowFloorBytesPerSecond, AMDownloadMgr::kSlowWindowMs);
}

// Requests of the main slot start beside transfers under the share floor, one a window, up to
// kMainSlotLimit at once; the next one waits until one of them ends.
TEST_F(AMDownloadMgrTest, SlowTransfersShareTheMainSlotUpToItsLimit) {
  fManager->setShareFloor(4096, 300);
  fManager->setStallTimeoutMs(600000);
  VelmTest::HttpReply hang;
  hang.action = VelmTest::HttpReply::Action::kHang;
  std::vector<AMDownloadRec*> recs;
  for (int i = 0; i <= AMDownloadMgr::kMainSlotLimit; ++i) {
    const std::string path = "/hang" + std::to_string(i);
    ASSERT_TRUE(fServer.SetRoute("GET", path, hang));
    recs.push_back(Make(Url(path.c_str())));
    ASSERT_EQ(fManager->queue(recs.back()), 0);
  }
  ASSERT_TRUE(fServer.WaitForRequests(AMDownloadMgr::kMainSlotLimit, 60)) << fServer.Requests().size();
  std::this_thread::sleep_for(3s);  // ten share windows: the last one still waits
  EXPECT_EQ(fServer.Requests().size(), static_cast<size_t>(AMDownloadMgr::kMainSlotLimit));
  EXPECT_FALSE(recs.back()->started.load());
  ASSERT_TRUE(fManager->cancel(recs.front()));
  EXPECT_TRUE(fServer.WaitForRequests(AMDownloadMgr::kMainSlotLimit + 1, 60)) << "the slot freed was not taken";
  EXPECT_TRUE(recs.back()->started.load());
  fManager->setShareFloor(AMDownloadMgr::kShareFloorBytesPerSecond, AMDownloadMgr::kShareWindowMs);
  fManager->setStallTimeoutMs(AMDownloadMgr::kStallTimeoutMs);
}

// A request with a total bound (an icon) ends once it passes, however its server stalls,
// and frees the slot for the request that waited behind it, which says it had not started.
TEST_F(AMDownloadMgrTest, ARequestEndsWithinItsTotalBoundAndFreesTheSlot) {
  fManager->setStallTimeoutMs(600000);
  VelmTest::HttpReply drip;
  drip.bodySize = 100000;
  drip.trickleBytes = 1;
  drip.trickleIntervalSeconds = 0.1;
  ASSERT_TRUE(fServer.SetRoute("GET", "/icon", drip));
  VelmTest::HttpReply reply;
  reply.body = "installer";
  ASSERT_TRUE(fServer.SetRoute("GET", "/installer", reply));

  AMDownloadRec* icon = Make(Url("/icon"));
  icon->totalTimeoutMs = 500;
  ASSERT_EQ(fManager->queue(icon), 0);
  ASSERT_TRUE(fServer.WaitForRequests(1, 30));
  AMDownloadRec* installer = Make(Url("/installer"));
  ASSERT_EQ(fManager->queue(installer), 0);
  EXPECT_TRUE(icon->started.load());
  ASSERT_TRUE(fDone.WaitFor(2));
  const auto entries = fDone.All();
  EXPECT_EQ(entries[0].rec, icon);
  EXPECT_FALSE(entries[0].cancelled);
  EXPECT_EQ(entries[0].httpCode, 0);
  EXPECT_EQ(icon->failure.cause, VelmHttpFailure::kTotalTimeout) << icon->failure.text().toStdString();
  EXPECT_EQ(entries[1].rec, installer);
  EXPECT_EQ(entries[1].bytes, "installer");
  EXPECT_TRUE(installer->started.load());
  fManager->setStallTimeoutMs(AMDownloadMgr::kStallTimeoutMs);
}

// An installer's request to an address that never answers the connection ends at the 4 s
// connection bound, before the stall watchdog, says so, and frees the slot for the next.
TEST_F(AMDownloadMgrTest, ARequestThatGetsNoConnectionEndsAtItsConnectionBoundAndFreesTheSlot) {
  VelmTest::UnansweredPeer peer;
  ASSERT_TRUE(peer.Full()) << "connection attempts were answered";
  VelmTest::HttpReply reply;
  reply.body = "installer";
  ASSERT_TRUE(fServer.SetRoute("GET", "/installer", reply));
  AMDownloadRec* unanswered = Make(QStringLiteral("http://127.0.0.1:%1/installer").arg(peer.Port()));
  ASSERT_EQ(unanswered->connectTimeoutMs, 4000);
  ASSERT_EQ(fManager->queue(unanswered), 0);
  AMDownloadRec* next = Make(Url("/installer"));
  ASSERT_EQ(fManager->queue(next), 0);

  ASSERT_TRUE(fDone.WaitFor(2));
  const auto entries = fDone.All();
  EXPECT_EQ(entries[0].rec, unanswered);
  EXPECT_FALSE(entries[0].cancelled);
  EXPECT_EQ(entries[0].httpCode, 0);
  EXPECT_EQ(unanswered->failure.cause, VelmHttpFailure::kConnectTimeout) << unanswered->failure.text().toStdString();
  EXPECT_EQ(unanswered->failure.boundMs, 4000);
  EXPECT_EQ(unanswered->stalledMs.load(), 0) << "the stall watchdog ended it";
  EXPECT_EQ(entries[1].rec, next);
  EXPECT_EQ(entries[1].bytes, "installer");
}

// Icons have a slot of their own, with room for a few at once: icons that never end, queued
// first, delay no installer, and the icon queued after them waits only when they fill the
// slot, then for the first of them to end, not for the installer.
TEST_F(AMDownloadMgrTest, IconsThatNeverEndDelayNoInstallerAndFillTheirSlotOnlyAFewAtATime) {
  fManager->setIconShareWindow(600000);  // never judged slow here (below: slow ones share)
  VelmTest::HttpReply hang;
  hang.action = VelmTest::HttpReply::Action::kHang;
  ASSERT_TRUE(fServer.SetRoute("GET", "/icon-stalled", hang));
  VelmTest::HttpReply icon;
  icon.body = "icon";
  ASSERT_TRUE(fServer.SetRoute("GET", "/icon-next", icon));
  VelmTest::HttpReply installer;
  installer.body = "installer";
  ASSERT_TRUE(fServer.SetRoute("GET", "/installer", installer));

  std::vector<AMDownloadRec*> stalled;
  for (int n = 0; n < AMDownloadMgr::kIconsAtOnce; ++n) {
    stalled.push_back(Make(Url("/icon-stalled") + "?n=" + QString::number(n)));
    stalled.back()->slot = AMDownloadRec::Slot::kIcon;
    ASSERT_EQ(fManager->queue(stalled.back()), 0);
  }
  ASSERT_TRUE(fServer.WaitForRequests(AMDownloadMgr::kIconsAtOnce, 30)) << "the icons run at once";
  AMDownloadRec* next = Make(Url("/icon-next"));
  next->slot = AMDownloadRec::Slot::kIcon;
  ASSERT_EQ(fManager->queue(next), 0);
  AMDownloadRec* body = Make(Url("/installer"));
  ASSERT_EQ(fManager->queue(body), 0);

  ASSERT_TRUE(fDone.WaitFor(1)) << "the installer waited for the icons";
  EXPECT_EQ(fDone.All()[0].rec, body);
  EXPECT_EQ(fDone.All()[0].bytes, "installer");
  EXPECT_FALSE(next->started.load());
  EXPECT_TRUE(fManager->contains(Url("/icon-next")));

  EXPECT_TRUE(fManager->cancel(stalled[0]));
  ASSERT_TRUE(fDone.WaitFor(3));
  auto entries = fDone.All();
  EXPECT_EQ(entries[1].rec, stalled[0]);
  EXPECT_TRUE(entries[1].cancelled);
  EXPECT_EQ(entries[2].rec, next);
  EXPECT_EQ(entries[2].bytes, "icon");
  std::vector<std::string> paths(AMDownloadMgr::kIconsAtOnce, "/icon-stalled");
  paths.insert(paths.end(), {"/installer", "/icon-next"});
  EXPECT_EQ(Paths(), paths);
  for (size_t n = 1; n < stalled.size(); ++n) EXPECT_TRUE(fManager->cancel(stalled[n]));
  ASSERT_TRUE(fDone.WaitFor(2 + stalled.size()));
  fManager->setIconShareWindow(AMDownloadMgr::kIconShareWindowMs);
}

// A slow icon delays the others by its own share only: icons sent at a byte a second (or not
// at all), queued first, leave their places to the icons queued after them as each is found
// slow, so the good icons behind a dozen of them end while every slow one still runs; the
// slot holds kIconSlotLimit icons at most, so one more slow than that waits.
TEST_F(AMDownloadMgrTest, SlowIconsDelayTheOthersByTheirOwnShareOnly) {
  fManager->setStallTimeoutMs(600000);
  fManager->setSlowFloor(1024, 600000);
  VelmTest::HttpReply drip;
  drip.bodySize = 100000;
  drip.trickleBytes = 1;
  drip.trickleIntervalSeconds = 1;
  ASSERT_TRUE(fServer.SetRoute("GET", "/icon-slow", drip));
  VelmTest::HttpReply hang;
  hang.action = VelmTest::HttpReply::Action::kHang;
  ASSERT_TRUE(fServer.SetRoute("GET", "/icon-hung", hang));
  VelmTest::HttpReply good;
  good.body = "good";
  ASSERT_TRUE(fServer.SetRoute("GET", "/icon-good", good));
  const auto icon = [&](const char* path, int n) {
    AMDownloadRec* rec = Make(Url(path) + "?n=" + QString::number(n));
    rec->slot = AMDownloadRec::Slot::kIcon;
    EXPECT_EQ(fManager->queue(rec), 0);
    return rec;
  };
  std::vector<AMDownloadRec*> slow;
  for (int n = 0; n < 12; ++n) slow.push_back(icon(n % 4 == 3 ? "/icon-hung" : "/icon-slow", n));
  std::vector<AMDownloadRec*> goods;
  for (int n = 0; n < 4; ++n) goods.push_back(icon("/icon-good", n));
  ASSERT_TRUE(fDone.WaitFor(goods.size())) << "the good icons waited for the slow ones";
  for (const auto& entry : fDone.All()) {
    EXPECT_NE(std::find(goods.begin(), goods.end(), entry.rec), goods.end()) << "a slow icon ended first";
    EXPECT_EQ(entry.bytes, "good");
  }
  for (AMDownloadRec* rec : slow) EXPECT_TRUE(rec->started.load());

  // Slow ones fill the slot up to its limit; the next waits for one of them to end.
  for (int n = 12; n < AMDownloadMgr::kIconSlotLimit + 1; ++n) slow.push_back(icon("/icon-hung", n));
  const auto started = [&] {
    return static_cast<int>(std::count_if(slow.begin(), slow.end(), [](AMDownloadRec* rec) { return rec->started.load(); }));
  };
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (started() < AMDownloadMgr::kIconSlotLimit && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(started(), AMDownloadMgr::kIconSlotLimit);
  std::this_thread::sleep_for(3s);  // a share window and more: the last one still waits
  EXPECT_FALSE(slow.back()->started.load());
  ASSERT_TRUE(fManager->cancel(slow.front()));
  while (!slow.back()->started.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(slow.back()->started.load()) << "the place freed was not taken";
  for (AMDownloadRec* rec : slow) fManager->cancel(rec);
  ASSERT_TRUE(fDone.WaitFor(goods.size() + slow.size()));
  fManager->setStallTimeoutMs(AMDownloadMgr::kStallTimeoutMs);
  fManager->setSlowFloor(AMDownloadMgr::kSlowFloorBytesPerSecond, AMDownloadMgr::kSlowWindowMs);
}

// An icon whose work goes on after its transfer (its decoding) keeps its slot until it is
// released: the icons queued next wait for that, an installer does not.
TEST_F(AMDownloadMgrTest, IconsThatKeepTheirSlotHoldItUntilReleasedAndNoInstallerWaits) {
  VelmTest::HttpReply icon;
  icon.body = "icon";
  ASSERT_TRUE(fServer.SetRoute("GET", "/icon", icon));
  VelmTest::HttpReply installer;
  installer.body = "installer";
  ASSERT_TRUE(fServer.SetRoute("GET", "/installer", installer));
  const auto makeIcon = [&](int n) {
    AMDownloadRec* rec = Make(Url("/icon") + "?n=" + QString::number(n));
    rec->slot = AMDownloadRec::Slot::kIcon;
    rec->keepsSlot = true;
    return rec;
  };
  for (int n = 0; n < AMDownloadMgr::kIconsAtOnce; ++n) ASSERT_EQ(fManager->queue(makeIcon(n)), 0);
  ASSERT_TRUE(fDone.WaitFor(AMDownloadMgr::kIconsAtOnce));
  AMDownloadRec* next = makeIcon(AMDownloadMgr::kIconsAtOnce);
  ASSERT_EQ(fManager->queue(next), 0);
  AMDownloadRec* body = Make(Url("/installer"));
  ASSERT_EQ(fManager->queue(body), 0);
  ASSERT_TRUE(fDone.WaitFor(AMDownloadMgr::kIconsAtOnce + 1)) << "the installer waited for the icons";
  EXPECT_EQ(fDone.All().back().rec, body);
  EXPECT_FALSE(next->started.load()) << "an icon started while every icon slot was kept";
  EXPECT_TRUE(fManager->waitsBehindAnother(next) || fManager->contains(next->url));

  fManager->releaseSlot(AMDownloadRec::Slot::kIcon);
  ASSERT_TRUE(fDone.WaitFor(AMDownloadMgr::kIconsAtOnce + 2)) << "the slot released was not taken";
  EXPECT_EQ(fDone.All().back().rec, next);
  for (int n = 0; n < AMDownloadMgr::kIconsAtOnce; ++n) fManager->releaseSlot(AMDownloadRec::Slot::kIcon);
}

// Shutdown waits for a completion within its bound only, and says so.
TEST_F(AMDownloadMgrTest, ShutdownWaitsForACompletionOnlyWithinItsBound) {
  VelmTest::HttpReply reply;
  reply.body = "body";
  ASSERT_TRUE(fServer.SetRoute("GET", "/held", reply));
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
  auto rec = CoreRef<AMDownloadRec>::Adopt(new AMDownloadRec(Url("/held"), [&](AMDownloadRec*) {
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait_for(lock, kWait, [&] { return released; });
  }));
  ASSERT_EQ(fManager->queue(rec.get()), 0);
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kWait, [&] { return entered; }));
  }
  EXPECT_EQ(fManager->shutdown(), kVelmErrCannotOperate) << "shutdown waited for the completion";
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
  ASSERT_EQ(AMDownloadMgr::intialize(), 0);
  EXPECT_EQ(fManager->shutdown(), 0);
}

// A transfer that has not ended when shutdown stops waiting never runs its completion (what
// it would hand its body to is ending); its end is logged.
TEST_F(AMDownloadMgrTest, ATransferThatOutlivesShutdownNeverRunsItsCompletion) {
  LogCapture log;
  fManager->setShutdownWaitMs(0);
  Block("/block");
  EXPECT_EQ(fManager->shutdown(), kVelmErrCannotOperate);
  fManager->setShutdownWaitMs(AMDownloadMgr::kShutdownWaitMs);
  const auto ended = [&log] {
    for (const std::string& line : log.Lines())
      if (line.find("/block ended after the shutdown; its completion is not run.") != std::string::npos) return true;
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!ended() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(ended());
  EXPECT_EQ(fDone.Count(), 0u) << "a completion ran after the shutdown";
}

TEST_F(AMDownloadMgrTest, ShutdownCancelsTheRunningRequestAndKeepsTheWaitingOnes) {
  AMDownloadRec* running = Block("/block");
  VelmTest::HttpReply reply;
  reply.body = "later";
  ASSERT_TRUE(fServer.SetRoute("GET", "/later", reply));
  AMDownloadRec* waiting = Make(Url("/later"));
  ASSERT_EQ(fManager->queue(waiting), 0);

  EXPECT_EQ(fManager->shutdown(), 0);
  // shutdown returns only after the running request's completion.
  ASSERT_EQ(fDone.Count(), 1u);
  EXPECT_EQ(fDone.All()[0].rec, running);
  EXPECT_TRUE(fDone.All()[0].cancelled);
  EXPECT_FALSE(fManager->isRunning());
  EXPECT_TRUE(fManager->contains(Url("/later")));

  // Started again, the manager serves what still waits.
  ASSERT_EQ(AMDownloadMgr::intialize(), 0);
  EXPECT_EQ(AMDownloadMgr::sharedInstance(), fManager);
  ASSERT_TRUE(fDone.WaitFor(2));
  EXPECT_EQ(fDone.All()[1].rec, waiting);
  EXPECT_EQ(fDone.All()[1].bytes, "later");
}

}  // namespace
