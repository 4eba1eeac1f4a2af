/*
 * Tests the Core Foundation set functions against expected members and retain counts. Counting
 * callbacks let the test track retains and releases. The test expectations treat tokens in the
 * same group of ten as equal. Other tests cover the standard type and copy-string callbacks, plain
 * pointer identity, creation, copying, equality, a long randomized run of edits checked against
 * std::set, and the description text.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <set>
#include <string>
#include <vector>

#include "CFTestCallBacks.h"

using namespace cftest;

namespace cf_set_tests {
namespace {

// Counting retain/release keep gCounters balanced against membership, and the equal/hash pair
// makes, for example, 11 match 10 and 35 match 30.
const CFSetCallBacks kCountingCallBacks = {0, CountingRetain, CountingRelease, DescribeToken, TensEqual, TensHash};
// All-null callbacks compare and hash by pointer and never retain, so two distinct strings with
// equal text both stay in the set.
const CFSetCallBacks kPlainCallBacks = {0, nullptr, nullptr, nullptr, nullptr, nullptr};

using MutableSet = CFRef<CFMutableSetRef>;

// Returns each member as its number, in the order CFSetGetValues reports, which the tests compare
// against insertion order.
std::vector<uintptr_t> Members(CFSetRef set) {
  std::vector<const void*> values(static_cast<size_t>(CFSetGetCount(set)));
  CFSetGetValues(set, values.data());
  std::vector<uintptr_t> tokens;
  for (const void* value : values) tokens.push_back(TokenValue(value));
  return tokens;
}

std::string Text(CFStringRef str) {
  char buffer[512] = {};
  if (str == nullptr || !CFStringGetCString(str, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "<none>";
  return buffer;
}

class CFSetCounting : public CountingTest {};

}  // namespace

TEST_F(CFSetCounting, AddReplaceSetAndRemoveFollowEqualityAndBalance) {
  enum Op { kAdd, kReplace, kSet, kRemove };
  struct Step {
    Op op;
    uintptr_t value;
    std::vector<uintptr_t> members;  // in insertion order afterwards
  };
  const Step steps[] = {
      {kReplace, 10, {}},           // absent: ignored
      {kAdd, 10, {10}},
      {kAdd, 11, {10}},             // 11 equals 10: ignored
      {kReplace, 12, {12}},         // the member becomes 12
      {kSet, 13, {13}},
      {kSet, 20, {13, 20}},
      {kAdd, 30, {13, 20, 30}},
      {kRemove, 21, {13, 30}},
      {kRemove, 40, {13, 30}},
  };
  {
    // The inner scope destroys both set and copy before the final balance check below, so every
    // retain taken by either must have been released.
    auto set = MutableSet::Adopt(CFSetCreateMutable(nullptr, 0, &kCountingCallBacks));
    for (const Step& step : steps) {
      SCOPED_TRACE(::testing::Message() << step.op << " " << step.value);
      switch (step.op) {
        case kAdd: CFSetAddValue(set, Token(step.value)); break;
        case kReplace: CFSetReplaceValue(set, Token(step.value)); break;
        case kSet: CFSetSetValue(set, Token(step.value)); break;
        case kRemove: CFSetRemoveValue(set, Token(step.value)); break;
      }
      EXPECT_EQ(Members(set), step.members);
      // Each stored member holds exactly one retain; after {kSet, 20} two members give retains
      // minus releases of 2.
      EXPECT_EQ(gCounters.retains - gCounters.releases, static_cast<int>(step.members.size()));
    }
    EXPECT_EQ(TokenValue(CFSetGetValue(set, Token(35))), 30u);
    const void* member = nullptr;
    EXPECT_TRUE(CFSetGetValueIfPresent(set, Token(14), &member));
    EXPECT_EQ(TokenValue(member), 13u);
    EXPECT_FALSE(CFSetGetValueIfPresent(set, Token(50), &member));
    EXPECT_EQ(CFSetGetCountOfValue(set, Token(31)), 1);
    // Identical lookups never reach the equal callback (TensEqual checks).
    EXPECT_TRUE(CFSetContainsValue(set, Token(13)));
    // Copied before RemoveAllValues empties the original, so the copy must still hold 13 and 30.
    auto copy = CFRef<CFSetRef>::Adopt(CFSetCreateCopy(nullptr, set));
    EXPECT_TRUE(CFSetContainsValue(copy, Token(39)));  // the copy kept the callbacks
    CFSetRemoveAllValues(set);
    EXPECT_EQ(CFSetGetCount(set), 0);
    EXPECT_EQ(Members(copy), (std::vector<uintptr_t>{13, 30}));
  }
  EXPECT_EQ(gCounters.retains, gCounters.releases);
}

TEST(CFSet, TypeCallbacksCompareByValue) {
  auto set = MutableSet::Adopt(CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks));
  auto first = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "same", kCFStringEncodingUTF8));
  auto second = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "same", kCFStringEncodingUTF8));
  // CFEqual judges the second string equal, so it is not added and only the first gains the set's
  // retain (count 2).
  CFSetAddValue(set, first);
  CFSetAddValue(set, second);
  EXPECT_EQ(CFSetGetCount(set), 1);
  EXPECT_EQ(CFGetRetainCount(first), 2);
  EXPECT_EQ(CFGetRetainCount(second), 1);
  EXPECT_EQ(CFSetGetValue(set, CFSTR("same")), first.get());
  // SetValue swaps in the second object and releases the first back to 1.
  CFSetSetValue(set, second);
  EXPECT_EQ(CFSetGetValue(set, CFSTR("same")), second.get());
  EXPECT_EQ(CFGetRetainCount(first), 1);

  auto plain = MutableSet::Adopt(CFSetCreateMutable(nullptr, 0, &kPlainCallBacks));
  CFSetAddValue(plain, first);
  CFSetAddValue(plain, second);
  EXPECT_EQ(CFSetGetCount(plain), 2);
  EXPECT_EQ(CFGetRetainCount(first), 1);
  EXPECT_FALSE(CFSetContainsValue(plain, CFSTR("same")));
}

TEST(CFSet, CopyStringMembersAreUnaffectedByLaterMutation) {
  // These callbacks store a copy on add, so appending to the caller's string neither changes the
  // member nor retains the caller's object.
  auto set = MutableSet::Adopt(CFSetCreateMutable(nullptr, 0, &kCFCopyStringSetCallBacks));
  auto value = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutableCopy(nullptr, 0, CFSTR("member")));
  CFSetAddValue(set, value);
  CFStringAppend(value, CFSTR("!"));
  EXPECT_TRUE(CFSetContainsValue(set, CFSTR("member")));
  EXPECT_FALSE(CFSetContainsValue(set, value));
  EXPECT_NE(CFSetGetValue(set, CFSTR("member")), value.get());
  EXPECT_EQ(CFGetRetainCount(value), 1);
}

TEST(CFSet, CreateEqualityAndImmutability) {
  const void* values[] = {Token(1), Token(2), Token(1), Token(3)};
  // With null callbacks membership is pointer identity; the test expects the repeated Token(1) to
  // collapse, leaving three members.
  auto set = CFRef<CFSetRef>::Adopt(CFSetCreate(nullptr, values, 4, nullptr));
  EXPECT_EQ(Members(set), (std::vector<uintptr_t>{1, 2, 3}));
  const void* reordered[] = {Token(3), Token(1), Token(2)};
  auto same = CFRef<CFSetRef>::Adopt(CFSetCreate(nullptr, reordered, 3, nullptr));
  EXPECT_TRUE(CFEqual(set, same));
  EXPECT_EQ(CFHash(set), CFHash(same));
  // Mutators called on the immutable set are expected to leave it unchanged at three members.
  auto asMutable = const_cast<CFMutableSetRef>(set.get());
  CFSetAddValue(asMutable, Token(4));
  CFSetRemoveValue(asMutable, Token(1));
  CFSetRemoveAllValues(asMutable);
  EXPECT_EQ(CFSetGetCount(set), 3);
  auto grown = MutableSet::Adopt(CFSetCreateMutableCopy(nullptr, 0, set));
  CFSetAddValue(grown, Token(4));
  EXPECT_FALSE(CFEqual(set, grown));
  CFSetRemoveValue(grown, Token(4));
  CFSetRemoveValue(grown, Token(3));
  CFSetAddValue(grown, Token(5));
  // Same count as the original but 5 replaces 3, so the sets must still differ.
  EXPECT_FALSE(CFEqual(set, grown));
  EXPECT_EQ(CFGetTypeID(set), CFSetGetTypeID());

  std::vector<uintptr_t> applied;
  // A captureless lambda converts to the plain function pointer; the vector travels through the
  // context argument.
  CFSetApplyFunction(
      set, [](const void* value, void* context) { static_cast<std::vector<uintptr_t>*>(context)->push_back(TokenValue(value)); },
      &applied);
  EXPECT_EQ(applied, (std::vector<uintptr_t>{1, 2, 3}));
}

TEST(CFSet, AgreesWithAStdSetUnderManyEdits) {
  auto set = MutableSet::Adopt(CFSetCreateMutable(nullptr, 0, nullptr));
  std::set<uintptr_t> model;
  // A linear congruential generator with a fixed seed makes every run perform the same 20000
  // edits.
  uint32_t state = 987;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1664525u + 1013904223u;
    // Values fall in 1..700, and bit 3 of the state picks remove or add.
    const uintptr_t value = (state >> 8) % 700 + 1;
    if ((state >> 3) % 2 == 0) {
      CFSetRemoveValue(set, Token(value));
      model.erase(value);
    } else {
      CFSetAddValue(set, Token(value));
      model.insert(value);
    }
  }
  ASSERT_EQ(CFSetGetCount(set), static_cast<CFIndex>(model.size()));
  std::vector<uintptr_t> members = Members(set);
  EXPECT_EQ(std::set<uintptr_t>(members.begin(), members.end()), model);
  // Also probes 0 and 701, which are never inserted, to confirm nothing outside the range is
  // reported.
  for (uintptr_t value = 0; value <= 701; ++value)
    EXPECT_EQ(CFSetContainsValue(set, Token(value)) != 0, model.count(value) == 1) << value;
}

TEST(CFSet, DescriptionListsTheMembers) {
  const void* values[] = {CFSTR("red"), CFSTR("green")};
  auto set = CFRef<CFSetRef>::Adopt(CFSetCreate(nullptr, values, 2, &kCFTypeSetCallBacks));
  auto description = CFRef<CFStringRef>::Adopt(CFCopyDescription(set));
  const std::string shown = Text(description);
  EXPECT_NE(shown.find("red"), std::string::npos) << shown;
  EXPECT_NE(shown.find("green"), std::string::npos) << shown;
}
}  // namespace cf_set_tests
