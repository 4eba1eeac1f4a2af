#pragma once
// The install steps that leave the process: unpacking a zip installer and starting the
// application inside it with "isSilent=true", attaching a disk image and handing its
// package to the system installer, detaching the image, watching the installer process,
// and starting a product's uninstaller.
//
// The disk-image tool and the package installer are external programs named by the
// replaceable sDiskImageProgram and sPackageInstallerProgram; they run with argument
// lists, and a missing program is a clean failure. Zip entries are unpacked by the core's
// zip reader, which refuses entries that would land outside the unpack folder.
#include <QString>

class AMInstaller {
 public:
  AMInstaller() = delete;

  static QString sDiskImageProgram;         // "hdiutil"
  static QString sPackageInstallerProgram;  // "installer"
  static QString sVolumesFolder;            // "/Volumes"
  static constexpr int kAttachTimeoutMs = 2000;
  static constexpr int kDetachTimeoutMs = 30000;
  static constexpr int kVolumeLooks = 20;
  static constexpr int kVolumeLookIntervalMs = 100;

  // Error codes stored for the install manager.
  static constexpr int kErrUnzip = 312;
  static constexpr int kErrMount = 303;
  static constexpr int kErrLaunch = 304;
  static constexpr int kErrUninstallLaunch = 305;

  struct Result {
    int error = 0;        // one of the codes above when a step failed
    qint64 pid = 0;       // the started installer or uninstaller
    QString mountPath;    // the attached volume, when a disk image was used
  };

  // Prepares the cached installer (a ".zip" or ".dmg" URL, case ignored; anything else
  // 1001) and starts it. 0 with result.pid set, or a status with result.error set; a
  // failure leaves no unpack folder behind.
  static int install(const QString& url, const QString& archive, const QString& catalogueName, Result& result);
  // Unpacks archive into "<archive>.temp" (emptied first, left in place); app is the first ".app"
  // folder found there (sorted walk), empty when none. A failed unpack removes its partial tree.
  static int unzip(const QString& archive, QString& app);
  // The folder unzip unpacks archive into.
  static QString unpackFolder(const QString& archive);
  // Removes path and everything under it (a link is removed, never followed); true when
  // nothing is left there.
  static bool removeTree(const QString& path);
  // Attaches the image and finds "<volumes>/<name>/<name>.pkg"; 1003 when the tool fails
  // or the volume or package does not appear.
  static int mountDMG(const QString& image, const QString& catalogueName, QString& mountPath, QString& pkg);
  static int unmountDMG(const QString& mountPath);
  // Starts a ".app" bundle with "isSilent=true" or a ".pkg" through the package
  // installer; 1003 when nothing could be started.
  static int startInstaller(const QString& installer, qint64& pid);

  // Whether the process still runs (a zombie counts as ended).
  static bool isInstallerRunning(qint64 pid);

  // "Remove <name> <year>.app", or "Remove <name>.app" when the name holds the year, with
  // " Vantor" removed from the name, in the shared application-support folder of the
  // maker; 1059 when it is not there.
  static QString uninstallerName(const QString& catalogueName, int year);
  static int startUninstall(const QString& catalogueName, int year, Result& result);
};
