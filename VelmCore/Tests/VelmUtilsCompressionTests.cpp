/*
 * Checks the compression helpers against fixed and random inputs. The byte-run encoder and decoder
 * go through Encode and Decode, which size the buffers; the deflate pair goes through in-memory
 * streams. The channel, alpha, pattern and raw-dump utilities are pinned by exact outputs and
 * error codes.
 */
#include "VelmCore/VelmUtilsCompression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <CoreFoundation/CFRef.h>

#include "TestRoot.h"

namespace velm_utils_compression_tests {
namespace {

using Bytes = std::vector<UInt8>;

Bytes Encode(const Bytes& in) {
  // Sizes the buffer for the worst case, one header byte per 128 literal bytes plus one, then
  // trims it to the length the encoder returns. For example, 300 input bytes get room for 300 + 2
  // + 1 = 303.
  Bytes out(in.size() + in.size() / 128 + 1);
  out.resize(static_cast<size_t>(VelmUtilsRLECompress(in.data(), out.data(), static_cast<SInt32>(in.size()))));
  return out;
}

Bytes Decode(const Bytes& in, size_t capacity, UInt8 fill = 0xEE) {
  // Prefilling with a marker byte lets a test see which output bytes the decoder never wrote.
  Bytes out(capacity, fill);
  VelmUtilsRLEDecompress(in.data(), static_cast<SInt32>(in.size()), out.data(), static_cast<SInt32>(capacity));
  return out;
}

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A header byte n from 0 to 127 copies the next n + 1 bytes. From 0x81 to 0xFF it repeats the next
// byte 257 − n times, so 0xFE gives three A and 0xFF gives two. The 300-byte run splits as 128 +
// 128 + 44 under 0x81, 0x81 and 0xD5. In ABBA the pair of B stays inside one four-byte literal.
TEST(VelmUtilsCompression, PackBitsExamples) {
  struct Case {
    Bytes in;
    Bytes out;
  };
  Bytes longRun(300, 0x5A);
  const Case cases[] = {
      {B("A"), {0x00, 'A'}},
      {B("AAAB"), {0xFE, 'A', 0x00, 'B'}},
      {B("ABBB"), {0x00, 'A', 0xFE, 'B'}},
      {B("ABBA"), {0x03, 'A', 'B', 'B', 'A'}},
      {B("AAB"), {0xFF, 'A', 0x00, 'B'}},
      {longRun, {0x81, 0x5A, 0x81, 0x5A, 0xD5, 0x5A}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.in), c.out);
    EXPECT_EQ(Decode(c.out, c.in.size()), c.in);
  }
}

TEST(VelmUtilsCompression, PackBitsRoundTripsAndStaysWithinTheWorstCase) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    Bytes in(1 + random() % 2000);
    const int alphabet = 1 + static_cast<int>(random() % 4);  // small alphabets make runs
    // Odd rounds draw from all 256 byte values, which seldom repeat and push the size toward the
    // bound. Even rounds use 1 to 4 values.
    for (auto& b : in) b = static_cast<UInt8>(random() % (round % 2 ? 256 : alphabet));
    const Bytes encoded = Encode(in);
    EXPECT_LE(encoded.size(), in.size() + in.size() / 128 + 1);
    EXPECT_EQ(Decode(encoded, in.size()), in);
  }
}

TEST(VelmUtilsCompression, PackBitsDecodingStopsAtWhatDoesNotFit) {
  // 0x01 copies ab, 0xFE repeats c three times, 0x80 is skipped, and 0x00 copies d.
  const Bytes encoded = {0x01, 'a', 'b', 0xFE, 'c', 0x80, 0x00, 'd'};
  EXPECT_EQ(Decode(encoded, 6), B("abcccd"));
  // With room for 5 bytes the three c still fit but d does not. With room for 4, the run of three
  // would overflow, so it is dropped whole rather than cut, and the marker bytes remain.
  Bytes small = Decode(encoded, 5);
  EXPECT_EQ(small, (Bytes{'a', 'b', 'c', 'c', 'c'}));
  EXPECT_EQ(Decode(encoded, 4), (Bytes{'a', 'b', 0xEE, 0xEE}));
  // Runs that claim more input than there is are not read.
  EXPECT_EQ(Decode({0x05, 'a', 'b'}, 8), Bytes(8, 0xEE));
  EXPECT_EQ(Decode({0xFD}, 8), Bytes(8, 0xEE));
}

TEST(VelmUtilsCompression, DeflateRoundTripsThroughStreams) {
  std::mt19937 random(11);
  for (size_t size : {size_t{0}, size_t{1}, size_t{1000}, size_t{300000}}) {
    SCOPED_TRACE(size);
    Bytes in(size);
    // The sizes include empty input. Every 7th byte is random and the rest change only every 13
    // positions, mixing repeats and noise.
    for (size_t i = 0; i < size; ++i) in[i] = static_cast<UInt8>(i % 7 == 0 ? random() : i / 13);
    __VelmStream* out = VelmStreamCreateForData(nullptr);
    ASSERT_EQ(VelmStreamOpen(out), 0);
    ASSERT_EQ(VelmUtilsLZWCompress(in.data(), static_cast<UInt32>(size), out), 0);
    auto data = CFRef<CFDataRef>(VelmStreamGetData(out));
    ASSERT_GE(CFDataGetLength(data), 2);
    EXPECT_EQ(CFDataGetBytePtr(data)[0], 0x78);  // a zlib header
    EXPECT_EQ(CFDataGetBytePtr(data)[1], 0x01);  // level 1
    VelmStreamClose(out);
    VelmStreamRelease(out);

    // The compressed bytes are read back through a fresh stream built over the same data.
    __VelmStream* in2 = VelmStreamCreateForData(data);
    ASSERT_EQ(VelmStreamOpen(in2), 0);
    Bytes back(size + 1, 0);
    EXPECT_EQ(VelmUtilsLZWDecompress(in2, static_cast<UInt32>(CFDataGetLength(data)), back.data(),
                                     static_cast<UInt32>(back.size())),
              0);
    back.resize(size);
    EXPECT_EQ(back, in);
    VelmStreamRelease(in2);

    if (size > 1) {  // an output buffer too small for the whole data fails
      __VelmStream* in3 = VelmStreamCreateForData(data);
      VelmStreamOpen(in3);
      Bytes tooSmall(size - 1);
      // The error answer here is the all-ones status.
      EXPECT_EQ(VelmUtilsLZWDecompress(in3, static_cast<UInt32>(CFDataGetLength(data)), tooSmall.data(),
                                       static_cast<UInt32>(tooSmall.size())),
                static_cast<VelmErrorStatus>(0xFFFFFFFF));
      VelmStreamRelease(in3);
    }
  }
}

TEST(VelmUtilsCompression, CorruptDeflateDataFails) {
  // A header of the same form as the one above, followed by bytes that do not decode, must give a
  // nonzero status.
  const UInt8 junk[] = {0x78, 0x01, 0xFF, 0xFF, 0xFF, 0x00};
  auto data = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, junk, sizeof junk));
  __VelmStream* in = VelmStreamCreateForData(data);
  VelmStreamOpen(in);
  UInt8 out[64];
  EXPECT_NE(VelmUtilsLZWDecompress(in, sizeof junk, out, sizeof out), 0);
  VelmStreamRelease(in);
}

TEST(VelmUtilsCompression, ChannelConversions) {
  // The 16-bit scale these use tops out at 32768, which is where 255 maps; 65535 also comes back
  // as 255. The 0x8000 and 0xFFFF pair scales between the two ranges, and 16384 lands at 32767,
  // not 32768. The loop proves every 8-bit value survives the trip up and back down.
  EXPECT_EQ(VelmUtilsConvertChannel8To16(255), 32768u);
  EXPECT_EQ(VelmUtilsConvertChannel8To16(0), 0u);
  EXPECT_EQ(VelmUtilsConvertChannel16To8(32768), 255u);
  EXPECT_EQ(VelmUtilsConvertChannel16To8(65535), 255u);
  EXPECT_EQ(VelmUtilsConvertChannelFFFFto8000(65535), 32768u);
  EXPECT_EQ(VelmUtilsConvertChannel8000toFFFF(32768), 65535u);
  EXPECT_EQ(VelmUtilsConvertChannel8000toFFFF(16384), 32767u);
  for (UInt32 v = 0; v < 256; ++v) EXPECT_EQ(VelmUtilsConvertChannel16To8(VelmUtilsConvertChannel8To16(v)), v) << v;
}

TEST(VelmUtilsCompression, AddingAndRemovingAlpha) {
  UInt8 rgb[8] = {1, 2, 3, 4, 5, 6, 0, 0};
  // Alpha is added in place, widening 3 channels to 4, so the buffer needs room for 4 per pixel.
  // Here 2 pixels of 3 one-byte channels fill 6 of the 8 bytes and come back with an opaque 255
  // after each pixel; two-byte channels get 65535.
  ASSERT_EQ(VelmUtilsAddTransparency(rgb, 2, 3, 1), 0);
  EXPECT_EQ(Bytes(rgb, rgb + 8), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
  UInt16 wide[8] = {100, 200, 300, 400, 500, 600};
  ASSERT_EQ(VelmUtilsAddTransparency(wide, 2, 3, 2), 0);
  EXPECT_EQ(std::vector<UInt16>(wide, wide + 8), (std::vector<UInt16>{100, 200, 300, 65535, 400, 500, 600, 65535}));
  // Four input channels and four-byte channels are refused as unsupported. Zero pixels succeed
  // with nothing to do, and a null buffer is a bad parameter.
  EXPECT_EQ(VelmUtilsAddTransparency(rgb, 2, 4, 1), kVelmErrNotSupported);
  EXPECT_EQ(VelmUtilsAddTransparency(rgb, 2, 3, 4), kVelmErrNotSupported);
  EXPECT_EQ(VelmUtilsAddTransparency(rgb, 0, 3, 1), 0);
  EXPECT_EQ(VelmUtilsAddTransparency(nullptr, 2, 3, 1), kVelmErrBadParameter);

  const UInt8 rgba[12] = {200, 100, 0, 0, 10, 20, 30, 255, 0, 0, 0, 128};
  UInt8 out[9] = {};
  // Removing alpha blends each pixel over white: out = c × a / 255 + (255 − a). Alpha 0 gives 255,
  // alpha 255 keeps 10, 20, 30, and black at alpha 128 gives 127.
  ASSERT_EQ(VelmUtilsRemoveTransparency(rgba, out, 3, 4, 3), 0);
  EXPECT_EQ(Bytes(out, out + 9), (Bytes{255, 255, 255, 10, 20, 30, 127, 127, 127}));
  // Asking for 4 output channels is refused.
  EXPECT_EQ(VelmUtilsRemoveTransparency(rgba, out, 3, 4, 4), kVelmErrBadParameter);
  EXPECT_EQ(VelmUtilsRemoveTransparency(nullptr, out, 3, 4, 3), kVelmErrBadParameter);
}

TEST(VelmUtilsCompression, Patterns) {
  const UInt8 pattern[3] = {1, 2, 3};
  UInt8 buffer[9];
  // The fill repeats the 3-byte pattern across all 9 bytes. The length must be a whole number of
  // patterns, so a length of 8 is refused below.
  EXPECT_EQ(VelmUtilsMemFillPattern(pattern, 3, buffer, 9), 0);
  EXPECT_EQ(Bytes(buffer, buffer + 9), (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3}));
  EXPECT_TRUE(VelmUtilsMemComparePattern(pattern, 3, buffer, 9));
  buffer[7] = 9;
  EXPECT_FALSE(VelmUtilsMemComparePattern(pattern, 3, buffer, 9));
  EXPECT_FALSE(VelmUtilsMemComparePattern(pattern, 3, buffer, 10));
  // An empty span matches any pattern.
  EXPECT_TRUE(VelmUtilsMemComparePattern(pattern, 3, buffer, 0));
  EXPECT_EQ(VelmUtilsMemFillPattern(pattern, 3, buffer, 8), kVelmErrBadParameter);
}

TEST(VelmUtilsCompression, DumpingAPixelBuffer) {
  const std::string folder = VelmTest::TestRoot() + "/dumps";
  VelmTest::MakeDirs(folder);
  UInt8 pixels[24];
  for (int i = 0; i < 24; ++i) pixels[i] = static_cast<UInt8>(i);
  // The stale file is longer than the dump. Reading back exactly the 24 pixel bytes shows the old
  // file was truncated, not just overwritten at its start.
  VelmTest::WriteFile(folder + "/t-RGB4x2x8bit.raw", "stale contents that are longer");
  VelmUtilsDumpMemoryAsImageUTF8(pixels, 4, 2, 8, 3, "t", folder.c_str());
  EXPECT_EQ(VelmTest::ReadFile(folder + "/t-RGB4x2x8bit.raw"), std::string(pixels, pixels + 24));
  // A null prefix leaves only the format in the name. A 2x2 gray image at 16 bits is 2 × 2 × 2 = 8
  // bytes.
  VelmUtilsDumpMemoryAsImageUTF8(pixels, 2, 2, 16, 1, nullptr, folder.c_str());
  EXPECT_EQ(VelmTest::ReadFile(folder + "/GRAY2x2x16bit.raw").size(), 8u);
}

}  // namespace
}  // namespace velm_utils_compression_tests
