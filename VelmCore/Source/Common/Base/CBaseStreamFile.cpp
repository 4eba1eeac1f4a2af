/*
 * Implements the stream over a standard I/O file opened from a URL path and a mode string. Open
 * converts the path, adds the binary and close-on-exec flags to the mode, and opens the file,
 * closing any file already open. Every read and write first passes through Switch. Switch records
 * the last direction in fLastOp and inserts a positioning call when the direction changes; Open
 * and SetPos reset fLastOp. Length, skipping and count checks are built from ftello and fseeko,
 * and CreateCopy opens a second file on the same path at the same position.
 */
#include "CBaseStreamFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

// errno of the failed call, or EIO when the library left none.
int LastErrno() { return errno != 0 ? errno : EIO; }

}  // namespace

CBaseStreamFile::CBaseStreamFile(CFURLRef path, CFStringRef mode) : fPath(path), fMode(mode) {}

CBaseStreamFile::~CBaseStreamFile() { Close(); }

void CBaseStreamFile::SetPath(CFURLRef path) { fPath = CFRef<CFURLRef>(path); }

void CBaseStreamFile::SetMode(CFStringRef mode) { fMode = CFRef<CFStringRef>(mode); }

VelmErrorStatus CBaseStreamFile::Open() {
  char path[PATH_MAX];
  // A path that does not fit in PATH_MAX bytes makes the conversion fail, and Open answers EINVAL.
  if (!fPath || !CFURLGetFileSystemRepresentation(fPath, true, reinterpret_cast<UInt8*>(path), sizeof path))
    return EINVAL;
  char mode[32] = {};
  // The size is cut by 2 so that "b" and "e" still fit. At most 29 characters plus the terminator
  // come in, and appending both flags gives 31 characters plus the terminator, which is exactly
  // the 32 bytes.
  if (!fMode || !CFStringGetCString(fMode, mode, sizeof mode - 2, kCFStringEncodingUTF8)) return EINVAL;
  if (std::strchr(mode, 'b') == nullptr) std::strcat(mode, "b");
  // Close-on-exec: no program this process starts inherits the file.
  if (std::strchr(mode, 'e') == nullptr) std::strcat(mode, "e");

  Close();
  // errno is cleared so that LastErrno falls back to EIO when fopen fails without setting it.
  errno = 0;
  fFile = std::fopen(path, mode);
  if (fFile == nullptr) return LastErrno();
  if (fUnbuffered) std::setvbuf(fFile, nullptr, _IONBF, 0);
  fLastOp = LastOp::kNone;
  return 0;
}

void CBaseStreamFile::Close() {
  if (fFile != nullptr) std::fclose(fFile);
  fFile = nullptr;
}

void CBaseStreamFile::Flush() {
  if (fFile != nullptr) std::fflush(fFile);
}

void CBaseStreamFile::Switch(LastOp next) {
  // A seek of zero bytes from the current position leaves the position unchanged but satisfies the
  // standard I/O rule. kNone means a positioning call (Open or SetPos) has just happened, so no
  // seek is needed.
  if (fLastOp != LastOp::kNone && fLastOp != next) fseeko(fFile, 0, SEEK_CUR);
  fLastOp = next;
}

VelmErrorStatus CBaseStreamFile::ReadChunk(void* buffer, bool readFully, UInt64& count) {
  const UInt64 wanted = count;
  // count is zeroed first, so a closed stream reports that no bytes were delivered.
  count = 0;
  if (fFile == nullptr) return EBADF;
  Switch(LastOp::kRead);
  errno = 0;
  count = std::fread(buffer, 1, wanted, fFile);
  if (count == wanted) return 0;
  // fread returns fewer bytes both at the end of the file and on an error; ferror tells the two
  // apart.
  if (std::ferror(fFile)) return LastErrno();
  return readFully ? kVelmErrCancelled : kVelmNoErr;
}

VelmErrorStatus CBaseStreamFile::WriteChunk(const void* buffer, UInt64& count) {
  const UInt64 total = count;
  count = 0;
  if (fFile == nullptr) return EBADF;
  Switch(LastOp::kWrite);
  errno = 0;
  count = std::fwrite(buffer, 1, total, fFile);
  return count == total ? 0 : LastErrno();
}

VelmErrorStatus CBaseStreamFile::ReadChar(char& out) {
  UInt64 count = 1;
  return ReadChunk(&out, true, count);
}

VelmErrorStatus CBaseStreamFile::GetPos(UInt64& pos) {
  if (fFile == nullptr) return EBADF;
  const off_t at = ftello(fFile);
  if (at < 0) return LastErrno();
  pos = static_cast<UInt64>(at);
  return 0;
}

VelmErrorStatus CBaseStreamFile::SetPos(UInt64 pos) {
  if (fFile == nullptr) return EBADF;
  if (pos > static_cast<UInt64>(INT64_MAX)) return EINVAL;
  if (fseeko(fFile, static_cast<off_t>(pos), SEEK_SET) != 0) return LastErrno();
  // fseeko counts as the positioning call between directions, so Switch does not need to seek
  // again.
  fLastOp = LastOp::kNone;
  return 0;
}

VelmErrorStatus CBaseStreamFile::SetLength(UInt64 length) {
  if (fFile == nullptr) return EBADF;
  if (length > static_cast<UInt64>(INT64_MAX)) return EINVAL;
  // Buffered bytes are flushed to the descriptor before the cut; otherwise a later flush could
  // write them past the new length.
  std::fflush(fFile);
  if (::ftruncate(fileno(fFile), static_cast<off_t>(length)) != 0) return LastErrno();
  return 0;
}

VelmErrorStatus CBaseStreamFile::GetLength(UInt64& length) {
  UInt64 saved = 0;
  // GetPos fails with EBADF on a closed stream, so fseeko is never given a null file.
  if (VelmErrorStatus err = GetPos(saved)) return err;
  if (fseeko(fFile, 0, SEEK_END) != 0) return LastErrno();
  const off_t end = ftello(fFile);
  if (end < 0) return LastErrno();
  // SetPos restores the caller's position and also resets fLastOp after the seek to the end.
  if (VelmErrorStatus err = SetPos(saved)) return err;
  length = static_cast<UInt64>(end);
  return 0;
}

VelmErrorStatus CBaseStreamFile::Skip(UInt64 count) {
  UInt64 pos = 0;
  if (VelmErrorStatus err = GetPos(pos)) return err;
  return SetPos(pos + count);
}

VelmErrorStatus CBaseStreamFile::CheckReadCount(UInt64 count) {
  UInt64 pos = 0, length = 0;
  VELM_TRY(GetPos(pos));
  VELM_TRY(GetLength(length));
  // Example: position 90, length 100 and count 20 give 10 remaining bytes, so the call fails. A
  // position past the end counts as 0 remaining.
  const UInt64 remaining = pos < length ? length - pos : 0;
  return count > remaining ? VELM_TRAIL(kVelmErrCorruptData) : kVelmNoErr;
}

VelmErrorStatus CBaseStreamFile::SetBuffer(CFDataRef) {
  fUnbuffered = true;
  if (fFile != nullptr) {
    std::fflush(fFile);
    std::setvbuf(fFile, nullptr, _IONBF, 0);
  }
  return 0;
}

VelmErrorStatus CBaseStreamFile::SetCaching(bool caching) {
  if (fFile == nullptr) return 0;
  const int descriptor = fileno(fFile);
  if (caching) {
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
  } else {
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_RANDOM);
  }
  return 0;
}

VelmErrorStatus CBaseStreamFile::CreateCopy(CBaseStream*& out) {
  out = nullptr;
  CoreRef<CBaseStreamFile> copy = CoreRef<CBaseStreamFile>::Adopt(new CBaseStreamFile(fPath.get(), fMode.get()));
  copy->fUnbuffered = fUnbuffered;
  if (fFile != nullptr) {
    UInt64 pos = 0;
    VELM_TRY(GetPos(pos));
    // The copy opens its own file, so it can only see bytes this stream has already flushed.
    Flush();
    // Opening the copy must not truncate what this stream wrote: "w" modes become "r+".
    if (fMode && CFStringHasPrefix(fMode, CFSTR("w"))) copy->SetMode(CFSTR("r+b"));
    VELM_TRY(copy->Open());
    copy->SetByteOrder(GetByteOrder());
    VELM_TRY(copy->SetPos(pos));
  }
  // out is set only here. When this stream is closed, the copy comes back closed, with the path,
  // the mode and the unbuffered setting.
  out = copy.release();
  return kVelmNoErr;
}

// feof is set only after a read has run into the end, so a stream positioned exactly at the end
// answers false until it reads.
bool CBaseStreamFile::IsEOF() { return fFile == nullptr || std::feof(fFile) != 0; }
