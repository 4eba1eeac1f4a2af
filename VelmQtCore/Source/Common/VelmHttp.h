#pragma once
// The system's synchronous HTTP client. Set a URL, headers and options, run one request
// (the calling thread blocks until the exchange has ended), then read the status, body,
// reply headers and error from the same object. Requests may be repeated on one object:
// header lines set with setHeader stay; everything a request adds for itself does not.
//
// error(): 0; 1105 host not found; 1081 timed out; 1007 cancelled through the attached
// progress object; 63 (kErrReplyTooLarge) a reply body larger than setMaxReplyBytes allows;
// or libcurl's own code. httpResultCode() is the HTTP status (0 when the
// exchange failed). Only http and https URLs are served; TLS peers are always verified.
// failure() tells why a request failed: the service refused, reset or was not reachable, a
// certificate not trusted, a TLS handshake that did not finish, the bound that passed.
//
// Not synchronised: one thread at a time sets up and runs requests. While a request
// runs, other threads may cancel it through the progress object and read transferAmounts.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <cstddef>
#include <functional>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmProgress.h"
#include "VelmHttpFailure.h"

class QIODevice;
class VelmHttpImpl;
class VelmHttpPart;

// Header names and content types.
VELM_EXPORT extern const QString kVelmHttpContentType;                    // "Content-Type"
VELM_EXPORT extern const QString kVelmHttpContentLength;                  // "Content-Length"
VELM_EXPORT extern const QString kVelmHttpContentRange;                   // "Content-Range"
VELM_EXPORT extern const QString kVelmHttpAcceptType;                     // "Accept"
VELM_EXPORT extern const QString kVelmHttpContentFormUrlEncoded;          // "application/x-www-form-urlencoded"
VELM_EXPORT extern const QString kVelmHttpContentApplicationJson;         // "application/json; charset=UTF-8"
VELM_EXPORT extern const QString kVelmHttpAuthorization;                  // "Authorization"
VELM_EXPORT extern const QString kVelmHttpContentApplicationHttp;         // "application/http"
VELM_EXPORT extern const QString kVelmHttpContentTransferEncoding;        // "Content-Transfer-Encoding"
VELM_EXPORT extern const QString kVelmHttpContentTransferEncodingBinary;  // "Binary"
VELM_EXPORT extern const QString kVelmHttpContentID;                      // "Content-ID"
VELM_EXPORT extern const QString kVelmHttpUserAgent;                      // "User-Agent"

class VELM_EXPORT VelmHttp {
 public:
  // When true as an object is constructed, its transfers write a (redacted) trace to the log.
  static bool sLog;

  VelmHttp();
  VelmHttp(const VelmHttp&) = delete;
  VelmHttp& operator=(const VelmHttp&) = delete;
  virtual ~VelmHttp();

  // libcurl's global initialisation (returns libcurl's code) and clean-up.
  static int startup();
  static void shutdown();

  void setUrl(const QUrl& url);
  QUrl url();
  // A header line for this and every later request; replaces a line of the same name.
  void setHeader(const QString& name, const QString& value);
  // A header line for the next request only.
  void setNextRequestHeader(const QString& name, const QString& value);
  // Basic authentication, used when both are non-empty.
  void setBasicAuthentication(const QString& user, const QString& password);
  // Milliseconds; 0 keeps libcurl's default.
  void setConnectTimeout(int milliseconds);
  // Deadlines of this and later requests, in milliseconds from the request's start; 0: none.
  // The first byte of the reply (its status line) must arrive within firstByte, and the
  // whole exchange must end within total; past either the request ends with 1081.
  void setReplyDeadlines(int firstByte, int total);
  // The largest reply body this and later requests take; 0 or less: no limit. A reply that
  // announces a longer body is refused before its body, and one whose body grows past the
  // limit is ended as it does; either way error() is kErrReplyTooLarge and no body is kept.
  void setMaxReplyBytes(qint64 bytes);
  static constexpr int kErrReplyTooLarge = 63;  // libcurl's "maximum file size exceeded"
  // Kept for callers. Peers are verified, host name included, whatever it is set to.
  void setIgnoreSSLErrors(bool ignore);
  // Holds one reference on the progress object (null detaches); cancelling it ends a
  // running request with 1007.
  void setProgress(__VelmProgress* progress);
  // A part of the next multipart request; the object keeps its own reference.
  void addPart(VelmHttpPart* part);
  // Where the reply body of this and later requests goes as it arrives, instead of being
  // kept (readAllBytes is then empty): the sink takes each piece in order, whatever the
  // status, and answers false to end the transfer with kErrSinkFailed. The body limit counts
  // what the sink took. An empty function keeps bodies in memory again.
  using ReplySink = std::function<bool(const char* data, qint64 size)>;
  void setReplySink(ReplySink sink);
  static constexpr int kErrSinkFailed = 23;  // libcurl's "failure writing received data"

  // Requests; each returns 0 and reports its outcome in error() and httpResultCode().
  int post(const QByteArray& body);
  int patch(const QByteArray& body);
  int deleteBytes(const QByteArray& body);
  int get();
  int getBytes(const QByteArray& body);  // a GET carrying a body (an empty one too)
  int put(QIODevice* device, qint64 size);
  int postMultipart();  // the parts as a "multipart/mixed" form
  // The query's fields form-encoded, with Content-Type application/x-www-form-urlencoded.
  int postUrlFormEncoded(const QUrlQuery& query);

  int httpResultCode();
  int error();
  QString errorMsg();
  // Why the last request failed, in a cause the caller can put in words (the bound that
  // passed, for a time-out); no cause after a request that succeeded.
  VelmHttpFailure failure();
  QByteArray readAllBytes();
  QString readAllBytesAsString();
  // Reply header of the last reply; names compared without case.
  QString replyHeader(const QString& name);
  bool hasReplyHeader(const QString& name);
  QString replyContentType();
  // Expected and received bytes of the running or last download (progress attached). Only a
  // successful answer's body is expected: an error answer's expects 0, as one of no announced
  // size does, while its bytes count as received.
  int transferAmounts(size_t& total, size_t& received);

 private:
  CoreRef<VelmHttpImpl> fImpl;
};
