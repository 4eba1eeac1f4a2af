// Logged lines per second to the file logger against spdlog's file sink, both flushing
// after every line, from 1 and 8 threads at once.
// Prints lines/s of each and the time ratio ours / peer for each case (below 1: ours is
// faster; goal: at most 1).
// Both write the same line shape to files in one folder. The two sides' repetitions run
// interleaved in random order and the median of the per-repetition ratios is printed, so
// that load from elsewhere on the machine falls on both alike.
#include <benchmark/benchmark.h>

#include "RateReporter.h"
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <CoreFoundation/CFRef.h>

#include "VelmCore/VelmLog.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/velm-logbench-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    return templ;
  }();
  return folder;
}

void InstallOurs() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  VelmLogRemoveAllLoggers();
  const std::string path = Folder() + "/ours.txt";
  auto text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
  auto url = CFRef<CFURLRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false));
  VelmLogAddFileLogger(url);
}

std::shared_ptr<spdlog::logger> Peer() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto made = spdlog::basic_logger_mt("peer", Folder() + "/peer.txt");
    made->set_pattern("%Y-%m-%d %H:%M:%S %n - %v");  // the same shape of line
    made->flush_on(spdlog::level::trace);
    return made;
  }();
  return logger;
}

void Ours(benchmark::State& state) {
  InstallOurs();
  int i = 0;
  for (auto _ : state) VelmLog(CFSTR("Loaded preset %d of %@"), i++, CFSTR("Velm Quorvane"));
  state.SetItemsProcessed(state.iterations());
}

void PeerLines(benchmark::State& state) {
  auto logger = Peer();
  int i = 0;
  for (auto _ : state) logger->info("Loaded preset {} of {}", i++, "Velm Quorvane");
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  for (auto* bench : {benchmark::RegisterBenchmark("Ours/FileLogger", Ours),
                      benchmark::RegisterBenchmark("Peer/FileLogger", PeerLines)}) {
    bench->Threads(1)->Threads(8)->UseRealTime()->MinTime(0.5)->Repetitions(7);
  }
  RateReporter::Initialize(argc, argv);
  RateReporter reporter("items_per_second", [](const RateReporter& rates) {
    std::printf("\n%-10s %14s %14s %16s  %s\n", "threads", "ours lines/s", "peer lines/s", "time ours/peer",
                "peer (rates: medians of the repetitions; ratio: median of the repetitions' ratios)");
    for (int threads : {1, 8}) {
      const std::string part = "threads:" + std::to_string(threads);
      std::printf("%-10d %14.0f %14.0f %16.2f  spdlog basic_file_sink_mt, flush per line\n", threads,
                  rates.Rate("Ours/", part), rates.Rate("Peer/", part), rates.MedianTimeRatio("Ours/", "Peer/", part));
    }
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  VelmLogRemoveAllLoggers();
  std::remove((Folder() + "/ours.txt").c_str());
  std::remove((Folder() + "/peer.txt").c_str());
  ::rmdir(Folder().c_str());
  return 0;
}
