// The tile cache: the budget and oldest-first purging through the tiled records, tiles
// that band writers and readers are done with going first when it is full (each purged
// once, a failed save trailed), kept resident images, purge and reload round trips
// through real swap files, listeners, the marker file, shutdown and the number formatting
// of its reports.
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Image/CImageRecFile.h"
#include "Image/CImageRecMgr.h"
#include "Image/CTileStore.h"
#include "ImageStoreTestSupport.h"
#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmCore/VelmFileMgr.h"

namespace c_image_rec_mgr_tests {
namespace {

using namespace VelmStoreTest;
using Tiled = CoreRef<CImageRecFile>;

constexpr int kTile = 16;
constexpr int64_t kTileBytes = kTile * kTile * 3;  // 8-bit RGB tiles

Tiled MakeTiled(int width, int height) {
  auto image = Tiled::Adopt(new CImageRecFile(kTile));
  if (image->Initialize({0, 0, width, height}, 8, 3, kVelmColorSpaceRGB, 0, kVelmImageDataSourceFile, true)) {
    return Tiled();
  }
  return image;
}

void Touch(CImageRecFile* image, int row, int col) {
  CImageTile* tile = nullptr;
  ASSERT_EQ(image->GetNativeTile(row, col, 0, tile), 0);
  tile->ReleaseUse();
}

int LoadedTiles(CImageRecFile* image) {
  int n = 0;
  for (int r = 0; r < image->tileRows; ++r)
    for (int c = 0; c < image->tileCols; ++c) n += image->GetTileLoaded(r, c);
  return n;
}

CFRef<CFURLRef> FolderURL(const std::string& path) {
  const CFRef<CFStringRef> text =
      CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
  return CFRef<CFURLRef>::Adopt(VelmFileMgrCreateFileSystemRepresentation(text.get(), true));
}

std::string PathOf(CFURLRef url) {
  char* raw = VelmFileMgrGetFileSystemRepresentationUTF8Copy(url);
  std::string path = raw ? raw : "";
  free(raw);
  return path;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// What a listener heard.
struct Heard {
  int32_t type;
  CImageRec* image;
  CImageTile* tile;
  void* refCon;
};
struct Recorder {
  std::vector<Heard> messages;
};
void Listen(_VelmImageMsg* message) {
  static_cast<Recorder*>(message->refCon)
      ->messages.push_back({message->type, message->image, message->tile, message->refCon});
}
void ListenToo(_VelmImageMsg* message) { Listen(message); }

// Counts the purges of each tile; when the trigger tile is purged, first runs during on a
// thread of its own.
struct PurgeCounter {
  std::mutex mutex;
  std::map<CImageTile*, int> purges;
  CImageTile* trigger = nullptr;
  std::function<void()> during;
};
void CountPurges(_VelmImageMsg* message) {
  if (message->type != kVelmImageMsgTilePurged) return;
  auto* counter = static_cast<PurgeCounter*>(message->refCon);
  std::function<void()> work;
  {
    const std::lock_guard<std::mutex> lock(counter->mutex);
    ++counter->purges[message->tile];
    if (message->tile == counter->trigger) work = std::exchange(counter->during, nullptr);
  }
  if (work) std::thread(work).join();
}

// The shared manager with a test budget, restored afterwards.
class CImageRecMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = CImageRecMgr::GetSharedInstance();
    budget = manager->GetCacheMem();
    manager->SetCacheMemAbsolute(INT64_MAX);
  }
  void TearDown() override {
    manager->UnregisterMsgListener(Listen);
    manager->UnregisterMsgListener(ListenToo);
    manager->UnregisterMsgListener(CountPurges);
    manager->SetCacheMemAbsolute(budget);
    manager->SetStoreType(kVelmTileStoreTypeFile);
  }
  std::string SwapFile(CImageRec* image) {
    return PathOf(manager->GetStore()->GetStorePath(true)) + "/Image-" + std::to_string(image->internalID);
  }

  CImageRecMgr* manager = nullptr;
  int64_t budget = 0;
};

TEST_F(CImageRecMgrTest, TheDefaultBudgetIsHalfThePhysicalMemoryFigure) {
  EXPECT_GT(manager->GetPhysicalMemory(), 0);
  EXPECT_EQ(budget, manager->GetPhysicalMemory() / 2);

  CImageRecMgr local(int64_t{8} << 30);
  EXPECT_EQ(local.GetCacheMem(), int64_t{4} << 30);
  local.SetCacheMemPercent(25);
  EXPECT_EQ(local.GetCacheMem(), int64_t{2} << 30);
  local.SetCacheMemAbsolute(12345);
  EXPECT_EQ(local.GetCacheMem(), 12345);
}

TEST_F(CImageRecMgrTest, AZeroBudgetPurgesEveryOlderTileButTheNewOne) {
  Tiled image = MakeTiled(4 * kTile, 2 * kTile), other = MakeTiled(kTile, kTile);
  Touch(other.get(), 0, 0);
  manager->SetCacheMemAbsolute(0);
  const int64_t before = manager->GetCacheMemUsed();
  for (int c = 0; c < 4; ++c) {
    Touch(image.get(), 0, c);
    EXPECT_EQ(LoadedTiles(image.get()), 1) << c;  // the tiles of the same image go too
  }
  EXPECT_FALSE(other->GetTileLoaded(0, 0));
  EXPECT_EQ(manager->GetQueuedTileCount(), 1);
  EXPECT_EQ(manager->GetCacheMemUsed(), kTileBytes);
  EXPECT_LT(manager->GetCacheMemUsed(), before + kTileBytes);
}

TEST_F(CImageRecMgrTest, ATileIsCountedOnceAndLeavesTheQueueWithItsImage) {
  const int64_t before = manager->GetCacheMemUsed();
  {
    Tiled image = MakeTiled(2 * kTile, kTile);
    Touch(image.get(), 0, 0);
    Touch(image.get(), 0, 0);
    EXPECT_TRUE(manager->IsQueued(image->tiles[0].get()));
    EXPECT_EQ(manager->GetCacheMemUsed(), before + kTileBytes);
    Touch(image.get(), 0, 1);
    EXPECT_EQ(manager->GetCacheMemUsed(), before + 2 * kTileBytes);
    // A purge takes the image's tiles out of the queue.
    EXPECT_EQ(image->Purge(), 0);
    EXPECT_FALSE(manager->IsQueued(image->tiles[0].get()));
    EXPECT_EQ(manager->GetCacheMemUsed(), before);
    Touch(image.get(), 0, 1);
    EXPECT_EQ(manager->GetCacheMemUsed(), before + kTileBytes);
  }
  EXPECT_EQ(manager->GetCacheMemUsed(), before);
}

TEST_F(CImageRecMgrTest, KeptResidentImagesNeverLoseTiles) {
  Tiled kept = MakeTiled(3 * kTile, 2 * kTile);
  manager->SetCacheMemAbsolute(0);
  ASSERT_EQ(kept->SetKeepResident(1), 0);
  EXPECT_EQ(LoadedTiles(kept.get()), 6);
  EXPECT_GE(manager->GetCacheMemUsed(), 6 * kTileBytes);
  Tiled other = MakeTiled(kTile, kTile);
  Touch(other.get(), 0, 0);
  EXPECT_EQ(LoadedTiles(kept.get()), 6);
  EXPECT_TRUE(other->GetTileLoaded(0, 0));
}

TEST_F(CImageRecMgrTest, PurgedTilesComeBackFromTheSwapFileUnchanged) {
  Tiled image = MakeTiled(4 * kTile + 5, 3 * kTile - 2);  // 5 x 3 tiles, edges cut
  const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(image->rowBytes * image->bounds.height), 3);
  manager->SetCacheMemAbsolute(2 * kTileBytes);
  ASSERT_EQ(WriteAll(image.get(), pixels), 0);
  EXPECT_LE(manager->GetCacheMemUsed(), 2 * kTileBytes);
  EXPECT_EQ(LoadedTiles(image.get()), 2);
  // Thirteen dirty tiles went to their own slots of the image's swap file.
  const std::string swap = SwapFile(image.get());
  struct stat st;
  ASSERT_EQ(stat(swap.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 13 * kTileBytes);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // Reading everything back pages every tile in and out again.
  EXPECT_EQ(ReadAll(image.get()), pixels);
  EXPECT_EQ(ReadAll(image.get()), pixels);
  // A clean tile is not written again; a changed one overwrites its own slot.
  const uint8_t value[3] = {1, 2, 3};
  ASSERT_EQ(image->Write({0, 0, 1, 1}, 0, -1, value, -1, 0), 0);
  std::vector<uint8_t> changed = pixels;
  memcpy(changed.data(), value, 3);
  EXPECT_EQ(ReadAll(image.get()), changed);
  ASSERT_EQ(stat(swap.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 15 * kTileBytes);

  // The image's end deletes its swap file.
  image = Tiled();
  EXPECT_FALSE(Exists(swap));
}

TEST_F(CImageRecMgrTest, TilesFinishedByBandsGoAtOnceWhenTheCacheIsFull) {
  // 5 x 3 tiles, edges cut; bands of 5 rows end inside tiles and across tile rows.
  Tiled image = MakeTiled(4 * kTile + 5, 3 * kTile - 2);
  const int64_t row = image->rowBytes;
  const int height = image->bounds.height;
  const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(row * height), 5);
  const auto writeBands = [&](const std::vector<uint8_t>& bytes) {
    for (int y = 0; y < height; y += 5) {
      const int rows = std::min(5, height - y);
      ASSERT_EQ(image->Write({0, y, image->bounds.width, rows}, 0, -1, bytes.data() + y * row, -1, 0), 0);
    }
  };
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "full cache" : "room left");
    ASSERT_EQ(image->Purge(), 0);
    // A full cache holds one tile row.
    manager->SetCacheMemAbsolute(full ? 5 * kTileBytes : INT64_MAX);
    writeBands(pixels);
    EXPECT_LE(manager->GetCacheMemUsed(), full ? 5 * kTileBytes : 15 * kTileBytes);
    // With room every tile stays; a full cache saves each tile row once it is finished,
    // the last one too.
    EXPECT_EQ(LoadedTiles(image.get()), full ? 0 : 15);
    EXPECT_EQ(ReadAll(image.get()), pixels);
  }
  // Tiles saved that way take changes again: part of a band rewritten, then every band.
  const std::vector<uint8_t> changed = Pattern(pixels.size(), 6);
  ASSERT_EQ(image->Write({3, 20, 40, 9}, 0, -1, changed.data() + 20 * row + 3 * 3, row, 0), 0);
  std::vector<uint8_t> expected = pixels;
  for (int y = 20; y < 29; ++y) memcpy(expected.data() + y * row + 9, changed.data() + y * row + 9, 40 * 3);
  EXPECT_EQ(ReadAll(image.get()), expected);
  writeBands(changed);
  EXPECT_EQ(ReadAll(image.get()), changed);
}

TEST_F(CImageRecMgrTest, TilesReadToTheirEndByBandsGoWhenTheCacheIsFullAndThoseAboveStay) {
  // 5 x 4 tiles, the right edge cut; bands of 4 rows, so that each tile row ends a band.
  Tiled image = MakeTiled(5 * kTile - 3, 4 * kTile);
  const int64_t row = image->rowBytes;
  const int width = image->bounds.width, height = image->bounds.height;
  const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(row * height), 7);
  ASSERT_EQ(WriteAll(image.get(), pixels), 0);
  ASSERT_EQ(image->Purge(), 0);
  const auto loadedInRow = [&](int r) {
    int n = 0;
    for (int c = 0; c < image->tileCols; ++c) n += image->GetTileLoaded(r, c);
    return n;
  };
  const auto readBands = [&] {
    std::vector<uint8_t> got(pixels.size());
    for (int y = 0; y < height; y += 4)
      EXPECT_EQ(image->Read({0, y, width, 4}, 0, -1, got.data() + y * row, -1, 0), 0);
    return got;
  };
  // The cache holds two tile rows: the first row ends while there is room and stays; each
  // later one fills the cache and goes once it is read, so the next reuses its memory.
  manager->SetCacheMemAbsolute(10 * kTileBytes);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(readBands(), pixels);
    EXPECT_EQ(loadedInRow(0), 5);
    for (int r = 1; r < 4; ++r) EXPECT_EQ(loadedInRow(r), 0) << "tile row " << r;
  }
  // A tile changed since its save keeps its memory when a reader reaches its end.
  std::vector<uint8_t> expected = pixels;
  const std::vector<uint8_t> changed = Pattern(static_cast<size_t>(row * 4), 8);
  ASSERT_EQ(image->Write({0, 3 * kTile, width, 4}, 0, -1, changed.data(), -1, 0), 0);
  memcpy(expected.data() + 3 * kTile * row, changed.data(), changed.size());
  EXPECT_EQ(readBands(), expected);
  EXPECT_EQ(loadedInRow(3), 5);
}

TEST_F(CImageRecMgrTest, TilesAnImagePurgesItselfAreNotPurgedAgainByTheCache) {
  // Image a purges its two tiles itself: a band writer finishing them while the cache is
  // full, or Purge. While the second goes, a tile of image b comes in on another thread
  // and pushes the oldest queued tile, a's first, out of the cache.
  for (const bool bands : {true, false}) {
    SCOPED_TRACE(bands ? "band writer" : "Purge");
    manager->SetCacheMemAbsolute(INT64_MAX);
    Tiled a = MakeTiled(2 * kTile, kTile);
    Tiled b = MakeTiled(kTile, kTile);
    const int64_t row = a->rowBytes;
    const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(2 * kTileBytes), 9);
    // The top halves: both tiles resident, dirty and queued, the first the oldest.
    ASSERT_EQ(a->Write({0, 0, 2 * kTile, kTile / 2}, 0, -1, pixels.data(), -1, 0), 0);
    PurgeCounter counter;
    counter.trigger = a->tiles[1].get();
    counter.during = [&] { Touch(b.get(), 0, 0); };
    ASSERT_EQ(manager->RegisterMsgListener(CountPurges, &counter), 0);
    manager->SetCacheMemAbsolute(2 * kTileBytes);
    if (bands)
      ASSERT_EQ(a->Write({0, kTile / 2, 2 * kTile, kTile / 2}, 0, -1, pixels.data() + kTile / 2 * row, -1, 0), 0);
    else
      ASSERT_EQ(a->Purge(), 0);
    ASSERT_EQ(manager->UnregisterMsgListener(CountPurges), 0);
    EXPECT_EQ(counter.during, nullptr);  // b's tile came in
    EXPECT_EQ(counter.purges[a->tiles[0].get()], 1);
    EXPECT_EQ(counter.purges[a->tiles[1].get()], 1);
    EXPECT_EQ(counter.purges.size(), 2u);
    EXPECT_EQ(LoadedTiles(a.get()), 0);
    EXPECT_FALSE(manager->IsQueued(a->tiles[0].get()));
    EXPECT_FALSE(manager->IsQueued(a->tiles[1].get()));
    EXPECT_TRUE(manager->IsQueued(b->tiles[0].get()));
    EXPECT_EQ(manager->GetCacheMemUsed(), kTileBytes);
    manager->SetCacheMemAbsolute(INT64_MAX);
    std::vector<uint8_t> got(pixels.size());
    const int rows = bands ? kTile : kTile / 2;
    ASSERT_EQ(a->Read({0, 0, 2 * kTile, rows}, 0, -1, got.data(), -1, 0), 0);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + rows * row, pixels.begin()));
  }
}

TEST_F(CImageRecMgrTest, ABandWritersFailedSaveIsTrailedAndTheTileKeepsItsPixels) {
  const struct {
    const char* name;
    bool store;
    VelmErrorStatus code;
  } cases[] = {{"no swap store", false, kVelmErrNotSupported}, {"swap file cannot be made", true, EISDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manager->SetStoreType(c.store ? kVelmTileStoreTypeFile : kVelmTileStoreTypeNone);
    manager->SetCacheMemAbsolute(kTileBytes);
    Tiled image = MakeTiled(kTile, kTile);
    std::string blocked;
    if (c.store) {
      // A folder where the image's swap file goes.
      blocked = SwapFile(image.get());
      ASSERT_TRUE(std::filesystem::create_directories(blocked));
    }
    const int64_t row = image->rowBytes;
    const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(kTileBytes), 11);
    ASSERT_EQ(image->Write({0, 0, kTile, kTile / 2}, 0, -1, pixels.data(), -1, 0), 0);
    LogCapture log;
    // Its last rows finish the tile while the cache is full: it is saved at once, and fails.
    ASSERT_EQ(image->Write({0, kTile / 2, kTile, kTile / 2}, 0, -1, pixels.data() + kTile / 2 * row, -1, 0), 0);
    const std::vector<std::string> lines = log.Lines();
    const std::string event = "Event (" + std::to_string(c.code) + ") on line";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(event) != std::string::npos && line.find("CImageRecFile.cpp") != std::string::npos;
    })) << log.All();
    EXPECT_TRUE(image->GetTileLoaded(0, 0));
    EXPECT_TRUE(image->tiles[0]->dirty);
    EXPECT_EQ(ReadAll(image.get()), pixels);
    image = Tiled();
    if (c.store) std::filesystem::remove(blocked);
  }
}

TEST_F(CImageRecMgrTest, ThreadsSharingATightBudgetKeepEveryPixel) {
  // Each thread's tiles are purged by the other's queuing while it works on them.
  manager->SetCacheMemAbsolute(3 * kTileBytes);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 3; ++t) {
    threads.emplace_back([t] {
      Tiled image = MakeTiled(5 * kTile, 3 * kTile);
      const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(image->rowBytes * image->bounds.height), 20 + t);
      for (int round = 0; round < 4; ++round) {
        EXPECT_EQ(WriteAll(image.get(), pixels), 0);
        EXPECT_EQ(ReadAll(image.get()), pixels);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

TEST_F(CImageRecMgrTest, AFailedReloadLeavesNoStalePixelsBehind) {
  Tiled image = MakeTiled(kTile, kTile);
  ASSERT_EQ(WriteAll(image.get(), Pattern(kTileBytes, 4)), 0);
  ASSERT_EQ(image->Purge(), 0);
  ASSERT_EQ(truncate(SwapFile(image.get()).c_str(), 0), 0);
  VelmErrorStatus status = 0;
  ReadAll(image.get(), &status);
  EXPECT_EQ(status, EIO);
  EXPECT_FALSE(image->GetTileLoaded(0, 0));
  ReadAll(image.get(), &status);
  EXPECT_EQ(status, EIO);  // read again, never served from garbage memory
}

TEST_F(CImageRecMgrTest, WithoutAStoreDirtyTilesKeepTheirMemory) {
  Tiled image = MakeTiled(2 * kTile, kTile);
  const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(2 * kTileBytes), 5);
  manager->SetStoreType(kVelmTileStoreTypeNone);
  EXPECT_EQ(manager->GetStore(), nullptr);
  manager->SetCacheMemAbsolute(0);
  ASSERT_EQ(WriteAll(image.get(), pixels), 0);
  EXPECT_EQ(LoadedTiles(image.get()), 2);  // the first could not be saved, so it stayed
  EXPECT_EQ(ReadAll(image.get()), pixels);
}

TEST_F(CImageRecMgrTest, ListenersHearOfPurgesAndFreedTilesWithTheirOwnRefCon) {
  Recorder first, second;
  ASSERT_EQ(manager->RegisterMsgListener(Listen, &first), 0);
  ASSERT_EQ(manager->RegisterMsgListener(ListenToo, &second), 0);
  Tiled image = MakeTiled(2 * kTile, kTile);
  Touch(image.get(), 0, 0);
  manager->SetCacheMemAbsolute(0);
  Touch(image.get(), 0, 1);  // purges tile (0, 0)
  ASSERT_EQ(first.messages.size(), 1u);
  ASSERT_EQ(second.messages.size(), 1u);
  EXPECT_EQ(first.messages[0].type, kVelmImageMsgTilePurged);
  EXPECT_EQ(first.messages[0].image, image.get());
  EXPECT_EQ(first.messages[0].tile, image->tiles[0].get());
  EXPECT_EQ(first.messages[0].refCon, &first);
  EXPECT_EQ(second.messages[0].refCon, &second);

  ASSERT_EQ(manager->UnregisterMsgListener(Listen), 0);
  EXPECT_EQ(image->Purge(), 0);  // every tile that ever had memory, in grid order
  EXPECT_EQ(first.messages.size(), 1u);
  ASSERT_EQ(second.messages.size(), 3u);
  EXPECT_EQ(second.messages[1].tile, image->tiles[0].get());
  EXPECT_EQ(second.messages[2].tile, image->tiles[1].get());
  EXPECT_EQ(second.messages[2].type, kVelmImageMsgTilePurged);

  CImageTile* const tiles[] = {image->tiles[0].get(), image->tiles[1].get()};
  image = Tiled();
  ASSERT_EQ(second.messages.size(), 5u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(second.messages[3 + i].type, kVelmImageMsgTileFreed);
    EXPECT_EQ(second.messages[3 + i].tile, tiles[i]);
  }
}

TEST_F(CImageRecMgrTest, TheListenerTableHoldsTen) {
  Recorder recorder;
  CImageRecMgr local(1 << 20);
  for (int i = 0; i < CImageRecMgr::kMaxListeners; ++i) ASSERT_EQ(local.RegisterMsgListener(Listen, &recorder), 0);
  EXPECT_EQ(local.RegisterMsgListener(ListenToo, &recorder), kVelmErrCannotOperate);
  EXPECT_EQ(local.RegisterMsgListener(nullptr, &recorder), kVelmErrBadParameter);
  _VelmImageMsg message{kVelmImageMsgTilePurged, nullptr, nullptr, nullptr};
  local.SendMsg(message);
  EXPECT_EQ(recorder.messages.size(), 10u);
  local.UnregisterMsgListener(Listen);
  local.SendMsg(message);
  EXPECT_EQ(recorder.messages.size(), 10u);
}

TEST_F(CImageRecMgrTest, PurgesAreLoggedOnRequest) {
  Tiled image = MakeTiled(2 * kTile, kTile);
  Touch(image.get(), 0, 0);
  manager->SetCacheMemAbsolute(kTileBytes);
  LogCapture log;
  manager->SetDumpPurgeInfo(1);
  Touch(image.get(), 0, 1);
  manager->SetDumpPurgeInfo(0);
  EXPECT_NE(log.All().find("Purging Tile (parent:"), std::string::npos) << log.All();
  EXPECT_NE(log.All().find("r:0 c:0 time:0) Cache Used:1,536"), std::string::npos) << log.All();
}

TEST(CImageRecMgr, TheMarkerFileAndTheStoreGoAtShutdown) {
  const std::string folder = VelmTest::TestRoot() + "/own-cache";
  ASSERT_TRUE(VelmTest::MakeDirs(folder));
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const std::string stale = folder + "/VelmImageCache-" + std::to_string(child);
  ASSERT_TRUE(VelmTest::WriteFile(stale + "/Image-1", "old"));

  CImageRecMgr local(1 << 20);
  local.SetCacheFolderPath(FolderURL(folder).get());
  EXPECT_TRUE(Exists(folder + "/VelmTempCacheFile.txt"));
  ASSERT_NE(local.GetStore(), nullptr);
  ASSERT_EQ(local.GetStore()->Open(), 0);
  const std::string own = folder + "/VelmImageCache-" + std::to_string(getpid());
  EXPECT_TRUE(Exists(own));
  EXPECT_EQ(local.Shutdown(), 0);
  EXPECT_FALSE(Exists(own));
  EXPECT_FALSE(Exists(stale));

  // A folder that cannot hold the marker leaves it absent.
  CImageRecMgr missing(1 << 20);
  missing.SetCacheFolderPath(FolderURL(folder + "/absent").get());
  EXPECT_FALSE(Exists(folder + "/absent/VelmTempCacheFile.txt"));
}

TEST(CImageRecMgr, DumpInfoListsTheQueue) {
  CImageRecMgr* manager = CImageRecMgr::GetSharedInstance();
  Tiled image = MakeTiled(kTile, kTile);
  Touch(image.get(), 0, 0);
  testing::internal::CaptureStdout();
  manager->DumpInfo();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("---------- Begin Dump -----------\n", 0), 0u);
  EXPECT_NE(out.find("imageid - " + std::to_string(image->internalID) + " tileid - -1 tilesize 768 width 16 height 16"),
            std::string::npos);
  EXPECT_NE(out.find("---------- End Dump -----------\n"), std::string::npos);
}

TEST(CImageRecMgr, PrintCommaGroupsDigitsInThrees) {
  struct Case {
    int64_t value;
    const char* text;
  } cases[] = {{0, "0"},           {999, "999"},         {1000, "1,000"},
               {1234567, "1,234,567"}, {-1234, "-1,234"}, {INT64_MAX, "9,223,372,036,854,775,807"}};
  for (const Case& c : cases) {
    char buffer[48];
    CImageRecMgr::PrintComma(c.value, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.text);
  }
  char small[4];
  CImageRecMgr::PrintComma(1234567, small, sizeof small);
  EXPECT_STREQ(small, "1,2");
}

TEST(CImageRecMgr, InternalIDsRise) {
  const int32_t a = CImageRecMgr::GetNextInternalID(), b = CImageRecMgr::GetNextInternalID();
  EXPECT_GT(a, 0);
  EXPECT_EQ(b, a + 1);
}

}  // namespace
}  // namespace c_image_rec_mgr_tests
