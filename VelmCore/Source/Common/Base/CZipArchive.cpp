/*
 * Builds a zip archive in a temporary copy and puts it over the real path only on close.
 * openArchive makes the copy, addToArchive and addEntry write deflated entries and record each
 * written name, and closeArchive writes the central directory, swaps the copy in and removes the
 * temporary folder. Calls go open, then adds, then close.
 */
#include "CZipArchive.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "CBaseCoreFile.h"
#include "CZipUtilities.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace {

using MallocedText = std::unique_ptr<char, decltype(&std::free)>;

// Adopts the URL the create call returns; callers test it for null before using it.
CFRef<CFURLRef> FileURL(CFStringRef path) {
  return CFRef<CFURLRef>::Adopt(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, false));
}

// zipWriteInFileInZip takes an unsigned count; larger data goes in several writes.
constexpr SInt64 kMaxWrite = SInt64{1} << 30;

}  // namespace

CZipArchive::CZipArchive()
    : fAddedNames(CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
          kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks))) {}

CZipArchive::~CZipArchive() { closeArchive(); }

bool CZipArchive::openArchive(CFStringRef path, bool create) {
  closeArchive();
  if (path == nullptr || CFStringGetLength(path) == 0) return false;
  CFRef<CFURLRef> url = FileURL(path);
  if (!url) return false;
  CFURLRef folder = nullptr;
  if (CBaseCoreFile::GetItemReplacementFolderCopy(url, &folder) != 0) return false;
  fTemporaryFolder.reset(folder);
  fTemporary.reset(CBaseCoreFile::CreatePathAppendingPartialPath(folder, CFSTR("archive.zip")));
  // When adding, the existing archive is copied first, so minizip appends to the copy and the
  // original stays untouched until closeArchive; a failed copy removes the temporary folder.
  if (!fTemporary || (!create && CBaseCoreFile::CopyFile(url, fTemporary) != 0)) {
    discardTemporary();
    return false;
  }
  MallocedText temporary(CBaseCoreFile::GetFileSystemRepresentationUTF8Copy(fTemporary), &std::free);
  fZip = temporary ? zipOpen64(temporary.get(), create ? APPEND_STATUS_CREATE : APPEND_STATUS_ADDINZIP) : nullptr;
  if (fZip == nullptr) {
    discardTemporary();
    return false;
  }
  fPath.reset(CFStringCreateCopy(kCFAllocatorDefault, path));
  return true;
}

int CZipArchive::closeArchive() {
  if (fZip == nullptr) return ZIP_OK;
  int status = zipClose(fZip, nullptr);
  fZip = nullptr;
  // The copy replaces the archive only after a clean zipClose; on any failure the temporary folder
  // is still removed and the file at fPath keeps its old content.
  if (status == ZIP_OK) {
    CFRef<CFURLRef> url = FileURL(fPath);
    status = url ? CBaseCoreFile::ReplaceFileWithFile(fTemporary, url, nullptr) : ZIP_INTERNALERROR;
  }
  discardTemporary();
  fPath.reset();
  return status;
}

void CZipArchive::discardTemporary() {
  if (fTemporaryFolder) CBaseCoreFile::DeleteFolder(fTemporaryFolder);
  fTemporaryFolder.reset();
  fTemporary.reset();
}

bool CZipArchive::wasAdded(CFStringRef name) const { return CFDictionaryContainsKey(fAddedNames, name); }

int CZipArchive::addToArchive(CFStringRef name, const void* bytes, SInt64 length) {
  if (fZip == nullptr) return ZIP_PARAMERROR;
  // Names already in an archive opened for adding are not in fAddedNames, so only names this
  // object wrote are skipped.
  if (name == nullptr || bytes == nullptr || length < 1 || wasAdded(name)) return ZIP_OK;
  return addEntry(name, bytes, length, 0);
}

int CZipArchive::addEntry(CFStringRef name, const void* bytes, SInt64 length, UInt32 externalAttributes) {
  MallocedText utf8(VelmUtilsGetUTF8StringCopy(name), &std::free);
  if (!utf8) return ZIP_INTERNALERROR;
  zip_fileinfo info{};
  CZipUtilities::setTimeInfo(&info);
  info.external_fa = externalAttributes;
  // Entries of 0xffffffff bytes or more need zip64 headers.
  const int zip64 = length >= 0xffffffffLL ? 1 : 0;
  int status = zipOpenNewFileInZip64(fZip, utf8.get(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_DEFAULT_COMPRESSION, zip64);
  if (status != ZIP_OK) return status;
  auto cursor = static_cast<const uint8_t*>(bytes);
  // Writes at most 1 GiB at a time: 2.5 GiB goes as 1, 1 and 0.5 GiB; the loop stops at the first
  // failed write.
  for (SInt64 left = length; left > 0 && status == ZIP_OK;) {
    const SInt64 chunk = std::min(left, kMaxWrite);
    status = zipWriteInFileInZip(fZip, cursor, static_cast<unsigned>(chunk));
    cursor += chunk;
    left -= chunk;
  }
  // The entry is closed even after a failed write, whose status wins over the close's; the name is
  // recorded only when both succeeded.
  const int closed = zipCloseFileInZip(fZip);
  if (status == ZIP_OK) status = closed;
  if (status == ZIP_OK) CFDictionarySetValue(fAddedNames, name, CFSTR(""));
  return status;
}
