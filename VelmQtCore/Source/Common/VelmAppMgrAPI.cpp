#include "VelmAppMgrAPI.h"

#include <QJsonArray>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmHttpOp.h"
#include "VelmHttpRedact.h"
#include "VelmPeerText.h"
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

// Stands in the text for each byte that is not part of valid UTF-8: a noncharacter, kept
// for a program's own use, so the entry that held the byte is found and dropped alone.
constexpr char16_t kNotUtf8 = 0xFDD0;
const char kNotUtf8Bytes[] = "\xEF\xB7\x90";

// The length of the valid UTF-8 sequence at data[i], or 0.
qsizetype Utf8SequenceLength(const unsigned char* data, qsizetype size, qsizetype i) {
  const unsigned char lead = data[i];
  if (lead < 0x80) return 1;
  qsizetype length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (i + length > size || data[i + 1] < low || data[i + 1] > high) return 0;
  for (qsizetype k = 2; k < length; ++k) {
    if (data[i + k] < 0x80 || data[i + k] > 0xBF) return 0;
  }
  return length;
}

// body with every byte outside valid UTF-8 replaced by kNotUtf8; body itself when it is
// valid. At most three times the body, in one pass.
QByteArray MarkInvalidUtf8(const QByteArray& body) {
  const auto* data = reinterpret_cast<const unsigned char*>(body.constData());
  const qsizetype size = body.size();
  qsizetype i = 0;
  while (i < size) {
    const qsizetype length = Utf8SequenceLength(data, size, i);
    if (length == 0) break;
    i += length;
  }
  if (i == size) return body;
  QByteArray marked;
  marked.reserve(size + 2 * (size - i));
  marked.append(body.constData(), i);
  while (i < size) {
    const qsizetype length = Utf8SequenceLength(data, size, i);
    if (length == 0) {
      marked.append(kNotUtf8Bytes, 3);
      ++i;
    } else {
      marked.append(body.constData() + i, length);
      i += length;
    }
  }
  return marked;
}

// A field of a sign-in reply that is kept, sent again or shown: within its bound, one line
// of plain characters. Logs the field's name (never its text) when it is not.
bool AcceptableField(const QString& text, int bound, const char* name) {
  if (text.size() <= bound && VelmPeerText::namesOneLine(text)) return true;
  VelmLogUTF8("Login API returned a %s of %lld characters or with a control character; at most %d are taken.\n", name,
              static_cast<long long>(text.size()), bound);
  return false;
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

VelmAppMgrAPI::t_Exchange VelmAppMgrAPI::accountExchange() const {
  return {fLimits.connectTimeout, fLimits.firstByteTimeout, fLimits.accountTimeout, fLimits.accountReplyBytes};
}

VelmAppMgrAPI::t_Exchange VelmAppMgrAPI::catalogueExchange() const {
  return {fLimits.connectTimeout, fLimits.firstByteTimeout, fLimits.catalogueTimeout, fLimits.catalogueReplyBytes};
}

void VelmAppMgrAPI::configure(VelmHttp& http, const QUrl& url, const t_Exchange& bounds, __VelmProgress* progress) {
  http.setProgress(progress);
  // Peers are verified, host name included, on every call.
  http.setIgnoreSSLErrors(false);
  http.setUrl(url);
  http.setConnectTimeout(bounds.connectTimeout);
  http.setReplyDeadlines(bounds.firstByteTimeout, bounds.totalTimeout);
  http.setMaxReplyBytes(bounds.maxReplyBytes);
}

int VelmAppMgrAPI::send(VelmHttp& http, bool post, const QUrl& url, const QJsonDocument& request) {
  const QByteArray body = request.toJson(QJsonDocument::Compact);
  if (fLogging >= 2) {
    VelmLogUTF8("\n%s %s\n%s\n\n", post ? "POST" : "GET", Utf8(url.toDisplayString()).constData(),
                logText(request).constData());
  }
  if (post) {
    http.post(body);
  } else {
    http.getBytes(body);
  }
  return http.httpResultCode();
}

VelmAppMgrAPI::t_Refusal VelmAppMgrAPI::refusalOf(VelmHttp& http, const t_Exchange& bounds, const char* call,
                                                  VelmHttpFailure* failure) {
  const VelmHttpFailure cause = http.failure();
  if (failure) *failure = cause;
  if (http.error() == VelmHttp::kErrReplyTooLarge) {
    VelmLogUTF8("%s reply passed its limit of %lld bytes and was not taken.\n", call,
                static_cast<long long>(bounds.maxReplyBytes));
    return kReplyTooLarge;
  }
  // The bound named is the one that passed: connection, first byte or whole reply.
  if (http.error() != kVelmNoErr && http.error() != kVelmErrCancelled)
    VelmLogUTF8("%s exchange failed: %s.\n", call, Utf8(cause.text()).constData());
  return kNotRefused;
}

int VelmAppMgrAPI::postBytesImpl(const QUrl& url, const QJsonDocument& request, const t_Exchange& bounds,
                                 __VelmProgress* progress, int& httpCode, QJsonObject& reply, t_Refusal& refusal,
                                 VelmHttpFailure* failure) {
  httpCode = 0;
  VelmHttp http;
  configure(http, url, bounds, progress);
  http.setHeader(kVelmHttpContentType, kJsonContentType);
  httpCode = send(http, true, url, request);
  refusal = refusalOf(http, bounds, Utf8(url.path()).constData(), failure);

  if (httpCode == 404) {
    if (fLogging >= 1) VelmLogUTF8("404 from URL: %s\n", Utf8(url.path()).constData());
    return VELM_TRAIL(kErrHttpFailure);
  }
  VelmHttpOp op;
  op.processReply(http);
  reply = op.object;
  return transportResult(op.error);
}

int VelmAppMgrAPI::getBytesImpl(const QUrl& url, const QJsonDocument& request, const t_Exchange& bounds,
                                __VelmProgress* progress, int& httpCode, QJsonObject& reply, t_Refusal& refusal,
                                VelmHttpFailure* failure) {
  httpCode = 0;
  VelmHttp http;
  configure(http, url, bounds, progress);
  httpCode = send(http, false, url, request);
  refusal = refusalOf(http, bounds, Utf8(url.path()).constData(), failure);

  if (httpCode == 404) {
    if (fLogging >= 1) VelmLogUTF8("HTTP 404 from URL: %s\n", Utf8(url.path()).constData());
    return kVelmNoErr;
  }
  const int error = http.error();
  const QString contentType = http.replyContentType();
  if (error == kVelmNoErr && httpCode == 200 &&
      (contentType.contains(QLatin1String("json")) || contentType.contains(QLatin1String("javascript")))) {
    // Bytes that are not UTF-8 spoil only the strings that hold them, not the whole reply.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(MarkInvalidUtf8(http.readAllBytes()), &parseError);
    if (parseError.error == QJsonParseError::NoError) reply = document.object();
  }
  return transportResult(error);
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
  const int posted = postBytesImpl(endpoint("/login"), QJsonDocument(request), accountExchange(), progress, httpCode,
                                   reply, response.refusal, &response.failure);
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
    response.refusal = kUnreadable;
    return VELM_TRAIL(kErrNotUnderstood);
  }
  // Nothing of a reply whose kept fields pass their bounds is taken.
  const QString session = reply.value(QStringLiteral("session")).toString();
  const QString name = reply.value(QStringLiteral("name")).toString();
  const QString channel = reply.value(QStringLiteral("channel")).toString();
  const QString message = reply.value(QStringLiteral("message")).toString();
  if (!AcceptableField(session, kMaxSessionLength, "session") ||
      !AcceptableField(name, kMaxDisplayNameLength, "name") ||
      !AcceptableField(channel, kMaxChannelLength, "channel") || message.size() > kMaxMessageLength) {
    response.refusal = kFieldRefused;
    return VELM_TRAIL(kErrNotUnderstood);
  }
  response.session = reply.value(QStringLiteral("session")).toString();
  response.userId = reply.value(QStringLiteral("user_id")).toInt();
  response.displayName = reply.value(QStringLiteral("name")).toString();
  response.channel = reply.value(QStringLiteral("channel")).toString();
  if (response.session.isEmpty()) {
    VelmLogUTF8("Login API did not return a session.\n");
    response.refusal = kUnreadable;
    return VELM_TRAIL(kErrNotUnderstood);
  }
  if (response.userId == 0) {
    VelmLogUTF8("Login API did not return a user ID.\n");
    response.refusal = kUnreadable;
    return VELM_TRAIL(kErrNotUnderstood);
  }
  if (response.displayName.isEmpty()) {
    VelmLogUTF8("Login API did not return a display name.\n");
    response.refusal = kUnreadable;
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
  t_Refusal refusal = kNotRefused;
  VELM_TRY(postBytesImpl(endpoint("/logout"), QJsonDocument(request), accountExchange(), progress, status, reply,
                         refusal));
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
  VELM_TRY(getBytesImpl(endpoint("/products"), QJsonDocument(request), catalogueExchange(), progress, httpCode, reply,
                        response.refusal, &response.failure));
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
    response.refusal = kUnreadable;
    return VELM_TRAIL(kErrNotUnderstood);
  }
  const QJsonArray entries = reply.value(QStringLiteral("products")).toArray();
  if (entries.isEmpty()) VelmLogUTF8("Products API returned no entries.\n");
  // The first entry not taken is said with its place and trailed; the others of the answer
  // are counted, so that a catalogue of bad entries makes two lines, not one each.
  qsizetype index = 0;
  long long others = 0;
  long long cutOthers = 0;  // entries kept with a text past its bound, said the same way
  for (const QJsonValue& entry : entries) {
    t_Product product;
    QStringList cut;
    ++index;
    if (const int status = productsFromJson(entry.toObject(), product, &cut)) {
      if (others++ == 0) {
        VelmLogUTF8("Products API entry %lld was not taken.\n", static_cast<long long>(index));
        VELM_TRAIL(status);
      }
      continue;
    }
    if (!cut.isEmpty() && cutOthers++ == 0) {
      VelmLogUTF8("Products API entry %lld was taken with texts past their bounds cut or not read: %s.\n",
                  static_cast<long long>(index), Utf8(cut.join(QStringLiteral(", "))).constData());
    }
    response.products.push_back(std::move(product));
  }
  if (others > 1) VelmLogUTF8("Products API: %lld more entries were not taken.\n", others - 1);
  if (cutOthers > 1) VelmLogUTF8("Products API: %lld more entries had texts past their bounds.\n", cutOthers - 1);
  return kVelmNoErr;
}

namespace {

// The catalogue's texts of more than one line; every other field names something.
const struct {
  const char* key;
  int bound;
} kLongTexts[] = {
    {"description", 64 * 1024}, {"tooltip", 4096}, {"update_text", 64 * 1024},
    {"mac_requirements", 4096}, {"win_requirements", 4096},
};

}  // namespace

int VelmAppMgrAPI::catalogueFieldBound(const QString& key) {
  for (const auto& entry : kLongTexts) {
    if (key == QLatin1String(entry.key)) return entry.bound;
  }
  return 2048;  // names, versions, codes, dates and addresses
}

bool VelmAppMgrAPI::catalogueFieldNames(const QString& key) {
  return std::none_of(std::begin(kLongTexts), std::end(kLongTexts),
                      [&key](const auto& entry) { return key == QLatin1String(entry.key); });
}

int VelmAppMgrAPI::productsFromJson(const QJsonObject& entry, t_Product& product, QStringList* cut) {
  // A field that names something past its bound, or any text that was not UTF-8, spoils the
  // entry; a text of several lines past its bound is cut to it, and only that much is kept.
  bool refused = false;
  auto text = [&entry, &refused, cut](const char* key, bool* wasCut = nullptr) {
    QString value = entry.value(QLatin1String(key)).toString();
    const QString name = QLatin1String(key);
    const int bound = catalogueFieldBound(name);
    const bool names = catalogueFieldNames(name);
    if (value.size() > bound) {
      if (names) {
        refused = true;
        return value;
      }
      value.truncate(value[bound - 1].isHighSurrogate() ? bound - 1 : bound);  // no half character
      value.squeeze();
      if (cut) cut->append(name);
      if (wasCut) *wasCut = true;
    }
    if (value.contains(QChar(kNotUtf8))) refused = true;
    // A name, a version or an address is one line of plain characters, none of them hidden.
    if (names && !(VelmPeerText::namesOneLine(value) && VelmPeerText::hidesNothing(value))) refused = true;
    return value;
  };
  // Requirements past their bound are not read: cut, they would tell nothing, as text that
  // is not Base64 JSON does.
  auto requirements = [&entry, &refused, cut](const char* key) {
    const QString name = QLatin1String(key);
    const QString value = entry.value(name).toString();
    if (value.contains(QChar(kNotUtf8))) refused = true;
    if (value.size() <= catalogueFieldBound(name)) return value;
    if (cut) cut->append(name);
    return QString();
  };
  auto flag = [&entry](const char* key) { return entry.value(QLatin1String(key)).toBool(); };
  auto size = [&entry](const char* key) { return entry.value(QLatin1String(key)).toInteger(); };
  // An installer size, when given, is a positive whole number: anything else is no
  // "no size", which would let any length through.
  auto positiveSize = [&entry, &refused](const char* key) -> qint64 {
    const QJsonValue value = entry.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return 0;
    const double number = value.toDouble(-1);
    const qint64 whole = value.toInteger(-1);
    if (!value.isDouble() || whole <= 0 || static_cast<double>(whole) != number) {
      refused = true;
      return 0;
    }
    return whole;
  };

  product.productType = text("product_type");
  product.name = text("name");
  if (product.name.isEmpty()) return kErrNotUnderstood;

  product.visible = !flag("ignore");
  product.sku = text("sku");
  product.free = flag("free");
  product.description = text("description");
  product.tooltip = text("tooltip");
  product.version = text("version");
  if (product.version.isEmpty()) return kErrNotUnderstood;

  product.releaseDate = QDate::fromString(text("release_date"), Qt::ISODate);
  product.mobile = flag("mobile");
  product.developer = flag("developer");
  product.prerelease = flag("prerelease");
  product.productUrl = text("product_url");
  product.tutorialUrl = text("tutorial_url");
  product.iconUrl = text("icon_url");
  product.updated = QDateTime::fromString(text("updated"), Qt::ISODate);
  product.updateText = text("update_text", &product.updateTextCut);

  t_Downloads& d = product.downloads;
  d.macUrl = text("mac_url");
  d.macMd5 = text("mac_md5");
  d.macSize = positiveSize("mac_size");
  d.winUrl = text("win_url");
  d.winMd5 = text("win_md5");
  d.winSize = size("win_size");
  d.androidUrl = text("android_url");
  d.iosUrl = text("ios_url");

  // Only this platform's requirements are read.
  const char* requirementsKey = VelmQtSysInfo::isWinPlatform()   ? "win_requirements"
                                : VelmQtSysInfo::isMacPlatform() ? "mac_requirements"
                                                                 : nullptr;
  const QString required = requirementsKey ? requirements(requirementsKey) : QString();
  if (VelmQtSysInfo::isWinPlatform() && !required.isEmpty()) {
    const QJsonObject req = Requirements(required);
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
  } else if (VelmQtSysInfo::isMacPlatform() && !required.isEmpty()) {
    const QJsonObject req = Requirements(required);
    product.reqVersion = req.value(QStringLiteral("version")).toInt();
    product.vram = req.value(QStringLiteral("vram")).toInt();
    if (req.contains(QStringLiteral("os"))) {
      const QJsonObject os = req.value(QStringLiteral("os")).toObject();
      product.osMajor = os.value(QStringLiteral("major")).toInt();
      product.osMinor = os.value(QStringLiteral("minor")).toInt();
      product.osPatch = os.value(QStringLiteral("patch")).toInt();
    }
  }
  // The version and the installer's file name (the URL's last part) name the installer's
  // file on disk ("<version with '.' as '_'>_<product>_<file name>"): one that would make it
  // a path, or ".." in it, spoils the entry.
  if (product.version.contains(u'/') || product.version.contains(u'\\')) refused = true;
  const QString file = d.macUrl.mid(d.macUrl.lastIndexOf(u'/') + 1);
  if (file.contains(u'\\') || file.contains(QLatin1String(".."))) refused = true;
  if (refused) return kErrNotUnderstood;
  return kVelmNoErr;
}
