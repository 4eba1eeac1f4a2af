#pragma once
// Writes a zip archive (minizip with zip64) from in-memory data, one entry per name.
//
// The archive is built under a temporary name beside its path and put in place by
// closeArchive (or the destructor) with one rename, so a reader never sees half an
// archive. Statuses are minizip's: 0, -102 not open, -104 internal error; errno values
// of the file system pass through.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"

class CZipArchive : public CBaseCore {
 public:
  CZipArchive();
  ~CZipArchive() override;

  // Closes any open archive, then opens path for writing: a new archive when create is
  // true, else adding entries to the existing one. True when it opened.
  bool openArchive(CFStringRef path, bool create);
  // Adds one deflated entry dated now. Not open: -102. A null name or bytes, a length
  // below 1, or a name this object already wrote: 0 and nothing written.
  int addToArchive(CFStringRef name, const void* bytes, SInt64 length);
  // Writes the central directory (no global comment) and puts the archive in place;
  // forgets the path. 0 when nothing is open.
  int closeArchive();

 protected:
  // Writes one entry; bytes may be null when length is 0.
  int addEntry(CFStringRef name, const void* bytes, SInt64 length, UInt32 externalAttributes);
  bool isOpen() const { return fZip != nullptr; }
  bool wasAdded(CFStringRef name) const;

 private:
  void discardTemporary();

  void* fZip = nullptr;
  CFRef<CFStringRef> fPath;
  CFRef<CFURLRef> fTemporaryFolder;  // holds the archive being written
  CFRef<CFURLRef> fTemporary;
  CFRef<CFMutableDictionaryRef> fAddedNames;  // kept across close and reopen
};
