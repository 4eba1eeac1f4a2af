#pragma once
// The libcurl transport of VelmHttp: each request is one blocking transfer on an easy
// handle kept for the object's life.
//
// Outcome of a request, in error(): 0; 1105 host not found; 1081 timed out; 1007
// cancelled through the progress object; 1005 a request that cannot be made (upload
// without a device); 63 a reply body past the limit set with setMaxReplyBytes (an
// announced length over it is refused by libcurl before the body, a body without one is
// counted as it arrives); otherwise libcurl's own code (7 connection refused, 1 scheme other
// than http or https, 60 peer certificate not trusted or not for this host, ...).
// HTTP error statuses are no transport error: they are in httpResultCode(). failure() names
// the cause of a failed request: refused, no route, reset, closed without a reply, an
// untrusted certificate, a TLS handshake that failed or did not finish within the connection
// bound, or which bound passed (connection, first byte, whole reply). A reply whose
// first byte has not come within the first-byte deadline (checked by the progress callback,
// which libcurl calls at least once a second) or that has not ended within the total
// deadline (CURLOPT_TIMEOUT_MS) gives 1081.
//
// The reply body is kept whole in memory, unless a sink is set (setReplySink): then each
// piece goes to the sink as it arrives and nothing of it is kept; a sink that refuses a
// piece ends the transfer with 23. When the reply announces its length, a body kept in
// memory is reserved once at its first bytes, on 2 MiB pages when large (VelmHttpBody.h);
// the reservation is capped by the body limits, as the length comes from the peer.
//
// TLS peers are always verified, host name included. Trust is the system store, or the
// bundle that the CURL_CA_BUNDLE environment variable names (as the curl tool does).
#include <curl/curl.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <map>

#include "VelmHttpImpl.h"

class VelmHttpImplCurl : public VelmHttpImpl {
 public:
  VelmHttpImplCurl();
  ~VelmHttpImplCurl() override;

  void setUrl(const QUrl& url) override;
  QUrl url() override;
  // Replaces an earlier line of the same name (compared without case). Lines whose name
  // or value holds a line break or NUL are refused (logged as 1005).
  void setHeader(const QString& name, const QString& value) override;
  int httpResultCode() override;
  QString errorMsg() override;  // always empty
  int error() override;
  QByteArray readAllBytes() override;
  QString readAllBytesAsString() override;
  // Reply header look-ups ignore case; the values are those of the last reply.
  QString replyHeader(const QString& name) override;
  bool hasReplyHeader(const QString& name) override;
  // Content type of the last successful reply; empty when it had none.
  QString replyContentType() override;
  // May be called from any thread while a request runs.
  int transferAmounts(size_t& total, size_t& received) override;
  // The cause of the last request's failure, and the bound that passed for a time-out.
  VelmHttpFailure failure() override;
  int run() override;

  // libcurl's global state (all features) and its clean-up.
  static int startup();
  static void shutdown();

 private:
  struct NoCaseLess {
    bool operator()(const QString& a, const QString& b) const {
      return a.compare(b, Qt::CaseInsensitive) < 0;
    }
  };
  enum class TraceKind { kText, kHeaderIn, kHeaderOut, kDataIn, kDataOut };

  static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
  static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
  static size_t ReadCallback(char* buffer, size_t size, size_t count, void* self);
  static int ProgressCallback(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                              curl_off_t uploadTotal, curl_off_t uploaded);
  static int TraceCallback(CURL* handle, curl_infotype type, char* data, size_t size, void* self);

  // Sets every option of the request; false when it cannot be made (error set).
  bool Configure(const QByteArray& encodedUrl, curl_slist*& headerList, curl_mime*& mime);
  // Fills fFailure from the transfer's result and state once it has ended.
  void ClassifyFailure(CURLcode result, bool https);
  // Why libcurl refused the peer's certificate: another host, its dates, or no trust.
  VelmHttpFailure::Cause CertificateCause();
  void AppendTrace(TraceKind kind, const char* data, size_t size);
  void LogTrace();

  QUrl fUrl;
  CURL* fCurl = nullptr;
  HeaderList fHeaders;  // lines set with setHeader, in the order first added
  int fError = 0;
  VelmHttpFailure fFailure;
  char fErrorBuffer[CURL_ERROR_SIZE] = {};
  long fHttpStatus = 0;
  QByteArray fReplyBody;
  std::map<QString, QString, NoCaseLess> fReplyHeaders;
  QString fContentType;
  quint64 fUploaded = 0;
  bool fUploadFailed = false;
  bool fOutOfMemory = false;
  bool fReplyTooLarge = false;
  qint64 fSunkBytes = 0;            // body bytes the sink took
  bool fReplyStarted = false;      // a header line of the reply has arrived
  bool fFirstByteTimedOut = false;
  QElapsedTimer fStarted;          // since the request's start
  QList<QPair<TraceKind, QByteArray>> fTrace;
  qsizetype fTraceDataBytes = 0;
  std::atomic<int64_t> fExpectedBytes{0};
  std::atomic<int64_t> fReceivedBytes{0};
};
