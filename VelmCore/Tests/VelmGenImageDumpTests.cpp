/*
 * Tests the raw dump format of VelmGenImage. write stores the samples of a rectangle, interleaved
 * or planar, followed by a 48-byte footer of three rectangles, under a name that encodes the
 * layout, the type and the memory region's width, height and channels. read and
 * read_dimensions_and_type take such files back. The tests check byte-exact contents, round trips
 * over every type, layout and margin, how leniently the name parser reads and when it refuses,
 * refusal of inconsistent files before any allocation, path and name limits, and the Report and
 * peek texts. Each test works in its own freshly emptied folder named after the test, so file
 * names never clash between tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Image/VelmGenImage.h"
#include "Image/VelmTypeImage.h"
#include "ImageStoreTestSupport.h"
#include "TestRoot.h"

namespace {

// The running test's own folder, with a trailing separator.
std::string Folder() {
  // Uses the gtest name of the running test, so it must only be called while a test runs, as SetUp
  // and the test bodies do.
  return VelmTest::TestRoot() + "/dumps/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
}

// Each test starts with an empty folder of its own.
class VelmGenImageDump : public ::testing::Test {
 protected:
  // An ASSERT in SetUp stops the test before its body if the folder cannot be emptied, so dumps
  // left from earlier runs can never satisfy a check.
  void SetUp() override { ASSERT_TRUE(VelmTest::MakeEmptyDir(Folder())); }
};

// Fills every sample byte of the memory region with a pattern.
void FillPattern(VelmGenImage& image, unsigned seed) {
  const zRect m = image.buffer->memRoi;
  const size_t rowBytes = static_cast<size_t>(m.Width()) * image.buffer->pixelBytes;
  const std::vector<uint8_t> bytes = VelmStoreTest::Pattern(rowBytes * m.Height(), seed);
  // Copies row by row through Address because rowBytes covers only the memory region's own pixels,
  // not the buffer's full row. For memRoi (-2,-2,6,6) with 3 one-byte channels, each of the 8 rows
  // takes 24 pattern bytes.
  for (int r = m.top; r < m.bottom; ++r) memcpy(image.Address(r, m.left), &bytes[(r - m.top) * rowBytes], rowBytes);
}

// Builds the footer that a dump ends with. Each rectangle becomes four int32 edges in the order
// top, left, bottom, right, in the machine's own byte order, so each takes 16 bytes. The tests
// pass them as the processing rectangle, the written rectangle and the original, in that order.
std::string Footer(std::initializer_list<zRect> rects) {
  std::string bytes;
  for (const zRect& r : rects) {
    const int32_t edges[4] = {r.top, r.left, r.bottom, r.right};
    bytes.append(reinterpret_cast<const char*>(edges), sizeof edges);
  }
  return bytes;
}

TEST_F(VelmGenImageDump, InterleavedDumpOfTheExampleByteForByte) {
  // Margins of 2 around a 4x4 roi give the memory region (-2,-2,6,6), which is 8x8 pixels.
  VelmGenImage image(kVelmDataTypeUInt8, 3, zRect(0, 0, 4, 4), zRect(0, 0, 4, 4), 2, 2);
  ASSERT_EQ(image.buffer->memRoi, zRect(-2, -2, 6, 6));
  FillPattern(image, 7);
  const std::string base = Folder() + "t";
  // An empty rectangle writes the whole memory region.
  ASSERT_EQ(image.write(base.c_str(), zRect(), false, false), 0);
  std::string expected;
  // The expected samples are the 8 memory rows from row -2, each 8 pixels x 3 bytes starting at
  // column -2.
  for (int r = -2; r < 6; ++r) expected.append(reinterpret_cast<const char*>(image.Address(r, -2)), 8 * 3);
  expected += Footer({zRect(0, 0, 4, 4), zRect(-2, -2, 6, 6), zRect(0, 0, 4, 4)});
  const std::string file = base + "_rgb_uint8_8x8x3.raw";
  const std::string written = VelmTest::ReadFile(file);
  // 8 x 8 x 3 = 192 sample bytes, plus 3 rectangles x 16 bytes = 240.
  EXPECT_EQ(written.size(), 240u);
  EXPECT_EQ(written, expected);

  VelmGenImage back;
  ASSERT_EQ(back.read(file.c_str()), 0);
  // The reread image must match the samples and rebuild roi and margins from the footer.
  EXPECT_TRUE(back.Equals(image));
  EXPECT_EQ(back.Channels(), 3);
  EXPECT_EQ(back.buffer->roi, zRect(0, 0, 4, 4));
  EXPECT_EQ(back.buffer->marginX, 2);
  EXPECT_EQ(back.buffer->marginY, 2);

  // A sub-rectangle: its own samples, P and W both the rectangle, the name still 8x8x3.
  const std::string sub = Folder() + "sub";
  ASSERT_EQ(image.write(sub.c_str(), zRect(1, 1, 3, 3), false, false), 0);
  std::string subExpected;
  // Only the 2x2 rectangle's samples, 12 bytes, come before the footer, yet the name keeps the
  // memory region's 8x8x3.
  for (int r = 1; r < 3; ++r) subExpected.append(reinterpret_cast<const char*>(image.Address(r, 1)), 2 * 3);
  subExpected += Footer({zRect(1, 1, 3, 3), zRect(1, 1, 3, 3), zRect(0, 0, 4, 4)});
  EXPECT_EQ(VelmTest::ReadFile(sub + "_rgb_uint8_8x8x3.raw"), subExpected);
  // Planar: channel by channel.
  ASSERT_EQ(image.write(sub.c_str(), zRect(1, 1, 3, 3), true, false), 0);
  // Planar order puts all samples of channel 0 row by row, then channel 1, then channel 2, and the
  // name's tag changes from rgb to pla.
  std::string planar;
  for (int ch = 0; ch < 3; ++ch)
    for (int r = 1; r < 3; ++r)
      for (int c = 1; c < 3; ++c) planar += static_cast<char>(image.Address(r, c)[ch]);
  planar += Footer({zRect(1, 1, 3, 3), zRect(1, 1, 3, 3), zRect(0, 0, 4, 4)});
  EXPECT_EQ(VelmTest::ReadFile(sub + "_pla_uint8_8x8x3.raw"), planar);
  // The roi as the rectangle keeps P the roi.
  ASSERT_EQ(image.write(sub.c_str(), zRect(0, 0, 4, 4), false, false), 0);
  const std::string roiDump = VelmTest::ReadFile(sub + "_rgb_uint8_8x8x3.raw");
  // 48 is the footer's size, so this compares only the footer at the end of the file.
  EXPECT_EQ(roiDump.substr(roiDump.size() - 48),
            Footer({zRect(0, 0, 4, 4), zRect(0, 0, 4, 4), zRect(0, 0, 4, 4)}));
  // A top of -3 lies above the memory region's top of -2, so write returns 1073.
  EXPECT_EQ(image.write(sub.c_str(), zRect(-3, 0, 2, 2), false, false), 1073) << "outside the memory region";
}

TEST_F(VelmGenImageDump, WriteThenReadGivesAnEqualImage) {
  int n = 0;
  // Covers every type from UInt8 to Flt32, both layouts, names with and without position, and
  // margins 0 and 3, giving each combination its own file and pattern seed n.
  for (int type = kVelmDataTypeUInt8; type <= kVelmDataTypeFlt32; ++type)
    for (bool planar : {true, false})
      for (bool withPosition : {true, false})
        for (int margin : {0, 3}) {
          SCOPED_TRACE(testing::Message() << type << (planar ? " planar" : " interleaved")
                                          << (withPosition ? " with position" : "") << " margin " << margin);
          // Channels run 2, 3, 4, 1, 2 over types 1 to 5. Margin 3 gives marginX 3 and marginY 3/3
          // = 1, so the roi's 40 rows x 100 columns grow to a memory region 106 wide and 42 high.
          VelmGenImage image(static_cast<VelmDataType>(type), 1 + type % 4, zRect(-4, 8, 36, 108), zRect(), margin,
                             margin / 3);
          FillPattern(image, static_cast<unsigned>(++n));
          const std::string base = Folder() + "trip_" + std::to_string(n);
          ASSERT_EQ(image.write(base.c_str(), zRect(), planar, withPosition), 0);
          char name[256];
          // It is zero-filled with one byte more than the 10 handed to VelmDataTypeEncode, so the
          // type text stays terminated.
          char typeName[11] = {};
          VelmDataTypeEncode(static_cast<VelmDataType>(type), typeName, 10);
          const zRect m = image.buffer->memRoi;
          // With position, the name also carries the memory region's top and left. For margin 3
          // this is top -4 - 1 = -5 and left 8 - 3 = 5, giving _T-5_L5.
          if (withPosition)
            snprintf(name, sizeof name, "%s_T%d_L%d_%s_%s_%dx%dx%d.raw", base.c_str(), m.top, m.left,
                     planar ? "pla" : "rgb", typeName, m.Width(), m.Height(), image.Channels());
          else
            snprintf(name, sizeof name, "%s_%s_%s_%dx%dx%d.raw", base.c_str(), planar ? "pla" : "rgb", typeName,
                     m.Width(), m.Height(), image.Channels());
          // The name is rebuilt here independently of write, so any change in write's naming makes
          // this read fail.
          VelmGenImage back;
          ASSERT_EQ(back.read(name), 0);
          EXPECT_TRUE(back.Equals(image));
          // origin was passed empty, and the round trip must keep that as well as the roi.
          EXPECT_TRUE(back.HasSameOriginDimensions(image));
          EXPECT_TRUE(back.HasSameRoiDimensions(image));
        }
}

TEST_F(VelmGenImageDump, NameParser) {
  const struct {
    const char* name;
    int status, type, width, height, channels;
    bool planar;
  } cases[] = {
      {"out/mask_pla_flt32_100x40x1.raw", 0, 5, 100, 40, 1, true},
      {"out/mask_T-4_L8_pla_flt32_100x40x1.raw", 0, 5, 100, 40, 1, true},
      {"t_rgb_uint8_8x8x3.raw", 0, 1, 8, 8, 3, false},
      {"x_y/box_x_rgb_int16_7x5x2.raw", 0, 3, 7, 5, 2, false},
      {"t_rgb_uint16_-7x+5x 2.raw", 0, 2, -7, 5, 2, false},
      {"t_rgb_uint16_ax5x2z.raw", 0, 2, 0, 5, 2, false},
      {"t_rgb_int32_99999999999x1x1.raw", 0, 4, 2147483647, 1, 1, false},
      {"t_rgb_uint8_8x8x3", 1005, 0, 0, 0, 0, false},
      {"t_xyz_uint8_8x8x3.raw", 1005, 1, 8, 8, 3, false},
      {"t_rgb_int8_8x8x3.raw", 1005, 0, 8, 8, 3, false},
      {"t_rgb_UINT8_8x8x3.raw", 1005, 0, 8, 8, 3, false},
      {"rgb_uint8_8x8x3.raw", 1005, 1, 8, 8, 3, false},
      {"t_rgb_uint8_8x3.raw", 1005, 0, 0, 0, 3, false},
      {"t_rgb_uint8_8x8.raw", 1005, 0, 0, 0, 8, false},
      {"", 1005, 0, 0, 0, 0, false},
  };
  // Sizes are read leniently: signs and leading blanks pass (-7, +5, ' 2'), a non-numeric field
  // gives 0, trailing letters are ignored, and 99999999999 saturates to 2147483647. With too few
  // sizes, the last number goes to channels. A missing .raw, an unknown tag, an unknown or
  // uppercase type, or a missing base name returns 1005, and only the no-.raw and empty cases
  // leave every output at zero.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Outputs start at -9 and at the opposite planar flag, so the expected zeros and flags prove
    // what the parser itself wrote.
    VelmDataType type = kVelmDataTypeFlt32;
    int width = -9, height = -9, channels = -9;
    bool planar = !c.planar;
    EXPECT_EQ(VelmGenImage::read_dimensions_and_type(c.name, type, width, height, channels, planar), c.status);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(planar, c.planar);
  }
}

// One refused file: sampleBytes bytes of 0x11 followed by footer, saved under name.
struct CraftedCase {
  const char* what;
  const char* name;
  size_t sampleBytes;
  std::string footer;
};

TEST_F(VelmGenImageDump, CraftedDumpsAreRefusedBeforeAnythingIsAllocated) {
  // A consistent footer for an 8x8x3 dump with margins 2 around a 4x4 roi. Several cases keep it
  // and break only the name or the sample count.
  const std::string good = Footer({zRect(0, 0, 4, 4), zRect(-2, -2, 6, 6), zRect(0, 0, 4, 4)});
  const CraftedCase cases[] = {
      {"short footer", "c_rgb_uint8_8x8x3.raw", 192, good.substr(0, 40)},
      {"no footer", "c_rgb_uint8_8x8x3.raw", 192, ""},
      {"asymmetric margins", "c_rgb_uint8_8x8x3.raw", 192,
       Footer({zRect(0, 0, 4, 4), zRect(-2, -1, 6, 6), zRect(0, 0, 4, 4)})},
      {"negative margins", "c_rgb_uint8_4x4x3.raw", 48,
       Footer({zRect(-1, -1, 5, 5), zRect(0, 0, 4, 4), zRect(0, 0, 8, 8)})},
      {"footer wider than the name", "c_rgb_uint8_8x8x3.raw", 192,
       Footer({zRect(0, 0, 4, 6), zRect(-2, -2, 6, 8), zRect(0, 0, 8, 8)})},
      {"empty processing rectangle", "c_rgb_uint8_8x8x3.raw", 192,
       Footer({zRect(2, 2, 2, 2), zRect(-2, -2, 6, 6), zRect(0, 0, 8, 8)})},
      {"original short of the roi", "c_rgb_uint8_8x8x3.raw", 192,
       Footer({zRect(0, 0, 4, 4), zRect(-2, -2, 6, 6), zRect(0, 0, 3, 3)})},
      // Its margins would make a memory region of 3996 x 3996 pixels out of 48 bytes.
      {"processing rectangle turned inside out", "c_rgb_uint8_4x4x3.raw", 48,
       Footer({zRect(1000, 1000, -996, -996), zRect(0, 0, 4, 4), zRect(0, 0, 4, 4)})},
      {"margins beyond the int range", "c_rgb_uint8_8x8x3.raw", 192,
       Footer({zRect(INT32_MAX - 1, 0, INT32_MAX, 4), zRect(INT32_MIN, -2, -3, 6), zRect()})},
      {"huge sizes", "c_rgb_flt32_2000000000x2000000000x4.raw", 16, good},
      {"sizes that overflow 64 bits", "c_rgb_flt32_2147483647x2147483647x2147483647.raw", 16, good},
      {"zero width", "c_rgb_uint8_0x8x3.raw", 0, Footer({zRect(0, 0, 8, 0), zRect(0, 0, 8, 0), zRect()})},
      {"negative height", "c_rgb_uint8_8x-8x3.raw", 0, good},
      {"zero channels", "c_rgb_uint8_8x8x0.raw", 0, good},
      {"short samples", "c_rgb_uint8_8x8x3.raw", 191, good},
      {"samples beyond the name", "c_rgb_uint8_8x8x3.raw", 193, good},
      {"short planar samples", "c_pla_uint16_8x8x3.raw", 383, good},
  };
  int n = 0;
  for (const CraftedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = Folder() + "crafted" + std::to_string(++n) + "/";
    const std::string file = folder + c.name;
    // Each file has one flaw. Examples are 191 or 193 bytes where uint8 8x8x3 needs 192, 383 where
    // planar uint16 8x8x3 needs 384, and 2147483647 cubed times 4 bytes, which passes 64 bits.
    ASSERT_TRUE(VelmTest::WriteFile(file, std::string(c.sampleBytes, '\x11') + c.footer));
    VelmGenImage image;
    // The untyped read returns 1074 and must leave buffer null, so no name or footer can make it
    // allocate memory sized from what the file claims.
    EXPECT_EQ(image.read(file.c_str()), 1074);
    EXPECT_EQ(image.buffer, nullptr) << "nothing allocated";
    VelmTypeImage<unsigned char> bytes;
    VelmTypeImage<unsigned short> shorts;
    VelmTypeImage<float> floats;
    // Each typed read of the same file returns 1005 instead, whether or not its type matches the
    // file's.
    for (VelmGenImage* typed : {static_cast<VelmGenImage*>(&bytes), static_cast<VelmGenImage*>(&shorts),
                                static_cast<VelmGenImage*>(&floats)}) {
      EXPECT_EQ(typed->read(file.c_str()), 1005);
      EXPECT_EQ(typed->buffer, nullptr);
    }
  }
  // Accepted: margins 2 and 1.
  const std::string file = Folder() + "ok_rgb_uint8_6x8x3.raw";
  // 6 x 8 x 3 = 144 sample bytes. The memory rectangle (-2,-1,6,5) around roi (0,0,4,4) gives
  // marginY 2, marginX 1 and 6 columns.
  ASSERT_TRUE(VelmTest::WriteFile(
      file, std::string(144, '\x22') + Footer({zRect(0, 0, 4, 4), zRect(-2, -1, 6, 5), zRect(0, 0, 4, 4)})));
  VelmTypeImage<unsigned char> image;
  ASSERT_EQ(image.read(file.c_str()), 0);
  EXPECT_EQ(image.buffer->marginY, 2);
  EXPECT_EQ(image.buffer->marginX, 1);
  // Row 5, column 4 is the last pixel of the memory region, so this reads the file's final sample.
  EXPECT_EQ(image(5, 4, 2), 0x22);
  // A typed image of another type leaves its pixels alone.
  VelmTypeImage<unsigned short> shorts(1, zRect(0, 0, 2, 2), zRect(), 0, 0);
  VelmVolBuffer* before = shorts.buffer;
  // The shorts image has its own buffer; the type mismatch returns 1005 and keeps that same buffer
  // pointer.
  EXPECT_EQ(shorts.read(file.c_str()), 1005);
  EXPECT_EQ(shorts.buffer, before);
}

TEST_F(VelmGenImageDump, NamesAndPathsAreChecked) {
  // A 2x2x1 uint8 dump holds 4 sample bytes plus the 48-byte footer, 52 bytes in all.
  VelmGenImage image(kVelmDataTypeUInt8, 1, zRect(0, 0, 2, 2), zRect(), 0, 0);
  const std::string folder = Folder();
  // This overload takes the folder and the base name apart and joins them itself.
  EXPECT_EQ(image.write(folder.c_str(), "plain", zRect(), false, false), 0);
  EXPECT_EQ(VelmTest::ReadFile(folder + "plain_rgb_uint8_2x2x1.raw").size(), 4u + 48u);
  // Names with a separator, the two dot entries, absolute names and a null name are each refused
  // with 1073.
  for (const char* name : {"sub/name", "..", ".", "/abs"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(image.write(folder.c_str(), name, zRect(), false, false), 1073);
  }
  EXPECT_EQ(image.write(folder.c_str(), nullptr, zRect(), false, false), 1073);
  // The folder plus this name already make 2048 characters before the suffix is added.
  const std::string longName(2048 - folder.size(), 'n');
  EXPECT_EQ(image.write(folder.c_str(), longName.c_str(), zRect(), false, false), 1073);
  const std::string longBase = folder + std::string(2030 - folder.size(), 'n');
  // 2030 characters plus the 20-character suffix _rgb_uint8_2x2x1.raw make 2050.
  EXPECT_EQ(image.write(longBase.c_str(), zRect(), false, false), 1073) << "the file name would pass 2047";
  const std::string longPath = folder + std::string(2100, 'n') + "_rgb_uint8_2x2x1.raw";
  VelmGenImage back;
  // read refuses the overlong path with 1074.
  EXPECT_EQ(back.read(longPath.c_str()), 1074);
  // Writing into a folder that does not exist returns 1073.
  EXPECT_EQ(image.write((folder + "missing/").c_str(), "name", zRect(), false, false), 1073);

  // A link at the name is replaced, and what it pointed to stays as it was.
  const std::string target = folder + "target";
  ASSERT_TRUE(VelmTest::WriteFile(target, "keep"));
  const std::string linked = folder + "linked_rgb_uint8_2x2x1.raw";
  ASSERT_EQ(symlink(target.c_str(), linked.c_str()), 0);
  ASSERT_EQ(image.write(folder.c_str(), "linked", zRect(), false, false), 0);
  struct stat info;
  // lstat looks at the link path itself, so S_ISREG shows the dump took the place of the link
  // instead of following it.
  ASSERT_EQ(lstat(linked.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(VelmTest::ReadFile(target), "keep");
  // No temporary file is left beside the dumps.
  for (const char* name : {"plain_rgb_uint8_2x2x1.raw", "linked_rgb_uint8_2x2x1.raw"})
    EXPECT_EQ(VelmTest::ReadFile(folder + name).size(), 52u);
}

// Removes the file after reading because peek appends, so the next check starts from no file.
std::string ReadAndRemove(const std::string& path) {
  const std::string text = VelmTest::ReadFile(path);
  unlink(path.c_str());
  return text;
}

TEST_F(VelmGenImageDump, ReportAndPeekTexts) {
  // marginX 1 and marginY 2 around rows 10..12 and columns 20..23 give memRoi rows 8..14 and
  // columns 19..24, which is 6 rows by 5 columns as the report shows. Data type 5 is flt32, as in
  // the name parser cases.
  VelmGenImage image(kVelmDataTypeFlt32, 2, zRect(10, 20, 12, 23), zRect(0, 0, 480, 640), 1, 2);
  const std::string report = Folder() + "report.txt";
  FILE* out = fopen(report.c_str(), "w");
  ASSERT_NE(out, nullptr);
  char title[] = "== title ==\n";
  image.Report(out, title);
  fclose(out);
  EXPECT_EQ(ReadAndRemove(report),
            "== title ==\n"
            "   VelmVolBuffer memory buffer dimensions\n\n"
            "    data type: 5\n    # of rows: 6\n    # of cols: 5\n# of channels: 2\n\n"
            "    region of interest for memory (memRoi)\n"
            "        top: 8\n     bottom: 14\n       left: 19\n      right: 24\n\n"
            "    region of interest for processing (roi)\n"
            "        top: 10\n     bottom: 12\n       left: 20\n      right: 23\n\n"
            "    original image\n      width: 640\n     height: 480\n");

  // Channel 1 of every memory pixel gets row + column/100, for example 12.22 at row 12, column 22.
  for (int r = 8; r < 14; ++r)
    for (int c = 19; c < 24; ++c) reinterpret_cast<float*>(image.Address(r, c))[1] = static_cast<float>(r) + c / 100.0f;
  const std::string peek = Folder() + "peek.txt";
  // Peeks 3 columns by 2 rows from row 12, column 22. Column 24 lies past the memory region, and
  // channel 7 of a two-channel image is shown as channel 1.
  ASSERT_EQ(image.peek(peek.c_str(), "floats", 12, 22, 7, 3, 2), 0);
  // A position outside the memory region is a blank field.
  const std::string kBlankField(12, ' ');
  EXPECT_EQ(ReadAndRemove(peek),
            std::string("floats\n"
            "3 x 2 x 2  (w x h x c)     channel 1\n"
            "\n             "
            "    22          23          24      \n"
            "_______________________________________\n") +
            "    12    | " + " 12.2200    " + " 12.2300    " + kBlankField + "\n" +
            "    13    | " + " 13.2200    " + " 13.2300    " + kBlankField + "\n" +
            "\n\n");
  // The memory region of shorts spans rows and columns 0..2, so row -1 lies outside it.
  VelmTypeImage<short> shorts(1, zRect(0, 0, 2, 2), zRect(), 0, 0);
  shorts = static_cast<short>(-3);
  // Channel -5 is shown as channel 0, and the single row asked for, -1, is blank throughout.
  ASSERT_EQ(shorts.peek(peek.c_str(), nullptr, -1, 0, -5, 2, 1), 0);
  // Zero rows still write the size line and an empty column header.
  ASSERT_EQ(shorts.peek(peek.c_str(), nullptr, 0, 0, 0, 2, 0), 0);  // appended
  EXPECT_EQ(ReadAndRemove(peek),
            std::string("2 x 2 x 1  (w x h x c)     channel 0\n"
            "\n             "
            "     0           1      \n"
            "__________________________\n") +
            "    -1    | " + kBlankField + kBlankField + "\n" +
            "\n\n"
            "2 x 2 x 1  (w x h x c)     channel 0\n"
            "\n             \n\n\n\n");
  VelmGenImage none;
  ASSERT_EQ(none.peek(peek.c_str(), "none", 0, 0, 0, 1, 1), 0);
  // An image without a buffer reports 0 x 0 x 0 and channel -1 after the title, and writes no
  // table.
  EXPECT_EQ(ReadAndRemove(peek), "none\n0 x 0 x 0  (w x h x c)     channel -1\n");
  // peek still returns 0 when the folder does not exist.
  EXPECT_EQ(image.peek((Folder() + "missing/peek.txt").c_str(), "x", 0, 0, 0, 1, 1), 0);
}

}  // namespace
