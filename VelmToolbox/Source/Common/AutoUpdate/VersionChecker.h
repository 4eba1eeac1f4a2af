#pragma once
// Numeric comparison of dotted version texts ("2024.1.0.12"), and the major number of a
// version.
//
// compare(a, b): both texts are split at "." (empty parts count as 0) and padded or cut
// to four parts; with shortVersion the fourth part is ignored. Equal texts give 0;
// otherwise parts are compared left to right as decimal numbers: -1 when b is higher or
// either part is not a number, 1 when a is higher, 0 when all are equal.
#include <QList>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VersionChecker {
 public:
  explicit VersionChecker(const QString& version);

  bool lessThan(const QString& version) const;
  bool greaterThan(const QString& version) const;
  bool equals(const QString& version) const;

  static int compare(const QString& a, const QString& b);
  static int compare(const QString& a, const QString& b, bool shortVersion);
  static int compareShortVersion(const QString& a, const QString& b);
  // Empty parts become "0"; the list is padded with "0" or cut to four parts.
  static void normalizeVersionList(QList<QString>& parts);

 private:
  QString fVersion;
};

// The text before the first dot (the whole text without one) as a decimal 32-bit
// integer; 0 when it is not a number or does not fit.
VELM_EXPORT int parseMajorVersion(const QString& version);
