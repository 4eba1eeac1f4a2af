/*
 * Maps the flat zip calls to CUnZipArchive, checking the handle and output pointers first and
 * answering UNZ_PARAMERROR, or -1 for opening, when they are null.
 */
#include "VelmUnzip.h"

#include <minizip/unzip.h>

#include <climits>
#include <new>

#include "Base/CUnZipArchive.h"

// With nothrow new, a failed allocation answers null instead of throwing.
__VelmUnzip* VelmUnzipCreate(void) { return new (std::nothrow) CUnZipArchive(); }

int VelmUnzipRetain(__VelmUnzip* unzip) { return unzip ? unzip->AddRef() : 0; }

int VelmUnzipRelease(__VelmUnzip* unzip) { return unzip ? unzip->Release() : 0; }

int VelmUnzipOpen(__VelmUnzip* unzip, CFURLRef url) {
  return unzip && url && unzip->openArchiveUrl(url) ? 0 : -1;
}

int VelmUnzipSetFirstFileCurrent(__VelmUnzip* unzip) {
  return unzip ? unzip->setFirstFileCurrent() : UNZ_PARAMERROR;
}

int VelmUnzipSetNextFileCurrent(__VelmUnzip* unzip) { return unzip ? unzip->setNextFileCurrent() : UNZ_PARAMERROR; }

int VelmUnzipSetFileCurrent(__VelmUnzip* unzip, CFStringRef name) {
  return unzip ? unzip->setFileCurrent(name) : UNZ_PARAMERROR;
}

CFStringRef VelmUnzipGetCurrentFileNameCopy(__VelmUnzip* unzip) {
  return unzip ? unzip->getCurrentFileNameCopy() : nullptr;
}

int VelmUnzipCurrentFileUncompressedSize(__VelmUnzip* unzip, UInt64* size) {
  if (unzip == nullptr || size == nullptr) return UNZ_PARAMERROR;
  return unzip->getCurrentFileUncompressedSize(*size);
}

int VelmUnzipExtractCurrentFile(__VelmUnzip* unzip, CFURLRef url) {
  return unzip ? unzip->extractCurrentFile(url) : UNZ_PARAMERROR;
}

int VelmUnzipReadCurrentFile(__VelmUnzip* unzip, void* buffer, UInt64 size, UInt64* bytesRead) {
  // bytesRead is zeroed before any check, so every failure leaves 0 there when it is given.
  if (bytesRead) *bytesRead = 0;
  if (unzip == nullptr || bytesRead == nullptr) return UNZ_PARAMERROR;
  // Requests above INT_MAX are clamped so the count fits the int result: asking for 3 GiB reads at
  // most 2147483647 bytes, and the caller must call again for the rest.
  const int got = unzip->readCurrentFile(buffer, size > INT_MAX ? static_cast<UInt32>(INT_MAX) : static_cast<UInt32>(size));
  if (got < 0) return -1;
  *bytesRead = static_cast<UInt64>(got);
  return 0;
}
