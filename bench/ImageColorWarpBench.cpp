// The image engine's colour transforms and affine warp against their peers, in one run:
// - colour transform: an 8192 x 6144 RGBA8 image (memory and tiled), sRGB to the display
//   profile, relative colorimetric, through VelmColorProfileConvertProfile2 with 1 and 8
//   threads, against cmsDoTransform of the same pixels with the same formats and flags on
//   one thread (the 8-thread lines measure how ours scales, not the same threads);
// - colour cube: a cube of the same two profiles made and applied to the same image
//   (VelmColorCubeCreateFromProfiles, VelmColorCubeApplyToImage) in place, against the same
//   direct transform in place; both sides make what they apply in every iteration (ours'
//   conversions and cube make their Little CMS transform per call, as the peer does);
// - warp: a 4096 x 4096 RGBA8 memory image warped (17 degrees, scale 0.9 about the centre,
//   edge values) bilinear and bicubic, against cv::warpAffine (INTER_LINEAR, INTER_CUBIC,
//   BORDER_CONSTANT) on one thread.
// Repetitions are interleaved in random order; the summary prints the median over the
// repetitions of TIME ours / peer (below 1: ours is faster) and each line's goal in the
// same terms.
#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <CoreFoundation/CFRef.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Image/CImageRecFile.h"
#include "Image/CImageRecMemory.h"
#include "Image/IImageColorProfile.h"
#include "RateReporter.h"
#include "VelmCore/VelmAffineTransform.h"
#include "VelmCore/VelmColorCube.h"
#include "VelmCore/VelmColorProfile.h"
#include "VelmCore/VelmImageTransform.h"

namespace {

constexpr int kColorWidth = 8192, kColorHeight = 6144;
constexpr int kWarpSize = 4096;

std::vector<uint8_t> Picture(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = static_cast<uint8_t>(x * 255 / width);
      p[1] = static_cast<uint8_t>(y * 255 / height);
      p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
      p[3] = static_cast<uint8_t>(noise >> 24);
    }
  return pixels;
}

// Conversions read the same pixels every time: from a source into a destination. The
// cube converts its image in place, as its peer does with a buffer of the same pixels.
struct ColorSetup {
  __VelmColorProfile* srgb = nullptr;
  __VelmColorProfile* display = nullptr;
  CImageRec* memory[2] = {};  // source, destination
  CImageRec* tiled[2] = {};
  CImageRec* cubeImage = nullptr;
  std::vector<uint8_t> peerSource, peerDestination, peerInPlace;
};

ColorSetup& Color() {
  static ColorSetup setup = [] {
    ColorSetup s;
    s.srgb = VelmColorProfileCreateStandard(kVelmColorProfileStandardSRGB);
    CFDataRef made = nullptr;
    VelmColorProfileGetMonitorICC(&made);
    const CFRef<CFDataRef> icc = CFRef<CFDataRef>::Adopt(made);
    VelmColorProfileSetMonitorICCProfile(icc.get());
    s.display = VelmColorProfileCreateStandard(kVelmColorProfileStandardDisplay);
    const _VelmRect bounds{0, 0, kColorWidth, kColorHeight};
    s.peerSource = Picture(kColorWidth, kColorHeight);
    s.peerDestination = s.peerSource;
    s.peerInPlace = s.peerSource;
    for (CImageRec*& image : s.memory) CImageRecMemory::Create(bounds, 8, 4, kVelmColorSpaceRGB, 1, true, image);
    CImageRecMemory::Create(bounds, 8, 4, kVelmColorSpaceRGB, 1, true, s.cubeImage);
    for (CImageRec*& image : s.tiled) {
      auto* tiled = new CImageRecFile(CImageRecFile::kDefaultTileSize);
      tiled->Initialize(bounds, 8, 4, kVelmColorSpaceRGB, 1, kVelmImageDataSourceFile, true);
      image = tiled;
    }
    for (CImageRec* image : {s.memory[0], s.memory[1], s.tiled[0], s.tiled[1], s.cubeImage})
      image->Write(bounds, 0, -1, s.peerSource.data(), -1, kVelmImageIONone);
    return s;
  }();
  return setup;
}

void SetColorRate(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kColorWidth) * kColorHeight / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void OursConvert(benchmark::State& state, bool tiled, int threads) {
  ColorSetup& s = Color();
  CImageRec* const* images = tiled ? s.tiled : s.memory;
  for (auto _ : state) {
    if (VelmColorProfileConvertProfile2(s.srgb, s.display, images[0], images[1], {0, 0, kColorWidth, kColorHeight},
                                        threads, kVelmColorProfileRenderIntentRelativeColorimetric) != 0) {
      state.SkipWithError("conversion failed");
      break;
    }
  }
  SetColorRate(state);
}

// The cube is made from the two profiles and applied each time, as the peer makes and
// applies its transform each time.
void OursCube(benchmark::State& state) {
  ColorSetup& s = Color();
  for (auto _ : state) {
    __VelmColorCube* cube = VelmColorCubeCreateFromProfiles(s.srgb, s.display, kVelmColorSpaceRGB);
    const bool ok = cube != nullptr && VelmColorCubeApplyToImage(cube, s.cubeImage) == 0;
    VelmColorCubeRelease(cube);
    if (!ok) {
      state.SkipWithError("cube failed");
      break;
    }
  }
  SetColorRate(state);
}

// The direct transform with the same formats and flags, one thread, made and deleted each
// time as ours makes its transform (and its cube) each time.
void PeerConvert(benchmark::State& state, bool inPlace) {
  ColorSetup& s = Color();
  const uint8_t* in = inPlace ? s.peerInPlace.data() : s.peerSource.data();
  uint8_t* out = inPlace ? s.peerInPlace.data() : s.peerDestination.data();
  for (auto _ : state) {
    cmsHTRANSFORM t = cmsCreateTransform(s.srgb->GetNativeProfileRef(), TYPE_RGBA_8, s.display->GetNativeProfileRef(),
                                         TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
    cmsDoTransform(t, in, out, static_cast<cmsUInt32Number>(kColorWidth) * kColorHeight);
    cmsDeleteTransform(t);
    benchmark::DoNotOptimize(out);
  }
  SetColorRate(state);
}

// ---- warp -----------------------------------------------------------------------------

struct WarpSetup {
  CImageRec* src = nullptr;
  CImageRec* dst = nullptr;
  cv::Mat in, out;
  VelmAffineTransform t{};
  cv::Mat matrix;
};

WarpSetup& Warp() {
  static WarpSetup setup = [] {
    WarpSetup s;
    const _VelmRect bounds{0, 0, kWarpSize, kWarpSize};
    const std::vector<uint8_t> pixels = Picture(kWarpSize, kWarpSize);
    CImageRecMemory::Create(bounds, 8, 4, kVelmColorSpaceRGB, 1, true, s.src);
    CImageRecMemory::Create(bounds, 8, 4, kVelmColorSpaceRGB, 1, true, s.dst);
    s.src->Write(bounds, 0, -1, pixels.data(), -1, kVelmImageIONone);
    s.in = cv::Mat(kWarpSize, kWarpSize, CV_8UC4);
    std::memcpy(s.in.data, pixels.data(), pixels.size());
    s.out = cv::Mat(kWarpSize, kWarpSize, CV_8UC4);
    const float centre = kWarpSize / 2.0f;
    s.t = VelmAffineTransformMake(17, 0.9f, 0.9f, centre, centre, 0, 0);
    // The same mapping for OpenCV: destination pixel centres to source pixel centres.
    const VelmAffineTransform inv = VelmAffineTransformInvert(s.t);
    s.matrix = (cv::Mat_<double>(2, 3) << inv.a, inv.b, ((inv.a * 0.5f + inv.b * 0.5f) + inv.tx) - 0.5f, inv.c, inv.d,
                ((inv.c * 0.5f + inv.d * 0.5f) + inv.ty) - 0.5f);
    return s;
  }();
  return setup;
}

void SetWarpRate(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWarpSize) * kWarpSize / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void OursWarp(benchmark::State& state, VelmBlitMode method) {
  WarpSetup& s = Warp();
  const float edge[3] = {0, 0, 0};
  for (auto _ : state) {
    if (VelmImageTransformImageWithMethod(s.src, s.dst, {0, 0, kWarpSize, kWarpSize}, edge, method, s.t) != 0) {
      state.SkipWithError("warp failed");
      break;
    }
  }
  SetWarpRate(state);
}

void PeerWarp(benchmark::State& state, int interpolation) {
  WarpSetup& s = Warp();
  cv::setNumThreads(1);
  for (auto _ : state) {
    cv::warpAffine(s.in, s.out, s.matrix, s.out.size(), interpolation | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                   cv::Scalar(0, 0, 0, 0));
    benchmark::DoNotOptimize(s.out.data);
  }
  SetWarpRate(state);
}

struct Line {
  const char* name;
  const char* ours;
  const char* peer;
  const char* goal;
};

const Line kLines[] = {
    {"colour memory 1 thread", "Ours/ColorMemory1", "Peer/Color", "time ratio <= 1.00"},
    {"colour memory 8 threads", "Ours/ColorMemory8", "Peer/Color",
     "scaling, the peer on 1 thread: time ratio <= 0.17 (6 x faster)"},
    {"colour tiled 1 thread", "Ours/ColorTiled1", "Peer/Color", "time ratio <= 1.05"},
    {"colour tiled 8 threads", "Ours/ColorTiled8", "Peer/Color",
     "scaling, the peer on 1 thread: time ratio <= 0.17 (6 x faster)"},
    {"colour cube", "Ours/Cube", "Peer/CubeInPlace", "time ratio <= 1.00"},
    {"warp bilinear", "Ours/WarpBilinear", "Peer/WarpLinear", "time ratio <= 1.00"},
    {"warp bicubic", "Ours/WarpBicubic", "Peer/WarpCubic", "time ratio <= 1.00"},
};

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  const struct {
    const char* name;
    std::function<void(benchmark::State&)> run;
  } benches[] = {
      {"Ours/ColorMemory1", [](benchmark::State& s) { OursConvert(s, false, 1); }},
      {"Ours/ColorMemory8", [](benchmark::State& s) { OursConvert(s, false, 8); }},
      {"Ours/ColorTiled1", [](benchmark::State& s) { OursConvert(s, true, 1); }},
      {"Ours/ColorTiled8", [](benchmark::State& s) { OursConvert(s, true, 8); }},
      {"Ours/Cube", OursCube},
      {"Peer/Color", [](benchmark::State& s) { PeerConvert(s, false); }},
      {"Peer/CubeInPlace", [](benchmark::State& s) { PeerConvert(s, true); }},
      {"Ours/WarpBilinear", [](benchmark::State& s) { OursWarp(s, kVelmBlitModeBilinear); }},
      {"Ours/WarpBicubic", [](benchmark::State& s) { OursWarp(s, kVelmBlitModeBicubic); }},
      {"Peer/WarpLinear", [](benchmark::State& s) { PeerWarp(s, cv::INTER_LINEAR); }},
      {"Peer/WarpCubic", [](benchmark::State& s) { PeerWarp(s, cv::INTER_CUBIC); }},
  };
  for (const auto& b : benches) {
    benchmark::RegisterBenchmark(b.name, b.run)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.5);
  }
  RateReporter::Initialize(argc, argv);
  RateReporter reporter("MP/s", [](const RateReporter& rates) {
    std::printf("\n%-26s %12s %12s %15s  %s\n", "case", "ours MP/s", "peer MP/s", "time ours/peer",
                "goal (time ours / peer, below 1: ours is faster)");
    for (const Line& line : kLines) {
      std::printf("%-26s %12.1f %12.1f %15.2f  %s\n", line.name, rates.Rate(line.ours), rates.Rate(line.peer),
                  rates.MedianTimeRatio(line.ours, line.peer), line.goal);
    }
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
