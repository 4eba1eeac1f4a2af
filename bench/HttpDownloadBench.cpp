// Downloads one 500 MB body from a loopback server with VelmHttp and with the curl
// command-line tool (peer), in the same run, and prints the median time ratio ours / peer
// over the repetitions (below 1: ours is faster) and the peak memory of each. Both sides keep
// the body: VelmHttp in memory, as its callers need it, curl in a file (-o $TMPDIR/...); that
// pair is the headline. Each side's time includes letting the body go again: ours frees it,
// curl's file is removed. curl discarding the body (-o /dev/null) is shown as context.
// On a virtual machine that hands free memory back to its host (free page reporting), memory
// free for more than a couple of seconds costs a host fault per page at its next first
// touch: a repetition of ours that fills such memory takes seconds instead of a fraction of
// one. The per-repetition times show which repetitions did.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "RateReporter.h"
#include "TestHttpServer.h"
#include "VelmHttp.h"
#include "VelmCore/VelmProgress.h"

extern char** environ;

namespace {

constexpr int64_t kBodySize = 500LL * 1024 * 1024;

VelmTest::HttpTestServer* gServer = nullptr;

struct Measure {
  double totalSeconds = 0;
  int64_t runs = 0;
  long peakKiB = 0;
  double Mean() const { return runs ? totalSeconds / static_cast<double>(runs) : 0; }
};
Measure gOurs;
Measure gCurlDiscard;
Measure gCurlFile;

// Peak resident set of this process since the last reset, in KiB.
long ReadPeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void BM_VelmHttpGet(benchmark::State& state) {
  const QUrl url(QString::fromStdString(gServer->Url("/big")));
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeak();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    {
      // As the download jobs do it: a progress object attached, the body kept in memory.
      __VelmProgress* progress = VelmProgressCreate();
      VelmHttp http;
      http.setProgress(progress);
      http.setUrl(url);
      http.get();
      if (http.error() != 0 || http.readAllBytes().size() != kBodySize) {
        state.SkipWithError("download failed");
        VelmProgressRelease(progress);
        break;
      }
      gOurs.peakKiB = std::max(gOurs.peakKiB, ReadPeakKiB());
      VelmProgressRelease(progress);
    }
    gOurs.totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++gOurs.runs;
  }
  state.SetBytesProcessed(state.iterations() * kBodySize);
  state.counters["peak_MiB"] = static_cast<double>(gOurs.peakKiB) / 1024.0;
}

// Runs the curl tool once per iteration. The peak memory of the child includes the
// resident set this process has when it starts the child (the kernel carries it over), so
// that is lowered to the current set first; it is an upper bound of curl's own.
void RunCurlTool(benchmark::State& state, const std::string& output, Measure& measure) {
  const std::string url = gServer->Url("/big");
  std::vector<std::string> args = {VELM_CURL_TOOL, "-s", "-f", "-o", output, url};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeak();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("curl did not start");
      break;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (output != "/dev/null") std::remove(output.c_str());  // as ours frees its body
    measure.totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++measure.runs;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
    measure.peakKiB = std::max(measure.peakKiB, usage.ru_maxrss);
  }
  state.SetBytesProcessed(state.iterations() * kBodySize);
  state.counters["peak_MiB"] = static_cast<double>(measure.peakKiB) / 1024.0;
}

void BM_CurlToolDiscard(benchmark::State& state) { RunCurlTool(state, "/dev/null", gCurlDiscard); }

void BM_CurlToolToFile(benchmark::State& state) {
  const char* tmp = std::getenv("TMPDIR");
  RunCurlTool(state, std::string(tmp && *tmp ? tmp : "/tmp") + "/velm-http-bench.bin", gCurlFile);
}

BENCHMARK(BM_VelmHttpGet)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlToolToFile)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlToolDiscard)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  VelmTest::HttpTestServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "the loopback server did not start\n");
    return 1;
  }
  VelmTest::HttpReply reply;
  reply.bodySize = kBodySize;
  reply.headers = {{"Content-Type", "application/octet-stream"}};
  server.SetRoute("GET", "/big", reply);
  gServer = &server;
  VelmHttp::startup();

  RateReporter::Initialize(argc, argv);
  RateReporter reporter("bytes_per_second", [](const RateReporter& rates) {
    std::printf("\n500 MB loopback download: mean times, median time ratio ours / peer over %zu repetitions (below 1:"
                " ours is faster), peak memory\n",
                rates.Repetitions("BM_VelmHttpGet"));
    const struct {
      const char* name;
      const char* run;
      const Measure& peer;
      const char* role;
    } peers[] = {{"curl -o file", "BM_CurlToolToFile", gCurlFile, "headline: both keep the body; goal <= 1.00"},
                 {"curl -o /dev/null", "BM_CurlToolDiscard", gCurlDiscard, "context: curl discards the body"}};
    for (const auto& p : peers) {
      if (!gOurs.runs || !p.peer.runs) continue;
      std::printf("VelmHttp %.3f s, %s %.3f s: time ours/peer %.2f; peak %.0f MiB / %.0f MiB = %.2f  [%s]\n",
                  gOurs.Mean(), p.name, p.peer.Mean(), rates.MedianTimeRatio("BM_VelmHttpGet", p.run),
                  static_cast<double>(gOurs.peakKiB) / 1024.0, static_cast<double>(p.peer.peakKiB) / 1024.0,
                  static_cast<double>(gOurs.peakKiB) / static_cast<double>(p.peer.peakKiB), p.role);
    }
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  gServer = nullptr;
  return 0;
}
