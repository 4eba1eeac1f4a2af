// Behaviour shared by the stream kinds that have positions (memory and file), run over both.
#include "VelmCore/VelmStream.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "OutParamTestSupport.h"
#include "TestRoot.h"

namespace velm_stream_tests {
namespace {

using Bytes = std::vector<unsigned char>;

// Chooses the backing of the stream under test: a memory stream over no initial data, or a file
// opened read-write.
enum class Kind { kMemory, kFile };

// Each TEST_P below runs once per Kind, as instantiated at the end of the file.
class VelmStreamKinds : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::kMemory) {
      fStream = VelmStreamCreateForData(nullptr);
    } else {
      // Static across every SetUp call, including the repeated calls inside the loop tests, so
      // each file stream gets its own path under the test root.
      static int serial = 0;
      const std::string path = VelmTest::TestRoot() + "/stream" + std::to_string(++serial) + ".bin";
      CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(CFURLCreateFromFileSystemRepresentation(
          nullptr, reinterpret_cast<const UInt8*>(path.c_str()), static_cast<CFIndex>(path.size()), false));
      fStream = VelmStreamCreateForFile(url, CFSTR("w+b"));
    }
    // ASSERT inside SetUp ends the current test if the stream cannot be opened, so no test body
    // runs against a closed stream.
    ASSERT_EQ(VelmStreamOpen(fStream), 0);
  }
  // Tests that loop over cases call TearDown and SetUp themselves to get a fresh empty stream per
  // case; GoogleTest still calls TearDown once at the end.
  void TearDown() override { VelmStreamRelease(fStream); }

  // Everything in the stream; the position is left at the start.
  Bytes Contents() {
    UInt64 length = 0;
    EXPECT_EQ(VelmStreamGetLength(fStream, &length), 0);
    // Sized from the stream length, so a read that stops early would leave trailing zeros and make
    // the comparison fail.
    Bytes bytes(length);
    EXPECT_EQ(VelmStreamSetPos(fStream, 0), 0);
    // An empty stream skips the read entirely, so Contents of a new stream is simply an empty
    // vector.
    if (length > 0) {
      EXPECT_EQ(VelmStreamRead(fStream, bytes.data(), static_cast<SInt64>(length), nullptr), 0);
    }
    // Rewinding afterwards lets a test read back what it just inspected, as the string and date
    // tests do.
    EXPECT_EQ(VelmStreamSetPos(fStream, 0), 0);
    return bytes;
  }
  void Put(const Bytes& bytes) {
    ASSERT_EQ(VelmStreamWrite(fStream, bytes.data(), static_cast<SInt64>(bytes.size())), 0);
    // Rewinds so the test body reads the bytes it put from the start.
    ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);
  }
  UInt64 Pos() {
    UInt64 pos = 0;
    EXPECT_EQ(VelmStreamGetPos(fStream, &pos), 0);
    return pos;
  }

  // Owned by the fixture and released in TearDown.
  __VelmStream* fStream = nullptr;
};

TEST_P(VelmStreamKinds, IntegersFollowTheByteOrderAndFloatsDoNot) {
  const struct {
    SInt32 order;
    Bytes expected;
  } cases[] = {
      {0, {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F}},
      {2, {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F}},
      {1, {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x00, 0x80, 0x3F}},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    VelmStreamSetByteOrder(fStream, c.order);
    ASSERT_EQ(VelmStreamWriteUInt32(fStream, 0x01020304u), 0);
    ASSERT_EQ(VelmStreamWriteInt16(fStream, -2), 0);
    ASSERT_EQ(VelmStreamWriteUInt64(fStream, 0x0102030405060708ull), 0);
    ASSERT_EQ(VelmStreamWriteFloat32(fStream, 1.0f), 0);
    EXPECT_EQ(Contents(), c.expected) << "order " << c.order;
  }
}

TEST_P(VelmStreamKinds, EveryTypedValueRoundTripsInBothOrders) {
  // Both orders reuse the same stream; rewinding to 0 makes the second pass overwrite the first.
  for (SInt32 order : {0, 1}) {
    VelmStreamSetByteOrder(fStream, order);
    ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);
    ASSERT_EQ(VelmStreamWriteInt16(fStream, -12345), 0);
    ASSERT_EQ(VelmStreamWriteUInt16(fStream, 54321), 0);
    ASSERT_EQ(VelmStreamWriteInt32(fStream, -123456789), 0);
    ASSERT_EQ(VelmStreamWriteUInt32(fStream, 4000000000u), 0);
    ASSERT_EQ(VelmStreamWriteInt64(fStream, -1234567890123456789ll), 0);
    ASSERT_EQ(VelmStreamWriteUInt64(fStream, 18000000000000000000ull), 0);
    ASSERT_EQ(VelmStreamWriteFloat32(fStream, -0.15625f), 0);
    // Sizes of Int16, UInt16, Int32, UInt32, Int64, UInt64 and Float32: 32 bytes in all.
    EXPECT_EQ(Pos(), 2u + 2 + 4 + 4 + 8 + 8 + 4);
    ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);
    SInt16 i16;
    UInt16 u16;
    SInt32 i32;
    UInt32 u32;
    SInt64 i64;
    UInt64 u64;
    Float32 f;
    ASSERT_EQ(VelmStreamReadInt16(fStream, &i16), 0);
    ASSERT_EQ(VelmStreamReadUInt16(fStream, &u16), 0);
    ASSERT_EQ(VelmStreamReadInt32(fStream, &i32), 0);
    ASSERT_EQ(VelmStreamReadUInt32(fStream, &u32), 0);
    ASSERT_EQ(VelmStreamReadInt64(fStream, &i64), 0);
    ASSERT_EQ(VelmStreamReadUInt64(fStream, &u64), 0);
    ASSERT_EQ(VelmStreamReadFloat32(fStream, &f), 0);
    EXPECT_EQ(i16, -12345);
    EXPECT_EQ(u16, 54321);
    EXPECT_EQ(i32, -123456789);
    EXPECT_EQ(u32, 4000000000u);
    EXPECT_EQ(i64, -1234567890123456789ll);
    EXPECT_EQ(u64, 18000000000000000000ull);
    EXPECT_EQ(f, -0.15625f);
  }
}

// A typed value cut off by the end of data is not handed out as if read.
TEST_P(VelmStreamKinds, TypedReadsAtTheEndAnswerEndOfData) {
  Put({0xAA, 0xBB});
  UInt32 value = 7;
  // Only two bytes exist, so a four-byte read answers 1007, the end-of-data code.
  EXPECT_EQ(VelmStreamReadUInt32(fStream, &value), 1007);
  UInt16 half = 0;
  ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);
  ASSERT_EQ(VelmStreamReadUInt16(fStream, &half), 0);
  // The default order is little-endian, so the first byte 0xAA is the low byte.
  EXPECT_EQ(half, 0xBBAA);
  EXPECT_EQ(VelmStreamReadUInt16(fStream, &half), 1007);
}

TEST_P(VelmStreamKinds, ReadDeliversExactlyOrAnswersEndOfData) {
  Put({1, 2, 3, 4, 5});
  unsigned char buffer[8];
  SInt64 got = -1;
  ASSERT_EQ(VelmStreamRead(fStream, buffer, 3, &got), 0);
  EXPECT_EQ(got, 3);
  got = -1;
  // From position 3 only two of the eight bytes remain, so the read fails with nothing counted.
  EXPECT_EQ(VelmStreamRead(fStream, buffer, 8, &got), 1007);
  EXPECT_EQ(got, -1);  // only written on success
  // A negative count is an argument error, 1005, not end of data.
  EXPECT_EQ(VelmStreamRead(fStream, buffer, -1, &got), 1005);
}

TEST_P(VelmStreamKinds, BlocksRoundTripAndEmptyBlocksAreEightZeros) {
  ASSERT_EQ(VelmStreamWriteBlock(fStream, nullptr), 0);
  CFRef<CFDataRef> payload = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("xyz"), 3));
  ASSERT_EQ(VelmStreamWriteBlock(fStream, payload), 0);
  // Each block is an eight-byte little-endian length followed by its bytes; a null block is just a
  // zero length.
  EXPECT_EQ(Contents(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 'x', 'y', 'z'}));

  // The payload pointer serves as a sentinel, showing whether the call writes its out-argument; it
  // is never adopted, so it is not released twice.
  CFDataRef marker = reinterpret_cast<CFDataRef>(payload.get());
  CFDataRef out = marker;
  ASSERT_EQ(VelmStreamReadBlockCopy(fStream, &out), 0);
  EXPECT_EQ(out, marker);  // untouched by the empty block
  ASSERT_EQ(VelmStreamReadBlockCopy(fStream, &out), 0);
  CFRef<CFDataRef> read = CFRef<CFDataRef>::Adopt(out);
  EXPECT_TRUE(CFEqual(read, payload));
}

// Lengths that cannot be there are refused before anything is allocated.
TEST_P(VelmStreamKinds, BlockLengthsBeyondTheDataAreCorrupt) {
  // Four is one more than the three bytes that follow, and the other two are far larger; all must
  // answer 1006 with no data handed out.
  for (UInt64 length : {UInt64{4}, UInt64{1} << 40, ~UInt64{0}}) {
    ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);
    ASSERT_EQ(VelmStreamWriteUInt64(fStream, length), 0);
    ASSERT_EQ(VelmStreamWrite(fStream, "abc", 3), 0);
    ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);
    CFDataRef out = nullptr;
    EXPECT_EQ(VelmStreamReadBlockCopy(fStream, &out), 1006) << length;
    EXPECT_EQ(out, nullptr);
  }
}

TEST_P(VelmStreamKinds, ReadDataCopyHandsOutOnlyWholeData) {
  Put({9, 8, 7});
  CFDataRef out = nullptr;
  ASSERT_EQ(VelmStreamReadDataCopy(fStream, 2, &out), 0);
  CFRef<CFDataRef> two = CFRef<CFDataRef>::Adopt(out);
  EXPECT_EQ(CFDataGetLength(two), 2);
  out = nullptr;
  // Only one byte is left after the first two, so the call answers end of data and leaves out
  // null.
  EXPECT_EQ(VelmStreamReadDataCopy(fStream, 5, &out), 1007);
  EXPECT_EQ(out, nullptr);
}

TEST_P(VelmStreamKinds, PropertyListBlocksRoundTripInBothFormats) {
  CFRef<CFMutableDictionaryRef> dict = CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(dict, CFSTR("Key"), CFSTR("Value"));
  ASSERT_EQ(VelmStreamWritePropertyList(fStream, dict, kCFPropertyListBinaryFormat_v1_0), 0);
  ASSERT_EQ(VelmStreamWritePropertyList(fStream, dict, kCFPropertyListXMLFormat_v1_0), 0);
  // A trailing marker after both lists proves that each list read consumed exactly its own block.
  ASSERT_EQ(VelmStreamWriteUInt16(fStream, 0xBEEF), 0);
  ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);
  for (int i = 0; i < 2; ++i) {
    CFPropertyListRef plist = nullptr;
    // Format argument 0 is used for both blocks, so reading accepts binary and XML alike.
    ASSERT_EQ(VelmStreamReadPropertyListCopy(fStream, 0, &plist), 0);
    CFRef<CFPropertyListRef> holder = CFRef<CFPropertyListRef>::Adopt(plist);
    EXPECT_TRUE(CFEqual(plist, dict));
  }
  UInt16 after = 0;
  ASSERT_EQ(VelmStreamReadUInt16(fStream, &after), 0);
  EXPECT_EQ(after, 0xBEEF);
}

TEST_P(VelmStreamKinds, UnparsableOrEmptyPropertyListBlocksFail) {
  ASSERT_EQ(VelmStreamWriteUInt64(fStream, 4), 0);
  ASSERT_EQ(VelmStreamWrite(fStream, "junk", 4), 0);
  ASSERT_EQ(VelmStreamWriteBlock(fStream, nullptr), 0);
  ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);
  CFPropertyListRef plist = nullptr;
  // Four bytes of junk cannot be parsed as a property list and give 1074.
  EXPECT_EQ(VelmStreamReadPropertyListCopy(fStream, 0, &plist), 1074);
  EXPECT_EQ(plist, nullptr);
  // Offset 12 is the eight-byte length plus four junk bytes, the start of the empty block, which
  // fails with the same code.
  ASSERT_EQ(VelmStreamSetPos(fStream, 12), 0);
  EXPECT_EQ(VelmStreamReadPropertyListCopy(fStream, 0, &plist), 1074);
}

TEST_P(VelmStreamKinds, UnicodeStringsCarryTheirLength) {
  // "A", e-acute, and U+1F600 as a surrogate pair: four units.
  const UniChar units[] = {0x0041, 0x00E9, 0xD83D, 0xDE00};
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCharacters(nullptr, units, 4));
  // Big-endian, so the UInt32 count of UTF-16 units and each unit appear high byte first in the
  // expected bytes.
  VelmStreamSetByteOrder(fStream, 1);
  ASSERT_EQ(VelmStreamWriteUnicodeStringWithLen(fStream, text), 0);
  ASSERT_EQ(VelmStreamWriteUnicodeStringWithLen(fStream, CFSTR("")), 0);
  // Four count bytes and eight unit bytes for the first string, then only a zero count for the
  // empty one: 16 bytes.
  EXPECT_EQ(Contents(), (Bytes{0, 0, 0, 4, 0x00, 0x41, 0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00, 0, 0, 0, 0}));
  CFStringRef out = nullptr;
  ASSERT_EQ(VelmStreamReadUnicodeStringWithLenCopy(fStream, &out), 0);
  CFRef<CFStringRef> back = CFRef<CFStringRef>::Adopt(out);
  EXPECT_TRUE(CFEqual(back, text));
  ASSERT_EQ(VelmStreamReadUnicodeStringWithLenCopy(fStream, &out), 0);
  back.reset(out);
  // An empty string reads back as a real empty string, not null.
  ASSERT_TRUE(back);
  EXPECT_EQ(CFStringGetLength(back), 0);
}

TEST_P(VelmStreamKinds, UnicodeStringLongerThanTheDataIsCorrupt) {
  ASSERT_EQ(VelmStreamWriteUInt32(fStream, 1000), 0);
  ASSERT_EQ(VelmStreamWriteUInt16(fStream, 'x'), 0);
  ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);
  CFStringRef out = CFSTR("before");
  // A count of 1000 units against a single unit of data is corrupt, 1006, and the out-argument is
  // cleared even though it held a string.
  EXPECT_EQ(VelmStreamReadUnicodeStringWithLenCopy(fStream, &out), 1006);
  EXPECT_EQ(out, nullptr);
}

TEST_P(VelmStreamKinds, TextIsWrittenAsUTF8WithoutTerminator) {
  ASSERT_EQ(VelmStreamWriteString(fStream, CFSTR("Gr\u00fc\u00dfe ")), 0);
  ASSERT_EQ(VelmStreamWriteStringParams(fStream, CFSTR("%@=%d"), CFSTR("n"), 42), 0);
  const Bytes bytes = Contents();
  // ü and ß each take two UTF-8 bytes; %@ takes the CFString and %d the integer.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Gr\xC3\xBC\xC3\x9F" "e n=42");
  // A null string is an argument error.
  EXPECT_EQ(VelmStreamWriteString(fStream, nullptr), 1005);
}

TEST_P(VelmStreamKinds, DatesRoundTripInVersionTwoForm) {
  const VelmDateComponents parts{2024, 2, 29, 23, 59, 60, 17, -3600, 1};
  __VelmDate* date = nullptr;
  ASSERT_EQ(VelmDateCreate(&parts, &date), 0);
  VelmStreamSetByteOrder(fStream, 1);
  ASSERT_EQ(VelmStreamWriteDate(fStream, date), 0);
  VelmDateRelease(date);
  const Bytes bytes = Contents();
  // A four-byte version, eight four-byte fields, then a two-byte flag: 38 bytes.
  ASSERT_EQ(bytes.size(), 4u + 8 * 4 + 2);
  // Version 2 big-endian, then the year 2024 as 0x07E8.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0, 0, 0, 2, 0, 0, 0x07, 0xE8}));
  // The final flag of 1, big-endian.
  EXPECT_EQ(Bytes(bytes.end() - 2, bytes.end()), (Bytes{0, 1}));

  __VelmDate* back = nullptr;
  ASSERT_EQ(VelmStreamReadDateCopy(fStream, &back), 0);
  VelmDateComponents got{};
  ASSERT_EQ(VelmDateGetComponents(back, &got), 0);
  VelmDateRelease(back);
  EXPECT_EQ(std::memcmp(&got, &parts, sizeof got), 0);
}

TEST_P(VelmStreamKinds, DatesOfVersionOneAndUnknownVersions) {
  // Version 1: seven Int32 values, an Int16 eighth field and the flag.
  for (SInt32 v : {1, 1997, 2, 14, 21, 30, 5, 0}) ASSERT_EQ(VelmStreamWriteInt32(fStream, v), 0);
  ASSERT_EQ(VelmStreamWriteInt16(fStream, -60), 0);
  // Written little-endian as 00 01; the read turns any non-zero flag into 1.
  ASSERT_EQ(VelmStreamWriteUInt16(fStream, 0x0100), 0);  // any non-zero flag is 1
  ASSERT_EQ(VelmStreamWriteInt32(fStream, 3), 0);           // an unknown version
  ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);

  __VelmDate* date = nullptr;
  ASSERT_EQ(VelmStreamReadDateCopy(fStream, &date), 0);
  VelmDateComponents got{};
  ASSERT_EQ(VelmDateGetComponents(date, &got), 0);
  VelmDateRelease(date);
  const VelmDateComponents want{1997, 2, 14, 21, 30, 5, 0, -60, 1};
  EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);

  // A non-null sentinel shows that failure clears the out-argument.
  date = reinterpret_cast<__VelmDate*>(1);
  // Version 3 is unknown, so the read answers 1006.
  EXPECT_EQ(VelmStreamReadDateCopy(fStream, &date), 1006);
  EXPECT_EQ(date, nullptr);
}

TEST_P(VelmStreamKinds, DatesOutOfRangeAndCutOffDates) {
  // A version-2 date with the year 1700, followed by its remaining fields and the flag.
  for (SInt32 v : {2, 1700, 1, 1, 0, 0, 0, 0, 0}) ASSERT_EQ(VelmStreamWriteInt32(fStream, v), 0);
  ASSERT_EQ(VelmStreamWriteUInt16(fStream, 0), 0);
  ASSERT_EQ(VelmStreamWriteInt32(fStream, 2), 0);
  ASSERT_EQ(VelmStreamWriteInt32(fStream, 2000), 0);  // the rest is missing
  ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);
  __VelmDate* date = nullptr;
  // The whole record is present, but the year is rejected with 1029.
  EXPECT_EQ(VelmStreamReadDateCopy(fStream, &date), 1029);
  EXPECT_EQ(date, nullptr);
  // The second date has only its version and year before the data ends, so the read fails and
  // leaves no date.
  EXPECT_NE(VelmStreamReadDateCopy(fStream, &date), 0);
  EXPECT_EQ(date, nullptr);
}

TEST_P(VelmStreamKinds, ReadLineEndsAtCarriageReturnLineFeed) {
  const struct {
    std::string input;
    std::string line;
  } cases[] = {
      {"abc\r\nrest", "abc"},
      {"abc\r\r\n", "abc\r"},
      {"a\nb\r\n", "a\nb"},
      {"\r\n", ""},
      {"abcdefgh\r\n", "abcdefgh"},
  };
  // Only CR followed by LF ends a line; a lone CR or LF stays part of the line.
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    Put(Bytes(c.input.begin(), c.input.end()));
    // The buffer starts at four bytes and must be grown by the call, so it is allocated with
    // malloc and freed here.
    size_t capacity = 4;
    char* buffer = static_cast<char*>(std::malloc(capacity));
    ASSERT_EQ(VelmStreamReadLine(fStream, &buffer, &capacity), 0) << c.line;
    EXPECT_EQ(std::string(buffer), c.line);
    if (c.line == "abcdefgh") {
      // Eight characters plus the terminator do not fit in the starting four bytes; the test
      // expects the capacity to have grown to 16.
      EXPECT_EQ(capacity, 16u);
    }
    std::free(buffer);
  }
}

TEST_P(VelmStreamKinds, ReadLineStopsAtTheEndAndAtTheLengthLimit) {
  Put(Bytes{'n', 'o', ' ', 'e', 'n', 'd'});
  size_t capacity = 8;
  char* buffer = static_cast<char*>(std::malloc(capacity));
  // Data ends without CR LF, so the line read answers end of data.
  EXPECT_EQ(VelmStreamReadLine(fStream, &buffer, &capacity), 1007);

  size_t none = 0;
  // With a zero capacity at the end of the data, the call answers 0.
  EXPECT_EQ(VelmStreamReadLine(fStream, &buffer, &none), 0);

  ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);
  // Writes more than 1 MiB of zero bytes from position 0, with no line end anywhere.
  ASSERT_EQ(VelmStreamWritePad(fStream, (1u << 20) + 10), 0);
  ASSERT_EQ(VelmStreamSetPos(fStream, 0), 0);
  // A line that long is refused as corrupt, 1006, and the buffer stays within 2 MiB, so growth
  // stops near the limit.
  EXPECT_EQ(VelmStreamReadLine(fStream, &buffer, &capacity), 1006);
  EXPECT_LE(capacity, size_t{2} << 20);
  std::free(buffer);
}

TEST_P(VelmStreamKinds, PadSkipAndPositions) {
  ASSERT_EQ(VelmStreamWrite(fStream, "ab", 2), 0);
  ASSERT_EQ(VelmStreamWritePad(fStream, 5000), 0);
  ASSERT_EQ(VelmStreamWrite(fStream, "z", 1), 0);
  UInt64 length = 0;
  ASSERT_EQ(VelmStreamGetLength2(fStream, &length), 0);
  // Two bytes, 5000 pad bytes and one more byte: 5003.
  EXPECT_EQ(length, 5003u);
  SInt64 pos = -1;
  ASSERT_EQ(VelmStreamGetPos2(fStream, &pos), 0);
  EXPECT_EQ(pos, 5003);
  ASSERT_EQ(VelmStreamSetPos2(fStream, 2), 0);
  ASSERT_EQ(VelmStreamSkip(fStream, 4000), 0);
  // Moves from 2 to 4002 and then to 5002, just before the 'z'.
  ASSERT_EQ(VelmStreamSkip2(fStream, 1000), 0);
  char c = 0;
  ASSERT_EQ(VelmStreamRead(fStream, &c, 1, nullptr), 0);
  EXPECT_EQ(c, 'z');
  // Pad bytes are zeros.
  EXPECT_TRUE(Contents()[1000] == 0);
  // A negative position is an argument error.
  EXPECT_EQ(VelmStreamSetPos2(fStream, -1), 1005);
}

TEST_P(VelmStreamKinds, SubStreamsAndDataCopyRestoreThePosition) {
  Put(Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
  ASSERT_EQ(VelmStreamSetPos(fStream, 7), 0);

  __VelmStream* sub = nullptr;
  // The sub-stream covers offsets 2 to 5, and making it leaves the parent's position at 7.
  ASSERT_EQ(VelmStreamCreateSubStream(fStream, 2, 4, &sub), 0);
  EXPECT_EQ(Pos(), 7u);
  char piece[4];
  ASSERT_EQ(VelmStreamRead(sub, piece, 4, nullptr), 0);
  EXPECT_EQ(std::string(piece, 4), "2345");
  VelmStreamRelease(sub);

  CFRef<CFDataRef> data;
  ASSERT_EQ(VelmStreamCreateCFData(fStream, 8, 2, Out(data)), 0);
  EXPECT_EQ(Pos(), 7u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), 2), "89");

  // A zero-length sub-stream and a null out-argument are both argument errors.
  EXPECT_EQ(VelmStreamCreateSubStream(fStream, 0, 0, &sub), 1005);
  EXPECT_EQ(VelmStreamCreateCFData(fStream, 0, 1, nullptr), 1005);
  CFDataRef refused = reinterpret_cast<CFDataRef>(1);
  // Offset 8 plus length 5 is 13, past the ten bytes, so the call answers end of data and clears
  // the out-argument; the position is still 7 afterwards.
  EXPECT_EQ(VelmStreamCreateCFData(fStream, 8, 5, &refused), 1007);  // runs past the end
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(Pos(), 7u);
}

TEST_P(VelmStreamKinds, CopiesShareTheContentAndStartAtTheSamePlace) {
  Put(Bytes{'a', 'b', 'c', 'd'});
  ASSERT_EQ(VelmStreamSetPos(fStream, 2), 0);
  VelmStreamSetByteOrder(fStream, 1);
  __VelmStream* copy = nullptr;
  ASSERT_EQ(VelmStreamCreateCopy(fStream, &copy), 0);
  EXPECT_EQ(VelmStreamGetByteOrder(copy), 1);
  UInt16 value = 0;
  ASSERT_EQ(VelmStreamReadUInt16(copy, &value), 0);
  // The copy starts at the parent's position 2 with its big-endian order, so 'c' is the high byte.
  EXPECT_EQ(value, ('c' << 8) | 'd');
  VelmStreamRelease(copy);
}

TEST(VelmStream, NullHandlesAndArgumentsAreRefused) {
  SInt32 value;
  EXPECT_EQ(VelmStreamOpen(nullptr), 1005);
  // Closing a null stream is accepted, unlike the other calls, which answer 1005.
  EXPECT_EQ(VelmStreamClose(nullptr), 0);
  EXPECT_EQ(VelmStreamReadInt32(nullptr, &value), 1005);
  EXPECT_EQ(VelmStreamWriteInt32(nullptr, 1), 1005);
  EXPECT_EQ(VelmStreamGetData(nullptr), nullptr);
  __VelmStream* stream = VelmStreamCreateForData(nullptr);
  // A real stream with a null out-argument is refused in the same way.
  EXPECT_EQ(VelmStreamReadInt32(stream, nullptr), 1005);
  EXPECT_EQ(VelmStreamReadLine(stream, nullptr, nullptr), 1005);
  VelmStreamRelease(stream);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VelmStreamKinds, ::testing::Values(Kind::kMemory, Kind::kFile),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           // Names each instantiation so results show as Memory or File.
                           return info.param == Kind::kMemory ? std::string("Memory") : std::string("File");
                         });

}  // namespace
}  // namespace velm_stream_tests
