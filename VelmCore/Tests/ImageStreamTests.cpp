// The image stream format: the exact bytes of small streams, round trips over depths,
// planes, colour spaces, transparency, sizes and stream kinds, an independent decoder,
// streams built by hand, and damaged streams.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "Image/ImageStream.h"
#include "ImageStreamCheck.h"
#include "ImageStreamTestSupport.h"
#include "ImageStoreTestSupport.h"
#include "LogCapture.h"
#include "ResidentMemory.h"
#include "TestRoot.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmRect.h"

namespace image_stream_tests {
namespace {

using namespace VelmStreamTest;
using Image = CoreRef<CImageRec>;

// Creates the image through the public API, tiled by default. A failed creation is reported and
// gives an empty reference.
Image Make(_VelmRect bounds, int depth, int planes, VelmColorSpaceType space = kVelmColorSpaceRGB, int alpha = 0,
           VelmImageDataSourceType kind = kVelmImageDataSourceFile) {
  __VelmImage* out = nullptr;
  EXPECT_EQ(VelmImageCreateWithParams2(bounds, depth, planes, space, alpha, kind, &out), 0);
  return Image::Adopt(out);
}

std::vector<uint8_t> Pixels(CImageRec* image) {
  std::vector<uint8_t> bytes(static_cast<size_t>(image->rowBytes * image->bounds.height));
  // Reads every plane of the whole image into a buffer of rowBytes times height.
  EXPECT_EQ(VelmImageRead2(image, image->bounds, 0, -1, bytes.data(), 0, 0), 0);
  return bytes;
}

Image Load(const std::vector<uint8_t>& bytes, VelmErrorStatus* status = nullptr) {
  MemoryStream stream(bytes);
  // Starts non-null, so on failure the check below shows the call stored null. Adopt then takes
  // the reference the call returned.
  __VelmImage* out = reinterpret_cast<__VelmImage*>(8);
  const VelmErrorStatus err = VelmImageCreateFromStream(stream.get(), &out);
  if (status) *status = err;
  if (err) {
    EXPECT_EQ(out, nullptr);
  }
  return Image::Adopt(out);
}

// Saves into a fresh, growable memory stream and returns what it holds.
std::vector<uint8_t> Save(CImageRec* image) {
  MemoryStream stream;
  EXPECT_EQ(VelmImageSaveToStream(image, stream.get()), 0);
  return stream.Bytes();
}

std::vector<uint8_t> Pixel(std::initializer_list<uint8_t> bytes) { return std::vector<uint8_t>(bytes); }

// ---------------------------------------------------------------- the format's examples

TEST(ImageStream, OneColourImageIsTwoPatternRecords) {
  // 300 x 200 spans two 256-pixel tiles across and one down, and each uniform tile is written as a
  // pattern record of one pixel.
  Image image = Make({0, 0, 300, 200}, 8, 3);
  const float colour[] = {0.2f, 0.4f, 1.0f};
  ASSERT_EQ(VelmImageFillColor(image.get(), colour, 0, -1), 0);
  // These are 0.2, 0.4 and 1.0 of 255.
  const std::vector<uint8_t> pixel = Pixel({51, 102, 255});
  const std::vector<uint8_t> expected =
      Builder().Header(300, 200, 8, 2, 0, 3).Record(0, 0, 1, pixel).Record(0, 1, 1, pixel).Bytes();
  const std::vector<uint8_t> bytes = Save(image.get());
  // 28 header bytes plus two records of 16 + 3 bytes make 66.
  EXPECT_EQ(bytes.size(), 66u);
  EXPECT_EQ(bytes, expected);
}

TEST(ImageStream, OneDifferingPixelMakesAZlibRecordOfAWholeTile) {
  // A single tile, where one differing pixel is enough for the tile to be written as zlib instead
  // of as a pattern.
  Image image = Make({0, 0, 256, 256}, 8, 3);
  ASSERT_EQ(VelmImageFill(image.get(), 40), 0);
  const uint8_t odd[3] = {1, 2, 3};
  ASSERT_EQ(VelmImageWrite(image.get(), {100, 200, 1, 1}, 0, -1, odd, 0), 0);
  const std::vector<uint8_t> bytes = Save(image.get());
  ASSERT_GE(bytes.size(), 44u);
  // These are the first 40 bytes: the header, then row 0, column 0 and kind 2.
  const std::vector<uint8_t> head = Builder().Header(256, 256, 8, 2, 0, 3).Int(0).Int(0).Int(2).Bytes();
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  int32_t length = 0;
  // The length field follows the kind at offset 40, and the payload starts at 44.
  memcpy(&length, bytes.data() + 40, 4);
  ASSERT_EQ(static_cast<size_t>(length), bytes.size() - 44);
  // 196,608 is 256 x 256 x 3. The 100 spare bytes let an overlong result show up as a wrong size.
  std::vector<uint8_t> tile(196608 + 100);
  uLongf size = static_cast<uLongf>(tile.size());
  ASSERT_EQ(uncompress(tile.data(), &size, bytes.data() + 44, static_cast<uLong>(length)), Z_OK);
  EXPECT_EQ(size, 196608u);

  Image back = Load(bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(VelmRectEqual(back->bounds, {0, 0, 256, 256}));
  EXPECT_EQ(Pixels(back.get()), Pixels(image.get()));
}

TEST(ImageStream, AnotherVersionIsRefusedBeforeAnyTile) {
  const std::vector<uint8_t> pixel = Pixel({1, 2, 3});
  // Version 1 in an otherwise valid stream.
  const std::vector<uint8_t> bytes = Builder().Header(4, 4, 8, 2, 0, 3, 1).Record(0, 0, 1, pixel).Bytes();
  MemoryStream stream(bytes);
  __VelmImage* out = nullptr;
  LogCapture log;
  EXPECT_EQ(VelmImageCreateFromStream(stream.get(), &out), 1006);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(stream.Position(), 28);  // the header alone was read
  EXPECT_NE(log.All().find("Event (1006)"), std::string::npos);
}

TEST(ImageStream, TheOriginIsNotStored) {
  // The origin 10, 10 is dropped, so the loaded image starts at 0, 0 with the same pixels.
  Image image = Make({10, 10, 40, 30}, 16, 3);
  const std::vector<uint8_t> pixels = PhotoPixels(40, 30, 16, 3);
  ASSERT_EQ(VelmImageWrite(image.get(), {10, 10, 40, 30}, 0, -1, pixels.data(), 0), 0);
  Image back = Load(Save(image.get()));
  ASSERT_TRUE(back);
  EXPECT_TRUE(VelmRectEqual(back->bounds, {0, 0, 40, 30}));
  EXPECT_EQ(Pixels(back.get()), pixels);
}

TEST(ImageStream, BigEndianStreamsSwapIntegersButNotSamples) {
  // Gray with alpha in two 16-bit planes. Every pixel gets the same two samples, so the single
  // tile becomes a pattern record.
  Image image = Make({0, 0, 3, 2}, 16, 2, kVelmColorSpaceGray, 1);
  const uint16_t sample[2] = {0x0102, 0xA0B0};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) ASSERT_EQ(VelmImageWrite(image.get(), {x, y, 1, 1}, 0, -1, sample, 0), 0);
  MemoryStream stream;
  VelmStreamSetByteOrder(stream.get(), kVelmStreamByteOrderBigEndian);
  ASSERT_EQ(VelmImageSaveToStream(image.get(), stream.get()), 0);
  const std::vector<uint8_t> expected =
      Builder(true).Header(3, 2, 16, 1, 1, 2).Record(0, 0, 1, Pixel({0x02, 0x01, 0xB0, 0xA0})).Bytes();
  EXPECT_EQ(stream.Bytes(), expected);

  MemoryStream reader(expected);
  // The byte order is set on the reading stream as well before loading.
  VelmStreamSetByteOrder(reader.get(), kVelmStreamByteOrderBigEndian);
  __VelmImage* out = nullptr;
  ASSERT_EQ(VelmImageCreateFromStream(reader.get(), &out), 0);
  Image back = Image::Adopt(out);
  EXPECT_EQ(Pixels(back.get()), Pixels(image.get()));
  EXPECT_EQ(back->transparency, 1);
  EXPECT_EQ(back->colorSpaceType, kVelmColorSpaceGray);
}

// ---------------------------------------------------------------- round trips

struct RoundTrip {
  // Each case is one shape, colour space and transparency; file chooses a stream on disk over one
  // in memory.
  int width, height, depth, planes, space, alpha;
  bool file;
};

class ImageStreamRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(ImageStreamRoundTrip, LoadOfSaveGivesThePixelsAndSavesTheSameBytes) {
  const RoundTrip c = GetParam();
  // The origin -3, 5 must not survive the round trip.
  Image image = Make({-3, 5, c.width, c.height}, c.depth, c.planes, static_cast<VelmColorSpaceType>(c.space), c.alpha);
  ASSERT_TRUE(image);
  const std::vector<uint8_t> pixels = PhotoPixels(c.width, c.height, c.depth, c.planes);
  ASSERT_EQ(VelmImageWrite(image.get(), image->bounds, 0, -1, pixels.data(), 0), 0);

  std::vector<uint8_t> saved;
  Image back;
  if (c.file) {
    const std::string path = VelmTest::TestRoot() + "/stream.bin";
    const auto text =
        CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
    const auto url = CFRef<CFURLRef>::Adopt(VelmFileMgrCreateFileSystemRepresentation(text, false));
    // The file stream is opened for update: it is saved to, rewound to 0 and loaded from through
    // the same handle.
    __VelmStream* stream = VelmStreamCreateForFile(url, CFSTR("w+b"));
    ASSERT_EQ(VelmStreamOpen(stream), 0);
    ASSERT_EQ(VelmImageSaveToStream(image.get(), stream), 0);
    ASSERT_EQ(VelmStreamSetPos2(stream, 0), 0);
    __VelmImage* out = nullptr;
    EXPECT_EQ(VelmImageCreateFromStream(stream, &out), 0);
    back = Image::Adopt(out);
    // The stream is released before the file is read back, so saved holds the bytes the stream
    // wrote.
    VelmStreamRelease(stream);
    const std::string contents = VelmTest::ReadFile(path);
    saved.assign(contents.begin(), contents.end());
  } else {
    saved = Save(image.get());
    back = Load(saved);
  }
  ASSERT_TRUE(back);
  EXPECT_TRUE(VelmRectEqual(back->bounds, {0, 0, c.width, c.height}));
  EXPECT_EQ(back->depth, c.depth);
  EXPECT_EQ(back->Planes(), c.planes);
  EXPECT_EQ(back->colorSpaceType, c.space);
  EXPECT_EQ(back->transparency, c.alpha);
  // A loaded image is always tiled.
  EXPECT_EQ(back->dataSourceType, kVelmImageDataSourceFile);
  EXPECT_TRUE(Pixels(back.get()) == pixels);
  // Saving the loaded image must give the same bytes, so the writer's output depends only on the
  // header values and the pixels.
  EXPECT_TRUE(Save(back.get()) == saved);

  // The independent decoder sees the same picture.
  const std::optional<Decoded> decoded = Decode(saved);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, c.width);
  EXPECT_EQ(decoded->planes, c.planes);
  EXPECT_TRUE(decoded->pixels == pixels);
}

// Sizes at and beside the 256-pixel tile edge, larger images of several tiles, depths 8, 16 and
// 32, one to five planes, and both kinds of stream.
INSTANTIATE_TEST_SUITE_P(Table, ImageStreamRoundTrip,
                         testing::Values(RoundTrip{1, 1, 8, 1, 1, 0, false}, RoundTrip{1, 1, 32, 5, 0, 1, true},
                                         RoundTrip{255, 255, 16, 4, 2, 1, false},
                                         RoundTrip{256, 256, 8, 3, 2, 0, true},
                                         RoundTrip{257, 257, 32, 2, 1, 1, false},
                                         RoundTrip{300, 200, 8, 5, 3, 1, false},
                                         RoundTrip{300, 200, 16, 1, 0, 0, true},
                                         RoundTrip{1000, 600, 8, 4, 2, 1, false},
                                         RoundTrip{1000, 600, 16, 3, 2, 0, true},
                                         RoundTrip{257, 255, 16, 2, 3, 0, false},
                                         RoundTrip{255, 257, 32, 3, 2, 0, false},
                                         RoundTrip{256, 300, 8, 2, 1, 1, true}));

TEST(ImageStream, OnlyTiledImagesSaveAndLoad) {
  // Memory and memory-mapped images can neither save to nor initialise from a stream, and a
  // refused save writes nothing.
  for (VelmImageDataSourceType kind : {kVelmImageDataSourceMemory, kVelmImageDataSourceMemMap}) {
    Image image = Make({0, 0, 4, 4}, 8, 3, kVelmColorSpaceRGB, 0, kind);
    MemoryStream stream;
    EXPECT_EQ(VelmImageSaveToStream(image.get(), stream.get()), 1025);
    EXPECT_TRUE(stream.Bytes().empty());
    EXPECT_EQ(image->Initialize(stream.get()), 1025);
  }
  // Depth 1 has no pixel size for the format: nothing is written.
  Image bits = Make({0, 0, 16, 4}, 1, 1);
  ASSERT_TRUE(bits);
  MemoryStream stream;
  LogCapture log;
  EXPECT_EQ(VelmImageSaveToStream(bits.get(), stream.get()), 1004);
  EXPECT_TRUE(stream.Bytes().empty());
  EXPECT_NE(log.All().find("Event (1004)"), std::string::npos);
}

TEST(ImageStream, IncompressibleTilesAreStoredRawAndNoiseRoundTrips) {
  // 300 x 10 of noise, which is two partial tiles of four planes.
  Image image = Make({0, 0, 300, 10}, 8, 4);
  const std::vector<uint8_t> noise = VelmStoreTest::Pattern(300 * 10 * 4, 3);
  ASSERT_EQ(VelmImageWrite(image.get(), image->bounds, 0, -1, noise.data(), 0), 0);
  Image full = Make({0, 0, 256, 256}, 8, 1, kVelmColorSpaceGray);
  const std::vector<uint8_t> fullNoise = VelmStoreTest::Pattern(256 * 256, 5);
  ASSERT_EQ(VelmImageWrite(full.get(), full->bounds, 0, -1, fullNoise.data(), 0), 0);
  const std::vector<uint8_t> bytes = Save(full.get());
  // One raw record of the whole tile: deflate would not have made it smaller.
  ASSERT_EQ(bytes.size(), 28u + 16u + 65536u);
  // The kind follows the header and the row and column fields, at offset 36.
  int32_t kind = -1;
  memcpy(&kind, bytes.data() + 36, 4);
  EXPECT_EQ(kind, 0);
  // Both noise images must load back pixel for pixel.
  for (Image* source : {&image, &full}) {
    Image back = Load(Save(source->get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(Pixels(back.get()), Pixels(source->get()));
  }
}

TEST(ImageStream, SaveTileWritesTheRecordsOfEveryKind) {
  std::vector<uint8_t> tile(256 * 256);
  // The values rise along each row and step every 768 bytes, so the tile compresses but is not
  // uniform.
  for (size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<uint8_t>(i % 256 + i / 768);
  MemoryStream stream;
  // saveTile writes a kind, a length and the payload, with no row or column; its count is the
  // payload's length.
  ASSERT_EQ(saveTile(stream.get(), tile.data(), static_cast<int32_t>(tile.size()), kVelmImageCompressionZlib), 0);
  ASSERT_EQ(saveTile(stream.get(), tile.data(), 5, kVelmImageCompressionRaw), 0);
  ASSERT_EQ(saveTile(stream.get(), tile.data(), 1, kVelmImageCompressionPattern), 0);
  // An unknown compression value writes its kind alone and still returns 0.
  ASSERT_EQ(saveTile(stream.get(), tile.data(), 1, static_cast<VelmImageCompression>(7)), 0);
  // The expected payload comes from Deflate at level 1, so equal bytes show saveTile produces the
  // same zlib stream.
  const std::vector<uint8_t> packed = Deflate(tile);
  Builder expected;
  expected.Int(2).Int(static_cast<int64_t>(packed.size())).Raw(packed);
  expected.Int(0).Int(5).Raw(std::vector<uint8_t>(tile.begin(), tile.begin() + 5));
  expected.Int(1).Int(1).Raw({tile[0]});
  expected.Int(7);
  EXPECT_EQ(stream.Bytes(), expected.Bytes());

  // The image writer's zlib records are the same bytes.
  Image image = Make({0, 0, 256, 256}, 8, 1, kVelmColorSpaceGray);
  ASSERT_EQ(VelmImageWrite(image.get(), image->bounds, 0, -1, tile.data(), 0), 0);
  // The saved image is the header, row 0, column 0, and then exactly saveTile's zlib record.
  EXPECT_EQ(Save(image.get()), Builder().Header(256, 256, 8, 1, 0, 1).Int(0).Int(0).Raw(
                                   std::vector<uint8_t>(expected.Bytes().begin(), expected.Bytes().begin() + 8 + packed.size())).Bytes());
}

// ---------------------------------------------------------------- streams built by hand

TEST(ImageStream, HandBuiltStreamsReadAsTheFormatSays) {
  // A 300 x 2 gray image: tile 0 raw and short, tile 1 zlib and short (the rest is zero).
  for (bool big : {false, true}) {
    SCOPED_TRACE(big);
    // 266 bytes cover all 256 of row 0 and 10 of row 1. The values wrap, so byte 256 + x holds x +
    // 1.
    std::vector<uint8_t> first(256 + 10);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i + 1);
    // 276 bytes: 256 fill row 0 of tile 1 and 20 begin its row 1.
    std::vector<uint8_t> second(256 + 20, 9);
    const std::vector<uint8_t> bytes =
        Builder(big).Header(300, 2, 8, 1, 0, 1).Record(7, 7, 0, first).Record(-1, 3, 2, Deflate(second)).Bytes();
    MemoryStream stream(bytes);
    if (big) VelmStreamSetByteOrder(stream.get(), kVelmStreamByteOrderBigEndian);
    __VelmImage* out = nullptr;
    ASSERT_EQ(VelmImageCreateFromStream(stream.get(), &out), 0);
    Image image = Image::Adopt(out);
    const std::vector<uint8_t> pixels = Pixels(image.get());
    for (int x = 0; x < 256; ++x) {
      EXPECT_EQ(pixels[x], static_cast<uint8_t>(x + 1));                 // row 0 of tile 0
      // Row 1 of the image starts 300 bytes in, because rows have the image's width, not the
      // tile's.
      EXPECT_EQ(pixels[300 + x], x < 10 ? static_cast<uint8_t>(257 + x) : 0);  // row 1: short payload
    }
    // Tile 1 covers the last 44 columns, 256 to 299; only those 44 bytes of each 256-byte tile row
    // are kept.
    for (int x = 0; x < 44; ++x) {
      EXPECT_EQ(pixels[256 + x], 9);
      EXPECT_EQ(pixels[300 + 256 + x], x < 20 ? 9 : 0);  // 20 bytes of the tile's second row were given
    }
    // The independent decoder must read the same pixels in either byte order.
    EXPECT_EQ(Decode(bytes, big)->pixels, pixels);
  }
  // A pattern record fills the whole tile, whatever the image's first pixel.
  const std::vector<uint8_t> bytes = Builder().Header(2, 2, 16, 2, 0, 2).Record(0, 0, 1, Pixel({1, 2, 3, 4})).Bytes();
  Image image = Load(bytes);
  ASSERT_TRUE(image);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {1, 2, 3, 4});
  EXPECT_EQ(Pixels(image.get()), expected);
}

// ---------------------------------------------------------------- uniform tiles

// A tile of one value costs its record alone until it is used, then holds that value,
// also after its memory has gone to the swap store and back. A 512 x 512 gray image is one
// tile of the record and four of the stream; quadrant q of the stream has value[q].
TEST(ImageStream, UniformTilesCostNothingUntilUsedAndReadAsGiven) {
  const std::vector<uint8_t> empty;
  // Each helper gives one 256 x 256 tile of the value as a pattern, zlib or raw record.
  const auto pattern = [](uint8_t v) { return std::make_pair(1, std::vector<uint8_t>{v}); };
  const auto zlib = [](uint8_t v) { return std::make_pair(2, Deflate(std::vector<uint8_t>(65536, v))); };
  const auto raw = [](uint8_t v) { return std::make_pair(0, std::vector<uint8_t>(65536, v)); };
  using Record = std::pair<int, std::vector<uint8_t>>;
  struct Case {
    const char* label;
    std::vector<Record> records;
    uint8_t value[4];
    bool loaded;  // the tile has memory right after the read
  } cases[] = {
      {"patterns of one value", {pattern(7), pattern(7), pattern(7), pattern(7)}, {7, 7, 7, 7}, false},
      {"empty records", {{0, empty}, {0, empty}, {0, empty}, {0, empty}}, {0, 0, 0, 0}, false},
      {"uniform zlib and raw", {zlib(7), raw(7), pattern(7), zlib(7)}, {7, 7, 7, 7}, false},
      {"two values", {pattern(7), pattern(7), pattern(9), pattern(7)}, {7, 7, 9, 7}, true},
      {"empty then a value", {{0, empty}, pattern(3), zlib(5), raw(6)}, {0, 3, 5, 6}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Builder builder;
    builder.Header(512, 512, 8, 1, 0, 1);
    // Quadrants go in row order: q 0 and 1 are tile row 0, q 2 and 3 are tile row 1.
    for (int q = 0; q < 4; ++q) builder.Record(q / 2, q % 2, c.records[q].first, c.records[q].second);
    Image image = Load(builder.Bytes());
    ASSERT_TRUE(image);
    // The 512 x 512 image is the record's single tile (0, 0); in these cases it holds memory only
    // when the quadrants differ.
    EXPECT_EQ(image->GetTileLoaded(0, 0), c.loaded);
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<uint8_t> pixels = Pixels(image.get());
      for (int q = 0; q < 4; ++q) {
        const size_t x = (q % 2) * 256, y = (q / 2) * 256;
        // Checks the first and last pixel of each quadrant.
        EXPECT_EQ(pixels[y * 512 + x], c.value[q]) << q;
        EXPECT_EQ(pixels[(y + 255) * 512 + x + 255], c.value[q]) << q;
      }
      // After a purge the tile has no memory, and the second pass must read the same values back.
      EXPECT_EQ(image->Purge(), 0);
      EXPECT_FALSE(image->GetTileLoaded(0, 0));
    }
  }
}

// 256 empty records announcing 4096 x 4096 pixels of 64 bytes (4,124 bytes): the read
// takes what its records carry, not the gigabyte of tiles they stand for.
TEST(ImageStream, AStreamOfEmptyRecordsTakesWhatItCarries) {
  // 16 planes of 32 bits make 64-byte pixels. 16 x 16 tiles give 256 records of 16 zero bytes,
  // each a raw record of length 0, and 28 + 4,096 = 4,124 bytes.
  const std::vector<uint8_t> bytes =
      Builder().Header(4096, 4096, 32, 2, 0, 16).Raw(std::vector<uint8_t>(256 * 16, 0)).Bytes();
  ASSERT_EQ(bytes.size(), 4124u);
  ASSERT_TRUE(VelmTest::ResetPeak());
  const long before = VelmTest::PeakKiB();
  Image image = Load(bytes);
  ASSERT_TRUE(image);
  // Growth is checked only where ResidentGrowthChecked allows it, and the load must grow the peak
  // by less than 64 MiB.
  if (VelmTest::ResidentGrowthChecked()) {
    EXPECT_LT(VelmTest::PeakKiB() - before, 64 * 1024);
  }
  // Preset to 1 so the read must store the zeros that the empty records stand for.
  std::vector<uint8_t> corner(64 * 4, 1);
  ASSERT_EQ(VelmImageRead2(image.get(), {4094, 4094, 2, 2}, 0, -1, corner.data(), 0, 0), 0);
  EXPECT_EQ(corner, std::vector<uint8_t>(64 * 4, 0));
}

// ---------------------------------------------------------------- damaged streams

struct Damage {
  const char* name;
  std::vector<uint8_t> bytes;
};

TEST(ImageStream, DamagedStreamsGetAStatusAndNoImage) {
  const std::vector<uint8_t> px = Pixel({1, 2, 3});
  // 196,608 bytes is a whole 256 x 256 tile of 3-byte pixels.
  const std::vector<uint8_t> whole(196608, 5);
  std::vector<uint8_t> good = Deflate(std::vector<uint8_t>(1000, 4));
  std::vector<uint8_t> corrupt = good;
  // Two altered bytes near the start of an otherwise valid zlib stream.
  corrupt[3] ^= 0xFF;
  corrupt[4] ^= 0x55;
  // The last three bytes are cut off.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  // Inflates to one byte more than a tile of 3-byte pixels.
  const std::vector<uint8_t> overlong = Deflate(std::vector<uint8_t>(196608 + 1, 4));
  auto head = [](int w, int h, int d, int s, int a, int p) { return Builder().Header(w, h, d, s, a, p); };
  // Each stream breaks one rule. The causes are: header values out of range, too few records, a
  // bad length or kind, a pattern that is not one pixel, zlib that fails or does not end exactly,
  // or a cut anywhere. A 17-plane, 32-bit pixel is 68 bytes.
  const std::vector<Damage> cases = {
      {"version", Builder().Header(1, 1, 8, 2, 0, 3, -1).Record(0, 0, 1, px).Bytes()},
      {"width 0", head(0, 1, 8, 2, 0, 3).Record(0, 0, 1, px).Bytes()},
      {"width negative", head(-5, 1, 8, 2, 0, 3).Record(0, 0, 1, px).Bytes()},
      {"height 0", head(1, 0, 8, 2, 0, 3).Record(0, 0, 1, px).Bytes()},
      {"depth 1", head(1, 1, 1, 2, 0, 3).Record(0, 0, 1, px).Bytes()},
      {"depth 12", head(1, 1, 12, 2, 0, 3).Record(0, 0, 1, px).Bytes()},
      {"space 4", head(1, 1, 8, 4, 0, 3).Record(0, 0, 1, px).Bytes()},
      {"space negative", head(1, 1, 8, -1, 0, 3).Record(0, 0, 1, px).Bytes()},
      {"transparency 2", head(1, 1, 8, 2, 2, 3).Record(0, 0, 1, px).Bytes()},
      {"transparency of every plane", head(1, 1, 8, 1, 1, 1).Record(0, 0, 1, Pixel({1})).Bytes()},
      {"planes 0", head(1, 1, 8, 2, 0, 0).Record(0, 0, 1, px).Bytes()},
      {"planes 65", head(1, 1, 8, 2, 0, 65).Record(0, 0, 1, px).Bytes()},
      {"huge image, short stream", head(INT32_MAX, INT32_MAX, 32, 2, 0, 64).Record(0, 0, 1, px).Bytes()},
      {"more tiles than records", head(513, 1, 8, 2, 0, 3).Record(0, 0, 1, px).Record(0, 1, 1, px).Bytes()},
      {"negative length", head(1, 1, 8, 2, 0, 3).Int(0).Int(0).Int(0).Int(-1).Raw(px).Bytes()},
      {"length above the tile", head(1, 1, 8, 1, 0, 1).Record(0, 0, 0, std::vector<uint8_t>(65537, 1)).Bytes()},
      {"length past the end", head(1, 1, 8, 2, 0, 3).Int(0).Int(0).Int(0).Int(100).Raw(px).Bytes()},
      {"kind 3", head(1, 1, 8, 2, 0, 3).Record(0, 0, 3, px).Bytes()},
      {"kind negative", head(1, 1, 8, 2, 0, 3).Record(0, 0, -2, px).Bytes()},
      {"pattern shorter than the pixel", head(1, 1, 8, 2, 0, 3).Record(0, 0, 1, Pixel({1, 2})).Bytes()},
      {"pattern longer than the pixel", head(1, 1, 8, 2, 0, 3).Record(0, 0, 1, Pixel({1, 2, 3, 4})).Bytes()},
      {"pattern above 64 bytes", head(1, 1, 32, 2, 0, 17).Record(0, 0, 1, std::vector<uint8_t>(68, 1)).Bytes()},
      {"corrupt zlib", head(1, 1, 8, 2, 0, 3).Record(0, 0, 2, corrupt).Bytes()},
      {"truncated zlib", head(1, 1, 8, 2, 0, 3).Record(0, 0, 2, truncated).Bytes()},
      {"bytes after the zlib stream", head(1, 1, 8, 2, 0, 3).Record(0, 0, 2, trailing).Bytes()},
      {"empty zlib", head(1, 1, 8, 2, 0, 3).Record(0, 0, 2, {}).Bytes()},
      {"zlib past the tile", head(1, 1, 8, 2, 0, 3).Record(0, 0, 2, overlong).Bytes()},
      {"cut inside a record header", head(300, 1, 8, 2, 0, 3).Record(0, 0, 2, Deflate(whole)).Int(0).Int(1).Int(1).Bytes()},
      {"cut inside the header", Builder().Int(0).Int(5).Int(5).Bytes()},
      {"cut inside a payload",
       [&] {
         // Width 300 needs two records, and the last four bytes of the second payload are cut.
         std::vector<uint8_t> b = head(300, 1, 8, 2, 0, 3).Record(0, 0, 1, px).Record(0, 1, 2, Deflate(whole)).Bytes();
         b.resize(b.size() - 4);
         return b;
       }()},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    VelmErrorStatus status = 0;
    LogCapture log;
    Image image = Load(c.bytes, &status);
    // Every case must give the same status and no image, and must log the event.
    EXPECT_EQ(status, 1006);
    EXPECT_FALSE(image);
    EXPECT_NE(log.All().find("Event (1006)"), std::string::npos);
  }
}

// ---------------------------------------------------------------- the tile-byte limit

// The reader's limit while it lives; the earlier one after.
class TileBytesLimit {
 public:
  // Stores the limit in force, then sets the new one. The destructor puts the stored limit back,
  // so one case cannot change the limit for the next.
  explicit TileBytesLimit(int64_t bytes) : fEarlier(VelmImageGetStreamTileBytesLimit()) {
    VelmImageSetStreamTileBytesLimit(bytes);
  }
  ~TileBytesLimit() { VelmImageSetStreamTileBytesLimit(fEarlier); }
  TileBytesLimit(const TileBytesLimit&) = delete;
  TileBytesLimit& operator=(const TileBytesLimit&) = delete;

 private:
  int64_t fEarlier;
};

// The header and one empty raw record (all zeros) per 256-pixel tile.
std::vector<uint8_t> EmptyRecords(int width, int height, int depth, int space, int planes) {
  // With all-zero bytes, each record reads as row 0, column 0, kind 0, length 0.
  std::vector<uint8_t> bytes = Builder().Header(width, height, depth, space, 0, planes).Bytes();
  // There is one record per 256 x 256 tile, rounded up: 5,120 x 5,120 gives 20 x 20 = 400 records.
  const size_t records = static_cast<size_t>((width + 255) / 256) * static_cast<size_t>((height + 255) / 256);
  bytes.resize(bytes.size() + 16 * records, 0);
  return bytes;
}

struct LimitCase {
  const char* name;
  int64_t limit;  // 0: the default
  std::vector<uint8_t> bytes;
  VelmErrorStatus status;
};

TEST(ImageStream, TheTilesAnImageTakesAreBoundedBeforeAnythingIsMade) {
  // Empty raw records of 8-bit gray, or of 32-bit samples in that many planes.
  auto empty = [](int width, int height, int planes) {
    Builder b;
    // One plane means 8-bit gray; more planes mean 32-bit samples, so 16 planes make 64-byte
    // pixels and 17 make 68.
    b.Header(width, height, planes == 1 ? 8 : 32, 2, 0, planes);
    for (int i = 0, n = ((width + 255) / 256) * ((height + 255) / 256); i < n; ++i)
      b.Record(0, 0, 0, {});
    return b.Bytes();
  };
  const int64_t oneTile = 512 * 512;  // the tiled record's tile of 1-byte pixels
  const std::vector<LimitCase> cases = {
      {"one tile at the limit", oneTile, empty(512, 512, 1), 0},
      {"one column more takes a second tile", oneTile, empty(513, 512, 1), 1002},
      {"one row more takes a second tile", 2 * oneTile - 1, empty(512, 513, 1), 1002},
      {"a pixel of 64 bytes at the limit", 64 * oneTile, empty(1, 1, 16), 0},
      {"a pixel of 68 bytes beyond it", 64 * oneTile, empty(1, 1, 17), 1002},
      // Empty records of a 5120 x 5120 image of 64-byte pixels: 6,428 bytes announce 1.6 GiB.
      {"400 empty records of 64-byte pixels", 0, EmptyRecords(5120, 5120, 32, 2, 16), 1002},
      // 1 MiB of records of a 16,777,216 x 256 gray image: 8 GiB.
      {"65,536 empty records of 8-bit gray", 0, EmptyRecords(16777216, 256, 8, 1, 1), 1002},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the case's limit for this iteration only; 0 selects the default.
    const TileBytesLimit limit(c.limit);
    MemoryStream stream(c.bytes);
    // Starts non-null, so the refused cases show that the call stores null.
    __VelmImage* out = reinterpret_cast<__VelmImage*>(8);
    LogCapture log;
    EXPECT_EQ(VelmImageCreateFromStream(stream.get(), &out), c.status);
    Image image = Image::Adopt(out);
    if (c.status == 0) {
      ASSERT_TRUE(image);
      int32_t width = 0;
      // The header's width, read at offset 4 in native order.
      memcpy(&width, c.bytes.data() + 4, 4);
      EXPECT_EQ(image->bounds.width, width);
      continue;
    }
    EXPECT_FALSE(image);
    EXPECT_EQ(stream.Position(), 28);  // nothing past the header was read
    // The line names the limit in force, so the default cases are checked against 1 GiB.
    EXPECT_NE(log.All().find("beyond the tile-byte limit of " + std::to_string(VelmImageGetStreamTileBytesLimit())),
              std::string::npos);
    EXPECT_NE(log.All().find("Event (1002)"), std::string::npos);
  }
}

TEST(ImageStream, TheTileByteLimitIsOneGiBUnlessSet) {
  // Starts from the default, and the guard restores the earlier limit at the end.
  const TileBytesLimit restore(0);
  EXPECT_EQ(VelmImageGetStreamTileBytesLimit(), int64_t{1} << 30);
  VelmImageSetStreamTileBytesLimit(5);
  EXPECT_EQ(VelmImageGetStreamTileBytesLimit(), 5);
  // Zero and negative values reset the limit to 1 GiB.
  for (int64_t reset : {int64_t{0}, int64_t{-3}}) {
    VelmImageSetStreamTileBytesLimit(reset);
    EXPECT_EQ(VelmImageGetStreamTileBytesLimit(), int64_t{1} << 30);
  }
}

// Saving an image the reader would refuse works, and its log line names the limit.
TEST(ImageStream, SavingAnImageBeyondTheReadersLimitSaysSo) {
  // 600 x 10 of 3-byte pixels.
  Image image = Make({0, 0, 600, 10}, 8, 3);
  ASSERT_EQ(VelmImageFill(image.get(), 3), 0);
  // The reader's record holds two 512-pixel tiles of 3-byte pixels.
  const int64_t takes = 2 * 512 * 512 * 3;
  struct Case {
    int64_t limit;
    bool said;
  } cases[] = {{takes - 1, true}, {takes, false}};
  // One byte under what the image takes, the save logs the line and the load is refused as out of
  // memory. At exactly that amount there is no line and the load succeeds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const TileBytesLimit restore(c.limit);
    LogCapture log;
    // The save works in both cases; only its log differs.
    const std::vector<uint8_t> bytes = Save(image.get());
    const std::string line = "takes " + std::to_string(takes) + " bytes of tiles, beyond the tile-byte limit of " +
                             std::to_string(c.limit) + " bytes";
    EXPECT_EQ(log.All().find(line) != std::string::npos, c.said) << log.All();
    VelmErrorStatus status = 0;
    Image back = Load(bytes, &status);
    EXPECT_EQ(status, c.said ? kVelmErrOutOfMemory : kVelmNoErr);
  }
}

// The 1 MiB stream of 65,536 empty records, its limit lifted, read in a child process under
// a 2 GiB address-space limit: its tiles run out of memory, and the reader answers with an
// error status instead of ending the process. Under a sanitizer the limit counts from the
// address space the child holds at its start, and the sanitizer's allocator answers null.
TEST(ImageStream, RunningOutOfAddressSpaceIsAStatusNotAnEnd) {
  const std::string output = VelmTest::TestRoot() + "/address-limit.txt";
  std::vector<std::string> environment;
  bool asan = false, tsan = false;
  // Copies the environment and adds allocator_may_return_null=1 to the sanitizer options, so a
  // failed allocation in the child returns null. ASan's leak check is turned off too.
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
      text += ":allocator_may_return_null=1:detect_leaks=0";
      asan = true;
    } else if (text.rfind("TSAN_OPTIONS=", 0) == 0) {
      text += ":allocator_may_return_null=1";
      tsan = true;
    }
    environment.push_back(text);
  }
  // The options are added even when the variable was absent.
  if (!asan) environment.push_back("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0");
  if (!tsan) environment.push_back("TSAN_OPTIONS=allocator_may_return_null=1");
  std::vector<char*> env;
  // posix_spawn takes a null-terminated array of pointers into strings that outlive the call.
  for (std::string& text : environment) env.push_back(text.data());
  env.push_back(nullptr);
  // The child runs the figures program in its address-limit mode with 2048, the 2 GiB named above.
  char* const arguments[] = {const_cast<char*>(VELM_IMAGE_STREAM_FIGURES), const_cast<char*>("address-limit"),
                             const_cast<char*>("2048"), nullptr};
  posix_spawn_file_actions_t actions;
  ASSERT_EQ(posix_spawn_file_actions_init(&actions), 0);
  // The child's standard output goes to a file that is created or truncated.
  ASSERT_EQ(posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, VELM_IMAGE_STREAM_FIGURES, &actions, nullptr, arguments, env.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  const std::string printed = VelmTest::ReadFile(output);
  // A child ended by a signal fails here, and the message names the signal.
  ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << (WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
  EXPECT_EQ(WEXITSTATUS(wstatus), 0) << printed;
  // The output must start with "status " followed by a number, which is read from just after those
  // 7 characters.
  ASSERT_EQ(printed.rfind("status ", 0), 0u) << printed;
  const int status = std::atoi(printed.c_str() + 7);
  // Either out-of-memory status passes.
  EXPECT_TRUE(status == kVelmErrOutOfMemory || status == kVelmImageErrMemFull) << printed;
}

// ---------------------------------------------------------------- the fuzz target's corpus

TEST(ImageStream, TheFuzzCorpusPassesTheFuzzTargetsCheck) {
  const std::string folder = VELM_IMAGE_STREAM_CORPUS;
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  int accepted = 0, refused = 0, limited = 0;
  while (dirent* entry = readdir(dir)) {
    // Skips ".", ".." and any other name starting with a dot.
    if (entry->d_name[0] == '.') continue;
    SCOPED_TRACE(entry->d_name);
    const std::string contents = VelmTest::ReadFile(folder + "/" + entry->d_name);
    const auto outcome = VelmImageStreamCheck::Check(reinterpret_cast<const uint8_t*>(contents.data()), contents.size());
    // Check sorts each file as accepted, refused or limited; kBroken fails the test.
    EXPECT_NE(outcome, VelmImageStreamCheck::kBroken);
    accepted += outcome == VelmImageStreamCheck::kAccepted;
    refused += outcome == VelmImageStreamCheck::kRefused;
    limited += outcome == VelmImageStreamCheck::kLimited;
  }
  closedir(dir);
  EXPECT_GE(accepted, 6);  // the seeds of every kind
  EXPECT_GE(refused, 1);   // another version
  EXPECT_GE(limited, 2);   // empty records of large images of both shapes
}

}  // namespace
}  // namespace image_stream_tests
