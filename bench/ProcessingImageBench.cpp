// Speed of the processing images against OpenCV on one thread, printing for each case the
// median over the repetitions of the time ratio ours / OpenCV (below 1: ours is faster):
// - ConvertU16ToF32: copy_to of an 8192 x 8192 uint16 image of 3 channels into flt32,
//   against cv::Mat::convertTo(CV_32F) (goal: at least as fast).
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "Image/VelmGenImage.h"
#include "RateReporter.h"

namespace {

constexpr int kConvertSize = 8192;
constexpr int kConvertChannels = 3;

struct Case {
  const char* name;
  const char* peerName;
  double goal;  // the largest time ratio that meets the goal
};

const Case kCases[] = {
    {"ConvertU16ToF32", "cv::Mat::convertTo(CV_32F)", 1.0},
};

// The source and destination of the conversion, made once and shared by both sides.
struct ConvertImages {
  VelmGenImage source{kVelmDataTypeUInt16, kConvertChannels, zRect(0, 0, kConvertSize, kConvertSize), zRect(), 0, 0};
  VelmGenImage dest{kVelmDataTypeFlt32, kConvertChannels, zRect(0, 0, kConvertSize, kConvertSize), zRect(), 0, 0};
  ConvertImages() {
    uint16_t* samples = reinterpret_cast<uint16_t*>(source.Address(0, 0));
    const size_t n = static_cast<size_t>(kConvertSize) * kConvertSize * kConvertChannels;
    uint32_t state = 12345;
    for (size_t i = 0; i < n; ++i) {
      state = state * 1664525u + 1013904223u;
      samples[i] = static_cast<uint16_t>(state >> 16);
    }
    dest.ZeroTheMemory();  // touched once
  }
};

ConvertImages& Convert() {
  static ConvertImages images;
  return images;
}

void SetRate(benchmark::State& state, int size) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(size) * size / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void OursConvert(benchmark::State& state) {
  ConvertImages& images = Convert();
  for (auto _ : state) {
    if (images.source.copy_to(kVelmDataTypeFlt32, images.dest) != 0) {
      state.SkipWithError("copy_to failed");
      break;
    }
    benchmark::DoNotOptimize(images.dest.Address(0, 0));
  }
  SetRate(state, kConvertSize);
}

void PeerConvert(benchmark::State& state) {
  ConvertImages& images = Convert();
  const cv::Mat in(kConvertSize, kConvertSize, CV_16UC3, images.source.Address(0, 0));
  cv::Mat out(kConvertSize, kConvertSize, CV_32FC3, images.dest.Address(0, 0));
  for (auto _ : state) {
    in.convertTo(out, CV_32F);
    benchmark::DoNotOptimize(out.data);
  }
  SetRate(state, kConvertSize);
}

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  const struct {
    const char* name;
    void (*ours)(benchmark::State&);
    void (*peer)(benchmark::State&);
  } runs[] = {{"ConvertU16ToF32", OursConvert, PeerConvert}};
  for (const auto& run : runs) {
    benchmark::RegisterBenchmark((std::string("Ours/") + run.name).c_str(), run.ours)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("Peer/") + run.name).c_str(), run.peer)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
  }
  std::vector<char*> args = RateReporter::Arguments(argc, argv);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RateReporter reporter("MP/s", [](const RateReporter& rates) {
    printf("\n%-20s %12s %12s %12s %6s  %s\n", "case", "ours MP/s", "peer MP/s", "time ratio", "goal", "peer");
    for (const Case& c : kCases) {
      const std::string ours = std::string("Ours/") + c.name, peer = std::string("Peer/") + c.name;
      printf("%-20s %12.1f %12.1f %12.2f %6.2f  %s\n", c.name, rates.Rate(ours), rates.Rate(peer),
             rates.MedianTimeRatio(ours, peer), c.goal, c.peerName);
    }
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
