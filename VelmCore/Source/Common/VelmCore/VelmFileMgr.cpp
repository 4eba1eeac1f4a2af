// The flat file-manager interface: one-to-one forwards to CBaseCoreFile.
#include "VelmFileMgr.h"

#include <CoreFoundation/CFRef.h>

#include "Base/CBaseCoreFile.h"

VelmErrorStatus VelmFileMgrGetFolderPathCopy(CFStringRef bundleId, VelmFolderType kind, CFStringRef subPath,
                                             CFURLRef* out) {
  return CBaseCoreFile::GetFolderPathCopy(bundleId, kind, subPath, out);
}

void VelmFileMgrSetFactoryContentLocation(CFURLRef url) { CBaseCoreFile::setFactoryContentLocation(url); }

VelmErrorStatus VelmFileMgrGetResourceURLCopy(CFStringRef name, CFStringRef type, CFStringRef subDirectory,
                                              CFURLRef* out) {
  return CBaseCoreFile::GetResourceURLCopy(name, type, subDirectory, out);
}

CFURLRef VelmFileMgrCreatePathAppendingPartialPath(CFURLRef base, CFStringRef partial) {
  return CBaseCoreFile::CreatePathAppendingPartialPath(base, partial);
}

CFURLRef VelmFileMgrCreateFileSystemRepresentation(CFStringRef path, bool isDirectory) {
  return CBaseCoreFile::CreateFileSystemRepresentation(path, isDirectory);
}

CFURLRef VelmFileMgrCreateFileSystemRepresentationFromUnichar(const UniChar* chars, CFIndex count, bool isDirectory) {
  return CBaseCoreFile::CreateFileSystemRepresentationFromUnichar(chars, count, isDirectory);
}

CFStringRef VelmFileMgrGetFileSystemRepresentationCopy(CFURLRef url) {
  return CBaseCoreFile::GetFileSystemRepresentationCopy(url);
}

char* VelmFileMgrGetFileSystemRepresentationUTF8Copy(CFURLRef url) {
  return CBaseCoreFile::GetFileSystemRepresentationUTF8Copy(url);
}

UniChar* VelmFileMgrGetFileSystemRepresentationUnicharCopy(CFURLRef url) {
  return CBaseCoreFile::GetFileSystemRepresentationUnicharCopy(url);
}

CFURLRef VelmFileMgrCreateCopyReplacingLastPathComponent(CFURLRef url, CFStringRef component, bool isDirectory) {
  return CBaseCoreFile::CreateCopyReplacingLastPathComponent(url, component, isDirectory);
}

CFStringRef VelmFileMgrGetNormalizedExtCopy(CFURLRef url) { return CBaseCoreFile::GetNormalizedExtCopy(url); }

CFStringRef VelmFileMgrGetNormalizedExtNameCopy(CFStringRef name) { return CBaseCoreFile::GetNormalizedExtCopy(name); }

CFStringRef VelmFileMgrGetFileNameNoExtCopy(CFURLRef url) { return CBaseCoreFile::GetFileNameNoExtCopy(url); }

void VelmFileMgrStripFileExt(CFMutableStringRef name) { CBaseCoreFile::StripFileExt(name); }

CFStringRef VelmFileMgrCreateLegalFileName(CFStringRef name) { return CBaseCoreFile::CreateLegalFileName(name); }

CFURLRef VelmFileMgrCreateUniquePathName(CFURLRef folder, CFStringRef name, bool splitExtension, CFStringRef suffix,
                                         CFArrayRef avoid) {
  return CBaseCoreFile::CreateUniquePathName(folder, name, splitExtension, suffix, avoid);
}

VelmErrorStatus VelmFileMgrCreateUniqueFileNameTemp(CFURLRef near, CFStringRef name, CFStringRef suffix,
                                                    CFURLRef* out) {
  return CBaseCoreFile::CreateUniqueFileNameTemp(near, name, suffix, out);
}

VelmErrorStatus VelmFileMgrCreateSidecarPathForImage(CFURLRef image, CFURLRef* out) {
  return CBaseCoreFile::CreateSidecarPathForImage(image, out);
}

VelmErrorStatus VelmFileMgrResolveLink(CFURLRef url, CFURLRef* out) { return CBaseCoreFile::ResolveLink(url, out); }

CFStringRef VelmFileMgrGetPathSeparator(void) { return CFSTR("/"); }

bool VelmFileMgrPathExists(CFURLRef url) { return CBaseCoreFile::PathExists(url); }

bool VelmFileMgrIsDir(CFURLRef url) { return CBaseCoreFile::IsDir(url); }

VelmErrorStatus VelmFileMgrCreateDirectory(CFURLRef url) { return CBaseCoreFile::CreateDirectory(url); }

VelmErrorStatus VelmFileMgrDeleteFolder(CFURLRef url) { return CBaseCoreFile::DeleteFolder(url); }

VelmErrorStatus VelmFileMgrDeleteFile(CFURLRef url) { return CBaseCoreFile::DeleteFile(url); }

VelmErrorStatus VelmFileMgrMoveFile(CFURLRef source, CFURLRef destination) {
  return CBaseCoreFile::MoveFile(source, destination);
}

VelmErrorStatus VelmFileMgrCopyFile(CFURLRef source, CFURLRef destination) {
  return CBaseCoreFile::CopyFile(source, destination);
}

VelmErrorStatus VelmFileMgrReplaceFileWithFile(CFURLRef newFile, CFURLRef target, CFURLRef* out) {
  return CBaseCoreFile::ReplaceFileWithFile(newFile, target, out);
}

VelmErrorStatus VelmFileMgrGetFileContentsCopy(CFURLRef url, CFDataRef* out) {
  return CBaseCoreFile::GetFileContentsCopy(url, out);
}

VelmErrorStatus VelmFileMgrWriteFileContents(CFDataRef data, CFURLRef url) {
  return CBaseCoreFile::WriteFileContents(data, url);
}

VelmErrorStatus VelmFileMgrWriteFileContentsPrivate(CFDataRef data, CFURLRef url) {
  return CBaseCoreFile::WriteFileContents(data, url, true);
}

VelmErrorStatus VelmFileMgrWriteFileContentsPathUTF8(CFDataRef data, const char* path) {
  if (path == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  auto text = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8));
  if (!text) return VELM_TRAIL(kVelmErrBadParameter);
  auto url = CFRef<CFURLRef>::Adopt(CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, false));
  return CBaseCoreFile::WriteFileContents(data, url);
}

VelmErrorStatus VelmFileMgrWholeFileCreate(const char* path, bool privateToUser, VelmWholeFile** out) {
  return CBaseCoreFile::WholeFileCreate(path, privateToUser, out);
}

VelmErrorStatus VelmFileMgrWholeFileWrite(VelmWholeFile* file, const void* bytes, size_t length) {
  return CBaseCoreFile::WholeFileWrite(file, bytes, length);
}

VelmErrorStatus VelmFileMgrWholeFileCommit(VelmWholeFile* file) { return CBaseCoreFile::WholeFileCommit(file); }

void VelmFileMgrWholeFileDispose(VelmWholeFile* file) { CBaseCoreFile::WholeFileDispose(file); }

VelmErrorStatus VelmFileMgrWriteBytesPathUTF8(const void* bytes, size_t length, const char* path) {
  return CBaseCoreFile::WriteBytes(bytes, length, path);
}

VelmErrorStatus VelmFileMgrGetFolderContentsCopy(CFURLRef folder, CFArrayRef extensions, VelmFileSortOrder order,
                                                 CFArrayRef* out) {
  return CBaseCoreFile::GetFolderContentsCopy(folder, extensions, order, out);
}

VelmErrorStatus VelmFileMgrGetFolderPathsCopy(CFURLRef folder, CFArrayRef extensions, VelmFileSortOrder order,
                                              CFArrayRef* out) {
  return CBaseCoreFile::GetFolderPathsCopy(folder, extensions, order, out);
}

VelmErrorStatus VelmFileMgrGetBytesFreeFromPath(CFURLRef url, UInt64* out) {
  return CBaseCoreFile::GetBytesFreeFromPath(url, out);
}

VelmErrorStatus VelmFileMgrRecycleItemCopy(CFURLRef url, CFURLRef* out) {
  return CBaseCoreFile::RecycleItemCopy(url, out);
}

bool VelmFileMgrCanRecycleItem(CFURLRef url) { return CBaseCoreFile::CanRecycleItem(url); }

VelmErrorStatus VelmFileMgrRestoreRecycledItem(CFURLRef former, CFURLRef inTrash) {
  return CBaseCoreFile::RestoreRecycledItem(former, inTrash);
}

VelmErrorStatus VelmFileMgrGetFileVersionInfoCopy(CFURLRef bundle, CFStringRef* outName, _VelmVersionInfo* outInfo) {
  return CBaseCoreFile::GetFileVersionInfoCopy(bundle, outName, outInfo);
}

VelmErrorStatus VelmFileMgrGetFolderWritable(CFURLRef url, bool* out) {
  if (out) *out = false;
  return CBaseCoreFile::GetFolderWritable(url, out);
}

CFStringRef VelmFileMgrGetVolumeDisplayNameCopy(CFStringRef path) {
  return CBaseCoreFile::GetVolumeDisplayNameCopy(path);
}

CFStringRef VelmFileMgrGetVolumeUUIDCopy(CFURLRef url) { return CBaseCoreFile::GetVolumeUUIDCopy(url); }

VelmErrorStatus VelmUtilsGetBlobResourceCopy(CFStringRef bundleId, CFStringRef, CFStringRef relativePath,
                                             CFDataRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  CFURLRef found = nullptr;
  VELM_TRY(CBaseCoreFile::GetFolderPathCopy(bundleId, kVelmFolderTypeResources, nullptr, &found));
  auto folder = CFRef<CFURLRef>::Adopt(found);
  if (!folder) return VELM_TRAIL(kVelmErrBadParameter);
  auto url = CFRef<CFURLRef>::Adopt(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder,
                                                                          relativePath ? relativePath : CFSTR(""),
                                                                          false));
  if (!url) return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(CBaseCoreFile::GetFileContentsCopy(url, out));
  return kVelmNoErr;
}
