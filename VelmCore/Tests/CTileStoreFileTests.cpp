// The swap store in files: per-image swap files of raw slots in the process's store folder,
// private file modes, links never followed, the open-file limit, removal, and the cleanup
// of the store folders of processes that are gone.
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Image/CImageTile.h"
#include "Image/CTileStoreFile.h"
#include "ImageStoreTestSupport.h"
#include "TestRoot.h"
#include "VelmCore/VelmFileMgr.h"

namespace c_tile_store_file_tests {
namespace {

using namespace VelmStoreTest;
using Store = CoreRef<CTileStoreFile>;
using Tile = CoreRef<CImageTile>;

// Builds the URL that SetCachePath takes from a UTF-8 path. Both created objects are adopted, not
// retained a second time.
CFRef<CFURLRef> FolderURL(const std::string& path) {
  const CFRef<CFStringRef> text =
      CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
  return CFRef<CFURLRef>::Adopt(VelmFileMgrCreateFileSystemRepresentation(text.get(), true));
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Uses stat, which follows links. A missing file gives -1, so it can never match an expected size.
int64_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Keeps the permission, setuid, setgid and sticky bits. A missing path gives 0, which fails every
// mode check.
unsigned Mode(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A process id that was just in use and is no longer.
pid_t DeadPid() {
  // The child exits at once. waitpid reaps it, so its id belongs to no running process and is not
  // left as a zombie.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

class CTileStoreFileTest : public ::testing::Test {
 protected:
  // The static counter gives each test a fresh cache folder, so store folders from earlier tests
  // never show up. storeFolder is only the expected path: nothing creates it here.
  void SetUp() override {
    static int serial = 0;
    cache = VelmTest::TestRoot() + "/swap-cache-" + std::to_string(++serial);
    ASSERT_TRUE(VelmTest::MakeDirs(cache));
    store = Store::Adopt(new CTileStoreFile);
    store->SetCachePath(FolderURL(cache).get());
    storeFolder = cache + "/VelmImageCache-" + std::to_string(getpid());
  }

  // A tile of image with its own pixels, 8 x 4 pixels of 3 bytes.
  Tile MakeTile(CImageRec* image, unsigned seed) {
    // The tile is 8 x 4 pixels of 3 bytes, which is 96 bytes. Every size and offset check below is
    // a multiple of this.
    Tile tile = Tile::Adopt(new CImageTile(0, 0, 8, 4, 3, 8));
    tile->storageKind = kVelmTileStorageMalloc;
    tile->parent = image;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_EQ(tile->Realloc(), 0);
    const std::vector<uint8_t> pixels = Pattern(96, seed);
    memcpy(tile->GetDataPtr(), pixels.data(), pixels.size());
    return tile;
  }

  std::vector<uint8_t> Pixels(CImageTile* tile) {
    // Copies allocatedBytes bytes. The comparisons with 96-byte patterns therefore also require
    // allocatedBytes to be 96.
    return std::vector<uint8_t>(tile->GetDataPtr(), tile->GetDataPtr() + tile->allocatedBytes);
  }

  // The path where the store is expected to keep this image's slots, keyed by internalID.
  std::string SwapFile(CImageRec* image) { return storeFolder + "/Image-" + std::to_string(image->internalID); }

  std::string cache;
  std::string storeFolder;
  Store store;
};

TEST_F(CTileStoreFileTest, TilesTakeSlotsInTheOrderTheyAreFirstSaved) {
  Image image = MakeStore(kVelmImageDataSourceMemory, {0, 0, 4, 4}, 8, 3);
  Tile first = MakeTile(image.get(), 1), second = MakeTile(image.get(), 2);
  // The store folder is made lazily: a new store has not created it before the first save.
  EXPECT_FALSE(Exists(storeFolder));
  ASSERT_EQ(store->SaveTile(first.get()), 0);
  EXPECT_EQ(first->swapSlot, 0);
  EXPECT_EQ(Mode(storeFolder), 0700u);
  EXPECT_EQ(Mode(SwapFile(image.get())), 0600u);
  // One slot of 96 bytes. The second save makes the file 2 x 96 = 192 bytes.
  EXPECT_EQ(FileSize(SwapFile(image.get())), 96);
  ASSERT_EQ(store->SaveTile(second.get()), 0);
  EXPECT_EQ(second->swapSlot, 1);
  EXPECT_EQ(FileSize(SwapFile(image.get())), 192);

  // Saving again overwrites the tile's own slot; the file does not grow.
  const std::vector<uint8_t> changed = Pattern(96, 9);
  memcpy(first->GetDataPtr(), changed.data(), changed.size());
  ASSERT_EQ(store->SaveTile(first.get()), 0);
  EXPECT_EQ(first->swapSlot, 0);
  EXPECT_EQ(FileSize(SwapFile(image.get())), 192);
  // Slot 0 starts at offset 0 x 96, so the first 96 bytes of the file are the rewritten pixels.
  EXPECT_EQ(VelmTest::ReadFile(SwapFile(image.get())).substr(0, 96), std::string(changed.begin(), changed.end()));

  // Loads give back exactly what was saved.
  const std::vector<uint8_t> secondPixels = Pixels(second.get());
  memset(second->GetDataPtr(), 0, 96);
  memset(first->GetDataPtr(), 0, 96);
  // Loading in the reverse of saving order shows that each load reads its tile's own slot, not the
  // next slot in sequence.
  ASSERT_EQ(store->LoadTile(second.get()), 0);
  ASSERT_EQ(store->LoadTile(first.get()), 0);
  EXPECT_EQ(Pixels(second.get()), secondPixels);
  EXPECT_EQ(Pixels(first.get()), changed);
}

TEST_F(CTileStoreFileTest, SlotsSurviveClosingAndRemovingDeletesTheFileOnly) {
  Image image = MakeStore(kVelmImageDataSourceMemory, {0, 0, 4, 4}, 8, 3);
  Tile tile = MakeTile(image.get(), 3);
  const std::vector<uint8_t> saved = Pixels(tile.get());
  ASSERT_EQ(store->SaveTile(tile.get()), 0);
  CTileStoreItemInfo* item = store->FindItem(image.get());
  ASSERT_NE(item, nullptr);
  // Closes only the file handle; the item stays known to the store.
  EXPECT_EQ(item->Close(), 0);
  memset(tile->GetDataPtr(), 0, 96);
  ASSERT_EQ(store->LoadTile(tile.get()), 0);  // reopened without truncating
  EXPECT_EQ(Pixels(tile.get()), saved);

  // Removing deletes the image's swap file and item but keeps the shared store folder. Repeating
  // the call on an image the store no longer knows still returns 0.
  EXPECT_EQ(store->Remove(image.get()), 0);
  EXPECT_FALSE(Exists(SwapFile(image.get())));
  EXPECT_TRUE(Exists(storeFolder));
  EXPECT_EQ(store->FindItem(image.get()), nullptr);
  EXPECT_EQ(store->Remove(image.get()), 0);  // unknown images are fine
}

TEST_F(CTileStoreFileTest, ErrorsComeBackUnchanged) {
  Image image = MakeStore(kVelmImageDataSourceMemory, {0, 0, 4, 4}, 8, 3);
  Tile unsaved = MakeTile(image.get(), 4);
  EXPECT_EQ(store->LoadTile(unsaved.get()), 1005);  // no slot
  // Realloc is never called, so the tile has no pixel memory to save.
  Tile empty = Tile::Adopt(new CImageTile(0, 0, 8, 4, 3, 8));
  empty->parent = image.get();
  EXPECT_EQ(store->SaveTile(empty.get()), kVelmImageErrTileNoMemory);
  Tile orphan = MakeTile(nullptr, 5);
  EXPECT_EQ(store->SaveTile(orphan.get()), 1005);

  // A slot past the end of the file was never written whole.
  Tile saved = MakeTile(image.get(), 6);
  ASSERT_EQ(store->SaveTile(saved.get()), 0);
  // The file holds one slot of 96 bytes, and slot 7 would start at 7 x 96 = 672. That is past the
  // end, so the read cannot be complete.
  saved->swapSlot = 7;
  EXPECT_EQ(store->LoadTile(saved.get()), EIO);

  // A cache folder that cannot be made: the next call tries again.
  Store blocked = Store::Adopt(new CTileStoreFile);
  // A regular file in the path makes the folders below it impossible to create.
  ASSERT_TRUE(VelmTest::WriteFile(cache + "/file", "x"));
  blocked->SetCachePath(FolderURL(cache + "/file/below").get());
  EXPECT_EQ(blocked->Open(), ENOTDIR);
  // The same ENOTDIR on a second call shows that the failure is not cached and the store tries the
  // path again.
  EXPECT_EQ(blocked->Open(), ENOTDIR);
}

TEST_F(CTileStoreFileTest, APlantedLinkIsReplacedNeverFollowed) {
  Image image = MakeStore(kVelmImageDataSourceMemory, {0, 0, 4, 4}, 8, 3);
  // Opening first creates the store folder, so the link can be planted where the swap file will
  // go.
  ASSERT_EQ(store->Open(), 0);
  const std::string victim = VelmTest::TestRoot() + "/victim-" + std::to_string(image->internalID);
  ASSERT_TRUE(VelmTest::WriteFile(victim, "precious"));
  ASSERT_EQ(symlink(victim.c_str(), SwapFile(image.get()).c_str()), 0);
  Tile tile = MakeTile(image.get(), 7);
  ASSERT_EQ(store->SaveTile(tile.get()), 0);
  // The link's target keeps its contents. The path then holds a regular file with one slot, so the
  // link was replaced.
  EXPECT_EQ(VelmTest::ReadFile(victim), "precious");
  struct stat st;
  ASSERT_EQ(lstat(SwapFile(image.get()).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(FileSize(SwapFile(image.get())), 96);
}

TEST_F(CTileStoreFileTest, TheOpenFileLimitClosesTheEarliestItem) {
  std::vector<Image> images;
  std::vector<Tile> tiles;
  // Runs kOpenFileLimit + 1 times, one past the limit. ItemCount 101 therefore means the limit is
  // 100.
  for (size_t i = 0; i <= CTileStoreFile::kOpenFileLimit; ++i) {
    // The images are 1 x 1, but MakeTile always builds a 96-byte tile, so each swap file still
    // gets one 96-byte slot.
    images.push_back(MakeStore(kVelmImageDataSourceMemory, {0, 0, 1, 1}, 8, 1));
    tiles.push_back(MakeTile(images.back().get(), static_cast<unsigned>(i + 10)));
    ASSERT_EQ(store->SaveTile(tiles.back().get()), 0);
  }
  ASSERT_EQ(store->ItemCount(), 101u);
  // The 101st image closed the first one's file.
  EXPECT_FALSE(store->FindItem(images[0].get())->IsOpen());
  EXPECT_TRUE(store->FindItem(images[1].get())->IsOpen());
  EXPECT_TRUE(store->FindItem(images[100].get())->IsOpen());

  // Opening the first again closes the earliest open one, and its slot is intact.
  const std::vector<uint8_t> saved = Pixels(tiles[0].get());
  memset(tiles[0]->GetDataPtr(), 0, 96);
  // Reopening image 0 goes over the limit again. Image 1, now the earliest open item, is closed,
  // and image 2 stays open.
  ASSERT_EQ(store->LoadTile(tiles[0].get()), 0);
  EXPECT_EQ(Pixels(tiles[0].get()), saved);
  EXPECT_TRUE(store->FindItem(images[0].get())->IsOpen());
  EXPECT_FALSE(store->FindItem(images[1].get())->IsOpen());
  EXPECT_TRUE(store->FindItem(images[2].get())->IsOpen());
}

TEST_F(CTileStoreFileTest, CleanupRemovesOnlyTheFoldersOfDeadProcesses) {
  // Two separate exited processes: one for a real stale folder and one for a store-named link.
  const pid_t dead = DeadPid(), deadLink = DeadPid();
  const std::string outside = VelmTest::TestRoot() + "/outside-" + std::to_string(dead);
  ASSERT_TRUE(VelmTest::WriteFile(outside + "/keep.txt", "keep"));

  const std::string stale = cache + "/VelmImageCache-" + std::to_string(dead);
  ASSERT_TRUE(VelmTest::WriteFile(stale + "/Image-3", "pixels"));
  ASSERT_TRUE(VelmTest::MakeDirs(stale + "/nested"));
  // Links inside the stale folder lead to a folder and a file outside the cache. The keep.txt
  // check shows removal deletes the links themselves and never what they point to.
  ASSERT_EQ(symlink(outside.c_str(), (stale + "/link-to-outside").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (stale + "/nested/file-link").c_str()), 0);
  // A link named like a dead process's store is not a store: it and its target stay.
  const std::string linked = cache + "/VelmImageCache-" + std::to_string(deadLink);
  ASSERT_EQ(symlink(outside.c_str(), linked.c_str()), 0);
  // The parent of the test process is alive, so its folder must survive cleanup.
  const std::string alive = cache + "/VelmImageCache-" + std::to_string(getppid());
  // Names that almost match are kept: a non-numeric id, an id with a suffix, and a different
  // prefix.
  const std::vector<std::string> kept = {alive, cache + "/VelmImageCache-abc",
                                         cache + "/VelmImageCache-" + std::to_string(dead) + "-2",
                                         cache + "/OtherCache-" + std::to_string(dead)};
  for (const std::string& folder : kept) ASSERT_TRUE(VelmTest::WriteFile(folder + "/Image-1", "x"));

  store->Cleanup();
  EXPECT_FALSE(Exists(stale));
  EXPECT_TRUE(Exists(linked));
  EXPECT_EQ(VelmTest::ReadFile(outside + "/keep.txt"), "keep");
  for (const std::string& folder : kept) EXPECT_TRUE(Exists(folder + "/Image-1")) << folder;
}

TEST_F(CTileStoreFileTest, ShutdownRemovesStaleFoldersAndThenItsOwn) {
  Image image = MakeStore(kVelmImageDataSourceMemory, {0, 0, 4, 4}, 8, 3);
  Tile tile = MakeTile(image.get(), 8);
  ASSERT_EQ(store->SaveTile(tile.get()), 0);
  const std::string stale = cache + "/VelmImageCache-" + std::to_string(DeadPid());
  ASSERT_TRUE(VelmTest::WriteFile(stale + "/Image-9", "old"));
  const std::string alive = cache + "/VelmImageCache-" + std::to_string(getppid());
  ASSERT_TRUE(VelmTest::MakeDirs(alive));

  // Shutdown removes both the dead process's folder and this process's own folder, but keeps the
  // folder of the live parent process.
  EXPECT_EQ(store->Shutdown(), 0);
  EXPECT_FALSE(Exists(stale));
  EXPECT_FALSE(Exists(storeFolder));
  EXPECT_TRUE(Exists(alive));
  // The store stays usable: the next save makes the folder again.
  Image later = MakeStore(kVelmImageDataSourceMemory, {0, 0, 4, 4}, 8, 3);
  Tile again = MakeTile(later.get(), 9);
  // After Shutdown a save recreates the store folder and a one-slot swap file.
  ASSERT_EQ(store->SaveTile(again.get()), 0);
  EXPECT_EQ(FileSize(SwapFile(later.get())), 96);
}

TEST(CTileStore, StoreFolderNamesParseStrictly) {
  struct Case {
    const char* name;
    long pid;
  } cases[] = {{"VelmImageCache-123", 123}, {"VelmImageCache-0", 0},          {"VelmImageCache-", 0},
               {"VelmImageCache-12a", 0},   {"VelmImageCache-1-2", 0},        {"VelmImageCacheX-5", 0},
               {"velmimagecache-5", 0},     {"VelmImageCache-+5", 0},         {"VelmImageCache-9999999999", 0}};
  // Anything other than the exact prefix followed by plain digits gives 0. So do "0" and a value
  // too large for a process id. A result of 0 therefore never names a folder to clean.
  for (const Case& c : cases) EXPECT_EQ(CTileStore::PidOfStoreFolderName(c.name), c.pid) << c.name;
  EXPECT_EQ(CTileStore::StoreFolderName(42), "VelmImageCache-42");
}

}  // namespace
}  // namespace c_tile_store_file_tests
