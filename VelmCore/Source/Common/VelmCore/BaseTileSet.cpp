#include "BaseTileSet.h"

#include <cstdio>
#include <string>

namespace {

template <class T>
CFComparisonResult Order(T a, T b) {
  return a < b ? kCFCompareLessThan : a > b ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

}  // namespace

BaseTileSet::BaseTileSet()
    : items(CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks))) {}

BaseTileSet::BaseTileSet(int32_t newRow, int32_t newCol, bool newFlag) : flag(newFlag), row(newRow), col(newCol) {}

BaseTileSet::~BaseTileSet() = default;

CFIndex BaseTileSet::indexOfTile(BaseTileItem* key, bool* found) const {
  if (found) *found = false;
  const CFIndex n = count();
  if (n == 0 || !key) return 0;
  const CFIndex at = CFArrayBSearchValues(items, CFRangeMake(0, n), key, BaseTileItem::compare, nullptr);
  if (found && at < n)
    *found = BaseTileItem::compare(CFArrayGetValueAtIndex(items, at), key, nullptr) == kCFCompareEqualTo;
  return at;
}

CFIndex BaseTileSet::indexOfTile(int32_t id, int32_t subID, BaseTileItemType type, int32_t r, int32_t c,
                                 bool* found) const {
  BaseTileItem key(id, subID, type, r, c);
  return indexOfTile(&key, found);
}

BaseTileItem* BaseTileSet::addTile(int32_t id, int32_t subID, BaseTileItemType type, int32_t r, int32_t c) {
  if (!items) return nullptr;
  bool found = false;
  const CFIndex at = indexOfTile(id, subID, type, r, c, &found);
  if (found) return nullptr;
  const auto item = CoreRef<BaseTileItem>::Adopt(new BaseTileItem(id, subID, type, r, c));
  CFArrayInsertValueAtIndex(items, at, item.get());
  return item.get();  // kept alive by the array
}

BaseTileItem* BaseTileSet::tile(int32_t id, int32_t subID, BaseTileItemType type, int32_t r, int32_t c) const {
  bool found = false;
  const CFIndex at = indexOfTile(id, subID, type, r, c, &found);
  return found ? static_cast<BaseTileItem*>(const_cast<void*>(CFArrayGetValueAtIndex(items, at))) : nullptr;
}

void BaseTileSet::clear() {
  if (items) CFArrayRemoveAllValues(items);
}

void BaseTileSet::dump() const {
  char head[48];
  snprintf(head, sizeof head, "(%d %d) - ", row, col);
  std::string line = head;
  for (CFIndex i = 0; i < count(); ++i) {
    const auto* item = static_cast<const BaseTileItem*>(CFArrayGetValueAtIndex(items, i));
    char part[96];
    snprintf(part, sizeof part, "%s(r:%d c:%d id:%d st:%d)", i ? ", " : "", item->row, item->col, item->id,
             item->state);
    line += part;
  }
  printf("%s\n", line.c_str());
}

CFComparisonResult BaseTileSet::compare(const void* a, const void* b, void*) {
  const auto* x = static_cast<const BaseTileSet*>(a);
  const auto* y = static_cast<const BaseTileSet*>(b);
  const CFComparisonResult byRow = Order(x->row, y->row);
  return byRow != kCFCompareEqualTo ? byRow : Order(x->col, y->col);
}
