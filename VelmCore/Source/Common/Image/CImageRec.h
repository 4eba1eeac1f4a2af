#pragma once
// The abstract image record: a rectangle of pixels with channel planes, a bit depth per
// sample, a colour space, an optional alpha plane (the last plane), a name and a recursive
// mutex. Every __VelmImage handle is a CImageRec. The stores derived from it decide where
// the pixels live and implement the transfer contract of Read and Write:
//
// - Rectangles are in the image's coordinate space (bounds.x and bounds.y are its origin)
//   and lie inside the bounds; stores do not clip.
// - Planes lo to hi of each pixel; hi = -1 means up to the last plane.
// - The caller's sample is planeBytes wide, or one byte with kVelmImageIORead8Bit (Read)
//   or kVelmImageIOWrite8Bit (Write); a caller pixel is a sample times the planes moved;
//   a caller row is rowBytes when positive, else packed.
// - Both hold the record's mutex. Read of an empty rectangle returns 1005 unlogged.
//
// ReadPixels, WritePixels and the helpers around them carry the sample rules, so every
// store converts samples the same way.
//
// Threads: any, each call under the record's (recursive) mutex. An operation on two
// records (Blit, Blit2, GetImage, the tiled colour conversion) holds both mutexes for its
// whole work, taken in one global order through ImageRecordPairLock (ImageStoreRecord.h),
// never one record's mutex and then the other's on its own.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmGeometryTypes.h"
#include "VelmCore/VelmImageTypes.h"
#include "VelmCore/VelmMutex.h"
#include "VelmCore/VelmProgress.h"
#include "VelmCore/VelmStream.h"

class VELM_EXPORT CImageRec : public CBaseCore {
 public:
  CImageRec();
  ~CImageRec() override;

  // ---- virtual operations, in slot order after those of CBaseCore ----
  virtual VelmErrorStatus Purge();
  virtual VelmErrorStatus PurgeTile(CImageTile* tile);
  virtual void AdjustOrigin(_VelmPoint origin);
  // New geometry and plane range; sizes follow, then AllocateBuffer.
  virtual VelmErrorStatus AdjustBounds(const _VelmRect& rect, int lo, int hi);
  // A new, initialised record of this record's store; on success out holds one reference.
  virtual VelmErrorStatus CreateInstance(const _VelmRect& rect, int depth, int planes, VelmColorSpaceType colorSpace,
                                         int transparency, bool allocate, CImageRec*& out) = 0;
  // The first pixel of the whole image, or null.
  virtual uint8_t* LockBuffer() = 0;
  // out: the rectangle's first pixel, rows rowBytes apart.
  virtual VelmErrorStatus LockBuffer2(_VelmRect rect, uint8_t*& out) = 0;
  virtual void UnlockBuffer() = 0;
  virtual VelmErrorStatus UnlockBuffer2(uint8_t* buffer) = 0;
  // Every byte of every pixel set to value.
  virtual VelmErrorStatus Fill(uint8_t value);
  virtual VelmErrorStatus Read(const _VelmRect& rect, int lo, int hi, uint8_t* buffer, int64_t rowBytes,
                               VelmImageIOFlags flags) = 0;
  virtual VelmErrorStatus Write(const _VelmRect& rect, int lo, int hi, const uint8_t* buffer, int64_t rowBytes,
                                VelmImageIOFlags flags) = 0;
  // Whether LockBuffer gives the whole image with stride rowBytes.
  virtual bool IsContiguous();
  // This record is the source. option is passed along and read by nobody.
  virtual VelmErrorStatus Blit(const _VelmRect& srcRect, CImageRec* dst, const _VelmRect& dstRect, int option,
                               VelmBlitMode mode, __VelmProgress* progress);
  // This record is the destination: Blit on src.
  virtual VelmErrorStatus Blit2(const _VelmRect& dstRect, CImageRec* src, const _VelmRect& srcRect, int option,
                                VelmBlitMode mode, __VelmProgress* progress);
  // Raw file of all rows in folder; failures are not reported.
  virtual void Dump(CFStringRef prefix, CFURLRef folder);
  virtual void DumpCoherenceStateTileMap();
  // Stores the geometry and derives the sizes (see the .cpp); allocates when asked.
  virtual VelmErrorStatus Initialize(const _VelmRect& rect, int depth, int planes, VelmColorSpaceType colorSpace,
                                     int transparency, VelmImageDataSourceType sourceType, bool allocate);
  virtual VelmErrorStatus Initialize(__VelmStream* stream);
  virtual VelmErrorStatus GetNativeTile(int row, int col, VelmImageNativeTileFlags flags, CImageTile*& out);
  virtual bool GetTileLoaded(int row, int col);
  virtual bool TileInUse();
  virtual VelmErrorStatus SetKeepResident(int keep);
  virtual VelmErrorStatus Save(__VelmStream* stream);
  virtual VelmErrorStatus ReadWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc, uint8_t* buffer) = 0;
  virtual VelmErrorStatus WriteWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc, const uint8_t* buffer) = 0;
  // Nearest-neighbour stretch from srcRect of this record to dstRect of dst.
  virtual VelmErrorStatus StretchBlit(const _VelmRect& srcRect, CImageRec* dst, const _VelmRect& dstRect,
                                      __VelmProgress* progress);
  virtual VelmErrorStatus AllocateBuffer() = 0;

  // ---- lifecycle and fields ----
  // Resets every field to its value at birth, takes a new internal ID and a new mutex.
  void Init();
  void LockMutex();
  void UnlockMutex();
  // Retains the new name, releases the old.
  void SetName(CFStringRef newName);
  // One reference on the new adapter, the old released; the adapter's adapterSource
  // points back here.
  void SetImageAdapter(CImageRec* adapter);
  void SetImageAdapterSource(CImageRec* source) { adapterSource = source; }
  int Planes() const { return hiPlane - loPlane + 1; }

  // ---- pixel operations working row by row through Read and Write ----
  // Copies rect into the same place of dst.
  VelmErrorStatus GetImage(const _VelmRect& rect, CImageRec* dst);
  // Move a tile's pixels, packed, between the tile and the image. Defined with the tile class.
  VelmErrorStatus GetImageTile(CImageTile& tile, int lo, int hi, VelmImageIOFlags flags);
  VelmErrorStatus SetImageTile(CImageTile& tile, int lo, int hi, VelmImageIOFlags flags);
  VelmErrorStatus FixedBlit(const _VelmRect& srcRect, CImageRec* dst, const _VelmRect& dstRect,
                            __VelmProgress* progress);
  VelmErrorStatus StretchBilinearBlit(const _VelmRect& srcRect, CImageRec* dst, const _VelmRect& dstRect,
                                      __VelmProgress* progress);
  // Planes lo..hi (hi -1: as many as the image has, from lo) of every pixel from colour[].
  VelmErrorStatus FillColor(const float* colour, int lo, int hi);
  // Every plane 1.0, except the fourth plane of an RGB image, which is 0.
  VelmErrorStatus FillTransparent();
  VelmErrorStatus FillCheckerboard(int cellSize, float r, float g, float b);
  VelmErrorStatus Resize(_VelmRect rect, VelmResizeMode mode);
  VelmErrorStatus CreateCopy(CImageRec*& out);
  VelmErrorStatus CreateCrop(_VelmRect rect, CImageRec*& out);
  VelmErrorStatus CreateCopyAddingChannels(int count, CImageRec*& out);
  VelmErrorStatus ConvertToPremultipliedAlpha();
  VelmErrorStatus ConvertToMask();
  bool Equal(CImageRec* other);
  VelmErrorStatus ConvertFFFFto8000();
  VelmErrorStatus Convert8000toFFFF();

  // ---- sample rules shared by the stores ----
  // 1005 when flags ask for an opaque alpha on anything but an RGB image with transparency.
  VelmErrorStatus CheckWriteFlags(VelmImageIOFlags flags) const;
  // The last plane that hi names (hi -1: hiPlane).
  int LastPlane(int hi) const { return hi < 0 ? hiPlane : hi; }
  // Bytes of one caller pixel of planes lo..hi.
  int64_t CallerPixelBytes(int lo, int hi, VelmImageIOFlags flags, bool writing) const;
  // Whether whole rows can be copied with one memory copy.
  bool CopiesWholeRows(int hi, VelmImageIOFlags flags, bool writing) const;
  // Convert count pixels between image memory (pixels colBytes apart) and the caller's
  // packed pixels of planes lo..hi.
  void ReadPixels(const uint8_t* image, int64_t count, int lo, int hi, uint8_t* caller, VelmImageIOFlags flags) const;
  void WritePixels(uint8_t* image, int64_t count, int lo, int hi, const uint8_t* caller, VelmImageIOFlags flags) const;

  // Logs the four rectangles of a blit that had to be clipped, with a stack dump; the
  // blit goes on with the clipped rectangles.
  static void LogBoundsFailure(_VelmRect srcRect, _VelmRect srcBounds, _VelmRect dstRect, _VelmRect dstBounds);

  // ---- image tracking (disabled: nothing adds to it) ----
  static int64_t GetTotalImages();
  static void ResetImageTracking();
  static void AddImage(CImageRec* image);
  static void RemoveImage(CImageRec* image);
  static void DumpImageReport();

  // ---- fields, in declaration order ----
  bool lensCorrectionBurned = false;
  _VelmRect bounds{0, 0, 0, 0};
  int32_t loPlane = 0;
  int32_t hiPlane = 0;
  int32_t planeBytes = 0;
  int64_t colBytes = 0;
  int64_t rowBytes = 0;
  int64_t size = 0;
  double rate = 0;
  int16_t padding = -2;
  int32_t depth = 0;
  int32_t ID = 0;
  int32_t internalID = 0;
  void* refCon = nullptr;
  int32_t refCon2 = 0;
  int32_t mipLevel = 0;
  int32_t type = 0;
  VelmColorSpaceType colorSpaceType = static_cast<VelmColorSpaceType>(0);
  int32_t transparency = 0;
  VelmImageDataSourceType dataSourceType = kVelmImageDataSourceDefault;
  CFRef<CFStringRef> name;
  __VelmMutex* mutex = nullptr;
  int32_t keepResident = 0;
  CoreRef<CImageRec> imageAdapter;
  CImageRec* adapterSource = nullptr;

  static std::atomic<int64_t> sNumImages;
  static std::set<CImageRec*> sImages;
  static std::mutex sLock;

  // The process-unique number a new record takes as its internalID; the first is 1.
  static int32_t NextInternalID();
};
