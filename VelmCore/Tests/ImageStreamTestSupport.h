/*
 * Builds and inspects image streams for the stream tests without going through the reader under
 * test. MemoryStream owns an open stream over in-memory data: empty and growing for a save, or
 * holding given bytes for a load. It releases the stream when destroyed. Builder appends 32-bit
 * integers in a chosen byte order, so a header is seven of them (28 bytes) and a tile record is
 * four (row, column, kind, length) followed by its payload. Decode reads such bytes back on its
 * own, and Deflate and PhotoPixels supply zlib payloads and photo-like content.
 */
#pragma once
// Helpers of the image stream tests: memory streams, streams built by hand in either byte
// order, an independent decoder written from the format's table (with zlib's own
// uncompress), and photo-like pixel content.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmStream.h"

namespace VelmStreamTest {

// An open stream over new, growable memory.
class MemoryStream {
 public:
  // The data starts empty and mutable, so whatever a save writes grows it, and Bytes returns it.
  MemoryStream() {
    const auto data = CFRef<CFMutableDataRef>::Adopt(CFDataCreateMutable(nullptr, 0));
    fStream = VelmStreamCreateForData(data);
    VelmStreamOpen(fStream);
  }
  // An open stream that reads the bytes.
  explicit MemoryStream(const std::vector<uint8_t>& bytes) {
    const auto data = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size())));
    fStream = VelmStreamCreateForData(data);
    VelmStreamOpen(fStream);
  }
  // Copying is deleted below, so each stream is released exactly once.
  ~MemoryStream() { VelmStreamRelease(fStream); }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  __VelmStream* get() const { return fStream; }
  std::vector<uint8_t> Bytes() const {
    CFDataRef data = VelmStreamGetData(fStream);
    if (!data) return {};
    const UInt8* p = CFDataGetBytePtr(data);
    return std::vector<uint8_t>(p, p + CFDataGetLength(data));
  }
  int64_t Position() const {
    // Preset to -1, so a position the call does not store reads as -1.
    SInt64 pos = -1;
    VelmStreamGetPos2(fStream, &pos);
    return pos;
  }

 private:
  __VelmStream* fStream = nullptr;
};

// Bytes of a stream built by hand.
class Builder {
 public:
  explicit Builder(bool bigEndian = false) : fBig(bigEndian) {}
  Builder& Int(int64_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    // Keeps the low 32 bits. 0x01020304 goes out as 01 02 03 04 big-endian or 04 03 02 01
    // little-endian, and -1 as four 0xFF bytes.
    for (int i = 0; i < 4; ++i) fBytes.push_back(static_cast<uint8_t>(v >> (fBig ? 24 - 8 * i : 8 * i)));
    return *this;
  }
  Builder& Header(int width, int height, int depth, int space, int alpha, int planes, int version = 0) {
    // The version is the last argument but the first integer written, ahead of width.
    return Int(version).Int(width).Int(height).Int(depth).Int(space).Int(alpha).Int(planes);
  }
  Builder& Raw(const std::vector<uint8_t>& bytes) {
    fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A tile record with the given payload.
  Builder& Record(int row, int col, int kind, const std::vector<uint8_t>& payload) {
    // Writes a 16-byte record header whose length field is the payload size.
    return Int(row).Int(col).Int(kind).Int(static_cast<int64_t>(payload.size())).Raw(payload);
  }
  const std::vector<uint8_t>& Bytes() const { return fBytes; }

 private:
  bool fBig;
  std::vector<uint8_t> fBytes;
};

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes) {
  // The buffer is sized for the worst case, then shrunk to what compress2 wrote at level 1.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 1);
  out.resize(size);
  return out;
}

// What a stream holds, decoded from the format's table alone.
struct Decoded {
  int32_t width = 0, height = 0, depth = 0, space = 0, alpha = 0, planes = 0;
  std::vector<uint8_t> pixels;  // packed rows, all planes
};

// Reads little-endian unless told otherwise. A short read, a version other than 0, a negative or
// overrunning length, a pattern not one pixel long, a failing uncompress or any kind but 0, 1 and
// 2 gives nullopt. The row and column fields are read but not used: records fill 256 x 256 tiles
// row by row in stream order.
inline std::optional<Decoded> Decode(const std::vector<uint8_t>& s, bool bigEndian = false) {
  size_t at = 0;
  auto int32 = [&](int32_t& out) {
    if (at + 4 > s.size()) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(s[at + i]) << (bigEndian ? 24 - 8 * i : 8 * i);
    at += 4;
    out = static_cast<int32_t>(v);
    return true;
  };
  Decoded d;
  int32_t version = -1;
  if (!int32(version) || !int32(d.width) || !int32(d.height) || !int32(d.depth) || !int32(d.space) ||
      !int32(d.alpha) || !int32(d.planes) || version != 0)
    return std::nullopt;
  // For example, 16-bit samples in three planes give 6-byte pixels and 393,216-byte tiles.
  const size_t pixel = static_cast<size_t>(d.depth / 8 * d.planes);
  const size_t tileBytes = 256 * 256 * pixel;
  d.pixels.assign(static_cast<size_t>(d.width) * d.height * pixel, 0);
  std::vector<uint8_t> tile(tileBytes);
  for (int r = 0; r < (d.height + 255) / 256; ++r) {
    for (int c = 0; c < (d.width + 255) / 256; ++c) {
      int32_t row, col, kind, length;
      if (!int32(row) || !int32(col) || !int32(kind) || !int32(length) || length < 0 ||
          at + static_cast<size_t>(length) > s.size())
        return std::nullopt;
      // The tile is cleared for each record, so a short raw or zlib payload leaves the rest of the
      // tile zero.
      std::fill(tile.begin(), tile.end(), 0);
      if (kind == 0) {
        memcpy(tile.data(), s.data() + at, static_cast<size_t>(length));
      } else if (kind == 1) {
        if (static_cast<size_t>(length) != pixel) return std::nullopt;
        // The one pixel is repeated across the whole tile.
        for (size_t i = 0; i < tileBytes; i += pixel) memcpy(tile.data() + i, s.data() + at, pixel);
      } else if (kind == 2) {
        uLongf size = static_cast<uLongf>(tileBytes);
        // The tile size caps the output, so a payload that inflates past one tile makes uncompress
        // fail.
        if (uncompress(tile.data(), &size, s.data() + at, static_cast<uLong>(length)) != Z_OK) return std::nullopt;
      } else {
        return std::nullopt;
      }
      at += static_cast<size_t>(length);
      // Tiles at the right and bottom edges are clipped: for width 300, tile column 1 copies 44
      // pixels per row.
      for (int y = 0; y < 256 && r * 256 + y < d.height; ++y) {
        const int w = std::min(256, d.width - c * 256);
        memcpy(d.pixels.data() + ((static_cast<size_t>(r) * 256 + y) * d.width + c * 256) * pixel,
               tile.data() + static_cast<size_t>(y) * 256 * pixel, static_cast<size_t>(w) * pixel);
      }
    }
  }
  return d;
}

// Photo-like samples: gradients with noise, with flat areas where (x / 256 + y / 256) is a
// multiple of three (so whole tiles may repeat the image's first pixel).
inline std::vector<uint8_t> PhotoPixels(int width, int height, int depth, int planes, unsigned seed = 7) {
  const int sampleBytes = depth / 8;
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * planes * sampleBytes);
  uint32_t state = seed;
  size_t at = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A pixel is flat where (x / 256 + y / 256) % 3 is 0. Tiles (0, 0) and (2, 1) are flat; tile
      // (1, 0) is not.
      const bool flat = ((x / 256 + y / 256) % 3) == 0;
      for (int p = 0; p < planes; ++p, at += static_cast<size_t>(sampleBytes)) {
        state = state * 1664525u + 1013904223u;
        const double gradient = (x * (p + 1) + y * (planes - p)) / double(width + height) / (planes + 1);
        const double noise = flat ? 0 : ((state >> 24) & 7) / 255.0;
        // Flat samples are 0.25 of full scale, 63 at 8 bits and 16383 at 16. Other samples add up
        // to 7/255 of noise and are capped at 1.
        const double v = flat ? 0.25 : std::min(1.0, gradient + noise);
        if (depth == 8) {
          bytes[at] = static_cast<uint8_t>(v * 255);
        } else if (depth == 16) {
          const uint16_t s = static_cast<uint16_t>(v * 65535);
          memcpy(&bytes[at], &s, 2);
        } else {
          const float f = static_cast<float>(v);
          memcpy(&bytes[at], &f, 4);
        }
      }
    }
  }
  return bytes;
}

}  // namespace VelmStreamTest
