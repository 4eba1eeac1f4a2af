/*
 * Implements the HttpTestServer harness on top of TestServerProcess: Launch runs the Python script
 * in "serve" mode (plus "--cert"/"--key" for TLS), takes the port and scheme from the child's
 * ready line, and every later call is one JSON command line whose answer's "ok" decides the
 * result. ReplyToJson turns an HttpReply into the object the script reads, base64-encoding body
 * and raw bytes so any byte survives JSON text. Recorded requests are looked up by header name
 * without case. MakeCertificates is separate: it runs the script once in "make-certs" mode and
 * parses the first line it prints.
 */
#include "TestHttpServer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "ChildProcess.h"

namespace VelmTest {

namespace {

// ASCII comparison without case; a length mismatch returns before any character is compared, and
// the unsigned char cast keeps std::tolower defined for bytes above 127.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The size is passed explicitly because a string_view need not end in a NUL.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string S(const QString& text) { return text.toStdString(); }

QJsonObject ParseObject(const std::string& line) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

// Only one body source is sent, in the order bodyFile, then bodySize, then body: a reply with
// bodySize 10 and body "x" sends body_size 10 and drops "x". Delay and trickle keys are left out
// unless positive, so the script's own defaults apply.
QJsonObject ReplyToJson(const HttpReply& reply) {
  QJsonObject json;
  switch (reply.action) {
    case HttpReply::Action::kReply: json["action"] = "reply"; break;
    case HttpReply::Action::kClose: json["action"] = "close"; break;
    case HttpReply::Action::kHang: json["action"] = "hang"; break;
    case HttpReply::Action::kRaw: json["action"] = "raw"; break;
  }
  json["status"] = reply.status;
  if (!reply.reason.empty()) json["reason"] = Q(reply.reason);
  QJsonArray headers;
  for (const HttpHeader& h : reply.headers) headers.append(QJsonArray{Q(h.name), Q(h.value)});
  json["headers"] = headers;
  if (!reply.bodyFile.empty()) {
    json["body_file"] = Q(reply.bodyFile);
  } else if (reply.bodySize >= 0) {
    // JSON numbers are doubles, so sizes are exact only up to 2^53 bytes.
    json["body_size"] = static_cast<double>(reply.bodySize);
    if (!reply.bodyPattern.empty()) json["body_pattern"] = Q(reply.bodyPattern);
  } else {
    json["body_base64"] = QString::fromLatin1(QByteArray::fromStdString(reply.body).toBase64());
  }
  json["content_length"] = reply.contentLength;
  if (reply.delaySeconds > 0) json["delay"] = reply.delaySeconds;
  if (reply.trickleBytes > 0) {
    json["trickle_bytes"] = static_cast<double>(reply.trickleBytes);
    json["trickle_interval"] = reply.trickleIntervalSeconds;
  }
  if (reply.action == HttpReply::Action::kRaw)
    json["raw_base64"] = QString::fromLatin1(QByteArray::fromStdString(reply.raw).toBase64());
  return json;
}

// Runs a program with an argument list and collects its standard output.
bool RunAndCapture(const std::vector<std::string>& args, std::string& output) {
  // The pipe is close-on-exec so its ends leak into no other child; the dup2 that makes the write
  // end the child's stdout yields a descriptor without that flag.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = SpawnChild(args, nullptr, -1, fds[1]);
  // The parent's copy of the write end must be closed at once, or read below would never see end
  // of file and the loop would block after the child exits.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return false;
  }
  char buffer[4096];
  ssize_t n;
  // Reads until end of file or a real error, retrying reads interrupted by signals.
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) output.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Output already read stays in output even when the child fails; success needs a normal exit
  // with status 0.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Returns the first matching line only; later duplicates are visible through HeaderCount.
std::string HttpRecordedRequest::Header(std::string_view name) const {
  for (const HttpHeader& h : headers) {
    if (EqualNoCase(h.name, name)) return h.value;
  }
  return {};
}

bool HttpRecordedRequest::HasHeader(std::string_view name) const { return HeaderCount(name) > 0; }

int HttpRecordedRequest::HeaderCount(std::string_view name) const {
  int count = 0;
  for (const HttpHeader& h : headers) count += EqualNoCase(h.name, name) ? 1 : 0;
  return count;
}

HttpTestServer::~HttpTestServer() { Stop(); }

std::string HttpTestServer::PythonPath() { return VELM_TEST_HTTP_SERVER_PYTHON; }

std::string HttpTestServer::ScriptPath() { return VELM_TEST_HTTP_SERVER_SCRIPT; }

bool HttpTestServer::Start() { return Launch({}); }

bool HttpTestServer::StartTls(const std::string& certFile, const std::string& keyFile) {
  return Launch({"--cert", certFile, "--key", keyFile});
}

bool HttpTestServer::Launch(const std::vector<std::string>& extraArgs) {
  // Stopping first makes a second Start replace the running child instead of leaking it.
  Stop();
  std::vector<std::string> args = {PythonPath(), ScriptPath(), "serve"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  QJsonObject ready;
  if (!fProcess.Start(args, 30, &ready)) return false;
  fPort = ready["port"].toInt();
  fScheme = S(ready["scheme"].toString());
  // A missing "port" reads as 0 through toInt, so a ready line without it fails here and the child
  // is ended.
  if (!ready["ready"].toBool() || fPort <= 0) {
    Stop();
    return false;
  }
  return true;
}

void HttpTestServer::Stop() {
  fProcess.Stop();
  fPort = 0;
}

// After Stop fPort is 0, so the URL ends up with port 0.
std::string HttpTestServer::Url(std::string_view path) const {
  return fScheme + "://127.0.0.1:" + std::to_string(fPort) + std::string(path);
}

// False both when the channel fails and when the answer lacks "ok": true; answer is filled
// whenever a line came back, even a failing one.
bool HttpTestServer::Command(const QJsonObject& command, QJsonObject* answer, double timeoutSeconds) {
  QJsonObject reply;
  if (!fProcess.Exchange(command, &reply, timeoutSeconds)) return false;
  if (answer != nullptr) *answer = reply;
  return reply["ok"].toBool();
}

bool HttpTestServer::SetRoute(std::string_view method, std::string_view path, const HttpReply& reply) {
  QJsonObject command{{"cmd", "route"}, {"method", Q(method)}, {"path", Q(path)}, {"reply", ReplyToJson(reply)}};
  // "times" is sent only when positive; otherwise the route is the plain one that replaces an
  // earlier route.
  if (reply.times > 0) command["times"] = reply.times;
  return Command(command);
}

bool HttpTestServer::ClearRoutes() { return Command(QJsonObject{{"cmd", "clear_routes"}}); }

bool HttpTestServer::ClearRequests() { return Command(QJsonObject{{"cmd", "clear_requests"}}); }

bool HttpTestServer::WaitForRequests(size_t count, double timeoutSeconds) {
  const QJsonObject command{{"cmd", "wait_requests"}, {"count", static_cast<double>(count)},
                            {"timeout", timeoutSeconds}};
  // The child itself waits up to timeoutSeconds; the 30 extra seconds give it room to answer
  // before ReadLine stops waiting.
  return Command(command, nullptr, timeoutSeconds + 30);
}

std::vector<HttpRecordedRequest> HttpTestServer::Requests() {
  QJsonObject answer;
  // "ok" is not checked here, and a channel failure returns an empty list, which looks the same as
  // no requests.
  if (!fProcess.Exchange(QJsonObject{{"cmd", "requests"}}, &answer, 30)) return {};
  return TestServerProcess::RecordedRequests(answer);
}

TestCertificates HttpTestServer::MakeCertificates(const std::string& dir) {
  TestCertificates certs;
  std::string output;
  // A failed run returns certs with ok false and every path empty.
  if (!RunAndCapture({PythonPath(), ScriptPath(), "make-certs", dir}, output)) return certs;
  // Without a newline find returns npos and substr takes the whole output; keys missing from the
  // line become empty paths.
  const QJsonObject paths = ParseObject(output.substr(0, output.find('\n')));
  certs.ok = paths["ok"].toBool();
  certs.caFile = S(paths["ca"].toString());
  certs.serverCert = S(paths["server_cert"].toString());
  certs.serverKey = S(paths["server_key"].toString());
  certs.otherHostCert = S(paths["other_cert"].toString());
  certs.otherHostKey = S(paths["other_key"].toString());
  certs.selfSignedCert = S(paths["selfsigned_cert"].toString());
  certs.selfSignedKey = S(paths["selfsigned_key"].toString());
  certs.expiredCert = S(paths["expired_cert"].toString());
  certs.expiredKey = S(paths["expired_key"].toString());
  certs.futureCert = S(paths["future_cert"].toString());
  certs.futureKey = S(paths["future_key"].toString());
  return certs;
}

}  // namespace VelmTest
