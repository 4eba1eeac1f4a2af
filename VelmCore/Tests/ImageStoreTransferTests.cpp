// The transfer contract of the stores (memory, memory-mapped and tiled): round trips,
// region reads that agree with the whole, sample conversions, checks and converting
// transfers, each run on every store.
#include <gtest/gtest.h>

#include <string>

#include "ImageStoreTestSupport.h"
#include "LogCapture.h"
#include "VelmCore/VelmImageConvertData.h"

namespace image_store_transfer_tests {
namespace {

using namespace VelmStoreTest;

// Each test runs once per store type. Make builds the store of the current parameter and records a
// failure when creation yields nothing, but it still returns the empty reference, so tests that go
// on to use the image assert on it themselves.
class ImageStoreTransfer : public ::testing::TestWithParam<VelmImageDataSourceType> {
 protected:
  Image Make(_VelmRect rect, int depth, int planes, VelmColorSpaceType space = kVelmColorSpaceRGB, int alpha = 0) {
    Image image = MakeStore(GetParam(), rect, depth, planes, space, alpha);
    EXPECT_TRUE(image);
    return image;
  }
};

struct Shape {
  _VelmRect bounds;
  int depth, planes;
};

// The shapes cover origins that are negative or off zero, odd widths and heights, depths of 8, 16
// and 32 bits and one to four planes. The last shape has rows of 700 x 4 x 2 = 5,600 bytes.
const Shape kShapes[] = {
    {{0, 0, 37, 23}, 8, 1},   {{-5, 7, 64, 40}, 8, 3},  {{3, -9, 31, 17}, 8, 4},
    {{0, 0, 29, 33}, 16, 4},  {{10, 20, 50, 9}, 16, 3}, {{0, 0, 13, 11}, 32, 3},
    {{0, 0, 700, 12}, 16, 4},  // rows longer than a page
};

TEST_P(ImageStoreTransfer, WholeImageRoundTrip) {
  for (const Shape& s : kShapes) {
    // The trace number packs width, depth and planes, so a failure names its shape: the 37-pixel,
    // 8-bit, one-plane shape reports 37081.
    SCOPED_TRACE(s.bounds.width * 1000 + s.depth * 10 + s.planes);
    Image image = Make(s.bounds, s.depth, s.planes);
    ASSERT_TRUE(image);
    // The pattern covers rowBytes times height, so every byte of every row must come back
    // unchanged.
    const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(image->rowBytes * s.bounds.height));
    ASSERT_EQ(WriteAll(image.get(), pixels), 0);
    // Preset to -1 so the check below sees the status ReadAll stored, not a zero left from
    // initialisation.
    VelmErrorStatus err = -1;
    EXPECT_EQ(ReadAll(image.get(), &err), pixels);
    EXPECT_EQ(err, 0);
  }
}

TEST_P(ImageStoreTransfer, RegionReadsAgreeWithTheWholeImage) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.bounds.width * 1000 + s.depth * 10 + s.planes);
    Image image = Make(s.bounds, s.depth, s.planes);
    ASSERT_TRUE(image);
    const std::vector<uint8_t> whole = Pattern(static_cast<size_t>(image->rowBytes * s.bounds.height), 7);
    ASSERT_EQ(WriteAll(image.get(), whole), 0);
    // Split into a 3 x 2 grid of uneven parts; each part lands where it belongs.
    std::vector<uint8_t> stitched(whole.size(), 0);
    const _VelmRect& b = s.bounds;
    // These cuts give parts of unequal size: for the 37 x 23 shape, xs is {0, 12, 27, 37} and ys
    // is {0, 12, 23}.
    const int xs[] = {0, b.width / 3, b.width * 3 / 4, b.width};
    const int ys[] = {0, b.height / 2 + 1, b.height};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 2; ++j) {
        // Read takes image coordinates, so each part is offset by the bounds' origin, which may be
        // negative.
        const _VelmRect part{b.x + xs[i], b.y + ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
        // The part's first byte in the packed buffer is its row times rowBytes plus its column
        // times colBytes, both counted from the image's top left.
        uint8_t* at = stitched.data() + ys[j] * image->rowBytes + xs[i] * image->colBytes;
        // The caller's stride is the whole image's row: the part is read into place.
        ASSERT_EQ(image->Read(part, 0, -1, at, image->rowBytes, kVelmImageIONone), 0);
      }
    }
    // The buffer starts as zeros, so equality shows that every byte was written by some part and
    // got the image's own value.
    EXPECT_EQ(stitched, whole);
  }
}

TEST_P(ImageStoreTransfer, PlaneSubsetsAndCallerStrides) {
  Image image = Make({2, 3, 5, 4}, 8, 4);
  const std::vector<uint8_t> whole = Pattern(static_cast<size_t>(image->rowBytes * 4), 3);
  ASSERT_EQ(WriteAll(image.get(), whole), 0);
  // Planes 1..2 of a 3 x 2 region, into rows 8 bytes apart whose tails stay untouched.
  std::vector<uint8_t> out(16, 0xEE);
  // The region starts one column and one row inside the image, hence the (x + 1) and (y + 1)
  // below. Planes 1 to 2 give two bytes per pixel, so each 8-byte row receives 6 bytes. For y 1, x
  // 2 and p 1, out[13] must equal whole[54], with 20-byte image rows.
  ASSERT_EQ(image->Read({3, 4, 3, 2}, 1, 2, out.data(), 8, kVelmImageIONone), 0);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x)
      for (int p = 0; p < 2; ++p)
        EXPECT_EQ(out[y * 8 + x * 2 + p], whole[(y + 1) * 20 + (x + 1) * 4 + 1 + p]) << x << "," << y << "," << p;
    // The two bytes past each row's 6 must still hold the fill, which shows the read kept to the
    // caller's stride.
    EXPECT_EQ(out[y * 8 + 6], 0xEE);
    EXPECT_EQ(out[y * 8 + 7], 0xEE);
  }
  // Planes from 2 to the last: hi -1 with lo 2 moves two samples per pixel.
  const uint8_t samples[] = {1, 2, 3, 4};
  // The region is the image's first two pixels, and the four samples go two per pixel into planes
  // 2 and 3.
  ASSERT_EQ(image->Write({2, 3, 2, 1}, 2, -1, samples, -1, kVelmImageIONone), 0);
  std::vector<uint8_t> pixel(8);
  ASSERT_EQ(image->Read({2, 3, 2, 1}, 0, -1, pixel.data(), -1, kVelmImageIONone), 0);
  // Planes 0 and 1 keep the pattern written earlier, so only the addressed planes changed.
  EXPECT_EQ(pixel, (std::vector<uint8_t>{whole[0], whole[1], 1, 2, whole[4], whole[5], 3, 4}));
}

// Each case pairs one conversion flag and one direction with the bytes on the caller's side and
// the 16-bit samples the image holds.
struct FlagCase {
  const char* what;
  bool write;
  VelmImageIOFlags flags;
  std::vector<uint8_t> caller;    // what the caller passes (write) or receives (read)
  std::vector<uint16_t> samples;  // the image's samples after the write, or before the read
};

TEST_P(ImageStoreTransfer, SixteenBitSampleConversionsArePixelExact) {
  // Lays the 16-bit values out in native memory order, the same bytes a uint16_t buffer would
  // hold.
  const auto bytes16 = [](std::initializer_list<uint16_t> v) {
    std::vector<uint8_t> out(v.size() * 2);
    memcpy(out.data(), std::data(v), out.size());
    return out;
  };
  // Traced examples: reading 0xFFFF with FFFF-to-8000 gives 0x8000, and reading 0x8000 with
  // 8000-to-FFFF gives 0xFFFF. An 8-bit read keeps the high byte, so 0x12FF reads as 0x12, while
  // an 8-bit write repeats the byte, so 0x12 is stored as 0x1212.
  const FlagCase cases[] = {
      {"read copy", false, 0, bytes16({0x1234, 0xFFFF, 0}), {0x1234, 0xFFFF, 0}},
      {"read FFFF to 8000", false, kVelmImageIOFFFFTo8000, bytes16({0x8000, 0, 0x4000}), {0xFFFF, 0, 0x7FFF}},
      {"read 8000 to FFFF", false, kVelmImageIO8000ToFFFF, bytes16({0xFFFF, 0, 0x7FFD}), {0x8000, 0, 0x3FFF}},
      {"read swap", false, kVelmImageIOSwapBytes2, bytes16({0x3412, 0xCDAB, 0}), {0x1234, 0xABCD, 0}},
      {"read 8 bit", false, kVelmImageIORead8Bit, {0x12, 0xFF, 0x00}, {0x12FF, 0xFFEE, 0x00FF}},
      {"write 8000 to FFFF", true, kVelmImageIO8000ToFFFF, bytes16({0x8000, 0, 0x4000}), {0xFFFF, 0, 0x7FFF}},
      {"write swap", true, kVelmImageIOSwapBytes, bytes16({0x3412, 0xCDAB, 0}), {0x1234, 0xABCD, 0}},
      {"write 8 bit", true, kVelmImageIOWrite8Bit, {0x12, 0xFF, 0x00}, {0x1212, 0xFFFF, 0x0000}},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh one-pixel, three-plane image, so no case sees another's samples.
    Image image = Make({0, 0, 1, 1}, 16, 3);
    if (c.write) {
      ASSERT_EQ(image->Write({0, 0, 1, 1}, 0, -1, c.caller.data(), -1, c.flags), 0);
      std::vector<uint16_t> got(3);
      // The read-back uses flags 0 so the stored samples appear without conversion.
      ASSERT_EQ(image->Read({0, 0, 1, 1}, 0, -1, reinterpret_cast<uint8_t*>(got.data()), -1, 0), 0);
      EXPECT_EQ(got, c.samples);
    } else {
      ASSERT_EQ(image->Write({0, 0, 1, 1}, 0, -1, reinterpret_cast<const uint8_t*>(c.samples.data()), -1, 0), 0);
      // The 0xEE fill makes any byte the read leaves alone show as a mismatch. Sizing by the
      // caller's bytes gives three bytes for the 8-bit read.
      std::vector<uint8_t> got(c.caller.size(), 0xEE);
      ASSERT_EQ(image->Read({0, 0, 1, 1}, 0, -1, got.data(), -1, c.flags), 0);
      EXPECT_EQ(got, c.caller);
    }
  }
}

// On 16-bit RGB with alpha, the opaque flag stores 65535 in plane 3 of each pixel in place of the
// caller's 4 and 8. It leaves the colour planes as given.
TEST_P(ImageStoreTransfer, OpaqueBitSetsAlphaOnRGBAAndIsRefusedElsewhere) {
  Image rgba = Make({0, 0, 2, 1}, 16, 4, kVelmColorSpaceRGB, 1);
  const uint16_t colour[] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(rgba->Write({0, 0, 2, 1}, 0, -1, reinterpret_cast<const uint8_t*>(colour), -1, kVelmImageIOSetOpaque), 0);
  uint16_t got[8] = {};
  ASSERT_EQ(rgba->Read({0, 0, 2, 1}, 0, -1, reinterpret_cast<uint8_t*>(got), -1, 0), 0);
  EXPECT_EQ(std::vector<uint16_t>(got, got + 8), (std::vector<uint16_t>{1, 2, 3, 65535, 5, 6, 7, 65535}));

  // The flag is refused on these four-plane images: gray with alpha, and RGB without alpha.
  const struct {
    VelmColorSpaceType space;
    int alpha;
  } refused[] = {{kVelmColorSpaceGray, 1}, {kVelmColorSpaceRGB, 0}};
  for (const auto& r : refused) {
    Image other = Make({0, 0, 2, 1}, 16, 4, r.space, r.alpha);
    const std::vector<uint8_t> before = Pattern(16);
    ASSERT_EQ(WriteAll(other.get(), before), 0);
    LogCapture log;
    EXPECT_EQ(other->Write({0, 0, 2, 1}, 0, -1, reinterpret_cast<const uint8_t*>(colour), -1, kVelmImageIOSetOpaque),
              1005);
    EXPECT_NE(log.All().find("Event (1005)"), std::string::npos);
    // The refused write must leave every sample as it was.
    EXPECT_EQ(ReadAll(other.get()), before);
  }
}

// The image covers x and y from 10 to 17. Each rectangle below crosses one edge by one pixel, and
// the last contains the whole image yet is still refused, so rectangles are not clipped.
TEST_P(ImageStoreTransfer, RectanglesOutsideTheImageAndEmptyOnesAreRefused) {
  Image image = Make({10, 10, 8, 8}, 8, 3);
  std::vector<uint8_t> buffer(1024, 0x5A);
  const _VelmRect outside[] = {{9, 10, 2, 2}, {10, 9, 2, 2}, {17, 10, 2, 1}, {10, 17, 1, 2}, {0, 0, 100, 100}};
  for (const _VelmRect& r : outside) {
    EXPECT_EQ(image->Read(r, 0, -1, buffer.data(), -1, 0), 1005);
    EXPECT_EQ(image->Write(r, 0, -1, buffer.data(), -1, 0), 1005);
  }
  EXPECT_EQ(image->Read({10, 10, 2, 2}, 0, 3, buffer.data(), -1, 0), 1005);  // plane 3 of three
  // A first plane above the last plane is refused.
  EXPECT_EQ(image->Read({10, 10, 2, 2}, 2, 1, buffer.data(), -1, 0), 1005);
  EXPECT_EQ(image->Read({10, 10, 2, 2}, 0, -1, nullptr, -1, 0), 1005);
  // Empty: a read is refused without a log line, a write moves nothing (the tiled store
  // answers it as it answers an empty read).
  LogCapture log;
  EXPECT_EQ(image->Read({10, 10, 0, 3}, 0, -1, buffer.data(), -1, 0), 1005);
  EXPECT_EQ(image->Write({10, 10, 3, 0}, 0, -1, buffer.data(), -1, 0),
            GetParam() == kVelmImageDataSourceFile ? 1005 : 0);
  // Neither empty case may log an event.
  EXPECT_EQ(log.All().find("Event"), std::string::npos);
}

TEST_P(ImageStoreTransfer, ConvertingTransfersRoundTripHalfFloats) {
  Image image = Make({4, 4, 3, 2}, 16, 3);
  // Caller pixels of 4 half floats: the alpha is skipped on the way in and appended on the way out.
  const uint16_t in[] = {0x3C00, 0x0000, 0x3800, 0x1111, 0x3400, 0x3C00, 0x0000, 0x2222, 0x0000, 0x3A00, 0x3C00, 0x3333,
                         0x3C00, 0x3C00, 0x3C00, 0x4444, 0x0000, 0x0000, 0x0000, 0x5555, 0x3800, 0x3800, 0x3800, 0x6666};
  // A half-float descriptor with four channels and rows of three 8-byte pixels.
  _VelmImageConvertDesc desc{16, kVelmImageConvertKindFloat, 4, 0, 3 * 8, 8};
  ASSERT_EQ(image->WriteWithConversion({4, 4, 3, 2}, &desc, reinterpret_cast<const uint8_t*>(in)), 0);
  uint16_t samples[18] = {};
  ASSERT_EQ(image->Read({4, 4, 3, 2}, 0, -1, reinterpret_cast<uint8_t*>(samples), -1, 0), 0);
  // Traced through the first row: half 1.0 (0x3C00) becomes 65535, 0.5 (0x3800) becomes 32767,
  // 0.25 (0x3400) becomes 16383, and 0 stays 0.
  EXPECT_EQ(std::vector<uint16_t>(samples, samples + 6), (std::vector<uint16_t>{65535, 0, 32767, 16383, 65535, 0}));

  desc.channels = 3;
  desc.rowBytes = 3 * 6;
  uint16_t out[9] = {};
  // Only the second row is read; its pixels were 1.0, 0 and 0.5 in every channel. Channel 0 of
  // each pixel lands at out[0], out[3] and out[6].
  ASSERT_EQ(image->ReadWithConversion({4, 5, 3, 1}, &desc, reinterpret_cast<uint8_t*>(out)), 0);
  EXPECT_EQ(out[0], 0x3C00);
  EXPECT_EQ(out[3], 0x0000);
  // 32767 does not map back to exactly 0.5, so the expected half is computed with the library's
  // own converter from 32767 / 65535.
  EXPECT_EQ(out[6], VelmImageFloatToHalf(32767 * (1.0f / 65535.0f)));
}

// Every depth and kind pair here other than 16-bit float is refused in both directions with 1025,
// and the refusal is logged.
TEST_P(ImageStoreTransfer, ConvertingTransfersRefuseOtherDescriptors) {
  Image image = Make({0, 0, 2, 2}, 16, 3);
  uint8_t buffer[64] = {};
  const struct {
    int depth, kind;
  } cases[] = {{16, 1}, {32, 2}, {8, 2}, {32, 0}};
  for (const auto& c : cases) {
    _VelmImageConvertDesc desc{c.depth, c.kind, 3, 0, 12, 6};
    LogCapture log;
    EXPECT_EQ(image->ReadWithConversion({0, 0, 2, 2}, &desc, buffer), 1025);
    EXPECT_EQ(image->WriteWithConversion({0, 0, 2, 2}, &desc, buffer), 1025);
    EXPECT_NE(log.All().find("Event (1025)"), std::string::npos);
  }
  // The converters serve 8 and 16 bits only: a 32-bit image answers their 1025.
  Image floats = Make({0, 0, 2, 2}, 32, 3);
  _VelmImageConvertDesc desc{16, kVelmImageConvertKindFloat, 3, 0, 12, 6};
  // The descriptor accepted above is still refused against a 32-bit image.
  EXPECT_EQ(floats->ReadWithConversion({0, 0, 2, 2}, &desc, buffer), 1025);
}

// Names each instance Memory, MemMap or Tiled through StoreName.
INSTANTIATE_TEST_SUITE_P(Stores, ImageStoreTransfer,
                         ::testing::Values(kVelmImageDataSourceMemory, kVelmImageDataSourceMemMap,
                                           kVelmImageDataSourceFile),
                         [](const auto& info) { return std::string(StoreName(info.param)); });

}  // namespace
}  // namespace image_store_transfer_tests
