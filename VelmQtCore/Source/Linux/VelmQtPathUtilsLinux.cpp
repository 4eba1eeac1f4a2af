// Volumes and folder listings of VelmQtPathUtils over the mount table, libblkid and sysfs.
//
// The user-visible volumes are "/" and the volumes mounted below the removable roots
// (/media/<user>, /run/media/<user>, /mnt), the places where a desktop shows disks.
#include <CoreFoundation/CFRef.h>
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmQtDirIteratorLinuxImpl.h"
#include "VelmQtPathUtils.h"
#include "VelmQtStringUtils.h"
#include "VelmQtSysInfo.h"
#include "VelmQtWholeFile.h"
#include "VelmCore/VelmUtilsHash.h"
#include "VelmCore/VelmUtilsSystem.h"
#include "VelmCore/VelmVolumeInfo.h"

namespace {

// Marker file appended to a volume path, giving a volume with neither a UUID nor a network source
// a lasting identity; at most kMarkerMaxBytes of it are read.
const QString kMarkerFileName = QStringLiteral("/.kalvoren");
constexpr qint64 kMarkerMaxBytes = 255;

// The volume whose mount point is exactly the folder; false when the folder is none.
bool MountAt(const QString& folder, VelmVolumeInfo* out, bool withUUID) {
  const std::string path = VelmQtPath(folder, true).path().toStdString();
  if (path.empty()) return false;
  std::vector<VelmVolumeInfo> found = VelmGetVolumeInfo(path, withUUID);
  // Only an exact mount-point match counts, so a folder inside a volume gives false even though a
  // volume is found for it.
  if (found.empty() || found.front().mountPoint != path) return false;
  *out = std::move(found.front());
  return true;
}

// 1 when sysfs marks the block device (or the disk of a partition) removable.
bool SysfsRemovable(const VelmVolumeInfo& mount) {
  // The device's sysfs node is named by major and minor number, for example 8:1, and sits below
  // the system root.
  const QString device = QStringLiteral("%1/sys/dev/block/%2:%3")
                             .arg(VelmQtSysInfo::systemRoot())
                             .arg(mount.major)
                             .arg(mount.minor);
  // A partition's node has no removable file, so its parent disk's file is tried next; the first
  // file that opens decides.
  for (const QString& file : {device + QStringLiteral("/removable"), device + QStringLiteral("/../removable")}) {
    QFile flag(file);
    if (flag.open(QIODevice::ReadOnly)) return flag.readAll().trimmed() == "1";
  }
  return false;
}

}  // namespace

// ---- Volumes ----

QString VelmQtPathUtils::getVolumeGivenPath(const QString& text) {
  // Empty or relative text has no volume.
  if (text.isEmpty() || !text.startsWith(VelmQtPath::kCanonicalPathSeparator)) return QString();
  if (VelmQtSysInfo::catalinaOrGreater() && text.startsWith(QStringLiteral("/Users"), Qt::CaseSensitive))
    return QStringLiteral("/System/Volumes/Data");
  // Section 2 of "/Volumes/Disk/a", whose parts are "", "Volumes", "Disk" and "a", is "Disk": the
  // volume name alone.
  if (text.startsWith(QStringLiteral("/Volumes/"), Qt::CaseSensitive))
    return text.section(VelmQtPath::kCanonicalPathSeparator, 2, 2);
  // Any other absolute path lies on the root volume.
  return VelmQtPath::kCanonicalPathSeparator;
}

QString VelmQtPathUtils::getVolumeGivenPath(const VelmQtPath& path) { return getVolumeGivenPath(path.path()); }

// Built once on the first call; filterVolumes drops these points only on an exact, case-sensitive
// match.
const QStringList& VelmQtPathUtils::excludedMountPoints() {
  static const QStringList points = {"/net",
                                     "/home",
                                     "/System/Volumes/Data",
                                     "/System/Volumes/Data/home",
                                     "/Volumes/MobileBackups",
                                     "/Volumes/Recovery",
                                     "/Volumes/Recovery HD",
                                     "/System/Volumes/Preboot",
                                     "/System/Volumes/Update",
                                     "/System/Volumes/VM",
                                     "/System/Volumes/Update/mnt1",
                                     "/System/Volumes/Update/SFR/mnt1",
                                     "/System/Volumes/xarts",
                                     "/System/Volumes/iSCPreboot",
                                     "/System/Volumes/Hardware"};
  return points;
}

QList<VelmQtPath> VelmQtPathUtils::filterVolumes(const QStringList& mountPoints) {
  static const VelmQtPath privateVar(QStringLiteral("/private/var"), true);
  QList<VelmQtPath> volumes;
  QSet<QString> seen;
  for (const QString& point : mountPoints) {
    // The checks run in order and any one of them drops the point: exact exclusion, a path below
    // /private/var, a hidden last component, a hidden name under /Volumes, or a local snapshot
    // mount.
    if (excludedMountPoints().contains(point, Qt::CaseSensitive)) continue;
    const VelmQtPath volume(point, true);
    if (volume.isEmpty() || volume.startsWith(privateVar)) continue;
    const QString last = volume.split().isEmpty() ? QString() : volume.split().last();
    if (last.startsWith(QLatin1Char('.'))) continue;
    if (volume.path().startsWith(QStringLiteral("/Volumes/."), Qt::CaseInsensitive)) continue;
    if (volume.path().contains(QStringLiteral("com.apple.TimeMachine.localsnapshots"), Qt::CaseSensitive)) continue;
    // A folder mounted twice (bind mounts, stacked mounts) is one volume.
    if (seen.contains(volume.path())) continue;
    seen.insert(volume.path());
    // The order of first appearance is kept, so ["/", "/media/u/usb", "/media/u/usb"] gives two
    // volumes.
    volumes.append(volume);
  }
  return volumes;
}

QList<VelmQtPath> VelmQtPathUtils::getVolumes() {
  QStringList points;
  for (const VelmVolumeInfo& mount : VelmGetVolumeInfo(std::string(), false)) {
    // The root is kept whatever its flags; any other mount is kept only when it is flagged as
    // below a removable root.
    if (mount.mountPoint == "/" || mount.belowRemovableRoot) points << QString::fromStdString(mount.mountPoint);
  }
  return filterVolumes(points);
}

// Rebuilds the whole volume list on each call and then compares the path with each entry.
bool VelmQtPathUtils::isVolume(const VelmQtPath& path) { return getVolumes().contains(path); }

bool VelmQtPathUtils::isVolumeOnline(const VelmQtPath& path) { return path.fullVolume().exists(); }

// The bool argument is ignored, and when there is no display name the path text itself is
// returned.
QString VelmQtPathUtils::getPrettyVolumeName(const VelmQtPath& path, bool) {
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(path.createCFString());
  CFRef<CFStringRef> name = CFRef<CFStringRef>::Adopt(VelmFileMgrGetVolumeDisplayNameCopy(text));
  return name ? qt_mac_CFStringRefToQString(name) : path.path();
}

QString VelmQtPathUtils::getVolumeDisplayName(QString path) {
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(path));
  CFRef<CFStringRef> name = CFRef<CFStringRef>::Adopt(VelmFileMgrGetVolumeDisplayNameCopy(text));
  return name ? VelmQtStringUtils::createQStringFromCFStringRef(name) : QString();
}

QString VelmQtPathUtils::getVolumeUUID(const QString& path, bool folder) {
  VelmQtPath value(path, folder);
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(value.createCFUrl());
  if (!url) return QString();
  CFRef<CFStringRef> uuid = CFRef<CFStringRef>::Adopt(VelmFileMgrGetVolumeUUIDCopy(url));
  return uuid ? VelmQtStringUtils::createQStringFromCFStringRef(uuid) : QString();
}

// id is reset to 0 first and stays 0, with no error, for a path that is not a mount point; only
// empty text counts as an error.
int VelmQtPathUtils::getUniqueVolumeID(const QString& volumePath, unsigned& id) {
  id = 0;
  if (volumePath.isEmpty()) return VELM_TRAIL(kVelmErrBadParameter);
  VelmVolumeInfo mount;
  if (!MountAt(volumePath, &mount, true)) return kVelmNoErr;
  std::string uuid = mount.uuid;
  if (!uuid.empty()) {
    // Upper-casing makes "ab12" and "AB12" hash alike; the CRC runs over the CFString built from
    // the upper-cased text.
    for (char& c : uuid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(
        CFStringCreateWithCString(kCFAllocatorDefault, uuid.c_str(), kCFStringEncodingUTF8));
    id = VelmUtilsCRC32(0, text);
    return kVelmNoErr;
  }
  // Network shares are known by where they are mounted from.
  if (mount.network && !mount.source.empty()) {
    // The CRC covers the bytes of the source text, for example "server:/export"; the mount point
    // plays no part.
    id = VelmUtilsCRC32Std(0, mount.source.data(), mount.source.size());
    return kVelmNoErr;
  }
  struct statvfs st;
  const std::string path = mount.mountPoint;
  // The marker file is tried only on a volume that statvfs reports as writable; its result is
  // ignored, so id stays 0 when it fails.
  if (::statvfs(path.c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) == 0) (void)makeVolumeIDFromFile(volumePath, id);
  return kVelmNoErr;
}

int VelmQtPathUtils::makeVolumeIDFromFile(const QString& volumePath, unsigned& id) {
  QFile marker(volumePath + kMarkerFileName);
  if (marker.open(QIODevice::ReadOnly)) {
    // At most 255 bytes are read and cut at the first NUL, so any data after a NUL never changes
    // the id.
    QByteArray bytes = marker.read(kMarkerMaxBytes);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    id = VelmUtilsCRC32Std(0, bytes.constData(), static_cast<size_t>(bytes.size()));
    return kVelmNoErr;
  }
  // When no marker can be opened, a fresh unique ID string is written as the marker and its UTF-8
  // bytes are hashed; if the write fails, id keeps the value the caller set.
  CFRef<CFStringRef> unique = CFRef<CFStringRef>::Adopt(VelmUtilsCreateUniqueIDString());
  const QByteArray bytes = VelmQtStringUtils::createQStringFromCFStringRef(unique).toUtf8();
  // Written whole: a half-written marker would give the volume another identity.
  if (VelmQtWholeFile::writeWhole(marker.fileName(), bytes) == kVelmNoErr)
    id = VelmUtilsCRC32Std(0, bytes.constData(), static_cast<size_t>(bytes.size()));
  return kVelmNoErr;
}

bool VelmQtPathUtils::isRemovable(const VelmQtPath& path) {
  if (path.isEmpty()) return false;
  const std::vector<VelmVolumeInfo> found = VelmGetVolumeInfo(path.path().toStdString(), false);
  if (found.empty()) return false;
  // On a volume mounted below a removable root, or on a device sysfs calls removable.
  const VelmVolumeInfo& mount = found.front();
  // The root is never judged removable through sysfs, and only the first volume found for the path
  // is checked.
  return mount.belowRemovableRoot || (mount.mountPoint != "/" && SysfsRemovable(mount));
}

int VelmQtPathUtils::removeDrive(const VelmQtPath& path) {
  // Only a volume mounted below a removable root is unmounted; the outcome is not reported.
  VelmVolumeInfo mount;
  // MNT_DETACH detaches the mount at once, even while files on it are open; the kernel finishes
  // the unmount once it is no longer busy.
  if (!path.isEmpty() && MountAt(path.path(), &mount, false) && mount.belowRemovableRoot)
    (void)::umount2(mount.mountPoint.c_str(), MNT_DETACH);
  return kVelmNoErr;
}

int VelmQtPathUtils::getBytesFreeFromPath(VelmQtPath& path, unsigned long long& bytes) {
  bytes = 0;
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(path.createCFUrl());
  if (!url) return kVelmNoErr;
  UInt64 available = 0;
  const VelmErrorStatus status = VelmFileMgrGetBytesFreeFromPath(url, &available);
  // bytes takes the reported value even when status is an error; with no URL the result is 0 and
  // no error is returned.
  bytes = available;
  return status;
}

QString VelmQtPathUtils::qt_mac_CFStringRefToQString(CFStringRef text) {
  if (text == nullptr) return QString();
  const CFIndex length = CFStringGetLength(text);
  if (length == 0) return QString();
  // CFString characters are 16-bit UTF-16 units, like QChar, so they are copied straight into the
  // string's buffer.
  QString out(static_cast<qsizetype>(length), Qt::Uninitialized);
  CFStringGetCharacters(text, CFRangeMake(0, length), reinterpret_cast<UniChar*>(out.data()));
  return out;
}

// ---- Folder listing ----

void VelmQtPathUtils::getDirectories(const QString& folder, QStringList& names) {
  // names is cleared first, so every early return leaves it empty.
  names.clear();
  VelmQtPath path(folder, true);
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(path.createCFUrl());
  if (!url) return;
  char* utf8 = VelmFileMgrGetFileSystemRepresentationUTF8Copy(url);
  if (utf8 == nullptr) return;
  DIR* dir = ::opendir(utf8);
  free(utf8);
  if (dir == nullptr) return;
  // Names come in readdir order, unsorted.
  while (const struct dirent* item = ::readdir(dir)) {
    if (item->d_name[0] == '.') continue;  // hidden, "." and ".."
    struct stat st;
    // fstatat with flags 0 follows links, so a link to a folder is listed; entries that cannot be
    // read are skipped.
    if (::fstatat(::dirfd(dir), item->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
    const QString name = QString::fromUtf8(item->d_name).normalized(QString::NormalizationForm_C);
    // Package folders are left out of this list of folders.
    if (VelmQtDirIteratorLinuxImpl::isPackageName(name)) continue;
    names << name;
  }
  ::closedir(dir);
}
