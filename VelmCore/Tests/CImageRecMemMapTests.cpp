// The memory-mapped store: its backing file, shared page mappings, unlocks and the
// geometry that the file fixes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ImageStoreTestSupport.h"
#include "LogCapture.h"
#include "TestRoot.h"

namespace c_image_rec_mem_map_tests {
namespace {

using namespace VelmStoreTest;
using MemMap = CoreRef<CImageRecMemMap>;

// Creates the record through the store's factory with allocation on and adopts whatever pointer
// comes back. A failed Create is recorded by the EXPECT but does not stop the helper, so callers
// check the result with ASSERT_TRUE before use.
MemMap MakeMapped(_VelmRect rect, int depth, int planes) {
  CImageRec* out = nullptr;
  EXPECT_EQ(CImageRecMemMap::Create(rect, depth, planes, kVelmColorSpaceRGB, 0, true, out), 0);
  return MemMap::Adopt(static_cast<CImageRecMemMap*>(out));
}

// The folder where these tests expect every mapped record's backing file, under the TMPDIR
// directory.
std::string MappedFolder() { return std::string(getenv("TMPDIR")) + "/mapped_files"; }

std::string ExpectedPath(const void* record) {
  char name[64];
  // The file name is "map." followed by the record's own address as printed by %p, so two live
  // records never expect the same name.
  snprintf(name, sizeof name, "/map.%p", record);
  return MappedFolder() + name;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat, not stat, so that a symbolic link counts as present even when its target is missing;
  // the link test depends on this.
  return lstat(path.c_str(), &st) == 0;
}

TEST(CImageRecMemMap, TheBackingFileLivesWithTheRecord) {
  std::string path;
  {
    MemMap image = MakeMapped({0, 0, 300, 200}, 16, 4);
    ASSERT_TRUE(image);
    path = ExpectedPath(image.get());
    EXPECT_EQ(image->path, path);
    EXPECT_EQ(image->dataSourceType, kVelmImageDataSourceMemMap);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The file holds height times rowBytes. At 16 bits and 4 planes a pixel is 8 bytes, so a row
    // is 300 * 8 = 2400 bytes and the file is 2400 * 200 = 480000 bytes.
    EXPECT_EQ(st.st_size, 200 * 300 * 8);
    EXPECT_EQ(image->fileSize, 200 * 300 * 8);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the pixels are the user's alone
    // The size field counts only bytes that are currently mapped, so it stays 0 until a lock maps
    // pages.
    EXPECT_EQ(image->size, 0);             // nothing mapped yet
    EXPECT_EQ(image->pageSize, sysconf(_SC_PAGESIZE));
  }
  // The reference left its scope on the line above, so the record is gone and its backing file
  // must be gone with it.
  EXPECT_FALSE(Exists(path));
}

TEST(CImageRecMemMap, WrittenPixelsAreTheFilesBytes) {
  MemMap image = MakeMapped({-4, 6, 40, 30}, 8, 3);
  const std::vector<uint8_t> pixels = Pattern(40 * 30 * 3, 5);
  ASSERT_EQ(WriteAll(image.get(), pixels), 0);
  // WriteAll's transfer maps pages and unmaps them again when it finishes, so no mapped bytes
  // remain afterwards.
  EXPECT_EQ(image->size, 0);  // the transfer's mapping ended with it
  const std::string contents = VelmTest::ReadFile(image->path);
  // The file is packed rows of 40 * 3 = 120 bytes. The origin (-4, 6) of the bounds does not shift
  // where the bytes land in the file.
  EXPECT_EQ(std::vector<uint8_t>(contents.begin(), contents.end()), pixels);
}

TEST(CImageRecMemMap, LocksOfOneRectangleShareAMapping) {
  MemMap image = MakeMapped({0, 0, 2000, 100}, 8, 4);
  const int64_t before = image->size;
  const _VelmRect rect{100, 40, 50, 20};
  uint8_t* first = nullptr;
  uint8_t* second = nullptr;
  ASSERT_EQ(image->LockBuffer2(rect, first), 0);
  // The growth in size is the page-rounded span that this one lock added.
  const int64_t mapped = image->size - before;
  EXPECT_GT(mapped, 0);
  EXPECT_EQ(mapped % image->pageSize, 0);
  ASSERT_EQ(image->LockBuffer2(rect, second), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(image->size - before, mapped);
  ASSERT_EQ(image->mapEntries.size(), 1u);
  // Two locks of the same rectangle share one map entry whose count is 2.
  EXPECT_EQ(image->mapEntries.front().refCount, 2);

  // Pixels written through the pointer are the image's, rows rowBytes apart.
  first[0] = 0xAB;
  // rowBytes is 2000 * 4 = 8000, so this offset is 3 rows and 4 bytes past the lock's origin (100,
  // 40). That is plane 0 of pixel (101, 43), which the second Read checks.
  first[image->rowBytes * 3 + 4] = 0xCD;
  uint8_t pixel[4] = {};
  ASSERT_EQ(image->Read({100, 40, 1, 1}, 0, -1, pixel, -1, 0), 0);
  EXPECT_EQ(pixel[0], 0xAB);
  ASSERT_EQ(image->Read({101, 43, 1, 1}, 0, -1, pixel, -1, 0), 0);
  EXPECT_EQ(pixel[0], 0xCD);

  // The first unlock only lowers the count to 1. The second unlock unmaps the pages and removes
  // the entry.
  EXPECT_EQ(image->UnlockBuffer2(first), 0);
  EXPECT_EQ(image->size - before, mapped);  // still held once
  EXPECT_EQ(image->UnlockBuffer2(second), 0);
  EXPECT_EQ(image->size, before);
  EXPECT_TRUE(image->mapEntries.empty());
}

TEST(CImageRecMemMap, OnlyThePagesOfTheRectangleAreMapped) {
  MemMap image = MakeMapped({0, 0, 1024, 1024}, 8, 4);  // 4 MB
  uint8_t* at = nullptr;
  ASSERT_EQ(image->LockBuffer2({0, 512, 16, 2}, at), 0);
  // rowBytes is 1024 * 4 = 4096. The bound allows the 2 locked rows, plus one more row and up to a
  // page at each end for page alignment, which is far below the 4 MB file.
  EXPECT_LE(image->size, 3 * image->rowBytes + 2 * image->pageSize);
  EXPECT_EQ(image->UnlockBuffer2(at), 0);
  uint8_t* whole = image->LockBuffer();
  ASSERT_NE(whole, nullptr);
  // A whole-buffer lock maps the entire file, rounded up to whole pages.
  EXPECT_GE(image->size, image->fileSize);
  image->UnlockBuffer();
  EXPECT_EQ(image->size, 0);
}

TEST(CImageRecMemMap, UnlockingAPointerNeverHandedOutIs1006) {
  MemMap image = MakeMapped({0, 0, 10, 10}, 8, 1);
  uint8_t* at = nullptr;
  ASSERT_EQ(image->LockBuffer2({0, 0, 10, 10}, at), 0);
  LogCapture log;
  // Unlocks are matched by the exact pointer a lock returned. Any other address, or a pointer
  // already unlocked, answers 1006 and logs the event.
  EXPECT_EQ(image->UnlockBuffer2(at + 1), 1006);
  EXPECT_NE(log.All().find("Event (1006)"), std::string::npos);
  EXPECT_EQ(image->UnlockBuffer2(at), 0);
  EXPECT_EQ(image->UnlockBuffer2(at), 1006);
}

TEST(CImageRecMemMap, AdjustBoundsFailsAndKeepsTheGeometry) {
  MemMap image = MakeMapped({0, 0, 16, 8}, 8, 3);
  const std::vector<uint8_t> pixels = Pattern(16 * 8 * 3);
  ASSERT_EQ(WriteAll(image.get(), pixels), 0);
  // A mapped record's geometry is fixed by its file. Both AdjustBounds and Resize fail with -1,
  // and the bounds, the rowBytes of 16 * 3 = 48 and the pixels all stay as they were.
  EXPECT_EQ(image->AdjustBounds({0, 0, 32, 32}, 0, 2), -1);
  EXPECT_EQ(image->Resize({0, 0, 32, 32}, kVelmResizeModeKeep), -1);
  EXPECT_EQ(image->bounds.width, 16);
  EXPECT_EQ(image->rowBytes, 48);
  EXPECT_EQ(ReadAll(image.get()), pixels);
}

TEST(CImageRecMemMap, DestroyingALockedRecordUnmapsAndLogs1006) {
  LogCapture log;
  {
    MemMap image = MakeMapped({0, 0, 10, 10}, 8, 1);
    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    ASSERT_EQ(image->LockBuffer2({0, 0, 5, 5}, a), 0);
    ASSERT_EQ(image->LockBuffer2({5, 5, 5, 5}, b), 0);
    // The log is cleared after the locks, so only lines written during destruction are counted
    // below.
    log.Clear();
  }
  size_t count = 0;
  for (const std::string& line : log.Lines()) count += line.find("Event (1006)") != std::string::npos;
  // Each lock still held at destruction is unmapped and logs one Event (1006): two locks, two
  // lines.
  EXPECT_EQ(count, 2u);
}

TEST(CImageRecMemMap, AFileOrLinkPlacedAtItsNameIsNeitherFollowedNorKept) {
  // Another party places a link at the name the next record will take.
  auto held = CoreRef<CImageRecMemMap>::Adopt(new CImageRecMemMap);
  CImageRecMemMap* image = held.get();
  ASSERT_TRUE(VelmTest::MakeDirs(MappedFolder()));
  const std::string victim = VelmTest::TestRoot() + "/victim.txt";
  ASSERT_TRUE(VelmTest::WriteFile(victim, "keep me"));
  const std::string path = ExpectedPath(image);
  ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);

  ASSERT_EQ(image->Initialize({0, 0, 64, 64}, 8, 4, kVelmColorSpaceRGB, 0, kVelmImageDataSourceMemMap, true), 0);
  EXPECT_EQ(VelmTest::ReadFile(victim), "keep me");
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  // Initialize replaced the link with a regular file instead of writing through it, as the
  // unchanged victim contents confirm.
  EXPECT_TRUE(S_ISREG(st.st_mode));
  const std::vector<uint8_t> pixels = Pattern(64 * 64 * 4);
  ASSERT_EQ(WriteAll(image, pixels), 0);
  EXPECT_EQ(ReadAll(image), pixels);
  // Dropping the only reference removes the file at the record's name and never touches the link's
  // target.
  held = nullptr;
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(VelmTest::ReadFile(victim), "keep me");
}

TEST(CImageRecMemMap, TheBackingFileIsMadeOnce) {
  MemMap image = MakeMapped({0, 0, 4, 4}, 8, 1);
  LogCapture log;
  // A second AllocateBuffer on a record whose file already exists fails with -1 and logs the
  // event; the record stays usable, and SyncMapped still succeeds.
  EXPECT_EQ(image->AllocateBuffer(), -1);
  EXPECT_NE(log.All().find("Event (-1)"), std::string::npos);
  EXPECT_EQ(image->SyncMapped(), 0);
}

}  // namespace
}  // namespace c_image_rec_mem_map_tests
