#include "BaseTileColumnSet.h"

#include "VelmRect.h"

BaseTileColumnSet::BaseTileColumnSet()
    : cells(CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks))) {}

BaseTileColumnSet::~BaseTileColumnSet() = default;

BaseTileSet* BaseTileColumnSet::cell(CFIndex index) const {
  return static_cast<BaseTileSet*>(const_cast<void*>(CFArrayGetValueAtIndex(cells, index)));
}

CFIndex BaseTileColumnSet::indexOfTileSet(BaseTileSet* key, bool* found) const {
  if (found) *found = false;
  const CFIndex n = count();
  if (n == 0 || !key) return 0;
  const CFIndex at = CFArrayBSearchValues(cells, CFRangeMake(0, n), key, BaseTileSet::compare, nullptr);
  if (found && at < n) *found = BaseTileSet::compare(cell(at), key, nullptr) == kCFCompareEqualTo;
  return at;
}

CFIndex BaseTileColumnSet::indexOfTileSet(int32_t row, int32_t col, bool* found) const {
  BaseTileSet key(row, col, false);
  return indexOfTileSet(&key, found);
}

BaseTileItem* BaseTileColumnSet::addTile(int32_t cellRow, int32_t cellCol, int32_t id, int32_t subID,
                                         BaseTileItemType type, int32_t row, int32_t col) {
  if (!cells) return nullptr;
  bool found = false;
  const CFIndex at = indexOfTileSet(cellRow, cellCol, &found);
  BaseTileSet* target = nullptr;
  if (found) {
    target = cell(at);
  } else {
    const auto made = CoreRef<BaseTileSet>::Adopt(new BaseTileSet);
    made->row = cellRow;
    made->col = cellCol;
    made->flag = 1;
    CFArrayInsertValueAtIndex(cells, at, made.get());
    target = made.get();  // kept alive by the array
  }
  return target->addTile(id, subID, type, row, col);
}

void BaseTileColumnSet::dump() const {
  for (CFIndex i = 0; i < count(); ++i) cell(i)->dump();
}

_VelmRect BaseTileColumnSet::boundingRect() const {
  _VelmRect bounds{0, 0, 0, 0};
  const int32_t size = BaseTileSet::kCellSize;
  for (CFIndex i = 0; i < count(); ++i)
    bounds = VelmRectSupersect(bounds, _VelmRect{cell(i)->col * size, cell(i)->row * size, size, size});
  return bounds;
}

bool BaseTileColumnSet::equal(const BaseTileColumnSet* other) const {
  if (!other || other->count() != count()) return false;
  for (CFIndex i = 0; i < count(); ++i) {
    if (BaseTileSet::compare(cell(i), other->cell(i), nullptr) != kCFCompareEqualTo) return false;
  }
  return true;
}

bool BaseTileColumnSet::hasIncompleteColumns() const {
  for (CFIndex i = 0; i < count(); ++i) {
    if (cell(i)->state == BaseTileSet::kStateIncomplete) return true;
  }
  return false;
}
