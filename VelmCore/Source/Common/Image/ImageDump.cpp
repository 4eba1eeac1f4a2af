/*
 * Builds dump file names, picks the dump folder and turns UTF-8 arguments into strings, then
 * writes each dump to a temporary file that is renamed onto the final name. A caller gets the
 * folder and name from the helpers and hands both to ImageDumpWriteFile with a callback that fills
 * the open file.
 */
#include "ImageDump.h"

#include <CoreFoundation/CFRef.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "VelmCore/VelmFileMgr.h"

// Without a prefix the name is the tail alone; with prefix "scan" and tail "tile.raw" it is
// "scan-tile.raw".
CFStringRef ImageDumpCopyFileName(CFStringRef prefix, const char* tail) {
  auto name = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutable(nullptr, 0));
  if (!name) return nullptr;
  if (prefix) {
    const CFIndex length = CFStringGetLength(prefix);
    bool bad = CFEqual(prefix, CFSTR(".")) || CFEqual(prefix, CFSTR(".."));
    // Stops at the first "/" or NUL, so a prefix can add only one name part inside the folder.
    for (CFIndex i = 0; i < length && !bad; ++i) {
      const UniChar c = CFStringGetCharacterAtIndex(prefix, i);
      bad = c == '/' || c == 0;
    }
    if (bad) {
      VELM_TRAIL(kVelmErrBadParameter);
      return nullptr;
    }
    CFStringAppend(name, prefix);
    CFStringAppend(name, CFSTR("-"));
  }
  CFStringAppendCString(name, tail, kCFStringEncodingUTF8);
  return name.release();
}

VelmErrorStatus ImageDumpWriteFile(CFURLRef folder, CFStringRef fileName,
                                   const std::function<VelmErrorStatus(FILE*)>& write) {
  if (!folder || !fileName) return VELM_TRAIL(kVelmErrBadParameter);
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(CFURLCreateCopyAppendingPathComponent(nullptr, folder, fileName, false));
  char* target = url ? VelmFileMgrGetFileSystemRepresentationUTF8Copy(url.get()) : nullptr;
  char* dir = VelmFileMgrGetFileSystemRepresentationUTF8Copy(folder);
  const std::string path = target ? target : "";
  // mkostemp replaces the six X's; the temporary sits in the target's own folder, so the rename
  // below stays within one file system.
  std::string temp = std::string(dir ? dir : "") + "/.dump-XXXXXX";
  free(target);
  free(dir);
  // The suffix alone is 13 characters, so a size of 13 or less means the folder had no path.
  if (path.empty() || temp.size() <= 13) return VELM_TRAIL(kVelmErrWriteFailed);
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return VELM_TRAIL(kVelmErrWriteFailed);
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    unlink(temp.c_str());
    return VELM_TRAIL(kVelmErrWriteFailed);
  }
  VelmErrorStatus err = write(file);
  // fclose also closes fd; a flush failure there counts only when the callback itself succeeded.
  if (fclose(file) != 0 && !err) err = kVelmErrWriteFailed;
  if (!err && rename(temp.c_str(), path.c_str()) != 0) err = kVelmErrWriteFailed;
  if (err) {
    unlink(temp.c_str());
    return VELM_TRAIL(err);
  }
  return kVelmNoErr;
}

CFURLRef ImageDumpCopyFolder(CFStringRef path) {
  if (path) return VelmFileMgrCreateFileSystemRepresentation(path, true);
  CFURLRef copied = nullptr;
  const VelmErrorStatus err = VelmFileMgrGetFolderPathCopy(nullptr, kVelmFolderTypeHome, CFSTR("+raw"), &copied);
  auto folder = CFRef<CFURLRef>::Adopt(copied);
  if (err || !folder) return nullptr;
  char* posix = VelmFileMgrGetFileSystemRepresentationUTF8Copy(folder);
  // mkdir's result is ignored; a folder that cannot be made shows up as a failure of mkostemp in
  // ImageDumpWriteFile.
  if (posix) mkdir(posix, 0700);  // an existing folder stays as it is
  free(posix);
  return folder.release();
}

bool ImageDumpStringsFromUTF8(const char* prefix, const char* path, CFRef<CFStringRef>& prefixOut,
                              CFRef<CFStringRef>& pathOut) {
  const auto make = [](const char* text) {
    return CFRef<CFStringRef>::Adopt(text ? CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8) : nullptr);
  };
  prefixOut = make(prefix);
  pathOut = make(path);
  // Both outputs are set before this check, so on false the string that did convert is still held
  // by its CFRef.
  if ((prefix && !prefixOut) || (path && !pathOut)) {
    VELM_TRAIL(kVelmErrBadParameter);
    return false;
  }
  return true;
}
