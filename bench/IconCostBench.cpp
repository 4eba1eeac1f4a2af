// What a large icon costs the application against what its bytes cost: kBodies icons of 4 MiB
// (AMProductModel::kMaxIconBytes), each body its own, fetched from a loopback server through
// AMProductModel::loadProducts and refused by their decoder (a stand-in script that says it is
// ready, reads the picture and refuses it), against copying one body out of a buffer and taking
// its digest (AMIconCache::bodyDigest), as a body received is. Each side is this process's
// processor time (all its threads; the decoders and the server are processes of their own)
// from the merge until every icon is refused and let go, per body.
//
// Each repetition of ours fetches bodies and addresses of its own into an icon cache folder of
// its own, through a model of its own, so that none is known as refused already.
//
// Prints one "ours / peer" line: the median over the repetitions of the time ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "AMDownloadMgr.h"
#include "AMIconCache.h"
#include "AMIconDecoder.h"
#include "AMProductModel.h"
#include "AMUtils.h"
#include "RateReporter.h"
#include "TestHttpServer.h"
#include "VelmHttp.h"
#include "WidgetBenchRoot.h"

namespace {

using Product = VelmAppMgrAPI::t_Product;

constexpr int kBodies = 300;                       // bodies a repetition of ours
constexpr auto kWaitLimit = std::chrono::minutes(5);  // for the bodies of one repetition

VelmTest::HttpTestServer* gServer = nullptr;
QString gRoot;   // the bench's own root: the decoder, the icon cache folders
int gRound = 0;  // repetitions of ours so far: their bodies, addresses and folders differ

// The processor time of this process (all its threads), in seconds.
double ProcessSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Whether no icon download holds an entry of model any more (the list's reference and the
// copy's are left).
bool Settled(AMProductModel* model) {
  for (const CoreRef<AMProduct>& entry : model->productsCopy())
    if (entry->RefCount() != 2) return false;
  return true;
}

// Waits until the icon of every key is refused and no download holds an entry, polling every
// 10 ms within kWaitLimit: whether it came to that.
bool WaitRefused(AMProductModel* model, const std::vector<QString>& keys) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  size_t refused = 0;
  for (;;) {
    while (refused < keys.size() && AMIconCache::sharedInstance()->refusedAddress(keys[refused])) ++refused;
    if (refused == keys.size() && Settled(model)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Ours: kBodies products, each with an icon of its own, merged; every icon fetched and refused.
void BM_OursIconsRefused(benchmark::State& state) {
  for (auto _ : state) {
    const int round = gRound++;
    std::vector<Product> products;
    std::vector<QString> keys;
    for (int n = 0; n < kBodies; ++n) {
      VelmTest::HttpReply body;
      body.bodySize = AMProductModel::kMaxIconBytes;
      body.bodyPattern = "round " + std::to_string(round) + ", body " + std::to_string(n) + " of many, each its own; ";
      const std::string path = "/large-" + std::to_string(round) + "-" + std::to_string(n) + ".png";
      if (!gServer->SetRoute("GET", path, body)) {
        state.SkipWithError("the server took no route");
        return;
      }
      Product product;
      product.name = QStringLiteral("Velm Large %1").arg(n);
      product.version = QStringLiteral("18.0");
      product.iconUrl = QString::fromStdString(gServer->Url(path));
      keys.push_back(QString::fromLatin1(AMUtils::createAssetKey(product.iconUrl)));
      products.push_back(product);
    }
    const QString folder = gRoot + QStringLiteral("/cache-%1").arg(round);
    if (!QDir().mkpath(folder) || AMIconCache::sharedInstance()->initialize(VelmQtPath(folder, true)) != 0) {
      state.SkipWithError("no icon cache");
      return;
    }
    auto model = CoreRef<AMProductModel>::Adopt(new AMProductModel());
    model->updateTimer().stop();

    const double started = ProcessSeconds();
    const bool merged = model->loadProducts(products) == 0;
    const bool refused = merged && WaitRefused(model.get(), keys);
    const double spent = ProcessSeconds() - started;
    if (!refused) {
      state.SkipWithError(merged ? "not every icon was refused in time" : "the merge failed");
      if (!Settled(model.get())) model.release();  // left to the downloads still holding entries
      return;
    }
    state.SetIterationTime(spent);
    state.counters["bodies_per_s"] = kBodies / spent;
  }
}

// The peer: a body copied out of a buffer (a byte of it changed each time, so each is its own)
// and its digest taken, kBodies times.
void BM_PeerCopyAndHash(benchmark::State& state) {
  QByteArray source(AMProductModel::kMaxIconBytes, 'x');
  int n = 0;
  double spent = 0;
  for (auto _ : state) {
    const double started = ProcessSeconds();
    source[n % source.size()] = char(n);
    ++n;
    QByteArray copy(source.constData(), source.size());
    const bool hashed = !AMIconCache::bodyDigest(copy).isEmpty();
    const double seconds = ProcessSeconds() - started;
    if (!hashed) {
      state.SkipWithError("no digest");
      return;
    }
    spent += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["bodies_per_s"] = spent > 0 ? double(state.iterations()) / spent : 0;
}

BENCHMARK(BM_OursIconsRefused)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerCopyAndHash)->UseManualTime()->Iterations(kBodies)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir root;
  if (!root.isValid()) return 1;
  velm_bench::UseRootOfItsOwn(root);
  gRoot = root.path();
  QApplication app(argc, argv);

  // The stand-in decoder: ready, reads the whole picture, refuses it (exit status 4).
  const QString decoder = gRoot + QStringLiteral("/decoder");
  QFile script(decoder);
  if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\nprintf VIR1\ncat > /dev/null\nexit 4\n") < 0) {
    std::fprintf(stderr, "the stand-in decoder was not written\n");
    return 1;
  }
  script.close();
  QFile::setPermissions(decoder, QFile::ReadOwner | QFile::ExeOwner);
  AMIconDecoder::setProgram(decoder);

  VelmTest::HttpTestServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "the loopback server did not start\n");
    return 1;
  }
  gServer = &server;
  VelmHttp::startup();
  if (AMDownloadMgr::intialize() != 0) {
    std::fprintf(stderr, "the download manager did not start\n");
    return 1;
  }

  const int status = RateReporter::RunAll(argc, argv, "bodies_per_s", [](const RateReporter& rates) {
    const double ours = rates.Rate("BM_OursIconsRefused");
    const double peer = rates.Rate("BM_PeerCopyAndHash");
    if (ours <= 0 || peer <= 0) return;
    std::printf("\na 4 MiB icon refused (%d bodies a repetition), processor time of this process a body: ours %.1f ms"
                " / peer (copied and hashed) %.1f ms = %.2f (median over %zu repetitions)\n",
                kBodies, 1000 / ours, 1000 / peer, rates.MedianTimeRatio("BM_OursIconsRefused", "BM_PeerCopyAndHash"),
                rates.Repetitions("BM_OursIconsRefused"));
  });

  AMDownloadMgr::sharedInstance()->shutdown();
  AMIconDecoder::sharedInstance()->shutdown();
  gServer = nullptr;
  server.Stop();
  return status;
}
