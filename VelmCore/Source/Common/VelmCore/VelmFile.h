#pragma once
// A file named by a path string, read and written through a file stream. Every operation
// records its status in the calling thread's last error (0 for success).
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "CBaseCore.h"
#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmStream.h"
#include "VelmString.h"

class VELM_EXPORT VelmFile {
 public:
  explicit VelmFile(const VelmString& path);
  // folder/sub1/sub2/ + name + extension (which carries its own ".").
  VelmFile(const VelmString& folder, const VelmString& sub1, const VelmString& sub2, const VelmString& name,
           const VelmString& extension);
  // Closes this file; opens the copy with the other's mode when the other is open.
  VelmFile(const VelmFile& other);
  VelmFile& operator=(const VelmFile& other);
  ~VelmFile();

  static VelmErrorStatus getLastError();

  // Opens a closed file with a standard I/O mode ("r", "w", "a", ...).
  bool open(const VelmString& mode);
  void close();
  bool exists() const;
  // Closes the file when open and deletes it; a missing file is success.
  bool remove();
  // The full path.
  VelmString filename() const;
  // The length of an open file; a closed one answers false with last error 1.
  bool size(UInt64* out) const;
  // Bytes read or count written, or all ones on failure.
  SInt64 read(void* buffer, SInt64 count);
  SInt64 write(const void* buffer, SInt64 count);

  static bool rename(const VelmString& oldPath, const VelmString& newPath);
  static bool copy(const VelmString& oldPath, const VelmString& newPath);

 private:
  CoreRef<__VelmStream> fStream;
  CFRef<CFURLRef> fURL;
  VelmString fMode;
  bool fOpen = false;
};
