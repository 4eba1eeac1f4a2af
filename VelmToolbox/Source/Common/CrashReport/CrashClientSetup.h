#pragma once
// Setup shared by the crash-report and analytics controllers: the product's retained key and
// data folder, its application secret, and pointing the shared client at the server.
#include <CoreFoundation/CoreFoundation.h>

#include <QString>

#include "Identifiers/BundleIdentifierKey.h"

class CrashClient;

// The data folder to use: `given` when set, otherwise the product's user data folder (null
// without a product).
CFURLRef CrashClientUserAppDataPath(CFURLRef given, CFStringRef productKey);

// Sets `secret` to the product's application secret for the service; false, with a log line
// and `secret` left as it was, when the product has no application identifier on this platform.
bool CrashClientLookUpAppSecret(CFStringRef productKey, VelmProductType productType,
                                VelmProductEditionType editionType, QString& secret);

// Configures the client with the secret unless it already has one (the first controller to
// start keeps its secret) and sets the server URL from the settings; logs `badUrlMessage`
// and returns false when that URL is not http or https.
bool CrashClientConnect(CrashClient& client, const QString& appSecret, CFStringRef badUrlMessage);
