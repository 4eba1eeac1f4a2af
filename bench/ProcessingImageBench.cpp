// Speed of the processing images against OpenCV, printing for each case the median over the
// repetitions of the time ratio ours / OpenCV (below 1: ours is faster), both sides on the
// same number of threads:
// - ConvertU16ToF32: copy_to of an 8192 x 8192 uint16 image of 3 channels into flt32, which
//   splits the rows between two threads started for the call, against
//   cv::Mat::convertTo(CV_32F) of the same halves on two threads started the same way, into
//   the same warm destination (goal: at least as fast).
// - MirroredRegion: an image-backed buffer of the 4096 x 4096 region at the top-left corner
//   of an 8192 x 8192 RGBA 8-bit memory image with 32-pixel margins (mirrored above and
//   left, read from the image below and right), against cv::copyMakeBorder(BORDER_REFLECT_101)
//   of the same region of the same pixels into a new matrix, which also takes the pixels
//   beyond the region from the parent image (goal: within 1.2 times OpenCV's time), both on
//   one thread. Ours is timed up to the finished buffer; the write-back of its view at
//   release is not.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <opencv2/core.hpp>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Image/VelmGenImage.h"
#include "VelmCore/VelmImage.h"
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
    {"ConvertU16ToF32", "cv::Mat::convertTo(CV_32F), 2 threads", 1.0},
    {"MirroredRegion", "cv::copyMakeBorder(BORDER_REFLECT_101)", 1.2},
};

constexpr int kImageSize = 8192;
constexpr int kRegionSize = 4096;
constexpr int kMargin = 32;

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

// The rows split as ours splits them: the first ceil(n / 2) and the rest, each converted on
// a thread started for the call while the calling thread waits.
void PeerConvert(benchmark::State& state) {
  ConvertImages& images = Convert();
  const cv::Mat in(kConvertSize, kConvertSize, CV_16UC3, images.source.Address(0, 0));
  cv::Mat out(kConvertSize, kConvertSize, CV_32FC3, images.dest.Address(0, 0));
  const int half = (kConvertSize + 1) / 2;
  const auto convert = [&](int first, int end) {
    cv::Mat rows = out.rowRange(first, end);
    in.rowRange(first, end).convertTo(rows, CV_32F);
  };
  for (auto _ : state) {
    std::thread top(convert, 0, half);
    std::thread bottom(convert, half, kConvertSize);
    top.join();
    bottom.join();
    benchmark::DoNotOptimize(out.data);
  }
  SetRate(state, kConvertSize);
}

// The RGBA memory image whose corner both sides border.
__VelmImage* RegionImage() {
  static __VelmImage* image = [] {
    __VelmImage* made = nullptr;
    VelmImageCreateWithParams2(_VelmRect{0, 0, kImageSize, kImageSize}, 8, 4, kVelmColorSpaceRGB, 1,
                               kVelmImageDataSourceMemory, &made);
    if (made != nullptr) {
      uint8_t* pixels = static_cast<uint8_t*>(VelmImageLockBuffer(made));
      const size_t n = static_cast<size_t>(VelmImageGetRowBytes(made)) * kImageSize;
      for (size_t i = 0; i < n; ++i) pixels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
      VelmImageUnlockBuffer(made);
    }
    return made;
  }();
  return image;
}

void OursRegion(benchmark::State& state) {
  __VelmImage* image = RegionImage();
  const zRect roi(0, 0, kRegionSize, kRegionSize);
  for (auto _ : state) {
    auto buffer = std::make_unique<VelmGenImage>(image, roi, kMargin, kMargin);
    if (!buffer->HasMemory()) {
      state.SkipWithError("no image-backed buffer");
      break;
    }
    benchmark::DoNotOptimize(buffer->Address(-kMargin, -kMargin));
    state.PauseTiming();
    buffer.reset();
    state.ResumeTiming();
  }
  SetRate(state, kRegionSize);
}

void PeerRegion(benchmark::State& state) {
  __VelmImage* image = RegionImage();
  const cv::Mat whole(kImageSize, kImageSize, CV_8UC4, VelmImageLockBuffer(image),
                      static_cast<size_t>(VelmImageGetRowBytes(image)));
  const cv::Mat region = whole(cv::Rect(0, 0, kRegionSize, kRegionSize));
  for (auto _ : state) {
    cv::Mat bordered;
    cv::copyMakeBorder(region, bordered, kMargin, kMargin, kMargin, kMargin, cv::BORDER_REFLECT_101);
    benchmark::DoNotOptimize(bordered.data);
  }
  VelmImageUnlockBuffer(image);
  SetRate(state, kRegionSize);
}

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  RateReporter::RegisterPair("ConvertU16ToF32", OursConvert, PeerConvert);
  RateReporter::RegisterPair("MirroredRegion", OursRegion, PeerRegion);
  return RateReporter::RunAll(argc, argv, "MP/s", [](const RateReporter& rates) {
    printf("\n%-20s %12s %12s %16s %6s  %s\n", "case", "ours MP/s", "peer MP/s", "time ours/peer", "goal", "peer");
    for (const Case& c : kCases) {
      const std::string ours = std::string("Ours/") + c.name, peer = std::string("Peer/") + c.name;
      printf("%-20s %12.1f %12.1f %16.2f %6.2f  %s\n", c.name, rates.Rate(ours), rates.Rate(peer),
             rates.MedianTimeRatio(ours, peer), c.goal, c.peerName);
    }
  });
}
