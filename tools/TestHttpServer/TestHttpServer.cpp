#include "TestHttpServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace VelmTest {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string S(const QString& text) { return text.toStdString(); }

std::string Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

QJsonObject ParseObject(const std::string& line) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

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
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) output.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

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
  Stop();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;

  std::vector<std::string> args = {PythonPath(), ScriptPath(), "serve"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
  const int rc = posix_spawn(&fPid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pair[1]);
  if (rc != 0) {
    close(pair[0]);
    fPid = -1;
    return false;
  }
  fControl = pair[0];
  fPending.clear();

  std::string line;
  if (!ReadLine(line, 30)) {
    Stop();
    return false;
  }
  const QJsonObject ready = ParseObject(line);
  fPort = ready["port"].toInt();
  fScheme = S(ready["scheme"].toString());
  if (!ready["ready"].toBool() || fPort <= 0) {
    Stop();
    return false;
  }
  return true;
}

void HttpTestServer::Stop() {
  if (fPid <= 0) return;
  std::string answer;
  SendCommand(R"({"cmd":"quit"})", answer, 5);
  close(fControl);
  fControl = -1;
  int status = 0;
  for (int i = 0; i < 500; ++i) {
    const pid_t done = waitpid(fPid, &status, WNOHANG);
    if (done == fPid || (done < 0 && errno != EINTR)) {
      fPid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fPid > 0) {
    kill(fPid, SIGKILL);
    waitpid(fPid, &status, 0);
    fPid = -1;
  }
  fPort = 0;
}

std::string HttpTestServer::Url(std::string_view path) const {
  return fScheme + "://127.0.0.1:" + std::to_string(fPort) + std::string(path);
}

bool HttpTestServer::ReadLine(std::string& line, double timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int64_t>(timeoutSeconds * 1000));
  for (;;) {
    const size_t end = fPending.find('\n');
    if (end != std::string::npos) {
      line = fPending.substr(0, end);
      fPending.erase(0, end + 1);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fControl, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(fControl, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    fPending.append(buffer, static_cast<size_t>(n));
  }
}

bool HttpTestServer::SendCommand(const std::string& jsonLine, std::string& answerLine, double timeoutSeconds) {
  if (fControl < 0) return false;
  const std::string data = jsonLine + "\n";
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fControl, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return ReadLine(answerLine, timeoutSeconds);
}

bool HttpTestServer::SetRoute(std::string_view method, std::string_view path, const HttpReply& reply) {
  QJsonObject command{{"cmd", "route"}, {"method", Q(method)}, {"path", Q(path)}, {"reply", ReplyToJson(reply)}};
  if (reply.times > 0) command["times"] = reply.times;
  std::string answer;
  return SendCommand(Compact(command), answer) && ParseObject(answer)["ok"].toBool();
}

bool HttpTestServer::ClearRoutes() {
  std::string answer;
  return SendCommand(R"({"cmd":"clear_routes"})", answer) && ParseObject(answer)["ok"].toBool();
}

bool HttpTestServer::ClearRequests() {
  std::string answer;
  return SendCommand(R"({"cmd":"clear_requests"})", answer) && ParseObject(answer)["ok"].toBool();
}

bool HttpTestServer::WaitForRequests(size_t count, double timeoutSeconds) {
  const QJsonObject command{{"cmd", "wait_requests"}, {"count", static_cast<double>(count)},
                            {"timeout", timeoutSeconds}};
  std::string answer;
  return SendCommand(Compact(command), answer, timeoutSeconds + 30) && ParseObject(answer)["ok"].toBool();
}

std::vector<HttpRecordedRequest> HttpTestServer::Requests() {
  std::vector<HttpRecordedRequest> result;
  std::string answer;
  if (!SendCommand(R"({"cmd":"requests"})", answer)) return result;
  const QJsonArray requests = ParseObject(answer)["requests"].toArray();
  for (const QJsonValue& value : requests) {
    const QJsonObject r = value.toObject();
    HttpRecordedRequest request;
    request.method = S(r["method"].toString());
    request.target = S(r["target"].toString());
    request.path = S(r["path"].toString());
    request.query = S(r["query"].toString());
    request.version = S(r["version"].toString());
    for (const QJsonValue& h : r["headers"].toArray()) {
      const QJsonArray pair = h.toArray();
      request.headers.push_back({S(pair[0].toString()), S(pair[1].toString())});
    }
    request.body = QByteArray::fromBase64(r["body_base64"].toString().toLatin1()).toStdString();
    request.tls = r["tls"].toBool();
    request.connection = r["connection"].toInt();
    result.push_back(std::move(request));
  }
  return result;
}

TestCertificates HttpTestServer::MakeCertificates(const std::string& dir) {
  TestCertificates certs;
  std::string output;
  if (!RunAndCapture({PythonPath(), ScriptPath(), "make-certs", dir}, output)) return certs;
  const QJsonObject paths = ParseObject(output.substr(0, output.find('\n')));
  certs.ok = paths["ok"].toBool();
  certs.caFile = S(paths["ca"].toString());
  certs.serverCert = S(paths["server_cert"].toString());
  certs.serverKey = S(paths["server_key"].toString());
  certs.otherHostCert = S(paths["other_cert"].toString());
  certs.otherHostKey = S(paths["other_key"].toString());
  certs.selfSignedCert = S(paths["selfsigned_cert"].toString());
  certs.selfSignedKey = S(paths["selfsigned_key"].toString());
  return certs;
}

}  // namespace VelmTest
