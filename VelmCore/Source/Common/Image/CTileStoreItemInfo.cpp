/*
 * Manages one image's swap file through a single descriptor. Open creates the file exclusively the
 * first time and reopens it afterwards. WriteAt and ReadAt move whole buffers at absolute offsets,
 * and DeleteFile unlinks the file only when this item made it.
 */
#include "CTileStoreItemInfo.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "CImageRec.h"

CTileStoreItemInfo::~CTileStoreItemInfo() { Close(); }

void CTileStoreItemInfo::Initialize(CImageRec* newImage, CFURLRef folder) {
  image = newImage;
  // A null image gives "Image-0"; createdTime is what CloseOldest compares.
  fileName = "Image-" + std::to_string(newImage ? newImage->internalID : 0);
  createdTime = CFAbsoluteTimeGetCurrent();
  fileURL = nullptr;
  if (folder) {
    const CFRef<CFStringRef> name =
        CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, fileName.c_str(), kCFStringEncodingUTF8));
    fileURL.reset(CFURLCreateCopyAppendingPathComponent(nullptr, folder, name.get(), false));
  }
}

VelmErrorStatus CTileStoreItemInfo::Open(int folderFd) {
  if (fd >= 0) return kVelmNoErr;
  if (folderFd < 0) return VELM_TRAIL(EBADF);
  if (created) {
    fd = ::openat(folderFd, fileName.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    return fd >= 0 ? kVelmNoErr : VELM_TRAIL(errno);
  }
  // A file of this name left by an earlier process of the same id is replaced.
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = ::openat(folderFd, fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // On EEXIST the stale file is unlinked and one more exclusive open is tried; any other error,
    // a failed unlink or a second failure ends the loop, leaving errno from the last call.
    if (fd < 0 && (errno != EEXIST || ::unlinkat(folderFd, fileName.c_str(), 0) != 0)) break;
  }
  if (fd < 0) return VELM_TRAIL(errno);
  created = true;
  return kVelmNoErr;
}

VelmErrorStatus CTileStoreItemInfo::Close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  return kVelmNoErr;
}

VelmErrorStatus CTileStoreItemInfo::WriteAt(int64_t offset, const uint8_t* bytes, size_t count) {
  if (fd < 0) return VELM_TRAIL(EBADF);
  // pwrite may write less than asked, so the loop advances and tries again, restarts on EINTR and
  // treats a zero-byte write as EIO.
  while (count > 0) {
    const ssize_t done = ::pwrite(fd, bytes, count, offset);
    if (done < 0) {
      if (errno == EINTR) continue;
      return VELM_TRAIL(errno);
    }
    if (done == 0) return VELM_TRAIL(EIO);
    bytes += done;
    offset += done;
    count -= static_cast<size_t>(done);
  }
  return kVelmNoErr;
}

VelmErrorStatus CTileStoreItemInfo::ReadAt(int64_t offset, uint8_t* bytes, size_t count) {
  if (fd < 0) return VELM_TRAIL(EBADF);
  while (count > 0) {
    // A short read carries on from where it stopped: with 262144 bytes asked and 65536 read,
    // 196608 remain, starting at offset + 65536.
    const ssize_t done = ::pread(fd, bytes, count, offset);
    if (done < 0) {
      if (errno == EINTR) continue;
      return VELM_TRAIL(errno);
    }
    if (done == 0) return VELM_TRAIL(EIO);  // the slot was never written whole
    bytes += done;
    offset += done;
    count -= static_cast<size_t>(done);
  }
  return kVelmNoErr;
}

void CTileStoreItemInfo::DeleteFile(int folderFd) {
  Close();
  if (created && folderFd >= 0) ::unlinkat(folderFd, fileName.c_str(), 0);
  // Clearing created makes a second call only close.
  created = false;
}
