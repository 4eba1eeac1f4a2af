// File operations on path values: each hands file URLs to the core's file manager.
#include <CoreFoundation/CFRef.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <vector>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmQtPathUtils.h"
#include "VelmQtStringUtils.h"

namespace {

constexpr int kErrPermissionDenied = 13;  // EACCES
constexpr int kErrNoSuchItem = 2;         // ENOENT

// Adopt takes over the reference createCFUrl returns, so the URL is released when the CFRef goes
// out of scope; a path with no URL gives a null CFRef, which callers test.
CFRef<CFURLRef> UrlOf(VelmQtPath& path) { return CFRef<CFURLRef>::Adopt(path.createCFUrl()); }

// createCFUrl needs a non-const path, so a const path goes through a local copy.
CFRef<CFURLRef> UrlOf(const VelmQtPath& path) {
  VelmQtPath copy(path);
  return UrlOf(copy);
}

// The walk of copyRecursive: folders depth first, then files.
void ScanTree(const VelmQtPath& from, QList<VelmQtPath>& folders, QList<VelmQtPath>& files) {
  // The stack makes the walk depth first. Each folder is appended to folders when it is found in
  // its parent's listing, before its own entries are read, so every folder comes after its parent,
  // the order in which CopyTree creates them.
  std::vector<VelmQtPath> stack{from};
  while (!stack.empty()) {
    const VelmQtPath folder = stack.back();
    stack.pop_back();
    // Hidden and system entries are included; with NoSort the order within a folder is whatever
    // the file system returns.
    const QFileInfoList entries = QDir(folder.path()).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
      // A link to a folder is copied as a link, never followed (it may point above from).
      if (entry.isDir() && !entry.isSymLink()) {
        VelmQtPath sub(entry.filePath(), true);
        folders.append(sub);
        stack.push_back(sub);
      } else {
        files.append(VelmQtPath(entry.absoluteFilePath(), false));
      }
    }
  }
}

// to with the part of item below from appended.
VelmQtPath Relocated(const VelmQtPath& item, const VelmQtPath& from, const VelmQtPath& to) {
  // item's path must start with from's path plus one separator: for from "/a/b", item
  // "/a/b/c/d.txt" and to "/x", mid(5) gives "c/d.txt" and the result is "/x/c/d.txt".
  VelmQtPath target(to);
  target.append(item.path().mid(from.path().size() + 1), item.isFolder());
  return target;
}

// Runs three progress stages: the scan with no count, then one over folders and one over files,
// each updated with the zero-based index of the item just done. A failing VELM_TRY ends the copy
// with that status, so later items are not attempted.
int CopyTree(VelmQtPath& from, VelmQtPath& to, __VelmProgress* progress) {
  QList<VelmQtPath> folders;
  QList<VelmQtPath> files;
  // The scan stage's start status is discarded, so a progress object that refuses it does not stop
  // the copy.
  if (progress) (void)VelmProgressDoProgressBeginStage(progress, 0, nullptr, 0);
  ScanTree(from, folders, files);
  if (progress) VELM_TRY(VelmProgressDoProgressEndStage(progress));

  // The root must exist before the relocated folders under it are made; an empty source tree still
  // ends with to created.
  if (!to.exists()) VELM_TRY(VelmQtPathUtils::createFolder(to));

  if (progress) VELM_TRY(VelmProgressDoProgressBeginStage(progress, 0, nullptr, static_cast<int>(folders.size())));
  for (qsizetype i = 0; i < folders.size(); ++i) {
    VelmQtPath target = Relocated(folders.at(i), from, to);
    VELM_TRY(VelmQtPathUtils::createFolder(target));
    if (progress) VELM_TRY(VelmProgressDoProgressUpdateStage(progress, static_cast<int>(i)));
  }
  if (progress) VELM_TRY(VelmProgressDoProgressEndStage(progress));

  if (progress) VELM_TRY(VelmProgressDoProgressBeginStage(progress, 0, nullptr, static_cast<int>(files.size())));
  for (qsizetype i = 0; i < files.size(); ++i) {
    VelmQtPath source = files.at(i);
    VelmQtPath target = Relocated(source, from, to);
    VELM_TRY(VelmQtPathUtils::copyFile(source, target));
    if (progress) VELM_TRY(VelmProgressDoProgressUpdateStage(progress, static_cast<int>(i)));
  }
  if (progress) VELM_TRY(VelmProgressDoProgressEndStage(progress));
  return kVelmNoErr;
}

}  // namespace

int VelmQtPathUtils::createFolder(VelmQtPath& folder) { return VELM_TRAIL(VelmFileMgrCreateDirectory(UrlOf(folder))); }

int VelmQtPathUtils::createDirectory(VelmQtPath& folder) { return createFolder(folder); }

int VelmQtPathUtils::deleteItem(VelmQtPath& item) {
  CFRef<CFURLRef> url = UrlOf(item);
  // The folder flag of the path value, not what is on disk, picks folder or file deletion.
  return item.isFolder() ? VelmFileMgrDeleteFolder(url) : VelmFileMgrDeleteFile(url);
}

bool VelmQtPathUtils::pathExists(const QString& text, bool folder) {
  CFRef<CFURLRef> url = UrlOf(VelmQtPath(text, folder));
  return VelmFileMgrPathExists(url);
}

int VelmQtPathUtils::copyFile(VelmQtPath& from, VelmQtPath& to) {
  return VELM_TRAIL(VelmFileMgrCopyFile(UrlOf(from), UrlOf(to)));
}

// Unlike copyFile, the status is returned without VELM_TRAIL.
int VelmQtPathUtils::moveFile(VelmQtPath& from, VelmQtPath& to) { return VelmFileMgrMoveFile(UrlOf(from), UrlOf(to)); }

int VelmQtPathUtils::copyRecursive(VelmQtPath& from, VelmQtPath& to, __VelmProgress* progress) {
  // Copying a tree onto itself is rejected before anything is touched.
  if (from == to) return VELM_TRAIL(kVelmErrBadParameter);
  const int status = CopyTree(from, to, progress);
  // On any failure to is deleted, whether or not this call created it, and the copy's own status
  // is returned rather than the deletion's.
  if (status != kVelmNoErr) {
    (void)deleteItem(to);
    return status;
  }
  return kVelmNoErr;
}

int VelmQtPathUtils::recyleItem(VelmQtPath& item, VelmQtPath& trashed) {
  CFURLRef moved = nullptr;
  const VelmErrorStatus status = VelmFileMgrRecycleItemCopy(UrlOf(item), &moved);
  CFRef<CFURLRef> owned = CFRef<CFURLRef>::Adopt(moved);
  // trashed is set only when the recycle succeeds and a moved URL comes back, keeping item's
  // folder flag; otherwise it is left as it was.
  if (status == kVelmNoErr && owned) trashed.setPath(owned.get(), item.isFolder(), 0);
  // A missing item is returned without VELM_TRAIL, so it leaves no failure trail.
  if (status == kErrNoSuchItem) return status;
  return VELM_TRAIL(status);
}

bool VelmQtPathUtils::canRecycleItem(VelmQtPath& item) {
  CFRef<CFURLRef> url = UrlOf(item);
  // A path with no URL is answered false without asking the file manager.
  return url && VelmFileMgrCanRecycleItem(url);
}

int VelmQtPathUtils::restoreRecycledItem(VelmQtPath& item, VelmQtPath& trashed) {
  // An empty trashed path is passed to the file manager as null.
  CFRef<CFURLRef> inTrash = trashed.isEmpty() ? CFRef<CFURLRef>() : UrlOf(trashed);
  return VelmFileMgrRestoreRecycledItem(UrlOf(item), inTrash.get());
}

int VelmQtPathUtils::writeFileContents(CFDataRef data, VelmQtPath& file) {
  return VELM_TRAIL(VelmFileMgrWriteFileContents(data, UrlOf(file)));
}

int VelmQtPathUtils::readFileContentsCopy(VelmQtPath& file, CFDataRef& data) {
  // data starts null, so a failed read that doesn't set it leaves null rather than a stale
  // reference.
  data = nullptr;
  return VELM_TRAIL(VelmFileMgrGetFileContentsCopy(UrlOf(file), &data));
}

int VelmQtPathUtils::dirPathWriteable(const QString& folder, bool& writable) {
  writable = false;
  VelmQtPath path(folder, true);
  // A folder with no URL reports success with writable false.
  if (!UrlOf(path)) return kVelmNoErr;
  return path.isDirWriteable(path, writable);
}

VelmQtPath VelmQtPathUtils::createPathWithUniqueName(VelmQtPath& folder, const QString& name, bool isFile) {
  VelmQtPath out;
  (void)createPathWithUniqueName2(folder, name, isFile, out);
  return out;
}

int VelmQtPathUtils::createPathWithUniqueName2(VelmQtPath& folder, const QString& name, bool isFile, VelmQtPath& out) {
  CFRef<CFURLRef> url = UrlOf(folder);
  CFRef<CFStringRef> cfName = CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(name));
  // A folder with no URL, a name that fails conversion or an empty name fails with
  // kVelmErrCorruptData and leaves out untouched.
  if (!url || !cfName || name.isEmpty()) return VELM_TRAIL(kVelmErrCorruptData);
  CFRef<CFStringRef> suffix = CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(
      QCoreApplication::translate("VelmQtPathUtils", "copy")));
  CFRef<CFURLRef> unique =
      CFRef<CFURLRef>::Adopt(VelmFileMgrCreateUniquePathName(url, cfName, isFile, suffix, nullptr));
  // The result is marked as a folder when isFile is false; a null result clears out but still
  // returns kVelmNoErr.
  if (unique)
    out.setPath(unique.get(), !isFile, 0);
  else
    out.clear();
  return kVelmNoErr;
}

int VelmQtPathUtils::makeSidecarFilePath(const VelmQtPath& image, VelmQtPath& sidecar) {
  CFRef<CFURLRef> url = UrlOf(image);
  // An image with no URL returns kVelmNoErr and leaves sidecar untouched.
  if (!url) return kVelmNoErr;
  CFURLRef made = nullptr;
  const VelmErrorStatus status = VelmFileMgrCreateSidecarPathForImage(url, &made);
  CFRef<CFURLRef> owned = CFRef<CFURLRef>::Adopt(made);
  if (status == kVelmNoErr && owned) sidecar.setPath(owned.get(), false, 0);
  return status;
}

bool VelmQtPathUtils::hasSidecarFile(const VelmQtPath& image) {
  VelmQtPath sidecar;
  // A failed or unset sidecar path counts as no sidecar; otherwise the file's presence on disk
  // decides.
  if (makeSidecarFilePath(image, sidecar) != kVelmNoErr || sidecar.isEmpty()) return false;
  return sidecar.exists();
}

// Only the permission-denied code counts as an access error; a missing item does not.
bool VelmQtPathUtils::isFileAccessError(int code) { return code == kErrPermissionDenied; }

void VelmQtPathUtils::loadSecurityToken(VelmQtPath&) {}
