#pragma once
// A folder named by a path string, for code that thinks in paths rather than URLs. Every
// operation records its status in the calling thread's last error (0 for success).
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <deque>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmString.h"

// Bits of entryList's filters.
enum : int { kVelmDirFilterDirs = 1, kVelmDirFilterFiles = 2 };

class VELM_EXPORT VelmDir {
 public:
  explicit VelmDir(const VelmString& path);
  // base, sub and leaf joined with single "/" separators (empty parts left out).
  VelmDir(const VelmString& base, const VelmString& sub, const VelmString& leaf);
  // Copies the URL and the path; the copy has no extension filters.
  VelmDir(const VelmDir& other);
  VelmDir& operator=(const VelmDir& other);
  ~VelmDir();

  // The status of the calling thread's most recent VelmDir operation.
  static VelmErrorStatus getLastError();
  // A new mutable string "Velm", the maker folder name.
  static CFMutableStringRef createSoftwareDirectoryName();
  // Creates the folder when nothing exists at url; a failure is logged.
  static void createDirectory(CFURLRef url);

  bool mkdir(const VelmString& name);
  bool rmdir(const VelmString& name);
  bool exists() const;
  void setExtensionFilters(const std::deque<VelmString>& filters);
  // Names of the entries kept by filters (kVelmDirFilterDirs, kVelmDirFilterFiles and the
  // extension filters), listed in sortOrder (1 by name).
  std::deque<VelmString> entryList(int filters, int sortOrder) const;
  bool rename(const VelmString& oldName, const VelmString& newName);
  bool removePreset(const VelmString& name);

  CFURLRef getPath() const { return fURL; }
  // Always ends with "/".
  VelmString getPathString() const;

 private:
  void SetFromPath(const VelmString& path);
  CFURLRef ChildURL(const VelmString& name, bool isDirectory) const;

  CFRef<CFURLRef> fURL;
  VelmString fPath;
  std::deque<VelmString> fFilters;
};
