#include "VelmHttpImplCurl.h"

#include <QIODevice>
#include <openssl/crypto.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmHttp.h"
#include "VelmHttpBody.h"
#include "VelmHttpPart.h"
#include "VelmHttpRedact.h"
#include "VelmQtStringUtils.h"

namespace {

// OpenSSL is started as this library loads, before libcurl, Qt's TLS back end or anything
// else in the process starts it, and without its exit clean-up: run by exit(), that clean-up
// frees the locks a pool thread's OpenSSL thread-exit handler may still take (QThread::wait
// returns before the thread's thread-local destructors run). What OpenSSL keeps stays
// reachable from its static storage until the process ends. A failure here shows as
// libcurl's own when it starts OpenSSL.
[[maybe_unused]] const bool kOpenSslWithoutExitCleanUp = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// libcurl results that have a code of the system's own.
struct CurlErrorMapping {
  CURLcode curl;
  int code;
};
constexpr CurlErrorMapping kCurlErrorMap[] = {
    {CURLE_COULDNT_RESOLVE_HOST, 1105},  // host not found
    {CURLE_OPERATION_TIMEDOUT, 1081},    // connect or transfer timed out
    {CURLE_ABORTED_BY_CALLBACK, kVelmErrCancelled},
};

static_assert(VelmHttp::kErrReplyTooLarge == CURLE_FILESIZE_EXCEEDED);

int MapCurlResult(CURLcode result) {
  for (const CurlErrorMapping& m : kCurlErrorMap) {
    if (m.curl == result) return m.code;
  }
  return static_cast<int>(result);
}

// A reply body is reserved up front up to this size from the announced length.
constexpr curl_off_t kMaxReserve = curl_off_t(1) << 30;
// Receive buffer of the transfer: larger than libcurl's default (16 KiB), for fewer
// reads and callbacks on fast links.
constexpr long kReceiveBufferSize = 1024 * 1024;
// Body bytes kept in a verbose trace, per request.
constexpr qsizetype kMaxTraceDataBytes = 1024 * 1024;

const char kBeginTrace[] = "***************************** Begin Curl ***********************************";
const char kEndTrace[] = "***************************** End Curl ***********************************";

void LogText(const QString& text) {
  const auto string = CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(text));
  if (string) VelmLogNoArgs(string);
}

bool HasLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

QByteArray HeaderLine(const QString& name, const QString& value) {
  return QStringLiteral("%1: %2").arg(name, value).toUtf8();
}

curl_socket_t OpenSocketCloseOnExec(void*, curlsocktype, curl_sockaddr* address) {
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

}  // namespace

VelmHttpImplCurl::VelmHttpImplCurl() : fCurl(curl_easy_init()) {}

VelmHttpImplCurl::~VelmHttpImplCurl() {
  if (fCurl) curl_easy_cleanup(fCurl);
}

int VelmHttpImplCurl::startup() { return static_cast<int>(curl_global_init(CURL_GLOBAL_ALL)); }

void VelmHttpImplCurl::shutdown() { curl_global_cleanup(); }

void VelmHttpImplCurl::setUrl(const QUrl& url) { fUrl = url; }

QUrl VelmHttpImplCurl::url() { return fUrl; }

void VelmHttpImplCurl::setHeader(const QString& name, const QString& value) {
  if (name.isEmpty() || name.contains(QLatin1Char(':')) || HasLineBreak(name) || HasLineBreak(value)) {
    VELM_TRAIL(kVelmErrBadParameter);
    return;
  }
  for (auto& line : fHeaders) {
    if (line.first.compare(name, Qt::CaseInsensitive) == 0) {
      line.second = value;
      return;
    }
  }
  fHeaders.append({name, value});
}

int VelmHttpImplCurl::httpResultCode() { return static_cast<int>(fHttpStatus); }

QString VelmHttpImplCurl::errorMsg() { return QString(); }

int VelmHttpImplCurl::error() { return fError; }

QByteArray VelmHttpImplCurl::readAllBytes() { return fReplyBody; }

QString VelmHttpImplCurl::readAllBytesAsString() { return QString::fromUtf8(fReplyBody); }

QString VelmHttpImplCurl::replyHeader(const QString& name) {
  const auto it = fReplyHeaders.find(name);
  return it == fReplyHeaders.end() ? QString() : it->second;
}

bool VelmHttpImplCurl::hasReplyHeader(const QString& name) { return fReplyHeaders.count(name) != 0; }

QString VelmHttpImplCurl::replyContentType() { return fContentType; }

VelmHttpFailure VelmHttpImplCurl::failure() { return fFailure; }

void VelmHttpImplCurl::ClassifyFailure(CURLcode result, bool https) {
  using F = VelmHttpFailure;
  fFailure = F();
  if (fError == 0) return;
  F& failure = fFailure;
  // What libcurl said, when the failure is its own (not one of our bounds or a cancel).
  const QString detail = QString::fromUtf8(fErrorBuffer[0] ? fErrorBuffer : curl_easy_strerror(result)).trimmed();
  if (fOutOfMemory) {
    failure.cause = F::kOther;
    failure.detail = QStringLiteral("out of memory");
    return;
  }
  if (fFirstByteTimedOut) {
    failure.cause = F::kFirstByteTimeout;
    failure.boundMs = fFirstByteDeadline;
    return;
  }
  switch (fError) {
    case kVelmErrCancelled: failure.cause = F::kCancelled; return;
    case CURLE_FILESIZE_EXCEEDED: failure.cause = F::kTooLarge; return;
    default: break;
  }
  long osError = 0;
  curl_easy_getinfo(fCurl, CURLINFO_OS_ERRNO, &osError);
  failure.detail = detail;
  switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      failure.cause = F::kHostNotFound;
      break;
    case CURLE_COULDNT_CONNECT:
      if (osError == ENETUNREACH || osError == EHOSTUNREACH || osError == ENETDOWN || osError == EHOSTDOWN)
        failure.cause = F::kNoRoute;
      else if (osError == ECONNREFUSED)
        failure.cause = F::kRefused;
      else
        failure.cause = F::kOther;
      break;
    case CURLE_SEND_ERROR:
      failure.cause = F::kReset;
      break;
    case CURLE_RECV_ERROR:
      // With no error of the system's, libcurl refused what it read (the chunked encoding).
      failure.cause = osError == 0 ? F::kMalformed : F::kReset;
      break;
    case CURLE_WEIRD_SERVER_REPLY:   // a bad header: a NUL in it, a bad Content-Length
    case CURLE_UNSUPPORTED_PROTOCOL: // no status line (HTTP/0.9): only http and https are asked for
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      failure.cause = F::kMalformed;
      break;
    case CURLE_OUT_OF_MEMORY: {
      // libcurl refuses a header block past its bound this way (once the status line has come).
      long status = 0;
      curl_easy_getinfo(fCurl, CURLINFO_RESPONSE_CODE, &status);
      failure.cause = status > 0 ? F::kHeadersTooLarge : F::kOther;
      break;
    }
    case CURLE_PARTIAL_FILE: failure.cause = F::kCutOff; break;
    case CURLE_GOT_NOTHING: failure.cause = F::kClosed; break;
    case CURLE_PEER_FAILED_VERIFICATION: failure.cause = CertificateCause(); break;
    case CURLE_SSL_CACERT_BADFILE: failure.cause = F::kTrustUnreadable; break;
    case CURLE_SSL_CONNECT_ERROR: failure.cause = F::kHandshakeFailed; break;
    case CURLE_OPERATION_TIMEDOUT: {
      // Which bound passed: the connection bound covers the TCP connection and the TLS
      // handshake; the whole reply's bound covers everything.
      // The peer's port is known once the TCP connection is made; the connect time only once
      // the TLS handshake has ended too.
      curl_off_t connectTime = 0;
      curl_off_t handshaken = 0;
      long peerPort = 0;
      curl_easy_getinfo(fCurl, CURLINFO_CONNECT_TIME_T, &connectTime);
      curl_easy_getinfo(fCurl, CURLINFO_APPCONNECT_TIME_T, &handshaken);
      curl_easy_getinfo(fCurl, CURLINFO_PRIMARY_PORT, &peerPort);
      const bool connected = connectTime > 0 || peerPort > 0;
      const bool connectionMade = connected && (!https || handshaken > 0);
      const bool connectBoundFirst = fConnectTimeout > 0 && (fTotalDeadline <= 0 || fConnectTimeout <= fTotalDeadline);
      failure.detail.clear();
      if (!connectionMade && connectBoundFirst) {
        failure.cause = connected ? F::kHandshakeTimeout : F::kConnectTimeout;
        failure.boundMs = fConnectTimeout;
      } else if (fTotalDeadline > 0) {
        failure.cause = F::kTotalTimeout;
        failure.boundMs = fTotalDeadline;
      } else {
        failure.cause = F::kOther;  // libcurl's own bound
        failure.detail = detail;
      }
      break;
    }
    default: failure.cause = F::kOther; break;
  }
  if (failure.cause == F::kOther) failure.code = static_cast<int>(result);
}

VelmHttpFailure::Cause VelmHttpImplCurl::CertificateCause() {
  using F = VelmHttpFailure;
  // OpenSSL's verify result (X509_V_ERR_*). libcurl checks the host name itself once the
  // chain is verified, and leaves 0 or X509_V_ERR_UNSPECIFIED when only that fails.
  long verify = 0;
  curl_easy_getinfo(fCurl, CURLINFO_SSL_VERIFYRESULT, &verify);
  constexpr long kUnspecified = 1, kNotYetValid = 9, kExpired = 10, kHostNameMismatch = 62;
  switch (verify) {
    case 0:
    case kUnspecified:
    case kHostNameMismatch: return F::kNameMismatch;
    case kNotYetValid: return F::kNotYetValid;
    case kExpired: return F::kExpired;
    default: return F::kUntrusted;
  }
}

int VelmHttpImplCurl::transferAmounts(size_t& total, size_t& received) {
  total = static_cast<size_t>(std::max<int64_t>(0, fExpectedBytes.load(std::memory_order_relaxed)));
  received = static_cast<size_t>(std::max<int64_t>(0, fReceivedBytes.load(std::memory_order_relaxed)));
  return 0;
}

bool VelmHttpImplCurl::Configure(const QByteArray& encodedUrl, curl_slist*& headerList, curl_mime*& mime) {
  CURL* h = fCurl;
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  fErrorBuffer[0] = 0;
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, fErrorBuffer);

  // The progress callback also watches the first-byte deadline.
  if (fProgress || fFirstByteDeadline > 0) {
    fExpectedBytes = 0;
    fReceivedBytes = 0;
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &VelmHttpImplCurl::ProgressCallback);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  } else {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
  }

  if (fVerbose) {
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &VelmHttpImplCurl::TraceCallback);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
  }

  // Peers are verified, host name included (libcurl's defaults, never turned off).
  // Trust comes from the system store unless CURL_CA_BUNDLE names a bundle.
  if (const char* bundle = std::getenv("CURL_CA_BUNDLE"); bundle && *bundle)
    curl_easy_setopt(h, CURLOPT_CAINFO, bundle);
  // Only http and https, for the first request and after any redirect.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");

  // Close-on-exec from the start: no program this process starts holds a connection.
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &OpenSocketCloseOnExec);
  curl_easy_setopt(h, CURLOPT_URL, encodedUrl.constData());
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &VelmHttpImplCurl::HeaderCallback);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &VelmHttpImplCurl::WriteCallback);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  // Refuses an announced length over the limit; the write callback counts the rest.
  if (fMaxReplyBytes > 0) curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(fMaxReplyBytes));

  if (!fBasicAuthUser.isEmpty() && !fBasicAuthPassword.isEmpty()) {
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(h, CURLOPT_USERNAME, fBasicAuthUser.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, fBasicAuthPassword.toUtf8().constData());
  }

  // Header lines of this request only: the caller's one-request lines and what the
  // request kind adds. They replace persistent lines of the same name.
  HeaderList requestHeaders = fNextRequestHeaders;

  switch (fRequestKind) {
    case kVelmHttpRequestPost:
    case kVelmHttpRequestPatch:
    case kVelmHttpRequestDelete:
    case kVelmHttpRequestGetWithBody:
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(fRequestBody.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, fRequestBody.constData());
      if (fRequestKind == kVelmHttpRequestPatch) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PATCH");
      if (fRequestKind == kVelmHttpRequestDelete) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
      if (fRequestKind == kVelmHttpRequestGetWithBody) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
      break;
    case kVelmHttpRequestPut:
      if (!fUploadDevice || fUploadSize < 0) {
        fError = VELM_TRAIL(kVelmErrBadParameter);
        return false;
      }
      requestHeaders.append({QStringLiteral("Content-Length"), QString::number(fUploadSize)});
      curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(fUploadSize));
      curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(h, CURLOPT_READDATA, this);
      curl_easy_setopt(h, CURLOPT_READFUNCTION, &VelmHttpImplCurl::ReadCallback);
      break;
    case kVelmHttpRequestMultipart: {
      mime = curl_mime_init(h);
      const CFIndex count = fParts ? CFArrayGetCount(fParts) : 0;
      for (CFIndex i = 0; i < count; ++i) {
        const auto* part = static_cast<const VelmHttpPart*>(CFArrayGetValueAtIndex(fParts, i));
        curl_mimepart* field = curl_mime_addpart(mime);
        const QByteArray body = part->body().toUtf8();
        curl_mime_name(field, QStringLiteral("FakeName %1").arg(i).toUtf8().constData());
        curl_mime_data(field, body.constData(), static_cast<size_t>(body.size()));
        curl_slist* partHeaders = nullptr;
        for (auto it = part->headers().cbegin(); it != part->headers().cend(); ++it)
          partHeaders = curl_slist_append(partHeaders, HeaderLine(it.key(), it.value()).constData());
        curl_mime_headers(field, partHeaders, 1);  // the part owns the list
      }
      curl_easy_setopt(h, CURLOPT_MIMEPOST, mime);
      requestHeaders.append({QStringLiteral("Content-Type"), QStringLiteral("multipart/mixed")});
      break;
    }
    default:
      break;  // plain GET
  }

  if (fConnectTimeout > 0) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(fConnectTimeout));
  if (fTotalDeadline > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(fTotalDeadline));

  auto overridden = [&requestHeaders](const QString& name) {
    return std::any_of(requestHeaders.cbegin(), requestHeaders.cend(),
                       [&name](const auto& line) { return line.first.compare(name, Qt::CaseInsensitive) == 0; });
  };
  for (const auto& line : fHeaders) {
    if (!overridden(line.first)) headerList = curl_slist_append(headerList, HeaderLine(line.first, line.second).constData());
  }
  for (const auto& line : requestHeaders) {
    if (HasLineBreak(line.first) || HasLineBreak(line.second)) continue;
    headerList = curl_slist_append(headerList, HeaderLine(line.first, line.second).constData());
  }
  if (headerList) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList);
  return true;
}

int VelmHttpImplCurl::run() {
  const QByteArray encodedUrl = fUrl.toEncoded(QUrl::FullyEncoded);
  fHttpStatus = 0;
  fReplyBody.clear();
  fReplyHeaders.clear();
  fContentType.clear();
  fError = 0;
  fFailure = VelmHttpFailure();
  fUploaded = 0;
  fUploadFailed = false;
  fOutOfMemory = false;
  fReplyTooLarge = false;
  fSunkBytes = 0;
  fReplyStarted = false;
  fFirstByteTimedOut = false;
  fStarted.start();
  fTrace.clear();
  fTraceDataBytes = 0;

  if (!fCurl) {
    fError = VELM_TRAIL(kVelmErrOutOfMemory);
    return 0;
  }
  curl_easy_reset(fCurl);

  curl_slist* headerList = nullptr;
  curl_mime* mime = nullptr;
  if (Configure(encodedUrl, headerList, mime)) {
    const CURLcode result = curl_easy_perform(fCurl);
    if (fOutOfMemory) {
      fError = kVelmErrOutOfMemory;
    } else if (fFirstByteTimedOut) {
      fError = MapCurlResult(CURLE_OPERATION_TIMEDOUT);
    } else if (fReplyTooLarge || result == CURLE_FILESIZE_EXCEEDED) {
      fError = CURLE_FILESIZE_EXCEEDED;
      fReplyBody = QByteArray();  // what arrived goes at once
    } else if (fUploadFailed) {
      fError = CURLE_READ_ERROR;
    } else {
      fError = MapCurlResult(result);
    }
    ClassifyFailure(result, encodedUrl.startsWith("https:"));
    if (result == CURLE_OK) {
      curl_easy_getinfo(fCurl, CURLINFO_RESPONSE_CODE, &fHttpStatus);
      const char* contentType = nullptr;
      if (curl_easy_getinfo(fCurl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
        fContentType = QString::fromUtf8(contentType);
    }
  }
  // The options point into these; drop them now so nothing of this request remains.
  curl_easy_setopt(fCurl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(fCurl, CURLOPT_MIMEPOST, nullptr);
  curl_slist_free_all(headerList);
  curl_mime_free(mime);

  if (!fTrace.isEmpty()) LogTrace();
  return 0;
}

size_t VelmHttpImplCurl::HeaderCallback(char* data, size_t size, size_t count, void* self) {
  auto* impl = static_cast<VelmHttpImplCurl*>(self);
  impl->fReplyStarted = true;
  const size_t length = size * count;
  size_t end = length;
  while (end > 0 && (data[end - 1] == '\n' || data[end - 1] == '\r')) --end;
  if (end == 0) return length;  // the empty line that ends a header block
  try {
    const QString line = QString::fromUtf8(data, static_cast<qsizetype>(end));
    // "Name: value": the name is a token (no blanks); the status line is not stored.
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon <= 0) return length;
    const QString name = line.left(colon);
    if (name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('\t'))) return length;
    impl->fReplyHeaders[name] = line.mid(colon + 1).trimmed();
  } catch (const std::bad_alloc&) {
    impl->fOutOfMemory = true;
    return 0;  // ends the transfer
  }
  return length;
}

size_t VelmHttpImplCurl::WriteCallback(char* data, size_t size, size_t count, void* self) {
  auto* impl = static_cast<VelmHttpImplCurl*>(self);
  const size_t length = size * count;
  const qint64 taken = impl->fReplySink ? impl->fSunkBytes : impl->fReplyBody.size();
  if (impl->fMaxReplyBytes > 0 && length > static_cast<size_t>(impl->fMaxReplyBytes - taken)) {
    impl->fReplyTooLarge = true;
    return 0;  // ends the transfer
  }
  if (impl->fReplySink) {
    // Nothing is kept: the sink writes it on. A refusal ends the transfer (23).
    static_assert(VelmHttp::kErrSinkFailed == CURLE_WRITE_ERROR);
    if (!impl->fReplySink(data, static_cast<qint64>(length))) return 0;
    impl->fSunkBytes += static_cast<qint64>(length);
    return length;
  }
  try {
    if (impl->fReplyBody.isEmpty()) {
      // The announced length comes from the peer: the reservation is capped by the body
      // limits, and a body that turns out longer grows as it arrives.
      curl_off_t announced = -1;
      if (curl_easy_getinfo(impl->fCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
          announced > 0) {
        curl_off_t reserve = std::min(announced, kMaxReserve);
        if (impl->fMaxReplyBytes > 0) reserve = std::min(reserve, static_cast<curl_off_t>(impl->fMaxReplyBytes));
        if (reserve > impl->fReplyBody.capacity())
          impl->fReplyBody = VelmHttpBody::Reserve(static_cast<qsizetype>(reserve));
      }
    }
    impl->fReplyBody.append(data, static_cast<qsizetype>(length));
  } catch (const std::bad_alloc&) {
    impl->fOutOfMemory = true;
    return 0;  // ends the transfer
  }
  return length;
}

size_t VelmHttpImplCurl::ReadCallback(char* buffer, size_t size, size_t count, void* self) {
  auto* impl = static_cast<VelmHttpImplCurl*>(self);
  const quint64 total = static_cast<quint64>(impl->fUploadSize);
  const quint64 left = total > impl->fUploaded ? total - impl->fUploaded : 0;
  const qint64 wanted = static_cast<qint64>(std::min<quint64>(left, size * count));
  if (wanted == 0) return 0;
  const qint64 got = impl->fUploadDevice ? impl->fUploadDevice->read(buffer, wanted) : -1;
  if (got <= 0) {
    // A read error, or the device ended before the announced size.
    impl->fUploadFailed = true;
    return CURL_READFUNC_ABORT;
  }
  impl->fUploaded += static_cast<quint64>(got);
  return static_cast<size_t>(got);
}

int VelmHttpImplCurl::ProgressCallback(void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
                                       curl_off_t) {
  auto* impl = static_cast<VelmHttpImplCurl*>(self);
  if (!impl) return 0;
  if (impl->fFirstByteDeadline > 0 && !impl->fReplyStarted && impl->fStarted.elapsed() >= impl->fFirstByteDeadline) {
    impl->fFirstByteTimedOut = true;
    return 1;  // ends the transfer
  }
  if (!impl->fProgress) return 0;
  // An error answer's body (an error page) is not the download: none of it is expected, so
  // that no share of it shows as done; what arrives still counts, the transfer being alive.
  // Its status is known once its status line has come, before any of its body.
  long status = 0;
  const bool success = curl_easy_getinfo(impl->fCurl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                       status >= 200 && status < 300;
  impl->fExpectedBytes.store(success ? downloadTotal : 0, std::memory_order_relaxed);
  impl->fReceivedBytes.store(downloaded, std::memory_order_relaxed);
  return VelmProgressGetCancel(impl->fProgress) ? 1 : 0;
}

int VelmHttpImplCurl::TraceCallback(CURL*, curl_infotype type, char* data, size_t size, void* self) {
  auto* impl = static_cast<VelmHttpImplCurl*>(self);
  switch (type) {
    case CURLINFO_TEXT: impl->AppendTrace(TraceKind::kText, data, size); break;
    case CURLINFO_HEADER_IN: impl->AppendTrace(TraceKind::kHeaderIn, data, size); break;
    case CURLINFO_HEADER_OUT: impl->AppendTrace(TraceKind::kHeaderOut, data, size); break;
    case CURLINFO_DATA_IN: impl->AppendTrace(TraceKind::kDataIn, data, size); break;
    case CURLINFO_DATA_OUT: impl->AppendTrace(TraceKind::kDataOut, data, size); break;
    default: break;  // TLS records: encrypted bytes, nothing to read in them
  }
  return 0;
}

void VelmHttpImplCurl::AppendTrace(TraceKind kind, const char* data, size_t size) {
  qsizetype length = static_cast<qsizetype>(size);
  if (kind == TraceKind::kDataIn || kind == TraceKind::kDataOut) {
    length = std::min(length, kMaxTraceDataBytes - fTraceDataBytes);
    fTraceDataBytes += length;
    if (length <= 0) return;
  }
  // Consecutive pieces of one kind are joined, so a secret split across pieces is still
  // found when the trace is redacted.
  if (!fTrace.isEmpty() && fTrace.last().first == kind)
    fTrace.last().second.append(data, length);
  else
    fTrace.append({kind, QByteArray(data, length)});
}

void VelmHttpImplCurl::LogTrace() {
  QString text;
  for (const auto& [kind, bytes] : fTrace) {
    const QString piece = QString::fromUtf8(bytes);
    switch (kind) {
      case TraceKind::kHeaderIn:
      case TraceKind::kHeaderOut: text += VelmHttpRedactHeaderLines(piece); break;
      case TraceKind::kDataIn:
      case TraceKind::kDataOut: text += VelmHttpRedactBody(piece); break;
      case TraceKind::kText: text += piece; break;
    }
  }
  fTrace.clear();
  LogText(QString::fromLatin1(kBeginTrace));
  LogText(text);
  LogText(QString::fromLatin1(kEndTrace));
}
