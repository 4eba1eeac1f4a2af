#pragma once
// One image's swap file in the store folder: "Image-<internalID>", a row of raw tile
// slots with no header. The file is made by this process alone (exclusive creation, no
// link followed, mode 0600) relative to the store folder's descriptor; later opens reuse
// it and never truncate it, so saved slots survive a close.
//
// The store calls every operation under its mutex and passes its folder descriptor.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmErrorStatus.h"

class CImageRec;

class CTileStoreItemInfo : public CBaseCore {
 public:
  CTileStoreItemInfo() = default;
  ~CTileStoreItemInfo() override;

  // Remembers the image and the file URL folder/"Image-<internalID>".
  void Initialize(CImageRec* image, CFURLRef folder);
  // Opens the swap file when it is closed (created at the first open). 0 or errno.
  VelmErrorStatus Open(int folderFd);
  // Closes the file; its slots stay.
  VelmErrorStatus Close();
  bool IsOpen() const { return fd >= 0; }
  // Whole transfers at a byte offset. 0, errno, or EIO for a file that ends too soon.
  VelmErrorStatus WriteAt(int64_t offset, const uint8_t* bytes, size_t count);
  VelmErrorStatus ReadAt(int64_t offset, uint8_t* bytes, size_t count);
  // Closes and deletes the swap file (folderFd -1: the folder is gone already).
  void DeleteFile(int folderFd);

  const std::string& FileName() const { return fileName; }

  // ---- fields ----
  CImageRec* image = nullptr;  // not referenced
  CFRef<CFURLRef> fileURL;
  int fd = -1;
  int32_t nextSlot = 0;
  double createdTime = 0;

 private:
  std::string fileName;
  bool created = false;  // the file was made by this item
};
