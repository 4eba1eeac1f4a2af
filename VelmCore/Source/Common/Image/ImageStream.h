#pragma once
// The image stream format: one image (geometry, colour space, transparency, pixels) in a
// core byte stream.
//
// Header, seven 32-bit integers in the stream's byte order: version (0), width, height,
// depth (bits per sample), colour space, transparency (alpha planes), planes. Then one
// record per tile of a 256-pixel grid, row-major: row, column, kind, length (32-bit
// integers in the stream's byte order) and length payload bytes. With P the bytes of a
// pixel and T = 256 x 256 x P the bytes of a tile's memory (256 rows of 256 pixels,
// samples in native byte order):
//   kind 0  up to T bytes of tile memory from its start; the rest is zero
//   kind 1  P bytes (P at most 64): the pixel that fills the whole tile
//   kind 2  a zlib stream whose inflated content is up to T bytes of tile memory
// A read image has bounds {0, 0, width, height}: the origin is not stored.
//
// The writer stores a tile whose pixels all equal the image's first pixel as kind 1 and
// every other tile as kind 2, or as kind 0 when deflate would not make it smaller than T.
// Bytes of an edge tile that lie outside the image are written as zeros, so a stream
// depends only on the pixels.
//
// The reader takes bytes from outside: every header field and every record length is
// checked before anything is allocated or read (1006), and a stream that ends inside the
// header or a record is corrupt (1006), not cancelled. What the header announces is bounded
// before the record gets its grid: the bytes of the record's tiles (its whole grid of
// tileSize x tileSize tiles of P bytes a pixel, which every read image comes to hold in
// memory or in the swap store, however short its records) may not pass the tile-byte limit;
// beyond it the read is refused with 1002 and a log line that names the limit. Every
// allocation failure of the reader is a status (1002, or -108 for a tile's memory), never an
// exception, and leaves the record without tiles.
//
// Threads: both run on the caller's thread; the record's transfers take its mutex. The
// limit is one process-wide atomic.
#include <cstdint>

#include "CImageRec.h"

class CImageRecFile;

enum VelmImageCompression : int32_t {
  kVelmImageCompressionRaw = 0,
  kVelmImageCompressionPattern = 1,
  kVelmImageCompressionZlib = 2
};

// Writes the image; 1004 (and nothing written) for depth 1. An image whose tiles the
// reader's tile-byte limit would refuse is written, and a log line names the limit.
VelmErrorStatus ImageStreamSave(CImageRec& image, __VelmStream* stream);
// Reads an image into a newly constructed tiled record. On failure the record holds no
// tiles and no geometry.
VelmErrorStatus ImageStreamLoad(__VelmStream* stream, CImageRecFile& image);

// The tile-byte limit of the reader: 1 GiB unless set. A value of 0 or less sets the default.
constexpr int64_t kImageStreamDefaultTileBytesLimit = int64_t{1} << 30;
void ImageStreamSetTileBytesLimit(int64_t bytes);
int64_t ImageStreamGetTileBytesLimit();
// The bytes of the tiles a record of tileSize-pixel tiles holds for an image of the header's
// geometry (width x height pixels of pixelBytes bytes); INT64_MAX when beyond 64 bits.
int64_t ImageStreamTileBytes(int64_t width, int64_t height, int64_t pixelBytes, int64_t tileSize);

// One tile record's kind, length and payload. Kind 2 compresses length bytes at level 1
// and fills the length in afterwards (the stream must be positionable); kinds above 2
// write the kind alone.
VelmErrorStatus saveTile(__VelmStream* stream, const uint8_t* bytes, int32_t length, VelmImageCompression kind);
