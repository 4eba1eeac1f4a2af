#pragma once
// Client of the cloud account service: signs a user in, signs a session out and fetches
// the product catalogue, each as one blocking JSON-over-HTTPS exchange on the calling
// thread. The caller gives the service's base URL; the client appends "/login",
// "/logout" and "/products" (and "/" when appendTrailingSlash is set).
//
// Every call returns 0 or a status (kErr... below, 1005 for an empty required field,
// 1007 when cancelled through the progress object) and logs its failures as events,
// except 1007. HTTP statuses other than 200, 400, 401, 404, 429 and 500 are not errors:
// the call returns 0 and the caller reads the status from the response. Passwords and
// session and auth tokens never reach the log.
//
// What the service sends is bounded before it is kept (t_Limits): every exchange has a
// connect time-out, a deadline for the reply's first byte and one for its end (1081 past
// either), and a reply body larger than its call's bound is ended as it passes it (1094,
// reason kReplyTooLarge). A sign-in reply whose session, name or channel is longer than its
// bound, or holds a control character, is refused whole (1003, kFieldRefused); a catalogue
// entry with such a field, text that is not UTF-8 or an installer size that is not a
// positive number is dropped alone.
//
// Calls may come from several threads: each exchange has its own HTTP client, so a call
// never waits for another one (a stalled one included). The base URL, logging level and
// limits are set before calls start.
#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmHttp.h"
#include "VelmCore/VelmProgress.h"

class VELM_EXPORT VelmAppMgrAPI : public CBaseCore {
 public:
  // The protocol version that requests carry and replies must carry.
  static const int kAPIVersion;

  enum : int {
    kErrNoServiceURL = 1034,     // the base URL is empty
    kErrNotUnderstood = 1003,    // wrong "api_version", missing member, entry without name or version
    kErrHttpFailure = 1094,      // a POST endpoint answered 404, or the transport failed otherwise
    kErrHostNotFound = 1105,
    kErrTimedOut = 1081,
    kErrBadRequest = 1103,       // HTTP 400
    kErrUnauthorized = 1089,     // HTTP 401
    kErrTooManyRequests = 1096,  // HTTP 429
    kErrServerError = 1102       // HTTP 500
  };

  // Why a reply was refused, beside the call's status.
  enum t_Refusal : int {
    kNotRefused = 0,
    kReplyTooLarge,  // the body passed the call's bound (1094)
    kUnreadable,     // a 200 reply that is not the service's JSON (1003)
    kFieldRefused    // a field kept or sent again passed its bound or holds a control character (1003)
  };

  // Bounds of one exchange.
  struct t_Limits {
    int connectTimeout = 4000;     // ms
    int firstByteTimeout = 20000;  // ms from the request's start to the reply's first byte
    int accountTimeout = 30000;    // ms for a whole sign-in or sign-out
    int catalogueTimeout = 60000;  // ms for a whole catalogue fetch
    qint64 accountReplyBytes = 64 * 1024;
    qint64 catalogueReplyBytes = 16 * 1024 * 1024;
  };
  // Longest fields kept or sent again, in UTF-16 units.
  static constexpr int kMaxSessionLength = 1024;
  static constexpr int kMaxDisplayNameLength = 256;
  static constexpr int kMaxChannelLength = 64;
  static constexpr int kMaxMessageLength = 4096;

  struct t_LoginData {
    QString email;
    QString password;
    QString machineGuid;
  };

  struct t_LoginResponse {
    int httpCode = 0;
    QString session;
    QString displayName;
    int userId = 0;
    QString message;
    QString channel;
    t_Refusal refusal = kNotRefused;
    VelmHttpFailure failure;  // why the exchange failed, when it did
  };

  struct t_LogoutData {
    QString session;
  };

  struct t_ProductsData {
    QString session;
    QString auth;
    QString language;
  };

  struct t_Downloads {
    QString macUrl;
    QString macMd5;
    qint64 macSize = 0;
    QString winUrl;
    QString winMd5;
    qint64 winSize = 0;
    QString androidUrl;
    QString iosUrl;
    bool operator==(const t_Downloads&) const = default;
  };

  struct t_Product {
    QString productType;
    QString name;
    bool visible = false;
    QString sku;
    bool free = false;
    QString description;
    QString tooltip;
    QString version;
    QDate releaseDate;
    bool mobile = false;
    bool developer = false;
    bool prerelease = false;
    QString productUrl;
    QString tutorialUrl;
    QString iconUrl;
    QString updateText;
    bool updateTextCut = false;  // updateText holds only the first part the catalogue gave
    QDateTime updated;
    t_Downloads downloads;
    int reqVersion = 0;
    bool vulkanPresent = false;
    int directXMajor = 0;
    int directXMinor = 0;
    int vram = 0;
    int osMajor = 0;
    int osMinor = 0;
    int osPatch = 0;
    int osBuild = 0;
    bool operator==(const t_Product&) const = default;
  };

  struct t_ProductsResponse {
    int httpCode = 0;
    std::vector<t_Product> products;
    t_Refusal refusal = kNotRefused;
    VelmHttpFailure failure;  // why the exchange failed, when it did
  };

  VelmAppMgrAPI();
  ~VelmAppMgrAPI() override;

  void setBaseURL(const QString& baseURL);
  // 0 quiet; 1 adds the 404 and sign-out lines; 2 also logs every request (secrets redacted).
  void setLogging(int level);
  void setLimits(const t_Limits& limits) { fLimits = limits; }
  const t_Limits& limits() const { return fLimits; }

  // A new request object holding "api_version": 1.
  static QJsonObject createApiCall();

  // progress may be null; cancelling it ends the exchange with 1007. It is attached for
  // this call only.
  int login(const t_LoginData& data, __VelmProgress* progress, t_LoginResponse& response);
  int logout(const t_LogoutData& data, __VelmProgress* progress, int& httpCode);
  int products(const t_ProductsData& data, __VelmProgress* progress, t_ProductsResponse& response);

  // The bounds of one exchange: time-outs in ms, the reply body in bytes.
  struct t_Exchange {
    int connectTimeout = 0;
    int firstByteTimeout = 0;
    int totalTimeout = 0;
    qint64 maxReplyBytes = 0;
  };
  // One POST exchange of a JSON request; reply is the JSON object of the answer (empty
  // when it was not JSON). A 404 answer gives 1094. failure, when given, is set to why the
  // exchange failed (which is also logged, with the bound that passed).
  int postBytesImpl(const QUrl& url, const QJsonDocument& request, const t_Exchange& bounds, __VelmProgress* progress,
                    int& httpCode, QJsonObject& reply, t_Refusal& refusal, VelmHttpFailure* failure = nullptr);
  // One GET exchange carrying the JSON request as its body; reply is set only for a 200
  // JSON answer. A 404 answer gives 0 with httpCode 404.
  int getBytesImpl(const QUrl& url, const QJsonDocument& request, const t_Exchange& bounds, __VelmProgress* progress,
                   int& httpCode, QJsonObject& reply, t_Refusal& refusal, VelmHttpFailure* failure = nullptr);

  // Fills product from one catalogue entry: 0, or 1003 for an entry without name or
  // version, with a field naming something past its bound, text that was not UTF-8, a field
  // naming something (see catalogueFieldNames) that holds a control character, a line or paragraph separator,
  // a bidirectional control, a character hidden where it stands (VelmPeerText::hiddenAt) or a
  // drawn character of more than VelmPeerText::kMaxClusterUnits units (a letter under a pile
  // of marks), a "mac_size" that is not a positive number, a version
  // holding "/" or a backslash, or a "mac_url" whose last part holds a backslash or "..";
  // not trailed (the caller says it). A description, tooltip or release notes past its bound
  // is cut to it as it is read (the notes flagged, updateTextCut), and requirements past
  // theirs are not read (as requirements that are not Base64 JSON); cut, when given, gets
  // the keys of those texts.
  static int productsFromJson(const QJsonObject& entry, t_Product& product, QStringList* cut = nullptr);
  // A field's longest text in a catalogue entry, in UTF-16 units.
  static int catalogueFieldBound(const QString& key);
  // Whether a catalogue field names something (a product, a version, an address, a file, a
  // code, a date) rather than being a text of several lines (a description, a tooltip).
  static bool catalogueFieldNames(const QString& key);

  // When true, "/" follows every endpoint path.
  bool appendTrailingSlash = false;

 private:
  QUrl endpoint(const char* path) const;
  // Maps a non-200 status of log-in or log-out to the call's result.
  static int statusResult(int httpCode);
  // Attaches progress, the URL and the exchange's bounds to the HTTP client.
  static void configure(VelmHttp& http, const QUrl& url, const t_Exchange& bounds, __VelmProgress* progress);
  // Logs request and sends its compact JSON as a POST, or as the body of a GET; the
  // answer's HTTP status.
  int send(VelmHttp& http, bool post, const QUrl& url, const QJsonDocument& request);
  // The bounds of a sign-in or sign-out, and of a catalogue fetch.
  t_Exchange accountExchange() const;
  t_Exchange catalogueExchange() const;
  // kReplyTooLarge (logged) when the reply passed its bound. Logs a failed exchange with
  // its cause (the bound that passed, for a time-out) and sets failure to it.
  static t_Refusal refusalOf(VelmHttp& http, const t_Exchange& bounds, const char* call,
                             VelmHttpFailure* failure = nullptr);
  // Compact JSON text of request, and its text for the log with secrets replaced.
  static QByteArray logText(const QJsonDocument& request);
  // Maps the transport error to the exchange's result.
  static int transportResult(int error);

  QString fBaseURL;
  int fLogging = 0;
  t_Limits fLimits;
};
