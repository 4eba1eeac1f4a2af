#include "VelmFile.h"

#include <CoreFoundation/CFRef.h>

#include "Base/CBaseCoreFile.h"
#include "Base/CBaseStream.h"
#include "VelmPathURL.h"

namespace {

using LastError = VelmPathLastError<VelmFile>;

}  // namespace

VelmFile::VelmFile(const VelmString& path) : fMode("r") {
  fURL.reset(VelmCreatePathURL(path, false));
  LastError::status = kVelmNoErr;
}

VelmFile::VelmFile(const VelmString& folder, const VelmString& sub1, const VelmString& sub2, const VelmString& name,
                   const VelmString& extension)
    : fMode("r") {
  VelmString path(folder);
  if (!path.endsWith("/", true)) path += "/";
  path += sub1;
  if (!path.endsWith("/", true) && !sub2.isEmpty()) path += "/";
  path += sub2;
  if (!path.endsWith("/", true)) path += "/";
  path += name;
  path += extension;
  fURL.reset(VelmCreatePathURL(path, false));
  LastError::status = kVelmNoErr;
}

VelmFile::VelmFile(const VelmFile& other) : fMode("r") { *this = other; }

VelmFile& VelmFile::operator=(const VelmFile& other) {
  if (this == &other) return *this;
  close();
  fURL.reset(other.fURL ? CFURLCopyAbsoluteURL(other.fURL) : nullptr);
  LastError::status = kVelmNoErr;
  if (other.fOpen) open(other.fMode);
  return *this;
}

VelmFile::~VelmFile() { close(); }

VelmErrorStatus VelmFile::getLastError() { return LastError::status; }

bool VelmFile::open(const VelmString& mode) {
  if (fOpen) close();
  fStream = CoreRef<__VelmStream>::Adopt(VelmStreamCreateForFile(fURL, mode.toCFString()));
  if (!fStream) return LastError::Record(kVelmErrOutOfMemory);
  fMode = mode;
  const VelmErrorStatus status = VelmStreamOpen(fStream.get());
  if (status != kVelmNoErr) {
    fStream = nullptr;
    return LastError::Record(status);
  }
  fOpen = true;
  return LastError::Record(kVelmNoErr);
}

void VelmFile::close() {
  if (fOpen) {
    VelmStreamClose(fStream.get());
    fStream = nullptr;
    fOpen = false;
    fMode = VelmString("");
  }
  LastError::status = kVelmNoErr;
}

bool VelmFile::exists() const {
  LastError::status = kVelmNoErr;
  return CBaseCoreFile::PathExists(fURL);
}

bool VelmFile::remove() {
  close();
  return LastError::Record(CBaseCoreFile::PathExists(fURL) ? CBaseCoreFile::DeleteFile(fURL) : kVelmNoErr);
}

VelmString VelmFile::filename() const {
  LastError::status = kVelmNoErr;
  auto path = CFRef<CFStringRef>::Adopt(fURL ? CFURLCopyFileSystemPath(fURL, kCFURLPOSIXPathStyle) : nullptr);
  return path ? VelmString(path.get()) : VelmString("");
}

bool VelmFile::size(UInt64* out) const {
  if (out) *out = 0;
  if (!fOpen) return LastError::Record(1);
  UInt64 length = 0;
  const VelmErrorStatus status = VelmStreamGetLength2(fStream.get(), &length);
  if (status == kVelmNoErr && out) *out = length;
  return LastError::Record(status);
}

SInt64 VelmFile::read(void* buffer, SInt64 count) {
  if (!fOpen) {
    LastError::Record(kVelmErrCannotOperate);
    return -1;
  }
  // A plain chunk read: at the end of the file it delivers what there was.
  UInt64 got = static_cast<UInt64>(count < 0 ? 0 : count);
  const VelmErrorStatus status = fStream->ReadChunk(buffer, false, got);
  return LastError::Record(status) ? static_cast<SInt64>(got) : -1;
}

SInt64 VelmFile::write(const void* buffer, SInt64 count) {
  if (!fOpen) {
    LastError::Record(kVelmErrCannotOperate);
    return -1;
  }
  return LastError::Record(VelmStreamWrite(fStream.get(), buffer, count)) ? count : -1;
}

bool VelmFile::rename(const VelmString& oldPath, const VelmString& newPath) {
  auto from = CFRef<CFURLRef>::Adopt(VelmCreatePathURL(oldPath, true));
  auto to = CFRef<CFURLRef>::Adopt(VelmCreatePathURL(newPath, true));
  return LastError::Record(CBaseCoreFile::MoveFile(from, to));
}

bool VelmFile::copy(const VelmString& oldPath, const VelmString& newPath) {
  auto from = CFRef<CFURLRef>::Adopt(VelmCreatePathURL(oldPath, true));
  auto to = CFRef<CFURLRef>::Adopt(VelmCreatePathURL(newPath, true));
  return LastError::Record(CBaseCoreFile::CopyFile(from, to));
}
