/*
 * Reads and writes crash-report settings in the toolbox's own settings store. Each call opens a
 * fresh QSettings, so the values are the server URL and the per-product secret overrides stored
 * under "CrashReport/<product>/AppSecret".
 */
#include "CrashReportSettings.h"

#include <QSettings>

#include "VelmQtWholeSettings.h"

namespace {

QString SecretKey(const QString& productKey) { return QStringLiteral("CrashReport/%1/AppSecret").arg(productKey); }

}  // namespace

QString CrashReportSettings::serverUrl() {
  QSettings settings(VelmQtWholeSettingsFormat(), QSettings::UserScope, "velm.com", "VelmToolbox");
  return settings.value("CrashReport/ServerURL").toString();
}

void CrashReportSettings::setServerUrl(const QString& url) {
  QSettings settings(VelmQtWholeSettingsFormat(), QSettings::UserScope, "velm.com", "VelmToolbox");
  settings.setValue("CrashReport/ServerURL", url);
}

QString CrashReportSettings::appSecret(const QString& productKey, const QString& tableSecret) {
  QSettings settings(VelmQtWholeSettingsFormat(), QSettings::UserScope, "velm.com", "VelmToolbox");
  const QVariant value = settings.value(SecretKey(productKey));
  // isValid tells an absent key from a stored one, so a stored empty string overrides the table's
  // secret.
  return value.isValid() ? value.toString() : tableSecret;
}

void CrashReportSettings::setAppSecret(const QString& productKey, const QString& secret) {
  QSettings settings(VelmQtWholeSettingsFormat(), QSettings::UserScope, "velm.com", "VelmToolbox");
  // A null secret removes the override so that lookups fall back to the table. An empty but
  // non-null string is stored instead.
  if (secret.isNull()) settings.remove(SecretKey(productKey));
  else settings.setValue(SecretKey(productKey), secret);
}
