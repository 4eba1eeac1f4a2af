/*
 * Static helpers for the update code: a network access manager made once on first use and guarded
 * by a mutex, a UTC time stamp, and the name, process ID and CPU architecture of the running
 * process.
 */
#include "VelmToolboxUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutexLocker>
#include <QSysInfo>

#include <CoreFoundation/CFRef.h>
#include "VelmCore/VelmProcess.h"
#include "VelmQtStringUtils.h"

QMutex VelmToolboxUtils::sManagerLock;
QNetworkAccessManager* VelmToolboxUtils::sManager = nullptr;

QNetworkAccessManager* VelmToolboxUtils::sharedNetworkAccessManager() {
  // Holding the lock over both the null check and the creation stops two threads that call at once
  // from each making a manager.
  QMutexLocker lock(&sManagerLock);
  if (!sManager) sManager = new QNetworkAccessManager(QCoreApplication::instance());
  return sManager;
}

QString VelmToolboxUtils::timestamp() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString VelmToolboxUtils::processName() {
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(VelmProcessCreateCurrentProcessPath());
  // Without a process path the name is an empty QString rather than a lookup on a null URL.
  if (!url) return QString();
  CFRef<CFStringRef> name = CFRef<CFStringRef>::Adopt(CFURLCopyLastPathComponent(url));
  return VelmQtStringUtils::createQStringFromCFStringRef(name);
}

int VelmToolboxUtils::processPID() { return int(VelmProcessGetPID()); }

QString VelmToolboxUtils::processArchitecture() { return QSysInfo::currentCpuArchitecture(); }
