#pragma once
// A plain outcome record of an HTTP exchange that can format and log itself.
#include <QString>

#include "VelmCore/VelmCoreExport.h"

// The core's log level (0 to 4).
typedef int LogLevelType;

class VelmHttpResult {
 public:
  // Error 0 and status 200.
  bool success() const;
  // "Code: <httpCode> Error: <error> Msg: <message>"
  QString toString() const;
  // Unless success(): "<prefix> - <toString()>" at level with the source "Syncing".
  void log(LogLevelType level, const QString& prefix) const;

  int httpCode = 0;
  int error = 0;
  QString message;
};
