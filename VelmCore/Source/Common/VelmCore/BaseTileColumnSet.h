#pragma once
// A sparse tile catalogue: its cells (BaseTileSet, one per 512 x 512 area that holds items)
// kept sorted by row and column, each with its sorted items.
//
// Threads: no lock; a catalogue is used by one thread at a time.
#include "BaseTileSet.h"
#include "VelmCoreExport.h"
#include "VelmGeometryTypes.h"

class VELM_EXPORT BaseTileColumnSet : public CBaseCore {
 public:
  BaseTileColumnSet();
  ~BaseTileColumnSet() override;

  CFIndex indexOfTileSet(BaseTileSet* key, bool* found) const;
  CFIndex indexOfTileSet(int32_t row, int32_t col, bool* found) const;
  // The new item in cell (cellRow, cellCol), made when missing; null when an equal item exists.
  BaseTileItem* addTile(int32_t cellRow, int32_t cellCol, int32_t id, int32_t subID, BaseTileItemType type,
                        int32_t row, int32_t col);
  CFIndex count() const { return cells ? CFArrayGetCount(cells) : 0; }
  BaseTileSet* cell(CFIndex index) const;
  void dump() const;
  // The union of the cells' areas; all zero without cells.
  _VelmRect boundingRect() const;
  // The same cells at the same places (items are not compared).
  bool equal(const BaseTileColumnSet* other) const;
  bool hasIncompleteColumns() const;

  // ---- fields ----
  CFRef<CFMutableArrayRef> cells;  // retaining, sorted
};
