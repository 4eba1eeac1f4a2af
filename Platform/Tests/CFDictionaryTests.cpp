/*
 * Tests CoreFoundation dictionaries for callback balance and add, set, replace and remove
 * semantics. It also covers key copying, pointer-keyed use, enumeration order, agreement with
 * std::map, equality, immutability and descriptions. Token and TokenValue turn small integers into
 * key and value pointers and back. Pairs lists a dictionary's contents through them in the order
 * CFDictionaryGetKeysAndValues returns. The counting callback tables feed the gCounters totals of
 * the CountingTest fixture, so tests can check exact retain and release numbers.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CFTestCallBacks.h"

using namespace cftest;

namespace cf_dictionary_tests {
namespace {

// Both tables route retain and release through the counting callbacks and compare with TensEqual.
// The tests expect keys such as 10 and 11, or values such as 21 and 25, to count as equal under
// it.
const CFDictionaryKeyCallBacks kCountingKeys = {0, CountingRetain, CountingRelease, DescribeToken, TensEqual, TensHash};
const CFDictionaryValueCallBacks kCountingValues = {0, CountingRetain, CountingRelease, DescribeToken, TensEqual};
// All-null callbacks make keys compare and hash by pointer, with nothing retained.
const CFDictionaryKeyCallBacks kPlainKeys = {0, nullptr, nullptr, nullptr, nullptr, nullptr};

using MutableDict = CFRef<CFMutableDictionaryRef>;

MutableDict MakeTyped() {
  return MutableDict::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

std::vector<std::pair<uintptr_t, uintptr_t>> Pairs(CFDictionaryRef dict) {
  const CFIndex count = CFDictionaryGetCount(dict);
  std::vector<const void*> keys(static_cast<size_t>(count));
  std::vector<const void*> values(static_cast<size_t>(count));
  // Tests compare Pairs as an ordered list, so they also check the order in which entries come
  // back.
  CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
  std::vector<std::pair<uintptr_t, uintptr_t>> pairs;
  for (size_t i = 0; i < keys.size(); ++i) pairs.emplace_back(TokenValue(keys[i]), TokenValue(values[i]));
  return pairs;
}

std::string Text(CFStringRef str) {
  char buffer[1024] = {};
  if (str == nullptr || !CFStringGetCString(str, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "<none>";
  return buffer;
}

class CFDictionaryCounting : public CountingTest {};

}  // namespace

TEST_F(CFDictionaryCounting, AddSetReplaceRemoveBalanceTheCallbacks) {
  {
    auto dict = MutableDict::Adopt(CFDictionaryCreateMutable(nullptr, 0, &kCountingKeys, &kCountingValues));
    // Adding a new pair retains the key and the value once each, giving 2.
    CFDictionaryAddValue(dict, Token(10), Token(100));
    EXPECT_EQ(gCounters.retains, 2);
    CFDictionaryAddValue(dict, Token(11), Token(200));  // 11 equals 10: ignored
    EXPECT_EQ(gCounters.retains, 2);
    CFDictionarySetValue(dict, Token(12), Token(300));  // replaces the value, keeps the key
    // Setting an existing key retains the new value and releases the old one, so retains become 3
    // and releases 1.
    EXPECT_EQ(gCounters.retains, 3);
    EXPECT_EQ(gCounters.releases, 1);
    CFDictionaryReplaceValue(dict, Token(20), Token(400));  // absent: ignored
    // Token 13 matches key 10, so its value becomes 500: retains reach 4 and releases 2.
    CFDictionaryReplaceValue(dict, Token(13), Token(500));
    EXPECT_EQ(Pairs(dict), (std::vector<std::pair<uintptr_t, uintptr_t>>{{10, 500}}));
    CFDictionarySetValue(dict, Token(20), Token(600));
    CFDictionarySetValue(dict, Token(30), Token(700));
    // Two new pairs add four retains: 4 + 4 = 8.
    EXPECT_EQ(gCounters.retains, 8);
    auto copy = CFRef<CFDictionaryRef>::Adopt(CFDictionaryCreateCopy(nullptr, dict));
    // Copying three pairs retains each key and value once more: 8 + 6 = 14.
    EXPECT_EQ(gCounters.retains, 14);
    CFDictionaryRemoveValue(dict, Token(21));
    // Token 21 finds key 20 and releases its key and value: 2 + 2 = 4. Token 40 matches nothing
    // and releases none.
    EXPECT_EQ(gCounters.releases, 4);
    CFDictionaryRemoveValue(dict, Token(40));
    EXPECT_EQ(gCounters.releases, 4);
    CFDictionaryRemoveAllValues(dict);
    // Clearing the two remaining pairs releases four more, 8 in all. The copy's six are released
    // when it leaves the block, balancing the 14 retains.
    EXPECT_EQ(gCounters.releases, 8);
    EXPECT_EQ(Pairs(copy), (std::vector<std::pair<uintptr_t, uintptr_t>>{{10, 500}, {20, 600}, {30, 700}}));
    // The copy kept the counting callbacks: 31 finds 30.
    EXPECT_EQ(TokenValue(CFDictionaryGetValue(copy, Token(31))), 700u);
  }
  EXPECT_EQ(gCounters.retains, gCounters.releases);
  EXPECT_GT(gCounters.hashes, 0);
}

TEST_F(CFDictionaryCounting, IdentityIsTestedBeforeTheEqualCallback) {
  auto dict = MutableDict::Adopt(CFDictionaryCreateMutable(nullptr, 0, &kCountingKeys, &kCountingValues));
  for (uintptr_t key : {10, 20, 30}) CFDictionarySetValue(dict, Token(key), Token(key + 1));
  // Looking a key up by itself must not reach TensEqual with identical pointers.
  for (uintptr_t key : {10, 20, 30}) EXPECT_EQ(TokenValue(CFDictionaryGetValue(dict, Token(key))), key + 1);
  // Values 11, 21 and 31 are stored, so 21 is found and 25 counts once through the tens match. Key
  // 35 matches 30, while 45 matches nothing.
  EXPECT_TRUE(CFDictionaryContainsValue(dict, Token(21)));
  EXPECT_EQ(CFDictionaryGetCountOfValue(dict, Token(25)), 1);
  EXPECT_EQ(CFDictionaryGetCountOfKey(dict, Token(35)), 1);
  EXPECT_EQ(CFDictionaryGetCountOfKey(dict, Token(45)), 0);
  EXPECT_TRUE(CFEqual(dict, dict));
}

TEST(CFDictionary, AddSetAndReplaceSemantics) {
  enum Op { kAdd, kSet, kReplace, kRemove };
  struct Step {
    Op op;
    const char* key;
    const char* value;
    const char* expected;  // the key's value afterwards, nullptr when absent
    CFIndex count;
  };
  // Steps run in order on one dictionary. Replacing an absent key and adding a present one do
  // nothing, and set either overwrites or inserts. A second remove of the same key is a no-op that
  // leaves the count at 1.
  const Step steps[] = {
      {kReplace, "a", "1", nullptr, 0}, {kAdd, "a", "1", "1", 1},     {kAdd, "a", "2", "1", 1},
      {kSet, "a", "3", "3", 1},         {kReplace, "a", "4", "4", 1}, {kSet, "b", "5", "5", 2},
      {kRemove, "a", nullptr, nullptr, 1}, {kRemove, "a", nullptr, nullptr, 1}, {kAdd, "a", "6", "6", 2},
  };
  MutableDict dict = MakeTyped();
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << step.op << " " << step.key);
    auto key = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, step.key, kCFStringEncodingUTF8));
    auto value = CFRef<CFStringRef>::Adopt(
        step.value ? CFStringCreateWithCString(nullptr, step.value, kCFStringEncodingUTF8) : nullptr);
    switch (step.op) {
      case kAdd: CFDictionaryAddValue(dict, key, value); break;
      case kSet: CFDictionarySetValue(dict, key, value); break;
      case kReplace: CFDictionaryReplaceValue(dict, key, value); break;
      case kRemove: CFDictionaryRemoveValue(dict, key); break;
    }
    const void* found = nullptr;
    // Presence and the count are checked after every step, and the stored text only when a value
    // is expected.
    EXPECT_EQ(CFDictionaryGetValueIfPresent(dict, key.get(), &found) != 0,
              step.expected != nullptr);
    if (step.expected) {
      EXPECT_EQ(Text(static_cast<CFStringRef>(found)), step.expected);
    }
    EXPECT_EQ(CFDictionaryGetCount(dict), step.count);
  }
}

TEST(CFDictionary, CopyStringKeysAreUnaffectedByLaterMutation) {
  auto dict = MutableDict::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  auto key = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutableCopy(nullptr, 0, CFSTR("name")));
  CFDictionarySetValue(dict, key, kCFBooleanTrue);
  // The copying key callbacks store their own copy, so the caller's string is not retained and
  // stays at one reference.
  EXPECT_EQ(CFGetRetainCount(key), 1);
  CFStringAppend(key, CFSTR("-changed"));
  // After the caller's string changes, only the original text still finds the entry.
  EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("name")), kCFBooleanTrue);
  EXPECT_EQ(CFDictionaryGetValue(dict, key), nullptr);
  const void* storedKey = nullptr;
  CFDictionaryGetKeysAndValues(dict, &storedKey, nullptr);
  EXPECT_NE(storedKey, key.get());
  EXPECT_EQ(Text(static_cast<CFStringRef>(storedKey)), "name");

  // The type key callbacks retain the very object instead.
  MutableDict typed = MakeTyped();
  CFDictionarySetValue(typed, key, kCFBooleanFalse);
  // This dictionary holds a second reference to the same mutable string, so later changes to it
  // would also change the stored key.
  EXPECT_EQ(CFGetRetainCount(key), 2);
  CFDictionaryGetKeysAndValues(typed, &storedKey, nullptr);
  EXPECT_EQ(storedKey, key.get());
}

TEST(CFDictionary, NullCallbacksUsePointersAndRetainNothing) {
  auto a = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "k", kCFStringEncodingUTF8));
  auto b = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "k", kCFStringEncodingUTF8));
  // A null key table and an all-null table are expected to behave alike.
  for (const CFDictionaryKeyCallBacks* keys : {static_cast<const CFDictionaryKeyCallBacks*>(nullptr), &kPlainKeys}) {
    auto dict = MutableDict::Adopt(CFDictionaryCreateMutable(nullptr, 0, keys, nullptr));
    CFDictionarySetValue(dict, a, b);
    EXPECT_EQ(CFGetRetainCount(a), 1);
    EXPECT_EQ(CFGetRetainCount(b), 1);
    EXPECT_EQ(CFDictionaryGetValue(dict, a), b.get());
    // a and b hold equal text but are different objects, so under pointer comparison b is not a
    // key.
    EXPECT_FALSE(CFDictionaryContainsKey(dict, b));
    // Values may be NULL with plain callbacks; GetValueIfPresent tells them from absence.
    CFDictionarySetValue(dict, Token(7), nullptr);
    // The output starts non-null so the test can see GetValueIfPresent overwrite it with the
    // stored null.
    const void* value = Token(1);
    EXPECT_TRUE(CFDictionaryGetValueIfPresent(dict, Token(7), &value));
    EXPECT_EQ(value, nullptr);
  }
}

TEST(CFDictionary, EnumerationFollowsInsertionOrder) {
  auto dict = MutableDict::Adopt(CFDictionaryCreateMutable(nullptr, 0, &kPlainKeys, nullptr));
  std::vector<std::pair<uintptr_t, uintptr_t>> expected;
  // Keys are multiples of 8, from 8 to 320. The removal loop drops every third one starting with
  // 8: 8, 32, 56 and so on up to 320, fourteen in all.
  for (uintptr_t key = 1; key <= 40; ++key) CFDictionarySetValue(dict, Token(key * 8), Token(key));
  for (uintptr_t key = 1; key <= 40; key += 3) CFDictionaryRemoveValue(dict, Token(key * 8));
  CFDictionarySetValue(dict, Token(8), Token(99));       // re-added: goes last
  CFDictionarySetValue(dict, Token(16), Token(98));      // replaced: keeps its place
  // Expected keeps the survivors in insertion order, with 16 now holding 98, and then appends the
  // re-added 8.
  for (uintptr_t key = 1; key <= 40; ++key)
    if ((key - 1) % 3 != 0) expected.emplace_back(key * 8, key == 2 ? 98 : key);
  expected.emplace_back(8, 99);
  EXPECT_EQ(Pairs(dict), expected);

  std::vector<std::pair<uintptr_t, uintptr_t>> applied;
  // The apply callback must visit pairs in the same order as GetKeysAndValues. The lambda has no
  // captures, so it converts to the plain function pointer the call takes.
  CFDictionaryApplyFunction(
      dict,
      [](const void* key, const void* value, void* context) {
        static_cast<std::vector<std::pair<uintptr_t, uintptr_t>>*>(context)->emplace_back(TokenValue(key),
                                                                                          TokenValue(value));
      },
      &applied);
  EXPECT_EQ(applied, expected);
}

TEST(CFDictionary, AgreesWithAMapUnderManyEdits) {
  auto dict = MutableDict::Adopt(CFDictionaryCreateMutable(nullptr, 0, &kPlainKeys, nullptr));
  std::map<uintptr_t, uintptr_t> model;
  uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    // A fixed linear congruential generator makes the edit sequence repeatable. Keys fall between
    // 1 and 500, and about one step in three removes.
    state = state * 1103515245u + 12345u;
    const uintptr_t key = (state >> 8) % 500 + 1;
    // Values are i + 1, so none is zero and 0 below can mean absent.
    const uintptr_t value = i + 1;
    if ((state >> 4) % 3 == 0) {
      CFDictionaryRemoveValue(dict, Token(key));
      model.erase(key);
    } else {
      CFDictionarySetValue(dict, Token(key), Token(value));
      model[key] = value;
    }
  }
  ASSERT_EQ(CFDictionaryGetCount(dict), static_cast<CFIndex>(model.size()));
  // Keys 0 and 501 are never inserted, so they check lookups that must miss.
  for (uintptr_t key = 0; key <= 501; ++key) {
    const auto found = model.find(key);
    EXPECT_EQ(TokenValue(CFDictionaryGetValue(dict, Token(key))), found == model.end() ? 0 : found->second);
  }
}

TEST(CFDictionary, EqualityComparesKeysAndValues) {
  MutableDict a = MakeTyped();
  MutableDict b = MakeTyped();
  int oneInt = 1;
  auto one = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberIntType, &oneInt));
  CFDictionarySetValue(a, CFSTR("x"), one);
  CFDictionarySetValue(a, CFSTR("y"), CFSTR("why"));
  auto why = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "why", kCFStringEncodingUTF8));
  double oneReal = 1.0;
  // An int 1 and a double 1.0 are expected to compare equal as values. Insertion order also
  // differs between a and b, yet the dictionaries must be equal and hash alike.
  auto oneAgain = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberDoubleType, &oneReal));
  CFDictionarySetValue(b, CFSTR("y"), why);
  CFDictionarySetValue(b, CFSTR("x"), oneAgain);
  EXPECT_TRUE(CFEqual(a, b));
  EXPECT_EQ(CFHash(a), CFHash(b));
  CFDictionarySetValue(b, CFSTR("x"), CFSTR("other"));
  EXPECT_FALSE(CFEqual(a, b));
  CFDictionaryRemoveValue(b, CFSTR("x"));
  CFDictionarySetValue(b, CFSTR("z"), one);
  EXPECT_FALSE(CFEqual(a, b));
  EXPECT_EQ(CFGetTypeID(a), CFDictionaryGetTypeID());
}

TEST(CFDictionary, ImmutableDictionariesIgnoreMutation) {
  const void* keys[] = {CFSTR("k"), CFSTR("k"), CFSTR("j")};
  const void* values[] = {CFSTR("first"), CFSTR("last"), CFSTR("jay")};
  // The key k appears twice; the count of 2 and the value last show that the later pair wins.
  auto dict = CFRef<CFDictionaryRef>::Adopt(
      CFDictionaryCreate(nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  EXPECT_EQ(CFDictionaryGetCount(dict), 2);
  EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("k")), CFSTR("last"));
  // Mutating calls on the immutable dictionary through a const_cast must leave its two pairs in
  // place, while a mutable copy accepts the new key.
  auto asMutable = const_cast<CFMutableDictionaryRef>(dict.get());
  CFDictionarySetValue(asMutable, CFSTR("n"), CFSTR("new"));
  CFDictionaryRemoveValue(asMutable, CFSTR("k"));
  CFDictionaryRemoveAllValues(asMutable);
  EXPECT_EQ(CFDictionaryGetCount(dict), 2);
  auto mutableCopy = MutableDict::Adopt(CFDictionaryCreateMutableCopy(nullptr, 0, dict));
  CFDictionarySetValue(mutableCopy, CFSTR("n"), CFSTR("new"));
  EXPECT_EQ(CFDictionaryGetCount(mutableCopy), 3);
  EXPECT_EQ(CFDictionaryGetCount(dict), 2);
}

TEST(CFDictionary, DescriptionShowsKeysAndValues) {
  MutableDict dict = MakeTyped();
  CFDictionarySetValue(dict, CFSTR("colour"), CFSTR("blue"));
  MutableDict inner = MakeTyped();
  CFDictionarySetValue(inner, CFSTR("depth"), CFSTR("two"));
  CFDictionarySetValue(dict, CFSTR("nested"), inner);
  auto description = CFRef<CFStringRef>::Adopt(CFCopyDescription(dict));
  const std::string shown = Text(description);
  // The newline check expects a multi-line layout, and the inner dictionary's pair must appear
  // inside the outer description.
  for (const char* part : {"colour", "blue", "nested", "depth", "two", "\n"})
    EXPECT_NE(shown.find(part), std::string::npos) << part << " in " << shown;
}
}  // namespace cf_dictionary_tests
