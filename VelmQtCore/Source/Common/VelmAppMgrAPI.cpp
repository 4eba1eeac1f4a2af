#include "VelmAppMgrAPI.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QMutexLocker>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmHttpOp.h"
#include "VelmHttpRedact.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtSysInfo.h"

const int VelmAppMgrAPI::kAPIVersion = 1;

namespace {

const QString kJsonContentType = QStringLiteral("application/json; charset=utf-8");

QByteArray Utf8(const QString& text) { return text.toUtf8(); }

// The JSON object of a Base64 requirements text; empty when the text is not Base64 JSON.
QJsonObject Requirements(const QString& text) {
  const QByteArray::FromBase64Result decoded =
      QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return QJsonObject();
  return QJsonDocument::fromJson(decoded.decoded).object();
}

}  // namespace

VelmAppMgrAPI::VelmAppMgrAPI() = default;

VelmAppMgrAPI::~VelmAppMgrAPI() = default;

void VelmAppMgrAPI::setBaseURL(const QString& baseURL) { fBaseURL = baseURL; }

void VelmAppMgrAPI::setLogging(int level) { fLogging = level; }

QJsonObject VelmAppMgrAPI::createApiCall() { return QJsonObject{{QStringLiteral("api_version"), kAPIVersion}}; }

QUrl VelmAppMgrAPI::endpoint(const char* path) const {
  QString text = fBaseURL + QLatin1String(path);
  if (appendTrailingSlash) text += QLatin1Char('/');
  return QUrl(text, QUrl::TolerantMode);
}

int VelmAppMgrAPI::statusResult(int httpCode) {
  switch (httpCode) {
    case 400: return VELM_TRAIL(kErrBadRequest);
    case 401: return VELM_TRAIL(kErrUnauthorized);
    case 429: return VELM_TRAIL(kErrTooManyRequests);
    case 500: return VELM_TRAIL(kErrServerError);
    default: return kVelmNoErr;
  }
}

int VelmAppMgrAPI::transportResult(int error) {
  switch (error) {
    case kVelmNoErr:
    case kVelmErrCancelled:
    case kErrTimedOut:
    case kErrHostNotFound:
      return error;
    default:
      return kErrHttpFailure;
  }
}

QByteArray VelmAppMgrAPI::logText(const QJsonDocument& request) {
  QJsonObject shown = request.object();
  // Members that carry secrets show "<redacted>" in their place.
  for (const QString& key : shown.keys()) {
    if (VelmHttpIsSecretName(key)) shown[key] = kVelmHttpRedacted;
  }
  return QJsonDocument(shown).toJson(QJsonDocument::Compact);
}

void VelmAppMgrAPI::configure(const QUrl& url, int connectTimeout, __VelmProgress* progress) {
  // A call without a progress object runs without one: an earlier call's object (which
  // its owner may have released since) is not kept.
  fHttp.setProgress(progress);
  // Peers are verified, host name included, on every call.
  fHttp.setIgnoreSSLErrors(false);
  fHttp.setUrl(url);
  fHttp.setConnectTimeout(connectTimeout);
}

int VelmAppMgrAPI::send(bool post, const QUrl& url, const QJsonDocument& request) {
  const QByteArray body = request.toJson(QJsonDocument::Compact);
  if (fLogging >= 2) {
    VelmLogUTF8("\n%s %s\n%s\n\n", post ? "POST" : "GET", Utf8(url.toDisplayString()).constData(),
                logText(request).constData());
  }
  if (post) {
    fHttp.post(body);
  } else {
    fHttp.getBytes(body);
  }
  return fHttp.httpResultCode();
}

int VelmAppMgrAPI::postBytesImpl(const QUrl& url, const QJsonDocument& request, int connectTimeout,
                                 __VelmProgress* progress, int& httpCode, QJsonObject& reply) {
  QMutexLocker lock(&fMutex);
  httpCode = 0;
  configure(url, connectTimeout, progress);
  // A line of the client's life: later requests carry it once, not again.
  fHttp.setHeader(kVelmHttpContentType, kJsonContentType);
  httpCode = send(true, url, request);

  if (httpCode == 404) {
    if (fLogging >= 1) VelmLogUTF8("404 from URL: %s\n", Utf8(url.path()).constData());
    return VELM_TRAIL(kErrHttpFailure);
  }
  VelmHttpOp op;
  op.processReply(fHttp);
  reply = op.object;
  return transportResult(op.error);
}

int VelmAppMgrAPI::getBytesImpl(const QUrl& url, const QJsonDocument& request, int connectTimeout,
                                __VelmProgress* progress, int& httpCode, QJsonObject& reply) {
  QMutexLocker lock(&fMutex);
  httpCode = 0;
  configure(url, connectTimeout, progress);
  httpCode = send(false, url, request);

  if (httpCode == 404) {
    if (fLogging >= 1) VelmLogUTF8("HTTP 404 from URL: %s\n", Utf8(url.path()).constData());
    return kVelmNoErr;
  }
  VelmHttpOp op;
  if (op.processReply(fHttp) && httpCode == 200) reply = op.object;
  return transportResult(op.error);
}

int VelmAppMgrAPI::login(const t_LoginData& data, __VelmProgress* progress, t_LoginResponse& response) {
  if (fBaseURL.isEmpty()) return VELM_TRAIL(kErrNoServiceURL);
  if (data.email.isEmpty()) return VELM_TRAIL(kVelmErrBadParameter);
  if (data.password.isEmpty()) return VELM_TRAIL(kVelmErrBadParameter);

  QJsonObject request = createApiCall();
  request[QStringLiteral("email")] = data.email;
  request[QStringLiteral("passwd")] = data.password;
  request[QStringLiteral("machine_guid")] = data.machineGuid;

  int httpCode = 0;
  QJsonObject reply;
  const int posted =
      postBytesImpl(endpoint("/login"), QJsonDocument(request), fConnectTimeout, progress, httpCode, reply);
  // A reply's status reaches the caller even when the exchange failed (a 404 shows in the
  // sign-in dialog); without a reply the response is left as it was.
  if (posted != kVelmNoErr) {
    if (httpCode != 0) response.httpCode = httpCode;
    return VELM_TRAIL(posted);
  }
  response.httpCode = httpCode;

  if (httpCode != 200) {
    VelmLogUTF8("Login HTTP Error: %d.\n", httpCode);
    return statusResult(httpCode);
  }
  if (reply.value(QStringLiteral("api_version")).toInt() != kAPIVersion) {
    VelmLogUTF8("Login API is speaking a version we don't understand.\n");
    return VELM_TRAIL(kErrNotUnderstood);
  }
  response.session = reply.value(QStringLiteral("session")).toString();
  response.userId = reply.value(QStringLiteral("user_id")).toInt();
  response.displayName = reply.value(QStringLiteral("name")).toString();
  response.channel = reply.value(QStringLiteral("channel")).toString();
  if (response.session.isEmpty()) {
    VelmLogUTF8("Login API did not return a session.\n");
    return VELM_TRAIL(kErrNotUnderstood);
  }
  if (response.userId == 0) {
    VelmLogUTF8("Login API did not return a user ID.\n");
    return VELM_TRAIL(kErrNotUnderstood);
  }
  if (response.displayName.isEmpty()) {
    VelmLogUTF8("Login API did not return a display name.\n");
    return VELM_TRAIL(kErrNotUnderstood);
  }
  if (reply.contains(QStringLiteral("message"))) response.message = reply.value(QStringLiteral("message")).toString();
  VelmLogUTF8("Login Successful. Session ID: %s\n", Utf8(kVelmHttpRedacted).constData());
  return kVelmNoErr;
}

int VelmAppMgrAPI::logout(const t_LogoutData& data, __VelmProgress* progress, int& httpCode) {
  if (fBaseURL.isEmpty()) return VELM_TRAIL(kErrNoServiceURL);
  if (data.session.isEmpty()) return VELM_TRAIL(kVelmErrBadParameter);

  QJsonObject request = createApiCall();
  request[QStringLiteral("session")] = data.session;

  int status = 0;
  QJsonObject reply;
  VELM_TRY(postBytesImpl(endpoint("/logout"), QJsonDocument(request), fConnectTimeout, progress, status, reply));
  httpCode = status;

  if (status == 200) {
    if (fLogging >= 1) VelmLogUTF8("Logout Successful. Session ID: %s\n", Utf8(kVelmHttpRedacted).constData());
    return kVelmNoErr;
  }
  VelmLogUTF8("Logout HTTP Error: %d.\n", status);
  return statusResult(status);
}

int VelmAppMgrAPI::products(const t_ProductsData& data, __VelmProgress* progress, t_ProductsResponse& response) {
  if (fBaseURL.isEmpty()) return VELM_TRAIL(kErrNoServiceURL);
  if (data.session.isEmpty() && data.auth.isEmpty()) return VELM_TRAIL(kVelmErrBadParameter);
  if (data.language.isEmpty()) return VELM_TRAIL(kVelmErrBadParameter);

  QJsonObject request = createApiCall();
  request[QStringLiteral("session")] = data.session;
  if (!data.auth.isEmpty()) request[QStringLiteral("auth")] = data.auth;
  request[QStringLiteral("language")] = data.language;

  int httpCode = 0;
  QJsonObject reply;
  VELM_TRY(getBytesImpl(endpoint("/products"), QJsonDocument(request), fConnectTimeout, progress, httpCode, reply));
  response.httpCode = httpCode;

  if (httpCode == 404) {
    VelmLogUTF8("No products were found.\n");
    return kVelmNoErr;
  }
  if (httpCode != 200) {
    VelmLogUTF8("Products HTTP Error: %d.\n", httpCode);
    return statusResult(httpCode);
  }
  if (reply.value(QStringLiteral("api_version")).toInt() != kAPIVersion) {
    VelmLogUTF8("Products API is speaking a version we don't understand.\n");
    return VELM_TRAIL(kErrNotUnderstood);
  }
  const QJsonArray entries = reply.value(QStringLiteral("products")).toArray();
  if (entries.isEmpty()) VelmLogUTF8("Products API returned no entries.\n");
  for (const QJsonValue& entry : entries) {
    t_Product product;
    if (const int status = productsFromJson(entry.toObject(), product)) {
      VELM_TRAIL(status);
      continue;
    }
    response.products.push_back(std::move(product));
  }
  return kVelmNoErr;
}

int VelmAppMgrAPI::productsFromJson(const QJsonObject& entry, t_Product& product) {
  auto text = [&entry](const char* key) { return entry.value(QLatin1String(key)).toString(); };
  auto flag = [&entry](const char* key) { return entry.value(QLatin1String(key)).toBool(); };
  auto size = [&entry](const char* key) { return entry.value(QLatin1String(key)).toInteger(); };

  product.productType = text("product_type");
  product.name = text("name");
  if (product.name.isEmpty()) return VELM_TRAIL(kErrNotUnderstood);

  product.visible = !flag("ignore");
  product.sku = text("sku");
  product.free = flag("free");
  product.description = text("description");
  product.tooltip = text("tooltip");
  product.version = text("version");
  if (product.version.isEmpty()) return VELM_TRAIL(kErrNotUnderstood);

  product.releaseDate = QDate::fromString(text("release_date"), Qt::ISODate);
  product.mobile = flag("mobile");
  product.developer = flag("developer");
  product.prerelease = flag("prerelease");
  product.productUrl = text("product_url");
  product.tutorialUrl = text("tutorial_url");
  product.iconUrl = text("icon_url");
  product.updated = QDateTime::fromString(text("updated"), Qt::ISODate);
  product.updateText = text("update_text");

  t_Downloads& d = product.downloads;
  d.macUrl = text("mac_url");
  d.macMd5 = text("mac_md5");
  d.macSize = size("mac_size");
  d.winUrl = text("win_url");
  d.winMd5 = text("win_md5");
  d.winSize = size("win_size");
  d.androidUrl = text("android_url");
  d.iosUrl = text("ios_url");

  if (VelmQtSysInfo::isWinPlatform() && entry.contains(QStringLiteral("win_requirements")) &&
      !text("win_requirements").isEmpty()) {
    const QJsonObject req = Requirements(text("win_requirements"));
    product.reqVersion = req.value(QStringLiteral("version")).toInt();
    if (req.contains(QStringLiteral("vulcan")))
      product.vulkanPresent = req.value(QStringLiteral("vulcan")).toObject().value(QStringLiteral("present")).toBool();
    if (req.contains(QStringLiteral("directx"))) {
      const QJsonObject directx = req.value(QStringLiteral("directx")).toObject();
      product.directXMajor = directx.value(QStringLiteral("major")).toInt();
      product.directXMinor = directx.value(QStringLiteral("minor")).toInt();
    }
    product.vram = req.value(QStringLiteral("vram")).toInt();
    if (req.contains(QStringLiteral("os")))
      product.osBuild = req.value(QStringLiteral("os")).toObject().value(QStringLiteral("build")).toInt();
  } else if (VelmQtSysInfo::isMacPlatform() && entry.contains(QStringLiteral("mac_requirements")) &&
             !text("mac_requirements").isEmpty()) {
    const QJsonObject req = Requirements(text("mac_requirements"));
    product.reqVersion = req.value(QStringLiteral("version")).toInt();
    product.vram = req.value(QStringLiteral("vram")).toInt();
    if (req.contains(QStringLiteral("os"))) {
      const QJsonObject os = req.value(QStringLiteral("os")).toObject();
      product.osMajor = os.value(QStringLiteral("major")).toInt();
      product.osMinor = os.value(QStringLiteral("minor")).toInt();
      product.osPatch = os.value(QStringLiteral("patch")).toInt();
    }
  }
  return kVelmNoErr;
}
