#pragma once
// Folder, volume and file-operation questions of the Qt layer.
//
// Per-product data folders go through the process-wide instance, which caches them (the
// cached URLs are borrowed by callers and live for the process). Everything else is
// static. File operations hand file URLs of path values to the core's file manager and
// leave the failure trail of the core's statuses.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <sys/types.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmFileMgrTypes.h"
#include "VelmCore/VelmProgress.h"
#include "VelmQtPath.h"
#include "VelmCore/VelmString.h"

class VELM_EXPORT VelmQtPathUtils {
 public:
  virtual ~VelmQtPathUtils();

  // ---- Instance and per-product data folders ----
  static VelmQtPathUtils* instance();
  static VelmQtPathUtils* sInstance;

  // Fills the relocatable roots: "/relative-mobile" is the parent of the documents folder.
  int initialize();
  // A versioned or uncached answer belongs to the caller; an unversioned cached answer
  // is borrowed from the cache. Null for an unknown product.
  CFURLRef getAppDataPathForProductName(CFStringRef name, CFStringRef version, bool user, bool cache);
  static CFURLRef getUserAppDataPathForProduct(CFStringRef name);
  static CFURLRef getSystemDataPathForProduct(CFStringRef name);
  static QString getUserAppDataPathForProduct(const QString& name, const QString& version, bool cache);
  static QString getSystemDataPathForProduct(const QString& name);

  // ---- Maker and content folders ----
  static QString getUserAppDataPath();
  // The caller releases the URL.
  static CFURLRef getAppDataPathName(bool unused);
  static QString getCommonFolderPath(bool user);
  static QString getExtrasFolderPath(bool user);
  static VelmString getFilmGrainPath();
  static int getFolderPath(CFStringRef bundleId, VelmFolderType kind, const QString& subPath, QString& out);
  static void setFactoryContentLocation(VelmQtPath folder);
  static int createPlusRawDirectory(VelmQtPath& out);

  // ---- User folders and display ----
  static VelmQtPath desktopPath();
  static VelmQtPath homePath();
  static VelmQtPath picturesPath();
  static bool isDesktopPath(QString path);
  static bool isPicturesPath(QString path);
  static bool isICloudPath(const VelmQtPath& path);
  static QString getSystemPathDisplayString(QString path);
  static int createMobileRelativePath(const VelmQtPath& full, VelmQtPath& out);
  static int createFullPathFromMobileRelativePath(const VelmQtPath& relative, VelmQtPath& out);

  // ---- Conversions ----
  static QStringList qPathListToStringList(const QList<VelmQtPath>& list);
  static QList<VelmQtPath> stringListToQPathList(const QStringList& list,
                                                 const std::function<bool(const QString&)>& isFolder);
  static bool isFolder(const QString& text);
  static QString createCopyAppendingQTNormalizePathComponent(const QString& base, const QString& component);
  static int getFileVersionInfo(const QString& path, bool folder, QString& name, _VelmVersionInfo& info);

  // ---- Directory listing ----
  // Names (NFC) of the folder's immediate sub-folders, hidden entries and packages skipped.
  static void getDirectories(const QString& folder, QStringList& names);

  // ---- Volumes ----
  static QString getVolumeGivenPath(const QString& text);
  static QString getVolumeGivenPath(const VelmQtPath& path);
  static QList<VelmQtPath> getVolumes();
  static bool isVolume(const VelmQtPath& path);
  static bool isVolumeOnline(const VelmQtPath& path);
  static QString getPrettyVolumeName(const VelmQtPath& path, bool unused);
  static QString getVolumeDisplayName(QString path);
  static QString getVolumeUUID(const QString& path, bool folder);
  static int getUniqueVolumeID(const QString& volumePath, unsigned& id);
  static int makeVolumeIDFromFile(const QString& volumePath, unsigned& id);
  static bool isRemovable(const VelmQtPath& path);
  static int removeDrive(const VelmQtPath& path);
  static int getBytesFreeFromPath(VelmQtPath& path, unsigned long long& bytes);
  static QString qt_mac_CFStringRefToQString(CFStringRef text);
  // The mount points never listed as volumes.
  static const QStringList& excludedMountPoints();
  // The user-visible volumes among the mount points, in order (the listing rule of
  // getVolumes applied to any table).
  static QList<VelmQtPath> filterVolumes(const QStringList& mountPoints);

  // ---- File operations ----
  static int createFolder(VelmQtPath& folder);
  static int createDirectory(VelmQtPath& folder);
  static int deleteItem(VelmQtPath& item);
  static bool pathExists(const QString& text, bool folder);
  static int copyFile(VelmQtPath& from, VelmQtPath& to);
  static int moveFile(VelmQtPath& from, VelmQtPath& to);
  static int copyRecursive(VelmQtPath& from, VelmQtPath& to, __VelmProgress* progress);
  static int recyleItem(VelmQtPath& item, VelmQtPath& trashed);
  static bool canRecycleItem(VelmQtPath& item);
  static int restoreRecycledItem(VelmQtPath& item, VelmQtPath& trashed);
  static int writeFileContents(CFDataRef data, VelmQtPath& file);
  static int readFileContentsCopy(VelmQtPath& file, CFDataRef& data);
  static int dirPathWriteable(const QString& folder, bool& writable);
  static VelmQtPath createPathWithUniqueName(VelmQtPath& folder, const QString& name, bool isFile);
  static int createPathWithUniqueName2(VelmQtPath& folder, const QString& name, bool isFile, VelmQtPath& out);
  static int makeSidecarFilePath(const VelmQtPath& image, VelmQtPath& sidecar);
  static bool hasSidecarFile(const VelmQtPath& image);
  static bool isFileAccessError(int code);
  static void loadSecurityToken(VelmQtPath& path);

 private:
  VelmQtPathUtils();
  VelmQtPathUtils(const VelmQtPathUtils&) = delete;
  VelmQtPathUtils& operator=(const VelmQtPathUtils&) = delete;

  CFRef<CFMutableDictionaryRef> fUserFolders;
  CFRef<CFMutableDictionaryRef> fAllUsersFolders;
  // Versioned cached lookups, keyed by "name\nversion", kept for the process.
  CFRef<CFMutableDictionaryRef> fVersionedFolders;
  std::mutex fLock;
};
