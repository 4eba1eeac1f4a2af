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
// header or a record is corrupt (1006), not cancelled.
//
// Threads: both run on the caller's thread; the record's transfers take its mutex.
#include <cstdint>

#include "CImageRec.h"

class CImageRecFile;

enum VelmImageCompression : int32_t {
  kVelmImageCompressionRaw = 0,
  kVelmImageCompressionPattern = 1,
  kVelmImageCompressionZlib = 2
};

// Writes the image; 1004 (and nothing written) for depth 1.
VelmErrorStatus ImageStreamSave(CImageRec& image, __VelmStream* stream);
// Reads an image into a newly constructed tiled record. On failure the record holds no
// tiles and no geometry.
VelmErrorStatus ImageStreamLoad(__VelmStream* stream, CImageRecFile& image);

// One tile record's kind, length and payload. Kind 2 compresses length bytes at level 1
// and fills the length in afterwards (the stream must be positionable); kinds above 2
// write the kind alone.
VelmErrorStatus saveTile(__VelmStream* stream, const uint8_t* bytes, int32_t length, VelmImageCompression kind);
