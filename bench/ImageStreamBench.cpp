// The image stream format against zlib, in the same run: 4096 x 4096 tiled images (RGBA 8-bit
// and RGB 16-bit with photo-like content, gradients with noise; and one flat RGBA 8-bit image)
// saved to and read from a memory stream, against zlib's deflate and inflate at level 1 over
// the same pixels cut into the same 256 x 256 tiles, one zlib state reset per tile as ours
// does. The peer copies each tile out of the image before compressing it, and into the image
// after inflating it, as ours does. Save: both write into memory grown once before the timed
// iterations (ours' stream is rewound, the peer's buffer reused). Load: both allocate one
// block per tile and free it every iteration (ours loads a new image each time), from warm
// memory: the allocator is set to keep tiles on its heap and freed memory in the process,
// where by default it maps some tiles afresh and returns others depending on what was freed
// before. Prints MB/s of pixels for each and the median time ratio ours / peer per case
// (goal: at most 1.1). The flat image is not the same work on both sides: ours stores and
// reads one pixel per tile where the peer deflates and inflates every tile; its lines are
// marked so. Both run on the calling thread alone, so the rates are of its processor time,
// which a busy machine disturbs least.
#include <CoreFoundation/CFRef.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdio.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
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
  // One save before the timed ones grows the stream's memory, as the peer's buffer is made
  // before its loop.
  VelmImageSaveToStream(image, stream);
  for (auto _ : state) {
    VelmStreamSetPos2(stream, 0);
    if (VelmImageSaveToStream(image, stream) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ImageBytes(c));
  VelmStreamRelease(stream);
  VelmImageRelease(image);
}

// Copies tile (r, c) of the packed image into a 256-pixel-wide tile buffer.
void CutTile(const uint8_t* image, uint8_t* tile, int r, int c, int64_t pixel) {
  for (int y = 0; y < kTile; ++y)
    memcpy(tile + y * kTile * pixel, image + ((int64_t{r} * kTile + y) * kSize + int64_t{c} * kTile) * pixel,
           static_cast<size_t>(kTile * pixel));
}

// One zlib state for many tiles, reset before each (deflate level 1, or inflate).
class ZlibTiles {
 public:
  explicit ZlibTiles(bool deflating) : fDeflating(deflating) {
    fReady = (deflating ? deflateInit(&fStream, 1) : inflateInit(&fStream)) == Z_OK;
  }
  ~ZlibTiles() {
    if (fReady) fDeflating ? deflateEnd(&fStream) : inflateEnd(&fStream);
  }
  // Deflates or inflates all of in into out; the bytes written, or -1.
  int64_t Run(const uint8_t* in, size_t length, uint8_t* out, size_t room) {
    if (!fReady || (fDeflating ? deflateReset(&fStream) : inflateReset(&fStream)) != Z_OK) return -1;
    fStream.next_in = const_cast<Bytef*>(in);
    fStream.avail_in = static_cast<uInt>(length);
    fStream.next_out = out;
    fStream.avail_out = static_cast<uInt>(room);
    if ((fDeflating ? deflate(&fStream, Z_FINISH) : inflate(&fStream, Z_FINISH)) != Z_STREAM_END) return -1;
    return static_cast<int64_t>(room - fStream.avail_out);
  }

 private:
  z_stream fStream{};
  bool fDeflating;
  bool fReady = false;
};

void SavePeer(benchmark::State& state, const Case& c) {
  const std::vector<uint8_t>& image = Pixels(c);
  const int64_t pixel = PixelBytes(c);
  const uLong tileBytes = static_cast<uLong>(kTile * kTile * pixel);
  std::vector<uint8_t> tile(tileBytes);
  std::vector<uint8_t> out(static_cast<size_t>(compressBound(tileBytes)) * (kSize / kTile) * (kSize / kTile));
  ZlibTiles deflater(true);
  for (auto _ : state) {
    size_t used = 0;
    for (int r = 0; r < kSize / kTile; ++r) {
      for (int col = 0; col < kSize / kTile; ++col) {
        CutTile(image.data(), tile.data(), r, col, pixel);
        const int64_t size = deflater.Run(tile.data(), tileBytes, out.data() + used, out.size() - used);
        if (size < 0) state.SkipWithError("deflate");
        used += static_cast<size_t>(size);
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
  ZlibTiles deflater(true), inflater(false);
  for (int r = 0; r < kSize / kTile; ++r) {
    for (int col = 0; col < kSize / kTile; ++col) {
      CutTile(image.data(), tile.data(), r, col, pixel);
      std::vector<uint8_t> bytes(compressBound(tileBytes));
      const int64_t size = deflater.Run(tile.data(), tileBytes, bytes.data(), bytes.size());
      bytes.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
      packed.push_back(std::move(bytes));
    }
  }
  std::vector<uint8_t*> blocks(packed.size());
  for (auto _ : state) {
    // A new image: one block per tile, as ours allocates its tiles.
    bool ok = true;
    for (size_t index = 0; ok && index < packed.size(); ++index) {
      const int64_t size = inflater.Run(packed[index].data(), packed[index].size(), tile.data(), tileBytes);
      blocks[index] = static_cast<uint8_t*>(malloc(tileBytes));
      ok = size == static_cast<int64_t>(tileBytes) && blocks[index] != nullptr;
      if (ok) memcpy(blocks[index], tile.data(), tileBytes);
    }
    benchmark::DoNotOptimize(blocks.data());
    for (uint8_t*& block : blocks) {
      free(block);
      block = nullptr;
    }
    if (!ok) {
      state.SkipWithError("inflate failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ImageBytes(c));
}

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 16 << 20);  // tiles are far smaller
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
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
        const bool save = direction[0] == 's';
        printf("%-18s %12.0f %12.0f %16.2f  %s%s\n", name.c_str(), rates.Rate(ours) / 1e6, rates.Rate(peer) / 1e6,
               rates.MedianTimeRatio(ours, peer), save ? "zlib deflate level 1" : "zlib inflate",
               c.content == Content::kFlat
                   ? (save ? "; not the same work: ours writes one pixel per flat tile, the peer deflates it"
                           : "; not the same work: ours keeps one pixel per flat tile until it is used, the peer inflates it")
                   : "");
      }
    }
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
