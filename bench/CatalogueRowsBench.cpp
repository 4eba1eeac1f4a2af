// The catalogue's rows against a plain QListWidget: what the GUI thread spends when a
// catalogue of N products is merged and when Available is opened (its rows built and laid
// out), against filling a QListWidget with N text items and laying it out. Offscreen.
//
// Prints one "ours / peer" line per size and step (median of the repetitions).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "AMAvailableListModel.h"
#include "AMContentsListWidget.h"
#include "AMInstalledModel.h"
#include "AMProductModel.h"
#include "WidgetBenchRoot.h"

namespace {

std::vector<VelmAppMgrAPI::t_Product> Catalogue(int count) {
  std::vector<VelmAppMgrAPI::t_Product> products(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    VelmAppMgrAPI::t_Product& p = products[static_cast<size_t>(i)];
    p.name = QStringLiteral("Velm Product %1").arg(i, 6, 10, QLatin1Char('0'));
    p.version = QStringLiteral("18.0.0.%1").arg(i % 97 + 1);
    p.visible = true;
    p.description = QStringLiteral("A product of the bench catalogue.");
  }
  return products;
}

void Settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
}

std::map<std::string, std::vector<double>> gSeconds;  // by "step/size/who"

void Record(benchmark::State& state, const std::string& key, double seconds) {
  state.SetIterationTime(seconds);
  gSeconds[key].push_back(seconds);
}

// Ours: the shared catalogue merges an answer of N products (as a fetch's completion does).
void BM_OursMerge(benchmark::State& state) {
  const auto products = Catalogue(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    AMProductModel* model = AMProductModel::sharedInstance();
    model->clear();
    QElapsedTimer timer;
    timer.start();
    model->loadProducts(products);
    Record(state, "merge/" + std::to_string(state.range(0)) + "/ours", timer.nsecsElapsed() / 1e9);
  }
}

// Ours: Available opened over the merged catalogue: its rows built and laid out.
void BM_OursOpenAvailable(benchmark::State& state) {
  const auto products = Catalogue(static_cast<int>(state.range(0)));
  AMProductModel* model = AMProductModel::sharedInstance();
  model->clear();
  model->loadProducts(products);
  for (auto _ : state) {
    AMContentsListWidget list;
    list.resize(700, 600);
    list.show();
    Settle();
    auto available = CoreRef<AMAvailableListModel>::Adopt(new AMAvailableListModel(&list, model));
    QElapsedTimer timer;
    timer.start();
    list.setContentsModel(available.get());
    Settle();
    Record(state, "open/" + std::to_string(state.range(0)) + "/ours", timer.nsecsElapsed() / 1e9);
    if (list.count() != static_cast<int>(products.size())) state.SkipWithError("rows missing");
    list.setContentsModel(nullptr);
  }
}

// Peer: a QListWidget filled with N text items and laid out.
void BM_PeerListWidget(benchmark::State& state) {
  const auto products = Catalogue(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QListWidget list;
    list.resize(700, 600);
    list.show();
    Settle();
    QElapsedTimer timer;
    timer.start();
    for (const auto& product : products) list.addItem(product.name);
    Settle();
    const double seconds = timer.nsecsElapsed() / 1e9;
    Record(state, "merge/" + std::to_string(state.range(0)) + "/peer", seconds);
    Record(state, "open/" + std::to_string(state.range(0)) + "/peer", seconds);
  }
}

constexpr int kRepetitions = 5;

BENCHMARK(BM_OursMerge)->Arg(5000)->Arg(20000)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursOpenAvailable)->Arg(5000)->Arg(20000)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerListWidget)->Arg(5000)->Arg(20000)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir root;
  velm_bench::UseRootOfItsOwn(root);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* step : {"merge", "open"}) {
    for (int size : {5000, 20000}) {
      const std::string base = std::string(step) + "/" + std::to_string(size);
      const double ours = velm_bench::Median(gSeconds[base + "/ours"]);
      const double peer = velm_bench::Median(gSeconds[base + "/peer"]);
      if (ours > 0 && peer > 0)
        std::printf("%s %d products: ours %.1f ms / peer %.1f ms = %.2f\n", step, size, ours * 1e3, peer * 1e3,
                    ours / peer);
    }
  }
  return 0;
}
