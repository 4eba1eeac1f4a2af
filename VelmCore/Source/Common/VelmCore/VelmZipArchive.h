#pragma once
// The exported zip writer: as CZipArchive, and it also adds folder entries.
#include "Base/CZipArchive.h"

class VelmZipArchive : public CZipArchive {
 public:
  // Not open: -102. A null name or one this object already wrote: 0, nothing written.
  // bytes may be null with length 0 (an empty entry); a name ending in "/" is written as
  // a folder (external attributes 0x41ED0010: the folder flag and mode 0755).
  int addToArchive(CFStringRef name, const void* bytes, SInt64 length);
};
