#pragma once
// One cell of a tile catalogue: the 512 x 512 area at (col x 512, row x 512) and its items
// (BaseTileItem), kept sorted by their keys so that lookups and insertions are binary
// searches. A cell whose state is 2 is incomplete.
//
// Threads: no lock; a catalogue is used by one thread at a time.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "BaseTileItem.h"
#include "VelmCoreExport.h"

class VELM_EXPORT BaseTileSet : public CBaseCore {
 public:
  static constexpr int32_t kCellSize = 512;
  static constexpr int32_t kStateIncomplete = 2;

  // A cell with an empty item array.
  BaseTileSet();
  // A search key: position only, no item array (it holds no items).
  BaseTileSet(int32_t row, int32_t col, bool flag);
  ~BaseTileSet() override;

  // The index of the first item not less than key; found tells whether it equals key.
  CFIndex indexOfTile(BaseTileItem* key, bool* found) const;
  CFIndex indexOfTile(int32_t id, int32_t subID, BaseTileItemType type, int32_t row, int32_t col, bool* found) const;
  // The new item (the cell holds its only reference), or null when an equal one exists.
  BaseTileItem* addTile(int32_t id, int32_t subID, BaseTileItemType type, int32_t row, int32_t col);
  // The equal item, or null.
  BaseTileItem* tile(int32_t id, int32_t subID, BaseTileItemType type, int32_t row, int32_t col) const;
  void clear();
  CFIndex count() const { return items ? CFArrayGetCount(items) : 0; }
  // One line on standard output: "(row col) - " and "(r:%d c:%d id:%d st:%d)" per item.
  void dump() const;
  // By row, then col; a comparator of CoreFoundation arrays.
  static CFComparisonResult compare(const void* a, const void* b, void* context);

  // ---- fields ----
  uint8_t flag = 0;
  int32_t row = -1;
  int32_t col = -1;
  CFRef<CFMutableArrayRef> items;  // retaining, sorted
  int32_t state = 0;
};
