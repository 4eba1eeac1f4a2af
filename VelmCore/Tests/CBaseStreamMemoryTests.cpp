/*
 * Tests CBaseStreamMemory, a stream over a CFData, both directly and through the C stream
 * functions. The stream works on the caller's data object itself. Writes overwrite and then
 * append, and moving past the end pads with zero bytes unless the stream is read-only or the data
 * is immutable. Reads at or past the end behave differently depending on where the cursor sits.
 * Given no data, the stream makes data on Open and drops it on Close. Property lists travel as a
 * 64-bit length followed by their bytes.
 */
#include "Base/CBaseStreamMemory.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <string>

#include "OutParamTestSupport.h"
#include "VelmCore/VelmStream.h"

namespace c_base_stream_memory_tests {
namespace {

CFRef<CFMutableDataRef> MutableData(const std::string& bytes) {
  CFRef<CFMutableDataRef> data = CFRef<CFMutableDataRef>::Adopt(CFDataCreateMutable(nullptr, 0));
  CFDataAppendBytes(data, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
  return data;
}

std::string Text(CFDataRef data) {
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}

// An opened memory stream over the given bytes, held for the test.
struct MemoryStream {
  // Open runs in the constructor; a failure is recorded by EXPECT_EQ and the test goes on.
  explicit MemoryStream(CFDataRef data) : s(CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory(data))) {
    EXPECT_EQ(s->Open(), 0);
  }
  CBaseStreamMemory* operator->() const { return s.get(); }
  CoreRef<CBaseStreamMemory> s;
};

TEST(CBaseStreamMemory, WritingOverTheEndOverwritesThenAppends) {
  CFRef<CFMutableDataRef> data = MutableData("0123456789");
  MemoryStream m(data);
  ASSERT_EQ(m->SetPos(8), 0);
  UInt64 count = 5;
  // From position 8, "ab" overwrites "89" and "cde" is appended, which makes the position and
  // length 8 + 5 = 13.
  ASSERT_EQ(m->WriteChunk("abcde", count), 0);
  EXPECT_EQ(count, 5u);
  UInt64 pos = 0, length = 0;
  m->GetPos(pos);
  m->GetLength(length);
  EXPECT_EQ(pos, 13u);
  EXPECT_EQ(length, 13u);
  EXPECT_EQ(Text(data), "01234567abcde");  // the caller's data object, not a copy
}

TEST(CBaseStreamMemory, MovingBeyondTheEndFillsWithZerosUnlessReadOnly) {
  CFRef<CFMutableDataRef> data = MutableData("0123456789");
  MemoryStream m(data);
  m->SetReadOnly(true);
  // A read-only stream refuses to move past the end and leaves the data at 10 bytes.
  EXPECT_EQ(m->SetPos(20), kVelmStreamErrUnsupported);
  EXPECT_EQ(CFDataGetLength(data), 10);
  m->SetReadOnly(false);
  // Moving to 20 pads with ten zero bytes, and skipping 5 more from there grows the data to 25.
  ASSERT_EQ(m->SetPos(20), 0);
  EXPECT_EQ(Text(data), std::string("0123456789") + std::string(10, '\0'));
  ASSERT_EQ(m->Skip(5), 0);
  EXPECT_EQ(CFDataGetLength(data), 25);
}

TEST(CBaseStreamMemory, ChunkReadsAtAndBeyondTheEnd) {
  CFRef<CFMutableDataRef> data = MutableData("abc");
  MemoryStream m(data);
  char buffer[8];
  UInt64 count = 8;
  ASSERT_EQ(m->ReadChunk(buffer, false, count), 0);  // a plain read takes what there is
  EXPECT_EQ(count, 3u);
  count = 8;
  // At exactly the end a plain read succeeds with zero bytes.
  EXPECT_EQ(m->ReadChunk(buffer, false, count), 0);  // at the very end: nothing, success
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(m->IsEOF());
  // The data shrinks under the cursor.
  m->SetData(MutableData("a"));
  count = 1;
  EXPECT_EQ(m->ReadChunk(buffer, false, count), kVelmStreamErrUnsupported);
  EXPECT_EQ(count, 0u);
}

TEST(CBaseStreamMemory, ReadCharDeliversBytesThenEndOfData) {
  CFRef<CFMutableDataRef> data = MutableData("hi");
  MemoryStream m(data);
  char c = 0;
  ASSERT_EQ(m->ReadChar(c), 0);
  EXPECT_EQ(c, 'h');
  ASSERT_EQ(m->ReadChar(c), 0);
  EXPECT_EQ(c, 'i');
  EXPECT_EQ(m->ReadChar(c), 1007);
}

TEST(CBaseStreamMemory, DataThatIsNotMutableCanOnlyBeRead) {
  CFRef<CFDataRef> fixed = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("ro"), 2));
  MemoryStream m(fixed);
  UInt64 count = 1;
  // Data that is not mutable can be neither written nor padded, so both answer 1003 and the bytes
  // stay "ro".
  EXPECT_EQ(m->WriteChunk("x", count), 1003);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(m->SetPos(5), 1003);
  EXPECT_EQ(Text(fixed), "ro");
  char c;
  ASSERT_EQ(m->ReadChar(c), 0);
  EXPECT_EQ(c, 'r');
}

TEST(CBaseStreamMemory, OpenMakesDataAndCloseReleasesIt) {
  // Created with no data, the stream has none until Open makes an empty data object, which then
  // grows to 4 bytes with the UInt32.
  __VelmStream* stream = VelmStreamCreateForData(nullptr);
  EXPECT_EQ(VelmStreamGetData(stream), nullptr);
  ASSERT_EQ(VelmStreamOpen(stream), 0);
  ASSERT_NE(VelmStreamGetData(stream), nullptr);
  ASSERT_EQ(VelmStreamWriteUInt32(stream, 5), 0);
  EXPECT_EQ(CFDataGetLength(VelmStreamGetData(stream)), 4);
  EXPECT_EQ(VelmStreamClose(stream), 0);
  EXPECT_EQ(VelmStreamGetData(stream), nullptr);
  VelmStreamRelease(stream);
}

TEST(CBaseStreamMemory, CopySharesTheDataButNotTheReadOnlyFlag) {
  CFRef<CFMutableDataRef> data = MutableData("abcdef");
  MemoryStream m(data);
  m->SetReadOnly(true);
  m->SetByteOrder(1);
  ASSERT_EQ(m->SetPos(3), 0);
  CBaseStream* made = nullptr;
  ASSERT_EQ(m->CreateCopy(made), 0);
  const auto copy = CoreRef<CBaseStream>::Adopt(made);
  auto* memoryCopy = dynamic_cast<CBaseStreamMemory*>(copy.get());
  ASSERT_NE(memoryCopy, nullptr);
  // The copy uses the very same data object and keeps the byte order and position, but it starts
  // out writable.
  EXPECT_EQ(memoryCopy->GetData(), data.get());
  EXPECT_EQ(copy->GetByteOrder(), 1);
  EXPECT_FALSE(copy->GetReadOnly());
  UInt64 pos = 0;
  copy->GetPos(pos);
  EXPECT_EQ(pos, 3u);
}

// A block that does not parse leaves the cursor right after its length.
TEST(CBaseStreamMemory, UnparsablePropertyListBlockKeepsThePositionAfterTheLength) {
  __VelmStream* stream = VelmStreamCreateForData(nullptr);
  ASSERT_EQ(VelmStreamOpen(stream), 0);
  // An 8-byte length of 6 is followed by six bytes that do not parse, so the read answers 1074 and
  // leaves the position at 8.
  ASSERT_EQ(VelmStreamWriteUInt64(stream, 6), 0);
  ASSERT_EQ(VelmStreamWrite(stream, "bogus!", 6), 0);
  ASSERT_EQ(VelmStreamSetPos(stream, 0), 0);
  CFRef<CFPropertyListRef> plist;
  EXPECT_EQ(VelmStreamReadPropertyListCopy(stream, 0, Out(plist)), 1074);
  UInt64 pos = 0;
  VelmStreamGetPos(stream, &pos);
  EXPECT_EQ(pos, 8u);

  // A parsable block moves past its bytes.
  ASSERT_EQ(VelmStreamSetPos(stream, 0), 0);
  // WritePropertyList writes the length and then the bytes, and reading it back stops at the same
  // end position.
  ASSERT_EQ(VelmStreamWritePropertyList(stream, CFSTR("text"), kCFPropertyListBinaryFormat_v1_0), 0);
  UInt64 end = 0;
  VelmStreamGetPos(stream, &end);
  ASSERT_EQ(VelmStreamSetPos(stream, 0), 0);
  ASSERT_EQ(VelmStreamReadPropertyListCopy(stream, 0, Out(plist)), 0);
  EXPECT_TRUE(CFEqual(plist, CFSTR("text")));
  VelmStreamGetPos(stream, &pos);
  EXPECT_EQ(pos, end);
  VelmStreamRelease(stream);
}

TEST(CBaseStreamMemory, FileOnlyOperationsAreNotSupported) {
  __VelmStream* stream = VelmStreamCreateForData(nullptr);
  // The buffer and caching settings apply only to file streams.
  EXPECT_EQ(VelmStreamSetBuffer(stream, nullptr), kVelmStreamErrUnsupported);
  EXPECT_EQ(VelmStreamSetCaching(stream, true), kVelmStreamErrUnsupported);
  VelmStreamRelease(stream);
}

}  // namespace
}  // namespace c_base_stream_memory_tests
