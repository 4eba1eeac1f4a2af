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
// Calls may come from several threads: the exchanges of one client never overlap.
#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QString>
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
  };

  struct t_ProductsResponse {
    int httpCode = 0;
    std::vector<t_Product> products;
  };

  VelmAppMgrAPI();
  ~VelmAppMgrAPI() override;

  void setBaseURL(const QString& baseURL);
  // 0 quiet; 1 adds the 404 and sign-out lines; 2 also logs every request (secrets redacted).
  void setLogging(int level);

  // A new request object holding "api_version": 1.
  static QJsonObject createApiCall();

  // progress may be null; cancelling it ends the exchange with 1007. It is attached for
  // this call only.
  int login(const t_LoginData& data, __VelmProgress* progress, t_LoginResponse& response);
  int logout(const t_LogoutData& data, __VelmProgress* progress, int& httpCode);
  int products(const t_ProductsData& data, __VelmProgress* progress, t_ProductsResponse& response);

  // One POST exchange of a JSON request; reply is the JSON object of the answer (empty
  // when it was not JSON). A 404 answer gives 1094.
  int postBytesImpl(const QUrl& url, const QJsonDocument& request, int connectTimeout, __VelmProgress* progress,
                    int& httpCode, QJsonObject& reply);
  // One GET exchange carrying the JSON request as its body; reply is set only for a 200
  // JSON answer. A 404 answer gives 0 with httpCode 404.
  int getBytesImpl(const QUrl& url, const QJsonDocument& request, int connectTimeout, __VelmProgress* progress,
                   int& httpCode, QJsonObject& reply);

  // Fills product from one catalogue entry: 0, or 1003 for an entry without name or version.
  static int productsFromJson(const QJsonObject& entry, t_Product& product);

  // When true, "/" follows every endpoint path.
  bool appendTrailingSlash = false;

 private:
  QUrl endpoint(const char* path) const;
  // Maps a non-200 status of log-in or log-out to the call's result.
  static int statusResult(int httpCode);
  // Attaches progress, the URL and the connect time-out to the HTTP client.
  void configure(const QUrl& url, int connectTimeout, __VelmProgress* progress);
  // With fMutex held: logs request and sends its compact JSON as a POST, or as the body of a
  // GET; the answer's HTTP status.
  int send(bool post, const QUrl& url, const QJsonDocument& request);
  // Compact JSON text of request, and its text for the log with secrets replaced.
  static QByteArray logText(const QJsonDocument& request);
  // Maps the transport error to the exchange's result.
  static int transportResult(int error);

  QString fBaseURL;
  int fLogging = 0;
  int fConnectTimeout = 4000;
  VelmHttp fHttp;
  QMutex fMutex;
};
