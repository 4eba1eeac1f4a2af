// Resampling speed of the built-in blitter against OpenCV's cv::resize (enlargements) and
// libvips' vips_reduce (reductions, which widens its kernel as ours does), single-threaded,
// on RGBA images of 8-bit samples. Prints megapixels of output per second and the median
// time ratio ours / peer for each case (below 1: ours is faster). OpenCV has no Lanczos-3:
// its Lanczos row is Lanczos-4.
#include <benchmark/benchmark.h>

#include "RateReporter.h"
#include <stdint.h>
#include <stdio.h>
#include <vips/vips.h>

#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "VelmAccelerate/VelmBlitter.h"

namespace {

// Says which library times a case's peer run; main uses it to pick RunOpenCV or RunVips.
enum class Peer { kOpenCV, kVips };

// One pair of benchmarks: srcSize and dstSize are side lengths of square images, cvInterpolation
// is read only by RunOpenCV and vipsKernel only by RunVips, and peerName is printed in the
// summary.
struct Case {
  const char* name;
  int srcSize;
  int dstSize;
  VelmAccelerateBlitMode mode;
  Peer peer;
  int cvInterpolation;
  VipsKernel vipsKernel;
  const char* peerName;
};

// Enlargements are compared with OpenCV and reductions with libvips; every row fills both the
// OpenCV and the vips field even though its peer reads only one.
const Case kCases[] = {
    {"Up4096to8192_Linear", 4096, 8192, kVelmAccelerateBlitLinear, Peer::kOpenCV, cv::INTER_LINEAR, VIPS_KERNEL_LINEAR,
     "cv::resize linear"},
    {"Up4096to8192_Cubic", 4096, 8192, kVelmAccelerateBlitCubic, Peer::kOpenCV, cv::INTER_CUBIC, VIPS_KERNEL_CUBIC,
     "cv::resize cubic"},
    {"Up4096to8192_Lanczos", 4096, 8192, kVelmAccelerateBlitLanczos3, Peer::kOpenCV, cv::INTER_LANCZOS4,
     VIPS_KERNEL_LANCZOS3, "cv::resize Lanczos-4, 8 taps (ours: Lanczos-3, 6 taps)"},
    {"Down8192to2048_Linear", 8192, 2048, kVelmAccelerateBlitLinear, Peer::kVips, cv::INTER_LINEAR, VIPS_KERNEL_LINEAR,
     "vips_reduce linear"},
    {"Down8192to2048_Lanczos", 8192, 2048, kVelmAccelerateBlitLanczos3, Peer::kVips, cv::INTER_LANCZOS4,
     VIPS_KERNEL_LANCZOS3, "vips_reduce Lanczos-3"},
};

// Four 8-bit samples per pixel, so a row takes size * 4 bytes, for example 4096 * 4 = 16384 for
// the sources.
constexpr int kChannels = 4;

// A deterministic RGBA test picture: gradients with some fine detail.
const std::vector<uint8_t>& SourcePixels(int size) {
  // Cached by side length, so each picture is built once and shared by the Ours and Peer runs of
  // that size; an empty vector means it is not built yet.
  static std::map<int, std::vector<uint8_t>> pictures;
  std::vector<uint8_t>& pixels = pictures[size];
  if (pixels.empty()) {
    pixels.resize(static_cast<size_t>(size) * size * kChannels);
    uint32_t noise = 12345;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Linear congruential step with a fixed seed, so every run draws the same alpha values
        // from the top byte.
        noise = noise * 1664525u + 1013904223u;
        uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * kChannels];
        // For size 4096, x = 4095 gives 4095 * 255 / 4096 = 254, so the gradients stay below 255
        // and the product fits in int.
        p[0] = static_cast<uint8_t>(x * 255 / size);
        p[1] = static_cast<uint8_t>(y * 255 / size);
        p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
        p[3] = static_cast<uint8_t>(noise >> 24);
      }
  }
  return pixels;
}

// One output buffer per side length, shared by all cases of that size and filled with 1 on first
// use so its pages exist before any timing.
std::vector<uint8_t>& DestinationPixels(int size) {
  static std::map<int, std::vector<uint8_t>> buffers;
  std::vector<uint8_t>& pixels = buffers[size];
  if (pixels.empty()) pixels.assign(static_cast<size_t>(size) * size * kChannels, 1);  // touched once
  return pixels;
}

// Each iteration yields dstSize squared / 1e6 megapixels (8192 gives about 67.1);
// kIsIterationInvariantRate multiplies by the iterations and divides by the elapsed time, giving
// MP/s.
void SetRate(benchmark::State& state, const Case& c) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(c.dstSize) * c.dstSize / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void RunOurs(benchmark::State& state, const Case& c) {
  const std::vector<uint8_t>& src = SourcePixels(c.srcSize);
  std::vector<uint8_t>& dst = DestinationPixels(c.dstSize);
  const _VelmRect srcRect{0, 0, c.srcSize, c.srcSize};
  const _VelmRect dstRect{0, 0, c.dstSize, c.dstSize};
  // The blitter is created and released inside the timed loop, so its setup cost counts in every
  // iteration.
  for (auto _ : state) {
    CBlitter* blitter = nullptr;
    if (VelmBlitterCreate(srcRect, dstRect, kChannels, 8, c.mode, &blitter) != 0) {
      state.SkipWithError("VelmBlitterCreate failed");
      break;
    }
    _VelmRect roi{}, filterRoi{};
    // The source pointer is moved to pixel (filterRoi.x, filterRoi.y) of the picture, at byte (y *
    // srcSize + x) * 4, and the blit is given both regions.
    VelmBlitterGetSourceROI(blitter, dstRect, &roi, &filterRoi);
    unsigned char* first =
        const_cast<unsigned char*>(&src[(static_cast<size_t>(filterRoi.y) * c.srcSize + filterRoi.x) * kChannels]);
    const VelmErrorStatus err = VelmBlitterBlit(blitter, first, c.srcSize * kChannels, roi, filterRoi, dst.data(),
                                                c.dstSize * kChannels, dstRect);
    // Released before err is checked, so a failed blit still frees the blitter.
    VelmBlitterRelease(blitter);
    if (err != 0) {
      state.SkipWithError("VelmBlitterBlit failed");
      break;
    }
    benchmark::DoNotOptimize(dst.data());
  }
  SetRate(state, c);
}

void RunOpenCV(benchmark::State& state, const Case& c) {
  cv::setNumThreads(1);
  const std::vector<uint8_t>& src = SourcePixels(c.srcSize);
  std::vector<uint8_t>& dst = DestinationPixels(c.dstSize);
  // Both Mats wrap the existing buffers; out already has the target size and type, so cv::resize
  // writes into the shared destination.
  const cv::Mat in(c.srcSize, c.srcSize, CV_8UC4, const_cast<uint8_t*>(src.data()));
  cv::Mat out(c.dstSize, c.dstSize, CV_8UC4, dst.data());
  for (auto _ : state) {
    cv::resize(in, out, cv::Size(c.dstSize, c.dstSize), 0, 0, c.cvInterpolation);
    benchmark::DoNotOptimize(out.data);
  }
  SetRate(state, c);
}

void RunVips(benchmark::State& state, const Case& c) {
  const std::vector<uint8_t>& src = SourcePixels(c.srcSize);
  // The image reads the cached source in place; that vector is static, so it outlives the image.
  VipsImage* in = vips_image_new_from_memory(src.data(), src.size(), c.srcSize, c.srcSize, kChannels,
                                             VIPS_FORMAT_UCHAR);
  // For 8192 to 2048 the shrink is 4 on both axes.
  const double shrink = static_cast<double>(c.srcSize) / c.dstSize;
  for (auto _ : state) {
    VipsImage* out = nullptr;
    size_t size = 0;
    void* pixels = nullptr;
    // vips_reduce is lazy: writing to memory runs the reduction into a new buffer, so the timing
    // covers the actual work and that allocation.
    if (vips_reduce(in, &out, shrink, shrink, "kernel", c.vipsKernel, NULL) == 0)
      pixels = vips_image_write_to_memory(out, &size);
    if (out) g_object_unref(out);
    // A missing buffer or a wrong size, for example anything other than 2048 * 2048 * 4 = 16777216
    // bytes, ends the run with libvips' error text.
    if (!pixels || size != static_cast<size_t>(c.dstSize) * c.dstSize * kChannels) {
      g_free(pixels);
      state.SkipWithError(vips_error_buffer());
      break;
    }
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
  }
  g_object_unref(in);
  SetRate(state, c);
}

}  // namespace

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0])) return 1;
  vips_concurrency_set(1);
  // A cache size of zero keeps a repeated reduce from being answered out of the libvips operation
  // cache.
  vips_cache_set_max(0);
  cv::setNumThreads(1);

  // Each case registers Ours/<name> and Peer/<name>; the summary looks both up by exactly these
  // names.
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("Ours/") + c.name).c_str(), RunOurs, c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
    auto peer = c.peer == Peer::kOpenCV ? RunOpenCV : RunVips;
    benchmark::RegisterBenchmark((std::string("Peer/") + c.name).c_str(), peer, c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
  }
  RateReporter::Initialize(argc, argv);
  // One summary line per case: ours and the peer in megapixels per second (medians of the
  // repetitions) and the median over the repetitions of the time ratio ours / peer (below 1:
  // ours is faster).
  RateReporter reporter("MP/s", [](const RateReporter& rates) {
    printf("\n%-24s %12s %12s %16s  %s\n", "case", "ours MP/s", "peer MP/s", "time ours/peer", "peer");
    for (const Case& c : kCases) {
      const std::string ours = std::string("Ours/") + c.name, peer = std::string("Peer/") + c.name;
      printf("%-24s %12.1f %12.1f %16.2f  %s\n", c.name, rates.Rate(ours), rates.Rate(peer),
             rates.MedianTimeRatio(ours, peer), c.peerName);
    }
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Shut down only after every benchmark that used libvips has run.
  vips_shutdown();
  return 0;
}
