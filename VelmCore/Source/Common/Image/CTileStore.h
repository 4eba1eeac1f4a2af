#pragma once
// The swap store: where the pixels of purged tiles wait on disk until they are read back.
// Each process has its own store folder, "VelmImageCache-<pid>", inside the cache folder
// (the temporary folder unless one was set). Subclasses decide how the tiles are kept.
//
// Cleanup removes the store folders of processes that no longer exist. It only ever
// removes directories of this user named exactly "VelmImageCache-<decimal pid>" directly
// inside the cache folder, walks them relative to open directory descriptors and never
// follows a symbolic link (a link is removed, never its target).
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <string>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmMutex.h"

class CImageRec;
class CImageTile;

class CTileStore : public CBaseCore {
 public:
  // The store folder's name is this word, "-" and the process id.
  static constexpr const char* kFolderWord = "VelmImageCache";

  CTileStore();
  ~CTileStore() override;

  // ---- virtual operations, in slot order after those of CBaseCore ----
  virtual VelmErrorStatus Open() = 0;
  // Tiles of one image (the first tile's parent), saved in order; the first error ends it.
  virtual VelmErrorStatus SaveTiles(CFArrayRef tiles) = 0;
  virtual VelmErrorStatus LoadTile(CImageTile* tile) = 0;
  virtual VelmErrorStatus Close() = 0;
  // Forgets the image and deletes its saved tiles.
  virtual VelmErrorStatus Remove(CImageRec* image) = 0;

  // Retains the new folder, releases the old. Only a store folder not yet made moves.
  void SetCachePath(CFURLRef folder);
  // Borrowed; the temporary folder when none was set.
  CFURLRef GetCachePath();
  // Borrowed; the store folder, made once from the cache path.
  CFURLRef GetStorePath(bool isDirectory = true);
  VelmErrorStatus SaveTile(CImageTile* tile);
  // Deletes the store folders of processes that no longer run.
  void Cleanup();
  // Cleanup, Close, then the deletion of this process's store folder when it was made.
  VelmErrorStatus Shutdown();

  // "VelmImageCache-<pid>".
  static std::string StoreFolderName(long pid);
  // The process id in a store folder name, or 0 when the name is not one.
  static long PidOfStoreFolderName(const std::string& name);

 protected:
  // The store folder exists (set by the subclass when it made it).
  bool folderMade = false;
  // Called under the mutex once Shutdown has deleted the store folder.
  virtual void StoreFolderRemoved() {}

  CFRef<CFURLRef> storePath;
  std::string storeParent;  // POSIX path of the folder holding the store folder
  std::string storeName;    // the store folder's name
  CFRef<CFURLRef> cachePath;
  __VelmMutex* mutex = nullptr;
};
