// Tile catalogues: items kept sorted by their keys in each cell, cells kept sorted by
// position, bounding rectangles, equality, incomplete cells and the dump lines.
#include <gtest/gtest.h>

#include "VelmCore/BaseTileColumnSet.h"
#include "Image/CImageRec.h"
#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmRect.h"

namespace base_tile_set_tests {
namespace {

using Cell = CoreRef<BaseTileSet>;
using Columns = CoreRef<BaseTileColumnSet>;

// Lists each item's row in array order, which shows the cell's sort order.
std::vector<int> Rows(const BaseTileSet* cell) {
  std::vector<int> rows;
  for (CFIndex i = 0; i < cell->count(); ++i)
    rows.push_back(static_cast<const BaseTileItem*>(CFArrayGetValueAtIndex(cell->items, i))->row);
  return rows;
}

// Searching an empty cell gives insertion index 0 and clears found.
TEST(BaseTileSet, ItemsStaySortedAndAreFoundByTheirKeys) {
  Cell cell = Cell::Adopt(new BaseTileSet);
  bool found = true;
  EXPECT_EQ(cell->indexOfTile(1, 1, 0, 1, 1, &found), 0);
  EXPECT_FALSE(found);
  BaseTileItem* second = cell->addTile(7, 0, 0, 2, 5);
  // Items are added out of row order (2, 1, 3) and are kept sorted on insertion.
  BaseTileItem* first = cell->addTile(9, 0, 0, 1, 5);
  BaseTileItem* third = cell->addTile(3, 0, 0, 3, 5);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(Rows(cell.get()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(cell->tile(9, 0, 0, 1, 5), first);
  EXPECT_EQ(cell->tile(7, 0, 0, 2, 5), second);
  EXPECT_EQ(cell->tile(3, 0, 0, 3, 5), third);
  // A key that differs only in the last argument is not found.
  EXPECT_EQ(cell->tile(3, 0, 0, 3, 6), nullptr);
  EXPECT_EQ(first->RefCount(), 1);  // the cell's only reference
  EXPECT_EQ(first->flag, 1);

  // Ties on row go to col, type, id and subID, in that order.
  cell->addTile(1, 0, 0, 2, 4);
  cell->addTile(0, 0, 1, 2, 5);
  cell->addTile(7, 1, 0, 2, 5);
  EXPECT_EQ(cell->indexOfTile(1, 0, 0, 2, 4, &found), 1);
  EXPECT_TRUE(found);
  EXPECT_EQ(cell->indexOfTile(7, 0, 0, 2, 5, &found), 2);
  EXPECT_EQ(cell->indexOfTile(7, 1, 0, 2, 5, &found), 3);
  EXPECT_EQ(cell->indexOfTile(0, 0, 1, 2, 5, &found), 4);
  EXPECT_EQ(cell->indexOfTile(8, 0, 0, 2, 5, &found), 4);  // where it would go
  EXPECT_FALSE(found);

  EXPECT_EQ(cell->addTile(9, 0, 0, 1, 5), nullptr);  // an equal item exists
  EXPECT_EQ(cell->count(), 6);
  cell->clear();
  EXPECT_EQ(cell->count(), 0);
  // A search key has no items and takes none.
  Cell key = Cell::Adopt(new BaseTileSet(1, 2, true));
  EXPECT_EQ(key->addTile(1, 1, 1, 1, 1), nullptr);
  EXPECT_EQ(key->tile(1, 1, 1, 1, 1), nullptr);
}

// setImage keeps one reference: setting the same image twice leaves its count at 2.
TEST(BaseTileSet, ItemsHoldTheirImage) {
  __VelmImage* image = nullptr;
  ASSERT_EQ(VelmImageCreateWithParams2({0, 0, 2, 2}, 8, 1, kVelmColorSpaceGray, 0, kVelmImageDataSourceMemory, &image), 0);
  {
    CoreRef<BaseTileItem> item = CoreRef<BaseTileItem>::Adopt(new BaseTileItem);
    EXPECT_EQ(item->row, -1);
    EXPECT_EQ(item->id, -1);
    EXPECT_EQ(item->subID, -1);
    item->setImage(image);
    EXPECT_EQ(image->RefCount(), 2);
    item->setImage(image);
    EXPECT_EQ(image->RefCount(), 2);
    item->state = 4;
    // init gives the image back, resets state to 0 and stores the new keys; the last argument
    // becomes col.
    EXPECT_EQ(item->init(1, 2, 3, 4, 5), 0);
    EXPECT_EQ(item->image.get(), nullptr);
    EXPECT_EQ(image->RefCount(), 1);  // given back, not leaked
    EXPECT_EQ(item->state, 0);
    EXPECT_EQ(item->col, 5);
    item->setImage(image);
  }
  // Destroying the item at the end of the scope releases the image it held.
  EXPECT_EQ(image->RefCount(), 1);
  VelmImageRelease(image);
}

// A new set has an all-zero bounding rectangle. The first two arguments of addTile choose the
// cell, so the two tiles at (1, 2) share one cell, and adding an equal tile again returns null.
TEST(BaseTileColumnSet, CellsStaySortedAndDescribeTheirArea) {
  Columns set = Columns::Adopt(new BaseTileColumnSet);
  EXPECT_TRUE(VelmRectEqual(set->boundingRect(), {0, 0, 0, 0}));
  ASSERT_NE(set->addTile(1, 2, 10, 0, 0, 600, 1100), nullptr);
  ASSERT_NE(set->addTile(0, 0, 11, 0, 0, 3, 3), nullptr);
  ASSERT_NE(set->addTile(1, 2, 12, 0, 0, 601, 1100), nullptr);
  EXPECT_EQ(set->addTile(1, 2, 12, 0, 0, 601, 1100), nullptr);
  ASSERT_EQ(set->count(), 2);
  EXPECT_EQ(set->cell(0)->row, 0);
  EXPECT_EQ(set->cell(1)->col, 2);
  EXPECT_EQ(set->cell(1)->flag, 1);
  EXPECT_EQ(set->cell(1)->count(), 2);
  EXPECT_TRUE(VelmRectEqual(set->boundingRect(), {0, 0, 1536, 1024}));
  bool found = false;
  EXPECT_EQ(set->indexOfTileSet(1, 2, &found), 1);
  EXPECT_TRUE(found);
  // The cell (0, 5) is absent, and 1 is where it would be inserted.
  EXPECT_EQ(set->indexOfTileSet(0, 5, &found), 1);
  EXPECT_FALSE(found);

  Columns same = Columns::Adopt(new BaseTileColumnSet);
  same->addTile(0, 0, 1, 0, 0, 0, 0);
  same->addTile(1, 2, 1, 0, 0, 0, 0);
  Columns moved = Columns::Adopt(new BaseTileColumnSet);
  moved->addTile(0, 0, 1, 0, 0, 0, 0);
  moved->addTile(2, 1, 1, 0, 0, 0, 0);
  // equal matches only when both sets have the same cell positions. Items are not compared: same
  // has other ids, coordinates and counts, yet is equal.
  EXPECT_TRUE(set->equal(same.get()));
  EXPECT_FALSE(set->equal(moved.get()));
  moved->addTile(3, 3, 1, 0, 0, 0, 0);
  EXPECT_FALSE(set->equal(moved.get()));
  EXPECT_FALSE(set->equal(nullptr));

  EXPECT_FALSE(set->hasIncompleteColumns());
  // One incomplete cell is enough to mark the set as having incomplete columns.
  set->cell(1)->state = BaseTileSet::kStateIncomplete;
  EXPECT_TRUE(set->hasIncompleteColumns());
}

TEST(BaseTileColumnSet, DumpPrintsOneLinePerCell) {
  Columns set = Columns::Adopt(new BaseTileColumnSet);
  // addTile returns the new item, so its state can be set directly and shows up as st:2.
  set->addTile(3, 4, 77, 0, 0, 1540, 2050)->state = 2;
  set->addTile(5, 0, 1, 0, 0, 2600, 10);
  set->addTile(5, 0, 2, 0, 0, 2601, 11);
  testing::internal::CaptureStdout();
  set->dump();
  // stdout is flushed before reading the capture, so buffered dump output is included.
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "(3 4) - (r:1540 c:2050 id:77 st:2)\n"
            "(5 0) - (r:2600 c:10 id:1 st:0), (r:2601 c:11 id:2 st:0)\n");
  // A cell with no items still prints its position, followed by the separator and a newline.
  Cell empty = Cell::Adopt(new BaseTileSet);
  empty->row = 1;
  empty->col = 9;
  testing::internal::CaptureStdout();
  empty->dump();
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "(1 9) - \n");
}

}  // namespace
}  // namespace base_tile_set_tests
