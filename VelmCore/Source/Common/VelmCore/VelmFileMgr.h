#pragma once
// The file manager's flat interface: folder kinds, path helpers and file-system
// operations. Each function forwards to the CBaseCoreFile operation of the same name.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmFileMgrTypes.h"

VELM_EXTERN_C_BEGIN

// Folder kinds and resources. GetFolderPathCopy answers 0 also when the kind gives no
// folder: test the URL.
VELM_EXPORT VelmErrorStatus VelmFileMgrGetFolderPathCopy(CFStringRef bundleId, VelmFolderType kind,
                                                         CFStringRef subPath, CFURLRef* out);
VELM_EXPORT void VelmFileMgrSetFactoryContentLocation(CFURLRef url);
VELM_EXPORT VelmErrorStatus VelmFileMgrGetResourceURLCopy(CFStringRef name, CFStringRef type, CFStringRef subDirectory,
                                                          CFURLRef* out);

// Path helpers.
VELM_EXPORT CFURLRef VelmFileMgrCreatePathAppendingPartialPath(CFURLRef base, CFStringRef partial);
VELM_EXPORT CFURLRef VelmFileMgrCreateFileSystemRepresentation(CFStringRef path, bool isDirectory);
VELM_EXPORT CFURLRef VelmFileMgrCreateFileSystemRepresentationFromUnichar(const UniChar* chars, CFIndex count,
                                                                          bool isDirectory);
VELM_EXPORT CFStringRef VelmFileMgrGetFileSystemRepresentationCopy(CFURLRef url);
VELM_EXPORT char* VelmFileMgrGetFileSystemRepresentationUTF8Copy(CFURLRef url);
VELM_EXPORT UniChar* VelmFileMgrGetFileSystemRepresentationUnicharCopy(CFURLRef url);
VELM_EXPORT CFURLRef VelmFileMgrCreateCopyReplacingLastPathComponent(CFURLRef url, CFStringRef component,
                                                                     bool isDirectory);
VELM_EXPORT CFStringRef VelmFileMgrGetNormalizedExtCopy(CFURLRef url);
VELM_EXPORT CFStringRef VelmFileMgrGetNormalizedExtNameCopy(CFStringRef name);
VELM_EXPORT CFStringRef VelmFileMgrGetFileNameNoExtCopy(CFURLRef url);
VELM_EXPORT void VelmFileMgrStripFileExt(CFMutableStringRef name);
VELM_EXPORT CFStringRef VelmFileMgrCreateLegalFileName(CFStringRef name);
// Null after 100,000 taken candidates.
VELM_EXPORT CFURLRef VelmFileMgrCreateUniquePathName(CFURLRef folder, CFStringRef name, bool splitExtension,
                                                     CFStringRef suffix, CFArrayRef avoid);
VELM_EXPORT VelmErrorStatus VelmFileMgrCreateUniqueFileNameTemp(CFURLRef near, CFStringRef name, CFStringRef suffix,
                                                                CFURLRef* out);
VELM_EXPORT VelmErrorStatus VelmFileMgrCreateSidecarPathForImage(CFURLRef image, CFURLRef* out);
VELM_EXPORT VelmErrorStatus VelmFileMgrResolveLink(CFURLRef url, CFURLRef* out);
VELM_EXPORT CFStringRef VelmFileMgrGetPathSeparator(void);

// File-system operations.
VELM_EXPORT bool VelmFileMgrPathExists(CFURLRef url);
VELM_EXPORT bool VelmFileMgrIsDir(CFURLRef url);
VELM_EXPORT VelmErrorStatus VelmFileMgrCreateDirectory(CFURLRef url);
VELM_EXPORT VelmErrorStatus VelmFileMgrDeleteFolder(CFURLRef url);
VELM_EXPORT VelmErrorStatus VelmFileMgrDeleteFile(CFURLRef url);
VELM_EXPORT VelmErrorStatus VelmFileMgrMoveFile(CFURLRef source, CFURLRef destination);
VELM_EXPORT VelmErrorStatus VelmFileMgrCopyFile(CFURLRef source, CFURLRef destination);
VELM_EXPORT VelmErrorStatus VelmFileMgrReplaceFileWithFile(CFURLRef newFile, CFURLRef target, CFURLRef* out);
VELM_EXPORT VelmErrorStatus VelmFileMgrGetFileContentsCopy(CFURLRef url, CFDataRef* out);
VELM_EXPORT VelmErrorStatus VelmFileMgrWriteFileContents(CFDataRef data, CFURLRef url);
// As VelmFileMgrWriteFileContents, the file readable and writable by the user only (0600).
VELM_EXPORT VelmErrorStatus VelmFileMgrWriteFileContentsPrivate(CFDataRef data, CFURLRef url);
VELM_EXPORT VelmErrorStatus VelmFileMgrWriteFileContentsPathUTF8(CFDataRef data, const char* path);

// A file written whole in pieces, for every file the system replaces: the bytes go to a
// temporary file beside path (a symbolic link's target), and Commit syncs it and renames it
// over path. path is replaced only when every write and the sync succeeded; otherwise the
// temporary goes, path stays as it was, and the failure is logged with the path and the
// system's reason and answered (errno values: ENOSPC, EROFS, EACCES, EFBIG, ...). The first
// failure sticks: later writes do nothing and Commit answers it. A new file gets 0644 under
// the umask (0600 when privateToUser); a replaced one keeps its mode. One thread at a time.
typedef struct VelmWholeFile VelmWholeFile;
VELM_EXPORT VelmErrorStatus VelmFileMgrWholeFileCreate(const char* path, bool privateToUser, VelmWholeFile** out);
VELM_EXPORT VelmErrorStatus VelmFileMgrWholeFileWrite(VelmWholeFile* file, const void* bytes, size_t length);
VELM_EXPORT VelmErrorStatus VelmFileMgrWholeFileCommit(VelmWholeFile* file);
// Frees the file; one not committed is abandoned, path left as it was. Null is ignored.
VELM_EXPORT void VelmFileMgrWholeFileDispose(VelmWholeFile* file);
// The whole of bytes in place of the file at path, as above in one call.
VELM_EXPORT VelmErrorStatus VelmFileMgrWriteBytesPathUTF8(const void* bytes, size_t length, const char* path);
// out receives an array of CBaseFile objects, also on failure.
VELM_EXPORT VelmErrorStatus VelmFileMgrGetFolderContentsCopy(CFURLRef folder, CFArrayRef extensions,
                                                             VelmFileSortOrder order, CFArrayRef* out);
VELM_EXPORT VelmErrorStatus VelmFileMgrGetFolderPathsCopy(CFURLRef folder, CFArrayRef extensions,
                                                          VelmFileSortOrder order, CFArrayRef* out);
VELM_EXPORT VelmErrorStatus VelmFileMgrGetBytesFreeFromPath(CFURLRef url, UInt64* out);
VELM_EXPORT VelmErrorStatus VelmFileMgrRecycleItemCopy(CFURLRef url, CFURLRef* out);
VELM_EXPORT bool VelmFileMgrCanRecycleItem(CFURLRef url);
VELM_EXPORT VelmErrorStatus VelmFileMgrRestoreRecycledItem(CFURLRef former, CFURLRef inTrash);
VELM_EXPORT VelmErrorStatus VelmFileMgrGetFileVersionInfoCopy(CFURLRef bundle, CFStringRef* outName,
                                                              _VelmVersionInfo* outInfo);
VELM_EXPORT VelmErrorStatus VelmFileMgrGetFolderWritable(CFURLRef url, bool* out);
VELM_EXPORT CFStringRef VelmFileMgrGetVolumeDisplayNameCopy(CFStringRef path);
VELM_EXPORT CFStringRef VelmFileMgrGetVolumeUUIDCopy(CFURLRef url);

// A resource file of the bundle with bundleId (the main bundle for null) read whole;
// unused is not read.
VELM_EXPORT VelmErrorStatus VelmUtilsGetBlobResourceCopy(CFStringRef bundleId, CFStringRef unused,
                                                         CFStringRef relativePath, CFDataRef* out);

VELM_EXTERN_C_END
