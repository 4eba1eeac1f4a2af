/*
 * Setup shared by the crash-report and analytics controllers: it picks the data folder, finds the
 * product's application secret through the identifier table with a settings override, and
 * configures the shared client with that secret and the server URL from the settings.
 */
#include "CrashClientSetup.h"

#include "Identifiers/CrashAppIdentiferMap.h"
#include "CrashClient/CrashClient.h"
#include "CrashReportSettings.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtPathUtils.h"
#include "VelmQtStringUtils.h"

CFURLRef CrashClientUserAppDataPath(CFURLRef given, CFStringRef productKey) {
  // A given URL wins even without a product key; when both are null, the null given URL is
  // returned.
  return given != nullptr || productKey == nullptr ? given : VelmQtPathUtils::getUserAppDataPathForProduct(productKey);
}

bool CrashClientLookUpAppSecret(CFStringRef productKey, VelmProductType productType,
                                VelmProductEditionType editionType, QString& secret) {
  if (productKey == nullptr) return false;
  const CrashAppIdentiferMap& secrets = CrashAppIdentiferMap::instance();
  const CrashAppIdentiferKey key(productKey, productType, editionType, kCrashAppIdentiferKeyPlatformThis);
  if (!secrets.contains(key)) {
    VelmLog(CFSTR("Could not find application identifier for %@, product type: %d, product edition type: %d"),
            productKey, productType, editionType);
    return false;
  }
  // A secret stored in the settings for this product key takes the place of the table's value.
  secret = CrashReportSettings::appSecret(VelmQtStringUtils::createQStringFromCFStringRef(productKey),
                                          VelmQtStringUtils::createQStringFromCFStringRef(secrets.value(key)));
  return true;
}

bool CrashClientConnect(CrashClient& client, const QString& appSecret, CFStringRef badUrlMessage) {
  // An already configured client is not configured again, so a later caller's secret is ignored.
  if (!client.isConfigured()) client.configure(appSecret.toStdString());
  // A false return means only that the URL was refused; the secret set above stays in place.
  if (client.setServerUrl(CrashReportSettings::serverUrl().toStdString())) return true;
  VelmLog(badUrlMessage);
  return false;
}
