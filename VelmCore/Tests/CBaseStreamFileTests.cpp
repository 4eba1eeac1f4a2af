/*
 * Exercises file-backed streams, both through the C stream functions and directly on
 * CBaseStreamFile, each on a file under the test root. Open reports errno on failure and, once
 * failed, every later call answers EBADF. Plain chunk reads stop short at the end, while full
 * reads fail there with 1007. Other checks cover length against position, flushing on release,
 * unbuffered writes set before Open, reads and writes without a seek in between, and copies that
 * keep position and byte order.
 */
#include "Base/CBaseStreamFile.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "TestRoot.h"
#include "VelmCore/VelmStream.h"

namespace c_base_stream_file_tests {
namespace {

// Builds a file URL from a POSIX path; false marks it as not a directory.
CFRef<CFURLRef> FileURL(const std::string& path) {
  return CFRef<CFURLRef>::Adopt(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.c_str()), static_cast<CFIndex>(path.size()), false));
}

std::string PathFor(const char* name) { return VelmTest::TestRoot() + "/" + name; }

// Opens the stream and records a failed Open as a test failure, but still returns the stream for
// the caller to release.
__VelmStream* OpenFile(const std::string& path, CFStringRef mode) {
  // The temporary CFRef from FileURL lives until the end of this statement, so the URL is valid
  // during the create call.
  __VelmStream* stream = VelmStreamCreateForFile(FileURL(path), mode);
  EXPECT_EQ(VelmStreamOpen(stream), 0);
  return stream;
}

TEST(CBaseStreamFile, ModesWithoutBinaryFlagOpen) {
  const std::string path = PathFor("modes.txt");
  ASSERT_TRUE(VelmTest::WriteFile(path, "content"));
  __VelmStream* stream = OpenFile(path, CFSTR("r"));
  char buffer[7];
  EXPECT_EQ(VelmStreamRead(stream, buffer, 7, nullptr), 0);
  EXPECT_EQ(std::string(buffer, 7), "content");
  VelmStreamRelease(stream);
}

TEST(CBaseStreamFile, OpeningAMissingFileAnswersErrno) {
  __VelmStream* stream = VelmStreamCreateForFile(FileURL(PathFor("missing/none.bin")), CFSTR("rb"));
  // Open answers the errno of the failed open, and the stream stays unopened, so a read gets
  // EBADF.
  EXPECT_EQ(VelmStreamOpen(stream), ENOENT);
  char c;
  EXPECT_EQ(VelmStreamRead(stream, &c, 1, nullptr), EBADF);
  VelmStreamRelease(stream);
}

TEST(CBaseStreamFile, PlainChunkReadAtTheEndSucceedsWithFewerBytes) {
  const std::string path = PathFor("short.bin");
  ASSERT_TRUE(VelmTest::WriteFile(path, "abc"));
  const auto file = CoreRef<CBaseStreamFile>::Adopt(new CBaseStreamFile(FileURL(path), CFSTR("rb")));
  ASSERT_EQ(file->Open(), 0);
  char buffer[10];
  UInt64 count = 10;
  // false asks for what is available: 3 of the 10 bytes, success, and the stream is at its end.
  EXPECT_EQ(file->ReadChunk(buffer, false, count), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_TRUE(file->IsEOF());
  ASSERT_EQ(file->SetPos(0), 0);
  count = 10;
  // true asks for all 10 bytes, so the short read fails with 1007 while count still reports the 3
  // bytes read.
  EXPECT_EQ(file->ReadChunk(buffer, true, count), 1007);
  EXPECT_EQ(count, 3u);
}

TEST(CBaseStreamFile, LengthLeavesThePositionAlone) {
  const std::string path = PathFor("length.bin");
  ASSERT_TRUE(VelmTest::WriteFile(path, std::string(100, 'x')));
  __VelmStream* stream = OpenFile(path, CFSTR("rb"));
  ASSERT_EQ(VelmStreamSetPos(stream, 40), 0);
  UInt64 length = 0, pos = 0;
  // Asking for the length does not move the position from 40.
  ASSERT_EQ(VelmStreamGetLength(stream, &length), 0);
  ASSERT_EQ(VelmStreamGetPos(stream, &pos), 0);
  EXPECT_EQ(length, 100u);
  EXPECT_EQ(pos, 40u);
  VelmStreamRelease(stream);
}

TEST(CBaseStreamFile, ReleasingAnOpenStreamClosesAndFlushesIt) {
  const std::string path = PathFor("released.bin");
  __VelmStream* stream = OpenFile(path, CFSTR("wb"));
  ASSERT_EQ(VelmStreamWriteString(stream, CFSTR("kept")), 0);
  // Releasing the open stream closes and flushes it, so the written text is in the file without an
  // explicit close.
  VelmStreamRelease(stream);
  EXPECT_EQ(VelmTest::ReadFile(path), "kept");
}

TEST(CBaseStreamFile, UnbufferedWritesReachTheFileAtOnce) {
  const std::string path = PathFor("unbuffered.bin");
  __VelmStream* stream = VelmStreamCreateForFile(FileURL(path), CFSTR("w+b"));
  ASSERT_EQ(VelmStreamSetBuffer(stream, nullptr), 0);  // before opening: kept for Open
  ASSERT_EQ(VelmStreamOpen(stream), 0);
  // With the buffer turned off, the three bytes are in the file before any flush or close.
  ASSERT_EQ(VelmStreamWrite(stream, "now", 3), 0);
  EXPECT_EQ(VelmTest::ReadFile(path), "now");
  EXPECT_EQ(VelmStreamSetCaching(stream, false), 0);
  EXPECT_EQ(VelmStreamSetCaching(stream, true), 0);
  VelmStreamRelease(stream);
}

// Reads and writes may follow each other without a seek in between.
TEST(CBaseStreamFile, AlternatingReadsAndWritesStayInPlace) {
  const std::string path = PathFor("update.bin");
  ASSERT_TRUE(VelmTest::WriteFile(path, "0123456789"));
  __VelmStream* stream = OpenFile(path, CFSTR("r+b"));
  char buffer[3];
  ASSERT_EQ(VelmStreamRead(stream, buffer, 3, nullptr), 0);
  // "xy" is written at position 3 over "34", and the next read starts at 5.
  ASSERT_EQ(VelmStreamWrite(stream, "xy", 2), 0);
  ASSERT_EQ(VelmStreamRead(stream, buffer, 3, nullptr), 0);
  EXPECT_EQ(std::string(buffer, 3), "567");
  VelmStreamRelease(stream);
  EXPECT_EQ(VelmTest::ReadFile(path), "012xy56789");
}

TEST(CBaseStreamFile, CopyOfAWritingStreamKeepsWhatWasWritten) {
  const std::string path = PathFor("copied.bin");
  __VelmStream* stream = OpenFile(path, CFSTR("wb"));
  VelmStreamSetByteOrder(stream, 1);
  // The file ends as "ABCDEF", so with byte order 1 the high byte of each value is written first.
  ASSERT_EQ(VelmStreamWriteUInt32(stream, 0x41424344u), 0);
  __VelmStream* copy = nullptr;
  // The copy keeps the byte order and the position of 4, so its UInt16 lands straight after the
  // first four bytes.
  ASSERT_EQ(VelmStreamCreateCopy(stream, &copy), 0);
  EXPECT_EQ(VelmStreamGetByteOrder(copy), 1);
  UInt64 pos = 0;
  ASSERT_EQ(VelmStreamGetPos(copy, &pos), 0);
  EXPECT_EQ(pos, 4u);
  ASSERT_EQ(VelmStreamWriteUInt16(copy, 0x4546), 0);
  VelmStreamRelease(copy);
  VelmStreamRelease(stream);
  EXPECT_EQ(VelmTest::ReadFile(path), "ABCDEF");
}

TEST(CBaseStreamFile, CopyOfAnUnopenedStreamIsUnopened) {
  __VelmStream* stream = VelmStreamCreateForFile(FileURL(PathFor("later.bin")), CFSTR("wb"));
  __VelmStream* copy = nullptr;
  ASSERT_EQ(VelmStreamCreateCopy(stream, &copy), 0);
  UInt64 pos = 0;
  // A copy of an unopened stream is unopened too, so GetPos answers EBADF until the copy is
  // opened.
  EXPECT_EQ(VelmStreamGetPos(copy, &pos), EBADF);
  ASSERT_EQ(VelmStreamOpen(copy), 0);
  VelmStreamRelease(copy);
  VelmStreamRelease(stream);
}

TEST(CBaseStreamFile, ReadCharAndSkip) {
  const std::string path = PathFor("chars.bin");
  ASSERT_TRUE(VelmTest::WriteFile(path, "a-b"));
  const auto file = CoreRef<CBaseStreamFile>::Adopt(new CBaseStreamFile(FileURL(path), CFSTR("rb")));
  ASSERT_EQ(file->Open(), 0);
  char c = 0;
  ASSERT_EQ(file->ReadChar(c), 0);
  EXPECT_EQ(c, 'a');
  // Skip passes over '-', and a read after the last byte answers 1007.
  ASSERT_EQ(file->Skip(1), 0);
  ASSERT_EQ(file->ReadChar(c), 0);
  EXPECT_EQ(c, 'b');
  EXPECT_EQ(file->ReadChar(c), 1007);
}

}  // namespace
}  // namespace c_base_stream_file_tests
