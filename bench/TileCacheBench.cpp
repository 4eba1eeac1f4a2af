// The tile cache under a memory budget against plain file I/O, in the same run: with the
// cache budget at 256 MiB, a 16384 x 16384 RGBA 8-bit tiled image (1 GiB) is written in
// 1 MiB bands and read back twice with every pixel checked, so that most tiles go through
// the swap store; the peer writes and reads a file of the same size with 1 MiB pwrite and
// pread calls and checks the same bytes. The reads start once the write phase is done on
// both sides (untimed): the peer's file holds every byte, and ours has written its dirty
// tiles to the swap store (VelmImagePurge). Prints the write and read rates of each, the
// median over the repetitions of TIME ours / peer (below 1: ours is faster; goals: write
// <= 1.0, read <= 1.5), the spread of each side's write times over the repetitions
// (slowest / fastest; goal for ours: under 3), and how far the process's peak resident
// memory (VmHWM) grew (goal: at most the budget plus 16 MiB).
#include <CoreFoundation/CFRef.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "RateReporter.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmImage.h"

namespace {

constexpr int kSize = 16384;
constexpr int64_t kPixel = 4;
constexpr int64_t kRowBytes = kSize * kPixel;
constexpr int kBandRows = static_cast<int>((int64_t{1} << 20) / kRowBytes);  // 1 MiB bands
constexpr int64_t kImageBytes = kRowBytes * kSize;
constexpr double kBudget = 256.0 * (1 << 20);

// The peak resident memory of the process so far, in bytes.
int64_t PeakResident() {
  FILE* status = fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long long kib = 0;
  while (fgets(line, sizeof line, status)) {
    if (sscanf(line, "VmHWM: %lld kB", &kib) == 1) break;
  }
  fclose(status);
  return kib * 1024;
}

int64_t gPeakBefore = 0;
int64_t gPeakGrowth = 0;

// The band's bytes: a word per pixel from its position, so that every tile differs.
void FillBand(std::vector<uint32_t>& band, int y0) {
  for (int y = 0; y < kBandRows; ++y)
    for (int x = 0; x < kSize; ++x) band[static_cast<size_t>(y) * kSize + x] = static_cast<uint32_t>((y0 + y) * 2654435761u + x);
}

bool CheckBand(const std::vector<uint32_t>& band, int y0) {
  for (int y = 0; y < kBandRows; ++y)
    for (int x = 0; x < kSize; ++x)
      if (band[static_cast<size_t>(y) * kSize + x] != static_cast<uint32_t>((y0 + y) * 2654435761u + x)) return false;
  return true;
}

std::string gFolder;

// The console output with the rate summary, plus each repetition's rate of the write runs
// for their spread.
class SpreadReporter : public RateReporter {
 public:
  using RateReporter::RateReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type == Run::RT_Aggregate) continue;
      auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end() && rate->second.value > 0) fWrites[run.run_name.str()].push_back(rate->second.value);
    }
    RateReporter::ReportRuns(runs);
  }

  // The slowest repetition's time over the fastest's, of the first run whose name starts
  // with prefix; 0 without runs.
  double Spread(const std::string& prefix) const {
    for (const auto& [name, rates] : fWrites) {
      if (name.rfind(prefix, 0) != 0 || rates.empty()) continue;
      const auto [low, high] = std::minmax_element(rates.begin(), rates.end());
      return *high / *low;
    }
    return 0.0;
  }

 private:
  std::map<std::string, std::vector<double>> fWrites;
};

// Pauses and resumes a benchmark's timing; the warm-up's clock does nothing.
struct StateClock {
  benchmark::State& state;
  void Pause() { state.PauseTiming(); }
  void Resume() { state.ResumeTiming(); }
};
struct NoClock {
  void Pause() {}
  void Resume() {}
};

// One iteration of ours: the image is made, written, with reading purged and read twice
// with every band checked, and released. False when a transfer or a check failed.
template <class Clock>
bool OnceOurs(Clock clock, bool reading, std::vector<uint32_t>& band) {
  clock.Pause();
  __VelmImage* image = nullptr;
  VelmImageCreateWithParams2({0, 0, kSize, kSize}, 8, 4, kVelmColorSpaceRGB, 1, kVelmImageDataSourceFile, &image);
  clock.Resume();
  bool ok = image != nullptr;
  if (!reading) {
    for (int y = 0; ok && y < kSize; y += kBandRows) {
      FillBand(band, y);
      ok = VelmImageWrite(image, {0, y, kSize, kBandRows}, 0, -1, band.data(), 0) == 0;
    }
  } else {
    clock.Pause();
    for (int y = 0; ok && y < kSize; y += kBandRows) {
      FillBand(band, y);
      ok = VelmImageWrite(image, {0, y, kSize, kBandRows}, 0, -1, band.data(), 0) == 0;
    }
    // The tiles still in memory go to the swap store too, as the peer's file holds every
    // byte it wrote: the timed reads write nothing back.
    ok = ok && VelmImagePurge(image) == 0;
    clock.Resume();
    for (int pass = 0; ok && pass < 2; ++pass) {
      for (int y = 0; ok && y < kSize; y += kBandRows) {
        ok = VelmImageRead2(image, {0, y, kSize, kBandRows}, 0, -1, band.data(), 0, 0) == 0 && CheckBand(band, y);
      }
    }
  }
  clock.Pause();
  if (image) VelmImageRelease(image);
  gPeakGrowth = std::max(gPeakGrowth, PeakResident() - gPeakBefore);
  clock.Resume();
  return ok;
}

// One iteration of the peer: the file is made, written, with reading read twice with
// every band checked, and removed. False when a call or a check failed.
template <class Clock>
bool OncePeer(Clock clock, bool reading, std::vector<uint32_t>& band) {
  const std::string path = gFolder + "/peer.bin";
  const size_t bandBytes = band.size() * 4;
  clock.Pause();
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  clock.Resume();
  bool ok = fd >= 0;
  const auto writeAll = [&] {
    for (int y = 0; ok && y < kSize; y += kBandRows) {
      FillBand(band, y);
      ok = pwrite(fd, band.data(), bandBytes, static_cast<off_t>(y) * kRowBytes) == static_cast<ssize_t>(bandBytes);
    }
  };
  if (!reading) {
    writeAll();
  } else {
    clock.Pause();
    writeAll();
    clock.Resume();
    for (int pass = 0; ok && pass < 2; ++pass) {
      for (int y = 0; ok && y < kSize; y += kBandRows) {
        ok = pread(fd, band.data(), bandBytes, static_cast<off_t>(y) * kRowBytes) == static_cast<ssize_t>(bandBytes) &&
             CheckBand(band, y);
      }
    }
  }
  clock.Pause();
  if (fd >= 0) close(fd);
  unlink(path.c_str());
  clock.Resume();
  return ok;
}

void WriteReadOurs(benchmark::State& state, bool reading) {
  std::vector<uint32_t> band(static_cast<size_t>(kBandRows) * kSize);
  for (auto _ : state) {
    if (!OnceOurs(StateClock{state}, reading, band)) {
      state.SkipWithError("transfer or check failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageBytes * (reading ? 2 : 1));
}

void WriteReadPeer(benchmark::State& state, bool reading) {
  std::vector<uint32_t> band(static_cast<size_t>(kBandRows) * kSize);
  for (auto _ : state) {
    if (!OncePeer(StateClock{state}, reading, band)) {
      state.SkipWithError("pwrite or pread failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageBytes * (reading ? 2 : 1));
}

}  // namespace

int main(int argc, char** argv) {
  // The swap store and the peer's file share one temporary folder of this run.
  char folder[] = "/tmp/velm-tilecache-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  gFolder = folder;
  const CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(VelmFileMgrCreateFileSystemRepresentation(
      CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, folder, kCFStringEncodingUTF8)).get(), true));
  VelmImageSetCacheFolderPath(url);
  VelmImageSetCacheMemAbsolute(kBudget);
  gPeakBefore = PeakResident();
  // One untimed write of each side first, so that no side's first timed repetition pays
  // for memory the system hands out for the first time (page cache and heap alike).
  {
    std::vector<uint32_t> band(static_cast<size_t>(kBandRows) * kSize);
    if (!OncePeer(NoClock{}, false, band) || !OnceOurs(NoClock{}, false, band)) return 1;
  }

  benchmark::RegisterBenchmark("Ours/write", WriteReadOurs, false)->Iterations(1)->UseRealTime();
  benchmark::RegisterBenchmark("Peer/write", WriteReadPeer, false)->Iterations(1)->UseRealTime();
  benchmark::RegisterBenchmark("Ours/read", WriteReadOurs, true)->Iterations(1)->UseRealTime();
  benchmark::RegisterBenchmark("Peer/read", WriteReadPeer, true)->Iterations(1)->UseRealTime();
  RateReporter::Initialize(argc, argv);
  SpreadReporter* spread = nullptr;
  SpreadReporter reporter("bytes_per_second", [&spread](const RateReporter& rates) {
    printf("\n%-8s %12s %12s %16s %8s  %s\n", "case", "ours MB/s", "peer MB/s", "time ours/peer", "goal",
           "peer (time ours / peer: below 1, ours is faster)");
    for (const char* name : {"write", "read"}) {
      const std::string ours = std::string("Ours/") + name, peer = std::string("Peer/") + name;
      printf("%-8s %12.0f %12.0f %16.2f %8s  %s\n", name, rates.Rate(ours) / 1e6, rates.Rate(peer) / 1e6,
             rates.MedianTimeRatio(ours, peer), name[0] == 'w' ? "<= 1.0" : "<= 1.5",
             "1 MiB pwrite / pread of a 1 GiB file");
    }
    printf("write time over %zu repetitions, slowest / fastest: ours %.2f (goal: under 3), peer %.2f\n",
           rates.Repetitions("Ours/write"), spread->Spread("Ours/write"), spread->Spread("Peer/write"));
    printf("peak resident memory (VmHWM) grew by %.1f MiB; cache budget %.0f MiB (goal: growth at most %.0f MiB)\n",
           gPeakGrowth / double(1 << 20), kBudget / (1 << 20), kBudget / (1 << 20) + 16);
  });
  spread = &reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  VelmImageShutdown();
  VelmFileMgrDeleteFolder(url);
  return 0;
}
