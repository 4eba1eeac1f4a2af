#pragma once
// The swap store in files: one swap file per image in the store folder, tiles written
// and read whole at slot x tile size, through unbuffered descriptors. At most about 100
// swap files stay open: once the store knows more than 100 images, opening one closes
// the open file of the earliest made item first.
//
// One mutex serialises every operation; the store calls nothing back.
#include <unordered_map>
#include <vector>

#include "CTileStore.h"
#include "CTileStoreItemInfo.h"

class CTileStoreFile : public CTileStore {
 public:
  static constexpr size_t kOpenFileLimit = 100;

  CTileStoreFile() = default;
  ~CTileStoreFile() override;

  // Makes the store folder (0700, this user's) on the first call; an error lets the next
  // call try again.
  VelmErrorStatus Open() override;
  VelmErrorStatus SaveTiles(CFArrayRef tiles) override;
  VelmErrorStatus LoadTile(CImageTile* tile) override;
  VelmErrorStatus Close() override;
  VelmErrorStatus Remove(CImageRec* image) override;

  // The image's item, made when missing, with its file open.
  VelmErrorStatus GetInfoForImage(CImageRec* image, CTileStoreItemInfo*& out);
  // Closes the open file of the earliest made item.
  void CloseOldest();

  // Borrowed; null when the store knows nothing of the image.
  CTileStoreItemInfo* FindItem(CImageRec* image);
  size_t ItemCount();

 protected:
  void StoreFolderRemoved() override;

 private:
  VelmErrorStatus OpenLocked();

  int folderFd = -1;
  std::unordered_map<const CImageRec*, CTileStoreItemInfo*> items;  // not owning
  std::vector<CoreRef<CTileStoreItemInfo>> itemList;               // creation order
};
