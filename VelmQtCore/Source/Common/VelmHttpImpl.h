#pragma once
// Request state of one HTTP client object, behind the VelmHttp facade. The concrete
// transport (VelmHttpImplCurl) runs the requests; this base keeps what the caller set.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRef.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmProgress.h"
#include "VelmHttpFailure.h"

class QIODevice;
class VelmHttpPart;

// The kind of the request being run. 3 is not used.
enum VelmHttpRequestKind : int32_t {
  kVelmHttpRequestNone = 0,
  kVelmHttpRequestPost = 1,         // POST carrying the body
  kVelmHttpRequestPatch = 2,        // PATCH carrying the body
  kVelmHttpRequestDelete = 4,       // DELETE carrying the body
  kVelmHttpRequestGet = 5,          // plain GET, no body
  kVelmHttpRequestGetWithBody = 6,  // GET carrying the body
  kVelmHttpRequestPut = 7,          // PUT of bytes read from a device
  kVelmHttpRequestMultipart = 8     // POST of the parts as a multipart form
};

class VelmHttpImpl : public CBaseCore {
 public:
  using HeaderList = QList<QPair<QString, QString>>;

  VelmHttpImpl();
  ~VelmHttpImpl() override;

  virtual void setUrl(const QUrl& url) = 0;
  virtual QUrl url() = 0;
  // A header line sent with this and every later request of the object.
  virtual void setHeader(const QString& name, const QString& value) = 0;
  virtual int httpResultCode() = 0;
  virtual QString errorMsg() = 0;
  virtual int error() = 0;
  virtual QByteArray readAllBytes() = 0;
  virtual QString readAllBytesAsString() = 0;
  virtual QString replyHeader(const QString& name) = 0;
  virtual bool hasReplyHeader(const QString& name) = 0;
  // Base: empty.
  virtual QString replyContentType();
  // Expected and received bytes of the running or last download. Base: 1025, untouched.
  virtual int transferAmounts(size_t& total, size_t& received);
  // Why the last request failed. Base: nothing known.
  virtual VelmHttpFailure failure();
  // Uploads size bytes read from device (PUT); the device is borrowed.
  virtual int put(QIODevice* device, qint64 size);
  // Runs the request of the stored kind; blocks until the exchange has ended.
  virtual int run() = 0;

  // Holds one reference on progress (null detaches). The transport polls its cancel flag.
  void setProgress(__VelmProgress* progress);
  __VelmProgress* progress() const { return fProgress; }
  // Appends a part of the next multipart request; the object keeps a reference on it.
  void addPart(VelmHttpPart* part);
  // Adds a header line to the next request only; it replaces a persistent line of the
  // same name for that request.
  void setNextRequestHeader(const QString& name, const QString& value);

  int post(const QByteArray& body);
  int patch(const QByteArray& body);
  int deleteBytes(const QByteArray& body);
  int getBytes(const QByteArray& body);
  int get();
  int postMultipart();

  // Basic authentication is used when both are non-empty.
  void setBasicAuthentication(const QString& user, const QString& password);
  // Milliseconds; 0 keeps the transport's default.
  void setConnectTimeout(int milliseconds);
  // Milliseconds from the request's start to the reply's first byte, and to its end; 0 or
  // less: none.
  void setReplyDeadlines(int firstByte, int total);
  // The largest reply body taken; 0 or less: no limit.
  void setMaxReplyBytes(qint64 bytes);
  // Kept for callers; peers are verified, host name included, whatever it says.
  void setIgnoreSSLErrors(bool ignore);
  bool ignoreSSLErrors() const { return fIgnoreSSLErrors; }
  void setVerbose(bool verbose);
  // Where reply bodies go as they arrive instead of being kept; empty: kept in memory. The
  // sink answers false to end the transfer.
  using ReplySink = std::function<bool(const char* data, qint64 size)>;
  void setReplySink(ReplySink sink) { fReplySink = std::move(sink); }

 protected:
  // Stores kind and body, runs, and drops the one-request state afterwards.
  int runKind(VelmHttpRequestKind kind);
  int runKind(VelmHttpRequestKind kind, const QByteArray& body);

  int fConnectTimeout = 0;
  int fFirstByteDeadline = 0;
  int fTotalDeadline = 0;
  qint64 fMaxReplyBytes = 0;
  VelmHttpRequestKind fRequestKind = kVelmHttpRequestNone;
  QByteArray fRequestBody;
  QIODevice* fUploadDevice = nullptr;
  CFRef<CFMutableArrayRef> fParts;  // VelmHttpPart*, each retained by the array
  QString fBasicAuthUser;
  QString fBasicAuthPassword;
  qint64 fUploadSize = 0;
  bool fVerbose = false;
  bool fIgnoreSSLErrors = false;
  __VelmProgress* fProgress = nullptr;
  HeaderList fNextRequestHeaders;
  ReplySink fReplySink;
};
