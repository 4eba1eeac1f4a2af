#include "BaseTileItem.h"

#include "Image/CImageRec.h"

namespace {

template <class T>
CFComparisonResult Order(T a, T b) {
  return a < b ? kCFCompareLessThan : a > b ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

}  // namespace

BaseTileItem::BaseTileItem(int32_t newID, int32_t newSubID, BaseTileItemType newType, int32_t newRow, int32_t newCol)
    : row(newRow), col(newCol), id(newID), subID(newSubID), type(newType) {}

BaseTileItem::BaseTileItem() = default;

BaseTileItem::~BaseTileItem() = default;

int BaseTileItem::init(int32_t newID, int32_t newSubID, BaseTileItemType newType, int32_t newRow, int32_t newCol) {
  id = newID;
  subID = newSubID;
  type = newType;
  row = newRow;
  col = newCol;
  flag = 1;
  setImage(nullptr);
  state = 0;
  return 0;
}

void BaseTileItem::setImage(__VelmImage* newImage) { image = CoreRef<__VelmImage>(newImage); }

CFComparisonResult BaseTileItem::compare(const void* a, const void* b, void*) {
  const auto* x = static_cast<const BaseTileItem*>(a);
  const auto* y = static_cast<const BaseTileItem*>(b);
  for (CFComparisonResult r : {Order(x->row, y->row), Order(x->col, y->col), Order(x->type, y->type),
                               Order(x->id, y->id), Order(x->subID, y->subID)}) {
    if (r != kCFCompareEqualTo) return r;
  }
  return kCFCompareEqualTo;
}
