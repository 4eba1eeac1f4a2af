#pragma once
// The tiled store: the pixels live in square tiles (512 x 512 pixels by default) that get
// their memory on first touch. Every tile of the grid has the full tile size, also where it
// reaches past the right or bottom edge; tile (row, col) lies at
// (col * tileSize + bounds.x, row * tileSize + bounds.y).
//
// Tiles handed out by GetNativeTile are held under their use lock: the caller releases them
// (ReleaseUse). The record's mutex guards the grid, except while the image is kept resident.
// Lock order: the record's mutex (two records' through ImageRecordPairLock), then tiles'
// use locks, then the tile cache's mutex; the cache takes a tile's use lock only with a
// try. A tile is purged under its use lock, and the record's own purges (Purge, and a
// transfer's purge of the tiles it finished) hold the tiles they purged until those have
// left the cache queue, so the cache never purges them again: listeners hear of each purge
// once.
//
// Every tile that becomes resident is queued in the shared tile cache (CImageRecMgr), which
// purges the oldest tiles when its budget is exceeded. A purged tile's memory goes back to
// the tile block free list (CTileBlockCache) for the next tile; a dirty one is saved to the
// swap store first (a save that fails keeps the memory), and its next use reads it back.
// While the cache is full, a write that finishes a tile's last rows below rows written
// before (a writer going down the image in bands) purges that tile at once; so does a read
// that reaches them, when the tile is unchanged since the swap store took its pixels; such
// a purge that fails (a save that fails) is trailed and the transfer goes on. Listeners of
// the cache hear of every purged and freed tile.
#include <vector>

#include "CImageRec.h"
#include "CImageTile.h"

class VELM_EXPORT CImageRecFile : public CImageRec {
 public:
  static constexpr int32_t kDefaultTileSize = 512;

  explicit CImageRecFile(int32_t tileSize = kDefaultTileSize);
  ~CImageRecFile() override;

  static VelmErrorStatus Create(const _VelmRect& rect, int depth, int planes, VelmColorSpaceType colorSpace,
                                int transparency, bool allocate, CImageRec*& out);

  using CImageRec::Initialize;
  VelmErrorStatus Initialize(const _VelmRect& rect, int depth, int planes, VelmColorSpaceType colorSpace,
                             int transparency, VelmImageDataSourceType sourceType, bool allocate) override;
  // The image stream format (ImageStream.h): this record, newly made, reads itself; Save
  // writes it.
  VelmErrorStatus Initialize(__VelmStream* stream) override;
  VelmErrorStatus Save(__VelmStream* stream) override;
  VelmErrorStatus CreateInstance(const _VelmRect& rect, int depth, int planes, VelmColorSpaceType colorSpace,
                                 int transparency, bool allocate, CImageRec*& out) override;
  VelmErrorStatus AllocateBuffer() override { return kVelmNoErr; }
  uint8_t* LockBuffer() override { return nullptr; }
  VelmErrorStatus LockBuffer2(_VelmRect rect, uint8_t*& out) override;
  void UnlockBuffer() override {}
  VelmErrorStatus UnlockBuffer2(uint8_t*) override { return kVelmErrNotSupported; }
  bool IsContiguous() override { return false; }

  VelmErrorStatus Read(const _VelmRect& rect, int lo, int hi, uint8_t* buffer, int64_t rowBytes,
                       VelmImageIOFlags flags) override;
  VelmErrorStatus Write(const _VelmRect& rect, int lo, int hi, const uint8_t* buffer, int64_t rowBytes,
                        VelmImageIOFlags flags) override;
  VelmErrorStatus ReadWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc, uint8_t* dst) override;
  VelmErrorStatus WriteWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc, const uint8_t* src) override;
  VelmErrorStatus Fill(uint8_t value) override;
  VelmErrorStatus Blit2(const _VelmRect& dstRect, CImageRec* src, const _VelmRect& srcRect, int option,
                        VelmBlitMode mode, __VelmProgress* progress) override;

  VelmErrorStatus GetNativeTile(int row, int col, VelmImageNativeTileFlags flags, CImageTile*& out) override;
  // Gives the pixels of rect, which lies in one tile, the value pixel (colBytes bytes, at
  // most 64) without memory, when that tile has none yet and holds no other such pixel: its
  // memory gets the pixel at its first use. False when the caller must write the pixels.
  bool SetUniformPixels(const _VelmRect& rect, const uint8_t* pixel);
  bool GetTileLoaded(int row, int col) override;
  bool TileInUse() override;
  VelmErrorStatus SetKeepResident(int keep) override;
  // 1003 when someone holds the tile; a dirty tile is saved before its memory goes.
  VelmErrorStatus PurgeTile(CImageTile* tile) override;
  VelmErrorStatus Purge() override;
  void AdjustOrigin(_VelmPoint origin) override;
  // Same size and planes: the tiles move with their pixels. Otherwise a new, empty grid.
  VelmErrorStatus AdjustBounds(const _VelmRect& rect, int lo, int hi) override;
  void DumpCoherenceStateTileMap() override;

  // A tile handed out by GetNativeTile, released on every path.
  struct HeldTile {
    HeldTile() = default;
    HeldTile(const HeldTile&) = delete;
    HeldTile& operator=(const HeldTile&) = delete;
    ~HeldTile() {
      if (tile) tile->ReleaseUse();
    }
    CImageTile* tile = nullptr;
  };

  int32_t GetIndex(int row, int col) const { return row * tileCols + col; }
  _VelmRect GetRectForTile(int row, int col) const;
  // First row, first col, last row, last col of the tiles that rect touches.
  void GetTileRange(const _VelmRect& rect, int& firstRow, int& firstCol, int& lastRow, int& lastCol) const;
  void ResetTileParents();
  // Where the memory of the tile (held, with memory) holds the pixel (x, y) of the image.
  uint8_t* TilePixel(CImageTile* tile, int x, int y) const;
  // A memory image of one tile's size and this image's layout, made on first use; borrowed.
  VelmErrorStatus GetTilePad(CImageRec*& out);
  void FreeTiles();

  // ---- fields ----
  int32_t tileCount = 0;
  int32_t tileRows = 0;
  int32_t tileCols = 0;
  int32_t tileSize = kDefaultTileSize;
  std::vector<CoreRef<CImageTile>> tiles;  // row-major
  CoreRef<CImageRec> tilePad;

 private:
  VelmErrorStatus SetupTiles(const _VelmRect& rect);
  void AdjustTileRects();
  VelmErrorStatus Transfer(const _VelmRect& rect, int lo, int hi, uint8_t* buffer, int64_t rowBytes,
                           VelmImageIOFlags flags, bool writing);
  VelmErrorStatus Convert(const _VelmRect& rect, _VelmImageConvertDesc* desc, uint8_t* caller, bool writing);
  // PurgeTile with the tile's use lock held by the caller; failures untrailed, as PurgeTile's.
  VelmErrorStatus PurgeHeldTile(CImageTile* tile);
  // Tells the cache's listeners about a tile of this record.
  void SendTileMsg(int32_t type, CImageTile* tile);
  // Takes those of the tiles that are queued out of the cache queue.
  static void RemoveFromCache(const std::vector<CImageTile*>& gone);
};
