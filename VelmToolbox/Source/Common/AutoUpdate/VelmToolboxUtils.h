#pragma once
// Static helpers of the toolbox: the shared network access manager of its downloads, a
// time stamp and facts about the running process.
#include <QMutex>
#include <QNetworkAccessManager>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VelmToolboxUtils {
 public:
  VelmToolboxUtils() = delete;

  // One manager for the process, parented to the application object, made on first use.
  static QNetworkAccessManager* sharedNetworkAccessManager();
  // Now in UTC, ISO 8601 with milliseconds.
  static QString timestamp();
  // The last path component of the running process's bundle.
  static QString processName();
  static int processPID();
  // Qt's current CPU architecture ("x86_64").
  static QString processArchitecture();

 private:
  static QMutex sManagerLock;
  static QNetworkAccessManager* sManager;
};
