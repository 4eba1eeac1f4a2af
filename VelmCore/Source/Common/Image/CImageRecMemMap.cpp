/*
 * Keeps an image's pixels in a temporary file and hands callers pointers into shared mappings of
 * it. AllocateBuffer creates the file once and extends it to height x rowBytes. LockBuffer2 maps
 * just the pages covering a rectangle and keeps one reference-counted MapEntry per distinct
 * rectangle; UnlockBuffer2 or UnlockBuffer drops a reference and unmaps at zero. Read, Write and
 * Convert lock the rectangle, move rows through the ImageStore helpers and unlock it again. The
 * size field tracks bytes currently mapped, and the destructor unmaps whatever is still locked,
 * closes the file and deletes it.
 */
#include "CImageRecMemMap.h"

#include <CoreFoundation/CFRef.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "Base/CBaseCoreFile.h"
#include "ImageStoreBlit.h"
#include "ImageStoreRecord.h"
#include "ImageStoreTransfer.h"
#include "Base/StMutexLocker.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmRect.h"

namespace {

constexpr VelmErrorStatus kFileFailed = -1;

// Creates the file for this process alone: never through a link, never over a file that
// another process placed there first (a stale one is replaced by a new file of our own).
int OpenPrivate(const std::string& path) {
  // Two tries: an existing name is unlinked and opened again with O_EXCL; if something recreates
  // it in between, the second EEXIST ends the loop and the caller gets -1.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
    if (::unlink(path.c_str()) != 0) return -1;
  }
  return -1;
}

}  // namespace

CImageRecMemMap::~CImageRecMemMap() {
  // Entries left here were never unlocked; each is unmapped with its own recorded length.
  for (MapEntry& entry : mapEntries) {
    // An image destroyed while locked.
    VELM_TRAIL(kVelmErrCorruptData);
    ::munmap(entry.mapBase, static_cast<size_t>(entry.mapLength));
  }
  mapEntries.clear();
  size = 0;
  if (file) fclose(file);
  file = nullptr;
  // The file is removed by the path kept after creation; an empty path means no file was made, so
  // nothing is unlinked.
  if (!path.empty()) ::unlink(path.c_str());
}

VelmErrorStatus CImageRecMemMap::Create(const _VelmRect& rect, int newDepth, int planes, VelmColorSpaceType space,
                                        int newTransparency, bool allocate, CImageRec*& out) {
  return VELM_TRAIL(ImageStoreCreate<CImageRecMemMap>(kVelmImageDataSourceMemMap, rect, newDepth, planes, space,
                                                      newTransparency, allocate, out));
}

VelmErrorStatus CImageRecMemMap::CreateInstance(const _VelmRect& rect, int newDepth, int planes,
                                                VelmColorSpaceType space, int newTransparency, bool allocate,
                                                CImageRec*& out) {
  return VELM_TRAIL(Create(rect, newDepth, planes, space, newTransparency, allocate, out));
}

VelmErrorStatus CImageRecMemMap::AllocateBuffer() {
  if (file || !path.empty()) return VELM_TRAIL(kFileFailed);
  CFURLRef made = nullptr;
  VELM_TRY(VelmFileMgrGetFolderPathCopy(nullptr, kVelmFolderTypeTemporary, nullptr, &made));
  const CFRef<CFURLRef> temporary = CFRef<CFURLRef>::Adopt(made);
  if (!temporary) return VELM_TRAIL(kFileFailed);
  const CFRef<CFURLRef> folder = CFRef<CFURLRef>::Adopt(
      CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, temporary.get(), CFSTR("mapped_files"), true));
  if (!folder) return VELM_TRAIL(kFileFailed);
  VELM_TRY(CBaseCoreFile::CreateDirectory(folder.get()));
  char* folderPath = VelmFileMgrGetFileSystemRepresentationUTF8Copy(folder.get());
  if (!folderPath) return VELM_TRAIL(kFileFailed);
  char name[64];
  // Formatting this with %p gives each live record its own name in the shared folder.
  snprintf(name, sizeof name, "/map.%p", static_cast<void*>(this));
  const std::string filePath = std::string(folderPath) + name;
  free(folderPath);

  const int fd = OpenPrivate(filePath);
  if (fd < 0) return VELM_TRAIL(kFileFailed);
  // From here the FILE owns fd; only when fdopen fails must the descriptor be closed and the new
  // file unlinked by hand.
  file = fdopen(fd, "w+b");
  if (!file) {
    ::close(fd);
    ::unlink(filePath.c_str());
    return VELM_TRAIL(kFileFailed);
  }
  // The path is kept only once the file is open, so the destructor deletes exactly the file this
  // record created.
  path = filePath;
  pageSize = ::sysconf(_SC_PAGESIZE);
  // sysconf returns -1 on failure; 4096 keeps the page arithmetic in LockBuffer2 from dividing by
  // zero.
  if (pageSize <= 0) pageSize = 4096;
  // fileSize is height x rowBytes, e.g. 3000 rows of 12000 bytes give 36,000,000; a product past
  // int64 is refused.
  if (__builtin_mul_overflow(static_cast<int64_t>(bounds.height), rowBytes, &fileSize))
    return VELM_TRAIL(kVelmErrBadParameter);
  // Extending the file to full size puts every page a later mmap covers inside the file.
  if (::ftruncate(fileno(file), static_cast<off_t>(fileSize)) != 0) return VELM_TRAIL(errno);
  return kVelmNoErr;
}

VelmErrorStatus CImageRecMemMap::AdjustBounds(const _VelmRect& rect, int lo, int hi) {
  // The file keeps the old geometry, so the record does too.
  return VELM_TRAIL(ImageStoreAdjustBoundsOrKeep(*this, rect, lo, hi));
}

VelmErrorStatus CImageRecMemMap::LockBuffer2(_VelmRect rect, uint8_t*& out) {
  out = nullptr;
  StMutexLocker lock(mutex);
  if (!file) return VELM_TRAIL(kVelmErrOutOfMemory);
  // Pages outside the file must never be touched: only rectangles of the image are mapped.
  VELM_TRY(ImageStoreCheckTransfer(*this, rect, 0, -1, this));
  // A rectangle already locked reuses its mapping and pointer, so locking the same rectangle twice
  // needs two unlocks.
  for (MapEntry& entry : mapEntries) {
    if (VelmRectEqual(entry.roi, rect)) {
      ++entry.refCount;
      out = entry.reportedPointer;
      return kVelmNoErr;
    }
  }
  const auto byteOffset = [this](int64_t x, int64_t y) { return (y - bounds.y) * rowBytes + (x - bounds.x) * colBytes; };
  const int64_t offset = byteOffset(rect.x, rect.y);
  // mmap offsets must be page multiples, so the mapping runs from the page holding the first byte
  // through the page holding the position just past the far corner. Example with origin 0,0,
  // rowBytes 4000, colBytes 4, pageSize 4096 and rect x 10, y 2, w 5, h 3: offset 8040 lies in
  // page 1 and the end position 20060 in page 4, so four pages (16384 bytes) are mapped from 4096
  // and the caller gets base + 3944.
  const int64_t firstPage = offset / pageSize;
  const int64_t pageCount =
      byteOffset(static_cast<int64_t>(rect.x) + rect.width, static_cast<int64_t>(rect.y) + rect.height) / pageSize -
      firstPage + 1;
  const int64_t length = pageCount * pageSize;
  void* mapped = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED, fileno(file),
                        static_cast<off_t>(firstPage * pageSize));
  if (mapped == MAP_FAILED) return VELM_TRAIL(kVelmErrOutOfMemory);
  MapEntry entry;
  entry.mapBase = static_cast<uint8_t*>(mapped);
  entry.reportedPointer = entry.mapBase + (offset - firstPage * pageSize);
  entry.mapLength = length;
  entry.roi = rect;
  mapEntries.push_front(entry);
  size += length;
  out = entry.reportedPointer;
  return kVelmNoErr;
}

uint8_t* CImageRecMemMap::LockBuffer() {
  uint8_t* out = nullptr;
  // Any LockBuffer2 error, such as no file yet, becomes a null pointer because this form has no
  // status.
  if (LockBuffer2(bounds, out)) return nullptr;
  return out;
}

void CImageRecMemMap::DropReference(std::list<MapEntry>::iterator entry) {
  // Other locks of the same rectangle still use the mapping; only the last reference unmaps it and
  // takes its bytes off size.
  if (--entry->refCount > 0) return;
  ::munmap(entry->mapBase, static_cast<size_t>(entry->mapLength));
  size -= entry->mapLength;
  mapEntries.erase(entry);
}

VelmErrorStatus CImageRecMemMap::UnlockBuffer2(uint8_t* pointer) {
  StMutexLocker lock(mutex);
  for (auto it = mapEntries.begin(); it != mapEntries.end(); ++it) {
    if (it->reportedPointer == pointer) {
      DropReference(it);
      return kVelmNoErr;
    }
  }
  // A pointer that matches no entry, already unlocked or never handed out, is reported as corrupt
  // data.
  return VELM_TRAIL(kVelmErrCorruptData);
}

void CImageRecMemMap::UnlockBuffer() {
  StMutexLocker lock(mutex);
  for (auto it = mapEntries.begin(); it != mapEntries.end(); ++it) {
    if (VelmRectEqual(it->roi, bounds)) {
      DropReference(it);
      return;
    }
  }
}

bool CImageRecMemMap::IsContiguous() { return true; }

VelmErrorStatus CImageRecMemMap::Read(const _VelmRect& rect, int lo, int hi, uint8_t* out, int64_t stride,
                                      VelmImageIOFlags flags) {
  StMutexLocker lock(mutex);
  // An empty rectangle is an error for Read, while Write treats it as nothing to do.
  if (rect.width < 1 || rect.height < 1) return kVelmErrBadParameter;
  VELM_TRY(ImageStoreCheckTransfer(*this, rect, lo, hi, out));
  uint8_t* first = nullptr;
  VELM_TRY(LockBuffer2(rect, first));
  ImageStoreReadRows(*this, first, rowBytes, rect, lo, hi, out, stride, flags);
  VELM_TRY(UnlockBuffer2(first));
  return kVelmNoErr;
}

VelmErrorStatus CImageRecMemMap::Write(const _VelmRect& rect, int lo, int hi, const uint8_t* in, int64_t stride,
                                       VelmImageIOFlags flags) {
  StMutexLocker lock(mutex);
  VELM_TRY(CheckWriteFlags(flags));
  if (rect.width < 1 || rect.height < 1) return kVelmNoErr;
  VELM_TRY(ImageStoreCheckTransfer(*this, rect, lo, hi, in));
  uint8_t* first = nullptr;
  VELM_TRY(LockBuffer2(rect, first));
  ImageStoreWriteRows(*this, first, rowBytes, rect, lo, hi, in, stride, flags);
  VELM_TRY(UnlockBuffer2(first));
  return kVelmNoErr;
}

VelmErrorStatus CImageRecMemMap::Blit2(const _VelmRect& dstRect, CImageRec* src, const _VelmRect& srcRect,
                                       int option, VelmBlitMode mode, __VelmProgress* progress) {
  return VELM_TRAIL(ImageStoreContiguousBlit2(this, dstRect, src, srcRect, option, mode, progress));
}

VelmErrorStatus CImageRecMemMap::Convert(const _VelmRect& rect, _VelmImageConvertDesc* desc, uint8_t* caller,
                                         bool writing) {
  if (rect.width < 1 || rect.height < 1) {
    VELM_TRY(ImageStoreCheckConvertDesc(desc));
    return kVelmNoErr;
  }
  VELM_TRY(ImageStoreCheckTransfer(*this, rect, 0, -1, caller));
  uint8_t* first = nullptr;
  VELM_TRY(LockBuffer2(rect, first));
  // The unlock runs even when the descriptor or the conversion fails, so no reference is left
  // behind; the first error is the one returned.
  VelmErrorStatus err = ImageStoreCheckConvertDesc(desc);
  if (!err) err = ImageStoreConvertRows(*this, first, rowBytes, rect, *desc, caller, writing);
  const VelmErrorStatus unlockErr = UnlockBuffer2(first);
  if (!err) err = unlockErr;
  return VELM_TRAIL(err);
}

VelmErrorStatus CImageRecMemMap::ReadWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc, uint8_t* dst) {
  return VELM_TRAIL(Convert(rect, desc, dst, false));
}

VelmErrorStatus CImageRecMemMap::WriteWithConversion(_VelmRect rect, _VelmImageConvertDesc* desc,
                                                     const uint8_t* src) {
  return VELM_TRAIL(Convert(rect, desc, const_cast<uint8_t*>(src), true));
}
