// The image stream format against zlib, in the same run: 4096 x 4096 tiled images (RGBA 8-bit
// and RGB 16-bit with photo-like content, gradients with noise; and one flat RGBA 8-bit image)
// saved to and read from a memory stream, against zlib's compress2 and uncompress at level 1
// over the same pixels cut into the same 256 x 256 tiles (the peer copies each tile out of the
// image before compressing it, and into the image after inflating it). Prints MB/s of pixels
// for each and the median time ratio ours / peer per case (goal: at most 1.1). Both run on the
// calling thread alone, so the rates are of its processor time, which a busy machine disturbs
// least.
#include <CoreFoundation/CFRef.h>
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "RateReporter.h"
#include "VelmCore/VelmImage.h"

namespace {

constexpr int kSize = 4096;
constexpr int kTile = 256;

enum class Content { kPhoto, kFlat };

struct Case {
  const char* name;
  int depth;
  int planes;
  Content content;
};

const Case kCases[] = {
    {"RGBA8/photo", 8, 4, Content::kPhoto},
    {"RGB16/photo", 16, 3, Content::kPhoto},
    {"RGBA8/flat", 8, 4, Content::kFlat},
};

int64_t PixelBytes(const Case& c) { return int64_t{c.depth / 8} * c.planes; }
int64_t ImageBytes(const Case& c) { return int64_t{kSize} * kSize * PixelBytes(c); }

// Gradients with a little noise per sample, as a photograph's smooth areas are.
const std::vector<uint8_t>& Pixels(const Case& c) {
  static std::map<std::string, std::vector<uint8_t>> all;
  std::vector<uint8_t>& bytes = all[c.name];
  if (!bytes.empty()) return bytes;
  bytes.resize(static_cast<size_t>(ImageBytes(c)));
  uint32_t state = 12345;
  const int sampleBytes = c.depth / 8;
  size_t at = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      for (int p = 0; p < c.planes; ++p, at += static_cast<size_t>(sampleBytes)) {
        state = state * 1664525u + 1013904223u;
        double v = 0.3;
        if (c.content == Content::kPhoto) {
          v = ((x * (p + 1) + y * (c.planes - p)) % (2 * kSize)) / (2.0 * kSize) + ((state >> 24) & 3) / 256.0;
          if (v > 1) v = 1;
        }
        if (sampleBytes == 1) {
          bytes[at] = static_cast<uint8_t>(v * 255);
        } else {
          const uint16_t s = static_cast<uint16_t>(v * 65535);
          memcpy(&bytes[at], &s, 2);
        }
      }
    }
  }
  return bytes;
}

__VelmImage* MakeImage(const Case& c) {
  __VelmImage* image = nullptr;
  VelmImageCreateWithParams2({0, 0, kSize, kSize}, c.depth, c.planes, kVelmColorSpaceRGB, c.planes == 4 ? 1 : 0,
                             kVelmImageDataSourceFile, &image);
  if (image) VelmImageWrite(image, {0, 0, kSize, kSize}, 0, -1, Pixels(c).data(), 0);
  return image;
}

// An open stream over new memory.
__VelmStream* MemoryStream(CFDataRef bytes = nullptr) {
  __VelmStream* stream = VelmStreamCreateForData(CFRef<CFMutableDataRef>::Adopt(
      bytes ? CFDataCreateMutableCopy(nullptr, 0, bytes) : CFDataCreateMutable(nullptr, 0)).get());
  VelmStreamOpen(stream);
  return stream;
}

void SaveOurs(benchmark::State& state, const Case& c) {
  __VelmImage* image = MakeImage(c);
  __VelmStream* stream = MemoryStream();
  for (auto _ : state) {
    VelmStreamSetPos2(stream, 0);  // the buffer is reused, as the peer's is
    if (VelmImageSaveToStream(image, stream) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ImageBytes(c));
  VelmStreamRelease(stream);
  VelmImageRelease(image);
}

// Copies tile (r, c) of the packed image into a 256-pixel-wide tile buffer, or back.
void CutTile(const uint8_t* image, uint8_t* tile, int r, int c, int64_t pixel) {
  for (int y = 0; y < kTile; ++y)
    memcpy(tile + y * kTile * pixel, image + ((int64_t{r} * kTile + y) * kSize + int64_t{c} * kTile) * pixel,
           static_cast<size_t>(kTile * pixel));
}
void PasteTile(const uint8_t* tile, uint8_t* image, int r, int c, int64_t pixel) {
  for (int y = 0; y < kTile; ++y)
    memcpy(image + ((int64_t{r} * kTile + y) * kSize + int64_t{c} * kTile) * pixel, tile + y * kTile * pixel,
           static_cast<size_t>(kTile * pixel));
}

void SavePeer(benchmark::State& state, const Case& c) {
  const std::vector<uint8_t>& image = Pixels(c);
  const int64_t pixel = PixelBytes(c);
  const uLong tileBytes = static_cast<uLong>(kTile * kTile * pixel);
  std::vector<uint8_t> tile(tileBytes);
  std::vector<uint8_t> out(static_cast<size_t>(compressBound(tileBytes)) * (kSize / kTile) * (kSize / kTile));
  for (auto _ : state) {
    size_t used = 0;
    for (int r = 0; r < kSize / kTile; ++r) {
      for (int col = 0; col < kSize / kTile; ++col) {
        CutTile(image.data(), tile.data(), r, col, pixel);
        uLongf size = static_cast<uLongf>(out.size() - used);
        if (compress2(out.data() + used, &size, tile.data(), tileBytes, 1) != Z_OK) state.SkipWithError("compress2");
        used += size;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ImageBytes(c));
}

void LoadOurs(benchmark::State& state, const Case& c) {
  __VelmImage* image = MakeImage(c);
  __VelmStream* saved = MemoryStream();
  VelmImageSaveToStream(image, saved);
  VelmImageRelease(image);
  __VelmStream* stream = MemoryStream(VelmStreamGetData(saved));
  VelmStreamRelease(saved);
  for (auto _ : state) {
    VelmStreamSetPos2(stream, 0);
    __VelmImage* back = nullptr;
    if (VelmImageCreateFromStream(stream, &back) != 0) {
      state.SkipWithError("load failed");
      break;
    }
    VelmImageRelease(back);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ImageBytes(c));
  VelmStreamRelease(stream);
}

void LoadPeer(benchmark::State& state, const Case& c) {
  const std::vector<uint8_t>& image = Pixels(c);
  const int64_t pixel = PixelBytes(c);
  const uLong tileBytes = static_cast<uLong>(kTile * kTile * pixel);
  std::vector<uint8_t> tile(tileBytes);
  std::vector<std::vector<uint8_t>> packed;
  for (int r = 0; r < kSize / kTile; ++r) {
    for (int col = 0; col < kSize / kTile; ++col) {
      CutTile(image.data(), tile.data(), r, col, pixel);
      uLongf size = compressBound(tileBytes);
      std::vector<uint8_t> bytes(size);
      compress2(bytes.data(), &size, tile.data(), tileBytes, 1);
      bytes.resize(size);
      packed.push_back(std::move(bytes));
    }
  }
  std::vector<uint8_t> target(image.size());
  for (auto _ : state) {
    size_t index = 0;
    for (int r = 0; r < kSize / kTile; ++r) {
      for (int col = 0; col < kSize / kTile; ++col, ++index) {
        uLongf size = tileBytes;
        if (uncompress(tile.data(), &size, packed[index].data(), static_cast<uLong>(packed[index].size())) != Z_OK)
          state.SkipWithError("uncompress");
        PasteTile(tile.data(), target.data(), r, col, pixel);
      }
    }
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ImageBytes(c));
}

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : kCases) {
    Pixels(c);
    benchmark::RegisterBenchmark((std::string("Ours/save/") + c.name).c_str(), SaveOurs, c)->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("Peer/save/") + c.name).c_str(), SavePeer, c)->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("Ours/load/") + c.name).c_str(), LoadOurs, c)->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("Peer/load/") + c.name).c_str(), LoadPeer, c)->MinTime(1.0);
  }
  RateReporter::Initialize(argc, argv);
  // One line per case and direction: MB/s of pixels of ours and of the peer (medians), and
  // the median over the repetitions of the time ratio ours / peer (below 1: ours is faster).
  RateReporter reporter("bytes_per_second", [](const RateReporter& rates) {
    printf("\n%-18s %12s %12s %16s  %s\n", "case", "ours MB/s", "peer MB/s", "time ours/peer", "peer");
    for (const char* direction : {"save/", "load/"}) {
      for (const Case& c : kCases) {
        const std::string name = std::string(direction) + c.name;
        const std::string ours = "Ours/" + name, peer = "Peer/" + name;
        printf("%-18s %12.0f %12.0f %16.2f  %s\n", name.c_str(), rates.Rate(ours) / 1e6, rates.Rate(peer) / 1e6,
               rates.MedianTimeRatio(ours, peer), direction[0] == 's' ? "zlib compress2 level 1" : "zlib uncompress");
      }
    }
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
