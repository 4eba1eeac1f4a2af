/*
 * Tests CBaseList, a doubly linked list of CBaseNode objects that the caller owns and the list
 * only links; here they are Items on the stack. Walk checks every list both ways and against
 * Count.
 */
#include "VelmCore/CBaseList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item : CBaseNode {
  explicit Item(int v) : value(v) {}
  int value;
};

// The static_cast assumes every node is an Item; null gives -1.
int ValueOf(CBaseNode* node) { return node != nullptr ? static_cast<Item*>(node)->value : -1; }

// The values front to back, checked against the back-to-front walk and the count.
std::vector<int> Walk(const CBaseList& list) {
  std::vector<int> forward;
  for (CBaseNode* n = list.Front(); n != nullptr; n = n->Next()) forward.push_back(ValueOf(n));
  std::vector<int> backward;
  // Inserting at the start turns the back-to-front walk into front-to-back order for the
  // comparison.
  for (CBaseNode* n = list.Back(); n != nullptr; n = n->Prev()) backward.insert(backward.begin(), ValueOf(n));
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(static_cast<int>(forward.size()), list.Count());
  return forward;
}

TEST(CBaseList, PushBackThenPopFrontIsFirstInFirstOut) {
  CBaseList list;
  Item a(1), b(2);
  list.PushBack(&a);
  list.PushBack(&b);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(ValueOf(list.PopFront()), 1);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(ValueOf(list.PopFront()), 2);
  EXPECT_EQ(list.Count(), 0);
  // Popping an empty list at either end gives null and leaves the count at 0.
  EXPECT_EQ(list.PopFront(), nullptr);
  EXPECT_EQ(list.PopBack(), nullptr);
  EXPECT_EQ(list.Count(), 0);
}

TEST(CBaseList, PushesAtBothEndsKeepTheOrder) {
  CBaseList list;
  Item a(1), b(2), c(3), d(4);
  list.PushFront(&b);
  list.PushBack(&c);
  list.PushFront(&a);
  list.PushBack(&d);
  // PushFront b, PushBack c, PushFront a, PushBack d builds 2, then 2 3, then 1 2 3, then 1 2 3 4.
  EXPECT_EQ(Walk(list), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ValueOf(list.PopBack()), 4);
  EXPECT_EQ(Walk(list), (std::vector<int>{1, 2, 3}));
}

TEST(CBaseList, RemoveRelinksNeighboursAtEveryPosition) {
  struct Case {
    int removed;  // index of the node taken out of 1, 2, 3
    std::vector<int> left;
  };
  const Case cases[] = {{0, {2, 3}}, {1, {1, 3}}, {2, {1, 2}}};
  for (const Case& c : cases) {
    CBaseList list;
    Item items[] = {Item(1), Item(2), Item(3)};
    for (Item& item : items) list.PushBack(&item);
    Item& gone = items[c.removed];
    list.Remove(&gone);
    EXPECT_EQ(Walk(list), c.left) << "removed index " << c.removed;
    // A removed node is unlinked on both sides and no longer in a list, and the remaining ends
    // point outward to null.
    EXPECT_FALSE(gone.InList());
    EXPECT_EQ(gone.Next(), nullptr);
    EXPECT_EQ(gone.Prev(), nullptr);
    EXPECT_EQ(list.Back()->Next(), nullptr);
    EXPECT_EQ(list.Front()->Prev(), nullptr);
  }
}

TEST(CBaseList, RemovingTheOnlyNodeEmptiesTheList) {
  CBaseList list;
  Item a(1);
  list.PushFront(&a);
  EXPECT_TRUE(a.InList());
  list.Remove(&a);
  EXPECT_FALSE(a.InList());
  EXPECT_EQ(list.Front(), nullptr);
  EXPECT_EQ(list.Back(), nullptr);
  EXPECT_EQ(list.Count(), 0);
  // A removed node may be linked again.
  list.PushBack(&a);
  EXPECT_EQ(Walk(list), (std::vector<int>{1}));
  list.Remove(&a);
}

TEST(CBaseList, ConsistentListsWriteNothing) {
  // The whole sequence, including removal at both ends and a push of a removed node, must write
  // nothing to standard output.
  testing::internal::CaptureStdout();
  CBaseList list;
  Item items[] = {Item(1), Item(2), Item(3), Item(4)};
  for (Item& item : items) list.PushBack(&item);
  list.Remove(&items[0]);
  list.Remove(&items[3]);
  list.PushFront(&items[0]);
  while (list.PopFront() != nullptr) {
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
