#pragma once
// The file manager: folder kinds, path helpers and file-system operations, all static.
// The flat VelmFileMgr functions forward to these one to one.
//
// Statuses: 0 for success, the core's codes (1001 and up), or the system's errno values
// unchanged. Create/Copy results hand the caller one reference (or one malloc'ed buffer).
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>

#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgrTypes.h"

struct VelmWholeFile;

class CBaseCoreFile {
 public:
  // Folder kinds and resources.
  static VelmErrorStatus GetFolderPathCopy(CFStringRef bundleId, VelmFolderType kind, CFStringRef subPath,
                                           CFURLRef* out);
  static void setFactoryContentLocation(CFURLRef url);
  static VelmErrorStatus GetResourceURLCopy(CFStringRef name, CFStringRef type, CFStringRef subDirectory,
                                            CFURLRef* out);

  // Path helpers.
  static CFURLRef CreatePathAppendingPartialPath(CFURLRef base, CFStringRef partial);
  static CFMutableStringRef AppendAppSupportFolderCopy(CFStringRef homePath);
  static CFURLRef CreateFileSystemRepresentation(CFStringRef path, bool isDirectory);
  static CFURLRef CreateFileSystemRepresentationFromUnichar(const UniChar* chars, CFIndex count, bool isDirectory);
  static CFStringRef GetFileSystemRepresentationCopy(CFURLRef url);
  static char* GetFileSystemRepresentationUTF8Copy(CFURLRef url);
  static UniChar* GetFileSystemRepresentationUnicharCopy(CFURLRef url);
  static CFURLRef CreateCopyReplacingLastPathComponent(CFURLRef url, CFStringRef component, bool isDirectory);
  static CFStringRef GetNormalizedExtCopy(CFURLRef url);
  static CFStringRef GetNormalizedExtCopy(CFStringRef name);
  static CFStringRef GetFileNameNoExtCopy(CFURLRef url);
  static void StripFileExt(CFMutableStringRef name);
  static CFStringRef CreateLegalFileName(CFStringRef name);
  static CFURLRef CreateUniquePathName(CFURLRef folder, CFStringRef name, bool splitExtension, CFStringRef suffix,
                                       CFArrayRef avoid);
  static CFURLRef CreateUniqueFileName(CFURLRef folder, CFStringRef name, CFStringRef suffix, CFArrayRef avoid);
  static VelmErrorStatus CreateUniqueFileNameTemp(CFURLRef near, CFStringRef name, CFStringRef suffix, CFURLRef* out);
  static VelmErrorStatus CreateSidecarPathForImage(CFURLRef image, CFURLRef* out);
  static VelmErrorStatus ResolveLink(CFURLRef url, CFURLRef* out);

  // A hidden folder beside near, on its file system, for building an item that then
  // replaces another with one rename; created when missing. 0 or errno.
  static VelmErrorStatus GetItemReplacementFolderCopy(CFURLRef near, CFURLRef* out);

  // File-system operations.
  static bool PathExists(CFURLRef url);
  static bool IsDir(CFURLRef url);
  static VelmErrorStatus CreateDirectory(CFURLRef url);
  static VelmErrorStatus DeleteFolder(CFURLRef url);
  static VelmErrorStatus DeleteFile(CFURLRef url);
  static VelmErrorStatus MoveFile(CFURLRef source, CFURLRef destination);
  static VelmErrorStatus CopyFile(CFURLRef source, CFURLRef destination);
  static VelmErrorStatus ReplaceFileWithFile(CFURLRef newFile, CFURLRef target, CFURLRef* out);
  static VelmErrorStatus GetFileContentsCopy(CFURLRef url, CFDataRef* out);
  // Writes through a temporary file beside the target and one rename. The file keeps the
  // mode of the one it replaces; a new file gets 0644 under the umask, or 0600 when
  // privateToUser is set.
  static VelmErrorStatus WriteFileContents(CFDataRef data, CFURLRef url, bool privateToUser = false);
  // A file written whole in pieces (see VelmFileMgrWholeFileCreate): a temporary file beside
  // the target, renamed over it once every write and the sync succeeded. Failures are
  // logged with the path and the system's reason.
  static VelmErrorStatus WholeFileCreate(const char* path, bool privateToUser, VelmWholeFile** out);
  static VelmErrorStatus WholeFileWrite(VelmWholeFile* file, const void* bytes, size_t length);
  static VelmErrorStatus WholeFileCommit(VelmWholeFile* file);
  static void WholeFileDispose(VelmWholeFile* file);
  static VelmErrorStatus WriteBytes(const void* bytes, size_t length, const char* path, bool privateToUser = false);
  static VelmErrorStatus GetFolderContentsCopy(CFURLRef folder, CFArrayRef extensions, VelmFileSortOrder order,
                                               CFArrayRef* out);
  static VelmErrorStatus GetFolderPathsCopy(CFURLRef folder, CFArrayRef extensions, VelmFileSortOrder order,
                                            CFArrayRef* out);
  static VelmErrorStatus GetBytesFreeFromPath(CFURLRef url, UInt64* out);
  static VelmErrorStatus RecycleItemCopy(CFURLRef url, CFURLRef* out);
  static bool CanRecycleItem(CFURLRef url);
  static VelmErrorStatus RestoreRecycledItem(CFURLRef former, CFURLRef inTrash);
  static VelmErrorStatus GetFileVersionInfoCopy(CFURLRef bundle, CFStringRef* outName, _VelmVersionInfo* outInfo);
  static VelmErrorStatus GetFolderWritable(CFURLRef url, bool* out);
  static CFStringRef GetVolumeDisplayNameCopy(CFStringRef path);
  static CFStringRef GetVolumeUUIDCopy(CFURLRef url);
  static UInt64 GetFileSize(CFURLRef url);

  // The identifier of a network volume without a UUID: each digest byte as "%x".
  static CFStringRef CreateDigestIdentifier(const UInt8 digest[16]);
  // Version information from a short version string ("Beta 2.5.1" gives 2, 5, 1);
  // false when no major version above 0 can be read.
  static bool ParseVersionString(CFStringRef text, _VelmVersionInfo* out);
};
