/*
 * Exercises the CFArray functions against per-test callbacks and the standard type callbacks. The
 * retain, release and equal callbacks come from CFTestCallBacks.h, and the counts they keep are
 * read back through gCounters. Tokens are small integers stored as pointers. MakeTokens builds an
 * array from them, and Tokens reads an array back into a vector, so each expectation can compare
 * whole contents. Tests based on CountingTest check retain and release balance and equality
 * lookups. The plain tests pass null callbacks, so they check only order, ranges and edge
 * positions.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <set>
#include <string>
#include <vector>

#include "CFTestCallBacks.h"

using namespace cftest;

namespace {

// Version 0, the counting retain and release, a describe function and the TensEqual equal
// callback. By the expectations below, TensEqual treats tokens with the same tens digit as equal.
const CFArrayCallBacks kCountingCallBacks = {0, CountingRetain, CountingRelease, DescribeToken, TensEqual};

using MutableArray = CFRef<CFMutableArrayRef>;

// Each appended token goes through the array's retain callback, so with the default callbacks
// building {10, 20, 30} counts 3 retains. Passing nullptr gives an array that neither retains nor
// counts.
MutableArray MakeTokens(const std::vector<uintptr_t>& tokens, const CFArrayCallBacks* callBacks = &kCountingCallBacks) {
  auto array = MutableArray::Adopt(CFArrayCreateMutable(nullptr, 0, callBacks));
  for (uintptr_t token : tokens) CFArrayAppendValue(array, Token(token));
  return array;
}

// Reads every element in index order, so a comparison checks both the contents and their order.
std::vector<uintptr_t> Tokens(CFArrayRef array) {
  std::vector<uintptr_t> out;
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) out.push_back(TokenValue(CFArrayGetValueAtIndex(array, i)));
  return out;
}

// The caller owns the returned string and must release or adopt it.
CFStringRef NewString(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

class CFArrayCounting : public CountingTest {};

}  // namespace

// Trace of the counts: building the array gives 3 retains. Setting index 1 retains 21 and releases
// 20 (4 retains, 1 release). Removing index 0 makes 2 releases. Inserting 5 makes 5 retains.
// Replacing two values with three makes 8 retains and 4 releases. The copy retains its own 4,
// making 12. Clearing the array releases 4, making 8. When the inner scope ends the copy releases
// the last 4, so retains and releases balance at 12.
TEST_F(CFArrayCounting, CallbacksBalanceRetainsAndReleases) {
  {
    MutableArray array = MakeTokens({10, 20, 30});
    EXPECT_EQ(gCounters.retains, 3);
    CFArraySetValueAtIndex(array, 1, Token(21));
    EXPECT_EQ(gCounters.retains, 4);
    EXPECT_EQ(gCounters.releases, 1);
    CFArrayRemoveValueAtIndex(array, 0);
    EXPECT_EQ(gCounters.releases, 2);
    CFArrayInsertValueAtIndex(array, 0, Token(5));
    const void* replacement[] = {Token(40), Token(50), Token(60)};
    CFArrayReplaceValues(array, CFRangeMake(1, 2), replacement, 3);
    EXPECT_EQ(gCounters.retains, 8);
    EXPECT_EQ(gCounters.releases, 4);
    EXPECT_EQ(Tokens(array), (std::vector<uintptr_t>{5, 40, 50, 60}));
    // The copy uses the same callbacks as its source, which is why it counts 4 more retains.
    auto copy = CFRef<CFArrayRef>::Adopt(CFArrayCreateCopy(nullptr, array));
    EXPECT_EQ(gCounters.retains, 12);
    CFArrayRemoveAllValues(array);
    EXPECT_EQ(gCounters.releases, 8);
    EXPECT_EQ(CFArrayGetCount(array), 0);
    EXPECT_EQ(Tokens(copy), (std::vector<uintptr_t>{5, 40, 50, 60}));
  }
  EXPECT_EQ(gCounters.retains, gCounters.releases);
}

// Setting a value over itself must retain the new value before releasing the old one. Otherwise
// the array's only reference would drop to zero and the string would be freed before it is stored
// again.
TEST_F(CFArrayCounting, TypeCallbacksRetainAndSelfReplacementKeepsTheValue) {
  CFStringRef value = NewString("kept");
  auto array = MutableArray::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(array, value);
  EXPECT_EQ(CFGetRetainCount(value), 2);
  CFRelease(value);  // the array holds the only reference now
  CFArraySetValueAtIndex(array, 0, value);
  EXPECT_EQ(CFGetRetainCount(value), 1);
  EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, 0))), 4);
  // An array can append a range of itself. The source element is read before the array grows,
  // giving two slots that hold one string with a retain count of 2.
  CFArrayAppendArray(array, array, CFRangeMake(0, 1));
  EXPECT_EQ(CFArrayGetCount(array), 2);
  EXPECT_EQ(CFGetRetainCount(value), 2);
}

// Each lookup is traced over {10, 11, 20, 12, 30}. Token 11 matches 10 at index 0. The last match
// for 10 is 12 at index 3. Token 12 matches 10, 11 and 12. Over the range {11, 20}, token 13
// matches only 11. Token 30 lies outside the first four slots.
TEST_F(CFArrayCounting, IdentityIsTestedBeforeTheEqualCallback) {
  MutableArray array = MakeTokens({10, 11, 20, 12, 30});
  // Most lookups below meet the identical token; TensEqual fails the test if it sees it.
  EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, CFRangeMake(0, 5), Token(11)), 0);
  EXPECT_EQ(CFArrayGetLastIndexOfValue(array, CFRangeMake(0, 5), Token(10)), 3);
  EXPECT_EQ(CFArrayGetCountOfValue(array, CFRangeMake(0, 5), Token(12)), 3);
  EXPECT_EQ(CFArrayGetCountOfValue(array, CFRangeMake(1, 2), Token(13)), 1);
  EXPECT_TRUE(CFArrayContainsValue(array, CFRangeMake(0, 5), Token(30)));
  EXPECT_FALSE(CFArrayContainsValue(array, CFRangeMake(0, 4), Token(30)));
  EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, CFRangeMake(0, 5), Token(40)), kCFNotFound);
  // At least one lookup had to fall through to the equal callback, so identity did not answer
  // every one.
  EXPECT_GT(gCounters.equals, 0);
}

// Null callbacks and an all-null callback struct must behave alike: no retain, and matching by
// pointer only. So a second string with equal text is not found, and releasing the array leaves
// the count at 1.
TEST(CFArray, NullCallbacksMeanNoRetainAndIdentity) {
  const CFArrayCallBacks empty = {0, nullptr, nullptr, nullptr, nullptr};
  for (const CFArrayCallBacks* callBacks : {static_cast<const CFArrayCallBacks*>(nullptr), &empty}) {
    const auto a = CFRef<CFStringRef>::Adopt(NewString("same"));
    const auto b = CFRef<CFStringRef>::Adopt(NewString("same"));
    auto array = MutableArray::Adopt(CFArrayCreateMutable(nullptr, 0, callBacks));
    CFArrayAppendValue(array, a);
    EXPECT_EQ(CFGetRetainCount(a), 1);
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, CFRangeMake(0, 1), a), 0);
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, CFRangeMake(0, 1), b), kCFNotFound);
    array.reset();
    EXPECT_EQ(CFGetRetainCount(a), 1);
  }
  // The type callbacks compare with CFEqual instead.
  auto key = CFRef<CFStringRef>::Adopt(NewString("same"));
  const void* values[] = {key.get()};
  auto typed = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks));
  EXPECT_EQ(CFGetRetainCount(key), 2);
  // A constant string with the same text is found, because kCFTypeArrayCallBacks compare with
  // CFEqual rather than by pointer.
  EXPECT_TRUE(CFArrayContainsValue(typed, CFRangeMake(0, 1), CFSTR("same")));
}

// The accepted results are any index of an equal value, or else the first index holding a greater
// value, or else the end of the range. For example, the subrange {2, 3} covers indices 2 to 4, so
// searching it for 6 gives 2 + 3 = 5, and an empty range at 4 gives 4.
TEST(CFArray, BSearchFindsEqualOrFirstGreaterOrEnd) {
  struct Case {
    const char* name;
    std::vector<uintptr_t> values;
    CFRange range;
    uintptr_t value;
    std::set<CFIndex> accepted;
  };
  const std::vector<uintptr_t> sorted = {1, 3, 3, 3, 5, 7, 9};
  const Case cases[] = {
      {"empty array", {}, {0, 0}, 4, {0}},
      {"single equal", {4}, {0, 1}, 4, {0}},
      {"all greater", sorted, {0, 7}, 0, {0}},
      {"all less", sorted, {0, 7}, 10, {7}},
      {"run of equals", sorted, {0, 7}, 3, {1, 2, 3}},
      {"between", sorted, {0, 7}, 4, {4}},
      {"last equal", sorted, {0, 7}, 9, {6}},
      {"before last", sorted, {0, 7}, 8, {6}},
      {"subrange all greater", sorted, {2, 3}, 1, {2}},
      {"subrange equal", sorted, {2, 3}, 3, {2, 3}},
      {"subrange all less", sorted, {2, 3}, 6, {5}},
      {"empty subrange", sorted, {4, 0}, 5, {4}},
      {"all equal", {2, 2, 2, 2}, {0, 4}, 2, {0, 1, 2, 3}},
  };
  // Null callbacks are used, so tokens are neither retained nor compared by TensEqual. Only the
  // comparator passed to the search decides order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MutableArray array = MakeTokens(c.values, nullptr);
    const CFIndex found = CFArrayBSearchValues(array, c.range, Token(c.value), CompareTokens, nullptr);
    EXPECT_TRUE(c.accepted.count(found)) << "got " << found;
  }
}

TEST(CFArray, SortIsStableAndLimitedToTheRange) {
  // Tokens are key * 100 + sequence; the comparator looks at the key only.
  std::vector<uintptr_t> tokens;
  // The key is (i * 7) % 5 and the sequence is i, which stays below 100 so it never reaches the
  // key's digits. For example, i = 3 gives key 21 % 5 = 1 and token 103. Within a key, sequences
  // rise with the index, so a stable sort must keep them rising.
  for (uintptr_t i = 0; i < 60; ++i) tokens.push_back(((i * 7) % 5) * 100 + i);
  MutableArray array = MakeTokens(tokens, nullptr);
  // The context counts calls. Dividing by 100 strips the sequence, so tokens with equal keys
  // compare as equal and only stability keeps their order.
  const auto byKey = [](const void* a, const void* b, void* context) -> CFComparisonResult {
    ++*static_cast<int*>(context);
    return CompareTokens(Token(TokenValue(a) / 100), Token(TokenValue(b) / 100), nullptr);
  };
  int calls = 0;
  CFArraySortValues(array, CFRangeMake(5, 50), byKey, &calls);
  EXPECT_GT(calls, 0);
  const std::vector<uintptr_t> sorted = Tokens(array);
  // Indices 0 to 4 and 55 to 59 lie outside the range {5, 50} and must be untouched.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(sorted[i], tokens[i]);
  for (size_t i = 55; i < 60; ++i) EXPECT_EQ(sorted[i], tokens[i]);
  // Each adjacent pair inside the sorted range must have a rising key, or an equal key with a
  // rising sequence.
  for (size_t i = 6; i < 55; ++i) {
    const bool ordered = sorted[i - 1] / 100 < sorted[i] / 100 ||
                         (sorted[i - 1] / 100 == sorted[i] / 100 && sorted[i - 1] % 100 < sorted[i] % 100);
    EXPECT_TRUE(ordered) << "at " << i << ": " << sorted[i - 1] << " then " << sorted[i];
  }
  // Equal multisets show that the sort only permuted the range and neither lost nor duplicated a
  // token.
  std::multiset<uintptr_t> before(tokens.begin() + 5, tokens.begin() + 55);
  std::multiset<uintptr_t> after(sorted.begin() + 5, sorted.begin() + 55);
  EXPECT_EQ(before, after);
}

TEST(CFArray, EditsFollowTheirRanges) {
  struct Case {
    const char* name;
    std::vector<uintptr_t> initial;
    CFRange range;
    std::vector<uintptr_t> replacement;
    std::vector<uintptr_t> expected;
  };
  // A range that runs past the count or starts at a negative location leaves the array unchanged
  // instead of being clipped.
  const Case cases[] = {
      {"replace middle", {1, 2, 3, 4}, {1, 2}, {7}, {1, 7, 4}},
      {"insert at start", {1, 2}, {0, 0}, {8, 9}, {8, 9, 1, 2}},
      {"append at end", {1, 2}, {2, 0}, {3}, {1, 2, 3}},
      {"delete all", {1, 2, 3}, {0, 3}, {}, {}},
      {"range past the end is ignored", {1, 2}, {1, 5}, {9}, {1, 2}},
      {"negative location is ignored", {1, 2}, {-1, 1}, {9}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MutableArray array = MakeTokens(c.initial, nullptr);
    std::vector<const void*> values;
    for (uintptr_t token : c.replacement) values.push_back(Token(token));
    CFArrayReplaceValues(array, c.range, values.data(), static_cast<CFIndex>(values.size()));
    EXPECT_EQ(Tokens(array), c.expected);
  }
  // Trace: {1,2,3}. Setting index 3 appends 4. Setting index 9 is dropped. Exchanging 0 and 3
  // gives {4,2,3,1}. Inserting at the count (4) appends 6. Inserting at 9 is dropped. Appending
  // the self-range {1,2} adds 2 and 3.
  MutableArray array = MakeTokens({1, 2, 3}, nullptr);
  CFArraySetValueAtIndex(array, 3, Token(4));  // one past the end appends
  CFArraySetValueAtIndex(array, 9, Token(5));  // further is ignored
  CFArrayExchangeValuesAtIndices(array, 0, 3);
  CFArrayInsertValueAtIndex(array, 4, Token(6));
  CFArrayInsertValueAtIndex(array, 9, Token(7));
  CFArrayAppendArray(array, array, CFRangeMake(1, 2));
  EXPECT_EQ(Tokens(array), (std::vector<uintptr_t>{4, 2, 3, 1, 6, 2, 3}));
  // Index 7 equals the count and -1 is negative; both read as null instead of failing.
  EXPECT_EQ(CFArrayGetValueAtIndex(array, 7), nullptr);
  EXPECT_EQ(CFArrayGetValueAtIndex(array, -1), nullptr);
  const void* window[2] = {};
  CFArrayGetValues(array, CFRangeMake(3, 2), window);
  EXPECT_EQ(TokenValue(window[0]), 1u);
  EXPECT_EQ(TokenValue(window[1]), 6u);
  std::vector<uintptr_t> applied;
  // A captureless lambda converts to the applier function pointer. The result vector travels
  // through the context argument.
  CFArrayApplyFunction(
      array, CFRangeMake(2, 3),
      [](const void* value, void* context) { static_cast<std::vector<uintptr_t>*>(context)->push_back(TokenValue(value)); },
      &applied);
  EXPECT_EQ(applied, (std::vector<uintptr_t>{3, 1, 6}));
}

// Mutating calls made on an immutable array through a const_cast change nothing and take no
// retains, so the count stays at the 2 from creation.
TEST_F(CFArrayCounting, ImmutableArraysIgnoreMutationAndCopiesKeepCallbacks) {
  const void* values[] = {Token(10), Token(20)};
  auto immutable = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, values, 2, &kCountingCallBacks));
  auto asMutable = const_cast<CFMutableArrayRef>(immutable.get());
  CFArrayAppendValue(asMutable, Token(30));
  CFArraySetValueAtIndex(asMutable, 0, Token(40));
  CFArrayRemoveValueAtIndex(asMutable, 1);
  CFArraySortValues(asMutable, CFRangeMake(0, 2), CompareTokens, nullptr);
  CFArrayRemoveAllValues(asMutable);
  EXPECT_EQ(Tokens(immutable), (std::vector<uintptr_t>{10, 20}));
  EXPECT_EQ(gCounters.retains, 2);

  auto mutableCopy = MutableArray::Adopt(CFArrayCreateMutableCopy(nullptr, 0, immutable));
  EXPECT_EQ(gCounters.retains, 4);
  CFArrayAppendValue(mutableCopy, Token(31));
  EXPECT_EQ(gCounters.retains, 5);
  // The copy compares with the counting equal: 31 matches 30.
  EXPECT_EQ(CFArrayGetFirstIndexOfValue(mutableCopy, CFRangeMake(0, 3), Token(30)), 2);
  // Copying a mutable array gives an immutable one, so the later append is ignored and the count
  // stays 3.
  auto copy = CFRef<CFArrayRef>::Adopt(CFArrayCreateCopy(nullptr, mutableCopy));
  CFArrayAppendValue(const_cast<CFMutableArrayRef>(copy.get()), Token(50));
  EXPECT_EQ(CFArrayGetCount(copy), 3);
}

// Arrays compare equal by element and in order, and equal arrays hash alike. Swapping or removing
// an element breaks equality. Two empty arrays are equal whatever their callbacks or mutability.
TEST(CFArray, EqualityIsElementWise) {
  auto a = MutableArray::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  auto b = MutableArray::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  for (const char* text : {"one", "two"}) {
    auto first = CFRef<CFStringRef>::Adopt(NewString(text));
    auto second = CFRef<CFStringRef>::Adopt(NewString(text));
    CFArrayAppendValue(a, first);
    CFArrayAppendValue(b, second);
  }
  EXPECT_TRUE(CFEqual(a, b));
  EXPECT_EQ(CFHash(a), CFHash(b));
  CFArrayExchangeValuesAtIndices(b, 0, 1);
  EXPECT_FALSE(CFEqual(a, b));
  CFArrayRemoveValueAtIndex(b, 0);
  EXPECT_FALSE(CFEqual(a, b));
  auto empty = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
  auto otherEmpty = MutableArray::Adopt(CFArrayCreateMutable(nullptr, 0, nullptr));
  EXPECT_TRUE(CFEqual(empty, otherEmpty));
  EXPECT_EQ(CFGetTypeID(empty), CFArrayGetTypeID());
}

// The description must name the elements in order and span more than one line. The 512-byte buffer
// leaves room for the text of both elements.
TEST(CFArray, DescriptionListsTheElements) {
  const void* values[] = {CFSTR("alpha"), CFSTR("beta")};
  auto array = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks));
  auto description = CFRef<CFStringRef>::Adopt(CFCopyDescription(array));
  char text[512] = {};
  ASSERT_TRUE(CFStringGetCString(description, text, sizeof text, kCFStringEncodingUTF8));
  const std::string shown = text;
  EXPECT_NE(shown.find("alpha"), std::string::npos) << shown;
  EXPECT_LT(shown.find("alpha"), shown.find("beta")) << shown;
  EXPECT_NE(shown.find('\n'), std::string::npos) << shown;
}
