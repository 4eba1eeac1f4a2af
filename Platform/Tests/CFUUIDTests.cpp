/*
 * Tests check how CFUUID values are created, turned into text, parsed and round-tripped through
 * their 16 bytes. Each created object is handed to a CFRef through Adopt. Two local helpers turn a
 * UUID into a std::string, so the assertions compare plain text.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <set>
#include <string>

namespace cfuuid_tests {
namespace {

// The CFString is copied through a 128-byte UTF-8 buffer. A null string or a failed conversion
// gives "", so callers compare against an empty string instead of handling null.
std::string Text(CFStringRef str) {
  char buffer[128];
  return str != nullptr && CFStringGetCString(str, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "";
}

std::string UUIDText(CFUUIDRef uuid) {
  // The Create call returns an owned reference, and Adopt hands it to str, so the string is
  // released when the helper returns.
  CFRef<CFStringRef> str = CFRef<CFStringRef>::Adopt(CFUUIDCreateString(nullptr, uuid));
  return Text(str);
}

}  // namespace

TEST(CFUUID, CreatedIdentifiersAreRandomVersionFourInUpperCase) {
  std::set<std::string> seen;
  // Every text goes into seen, so a duplicate among the 200 UUIDs would make the final count fall
  // below 200.
  for (int i = 0; i < 200; ++i) {
    CFRef<CFUUIDRef> uuid = CFRef<CFUUIDRef>::Adopt(CFUUIDCreate(nullptr));
    ASSERT_TRUE(uuid);
    EXPECT_EQ(CFGetTypeID(uuid), CFUUIDGetTypeID());
    const std::string text = UUIDText(uuid);
    ASSERT_EQ(text.size(), 36u);
    // 36 characters are 32 hex digits plus four hyphens, at 8, 13, 18 and 23 in the 8-4-4-4-12
    // grouping.
    for (size_t at : {8, 13, 18, 23}) EXPECT_EQ(text[at], '-');
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
    // Index 14 is the first digit of the third group, the version nibble. Index 19 starts the
    // fourth group, where the variant bits 10 allow only 8, 9, A or B.
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(CFUUID, BytesAndTextRoundTrip) {
  CFRef<CFUUIDRef> fromBytes = CFRef<CFUUIDRef>::Adopt(CFUUIDCreateWithBytes(
      nullptr, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10));
  // The bytes print in their given order, in upper case, grouped 8-4-4-4-12.
  EXPECT_EQ(UUIDText(fromBytes), "01234567-89AB-CDEF-FEDC-BA9876543210");
  // Lower-case digits and enclosing braces must parse to the same value, and equal values must
  // hash equally.
  CFRef<CFUUIDRef> fromLower = CFRef<CFUUIDRef>::Adopt(
      CFUUIDCreateFromString(nullptr, CFSTR("01234567-89ab-cdef-fedc-ba9876543210")));
  CFRef<CFUUIDRef> fromBraces = CFRef<CFUUIDRef>::Adopt(
      CFUUIDCreateFromString(nullptr, CFSTR("{01234567-89AB-CDEF-FEDC-BA9876543210}")));
  EXPECT_TRUE(CFEqual(fromBytes, fromLower));
  EXPECT_TRUE(CFEqual(fromBytes, fromBraces));
  EXPECT_EQ(CFHash(fromBytes), CFHash(fromLower));
  const CFUUIDBytes bytes = CFUUIDGetUUIDBytes(fromLower);
  // The first and last bytes show that the byte struct keeps the bytes in text order.
  EXPECT_EQ(bytes.byte0, 0x01);
  EXPECT_EQ(bytes.byte15, 0x10);
  CFRef<CFUUIDRef> again = CFRef<CFUUIDRef>::Adopt(CFUUIDCreateFromUUIDBytes(nullptr, bytes));
  EXPECT_TRUE(CFEqual(again, fromBytes));
  CFRef<CFUUIDRef> other = CFRef<CFUUIDRef>::Adopt(CFUUIDCreate(nullptr));
  EXPECT_FALSE(CFEqual(other, fromBytes));
}

TEST(CFUUID, MalformedTextGivesNull) {
  // Each case breaks one rule: it is empty, one digit short, one digit long, has a misplaced
  // hyphen, a non-hex digit, an unmatched brace, or spaces instead of hyphens.
  const char* const cases[] = {"",
                               "01234567-89AB-CDEF-FEDC-BA987654321",
                               "01234567-89AB-CDEF-FEDC-BA98765432100",
                               "0123456789AB-CDEF-FEDC-BA9876543210-",
                               "01234567-89AB-CDEF-FEDC-BA987654321G",
                               "{01234567-89AB-CDEF-FEDC-BA9876543210",
                               "01234567 89AB CDEF FEDC BA9876543210"};
  for (const char* text : cases) {
    CFRef<CFStringRef> str = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
    EXPECT_EQ(CFUUIDCreateFromString(nullptr, str), nullptr) << text;
  }
  // Null input in either direction gives null rather than an object.
  EXPECT_EQ(CFUUIDCreateFromString(nullptr, nullptr), nullptr);
  EXPECT_EQ(CFUUIDCreateString(nullptr, nullptr), nullptr);
}
}  // namespace cfuuid_tests
