#include "VelmZipArchive.h"

#include <minizip/zip.h>

namespace {
constexpr UInt32 kFolderAttributes = 0x41ED0010;
}

int VelmZipArchive::addToArchive(CFStringRef name, const void* bytes, SInt64 length) {
  if (!isOpen()) return ZIP_PARAMERROR;
  if (name == nullptr || wasAdded(name)) return ZIP_OK;
  if (length < 0 || (bytes == nullptr && length > 0)) return ZIP_PARAMERROR;
  const CFIndex count = CFStringGetLength(name);
  const bool folder = count > 0 && CFStringGetCharacterAtIndex(name, count - 1) == '/';
  return addEntry(name, bytes, length, folder ? kFolderAttributes : 0);
}
