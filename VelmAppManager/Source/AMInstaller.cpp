// AMInstaller: unpacking, attaching and starting installers, and starting uninstallers.
#include "AMInstaller.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <CoreFoundation/CFRef.h>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>

#include "Base/CUnZipArchive.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"
#include "VelmQtStringUtils.h"

QString AMInstaller::sDiskImageProgram = QStringLiteral("hdiutil");
QString AMInstaller::sPackageInstallerProgram = QStringLiteral("installer");
QString AMInstaller::sVolumesFolder = QStringLiteral("/Volumes");

namespace {

constexpr int kErrUnsupportedInstaller = 1001;
constexpr int kErrNotFound = 1059;

CFRef<CFStringRef> CF(const QString& text) {
  return CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(text));
}

CFRef<CFURLRef> FileURL(const QString& path, bool folder) {
  return CFRef<CFURLRef>::Adopt(
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, CF(path).get(), kCFURLPOSIXPathStyle, folder));
}

// Runs program with arguments and waits up to timeoutMs; the exit status, or -1 when it
// could not be started, crashed or did not end in time (then it is killed).
int Run(const QString& program, const QStringList& arguments, int timeoutMs) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForStarted(timeoutMs)) return -1;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(timeoutMs);
    return -1;
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QByteArray Utf8(const QString& text) { return text.toUtf8(); }

}  // namespace

bool AMInstaller::removeTree(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return true;
  if (info.isSymLink() || !info.isDir()) return QFile::remove(path);
  return QDir(path).removeRecursively();
}

QString AMInstaller::unpackFolder(const QString& archive) { return archive + QStringLiteral(".temp"); }

int AMInstaller::install(const QString& url, const QString& archive, const QString& catalogueName, Result& result) {
  QString installer;
  if (url.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
    const int status = unzip(archive, installer);
    if (status != kVelmNoErr) {
      result.error = kErrUnzip;
      return VELM_TRAIL(status);
    }
  } else if (url.endsWith(QStringLiteral(".dmg"), Qt::CaseInsensitive)) {
    const int status = mountDMG(archive, catalogueName, result.mountPath, installer);
    if (status != kVelmNoErr) {
      result.error = kErrMount;
      return VELM_TRAIL(status);
    }
  } else {
    VelmLogUTF8("Downloaded an installer file of type we don't support.\n");
    return VELM_TRAIL(kErrUnsupportedInstaller);
  }
  qint64 pid = 0;
  if (startInstaller(installer, pid) != kVelmNoErr) {
    result.error = kErrLaunch;
    // Nothing runs from what was unpacked: it goes.
    const QString unpacked = unpackFolder(archive);
    if (!removeTree(unpacked)) VelmLogUTF8("Could not remove %s.\n", Utf8(unpacked).constData());
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  result.pid = pid;
  return kVelmNoErr;
}

int AMInstaller::unzip(const QString& archive, QString& app) {
  app.clear();
  const QString folder = unpackFolder(archive);
  // What an earlier unpack left there must not be taken for this archive's bundle.
  if (!removeTree(folder)) return VELM_TRAIL(kVelmErrCannotOperate);
  const CoreRef<CUnZipArchive> zip = CoreRef<CUnZipArchive>::Adopt(new CUnZipArchive());
  const bool opened = zip->openArchive(CF(archive).get());
  const int status = opened ? zip->unzipArchive(CF(folder).get()) : -103;
  zip->closeArchive();
  if (status != 0) {
    // A partial tree (a full disk, a refused entry) would only hold the space.
    removeTree(folder);
    return VELM_TRAIL(kVelmErrCannotOperate);
  }

  QStringList apps;
  QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    const QString path = walk.next();
    if (path.endsWith(QStringLiteral(".app"))) apps.append(path);
  }
  if (apps.isEmpty()) return kVelmNoErr;
  // The shallowest bundle first, then by name, so a bundle's inner helpers never win.
  std::sort(apps.begin(), apps.end(), [](const QString& a, const QString& b) {
    const auto da = a.count(QLatin1Char('/')), db = b.count(QLatin1Char('/'));
    return da != db ? da < db : a < b;
  });
  app = apps.first();
  return kVelmNoErr;
}

int AMInstaller::mountDMG(const QString& image, const QString& catalogueName, QString& mountPath, QString& pkg) {
  pkg.clear();
  if (catalogueName.isEmpty() || catalogueName.contains(QLatin1Char('/')) || catalogueName == QStringLiteral("..")) {
    return VELM_TRAIL(kVelmErrBadParameter);
  }
  if (QStandardPaths::findExecutable(sDiskImageProgram).isEmpty() && !QFileInfo(sDiskImageProgram).isExecutable()) {
    VelmLogUTF8("Disk images cannot be opened here: the disk-image tool %s is not available.\n",
                Utf8(sDiskImageProgram).constData());
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  if (Run(sDiskImageProgram, {QStringLiteral("attach"), image}, kAttachTimeoutMs) != 0) {
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  const QString volume = sVolumesFolder + QLatin1Char('/') + catalogueName;
  for (int look = 0; look < kVolumeLooks; ++look) {
    QThread::msleep(kVolumeLookIntervalMs);
    if (!QFileInfo(volume).isDir()) continue;
    mountPath = volume;
    const QString package = volume + QLatin1Char('/') + catalogueName + QStringLiteral(".pkg");
    if (QFileInfo::exists(package)) {
      pkg = package;
      return kVelmNoErr;
    }
    VelmLogUTF8("Package for %s not found.\n", Utf8(catalogueName).constData());
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  VelmLogUTF8("Mounted image for %s not found.\n", Utf8(catalogueName).constData());
  return VELM_TRAIL(kVelmErrCannotOperate);
}

int AMInstaller::unmountDMG(const QString& mountPath) {
  if (mountPath.isEmpty()) return VELM_TRAIL(kVelmErrCannotOperate);
  if (Run(sDiskImageProgram, {QStringLiteral("detach"), mountPath}, kDetachTimeoutMs) != 0) {
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  return kVelmNoErr;
}

int AMInstaller::startInstaller(const QString& installer, qint64& pid) {
  pid = 0;
  if (installer.endsWith(QStringLiteral(".pkg"))) {
    // The package installer asks for administrator rights itself.
    qint64 started = 0;
    if (!QProcess::startDetached(sPackageInstallerProgram,
                                 {QStringLiteral("-pkg"), installer, QStringLiteral("-target"),
                                  QStringLiteral("/Applications")},
                                 QString(), &started)) {
      return VELM_TRAIL(kVelmErrCannotOperate);
    }
    pid = started;
    return kVelmNoErr;
  }
  if (installer.endsWith(QStringLiteral(".app"))) {
    if (!QFileInfo::exists(installer)) VelmLogUTF8("Installer %s not found.\n", Utf8(installer).constData());
    const void* values[] = {CFSTR("isSilent=true")};
    auto arguments = CFRef<CFArrayRef>::Adopt(CFArrayCreate(kCFAllocatorDefault, values, 1, &kCFTypeArrayCallBacks));
    pid_t started = 0;
    if (VelmProcessLaunchApplication2(FileURL(installer, true).get(), arguments.get(),
                                      kVelmLaunchAsync | kVelmLaunchNewInstance, &started) != kVelmNoErr ||
        started <= 0) {
      return VELM_TRAIL(kVelmErrCannotOperate);
    }
    pid = started;
    return kVelmNoErr;
  }
  VelmLogUTF8("This installer type not recognized: %s.\n", Utf8(installer).constData());
  return VELM_TRAIL(kVelmErrCannotOperate);
}

bool AMInstaller::isInstallerRunning(qint64 pid) {
  if (pid <= 0) return false;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  // "pid (comm) S ...": the state follows the last ")".
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0 || close + 2 >= line.size()) return false;
  const char state = line.at(close + 2);
  return state != 'Z' && state != 'X';
}

QString AMInstaller::uninstallerName(const QString& catalogueName, int year) {
  QString name = catalogueName;
  if (name.contains(QStringLiteral("Vantor"))) name.remove(QStringLiteral(" Vantor"));
  const QString yearText = QString::number(year);
  if (!name.contains(yearText)) return QStringLiteral("Remove %1 %2.app").arg(name, yearText);
  return QStringLiteral("Remove %1.app").arg(name);
}

int AMInstaller::startUninstall(const QString& catalogueName, int year, Result& result) {
  CFURLRef folderURL = nullptr;
  const VelmErrorStatus status = VelmFileMgrGetFolderPathCopy(nullptr, kVelmFolderTypeFactoryContent, CFSTR("Velm"), &folderURL);
  auto folder = CFRef<CFURLRef>::Adopt(folderURL);
  if (status != kVelmNoErr) return VELM_TRAIL(status);
  if (!folder) return VELM_TRAIL(kErrNotFound);
  const QString name = uninstallerName(catalogueName, year);
  if (name.contains(QLatin1Char('/'))) return VELM_TRAIL(kVelmErrBadParameter);
  auto folderPath = CFRef<CFStringRef>::Adopt(CFURLCopyFileSystemPath(folder.get(), kCFURLPOSIXPathStyle));
  const QString path =
      VelmQtStringUtils::createQStringFromCFStringRef(folderPath.get()) + QLatin1Char('/') + name;
  if (!QFileInfo::exists(path)) {
    VelmLogUTF8("Can't find the uninstaller %s.\n", Utf8(path).constData());
    return VELM_TRAIL(kErrNotFound);
  }
  pid_t started = 0;
  if (VelmProcessLaunchApplication2(FileURL(path, true).get(), nullptr, kVelmLaunchAsync | kVelmLaunchNewInstance,
                                    &started) != kVelmNoErr ||
      started <= 0) {
    result.error = kErrUninstallLaunch;
    return VELM_TRAIL(kVelmErrCannotOperate);
  }
  result.pid = started;
  return kVelmNoErr;
}
