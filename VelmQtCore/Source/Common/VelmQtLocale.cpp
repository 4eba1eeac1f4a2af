/*
 * Wraps QLocale with group separators turned off and answers language and measurement questions
 * from Qt's default locale. initialize records the system's preferred user-interface language in a
 * process-wide atomic, which preferredLanguage reads.
 */
#include "VelmQtLocale.h"

#include <QStringList>

#include <atomic>

namespace {
// Holds a QLocale::Language as an int; it is atomic so preferredLanguage may read it on a thread
// other than the one that ran initialize.
std::atomic<int> gPreferredLanguage{QLocale::AnyLanguage};
}  // namespace

VelmQtLocale::VelmQtLocale() { setNumberOptions(QLocale::OmitGroupSeparator); }

VelmQtLocale::VelmQtLocale(QLocale::Language language, QLocale::Country country) : QLocale(language, country) {
  setNumberOptions(QLocale::OmitGroupSeparator);
}

bool VelmQtLocale::isGermanLanguage() { return QLocale().language() == QLocale::German; }

bool VelmQtLocale::isSpanishLanguage() { return QLocale().language() == QLocale::Spanish; }

bool VelmQtLocale::isEnglish() { return QLocale().language() == QLocale::English; }

bool VelmQtLocale::usesMetric() { return QLocale().measurementSystem() == QLocale::MetricSystem; }

QLocale::Language VelmQtLocale::getCurrentLanguage() { return QLocale().language(); }

void VelmQtLocale::initialize() {
  const QLocale system = QLocale::system();
  QLocale::Language language = system.language();
  const QStringList languages = system.uiLanguages();
  // The first UI language wins over the locale's own: a system in English with "de-DE" listed
  // first gives German.
  if (!languages.isEmpty()) language = QLocale(languages.first()).language();
  gPreferredLanguage = language;
}

QLocale::Language VelmQtLocale::preferredLanguage() {
  return static_cast<QLocale::Language>(gPreferredLanguage.load());
}

QString VelmQtLocale::getLocalizedDirectoryLabel(QStandardPaths::StandardLocation location) {
  return QStandardPaths::displayName(location);
}

QString VelmQtLocale::getLocalizedDirectoryLabel(const QString&) { return QString(); }

QString VelmQtLocale::standardizeName(const QLocale& locale) {
  // "en_US" becomes "en-US", then the parts "en" and "US" are recased. A name with one or three
  // parts is returned with only its underscores replaced.
  const QString name = locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
  const QStringList parts = name.split(QLatin1Char('-'));
  if (parts.size() == 2) return QStringLiteral("%1-%2").arg(parts[0].toLower(), parts[1].toUpper());
  return name;
}

QString VelmQtLocale::convertDecimalChar(const QString& text) {
  const QString point = QLocale().decimalPoint();
  // Every "." is replaced, so with a "," decimal point "3.5" becomes "3,5".
  if (point == QLatin1String(".")) return text;
  return QString(text).replace(QLatin1Char('.'), point);
}
