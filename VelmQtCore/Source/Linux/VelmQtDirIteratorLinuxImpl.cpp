/*
 * Lists one folder lazily: the first next() opens it, and each call then reads on until an entry
 * passes the filter, filling Entry with path, size and dates from statx. finish() closes the
 * handle and marks the iterator done, so every call after the end or after a failed open returns
 * false at once. Names are compared and reported in composed Unicode form.
 */
#include "VelmQtDirIteratorLinuxImpl.h"

#include <CoreFoundation/CFRef.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>

#include "VelmCore/VelmFileMgr.h"

namespace {

const QStringList kPackageExtensions = {"app", "bundle", "framework", "plugin", "pkg", "mpkg", "appex", "xpc",
                                        "kext", "photoslibrary"};

QDateTime UTCDate(const struct statx_timestamp& stamp) {
  // Seconds and nanoseconds become milliseconds: sec 2 with nsec 500000000 gives 2500.
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000,
                                        Qt::UTC);
}

}  // namespace

VelmQtDirIteratorLinuxImpl::VelmQtDirIteratorLinuxImpl(const VelmQtPath& folder, const VelmQtPathFilter& filter)
    : VelmQtDirIterator(folder, filter) {}

VelmQtDirIteratorLinuxImpl::~VelmQtDirIteratorLinuxImpl() {
  if (fDir) ::closedir(fDir);
}

bool VelmQtDirIteratorLinuxImpl::isPackageName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // dot > 0 keeps a bare hidden name such as ".app" from counting, and "Tool.APP" matches because
  // the comparison ignores case.
  return dot > 0 && kPackageExtensions.contains(name.mid(dot + 1), Qt::CaseInsensitive);
}

bool VelmQtDirIteratorLinuxImpl::finish() {
  finished = true;
  if (fDir) ::closedir(std::exchange(fDir, nullptr));
  return false;
}

bool VelmQtDirIteratorLinuxImpl::next(Entry& entry) {
  if (finished) return false;
  if (!fStarted) {
    fStarted = true;
    CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(fFolder.createCFUrl());
    char* utf8 = url ? VelmFileMgrGetFileSystemRepresentationUTF8Copy(url) : nullptr;
    if (utf8 == nullptr) return finish();
    fDir = ::opendir(utf8);
    free(utf8);
    if (fDir == nullptr) return finish();
  }
  for (;;) {
    errno = 0;
    const struct dirent* item = ::readdir(fDir);
    if (item == nullptr) return finish();
    const QString name = QString::fromUtf8(item->d_name).normalized(QString::NormalizationForm_C);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) continue;
    if (!fFilter.includeHidden && name.startsWith(QLatin1Char('.'))) continue;

    struct statx info {};
    // Flags 0 follow symbolic links, so a link to a folder is listed as a folder; an entry statx
    // cannot read is skipped rather than ending the listing.
    if (::statx(::dirfd(fDir), item->d_name, 0, STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME, &info) != 0)
      continue;
    bool directory = S_ISDIR(info.stx_mode);
    const bool package = directory && isPackageName(name);
    // A package is listed only when both includePackages and, since it is a folder, includeFolders
    // are set.
    if (package && !fFilter.includePackages) continue;
    if (directory && !fFilter.includeFolders) continue;
    if (!directory && !fFilter.includeFiles) continue;
    if (!directory && fFilter.isFileNameFiltered(name)) continue;

    entry.size = 0;
    entry.path = fFolder;
    // A package is appended as a file path, not a folder path, and its size stays 0.
    entry.path.append(name, directory && !package);
    if (directory) {
      if (fFilter.isDirectoryFiltered(entry.path)) continue;
    } else {
      entry.size = static_cast<qint64>(info.stx_size);
    }
    if (info.stx_mask & STATX_BTIME) entry.created = UTCDate(info.stx_btime);
    if (info.stx_mask & STATX_MTIME) entry.modified = UTCDate(info.stx_mtime);
    return true;
  }
}
