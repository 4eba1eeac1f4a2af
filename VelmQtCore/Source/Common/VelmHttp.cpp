/*
 * Forwards each call of the public HTTP client to a libcurl-backed implementation, one per client
 * object. URL, headers, options and the last reply all live in that implementation. The only logic
 * of its own is form encoding: postUrlFormEncoded builds the body from a query and posts it with a
 * Content-Type that holds for that one request. startup and shutdown wrap libcurl's process-wide
 * initialisation and clean-up.
 */
#include "VelmHttp.h"

#include <QStringList>

#include <utility>

#include "VelmHttpImplCurl.h"

const QString kVelmHttpContentType = QStringLiteral("Content-Type");
const QString kVelmHttpContentLength = QStringLiteral("Content-Length");
const QString kVelmHttpContentRange = QStringLiteral("Content-Range");
const QString kVelmHttpAcceptType = QStringLiteral("Accept");
const QString kVelmHttpContentFormUrlEncoded = QStringLiteral("application/x-www-form-urlencoded");
const QString kVelmHttpContentApplicationJson = QStringLiteral("application/json; charset=UTF-8");
const QString kVelmHttpAuthorization = QStringLiteral("Authorization");
const QString kVelmHttpContentApplicationHttp = QStringLiteral("application/http");
const QString kVelmHttpContentTransferEncoding = QStringLiteral("Content-Transfer-Encoding");
const QString kVelmHttpContentTransferEncodingBinary = QStringLiteral("Binary");
const QString kVelmHttpContentID = QStringLiteral("Content-ID");
const QString kVelmHttpUserAgent = QStringLiteral("User-Agent");

// Read only in the constructor, so a change affects only clients constructed afterwards.
bool VelmHttp::sLog = false;

// The implementation is created here, and its verbosity is fixed from sLog at this moment.
VelmHttp::VelmHttp() : fImpl(CoreRef<VelmHttpImpl>::Adopt(new VelmHttpImplCurl)) { fImpl->setVerbose(sLog); }

VelmHttp::~VelmHttp() = default;

int VelmHttp::startup() { return VelmHttpImplCurl::startup(); }

void VelmHttp::shutdown() { VelmHttpImplCurl::shutdown(); }

void VelmHttp::setUrl(const QUrl& url) { fImpl->setUrl(url); }

QUrl VelmHttp::url() { return fImpl->url(); }

void VelmHttp::setHeader(const QString& name, const QString& value) { fImpl->setHeader(name, value); }

void VelmHttp::setNextRequestHeader(const QString& name, const QString& value) {
  fImpl->setNextRequestHeader(name, value);
}

void VelmHttp::setBasicAuthentication(const QString& user, const QString& password) {
  fImpl->setBasicAuthentication(user, password);
}

void VelmHttp::setConnectTimeout(int milliseconds) { fImpl->setConnectTimeout(milliseconds); }

void VelmHttp::setReplyDeadlines(int firstByte, int total) { fImpl->setReplyDeadlines(firstByte, total); }

void VelmHttp::setMaxReplyBytes(qint64 bytes) { fImpl->setMaxReplyBytes(bytes); }

void VelmHttp::setIgnoreSSLErrors(bool ignore) { fImpl->setIgnoreSSLErrors(ignore); }

void VelmHttp::setProgress(__VelmProgress* progress) { fImpl->setProgress(progress); }

void VelmHttp::addPart(VelmHttpPart* part) { fImpl->addPart(part); }

void VelmHttp::setReplySink(ReplySink sink) { fImpl->setReplySink(std::move(sink)); }

// Each request method returns the implementation's result unchanged. The outcome is then read
// through error(), httpResultCode() and failure().
int VelmHttp::post(const QByteArray& body) { return fImpl->post(body); }

int VelmHttp::patch(const QByteArray& body) { return fImpl->patch(body); }

int VelmHttp::deleteBytes(const QByteArray& body) { return fImpl->deleteBytes(body); }

int VelmHttp::get() { return fImpl->get(); }

int VelmHttp::getBytes(const QByteArray& body) { return fImpl->getBytes(body); }

int VelmHttp::put(QIODevice* device, qint64 size) { return fImpl->put(device, size); }

int VelmHttp::postMultipart() { return fImpl->postMultipart(); }

int VelmHttp::postUrlFormEncoded(const QUrlQuery& query) {
  // Every field percent-encoded, so '+', '&', '=' and '%' in values arrive as sent.
  QStringList fields;
  // FullyDecoded yields the raw text of each item, so percent sequences already stored in the
  // query are encoded exactly once.
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
    fields.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
  // Set for the next request only, so later requests on the same object do not inherit this
  // Content-Type.
  fImpl->setNextRequestHeader(kVelmHttpContentType, kVelmHttpContentFormUrlEncoded);
  // Fields are joined in query order, and an empty query posts an empty body.
  return fImpl->post(fields.join(QLatin1Char('&')).toUtf8());
}

int VelmHttp::httpResultCode() { return fImpl->httpResultCode(); }

int VelmHttp::error() { return fImpl->error(); }

QString VelmHttp::errorMsg() { return fImpl->errorMsg(); }

VelmHttpFailure VelmHttp::failure() { return fImpl->failure(); }

QByteArray VelmHttp::readAllBytes() { return fImpl->readAllBytes(); }

QString VelmHttp::readAllBytesAsString() { return fImpl->readAllBytesAsString(); }

QString VelmHttp::replyHeader(const QString& name) { return fImpl->replyHeader(name); }

bool VelmHttp::hasReplyHeader(const QString& name) { return fImpl->hasReplyHeader(name); }

QString VelmHttp::replyContentType() { return fImpl->replyContentType(); }

int VelmHttp::transferAmounts(size_t& total, size_t& received) { return fImpl->transferAmounts(total, received); }
