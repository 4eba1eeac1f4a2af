#pragma once
// A QLocale with the system's number options (no group separator), and the language
// questions the applications ask of the default locale.
#include <QLocale>
#include <QStandardPaths>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT VelmQtLocale : public QLocale {
 public:
  // Qt's default locale.
  VelmQtLocale();
  VelmQtLocale(QLocale::Language language, QLocale::Country country);

  static bool isGermanLanguage();
  static bool isSpanishLanguage();
  static bool isEnglish();
  static bool usesMetric();
  static QLocale::Language getCurrentLanguage();

  // Stores the preferred language: the first user-interface language of the system
  // locale, else its language. Called once on the GUI thread at start-up.
  static void initialize();
  // 0 (any language) until initialize runs.
  static QLocale::Language preferredLanguage();

  static QString getLocalizedDirectoryLabel(QStandardPaths::StandardLocation location);
  static QString getLocalizedDirectoryLabel(const QString& path);  // always empty
  // "zh_CN" gives "zh-CN": a two-part name has its language lower-case, its region upper-case.
  static QString standardizeName(const QLocale& locale);
  // Replaces "." by the default locale's decimal point when that is not ".".
  static QString convertDecimalChar(const QString& text);
};
