#include "ImageStream.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "CImageRecFile.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmUtilsCompression.h"

namespace {

constexpr int32_t kTileSize = 256;
constexpr int32_t kVersion = 0;
constexpr int64_t kSmallestRecord = 16;  // row, column, kind, length and no payload
constexpr int64_t kMaxPatternBytes = 64;
constexpr int32_t kMaxPlanes = 64;

std::atomic<int64_t> sTileBytesLimit{kImageStreamDefaultTileBytesLimit};

// A byte block whose allocation failure is a status, never an exception.
class Block {
 public:
  bool Allocate(int64_t count) {
    if (count <= fSize) return true;
    fData.reset(new (std::nothrow) uint8_t[static_cast<size_t>(count)]);
    fSize = fData ? count : 0;
    return fData != nullptr;
  }
  uint8_t* get() const { return fData.get(); }

 private:
  std::unique_ptr<uint8_t[]> fData;
  int64_t fSize = 0;
};

// The 256-pixel grid of an image of width x height pixels of pixelBytes bytes.
struct Grid {
  Grid(int32_t w, int32_t h, int64_t pixel)
      : width(w), height(h), pixelBytes(pixel), tileRowBytes(pixel * kTileSize), tileBytes(pixel * kTileSize * kTileSize),
        rows((static_cast<int64_t>(h) + kTileSize - 1) / kTileSize),
        cols((static_cast<int64_t>(w) + kTileSize - 1) / kTileSize) {}
  // Tile (r, c) clipped to the image, relative to the image's origin.
  _VelmRect Clip(int64_t r, int64_t c) const {
    const int32_t x = static_cast<int32_t>(c * kTileSize), y = static_cast<int32_t>(r * kTileSize);
    return _VelmRect{x, y, std::min(kTileSize, width - x), std::min(kTileSize, height - y)};
  }
  int32_t width, height;
  int64_t pixelBytes, tileRowBytes, tileBytes, rows, cols;
};

// Whether every pixel of the w x h pixels at tile (rows stride apart) equals pixel.
bool AllPixelsEqual(const uint8_t* tile, int64_t stride, int w, int h, const uint8_t* pixel, int64_t pixelBytes) {
  const size_t rowLength = static_cast<size_t>(w * pixelBytes);
  const size_t p = static_cast<size_t>(pixelBytes);
  // The first row repeats the pixel when it starts with it and equals itself shifted by one pixel.
  if (memcmp(tile, pixel, p) != 0 || memcmp(tile + p, tile, rowLength - p) != 0) return false;
  for (int y = 1; y < h; ++y) {
    if (memcmp(tile + y * stride, tile, rowLength) != 0) return false;
  }
  return true;
}

// Fills count bytes with copies of the pixel.
void FillPattern(uint8_t* out, int64_t count, const uint8_t* pixel, int64_t pixelBytes) {
  memcpy(out, pixel, static_cast<size_t>(pixelBytes));
  for (int64_t done = pixelBytes; done < count;) {
    const int64_t step = std::min(done, count - done);
    memcpy(out + done, out, static_cast<size_t>(step));
    done += step;
  }
}

// One deflate or inflate state for a whole stream; zlib's state is set up once.
class Deflater {
 public:
  Deflater() { fReady = deflateInit(&fStream, 1) == Z_OK; }
  ~Deflater() {
    if (fReady) deflateEnd(&fStream);
  }
  // Compresses length bytes into out (room bytes); the compressed length, or -1.
  int64_t Compress(const uint8_t* in, int64_t length, uint8_t* out, int64_t room) {
    if (!fReady || deflateReset(&fStream) != Z_OK) return -1;
    fStream.next_in = const_cast<Bytef*>(in);
    fStream.avail_in = static_cast<uInt>(length);
    fStream.next_out = out;
    fStream.avail_out = static_cast<uInt>(room);
    if (deflate(&fStream, Z_FINISH) != Z_STREAM_END) return -1;
    return static_cast<int64_t>(fStream.total_out);
  }
  int64_t Bound(int64_t length) { return fReady ? static_cast<int64_t>(deflateBound(&fStream, static_cast<uLong>(length))) : 0; }

 private:
  z_stream fStream{};
  bool fReady = false;
};

class Inflater {
 public:
  Inflater() { fReady = inflateInit(&fStream) == Z_OK; }
  ~Inflater() {
    if (fReady) inflateEnd(&fStream);
  }
  // False when zlib could not have its state (no memory).
  bool Ready() const { return fReady; }
  // Inflates the whole zlib stream of length bytes into out (room bytes); the inflated
  // length, or -1 when the payload is corrupt, ends early, holds more than the zlib stream
  // or inflates past room.
  int64_t Expand(const uint8_t* in, int64_t length, uint8_t* out, int64_t room) {
    if (!fReady || inflateReset(&fStream) != Z_OK) return -1;
    fStream.next_in = const_cast<Bytef*>(in);
    fStream.avail_in = static_cast<uInt>(length);
    fStream.next_out = out;
    fStream.avail_out = static_cast<uInt>(room);
    if (inflate(&fStream, Z_FINISH) != Z_STREAM_END || fStream.avail_in != 0) return -1;
    return room - fStream.avail_out;
  }

 private:
  z_stream fStream{};
  bool fReady = false;
};

VelmErrorStatus WriteInt(__VelmStream* stream, int64_t value) {
  return VelmStreamWriteInt32(stream, static_cast<SInt32>(value));
}

VelmErrorStatus WriteRecord(__VelmStream* stream, VelmImageCompression kind, const uint8_t* bytes, int64_t length) {
  VELM_TRY(WriteInt(stream, kind));
  VELM_TRY(WriteInt(stream, length));
  VELM_TRY(VelmStreamWrite(stream, bytes, length));
  return kVelmNoErr;
}

// A read that meets the end of the stream inside the header or a record: corrupt.
VelmErrorStatus Corrupt(VelmErrorStatus err) { return err == kVelmErrCancelled ? kVelmErrCorruptData : err; }

VelmErrorStatus ReadInt(__VelmStream* stream, int32_t& out) {
  SInt32 value = 0;
  if (VelmErrorStatus err = VelmStreamReadInt32(stream, &value)) return VELM_TRAIL(Corrupt(err));
  out = value;
  return kVelmNoErr;
}

VelmErrorStatus ReadBytes(__VelmStream* stream, uint8_t* out, int64_t count) {
  if (count == 0) return kVelmNoErr;
  if (VelmErrorStatus err = VelmStreamRead(stream, out, count, nullptr)) return VELM_TRAIL(Corrupt(err));
  return kVelmNoErr;
}

struct Header {
  int32_t version, width, height, depth, colorSpace, transparency, planes;
};

// Every field in range; sizes are then small enough for 64-bit arithmetic.
bool Valid(const Header& h) {
  return h.version == kVersion && h.width >= 1 && h.height >= 1 &&
         (h.depth == 8 || h.depth == 16 || h.depth == 32) && h.planes >= 1 && h.planes <= kMaxPlanes &&
         h.colorSpace >= kVelmColorSpaceUnknown && h.colorSpace <= kVelmColorSpaceCMYK &&
         (h.transparency == 0 || h.transparency == 1) && h.transparency < h.planes;
}

// The bytes of the stream after its position, or -1 when its length is unknown.
int64_t Remaining(__VelmStream* stream) {
  UInt64 length = 0;
  SInt64 position = 0;
  if (VelmStreamGetLength2(stream, &length) || VelmStreamGetPos2(stream, &position) || position < 0 ||
      length > static_cast<UInt64>(INT64_MAX) || static_cast<int64_t>(length) < position)
    return -1;
  return static_cast<int64_t>(length) - position;
}

// The line that names the tile-byte limit an image passes.
void LogBeyondLimit(const char* what, const Grid& grid, int64_t tileBytes, int64_t limit, const char* consequence) {
  VelmLogUTF8("%s: its %d x %d image of %lld-byte pixels takes %lld bytes of tiles, beyond the tile-byte limit of "
              "%lld bytes%s\n",
              what, grid.width, grid.height, static_cast<long long>(grid.pixelBytes), static_cast<long long>(tileBytes),
              static_cast<long long>(limit), consequence);
}

VelmErrorStatus LoadTiles(__VelmStream* stream, const Grid& grid, int64_t remaining, CImageRecFile& image) {
  Block tile, payload;
  if (!tile.Allocate(grid.tileBytes)) return VELM_TRAIL(kVelmErrOutOfMemory);
  Inflater inflater;
  if (!inflater.Ready()) return VELM_TRAIL(kVelmErrOutOfMemory);
  for (int64_t r = 0; r < grid.rows; ++r) {
    for (int64_t c = 0; c < grid.cols; ++c) {
      // The row and column fields are not used: records come in grid order.
      int32_t row = 0, col = 0, kind = 0, length = 0;
      VELM_TRY(ReadInt(stream, row));
      VELM_TRY(ReadInt(stream, col));
      VELM_TRY(ReadInt(stream, kind));
      VELM_TRY(ReadInt(stream, length));
      remaining -= kSmallestRecord;
      if (length < 0 || length > remaining || length > grid.tileBytes) return VELM_TRAIL(kVelmErrCorruptData);
      remaining -= length;
      // A tile of one pixel value (given as one, empty, or found so) costs its record
      // alone: the image tile gets the pixel at its first use.
      const _VelmRect clip = grid.Clip(r, c);
      uint8_t pixel[kMaxPatternBytes];
      bool uniform = false, inTile = false;
      int64_t filled = 0;
      switch (kind) {
        case kVelmImageCompressionRaw:
          VELM_TRY(ReadBytes(stream, tile.get(), length));
          filled = length;
          if (length == 0 && grid.pixelBytes <= kMaxPatternBytes) {
            memset(pixel, 0, sizeof pixel);
            uniform = true;
          }
          break;
        case kVelmImageCompressionPattern: {
          if (length > kMaxPatternBytes || length != grid.pixelBytes) return VELM_TRAIL(kVelmErrCorruptData);
          VELM_TRY(ReadBytes(stream, pixel, length));
          uniform = true;
          break;
        }
        case kVelmImageCompressionZlib:
          if (!payload.Allocate(std::max<int64_t>(length, 1))) return VELM_TRAIL(kVelmErrOutOfMemory);
          VELM_TRY(ReadBytes(stream, payload.get(), length));
          filled = inflater.Expand(payload.get(), length, tile.get(), grid.tileBytes);
          if (filled < 0) return VELM_TRAIL(kVelmErrCorruptData);
          break;
        default:
          return VELM_TRAIL(kVelmErrCorruptData);
      }
      if (!uniform) {
        memset(tile.get() + filled, 0, static_cast<size_t>(grid.tileBytes - filled));
        inTile = true;
        if (grid.pixelBytes <= kMaxPatternBytes &&
            AllPixelsEqual(tile.get(), grid.tileRowBytes, clip.width, clip.height, tile.get(), grid.pixelBytes)) {
          memcpy(pixel, tile.get(), static_cast<size_t>(grid.pixelBytes));
          uniform = true;
        }
      }
      if (uniform && image.SetUniformPixels(clip, pixel)) continue;
      if (!inTile) FillPattern(tile.get(), grid.tileBytes, pixel, grid.pixelBytes);
      VELM_TRY(image.Write(clip, 0, -1, tile.get(), grid.tileRowBytes, kVelmImageIONone));
    }
  }
  return kVelmNoErr;
}

}  // namespace

void ImageStreamSetTileBytesLimit(int64_t bytes) {
  sTileBytesLimit.store(bytes > 0 ? bytes : kImageStreamDefaultTileBytesLimit, std::memory_order_relaxed);
}

int64_t ImageStreamGetTileBytesLimit() { return sTileBytesLimit.load(std::memory_order_relaxed); }

int64_t ImageStreamTileBytes(int64_t width, int64_t height, int64_t pixelBytes, int64_t tileSize) {
  if (width < 1 || height < 1 || pixelBytes < 1 || tileSize < 1) return 0;
  const int64_t rows = (height + tileSize - 1) / tileSize, cols = (width + tileSize - 1) / tileSize;
  int64_t bytes = 0;
  if (__builtin_mul_overflow(rows, cols, &bytes) || __builtin_mul_overflow(bytes, tileSize, &bytes) ||
      __builtin_mul_overflow(bytes, tileSize, &bytes) || __builtin_mul_overflow(bytes, pixelBytes, &bytes))
    return INT64_MAX;
  return bytes;
}

VelmErrorStatus saveTile(__VelmStream* stream, const uint8_t* bytes, int32_t length, VelmImageCompression kind) {
  if (!stream || length < 0 || (!bytes && length > 0)) return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(WriteInt(stream, kind));
  switch (kind) {
    case kVelmImageCompressionRaw:
    case kVelmImageCompressionPattern:
      VELM_TRY(WriteInt(stream, length));
      VELM_TRY(VelmStreamWrite(stream, bytes, length));
      return kVelmNoErr;
    case kVelmImageCompressionZlib: {
      VELM_TRY(WriteInt(stream, 0));
      SInt64 start = 0, end = 0;
      VELM_TRY(VelmStreamGetPos2(stream, &start));
      VELM_TRY(VelmUtilsLZWCompress(bytes, static_cast<UInt32>(length), stream));
      VELM_TRY(VelmStreamGetPos2(stream, &end));
      VELM_TRY(VelmStreamSetPos2(stream, start - 4));
      VELM_TRY(WriteInt(stream, end - start));
      VELM_TRY(VelmStreamSetPos2(stream, end));
      return kVelmNoErr;
    }
    default:
      return kVelmNoErr;
  }
}

VelmErrorStatus ImageStreamSave(CImageRec& image, __VelmStream* stream) {
  if (!stream) return VELM_TRAIL(kVelmErrBadParameter);
  if (image.depth != 8 && image.depth != 16 && image.depth != 32) return VELM_TRAIL(kVelmImageErrUnsupportedDepth);
  if (image.bounds.width < 1 || image.bounds.height < 1 || image.colBytes < 1)
    return VELM_TRAIL(kVelmImageErrNotInitialized);
  const Grid grid(image.bounds.width, image.bounds.height, image.colBytes);
  // Saved all the same: the reader takes it once its limit is raised.
  const int64_t readerTileBytes =
      ImageStreamTileBytes(grid.width, grid.height, grid.pixelBytes, CImageRecFile::kDefaultTileSize);
  if (const int64_t limit = ImageStreamGetTileBytesLimit(); readerTileBytes > limit)
    LogBeyondLimit("Image stream saved", grid, readerTileBytes, limit, "; reading it back is refused (1002) until that limit is raised");
  Deflater deflater;
  Block tile, packed;
  const int64_t bound = deflater.Bound(grid.tileBytes);
  if (bound <= 0 || !tile.Allocate(grid.tileBytes) || !packed.Allocate(bound)) return VELM_TRAIL(kVelmErrOutOfMemory);

  uint8_t reference[kMaxPlanes * 4];
  const int64_t pixelBytes = grid.pixelBytes;
  const bool patterns = pixelBytes <= kMaxPatternBytes;
  if (patterns) {
    VELM_TRY(image.Read(_VelmRect{image.bounds.x, image.bounds.y, 1, 1}, 0, -1, reference, -1, kVelmImageIONone));
  }
  const int32_t header[] = {kVersion, image.bounds.width, image.bounds.height, image.depth,
                            image.colorSpaceType, image.transparency, image.Planes()};
  for (int32_t field : header) VELM_TRY(WriteInt(stream, field));

  for (int64_t r = 0; r < grid.rows; ++r) {
    for (int64_t c = 0; c < grid.cols; ++c) {
      VELM_TRY(WriteInt(stream, r));
      VELM_TRY(WriteInt(stream, c));
      _VelmRect clip = grid.Clip(r, c);
      if (clip.width < kTileSize || clip.height < kTileSize) memset(tile.get(), 0, static_cast<size_t>(grid.tileBytes));
      const _VelmRect at{clip.x + image.bounds.x, clip.y + image.bounds.y, clip.width, clip.height};
      VELM_TRY(image.Read(at, 0, -1, tile.get(), grid.tileRowBytes, kVelmImageIONone));
      if (patterns && AllPixelsEqual(tile.get(), grid.tileRowBytes, clip.width, clip.height, reference, pixelBytes)) {
        VELM_TRY(saveTile(stream, reference, static_cast<int32_t>(pixelBytes), kVelmImageCompressionPattern));
        continue;
      }
      const int64_t compressed = deflater.Compress(tile.get(), grid.tileBytes, packed.get(), bound);
      if (compressed < 0) return VELM_TRAIL(kVelmErrCorruptData);
      // A payload longer than the tile would be refused by the reader: such a tile goes raw.
      if (compressed <= grid.tileBytes) VELM_TRY(WriteRecord(stream, kVelmImageCompressionZlib, packed.get(), compressed));
      else VELM_TRY(WriteRecord(stream, kVelmImageCompressionRaw, tile.get(), grid.tileBytes));
    }
  }
  return kVelmNoErr;
}

VelmErrorStatus ImageStreamLoad(__VelmStream* stream, CImageRecFile& image) {
  if (!stream) return VELM_TRAIL(kVelmErrBadParameter);
  Header h{};
  for (int32_t* field : {&h.version, &h.width, &h.height, &h.depth, &h.colorSpace, &h.transparency, &h.planes})
    VELM_TRY(ReadInt(stream, *field));
  if (!Valid(h)) return VELM_TRAIL(kVelmErrCorruptData);
  const Grid grid(h.width, h.height, static_cast<int64_t>(h.depth / 8) * h.planes);
  // A short stream cannot claim a large image: every tile needs a record.
  const int64_t remaining = Remaining(stream);
  if (remaining < 0 || grid.rows * grid.cols > remaining / kSmallestRecord) return VELM_TRAIL(kVelmErrCorruptData);
  // What the record would hold, whatever the records say: refused before it is made.
  const int64_t tileBytes = ImageStreamTileBytes(h.width, h.height, grid.pixelBytes, image.tileSize);
  const int64_t limit = ImageStreamGetTileBytesLimit();
  if (tileBytes > limit) {
    LogBeyondLimit("Image stream refused", grid, tileBytes, limit, "");
    return VELM_TRAIL(kVelmErrOutOfMemory);
  }

  VelmErrorStatus err = image.Initialize(_VelmRect{0, 0, h.width, h.height}, h.depth, h.planes,
                                         static_cast<VelmColorSpaceType>(h.colorSpace), h.transparency,
                                         kVelmImageDataSourceFile, false);
  if (err == kVelmNoErr) err = LoadTiles(stream, grid, remaining, image);
  if (err != kVelmNoErr) {
    image.FreeTiles();
    image.bounds = _VelmRect{0, 0, 0, 0};
    return VELM_TRAIL(err);
  }
  return kVelmNoErr;
}
