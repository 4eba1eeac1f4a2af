/*
 * Compares dotted version texts part by part as decimal numbers, after each is padded or cut to
 * four parts, and reads the major number of a version. The three member predicates all compare the
 * stored version against their argument through one static compare.
 */
#include "VersionChecker.h"

namespace {

// Every version is normalized to this many parts, and the short form then drops the last one.
constexpr qsizetype kVersionParts = 4;

}  // namespace

VersionChecker::VersionChecker(const QString& version) : fVersion(version) {}

bool VersionChecker::lessThan(const QString& version) const { return compare(fVersion, version) < 0; }

bool VersionChecker::greaterThan(const QString& version) const { return compare(fVersion, version) > 0; }

bool VersionChecker::equals(const QString& version) const { return compare(fVersion, version) == 0; }

int VersionChecker::compare(const QString& a, const QString& b) { return compare(a, b, false); }

int VersionChecker::compareShortVersion(const QString& a, const QString& b) { return compare(a, b, true); }

void VersionChecker::normalizeVersionList(QList<QString>& parts) {
  for (QString& part : parts) {
    if (part.isEmpty()) part = QStringLiteral("0");
  }
  while (parts.size() < kVersionParts) parts.append(QStringLiteral("0"));
  if (parts.size() > kVersionParts) parts.resize(kVersionParts);
}

int VersionChecker::compare(const QString& a, const QString& b, bool shortVersion) {
  QList<QString> left = a.split(QLatin1Char('.'), Qt::KeepEmptyParts);
  QList<QString> right = b.split(QLatin1Char('.'), Qt::KeepEmptyParts);
  normalizeVersionList(left);
  normalizeVersionList(right);
  if (shortVersion) {
    // Normalization leaves exactly four parts, so removing one never meets an empty list; for
    // example "1.2" becomes 1,2,0,0 and then 1,2,0.
    left.removeLast();
    right.removeLast();
  }
  // Equal joined texts return 0 before any parsing, so "abc" compared with "abc" is equal even
  // though neither part is a number.
  if (left.join(QLatin1Char('.')) == right.join(QLatin1Char('.'))) return 0;

  for (qsizetype i = 0; i < left.size(); ++i) {
    bool leftOk = false;
    bool rightOk = false;
    const int l = left[i].toInt(&leftOk, 10);
    const int r = right[i].toInt(&rightOk, 10);
    if (!leftOk || !rightOk) return -1;
    // Parts compare as numbers, not text: "1.10" against "1.9" reaches 10 against 9 and gives 1.
    if (r > l) return -1;
    if (l > r) return 1;
  }
  return 0;
}

int parseMajorVersion(const QString& version) {
  const qsizetype dot = version.indexOf(QLatin1Char('.'));
  bool ok = false;
  const int major = (dot < 0 ? version : version.left(dot)).toInt(&ok, 10);
  return ok ? major : 0;
}
