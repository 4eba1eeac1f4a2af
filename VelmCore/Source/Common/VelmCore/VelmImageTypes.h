#pragma once
// Types shared by the image engine's records, stores and flat interface: the image handle,
// colour spaces, backing stores, blit and resize modes, transfer flags and the caller's
// side of a converting transfer.
#include <stdint.h>

class CImageRec;
class CImageTile;

// An image handle is the record itself.
typedef CImageRec __VelmImage;

enum VelmColorSpaceType : int32_t {
  kVelmColorSpaceUnknown = 0,
  kVelmColorSpaceGray = 1,
  kVelmColorSpaceRGB = 2,
  kVelmColorSpaceCMYK = 3
};

// Where a record keeps its pixels. kVelmImageDataSourceDefault is only a request for the
// process default; a record never holds it.
enum VelmImageDataSourceType : int32_t {
  kVelmImageDataSourceDefault = 0,
  kVelmImageDataSourceMemory = 1,
  kVelmImageDataSourceFile = 2,       // square tiles, swapped to disk
  kVelmImageDataSourceSolidFill = 3,  // no pixels at all
  kVelmImageDataSourceMemMap = 4      // a temporary file mapped into memory
};

enum VelmBlitMode : int32_t {
  kVelmBlitModeDefault = 0,
  kVelmBlitModeNearest = 1,
  kVelmBlitModeBilinear = 2,
  kVelmBlitModeBicubic = 3,
  kVelmBlitModeLanczos3 = 4
};

// 0 keeps the picture where it is, 1 centres it, 2 changes the geometry only. Other
// values act as 0.
enum VelmResizeMode : int32_t {
  kVelmResizeModeKeep = 0,
  kVelmResizeModeCenter = 1,
  kVelmResizeModeGeometryOnly = 2
};

// Sample conversions of Read and Write. They act on 16-bit images only; the first bit
// that matches in the order below decides. kVelmImageIOSetOpaque combines with the others.
typedef uint32_t VelmImageIOFlags;
enum : uint32_t {
  kVelmImageIONone = 0,
  kVelmImageIO8000ToFFFF = 1,   // v * 65535 >> 15
  kVelmImageIOFFFFTo8000 = 2,   // ((v << 15) + 32768) >> 16
  kVelmImageIOSwapBytes = 4,
  kVelmImageIOSwapBytes2 = 8,   // the same as kVelmImageIOSwapBytes
  kVelmImageIORead8Bit = 16,    // Read: the caller's samples are 8-bit, the high byte
  kVelmImageIOWrite8Bit = 32,   // Write: the caller's samples are 8-bit, b becomes (b << 8) | b
  kVelmImageIOSetOpaque = 64    // Write: the last plane of every written pixel becomes opaque
};

// Flags of GetNativeTile: kVelmNativeTileNoLoad hands the tile out without making its
// pixel memory.
typedef int32_t VelmImageNativeTileFlags;
enum : int32_t { kVelmNativeTileNoLoad = 1 };

// Called with a caller's pixel buffer when the memory record over it is destroyed.
typedef void (*VelmImageFreeCallback)(void* buffer);

// The caller's side of a converting transfer.
struct _VelmImageConvertDesc {
  int32_t depth;       // bits of the caller's samples
  int32_t kind;        // 2: floating point
  int32_t channels;    // samples per caller pixel
  int32_t reserved;
  int64_t rowBytes;    // the caller's row stride
  int64_t pixelBytes;  // bytes per caller pixel
};

enum : int32_t { kVelmImageConvertKindFloat = 2 };

// Status codes of the image engine besides the common ones of VelmErrorStatus.h.
enum : int32_t {
  kVelmImageErrNotInitialized = 1001,
  kVelmImageErrUnsupportedDepth = 1004,
  kVelmImageErrTileNoMemory = 1016,        // a tile without pixel memory
  kVelmImageErrUnsupportedSample = 1020,   // an unsupported sample type or pixel format
  kVelmImageErrMemFull = -108,             // pixel memory cannot be had
  kVelmImageErrBufferNotOwned = -50        // a caller's buffer cannot be resized
};
