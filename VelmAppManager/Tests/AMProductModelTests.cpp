// The catalogue model: the year and build rules of a catalogue version, merging answers by
// name and year, lookups and references, the refresh timer against the age limit, fetches
// through the cloud session client from the mock cloud service, and icons from the cache
// or a download.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AMCloudAPI.h"
#include "AMCloudTestSupport.h"
#include "AMDownloadMgr.h"
#include "AMIconCache.h"
#include "AMIconDecoder.h"
#include "AMProductModel.h"
#include "AMUtils.h"
#include "HeapMeter.h"
#include "IconTestSupport.h"
#include "LogCapture.h"
#include "ResidentMemory.h"
#include "TestHttpServer.h"
#include "TestRoot.h"

namespace {

using namespace AMCloudTest;
using Product = VelmAppMgrAPI::t_Product;

QImage SolidIcon() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::darkGreen);
  return image;
}

Product MakeProduct(const QString& name, const QString& version, const QString& sku = QString()) {
  Product product;
  product.name = name;
  product.version = version;
  product.sku = sku;
  return product;
}

// Polls cond until it holds or the limit passes.
template <typename Cond>
bool WaitUntil(Cond cond, int timeoutMs = kWaitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!cond()) {
    if (timer.elapsed() > timeoutMs) return false;
    QThread::msleep(5);
  }
  return true;
}

// Whether no icon download holds an entry of model any more (the list's reference and a
// copy's are left).
std::function<bool()> Settled(AMProductModel* model) {
  return [model] {
    bool none = true;
    for (const CoreRef<AMProduct>& entry : model->productsCopy()) none = none && entry->RefCount() == 2;
    return none;
  };
}

// Drops model once no icon download holds one of its entries (a download's completion calls
// into its model); one still held is left to the callbacks pending. Whether it settled.
bool DropWhenSettled(CoreRef<AMProductModel>& model) {
  const bool settled = WaitUntil(Settled(model.get()));
  if (settled)
    model = nullptr;
  else
    model.release();
  return settled;
}

QString IconKey(const Product& product) { return QString::fromLatin1(AMUtils::createAssetKey(product.iconUrl)); }

std::vector<QString> Names(AMProductModel* model) {
  std::vector<QString> names;
  for (const CoreRef<AMProduct>& entry : model->productsCopy())
    names.push_back(entry->productRecord().name + QLatin1Char(' ') + entry->productRecord().version);
  return names;
}

// The icon decoder's program replaced by a shell script (body after its first line) in a fresh
// folder of the test root, until the holder goes.
class StandInDecoder {
 public:
  static std::string FolderOf(const std::string& name) { return VelmTest::TestRoot() + "/" + name; }
  StandInDecoder(const std::string& name, const std::string& body) : fBefore(AMIconDecoder::program()) {
    const std::string folder = FolderOf(name);
    const std::string script = folder + "/decoder";
    QDir(QString::fromStdString(folder)).removeRecursively();
    fReady = VelmTest::MakeDirs(folder) && VelmTest::WriteFile(script, "#!/bin/sh\n" + body) &&
             QFile::setPermissions(QString::fromStdString(script), QFile::ReadOwner | QFile::ExeOwner);
    AMIconDecoder::setProgram(QString::fromStdString(script));
  }
  ~StandInDecoder() { AMIconDecoder::setProgram(fBefore); }
  StandInDecoder(const StandInDecoder&) = delete;
  StandInDecoder& operator=(const StandInDecoder&) = delete;
  bool Ready() const { return fReady; }

 private:
  QString fBefore;
  bool fReady = false;
};

class AMProductModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    fModel = CoreRef<AMProductModel>::Adopt(new AMProductModel());
    fModel->updateTimer().stop();  // ticks are driven by hand
  }
  void TearDown() override { fModel = nullptr; }

  CoreRef<AMProductModel> fModel;
  LogCapture fLog;
};

// -- version rules ------------------------------------------------------------------

TEST(AMProductModelRules, YearAndBuildFromTheCatalogueVersion) {
  struct Case {
    const char* version;
    int year;
    int build;
  } cases[] = {
      {"18.1.0.123", 2024, 123}, {"18", 2024, 0},      {"17.5.1.12", 2023, 12}, {"18.1.0.1.5", 2024, 0},
      {"18.1", 2024, 0},         {"", 2006, 0},        {"x.1.2.3", 2006, 3},    {"18.1.0.b7", 2024, 0},
      {"18..0.7", 2024, 7},      {"18.1.0.", 2024, 0}, {"0.0.0.1", 2006, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const Product product = MakeProduct("Velm Quorvane", c.version);
    EXPECT_EQ(AMProductModel::getYearFromProduct(product), c.year);
    EXPECT_EQ(AMProductModel::getBuildFromProduct(product), c.build);
  }
}

// -- merging ------------------------------------------------------------------------

TEST_F(AMProductModelTest, MergeAddsNewNamesInOrderWithYearAndManagerFlag) {
  QSignalSpy updated(fModel.get(), &AMProductModel::modelUpdated);
  EXPECT_FALSE(fModel->loaded());
  EXPECT_EQ(fModel->loadProducts({}), 0);  // an empty answer only marks the model loaded
  EXPECT_TRUE(fModel->loaded());
  EXPECT_EQ(updated.count(), 0);

  fModel->setLogging(1);
  EXPECT_EQ(fModel->loadProducts({MakeProduct("Velm Quorvane", "18.1.0.4"),
                                  MakeProduct("Velm App Manager", "3.0", "QZTK-APPMGR1"),
                                  MakeProduct("Velm Sovenn", "17.2")}),
            0);
  EXPECT_EQ(updated.count(), 1);
  EXPECT_EQ(Names(fModel.get()), (std::vector<QString>{"Velm Quorvane 18.1.0.4", "Velm App Manager 3.0", "Velm Sovenn 17.2"}));
  EXPECT_NE(fLog.All().find("Adding product Velm Sovenn 17.2."), std::string::npos);

  const CoreRef<AMProduct> quorvane = fModel->productCopy("VELM QUORVANE", 2024);
  ASSERT_TRUE(quorvane);
  EXPECT_EQ(quorvane->year, 2024);
  EXPECT_FALSE(quorvane->isAppManager);
  EXPECT_EQ(quorvane->RefCount(), 2);
  const CoreRef<AMProduct> manager = fModel->appMgrProductCopy();
  ASSERT_TRUE(manager);
  EXPECT_TRUE(manager->isAppManager);
  EXPECT_EQ(manager->year, 2009);
  EXPECT_EQ(manager->RefCount(), 2);
  EXPECT_FALSE(fModel->productCopy("Velm Sovenn", 2024));  // its year is 2023
  const CoreRef<AMProduct> sovenn = fModel->productCopy(MakeProduct("velm sovenn", "17.9"));
  ASSERT_TRUE(sovenn);
  EXPECT_EQ(sovenn->productRecord().name, QStringLiteral("Velm Sovenn"));
}

TEST_F(AMProductModelTest, AKnownNameIsReplacedOnlyByANewerRecordOfTheSameYear) {
  Product stored = MakeProduct("Velm Quorvane", "18.1.0.4");
  stored.updated = QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
  stored.releaseDate = QDate(2024, 1, 10);

  stored.downloads.macUrl = "https://downloads.example/quorvane.zip";
  stored.downloads.macMd5 = "00112233445566778899aabbccddeeff";

  // What the service mended in place, beside the version and dates.
  enum class Mend { kNothing, kText, kMd5, kUrl };
  struct Case {
    const char* what;
    QString version;
    qint64 updatedShiftSecs;
    qint64 releaseShiftDays;
    Mend mend;
    bool replaced;
  } cases[] = {
      {"identical", "18.1.0.4", 0, 0, Mend::kNothing, false},
      {"same release, text mended", "18.1.0.4", 0, 0, Mend::kText, true},
      {"same release, MD5 mended", "18.1.0.4", 0, 0, Mend::kMd5, true},
      {"same release, URL mended", "18.1.0.4", 0, 0, Mend::kUrl, true},
      {"updated later", "18.1.0.4", 60, 0, Mend::kText, true},
      {"released later", "18.1.0.4", 0, 1, Mend::kText, true},
      {"version text sorts after", "18.1.0.5", 0, 0, Mend::kText, true},
      {"everything older", "18.1.0.3", -60, -1, Mend::kMd5, false},
      {"updated earlier, MD5 mended", "18.1.0.4", -60, 0, Mend::kMd5, false},
      {"another year, newer", "19.0.0.1", 60, 1, Mend::kText, false},
      {"another year, same name in other case", "17.9", 60, 1, Mend::kText, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fModel->clear();
    fModel->loadProducts({stored});
    Product incoming = stored;
    incoming.name = QString::fromLatin1(c.what).contains("other case") ? "VELM quorvane" : stored.name;
    incoming.version = c.version;
    incoming.updated = stored.updated.addSecs(c.updatedShiftSecs);
    incoming.releaseDate = stored.releaseDate.addDays(c.releaseShiftDays);
    if (c.mend != Mend::kNothing) incoming.updateText = "incoming";
    if (c.mend == Mend::kMd5) incoming.downloads.macMd5 = "ffeeddccbbaa99887766554433221100";
    if (c.mend == Mend::kUrl) incoming.downloads.macUrl = "https://downloads.example/quorvane-fixed.zip";

    QSignalSpy updated(fModel.get(), &AMProductModel::modelUpdated);
    fModel->loadProducts({incoming});
    EXPECT_EQ(updated.count(), c.replaced ? 1 : 0);
    const std::vector<CoreRef<AMProduct>> entries = fModel->productsCopy();
    ASSERT_EQ(entries.size(), 1u);
    if (c.mend != Mend::kNothing) {
      EXPECT_EQ(entries[0]->productRecord() == incoming, c.replaced);
    }
    EXPECT_EQ(entries[0]->productRecord() == stored, !c.replaced);
    EXPECT_EQ(entries[0]->year, 2024);  // the year stays with the entry
  }
}

TEST_F(AMProductModelTest, OneAnswerListingARecordTwiceInOneReleaseKeepsTheFirst) {
  Product first = MakeProduct("Velm Quorvane", "18.1.0.4");
  first.downloads.macMd5 = "00112233445566778899aabbccddeeff";
  Product second = first;
  second.downloads.macMd5 = "ffeeddccbbaa99887766554433221100";
  fModel->loadProducts({first, second});
  CoreRef<AMProduct> entry = fModel->productCopy("Velm Quorvane", 2024);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->productRecord(), first);
  // The next answer that sends it mended replaces it, once.
  QSignalSpy updated(fModel.get(), &AMProductModel::modelUpdated);
  fModel->loadProducts({second, first});
  EXPECT_EQ(entry->productRecord(), second);
  EXPECT_EQ(updated.count(), 1);
  EXPECT_EQ(fModel->productsCopy().size(), 1u);
}

TEST_F(AMProductModelTest, AnAnswerListingARecordTwiceInOneReleaseKeepsTheFirstEachTimeItComes) {
  Product first = MakeProduct("Velm Quorvane", "18.1.0.4");
  first.downloads.macUrl = "https://downloads.example/quorvane.zip";
  first.downloads.macMd5 = "00112233445566778899aabbccddeeff";
  struct Case {
    const char* what;
    Product second;
  } cases[] = {{"another MD5", first}, {"another URL", first}, {"the name in other letter case", first}};
  cases[0].second.downloads.macMd5 = "ffeeddccbbaa99887766554433221100";
  cases[1].second.downloads.macUrl = "https://downloads.example/quorvane-mirror.zip";
  cases[2].second.name = "VELM quorvane";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fModel->clear();
    // The service sends the same answer at every refresh: the entry stays the first record.
    for (int answer = 0; answer < 3; ++answer) {
      SCOPED_TRACE(answer);
      QSignalSpy updated(fModel.get(), &AMProductModel::modelUpdated);
      fModel->loadProducts({first, c.second});
      const CoreRef<AMProduct> entry = fModel->productCopy("Velm Quorvane", 2024);
      ASSERT_TRUE(entry);
      EXPECT_EQ(entry->productRecord(), first);
      EXPECT_EQ(updated.count(), answer == 0 ? 1 : 0);
      EXPECT_EQ(fModel->productsCopy().size(), 1u);
    }
  }
  // An older release listed first leaves the mend of the release held to the record after it.
  fModel->clear();
  fModel->loadProducts({first});
  const Product older = MakeProduct("Velm Quorvane", "18.1.0.3");
  for (int answer = 0; answer < 2; ++answer) {
    fModel->loadProducts({older, cases[0].second});
    EXPECT_EQ(fModel->productCopy("Velm Quorvane", 2024)->productRecord(), cases[0].second);
  }
}

TEST_F(AMProductModelTest, OneAnswerListingANameTwiceKeepsTheFirstUnlessTheSecondIsNewer) {
  fModel->loadProducts({MakeProduct("Velm Lumatrix", "18.1"), MakeProduct("Velm Lumatrix", "17.4"),
                        MakeProduct("velm lumatrix", "18.0")});
  EXPECT_EQ(Names(fModel.get()), std::vector<QString>{"Velm Lumatrix 18.1"});
  fModel->loadProducts({MakeProduct("Velm Lumatrix", "18.2")});
  EXPECT_EQ(Names(fModel.get()), std::vector<QString>{"Velm Lumatrix 18.2"});
}

TEST_F(AMProductModelTest, ClearReleasesTheEntriesButKeepsTheLoadedFlag) {
  fModel->loadProducts({MakeProduct("Velm Quorvane", "18")});
  const CoreRef<AMProduct> held = fModel->productCopy("Velm Quorvane", 2024);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->RefCount(), 2);
  fModel->clear();
  EXPECT_EQ(held->RefCount(), 1);
  EXPECT_TRUE(fModel->productsCopy().empty());
  EXPECT_TRUE(fModel->loaded());
  EXPECT_FALSE(fModel->productCopy("Velm Quorvane", 2024));
  EXPECT_TRUE(fModel->icon("Velm Quorvane", 2024).isNull());
}

TEST_F(AMProductModelTest, UpdateTimeZeroRestoresTheDefaultAgeLimit) {
  EXPECT_EQ(fModel->updateTime(), 3600000);
  fModel->setUpdateTime(5000);
  EXPECT_EQ(fModel->updateTime(), 5000);
  fModel->setUpdateTime(0);
  EXPECT_EQ(fModel->updateTime(), 3600000);
  EXPECT_EQ(AMProductModel::sharedInstance()->updateTimer().interval(), 60000);
  EXPECT_TRUE(AMProductModel::sharedInstance()->updateTimer().isActive());
  EXPECT_EQ(AMProductModel::sharedInstance(), AMProductModel::sharedInstance());
}

// -- fetching through the cloud session client -------------------------------------

// A merge reads the icons it needs from the cache before it takes the catalogue's lock:
// while that read is held up (the cache entry is a FIFO nobody writes yet), a lookup, what
// the GUI thread does, answers.
TEST_F(AMProductModelTest, LookupsAnswerWhileAMergeReadsAnIconFromTheCache) {
  const std::string base = VelmTest::TestRoot() + "/held-cache";
  QDir(QString::fromStdString(base)).removeRecursively();
  ASSERT_TRUE(VelmTest::MakeDirs(base));
  auto cache = CoreRef<AMIconCache>::Adopt(new AMIconCache());
  ASSERT_EQ(cache->initialize(VelmQtPath(QString::fromStdString(base), true)), 0);
  auto model = CoreRef<AMProductModel>::Adopt(new AMProductModel(nullptr, cache.get()));
  model->updateTimer().stop();
  Product product = MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.1"));
  product.iconUrl = QStringLiteral("https://127.0.0.1:1/icons/sovenn.png");
  VelmQtPath entryPath;
  ASSERT_EQ(cache->createPath(QString::fromLatin1(AMUtils::createAssetKey(product.iconUrl)), entryPath), 0);
  const std::string fifo = entryPath.path().toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);

  std::atomic<int> merged{-1};
  std::thread merge([&] { merged = model->loadProducts({product}); });
  // The merge has the entry open for reading once a writer can open it without waiting.
  int writer = -1;
  const bool reading =
      WaitUntil([&] { return (writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 20000);
  EXPECT_TRUE(reading) << "the merge never read the cached icon: " << std::strerror(errno);
  if (!reading) {
    merge.join();
    return;
  }
  std::future<size_t> lookup = std::async(std::launch::async, [&] { return model->productsCopy().size(); });
  const bool answered = lookup.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(answered) << "a lookup waited for the merge's cache read";
  EXPECT_EQ(merged.load(), -1);  // still reading

  // An icon file as the cache writes it.
  const QByteArray bytes = AMIconCache::encode(SolidIcon());
  EXPECT_EQ(::write(writer, bytes.constData(), size_t(bytes.size())), bytes.size());
  ::close(writer);
  merge.join();
  if (answered) {
    EXPECT_EQ(lookup.get(), 0u);  // asked before the merge added anything
  }
  EXPECT_EQ(merged.load(), 0);
  EXPECT_EQ(model->icon(product.name, 2024).size(), QSize(16, 16));
}

class AMProductModelCloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_NE(Mock(), nullptr);
    ASSERT_TRUE(Mock()->ClearFaults());
    setenv("CURL_CA_BUNDLE", Mock()->CaFile().c_str(), 1);  // other suites point it elsewhere
    ASSERT_NE(Settings(), nullptr);
    Settings()->setAppMode('*');
    Settings()->setSession(QString());
    fApi = CoreRef<AMCloudAPI>::Adopt(new AMCloudAPI());
    ASSERT_EQ(fApi->initialize(0, QStringLiteral("en")), 0);
    fApi->setServiceURL(MockURL(), false);
    // Icons of the fetched catalogue go to a cache of this test and are downloaded.
    const std::string cacheBase =
        VelmTest::TestRoot() + "/cache-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    QDir(QString::fromStdString(cacheBase)).removeRecursively();
    ASSERT_TRUE(VelmTest::MakeDirs(cacheBase));
    fCacheBase.setPath(QString::fromStdString(cacheBase), true);
    ASSERT_EQ(AMIconCache::sharedInstance()->initialize(fCacheBase), 0);
    ASSERT_EQ(AMDownloadMgr::intialize(), 0);
    fModel = CoreRef<AMProductModel>::Adopt(new AMProductModel(fApi.get()));
    fModel->updateTimer().stop();
    fModel->setClock([this] { return fNow.load(); });
  }
  void TearDown() override {
    EXPECT_TRUE(WaitUntil([this] { return !fModel->loading(); }));
    fApi->shutdown();
    fApi = nullptr;
    ASSERT_EQ(AMDownloadMgr::intialize(), 0);
    // Icon requests call back into the model: it goes only once none holds an entry.
    const bool settled = WaitUntil(Settled(fModel.get()));
    EXPECT_TRUE(settled) << "icon downloads still hold catalogue entries";
    EXPECT_EQ(AMDownloadMgr::sharedInstance()->shutdown(), 0);
    if (settled)
      fModel = nullptr;
    else
      fModel.release();  // left to the callbacks still pending
  }

  void SignIn() {
    auto done = std::make_shared<Result<int>>();
    ASSERT_EQ(fApi->loginAsync(kEmail, kPassword,
                               [done](int status, const VelmAppMgrAPI::t_LoginResponse&) { done->Set(status); }),
              0);
    ASSERT_EQ(done->Wait(), std::optional<int>(0));
    ASSERT_TRUE(fApi->authenticated());
  }
  size_t ProductRequests() {
    size_t count = 0;
    for (const auto& request : Mock()->Requests()) count += request.path == "/api/products";
    return count;
  }
  bool WaitIdle() { return WaitUntil([this] { return !fModel->loading(); }); }

  std::atomic<qint64> fNow{1000000};
  VelmQtPath fCacheBase;  // the icon cache's folder is in it
  CoreRef<AMCloudAPI> fApi;
  CoreRef<AMProductModel> fModel;
  LogCapture fLog;
};

TEST_F(AMProductModelCloudTest, WithoutASessionEveryTickTriesAndReports1003) {
  EXPECT_EQ(fModel->buildAsync(), 1003);
  EXPECT_FALSE(fModel->loading());
  fModel->onUpdateTimer();
  EXPECT_FALSE(fModel->loading());
  EXPECT_FALSE(fModel->loaded());
  EXPECT_EQ(fModel->age(), -1);
}

TEST_F(AMProductModelCloudTest, RefreshesOnlyWhenOlderThanTheAgeLimitAndNeverDuringAFetch) {
  SignIn();
  ASSERT_TRUE(Mock()->ClearRequests());
  ASSERT_EQ(fModel->buildAsync(), 0);
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(fModel->loaded());
  EXPECT_EQ(fModel->age(), 0);
  EXPECT_GT(Names(fModel.get()).size(), 0u);
  EXPECT_EQ(ProductRequests(), 1u);

  // Sixty seconds later nothing happens, nor at the limit itself.
  fNow += 60000;
  fModel->onUpdateTimer();
  fNow += AMProductModel::kDefaultAgeLimit - 60000;
  fModel->onUpdateTimer();
  EXPECT_FALSE(fModel->loading());
  EXPECT_EQ(ProductRequests(), 1u);

  // Past the limit the next tick fetches; while that fetch stalls, neither a tick nor
  // buildAsync starts another.
  ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"stall","times":1})"));
  fNow += 1;
  fModel->onUpdateTimer();
  EXPECT_TRUE(fModel->loading());
  // Icon downloads reach the mock too: wait for the stalled catalogue request itself.
  ASSERT_TRUE(WaitUntil([this] { return ProductRequests() == 2u; }));
  fModel->onUpdateTimer();
  EXPECT_EQ(fModel->buildAsync(), 1003);
  fApi->shutdown();  // cancels the stalled fetch
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ProductRequests(), 2u);
  EXPECT_EQ(fModel->age(), 0);  // a failed fetch restarts the age too
}

TEST_F(AMProductModelCloudTest, FailedFetchMergesNothingAndLogsTheHttpStatus) {
  SignIn();
  fModel->setLogging(1);
  ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"status","status":500})"));
  ASSERT_EQ(fModel->buildAsync(), 0);
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(fModel->loaded());
  EXPECT_TRUE(fModel->productsCopy().empty());
  EXPECT_EQ(fModel->age(), 0);
  EXPECT_NE(fLog.All().find("Failed to load the products model. HTTP: 500."), std::string::npos) << fLog.All();

  // Never loaded: the next tick tries again at once.
  ASSERT_TRUE(Mock()->ClearFaults());
  fModel->onUpdateTimer();
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(fModel->loaded());
  EXPECT_GT(Names(fModel.get()).size(), 0u);
}

TEST_F(AMProductModelCloudTest, AFetchWhoseReplyNeverComesOrPassesItsBoundEndsAndSaysWhy) {
  SignIn();
  const struct {
    const char* name;
    const char* fault;
    int firstByte, whole;  // ms
    qint64 replyBytes;
    int status;
    VelmAppMgrAPI::t_Refusal refusal;
  } cases[] = {
      {"never answered", R"({"kind":"stall"})", 500, 1500, 16 << 20, 1081, VelmAppMgrAPI::kNotRefused},
      {"dripped", R"({"kind":"drip","interval":0.2})", 500, 1500, 16 << 20, 1081, VelmAppMgrAPI::kNotRefused},
      {"past its bound", nullptr, 20000, 60000, 4096, 1094, VelmAppMgrAPI::kReplyTooLarge},
      {"not the service's JSON", R"({"kind":"content_type"})", 20000, 60000, 16 << 20, 1003,
       VelmAppMgrAPI::kUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Mock()->ClearFaults());
    if (c.fault) {
      ASSERT_TRUE(Mock()->SetFault("products", c.fault));
    }
    VelmAppMgrAPI::t_Limits limits;
    limits.firstByteTimeout = c.firstByte;
    limits.catalogueTimeout = c.whole;
    limits.catalogueReplyBytes = c.replyBytes;
    fApi->client()->setLimits(limits);
    ASSERT_EQ(fModel->buildAsync(), 0);
    ASSERT_TRUE(WaitIdle());
    const AMProductModel::t_Failure failure = fModel->lastFailure();
    EXPECT_TRUE(failure.failed());
    EXPECT_EQ(failure.status, c.status);
    EXPECT_EQ(failure.refusal, c.refusal);
    EXPECT_FALSE(fModel->loaded());
    EXPECT_TRUE(fModel->productsCopy().empty());
  }
  // The service well again, the next fetch loads.
  ASSERT_TRUE(Mock()->ClearFaults());
  fApi->client()->setLimits(VelmAppMgrAPI::t_Limits());
  ASSERT_EQ(fModel->buildAsync(), 0);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(fModel->loaded());
  EXPECT_EQ(fModel->lastFailure().refusal, VelmAppMgrAPI::kNotRefused);
}

TEST_F(AMProductModelCloudTest, RefetchReplacesAFetchThatWaitsForItsReplyAtOnce) {
  SignIn();
  ASSERT_TRUE(Mock()->ClearRequests());
  // Deadlines far beyond the test's: only a new request can load the catalogue in time.
  VelmAppMgrAPI::t_Limits limits;
  limits.firstByteTimeout = 3600000;
  limits.catalogueTimeout = 3600000;
  fApi->client()->setLimits(limits);
  ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"stall","times":1})"));
  ASSERT_EQ(fModel->buildAsync(), 0);
  ASSERT_TRUE(WaitUntil([this] { return ProductRequests() == 1u; }));
  EXPECT_EQ(fModel->buildAsync(), 1003);  // a plain build leaves the running fetch alone

  ASSERT_EQ(fModel->refetch(), 0);
  ASSERT_TRUE(WaitUntil([this] { return fModel->loaded() && !fModel->loading(); }));
  EXPECT_FALSE(fModel->lastFailure().failed());
  EXPECT_EQ(ProductRequests(), 2u);
  // The replaced fetch was cancelled and its end changed nothing.
  ASSERT_TRUE(WaitUntil([this] { return fApi->jobCount() == 0; }));
  EXPECT_TRUE(fModel->loaded());
  EXPECT_FALSE(fModel->loading());
  EXPECT_FALSE(fModel->lastFailure().failed());
}

// A sign-out (the session dropped, the model cleared, as the window does) while the first
// account's fetch waits for its answer: that answer is never merged, and the next account's
// sign-in fetches at once, with its own session.
TEST_F(AMProductModelCloudTest, ASignOutDisownsTheFetchUnderWayAndTheNextSignInFetchesAtOnce) {
  SignIn();
  const QString first = fApi->session();
  // The first account's answer, a catalogue of its own, held by the service for a while.
  ASSERT_TRUE(Mock()->SetFault(
      "products",
      R"({"kind":"reply","status":200,"delay":2,"times":1,)"
      R"("body":{"api_version":1,"products":[{"name":"Velm Only For The First 2024","version":"18.1.0.1"}]}})"));
  ASSERT_TRUE(Mock()->ClearRequests());
  ASSERT_EQ(fModel->buildAsync(), 0);
  ASSERT_TRUE(WaitUntil([this] { return ProductRequests() == 1u; }));

  fApi->setSession(QString());
  fModel->clear();
  EXPECT_FALSE(fModel->loading());
  auto done = std::make_shared<Result<int>>();
  ASSERT_EQ(fApi->loginAsync(QStringLiteral("beta@example.com"), QStringLiteral("velm-beta"),
                             [done](int status, const VelmAppMgrAPI::t_LoginResponse&) { done->Set(status); }),
            0);
  ASSERT_EQ(done->Wait(), std::optional<int>(0));
  const QString second = fApi->session();
  ASSERT_FALSE(second.isEmpty());
  ASSERT_NE(second, first);

  ASSERT_EQ(fModel->buildAsync(), 0) << "the second account's fetch starts at once";
  ASSERT_TRUE(WaitUntil([this] { return ProductRequests() == 2u; }));
  const auto requests = Mock()->Requests();
  std::vector<std::string> bodies;
  for (const auto& request : requests) {
    if (request.path == "/api/products") bodies.push_back(request.body);
  }
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_NE(bodies[1].find(second.toStdString()), std::string::npos) << "with its own session";
  EXPECT_EQ(bodies[1].find(first.toStdString()), std::string::npos);
  ASSERT_TRUE(WaitUntil([this] { return fModel->loaded() && !fModel->loading() && fApi->jobCount() == 0; }));
  const std::vector<QString> names = Names(fModel.get());
  EXPECT_FALSE(names.empty());
  for (const QString& name : names) EXPECT_FALSE(name.startsWith(QStringLiteral("Velm Only For The First"))) << name.toStdString();
  EXPECT_FALSE(fModel->productCopy(QStringLiteral("Velm Only For The First 2024"), 2024));
}

TEST_F(AMProductModelCloudTest, LastFailureTellsHowTheLastFetchFailedUntilOneSucceeds) {
  SignIn();
  EXPECT_FALSE(fModel->lastFailure().failed());
  const struct {
    const char* fault;
    int httpCode;  // 0: no reply came
  } cases[] = {{R"({"kind":"status","status":500})", 500},
               {R"({"kind":"status","status":404})", 404},
               {R"({"kind":"close"})", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(Mock()->SetFault("products", c.fault));
    ASSERT_EQ(fModel->buildAsync(), 0);
    ASSERT_TRUE(WaitIdle());
    const AMProductModel::t_Failure failure = fModel->lastFailure();
    EXPECT_TRUE(failure.failed());
    EXPECT_EQ(failure.httpCode, c.httpCode);
    if (c.httpCode == 0) {
      EXPECT_NE(failure.status, 0);
    }
    ASSERT_TRUE(Mock()->ClearFaults());
  }
  ASSERT_EQ(fModel->buildAsync(), 0);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(fModel->loaded());
  EXPECT_FALSE(fModel->lastFailure().failed());
  EXPECT_EQ(fModel->lastFailure().status, 0);
  EXPECT_EQ(fModel->lastFailure().httpCode, 0);
}

TEST_F(AMProductModelCloudTest, IconsAreDownloadedOnceThenComeFromTheCache) {
  std::atomic<int> iconsArrived{0};
  QObject::connect(fModel.get(), &AMProductModel::productUpdated, fModel.get(), [&iconsArrived](AMProduct*) { ++iconsArrived; },
                   Qt::DirectConnection);
  SignIn();
  ASSERT_EQ(fModel->buildAsync(), 0);
  ASSERT_TRUE(WaitIdle());
  std::vector<CoreRef<AMProduct>> entries = fModel->productsCopy();
  ASSERT_FALSE(entries.empty());
  auto allIcons = [this] {
    bool all = true;
    for (const CoreRef<AMProduct>& entry : fModel->productsCopy())
      all = all && !fModel->icon(entry->productRecord().name, entry->year).isNull();
    return all;
  };
  EXPECT_TRUE(WaitUntil(allIcons));
  EXPECT_GE(iconsArrived.load(), 1);
  for (const CoreRef<AMProduct>& entry : entries) {
    bool cached = false;
    EXPECT_EQ(AMIconCache::sharedInstance()->exists(QString::fromLatin1(AMUtils::createAssetKey(entry->productRecord().iconUrl)), cached), 0);
    EXPECT_TRUE(cached) << entry->productRecord().name.toStdString();
  }
  entries.clear();
  // Every download let its reference on the entry go.
  EXPECT_TRUE(WaitUntil(Settled(fModel.get())));

  // A second model gets every icon from the cache in the same pass, without a download.
  CoreRef<AMProductModel> second = CoreRef<AMProductModel>::Adopt(new AMProductModel(fApi.get()));
  second->updateTimer().stop();
  ASSERT_TRUE(Mock()->ClearRequests());
  ASSERT_EQ(second->buildAsync(), 0);
  ASSERT_TRUE(WaitUntil([&second] { return !second->loading(); }));
  for (const CoreRef<AMProduct>& entry : second->productsCopy())
    EXPECT_FALSE(second->icon(entry->productRecord().name, entry->year).isNull()) << entry->productRecord().name.toStdString();
  for (const auto& request : Mock()->Requests()) EXPECT_EQ(request.path.rfind("/files/", 0), std::string::npos);
  EXPECT_TRUE(DropWhenSettled(second)) << "icon downloads still hold catalogue entries";
}

TEST_F(AMProductModelCloudTest, AModelOverItsOwnCacheStoresDownloadedIconsThere) {
  const std::string base = VelmTest::TestRoot() + "/own-cache";
  QDir(QString::fromStdString(base)).removeRecursively();
  ASSERT_TRUE(VelmTest::MakeDirs(base));
  auto cache = CoreRef<AMIconCache>::Adopt(new AMIconCache());
  ASSERT_EQ(cache->initialize(VelmQtPath(QString::fromStdString(base), true)), 0);
  CoreRef<AMProductModel> own = CoreRef<AMProductModel>::Adopt(new AMProductModel(fApi.get(), cache.get()));
  own->updateTimer().stop();
  SignIn();
  ASSERT_EQ(own->buildAsync(), 0);
  ASSERT_TRUE(WaitUntil([&own] { return !own->loading(); }));
  ASSERT_FALSE(own->productsCopy().empty());
  // Done once no download holds an entry any more (the copy's and the list's references).
  const bool settled = WaitUntil(Settled(own.get()));
  EXPECT_TRUE(settled) << "icon downloads still hold catalogue entries";
  for (const CoreRef<AMProduct>& entry : own->productsCopy()) {
    SCOPED_TRACE(entry->productRecord().name.toStdString());
    EXPECT_FALSE(own->icon(entry->productRecord().name, entry->year).isNull());
    const QString key = QString::fromLatin1(AMUtils::createAssetKey(entry->productRecord().iconUrl));
    bool inOwn = false;
    bool inShared = true;
    EXPECT_EQ(cache->exists(key, inOwn), 0);
    EXPECT_EQ(AMIconCache::sharedInstance()->exists(key, inShared), 0);
    EXPECT_TRUE(inOwn);
    EXPECT_FALSE(inShared);
  }
  if (settled)
    own = nullptr;
  else
    own.release();  // left to the callbacks still pending
}

TEST_F(AMProductModelCloudTest, ADroppedIconRequestReleasesItsEntryAndAFailedOneSetsNothing) {
  // With the manager's thread stopped, requests wait; a second one for the same URL is dropped.
  ASSERT_EQ(AMDownloadMgr::sharedInstance()->shutdown(), 0);

  Product product = MakeProduct("Velm Quorvane", "18.0");
  product.iconUrl = "https://127.0.0.1:9/icons/never-fetched.png";
  fModel->loadProducts({product});
  const CoreRef<AMProduct> entry = fModel->productCopy("Velm Quorvane", 2024);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->RefCount(), 3);  // the list's, the waiting request's and ours
  EXPECT_TRUE(AMDownloadMgr::sharedInstance()->contains(product.iconUrl));

  product.version = "18.1";  // newer: replaced, so its icon is asked for again
  fModel->loadProducts({product});
  EXPECT_EQ(entry->RefCount(), 3);  // the dropped request gave its reference back

  // The waiting request fails (nothing listens there): no icon, no signal, no reference.
  std::atomic<int> iconsArrived{0};
  QObject::connect(fModel.get(), &AMProductModel::productUpdated, fModel.get(), [&iconsArrived](AMProduct*) { ++iconsArrived; },
                   Qt::DirectConnection);
  ASSERT_EQ(AMDownloadMgr::intialize(), 0);
  EXPECT_TRUE(WaitUntil([&entry] { return entry->RefCount() == 2; }));
  EXPECT_TRUE(fModel->icon("Velm Quorvane", 2024).isNull());
  EXPECT_EQ(iconsArrived.load(), 0);
  EXPECT_FALSE(AMDownloadMgr::sharedInstance()->contains(product.iconUrl));
}

TEST_F(AMProductModelCloudTest, IconsPastTheirCeilingOrOnPlainHttpElsewhereAreNeitherKeptNorShown) {
  constexpr int64_t kBound = 64 << 20;  // without the ceiling an endless icon passes it in about a second
  EXPECT_EQ(AMProductModel::kMaxIconBytes, 4 << 20);
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  VelmTest::HttpReply endless;
  endless.bodySize = int64_t(1) << 40;
  endless.contentLength = false;  // counted as it arrives
  VelmTest::HttpReply announced = endless;
  announced.contentLength = true;  // refused from its Content-Length, before the body
  ASSERT_TRUE(server.SetRoute("GET", "/endless.png", endless));
  ASSERT_TRUE(server.SetRoute("GET", "/announced.png", announced));
  Product unannouncedIcon = MakeProduct("Velm Quorvane", "18.0");
  unannouncedIcon.iconUrl = QString::fromStdString(server.Url("/endless.png"));
  Product announcedIcon = MakeProduct("Velm Sovenn", "18.0");
  announcedIcon.iconUrl = QString::fromStdString(server.Url("/announced.png"));
  Product elsewhere = MakeProduct("Velm Kalvoren", "18.0");
  elsewhere.iconUrl = "http://192.0.2.10/icon.png";  // refused before any connection
  // Stands in for the network: were that URL taken, libcurl would send its request here.
  VelmTest::HttpTestServer network;
  ASSERT_TRUE(network.Start());
  setenv("http_proxy", network.Url("/").c_str(), 1);
  setenv("no_proxy", "127.0.0.1", 1);

  VelmTest::ResidentGrowth growth;
  ASSERT_TRUE(growth.Readable());
  EXPECT_EQ(fModel->loadProducts({unannouncedIcon, elsewhere, announcedIcon}), 1005);
  auto settled = Settled(fModel.get());
  bool within = true;
  EXPECT_TRUE(WaitUntil([&] { return !(within = growth.Within(kBound)) || settled(); }));
  if (!within) {
    EXPECT_EQ(AMDownloadMgr::sharedInstance()->shutdown(), 0);  // cancels the running download
    server.Stop();
  }
  EXPECT_TRUE(within) << "resident memory grew by " << growth.Largest() << " bytes";
  unsetenv("http_proxy");
  unsetenv("no_proxy");
  EXPECT_TRUE(network.Requests().empty()) << "no request went out";

  for (const Product& product : {unannouncedIcon, elsewhere, announcedIcon}) {
    SCOPED_TRACE(product.name.toStdString());
    EXPECT_TRUE(fModel->icon(product.name, 2024).isNull());
    bool cached = true;
    EXPECT_EQ(AMIconCache::sharedInstance()->exists(QString::fromLatin1(AMUtils::createAssetKey(product.iconUrl)), cached), 0);
    EXPECT_FALSE(cached);
  }
  std::vector<std::string> paths;
  for (const auto& request : server.Requests()) paths.push_back(request.path);
  std::sort(paths.begin(), paths.end());  // icons are fetched a few at once
  EXPECT_EQ(paths, (std::vector<std::string>{"/announced.png", "/endless.png"}));
  const std::string log = fLog.All();
  for (const char* path : {"/endless.png", "/announced.png"}) {
    EXPECT_NE(log.find("Download of " + server.Url(path) + " passed its limit of 4194304 bytes; stopped."),
              std::string::npos)
        << log;
  }
  EXPECT_NE(log.find("Refusing to download http://192.0.2.10/icon.png: only https, or http on this machine."),
            std::string::npos)
      << log;
}

// An icon costs what a row shows, not what its file announces: a dozen entries naming
// pictures of 5,600 x 5,600 and 20,000 x 20,000 pixels (small files) decode none of them,
// whether they come from the service or from the cache at the next start; an icon within
// the bound is kept at a row's size.
TEST_F(AMProductModelCloudTest, AnIconCostsWhatARowShowsWhetherDownloadedOrCached) {
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  const std::string dir = VelmTest::TestRoot() + "/served-icons";
  ASSERT_TRUE(VelmTest::MakeDirs(dir));
  const struct {
    const char* path;
    QByteArray bytes;
  } served[] = {{"/5600.png", IconTest::SolidPng(5600)},
                {"/20000.png", IconTest::SolidPng(20000)},
                {"/256.png", IconTest::SolidPng(256)}};
  for (const auto& icon : served) {
    VelmTest::HttpReply reply;
    reply.bodyFile = dir + icon.path;
    ASSERT_TRUE(VelmTest::WriteFile(reply.bodyFile, icon.bytes.toStdString()));
    ASSERT_TRUE(server.SetRoute("GET", icon.path, reply));
  }
  std::vector<Product> huge;
  for (int n = 0; n < 12; ++n) {
    Product product = MakeProduct(QStringLiteral("Velm Huge %1").arg(n), "18.0");
    product.iconUrl = QString::fromStdString(server.Url(n % 2 ? "/20000.png" : "/5600.png")) + "?n=" + QString::number(n);
    huge.push_back(product);
  }
  Product small = MakeProduct("Velm Small", "18.0");
  small.iconUrl = QString::fromStdString(server.Url("/256.png"));
  std::vector<Product> products = huge;
  products.push_back(small);
  constexpr int64_t kHeapBound = 32 << 20;  // one picture of 5,600 x 5,600 decoded is 120 MiB

  {
    VelmTest::HeapPeak peak;
    EXPECT_EQ(fModel->loadProducts(products), 0);
    EXPECT_TRUE(WaitUntil(Settled(fModel.get())));
    if (VelmTest::HeapPeak::Works()) {
      EXPECT_LT(peak.Bytes(), kHeapBound);
    }
  }
  EXPECT_EQ(server.Requests().size(), products.size());
  for (const Product& product : huge) {
    SCOPED_TRACE(product.iconUrl.toStdString());
    EXPECT_TRUE(fModel->icon(product.name, 2024).isNull());
    bool cached = true;
    EXPECT_EQ(AMIconCache::sharedInstance()->exists(IconKey(product), cached), 0);
    EXPECT_FALSE(cached);
  }
  EXPECT_EQ(fModel->icon(small.name, 2024).size(), QSize(64, 64));
  bool cached = false;
  EXPECT_EQ(AMIconCache::sharedInstance()->exists(IconKey(small), cached), 0);
  EXPECT_TRUE(cached);
  // Said once, with the bound; the others are counted for the next line.
  const std::string log = fLog.All();
  const std::string said = "not taken: it announces more than 1048576 pixels.";
  EXPECT_NE(log.find(said), std::string::npos) << log;
  EXPECT_EQ(log.find(said), log.rfind(said)) << log;

  // The next start finds such pictures in the cache (a cache an earlier version filled):
  // the merge decodes none of them, and they leave the cache.
  for (size_t n = 0; n < huge.size(); ++n) {
    VelmQtPath path;
    ASSERT_EQ(AMIconCache::sharedInstance()->createPath(IconKey(huge[n]), path), 0);
    ASSERT_TRUE(VelmTest::WriteFile(path.path().toStdString(), served[n % 2].bytes.toStdString()));
  }
  auto icons = CoreRef<AMIconCache>::Adopt(new AMIconCache());
  ASSERT_EQ(icons->initialize(fCacheBase), 0);
  auto restarted = CoreRef<AMProductModel>::Adopt(new AMProductModel(fApi.get(), icons.get()));
  restarted->updateTimer().stop();
  {
    VelmTest::HeapPeak peak;
    EXPECT_EQ(restarted->loadProducts(products), 0);
    if (VelmTest::HeapPeak::Works()) {
      EXPECT_LT(peak.Bytes(), kHeapBound);
    }
  }
  EXPECT_EQ(restarted->productsCopy().size(), products.size());
  EXPECT_EQ(restarted->icon(small.name, 2024).size(), QSize(64, 64));
  EXPECT_TRUE(WaitUntil(Settled(restarted.get())));
  for (const Product& product : huge) {
    SCOPED_TRACE(product.iconUrl.toStdString());
    EXPECT_TRUE(restarted->icon(product.name, 2024).isNull());
    EXPECT_EQ(icons->exists(IconKey(product), cached), 0);
    EXPECT_FALSE(cached);
  }
}

// The icon cache is bounded as a whole: 200 entries whose icons are 4 MiB each, of bytes
// that are no image and of pictures, leave it within its bound, and so does the next start;
// an icon no entry names any more goes.
TEST_F(AMProductModelCloudTest, TheIconCacheStaysWithinItsBoundWhateverTheIconsAfterARestartToo) {
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  VelmTest::HttpReply junk;
  junk.bodySize = AMProductModel::kMaxIconBytes;
  ASSERT_TRUE(server.SetRoute("GET", "/junk.png", junk));
  VelmTest::HttpReply picture;
  picture.bodyFile = VelmTest::TestRoot() + "/noise-1000.png";
  const QByteArray noise = IconTest::NoisePng(1000);
  ASSERT_LE(noise.size(), AMProductModel::kMaxIconBytes);
  ASSERT_GT(noise.size(), AMProductModel::kMaxIconBytes - (512 << 10));
  ASSERT_TRUE(VelmTest::WriteFile(picture.bodyFile, noise.toStdString()));
  ASSERT_TRUE(server.SetRoute("GET", "/picture.png", picture));
  std::vector<Product> products;
  for (int n = 0; n < 200; ++n) {
    Product product = MakeProduct(QStringLiteral("Velm Entry %1").arg(n), "18.0");
    product.iconUrl = QString::fromStdString(server.Url(n % 5 ? "/junk.png" : "/picture.png")) + "?n=" + QString::number(n);
    products.push_back(product);
  }
  const auto check = [&](AMProductModel* model, AMIconCache* icons) {
    EXPECT_LE(IconTest::FolderCharge(icons->folder()), AMIconCache::kMaxTotalBytes);
    EXPECT_LE(icons->totalBytes(), AMIconCache::kMaxTotalBytes);
    int pictures = 0;
    for (size_t n = 0; n < products.size(); ++n) {
      bool cached = false;
      EXPECT_EQ(icons->exists(IconKey(products[n]), cached), 0);
      EXPECT_EQ(cached, n % 5 == 0) << n;
      pictures += !model->icon(products[n].name, 2024).isNull();
    }
    EXPECT_EQ(pictures, 40);
  };

  EXPECT_EQ(fModel->loadProducts(products), 0);
  ASSERT_TRUE(WaitUntil(Settled(fModel.get()), 4 * kWaitMs));
  EXPECT_EQ(server.Requests().size(), products.size());
  // On a loaded machine a download or a decoder that ran out of time says nothing of its
  // picture: the next ticks fetch it again, as many times as the model tries.
  const auto picturesIn = [&] {
    for (size_t n = 0; n < products.size(); n += 5)
      if (fModel->icon(products[n].name, 2024).isNull()) return false;
    return true;
  };
  for (int tick = 0; tick < AMProductModel::kIconRetries && !picturesIn(); ++tick) {
    fModel->retryIcons();
    ASSERT_TRUE(WaitUntil(Settled(fModel.get()), 4 * kWaitMs));
  }
  check(fModel.get(), AMIconCache::sharedInstance());

  // The next start: the pictures come from the cache, the rest was refused and is asked for
  // no more.
  ASSERT_TRUE(server.ClearRequests());
  auto icons = CoreRef<AMIconCache>::Adopt(new AMIconCache());
  ASSERT_EQ(icons->initialize(fCacheBase), 0);
  auto restarted = CoreRef<AMProductModel>::Adopt(new AMProductModel(fApi.get(), icons.get()));
  restarted->updateTimer().stop();
  EXPECT_EQ(restarted->loadProducts(products), 0);
  ASSERT_TRUE(WaitUntil(Settled(restarted.get()), 4 * kWaitMs));
  EXPECT_EQ(server.Requests().size(), 0u);
  check(restarted.get(), icons.get());

  // An entry that names another icon now lets its old one go.
  Product moved = products[0];
  moved.version = "18.1";
  moved.iconUrl = QString::fromStdString(server.Url("/picture.png")) + "?moved";
  EXPECT_EQ(restarted->loadProducts({moved}), 0);
  ASSERT_TRUE(WaitUntil(Settled(restarted.get())));
  bool cached = true;
  EXPECT_EQ(icons->exists(IconKey(products[0]), cached), 0);
  EXPECT_FALSE(cached);
  EXPECT_EQ(icons->exists(IconKey(moved), cached), 0);
  EXPECT_TRUE(cached);
}

// A decoder killed at its wall time says nothing of the picture (a loaded machine may not run
// it in time), nor does a failed download: the icon is not refused, and the next ticks fetch
// it again while its tries last.
TEST_F(AMProductModelCloudTest, AnIconNotFetchedOrJudgedIsFetchedAgainAtTheNextTicksWhileItsTriesLast) {
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  VelmTest::HttpReply picture;
  picture.bodyFile = VelmTest::TestRoot() + "/undecided.png";
  ASSERT_TRUE(VelmTest::WriteFile(picture.bodyFile, IconTest::SolidPng(16).toStdString()));
  ASSERT_TRUE(server.SetRoute("GET", "/never.png", picture));
  ASSERT_TRUE(server.SetRoute("GET", "/late.png", picture));
  // Each run is counted; it never answers until the file "answer" exists, then answers one pixel.
  const std::string folder = StandInDecoder::FolderOf("undecided-decoder");
  const StandInDecoder decoder("undecided-decoder",
                               "echo run >> " + folder + "/runs\nif [ -e " + folder + "/answer ]; then cat > /dev/null; " +
                                   "printf 'VIR1VIC1\\001\\0\\0\\0\\001\\0\\0\\0\\377\\0\\0\\377'; else exec sleep 60; fi\n");
  ASSERT_TRUE(decoder.Ready());
  const auto runs = [&folder] {
    const std::string all = VelmTest::ReadFile(folder + "/runs");
    return static_cast<int>(std::count(all.begin(), all.end(), '\n'));
  };
  const auto requests = [&server](const std::string& path) {
    size_t count = 0;
    for (const auto& request : server.Requests()) count += request.path == path;
    return count;
  };

  // Never answered: fetched and run once, then again at each of the next kIconRetries ticks; a
  // tick after that fetches nothing, and the icon is neither refused nor kept.
  Product never = MakeProduct("Velm Quorvane", "18.0");
  never.iconUrl = QString::fromStdString(server.Url("/never.png"));
  EXPECT_EQ(fModel->loadProducts({never}), 0);
  ASSERT_TRUE(WaitUntil(Settled(fModel.get()), 4 * kWaitMs));
  EXPECT_EQ(runs(), 1);
  for (int retry = 1; retry <= AMProductModel::kIconRetries; ++retry) {
    SCOPED_TRACE(retry);
    fModel->onUpdateTimer();
    ASSERT_TRUE(WaitUntil(Settled(fModel.get()), 4 * kWaitMs));
    EXPECT_EQ(runs(), 1 + retry);
    EXPECT_EQ(requests("/never.png"), size_t(1 + retry));
  }
  EXPECT_NE(fLog.All().find("not taken: neither fetched nor judged by its decoder in " +
                            std::to_string(AMProductModel::kIconRetries + 1) + " tries"),
            std::string::npos)
      << fLog.All();
  fModel->onUpdateTimer();
  EXPECT_TRUE(Settled(fModel.get())()) << "a tick past the tries queued the icon";
  EXPECT_TRUE(fModel->icon(never.name, 2024).isNull());
  EXPECT_FALSE(AMIconCache::sharedInstance()->refusedAddress(IconKey(never)));

  // Answered at its first fetch again: the icon shows and is kept.
  ASSERT_TRUE(VelmTest::WriteFile(folder + "/runs", ""));
  Product late = MakeProduct("Velm Sovenn", "18.0");
  late.iconUrl = QString::fromStdString(server.Url("/late.png"));
  EXPECT_EQ(fModel->loadProducts({never, late}), 0);
  ASSERT_TRUE(WaitUntil(Settled(fModel.get()), 4 * kWaitMs));
  EXPECT_EQ(runs(), 1);
  EXPECT_TRUE(fModel->icon(late.name, 2024).isNull());
  ASSERT_TRUE(VelmTest::WriteFile(folder + "/answer", ""));
  fModel->onUpdateTimer();
  ASSERT_TRUE(WaitUntil(Settled(fModel.get()), 4 * kWaitMs));
  EXPECT_EQ(runs(), 2);
  EXPECT_EQ(fModel->icon(late.name, 2024).size(), QSize(1, 1));
  bool cached = false;
  EXPECT_EQ(AMIconCache::sharedInstance()->exists(IconKey(late), cached), 0);
  EXPECT_TRUE(cached);
  EXPECT_EQ(requests("/never.png"), size_t(1 + AMProductModel::kIconRetries)) << "the used-up icon was fetched again";

  // A download that failed is no verdict either: the next tick fetches the icon again.
  VelmTest::HttpReply unavailable;
  unavailable.status = 503;
  ASSERT_TRUE(server.SetRoute("GET", "/flaky.png", unavailable));
  Product flaky = MakeProduct("Velm Kalvoren", "18.0");
  flaky.iconUrl = QString::fromStdString(server.Url("/flaky.png"));
  EXPECT_EQ(fModel->loadProducts({never, late, flaky}), 0);
  ASSERT_TRUE(WaitUntil(Settled(fModel.get()), 4 * kWaitMs));
  EXPECT_TRUE(fModel->icon(flaky.name, 2024).isNull());
  ASSERT_TRUE(server.SetRoute("GET", "/flaky.png", picture));
  fModel->onUpdateTimer();
  ASSERT_TRUE(WaitUntil(Settled(fModel.get()), 4 * kWaitMs));
  EXPECT_EQ(fModel->icon(flaky.name, 2024).size(), QSize(1, 1));
  EXPECT_EQ(requests("/flaky.png"), 2u);
}

}  // namespace

namespace {

// Many large icons, each body its own and each 4 MiB, are every one fetched and refused by their
// decoder (a stand-in that reads the picture and refuses it): none is dropped or left unjudged
// while the bodies wait for the decoders. What they cost the processor against copying and
// hashing their bytes is measured by bench/IconCostBench.
TEST_F(AMProductModelCloudTest, ManyLargeIconsEachItsOwnAreEveryOneRefusedByTheirDecoder) {
  constexpr int kBodies = 24;
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  std::vector<Product> products;
  for (int n = 0; n < kBodies; ++n) {
    VelmTest::HttpReply body;
    body.bodySize = AMProductModel::kMaxIconBytes;
    body.bodyPattern = "body " + std::to_string(n) + " of many, each its own; ";
    const std::string path = "/large-" + std::to_string(n) + ".png";
    ASSERT_TRUE(server.SetRoute("GET", path, body));
    Product product = MakeProduct(QStringLiteral("Velm Large %1").arg(n), "18.0");
    product.iconUrl = QString::fromStdString(server.Url(path));
    products.push_back(product);
  }
  const StandInDecoder decoder("refusing-decoder", "printf VIR1\ncat > /dev/null\nexit 4\n");
  ASSERT_TRUE(decoder.Ready());

  EXPECT_EQ(fModel->loadProducts(products), 0);
  ASSERT_TRUE(WaitUntil(Settled(fModel.get()), 8 * kWaitMs));
  for (const Product& product : products)
    EXPECT_TRUE(AMIconCache::sharedInstance()->refusedAddress(IconKey(product))) << product.name.toStdString();
}

}  // namespace
