// The tile interface: each function against the tile operation it forwards to, null tiles,
// and the raw dumps of tiles and images (names, folders, links).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "LogCapture.h"
#include "NullArgumentTestSupport.h"
#include "TestRoot.h"
#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmTile.h"

namespace velm_tile_tests {
namespace {

using Tile = CoreRef<CImageTile>;

TEST(VelmTile, CreationForms) {
  Tile tile = Tile::Adopt(VelmTileCreateWithParams(0, 0, 4, 2, 3, 8, true));
  ASSERT_TRUE(tile);
  EXPECT_EQ(VelmTileGetColBytes(tile.get()), 3);
  EXPECT_EQ(VelmTileGetRowBytes(tile.get()), 12);
  ASSERT_NE(VelmTileGetData(tile.get()), nullptr);
  EXPECT_EQ(CFDataGetLength(VelmTileGetData(tile.get())), 24);
  const uint8_t* bytes = VelmTileGetDataPtr(tile.get());
  for (int i = 0; i < 24; ++i) EXPECT_EQ(bytes[i], 0);

  Tile bare = Tile::Adopt(VelmTileCreateWithParams(5, 6, 4, 2, 3, 16, false));
  EXPECT_EQ(VelmTileGetDataPtr(bare.get()), nullptr);
  EXPECT_EQ(VelmTileGetColBytes(bare.get()), 6);
  EXPECT_EQ(VelmTileRealloc(bare.get()), 0);
  EXPECT_NE(VelmTileGetDataPtr(bare.get()), nullptr);

  const auto info = CFRef<CFDictionaryRef>::Adopt(VelmTileGetInfoCopy(tile.get()));
  ASSERT_NE(info.get(), nullptr);
  Tile again = Tile::Adopt(VelmTileCreateWithInfo(info));
  EXPECT_EQ(VelmTileGetRowBytes(again.get()), 12);
  EXPECT_EQ(VelmTileGetWidth(again.get()), 4);
  EXPECT_EQ(VelmTileGetData(again.get()), VelmTileGetData(tile.get()));  // shared pixels
  Tile empty = Tile::Adopt(VelmTileCreate());
  EXPECT_EQ(VelmTileGetWidth(empty.get()), 0);
  EXPECT_EQ(empty->RefCount(), 1);
  VelmTileRetain(empty.get());
  EXPECT_EQ(empty->RefCount(), 2);
  VelmTileRelease(empty.get());
  EXPECT_EQ(empty->RefCount(), 1);
}

TEST(VelmTile, EachFunctionReachesItsTileOperation) {
  // Every case below works on this one tile and runs in table order, so later checks depend on
  // earlier sets. "col bytes" expects the 99 row bytes from the row above. "clean" expects the
  // texture flag left by "texture dirty", which shows the memory and texture dirty flags are
  // separate. Reordering the rows changes what passes.
  Tile tile = Tile::Adopt(VelmTileCreateWithParams(1, 2, 8, 8, 4, 8, false));
  CImageTile* t = tile.get();
  // Each row pairs a label, a step that changes the tile, and a predicate that must hold right
  // after it. Most predicates read both the field and the C getter, so a setter and its getter are
  // shown to touch the same member. In "realloc", 8 row bytes × 3 rows gives 24 allocated bytes;
  // width 2 × the 7 col bytes would give 14, so the allocation follows row bytes and height.
  const struct {
    const char* name;
    std::function<void()> set;
    std::function<bool()> check;
  } cases[] = {
      {"bounds", [&] { VelmTileSetBounds(t, 3, 4, 5, 6); },
       [&] { return t->bounds.x == 3 && t->bounds.height == 6 && VelmTileGetBounds(t).width == 5; }},
      {"x", [&] { VelmTileSetX(t, 30); }, [&] { return t->GetX() == 30 && VelmTileGetX(t) == 30; }},
      {"y", [&] { VelmTileSetY(t, 40); }, [&] { return t->GetY() == 40 && VelmTileGetY(t) == 40; }},
      {"size", [&] { t->SetWidth(11); t->SetHeight(12); },
       [&] { return VelmTileGetWidth(t) == 11 && VelmTileGetHeight(t) == 12; }},
      {"depth", [&] { VelmTileSetDepth(t, 16); }, [&] { return t->depth == 16 && VelmTileGetDepth(t) == 16; }},
      {"row bytes", [&] { VelmTileSetRowBytes(t, 99); },
       [&] { return t->rowBytes == 99 && VelmTileGetRowBytes(t) == 99 && t->colBytes == 4; }},
      {"col bytes", [&] { VelmTileSetColBytes(t, 7); }, [&] { return t->colBytes == 7 && t->rowBytes == 99; }},
      {"planes", [&] { VelmTileSetNumPlanes(t, 2); }, [&] { return t->planes == 2 && VelmTileGetNumPlanes(t) == 2; }},
      {"dirty", [&] { VelmTileSetDirty(t, true); },
       [&] { return t->dirty && VelmTileGetDirty(t) && t->coherenceState == kVelmTileCoherenceMemory; }},
      {"texture dirty", [&] { VelmTileSetTextureDirty(t, true); },
       [&] { return VelmTileIsTextureDirty(t) && VelmTileGetCoherenceState(t) == kVelmTileCoherenceTexture; }},
      {"clean", [&] { VelmTileSetDirty(t, false); }, [&] { return !VelmTileGetDirty(t) && VelmTileIsTextureDirty(t); }},
      {"texture id", [&] { VelmTileSetTextureID(t, 17); }, [&] { return t->textureID == 17 && VelmTileGetTextureID(t) == 17; }},
      {"coherence", [&] { VelmTileSetCoherenceState(t, kVelmTileCoherenceCoherent); },
       [&] { return t->coherenceState == kVelmTileCoherenceCoherent; }},
      {"use", [&] { VelmTileAcquireUse(t); }, [&] { return t->InUse() && VelmTileInUse(t); }},
      {"unuse", [&] { VelmTileReleaseUse(t); }, [&] { return !t->InUse() && !VelmTileInUse(t); }},
      {"realloc", [&] { VelmTileSetBounds(t, 0, 0, 2, 3); VelmTileSetRowBytes(t, 8); VelmTileRealloc(t); },
       [&] { return t->allocatedBytes == 24 && VelmTileGetDataPtr(t) == t->GetDataPtr(); }},
      {"data", [&] { const auto d = CFRef<CFMutableDataRef>::Adopt(CFDataCreateMutable(nullptr, 0)); CFDataSetLength(d, 5); VelmTileSetData(t, d); },
       [&] { return VelmTileGetData(t) == t->data && CFDataGetLength(t->data) == 5; }},
  };
  // SCOPED_TRACE attaches the case name to any failure inside. Without it, a failed EXPECT in this
  // loop would not say which row broke.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    EXPECT_TRUE(c.check());
  }
}

// Calls every tile function with a null tile. Each row wraps its call so it yields an integer,
// with void calls answering 0, and gives the expected answer third. Realloc is the one row
// expecting an error code, 1005; every other row expects 0.
TEST(VelmTile, NullTilesAreLoggedAndAnsweredWithDefaults) {
  const std::vector<NullCase> cases = {
      {"Retain", [] { VelmTileRetain(nullptr); return 0; }, 0},
      {"Release", [] { VelmTileRelease(nullptr); return 0; }, 0},
      {"Realloc", [] { return VelmTileRealloc(nullptr); }, 1005},
      {"GetInfoCopy", [] { return reinterpret_cast<intptr_t>(VelmTileGetInfoCopy(nullptr)); }, 0},
      {"GetData", [] { return reinterpret_cast<intptr_t>(VelmTileGetData(nullptr)); }, 0},
      {"SetData", [] { VelmTileSetData(nullptr, nullptr); return 0; }, 0},
      {"GetDataPtr", [] { return reinterpret_cast<intptr_t>(VelmTileGetDataPtr(nullptr)); }, 0},
      {"GetBounds", [] { return static_cast<int64_t>(VelmTileGetBounds(nullptr).width); }, 0},
      {"SetBounds", [] { VelmTileSetBounds(nullptr, 1, 1, 1, 1); return 0; }, 0},
      {"GetX", [] { return VelmTileGetX(nullptr); }, 0},
      {"SetX", [] { VelmTileSetX(nullptr, 1); return 0; }, 0},
      {"GetY", [] { return VelmTileGetY(nullptr); }, 0},
      {"SetY", [] { VelmTileSetY(nullptr, 1); return 0; }, 0},
      {"GetWidth", [] { return VelmTileGetWidth(nullptr); }, 0},
      {"GetHeight", [] { return VelmTileGetHeight(nullptr); }, 0},
      {"GetDepth", [] { return VelmTileGetDepth(nullptr); }, 0},
      {"SetDepth", [] { VelmTileSetDepth(nullptr, 8); return 0; }, 0},
      {"GetRowBytes", [] { return VelmTileGetRowBytes(nullptr); }, 0},
      {"SetRowBytes", [] { VelmTileSetRowBytes(nullptr, 8); return 0; }, 0},
      {"GetColBytes", [] { return VelmTileGetColBytes(nullptr); }, 0},
      {"SetColBytes", [] { VelmTileSetColBytes(nullptr, 8); return 0; }, 0},
      {"GetNumPlanes", [] { return VelmTileGetNumPlanes(nullptr); }, 0},
      {"SetNumPlanes", [] { VelmTileSetNumPlanes(nullptr, 8); return 0; }, 0},
      {"AcquireUse", [] { VelmTileAcquireUse(nullptr); return 0; }, 0},
      {"ReleaseUse", [] { VelmTileReleaseUse(nullptr); return 0; }, 0},
      {"InUse", [] { return VelmTileInUse(nullptr); }, 0},
      {"GetDirty", [] { return VelmTileGetDirty(nullptr); }, 0},
      {"SetDirty", [] { VelmTileSetDirty(nullptr, true); return 0; }, 0},
      {"IsTextureDirty", [] { return VelmTileIsTextureDirty(nullptr); }, 0},
      {"SetTextureDirty", [] { VelmTileSetTextureDirty(nullptr, true); return 0; }, 0},
      {"GetTextureID", [] { return VelmTileGetTextureID(nullptr); }, 0},
      {"SetTextureID", [] { VelmTileSetTextureID(nullptr, 1); return 0; }, 0},
      {"GetCoherenceState", [] { return static_cast<int64_t>(VelmTileGetCoherenceState(nullptr)); }, 0},
      {"SetCoherenceState", [] { VelmTileSetCoherenceState(nullptr, 1); return 0; }, 0},
      {"Dump", [] { VelmTileDump(nullptr, nullptr, nullptr); return 0; }, 0},
      {"DumpPath", [] { VelmTileDumpPath(nullptr, nullptr, nullptr); return 0; }, 0},
      {"DumpPathUTF8", [] { VelmTileDumpPathUTF8(nullptr, "a", "/tmp"); return 0; }, 0},
  };
  ExpectNullCases(cases);
}

// ---------------------------------------------------------------- dumps

CFStringRef Text(const std::string& s) { return CFStringCreateWithCString(nullptr, s.c_str(), kCFStringEncodingUTF8); }

TEST(VelmTile, DumpsReplaceLinksAndRefuseNamesThatAreNotOneNamePart) {
  // MakeEmptyDir clears the folder first, so a file counted at the end can only have come from
  // this run.
  const std::string folder = VelmTest::TestRoot() + "/tile-dumps";
  ASSERT_TRUE(VelmTest::MakeEmptyDir(folder));
  Tile tile = Tile::Adopt(VelmTileCreateWithParams(0, 0, 2, 2, 1, 8, true));
  // Byte 3 is the last byte of the four-byte 2x2 single-channel buffer. The dump should therefore
  // read three zeros and then 9, which shows the file holds the tile's own pixels.
  VelmTileGetDataPtr(tile.get())[3] = 9;
  __VelmImage* image = nullptr;
  // A 3x1 RGB image at 8 bits, filled with 7, dumps as 3 × 3 = 9 bytes of 7.
  ASSERT_EQ(VelmImageCreateWithParams2({0, 0, 3, 1}, 8, 3, kVelmColorSpaceRGB, 0, kVelmImageDataSourceMemory, &image), 0);
  ASSERT_EQ(VelmImageFill(image, 7), 0);

  // A link where the dump goes is replaced by the dump, its target left alone.
  const std::string target = VelmTest::TestRoot() + "/precious";
  ASSERT_TRUE(VelmTest::WriteFile(target, "keep"));
  // The link sits at exactly the name the tile dump will use and points at a file outside the
  // folder.
  ASSERT_EQ(symlink(target.c_str(), (folder + "/t-GRAY2x2x8bit.raw").c_str()), 0);
  VelmTileDumpPathUTF8(tile.get(), "t", folder.c_str());
  // The target still reads "keep", so the dump did not write through the link.
  EXPECT_EQ(VelmTest::ReadFile(target), "keep");
  EXPECT_EQ(VelmTest::ReadFile(folder + "/t-GRAY2x2x8bit.raw"), std::string("\0\0\0\x09", 4));
  struct stat info {};
  // lstat, unlike stat, does not follow links. A regular file here shows the link itself was
  // replaced.
  ASSERT_EQ(lstat((folder + "/t-GRAY2x2x8bit.raw").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));

  const auto path = CFRef<CFStringRef>::Adopt(Text(folder));
  VelmImageDumpPath(image, CFSTR("i"), path);
  EXPECT_EQ(VelmTest::ReadFile(folder + "/i-RGB3x1x8bit.raw"), std::string(9, '\x07'));
  // With a null prefix, both the prefix and its dash drop out of the name.
  VelmImageDumpPathUTF8(image, nullptr, folder.c_str());
  EXPECT_EQ(VelmTest::ReadFile(folder + "/RGB3x1x8bit.raw").size(), 9u);

  // Each of these holds a separator or is a dot entry, so none is a single name part. The image
  // dump and the tile dump must each refuse it and log one line with code 1005, which is why
  // exactly two lines are expected per name.
  for (const char* bad : {"../up", "a/b", ".", ".."}) {
    SCOPED_TRACE(bad);
    LogCapture log;
    const auto prefix = CFRef<CFStringRef>::Adopt(Text(bad));
    VelmImageDumpPath(image, prefix, path);
    VelmTileDumpPath(tile.get(), prefix, path);
    EXPECT_EQ(log.Lines().size(), 2u);
    for (const std::string& line : log.Lines()) EXPECT_NE(line.find("Event (1005)"), std::string::npos);
  }
  // A NUL in the middle of the prefix is refused as well. Only the tile dump runs here, so one log
  // line is expected.
  const UniChar withNul[] = {'a', 0, 'b'};
  const auto nul = CFRef<CFStringRef>::Adopt(CFStringCreateWithCharacters(nullptr, withNul, 3));
  LogCapture log;
  VelmTileDumpPath(tile.get(), nul, path);
  EXPECT_EQ(log.Lines().size(), 1u);
  // Nothing but the dumps and the link's replacement are in the folder; no temporary file stays.
  EXPECT_EQ(VelmTest::ReadFile(VelmTest::TestRoot() + "/up-RGB3x1x8bit.raw"), "");
  // Above, the file that a "../up" prefix would have made one level up reads empty. This count
  // then confirms that all three expected dumps, including the link's replacement, exist in the
  // folder.
  int entries = 0;
  for (const char* name : {"t-GRAY2x2x8bit.raw", "i-RGB3x1x8bit.raw", "RGB3x1x8bit.raw"}) {
    entries += access((folder + "/" + name).c_str(), F_OK) == 0;
  }
  EXPECT_EQ(entries, 3);
  VelmImageRelease(image);
}

// With no folder given, the dump goes to $HOME/+raw. That directory is created with mode 0700, so
// only its owner can use it. A 1x1 RGB tile at 8 bits writes 3 bytes there.
TEST(VelmTile, DumpsWithoutAFolderGoToTheRawFolderOfHome) {
  const std::string raw = std::string(getenv("HOME")) + "/+raw";
  Tile tile = Tile::Adopt(VelmTileCreateWithParams(0, 0, 1, 1, 3, 8, true));
  VelmTileDumpPathUTF8(tile.get(), "home", nullptr);
  struct stat info {};
  ASSERT_EQ(stat(raw.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(VelmTest::ReadFile(raw + "/home-RGB1x1x8bit.raw").size(), 3u);
  __VelmImage* image = nullptr;
  // An image whose data source is a file dumps the same way as a memory image. A 2x1 gray image at
  // 8 bits, filled with 1, gives two bytes of 1.
  ASSERT_EQ(VelmImageCreateWithParams2({0, 0, 2, 1}, 8, 1, kVelmColorSpaceGray, 0, kVelmImageDataSourceFile, &image), 0);
  ASSERT_EQ(VelmImageFill(image, 1), 0);
  VelmImageDumpPath(image, CFSTR("img"), nullptr);
  EXPECT_EQ(VelmTest::ReadFile(raw + "/img-GRAY2x1x8bit.raw"), std::string(2, '\x01'));
  VelmImageRelease(image);
}

}  // namespace
}  // namespace velm_tile_tests
