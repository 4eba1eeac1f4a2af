/*
 * Implements the file-backed store, which tracks one item per image in two tables: a non-owning
 * map for lookup by image and a vector of owning references kept in creation order. OpenLocked
 * makes the store folder lazily and keeps a descriptor to it, and every item file is opened,
 * created and deleted relative to that descriptor. GetInfoForImage finds or makes an image's item
 * and opens its file, closing the oldest open one when more than 100 items are known. SaveTiles
 * and LoadTile move each tile whole at the offset slot × tile size. Remove and the destructor
 * delete the files.
 */
#include "CTileStoreFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "CImageRec.h"
#include "CImageTile.h"
#include "Base/StMutexLocker.h"
#include "VelmCore/VelmFileMgr.h"

CTileStoreFile::~CTileStoreFile() {
  // Each swap file is deleted here; when Shutdown has already removed the folder, folderFd is -1
  // and DeleteFile only closes each file.
  for (const CoreRef<CTileStoreItemInfo>& item : itemList) item->DeleteFile(folderFd);
  itemList.clear();
  if (folderFd >= 0) ::close(folderFd);
}

VelmErrorStatus CTileStoreFile::Open() {
  StMutexLocker lock(mutex);
  return OpenLocked();
}

VelmErrorStatus CTileStoreFile::OpenLocked() {
  if (folderMade) return kVelmNoErr;
  CFURLRef store = GetStorePath(true);
  if (!store) return VELM_TRAIL(kVelmErrCannotMakeValue);
  try {
    VELM_TRY(VelmFileMgrCreateDirectory(GetCachePath()));
  } catch (const std::bad_alloc&) {
    return VELM_TRAIL(kVelmErrOutOfMemory);
  }
  const std::unique_ptr<char, decltype(&free)> path(VelmFileMgrGetFileSystemRepresentationUTF8Copy(store), &free);
  if (!path) return VELM_TRAIL(kVelmErrCannotMakeValue);
  if (::mkdir(path.get(), 0700) != 0 && errno != EEXIST) return VELM_TRAIL(errno);
  // An existing folder of this name must be a real folder of this user (one left by an
  // earlier process with the same id); a link or someone else's folder is refused.
  const int fd = ::open(path.get(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return VELM_TRAIL(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    return VELM_TRAIL(EACCES);
  }
  // A usable folder with looser bits, such as 0755, is tightened to 0700.
  if ((st.st_mode & 07777) != 0700) ::fchmod(fd, 0700);
  // folderFd and folderMade are set only here, after every check, so a failure leaves no half-made
  // state behind.
  folderFd = fd;
  folderMade = true;
  return kVelmNoErr;
}

void CTileStoreFile::StoreFolderRemoved() {
  if (folderFd >= 0) ::close(folderFd);
  // Set to -1 so that the destructor's DeleteFile calls skip unlinking files that went with the
  // folder.
  folderFd = -1;
}

CTileStoreItemInfo* CTileStoreFile::FindItem(CImageRec* image) {
  StMutexLocker lock(mutex);
  const auto found = items.find(image);
  // items does not own the item; the pointer stays valid while itemList holds it, that is, until
  // Remove or destruction.
  return found == items.end() ? nullptr : found->second;
}

size_t CTileStoreFile::ItemCount() {
  StMutexLocker lock(mutex);
  return itemList.size();
}

VelmErrorStatus CTileStoreFile::GetInfoForImage(CImageRec* image, CTileStoreItemInfo*& out) {
  StMutexLocker lock(mutex);
  out = nullptr;
  if (!image) return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(OpenLocked());
  CTileStoreItemInfo* item = nullptr;
  const auto found = items.find(image);
  if (found != items.end()) {
    item = found->second;
  } else {
    // Known in both tables or in neither: whatever can throw comes before the last step.
    try {
      auto made = CoreRef<CTileStoreItemInfo>::Adopt(new CTileStoreItemInfo);
      made->Initialize(image, GetStorePath(true));
      // Room is made before the map entry, so push_back below needs no growth and the item cannot
      // end up in items without itemList; growth doubles with a floor of 8, so a full 8 becomes
      // 16.
      if (itemList.size() == itemList.capacity()) itemList.reserve(std::max<size_t>(8, 2 * itemList.size()));
      items.emplace(image, made.get());
      item = made.get();
      itemList.push_back(std::move(made));
    } catch (const std::bad_alloc&) {
      return VELM_TRAIL(kVelmErrOutOfMemory);
    }
  }
  out = item;
  if (item->IsOpen()) return kVelmNoErr;
  // With more than 100 known items, one open file is closed before this one opens; CloseOldest
  // takes the mutex again while this call holds it.
  if (itemList.size() > kOpenFileLimit) CloseOldest();
  return VELM_TRAIL(item->Open(folderFd));
}

void CTileStoreFile::CloseOldest() {
  StMutexLocker lock(mutex);
  CTileStoreItemInfo* oldest = nullptr;
  for (const CoreRef<CTileStoreItemInfo>& item : itemList) {
    // Closed items are passed over, and the strict < keeps the earlier-listed of equal times; when
    // nothing is open, nothing happens.
    if (item->IsOpen() && (!oldest || item->createdTime < oldest->createdTime)) oldest = item.get();
  }
  if (oldest) oldest->Close();
}

namespace {

// The tile's slot size and memory; 1016 for a tile without memory.
VelmErrorStatus SlotOf(CImageTile* tile, size_t& bytes, uint8_t*& memory) {
  // The product is formed in 64 bits: 256 rows of 1024 bytes give 262144, which must not exceed
  // allocatedBytes.
  const int64_t size = static_cast<int64_t>(tile->GetHeight()) * tile->GetRowBytes();
  memory = tile->GetDataPtr();
  if (!memory || size <= 0 || size > tile->allocatedBytes) return kVelmImageErrTileNoMemory;
  bytes = static_cast<size_t>(size);
  return kVelmNoErr;
}

}  // namespace

VelmErrorStatus CTileStoreFile::SaveTiles(CFArrayRef tiles) {
  StMutexLocker lock(mutex);
  if (!tiles) return VELM_TRAIL(kVelmErrBadParameter);
  const CFIndex count = CFArrayGetCount(tiles);
  if (count == 0) return kVelmNoErr;
  auto* first = static_cast<CImageTile*>(const_cast<void*>(CFArrayGetValueAtIndex(tiles, 0)));
  if (!first || !first->parent) return VELM_TRAIL(kVelmErrBadParameter);
  CTileStoreItemInfo* item = nullptr;
  VELM_TRY(GetInfoForImage(first->parent, item));
  for (CFIndex i = 0; i < count; ++i) {
    auto* tile = static_cast<CImageTile*>(const_cast<void*>(CFArrayGetValueAtIndex(tiles, i)));
    size_t bytes = 0;
    uint8_t* memory = nullptr;
    VELM_TRY(SlotOf(tile, bytes, memory));
    // A slot is given once, at the tile's first save, and every later save and load reuses it, so
    // each tile keeps its place in the file.
    if (tile->swapSlot < 0) {
      if (item->nextSlot == INT32_MAX) return VELM_TRAIL(EFBIG);
      tile->swapSlot = item->nextSlot++;
    }
    // Slot 3 of 262144-byte tiles starts at 786432; tiles written before an error stay written.
    VELM_TRY(item->WriteAt(static_cast<int64_t>(tile->swapSlot) * static_cast<int64_t>(bytes), memory, bytes));
  }
  return kVelmNoErr;
}

VelmErrorStatus CTileStoreFile::LoadTile(CImageTile* tile) {
  StMutexLocker lock(mutex);
  // A tile that was never saved has no slot and is refused.
  if (!tile || !tile->parent || tile->swapSlot < 0) return VELM_TRAIL(kVelmErrBadParameter);
  CTileStoreItemInfo* item = nullptr;
  VELM_TRY(GetInfoForImage(tile->parent, item));
  size_t bytes = 0;
  uint8_t* memory = nullptr;
  VELM_TRY(SlotOf(tile, bytes, memory));
  return VELM_TRAIL(item->ReadAt(static_cast<int64_t>(tile->swapSlot) * static_cast<int64_t>(bytes), memory, bytes));
}

VelmErrorStatus CTileStoreFile::Close() {
  StMutexLocker lock(mutex);
  return kVelmNoErr;
}

VelmErrorStatus CTileStoreFile::Remove(CImageRec* image) {
  StMutexLocker lock(mutex);
  const auto found = items.find(image);
  // An image the store never saw is not an error.
  if (found == items.end()) return kVelmNoErr;
  CoreRef<CTileStoreItemInfo> item;
  for (auto it = itemList.begin(); it != itemList.end(); ++it) {
    if (it->get() == found->second) {
      // The owning reference is moved out before the erase, so the item lives until its file is
      // deleted below.
      item = std::move(*it);
      itemList.erase(it);
      break;
    }
  }
  items.erase(found);
  if (item) item->DeleteFile(folderFd);
  return kVelmNoErr;
}
