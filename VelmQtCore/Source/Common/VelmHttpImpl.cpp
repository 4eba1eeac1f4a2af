/*
 * Keeps what the caller set for one HTTP client object and runs requests through the transport's
 * run(). Each request method stores its kind, plus a body or upload device, and goes through
 * runKind(), which calls run() and then drops that request's one-request state. Timeouts and size
 * bounds are clamped so that 0 means none. The progress object is held by one reference.
 */
#include "VelmHttpImpl.h"

#include "VelmCore/VelmErrorStatus.h"
#include "VelmHttpPart.h"

VelmHttpImpl::VelmHttpImpl()
    : fParts(CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks))) {}

// Drops the one reference this object holds on its progress object.
VelmHttpImpl::~VelmHttpImpl() { setProgress(nullptr); }

QString VelmHttpImpl::replyContentType() { return QString(); }

// The base leaves both amounts untouched.
int VelmHttpImpl::transferAmounts(size_t&, size_t&) { return kVelmErrNotSupported; }

VelmHttpFailure VelmHttpImpl::failure() { return VelmHttpFailure(); }

int VelmHttpImpl::put(QIODevice* device, qint64 size) {
  fUploadDevice = device;
  fUploadSize = size;
  return runKind(kVelmHttpRequestPut);
}

void VelmHttpImpl::setProgress(__VelmProgress* progress) {
  // Retaining before releasing keeps a progress object that is set twice from losing its last
  // reference in between.
  if (progress) VelmProgressRetain(progress);
  if (fProgress) VelmProgressRelease(fProgress);
  fProgress = progress;
}

void VelmHttpImpl::addPart(VelmHttpPart* part) {
  if (part && fParts) CFArrayAppendValue(fParts, part);
}

void VelmHttpImpl::setNextRequestHeader(const QString& name, const QString& value) {
  // Names match case-insensitively, so "accept" after "Accept" updates the one line and keeps the
  // first spelling.
  for (auto& line : fNextRequestHeaders) {
    if (line.first.compare(name, Qt::CaseInsensitive) == 0) {
      line.second = value;
      return;
    }
  }
  fNextRequestHeaders.append({name, value});
}

int VelmHttpImpl::post(const QByteArray& body) { return runKind(kVelmHttpRequestPost, body); }

int VelmHttpImpl::patch(const QByteArray& body) { return runKind(kVelmHttpRequestPatch, body); }

int VelmHttpImpl::deleteBytes(const QByteArray& body) { return runKind(kVelmHttpRequestDelete, body); }

int VelmHttpImpl::getBytes(const QByteArray& body) { return runKind(kVelmHttpRequestGetWithBody, body); }

int VelmHttpImpl::get() { return runKind(kVelmHttpRequestGet); }

int VelmHttpImpl::postMultipart() { return runKind(kVelmHttpRequestMultipart); }

void VelmHttpImpl::setBasicAuthentication(const QString& user, const QString& password) {
  fBasicAuthUser = user;
  fBasicAuthPassword = password;
}

void VelmHttpImpl::setConnectTimeout(int milliseconds) { fConnectTimeout = milliseconds; }

void VelmHttpImpl::setReplyDeadlines(int firstByte, int total) {
  // A negative value becomes 0, meaning no deadline: (-5, 3000) stores 0 and 3000.
  fFirstByteDeadline = firstByte > 0 ? firstByte : 0;
  fTotalDeadline = total > 0 ? total : 0;
}

void VelmHttpImpl::setMaxReplyBytes(qint64 bytes) { fMaxReplyBytes = bytes > 0 ? bytes : 0; }

void VelmHttpImpl::setIgnoreSSLErrors(bool ignore) { fIgnoreSSLErrors = ignore; }

void VelmHttpImpl::setVerbose(bool verbose) { fVerbose = verbose; }

int VelmHttpImpl::runKind(VelmHttpRequestKind kind, const QByteArray& body) {
  // The body stays stored after the run; the cleanup below does not clear it.
  fRequestBody = body;
  return runKind(kind);
}

int VelmHttpImpl::runKind(VelmHttpRequestKind kind) {
  fRequestKind = kind;
  const int result = run();
  // What belonged to this request does not carry over to the next one.
  fNextRequestHeaders.clear();
  // Parts are dropped only after a multipart request, so parts added before a get() still go with
  // the next postMultipart().
  if (kind == kVelmHttpRequestMultipart && fParts) CFArrayRemoveAllValues(fParts);
  if (kind == kVelmHttpRequestPut) fUploadDevice = nullptr;
  return result;
}
