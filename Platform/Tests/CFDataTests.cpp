/*
 * Checks the CoreFoundation data object through its public calls. Creation either copies or
 * borrows the caller's bytes, mutable edits follow CFRange rules, and length changes zero-fill.
 * Immutable objects ignore mutation, and equality and hashing depend only on content. MakeMutable
 * builds a growable object from a std::string, and Bytes reads any data object back at its exact
 * length, so embedded zero bytes still compare. Each object is held through CFRef::Adopt and
 * released when its wrapper leaves scope.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using MutableData = CFRef<CFMutableDataRef>;

// Uses the explicit length rather than stopping at a zero byte, so data such as 1,2,3,0,5 keeps
// all five bytes.
std::string Bytes(CFDataRef data) {
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}

MutableData MakeMutable(const std::string& bytes) {
  // Capacity 0 asks for a buffer with no fixed limit, which the growing edits below rely on.
  auto data = MutableData::Adopt(CFDataCreateMutable(nullptr, 0));
  CFDataAppendBytes(data, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
  return data;
}

}  // namespace

TEST(CFData, CreateCopiesTheBytes) {
  UInt8 bytes[] = {1, 2, 3, 0, 5};
  auto data = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, bytes, 5));
  // Changing the source after creation checks that the object holds its own copy: the expected
  // first byte stays 1.
  bytes[0] = 9;
  EXPECT_EQ(CFDataGetLength(data), 5);
  EXPECT_EQ(Bytes(data), std::string("\x01\x02\x03\x00\x05", 5));
  EXPECT_EQ(CFGetTypeID(data), CFDataGetTypeID());
  // A null pointer is accepted only with length 0, and the empty object still hands out a non-null
  // byte pointer. With length 3 or a negative length, creation fails and returns null.
  auto empty = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, nullptr, 0));
  ASSERT_TRUE(empty);
  EXPECT_EQ(CFDataGetLength(empty), 0);
  EXPECT_NE(CFDataGetBytePtr(empty), nullptr);
  EXPECT_EQ(CFDataCreate(nullptr, nullptr, 3), nullptr);
  EXPECT_EQ(CFDataCreate(nullptr, bytes, -1), nullptr);
}

TEST(CFData, EditsFollowTheirRanges) {
  struct Case {
    const char* name;
    std::string initial;
    CFRange range;
    std::string replacement;
    std::string expected;
  };
  // Each case applies one CFDataReplaceBytes call. A zero-length range inserts and an empty
  // replacement deletes. A range that is negative or reaches past the current length leaves the
  // bytes untouched.
  const Case cases[] = {
      {"replace middle", "abcdef", {1, 3}, "XY", "aXYef"},
      {"insert at start", "abc", {0, 0}, "12", "12abc"},
      {"append at end", "abc", {3, 0}, "d", "abcd"},
      {"delete", "abcdef", {2, 2}, "", "abef"},
      {"grow in place", "ab", {1, 1}, "xyz", "axyz"},
      {"range past the end is ignored", "abc", {2, 5}, "Z", "abc"},
      {"negative range is ignored", "abc", {-1, 1}, "Z", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MutableData data = MakeMutable(c.initial);
    CFDataReplaceBytes(data, c.range, reinterpret_cast<const UInt8*>(c.replacement.data()),
                       static_cast<CFIndex>(c.replacement.size()));
    EXPECT_EQ(Bytes(data), c.expected);
  }
  MutableData data = MakeMutable("0123456789");
  // Deleting the first four bytes leaves 456789. Replacing its first byte with the three bytes at
  // offset 3 (789) then gives 789 followed by 56789.
  CFDataDeleteBytes(data, CFRangeMake(0, 4));
  // The new bytes may come from the data itself.
  CFDataReplaceBytes(data, CFRangeMake(0, 1), CFDataGetBytePtr(data) + 3, 3);
  EXPECT_EQ(Bytes(data), "78956789");
  UInt8 window[3] = {};
  CFDataGetBytes(data, CFRangeMake(2, 3), window);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(window), 3), "956");
}

TEST(CFData, SetLengthZeroFillsAndTruncates) {
  MutableData data = MakeMutable("abc");
  // Growing from 3 to 6 pads with zero bytes, and shrinking to 2 drops the tail.
  CFDataSetLength(data, 6);
  EXPECT_EQ(Bytes(data), std::string("abc\0\0\0", 6));
  CFDataSetLength(data, 2);
  EXPECT_EQ(Bytes(data), "ab");
  // Bytes beyond the new length must not reappear when it grows again.
  CFDataSetLength(data, 4);
  EXPECT_EQ(Bytes(data), std::string("ab\0\0", 4));
  CFDataIncreaseLength(data, 2);
  EXPECT_EQ(Bytes(data), std::string("ab\0\0\0\0", 6));
  CFDataGetMutableBytePtr(data)[5] = 'z';
  EXPECT_EQ(Bytes(data)[5], 'z');
  // A negative length is ignored, so the length stays at 6.
  CFDataSetLength(data, -1);
  EXPECT_EQ(CFDataGetLength(data), 6);
}

TEST(CFData, ImmutableDataIgnoresMutation) {
  auto data = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("abc"), 3));
  // Casting away const reaches the mutating calls on an immutable object. Each of them must leave
  // the bytes and length unchanged, and no writable pointer is handed out.
  auto asMutable = const_cast<CFMutableDataRef>(data.get());
  CFDataAppendBytes(asMutable, reinterpret_cast<const UInt8*>("d"), 1);
  CFDataSetLength(asMutable, 10);
  CFDataDeleteBytes(asMutable, CFRangeMake(0, 1));
  EXPECT_EQ(CFDataGetMutableBytePtr(asMutable), nullptr);
  EXPECT_EQ(Bytes(data), "abc");
}

TEST(CFData, NoCopyDataRefersToTheCallerBytes) {
  // With the null deallocator the bytes stay the caller's: a stack buffer is fine.
  UInt8 buffer[4] = {'r', 'a', 'w', '!'};
  auto borrowed = CFRef<CFDataRef>::Adopt(CFDataCreateWithBytesNoCopy(nullptr, buffer, 4, kCFAllocatorNull));
  EXPECT_EQ(CFDataGetBytePtr(borrowed), buffer);
  buffer[3] = '?';
  EXPECT_EQ(Bytes(borrowed), "raw?");
  // Copies made from borrowed bytes get their own storage, so the copy's pointer differs from
  // buffer while the copy still compares equal.
  auto copy = CFRef<CFDataRef>::Adopt(CFDataCreateCopy(nullptr, borrowed));
  auto mutableCopy = MutableData::Adopt(CFDataCreateMutableCopy(nullptr, 0, borrowed));
  EXPECT_NE(CFDataGetBytePtr(copy), buffer);
  EXPECT_TRUE(CFEqual(copy, borrowed));
  CFDataAppendBytes(mutableCopy, buffer, 1);
  EXPECT_EQ(Bytes(mutableCopy), "raw?r");
  // Releasing the borrowing object leaves the caller's buffer as it was.
  borrowed.reset();
  EXPECT_EQ(buffer[0], 'r');

  // Any other deallocator frees the bytes on release (LeakSanitizer checks).
  for (CFAllocatorRef deallocator : {static_cast<CFAllocatorRef>(nullptr), kCFAllocatorDefault, kCFAllocatorMalloc}) {
    auto* owned = static_cast<UInt8*>(std::malloc(8));
    std::memcpy(owned, "mallocd!", 8);
    // Each pass adopts a fresh malloc'd block, and the wrapper's release at the end of the pass is
    // what must free it.
    auto adopted = CFRef<CFDataRef>::Adopt(CFDataCreateWithBytesNoCopy(nullptr, owned, 8, deallocator));
    EXPECT_EQ(CFDataGetBytePtr(adopted), owned);
    EXPECT_EQ(Bytes(adopted), "mallocd!");
  }
}

TEST(CFData, EqualityAndHashFollowTheBytes) {
  auto a = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("same"), 4));
  MutableData b = MakeMutable("same");
  EXPECT_TRUE(CFEqual(a, b));
  EXPECT_EQ(CFHash(a), CFHash(b));
  // Appending one zero byte changes the length, so the objects differ. Cutting back to 4 and
  // changing the first byte then makes them differ by content alone.
  CFDataAppendBytes(b, reinterpret_cast<const UInt8*>("\0"), 1);
  EXPECT_FALSE(CFEqual(a, b));
  CFDataSetLength(b, 4);
  CFDataGetMutableBytePtr(b)[0] = 'S';
  EXPECT_FALSE(CFEqual(a, b));
  auto description = CFRef<CFStringRef>::Adopt(CFCopyDescription(a));
  EXPECT_GT(CFStringGetLength(description), 0);
}
