/*
 * Tests VelmGenImage and VelmTypeImage in memory. It covers buffers shared and counted by refCount
 * through copy, assignment, shallow and dealloc, and typed images that take only their own sample
 * type. It also covers filling, normalizing, bounds checks, comparisons, addresses and images made
 * over a memory image store. ReadSample dispatches on the image's data type, so one helper reads
 * samples back for every type. RowWorkerProbe records how SetTheMemory splits rows between two
 * workers, including when a worker cannot start.
 */
#include "Image/VelmGenImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "Image/VelmTypeImage.h"
#include "ImageStoreTestSupport.h"
#include "RowWorkerProbe.h"

namespace {

// 4 rows by 5 columns, starting at row 0, column 0.
const zRect kRoi(0, 0, 4, 5);

struct ShareCase {
  const char* what;
  // a and b share buffer A; c holds buffer C.
  std::function<void(VelmGenImage& a, VelmGenImage& b, VelmGenImage& c)> act;
  int countA;  // -1: A was destroyed (the sanitizers see it go)
  int countC;
  bool aHoldsC;
};

TEST(VelmGenImage, AssignmentSharesBuffersByCount) {
  const ShareCase cases[] = {
      {"itself", [](VelmGenImage& a, VelmGenImage&, VelmGenImage&) { a = static_cast<VelmGenImage&>(a); }, 2, 1,
       false},
      {"a sharer of its buffer", [](VelmGenImage& a, VelmGenImage& b, VelmGenImage&) { a = b; }, 2, 1, false},
      {"another buffer", [](VelmGenImage& a, VelmGenImage&, VelmGenImage& c) { a = c; }, 1, 2, true},
      {"another buffer, last reference",
       [](VelmGenImage& a, VelmGenImage& b, VelmGenImage& c) {
         // b lets go of A first, so a's assignment drops A's last reference.
         b = c;
         a = c;
       },
       -1, 3, true},
      {"shallow of a sharer", [](VelmGenImage& a, VelmGenImage& b, VelmGenImage&) { a.shallow(b); }, 2, 1, false},
      {"dealloc of one sharer", [](VelmGenImage& a, VelmGenImage&, VelmGenImage&) { a.dealloc(); }, 1, 1, false},
      {"copy constructor", [](VelmGenImage&, VelmGenImage&, VelmGenImage& c) {
         VelmGenImage d(c);
         // While d lives it shares C; once it leaves scope the count is back to 1, as the case
         // expects.
         EXPECT_EQ(c.buffer->refCount, 2);
       }, 2, 1, false},
  };
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(c.what);
    // b is copied from a, so A starts with refCount 2 and C with 1.
    VelmGenImage a(kVelmDataTypeUInt8, 1, kRoi, zRect(), 0, 0);
    VelmGenImage b(a);
    VelmGenImage other(kVelmDataTypeUInt8, 1, kRoi, zRect(), 0, 0);
    VelmVolBuffer* bufferA = a.buffer;
    VelmVolBuffer* bufferC = other.buffer;
    ASSERT_EQ(bufferA->refCount, 2);
    c.act(a, b, other);
    // A destroyed buffer is not read.
    if (c.countA >= 0) {
      EXPECT_EQ(bufferA->refCount, c.countA);
    }
    EXPECT_EQ(bufferC->refCount, c.countC);
    EXPECT_EQ(a.buffer == bufferC, c.aHoldsC);
    // No operation may move the output stream away from stdout.
    EXPECT_EQ(a.stream, stdout);
  }
}

TEST(VelmGenImage, EmptyBuffersAreCountedLikeAnyOther) {
  VelmGenImage a;
  // alloc with no arguments still makes a counted buffer, only one without memory.
  a.alloc();
  ASSERT_NE(a.buffer, nullptr);
  EXPECT_EQ(a.buffer->refCount, 1);
  VelmGenImage b(a);
  EXPECT_EQ(a.buffer->refCount, 2);
  a = b;  // the same empty buffer: kept, not freed under b
  EXPECT_EQ(b.buffer->refCount, 2);
  a.dealloc();
  EXPECT_EQ(b.buffer->refCount, 1);
  // ZeroTheMemory returns 1006 for a buffer without memory, but 0 when there is no buffer at all.
  EXPECT_EQ(b.ZeroTheMemory(), 1006) << "a buffer without memory";
  VelmGenImage none;
  EXPECT_EQ(none.ZeroTheMemory(), 0);
}

TEST(VelmTypeImage, AssignmentKeepsOnlyItsOwnType) {
  VelmGenImage bytes(kVelmDataTypeUInt8, 2, kRoi, zRect(), 1, 1);
  VelmTypeImage<float> floats(1, kRoi, zRect(), 0, 0);
  // Assigning a uint8 image to a float image leaves the float image a buffer without memory, a
  // null origin and zero stride. The source buffer is not shared and its count stays 1.
  floats = bytes;
  ASSERT_NE(floats.buffer, nullptr);
  EXPECT_FALSE(floats.HasMemory());
  EXPECT_EQ(floats.origin, nullptr);
  EXPECT_EQ(floats.rowStride, 0);
  EXPECT_EQ(bytes.buffer->refCount, 1);

  VelmTypeImage<unsigned char> typed;
  typed = bytes;
  EXPECT_EQ(typed.buffer, bytes.buffer);
  EXPECT_EQ(bytes.buffer->refCount, 2);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(typed.origin), bytes.buffer->origin);
  // 5 columns plus marginX 1 on each side make 7 pixels, times 2 channels = 14 samples per row;
  // pixelStride equals the channel count.
  EXPECT_EQ(typed.rowStride, 14);
  EXPECT_EQ(typed.pixelStride, 2);
  // The typed image writes through the shared memory, so the untyped image sees 77.
  typed(1, 2, 1) = 77;
  EXPECT_EQ(bytes.Address(1, 2)[1], 77);
  typed = static_cast<VelmGenImage&>(typed);  // itself: the pixels stay
  EXPECT_EQ(typed.buffer, bytes.buffer);
  EXPECT_EQ(typed(1, 2, 1), 77);
  EXPECT_EQ(typed.Address(1, 2), reinterpret_cast<unsigned char*>(bytes.Address(1, 2)));

  VelmTypeImage<unsigned short> shorts(bytes);
  EXPECT_EQ(shorts.buffer, nullptr) << "another type is not taken";
  VelmTypeImage<unsigned char> shared(bytes);
  EXPECT_EQ(bytes.buffer->refCount, 3);
  // A Flt32 alloc on an unsigned char image returns 1002 and keeps the shared buffer.
  EXPECT_EQ(shared.alloc(kVelmDataTypeFlt32, 1, kRoi, zRect(), 0, 0), 1002);
  EXPECT_EQ(bytes.buffer->refCount, 3) << "a refused type changes nothing";
}

struct StoreCase {
  VelmDataType type;
  float value;
  double stored;
};

// memcpy takes the sample out of the byte address, so the typed read assumes no alignment.
template <typename T>
double SampleAt(const VelmGenImage& image, int row, int column, int channel) {
  T value;
  memcpy(&value, image.Address(row, column) + channel * sizeof(T), sizeof(T));
  return static_cast<double>(value);
}

double ReadSample(const VelmGenImage& image, int row, int column, int channel) {
  double value = 0;
  // VelmVisitDataType calls the generic lambda with a pointer to the image's sample type;
  // remove_pointer turns that into SampleAt's template argument.
  VelmVisitDataType(image.DataType(), [&](auto* kind) {
    value = SampleAt<std::remove_pointer_t<decltype(kind)>>(image, row, column, channel);
  });
  return value;
}

// Every sample of region holds value (NaN matches NaN).
void ExpectRegion(const VelmGenImage& image, const zRect& region, double value) {
  for (int r = region.top; r < region.bottom; ++r)
    for (int c = region.left; c < region.right; ++c)
      for (int ch = 0; ch < image.Channels(); ++ch) {
        const double got = ReadSample(image, r, c, ch);
        // NaN never compares equal, so a NaN expectation is checked with isnan.
        if (std::isnan(value))
          ASSERT_TRUE(std::isnan(got)) << r << "," << c << "," << ch;
        else
          ASSERT_EQ(got, value) << r << "," << c << "," << ch;
      }
}

TEST(VelmGenImage, SetTheMemoryStoresTheTruncatedLowBits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The expected values fit one rule: truncate toward zero, saturate to the int32 range with NaN
  // as 0, then keep the type's low bits. So 300 gives 300 - 256 = 44, 70000.9 gives 70000 - 65536
  // = 4464, 40000 as int16 gives -25536, and 1e10 gives 2147483647, whose low byte is 255. Floats
  // are stored unchanged.
  const StoreCase cases[] = {
      {kVelmDataTypeUInt8, 300.0f, 44},         {kVelmDataTypeUInt8, -1.0f, 255},
      {kVelmDataTypeUInt8, 256.7f, 0},          {kVelmDataTypeUInt8, 1e10f, 255},
      {kVelmDataTypeUInt8, nan, 0},             {kVelmDataTypeUInt16, 70000.9f, 4464},
      {kVelmDataTypeUInt16, -0.9f, 0},          {kVelmDataTypeInt16, -1.5f, -1},
      {kVelmDataTypeInt16, 40000.0f, -25536},   {kVelmDataTypeInt32, 2147483648.0f, 2147483647},
      {kVelmDataTypeInt32, -3e9f, -2147483648.0}, {kVelmDataTypeInt32, nan, 0},
      {kVelmDataTypeInt32, -7.9f, -7},          {kVelmDataTypeFlt32, 300.0f, 300.0},
      {kVelmDataTypeFlt32, nan, nan},           {kVelmDataTypeFlt32, -INFINITY, -INFINITY},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
    // marginX 2 and marginY 1 make the memory region larger than the roi, and ExpectRegion checks
    // all of it, so the fill must cover the margins too.
    VelmGenImage image(c.type, 3, zRect(1, 1, 6, 4), zRect(), 2, 1);
    ASSERT_EQ(image.SetTheMemory(c.value), 0);
    ExpectRegion(image, image.buffer->memRoi, c.stored);
  }
  VelmGenImage none;
  // An image without a buffer is filled without error.
  EXPECT_EQ(none.SetTheMemory(1.0f), 0);
}

TEST(VelmGenImage, NormalizeByDividesWithAFloor) {
  VelmGenImage image(kVelmDataTypeFlt32, 1, zRect(0, 0, 1, 3), zRect(), 0, 0);
  float* samples = reinterpret_cast<float*>(image.Address(0, 0));
  samples[0] = 1.0f;
  samples[1] = 0.4f;
  samples[2] = -3.0f;
  // Each sample is divided by 2 and raised to at least 0.25: 1 gives 0.5, 0.4 gives 0.2 then 0.25,
  // and -3 gives -1.5 then 0.25. minValue becomes the floor and maxValue 1.0.
  ASSERT_EQ(image.normalize_by(2.0f, 0.25f), 0);
  EXPECT_EQ(samples[0], 0.5f);
  EXPECT_EQ(samples[1], 0.25f);
  EXPECT_EQ(samples[2], 0.25f);
  EXPECT_EQ(image.buffer->minValue, 0.25f);
  EXPECT_EQ(image.buffer->maxValue, 1.0f);

  // A zero divisor returns 1005 and leaves the samples as they were.
  EXPECT_EQ(image.normalize_by(0.0f, 0.0f), 1005);
  EXPECT_EQ(samples[0], 0.5f);
  EXPECT_EQ(image.normalize_by(NAN, 0.0f), 0) << "a NaN divisor is accepted";
  EXPECT_TRUE(std::isnan(samples[0])) << "a NaN quotient stays NaN";
  VelmGenImage shorts(kVelmDataTypeUInt16, 1, zRect(0, 0, 1, 3), zRect(), 0, 0);
  shorts.SetTheMemory(9.0f);
  // A uint16 image is refused with 1005, leaving its samples and its maxValue of 65535 untouched.
  EXPECT_EQ(shorts.normalize_by(2.0f, 0.0f), 1005);
  EXPECT_EQ(SampleAt<uint16_t>(shorts, 0, 0, 0), 9);
  EXPECT_EQ(shorts.buffer->maxValue, 65535.0f);
  VelmGenImage none;
  EXPECT_EQ(none.normalize_by(2.0f, 0.0f), 1005);
}

TEST(VelmTypeImage, AssigningAValueFillsTheProcessingRegionOnly) {
  // marginX 3 and marginY 2 around roi (2,3,4,6) give memRoi (0,0,6,9), the whole original.
  VelmTypeImage<unsigned char> image(2, zRect(2, 3, 4, 6), zRect(0, 0, 6, 9), 3, 2);
  ASSERT_EQ(image.buffer->memRoi, zRect(0, 0, 6, 9));
  image.ZeroTheMemory();
  // Unlike SetTheMemory, assigning a value fills only the roi, so the zeroed margins stay 0.
  image = static_cast<unsigned char>(7);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 9; ++c)
      for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(image(r, c, ch), image.buffer->roi.Contains(c, r) ? 7 : 0);
  EXPECT_EQ(image(2, 3), 7);
}

TEST(VelmGenImage, RowsAreSplitBetweenTwoWorkers) {
  const struct {
    int rows;
    std::vector<RowWorkerProbe::Start> starts;
  } cases[] = {{1, {{0, 10, 11}, {1, 11, 11}}}, {5, {{0, 10, 13}, {1, 13, 15}}}, {6, {{0, 10, 13}, {1, 13, 16}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    VelmGenImage image(kVelmDataTypeFlt32, 1, zRect(10, 0, 10 + c.rows, 4), zRect(), 0, 0);
    RowWorkerProbe probe;
    ASSERT_EQ(image.SetTheMemory(2.0f), 0);
    EXPECT_EQ(probe.Starts(), c.starts);
  }
  // A worker that cannot start has its rows done on the calling thread.
  for (int failing : {0, 1}) {
    VelmGenImage image(kVelmDataTypeFlt32, 2, zRect(0, 0, 5, 3), zRect(), 1, 1);
    // With one worker failing to start, both calls must still fill every memory sample. Each call
    // records two starts, four in all.
    RowWorkerProbe probe(failing);
    ASSERT_EQ(image.SetTheMemory(3.0f), 0);
    ExpectRegion(image, image.buffer->memRoi, 3.0);
    ASSERT_EQ(image.normalize_by(2.0f, 0.0f), 0);
    ExpectRegion(image, image.buffer->memRoi, 1.5);
    EXPECT_EQ(probe.Starts().size(), 4u);
  }
}

TEST(VelmGenImage, BoundsChecksReportOutsidePoints) {
  // Margins 1 around roi (2,2,6,6) give memory (1,1,7,7), so 7 lies just outside and 6 inside; the
  // original spans 0..10.
  VelmGenImage image(kVelmDataTypeUInt8, 3, zRect(2, 2, 6, 6), zRect(0, 0, 10, 10), 1, 1);
  testing::internal::CaptureStdout();
  // Only failing checks whose last argument is true print a line. The check at -3 with false and
  // the bufferless image print nothing, so exactly three lines are captured.
  EXPECT_TRUE(image.CheckRoiBounds(2, 5, 2, true));
  EXPECT_FALSE(image.CheckRoiBounds(6, 5, 0, true));
  EXPECT_FALSE(image.CheckRoiBounds(-3, 5, 0, false));
  EXPECT_TRUE(image.CheckMemoryBounds(1, 6, 0, true));
  EXPECT_FALSE(image.CheckMemoryBounds(1, 7, 3, true));
  EXPECT_TRUE(image.CheckOriginalBounds(9, 0, 0, true));
  EXPECT_FALSE(image.CheckOriginalBounds(9, -1, -1, true));
  VelmGenImage none;
  EXPECT_FALSE(none.CheckRoiBounds(0, 0, 0, true));
  // stdout is buffered, so it is flushed before the captured text is taken.
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "VelmGenImage :: Roi out-of-bounds( 6, 5, 0 ) \n"
            "VelmGenImage :: Memory out-of-bounds( 1, 7, 3 ) \n"
            "VelmGenImage :: original coords out-of-bounds( 9, -1, -1 ) \n");
}

TEST(VelmGenImage, ComparisonsAndAddresses) {
  // c keeps the roi but has margins 2 and 0, so its memory region differs; b differs from a only
  // in its original.
  VelmGenImage a(kVelmDataTypeUInt16, 2, zRect(0, 0, 3, 4), zRect(0, 0, 8, 8), 1, 1);
  VelmGenImage b(kVelmDataTypeUInt16, 2, zRect(0, 0, 3, 4), zRect(0, 0, 9, 9), 1, 1);
  VelmGenImage c(kVelmDataTypeUInt16, 2, zRect(0, 0, 3, 4), zRect(0, 0, 8, 8), 2, 0);
  a.SetTheMemory(5.0f);
  b.SetTheMemory(5.0f);
  EXPECT_TRUE(a.HasSameMemoryDimensions(b));
  EXPECT_TRUE(a.HasSameRoiDimensions(c));
  EXPECT_FALSE(a.HasSameMemoryDimensions(c));
  EXPECT_FALSE(a.HasSameOriginDimensions(b));
  // Equals compares memory samples, and b's different original does not stop a match.
  EXPECT_TRUE(a.Equals(b));
  // memRoi is (-1,-1,4,5), so row 3, column 4, channel 1 is the last sample.
  reinterpret_cast<uint16_t*>(b.Address(3, 4))[1] = 6;  // the last sample of the memory region
  EXPECT_FALSE(a.Equals(b));
  EXPECT_FALSE(a.Equals(c));
  // Address counts from the memory region's top-left (-1,-1): for (2,3) that is 3 rows of rowBytes
  // and 4 pixels of 2 channels x 2 bytes.
  EXPECT_EQ(a.Address(2, 3), a.buffer->memory + 3 * a.buffer->rowBytes + 4 * 4);
  VelmGenImage none, other;
  // Two bufferless images are equal, yet they are not reported as having the same memory
  // dimensions.
  EXPECT_TRUE(none.Equals(other));
  EXPECT_FALSE(none.Equals(a));
  EXPECT_FALSE(none.HasSameMemoryDimensions(other));
  EXPECT_EQ(none.Address(0, 0), nullptr);
}

TEST(VelmGenImage, ImagesOverImageViews) {
  const _VelmRect bounds{0, 0, 20, 6};
  VelmStoreTest::Image memory = VelmStoreTest::MakeStore(kVelmImageDataSourceMemory, bounds, 8, 3);
  VelmStoreTest::WriteAll(memory.get(), VelmStoreTest::Pattern(static_cast<size_t>(memory->rowBytes * 6), 9));
  // A view in the memory image has the image's rows; its own-memory copy packed rows.
  VelmGenImage view(memory.get(), zRect(1, 2, 4, 9), 1, 1);
  ASSERT_TRUE(view.HasMemory());
  const VelmGenImage copy = view.copy(kVelmDataTypeNone);
  ASSERT_TRUE(copy.HasMemory());
  // Equals matches sample by sample in both directions despite the different row lengths.
  EXPECT_NE(view.buffer->rowBytes, copy.buffer->rowBytes);
  EXPECT_TRUE(view.Equals(copy));
  EXPECT_TRUE(copy.Equals(view));
  // Flipping one bit through the view changes the store's sample but not the copy's.
  view.Address(3, 4)[2] ^= 1;
  EXPECT_FALSE(view.Equals(copy));

  VelmTypeImage<unsigned char> bytes(memory.get(), zRect(1, 2, 4, 9), 0, 0);
  EXPECT_TRUE(bytes.HasMemory());
  EXPECT_EQ(bytes(1, 2, 2), view.Address(1, 2)[2]);
  VelmTypeImage<float> floats(memory.get(), zRect(1, 2, 4, 9), 0, 0);
  EXPECT_EQ(floats.buffer, nullptr) << "an 8-bit image gives no float view";
  EXPECT_EQ(floats.origin, nullptr);

  VelmGenImage refused;
  EXPECT_EQ(refused.alloc(memory.get(), zRect(1, 2, 7, 9), 0, 0), 1002) << "below the image";
  // A refused view still holds a buffer without memory: ZeroTheMemory returns 1006 on it, while
  // SetTheMemory returns 0.
  ASSERT_NE(refused.buffer, nullptr);
  EXPECT_FALSE(refused.HasMemory());
  EXPECT_EQ(refused.ZeroTheMemory(), 1006);
  EXPECT_EQ(refused.SetTheMemory(1.0f), 0);
}

}  // namespace
