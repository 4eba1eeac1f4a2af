#include "MockCloudServer.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace VelmTest {

namespace {

QJsonObject ParseObject(const std::string& text) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

QJsonObject ParseObject(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

std::string S(const QJsonValue& value) { return value.toString().toStdString(); }

}  // namespace

MockCloudServer::~MockCloudServer() { Stop(); }

std::string MockCloudServer::ScriptPath() { return VELM_MOCK_CLOUD_SCRIPT; }

std::string MockCloudServer::Origin() const { return "https://127.0.0.1:" + std::to_string(fPort); }

bool MockCloudServer::Start(const std::string& stateDir, const std::string& catalogueFile,
                            const std::string& accountsFile) {
  Stop();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;

  std::vector<std::string> args = {HttpTestServer::PythonPath(), ScriptPath(), "--control", "--state", stateDir};
  if (!catalogueFile.empty()) args.insert(args.end(), {"--catalogue", catalogueFile});
  if (!accountsFile.empty()) args.insert(args.end(), {"--accounts", accountsFile});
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
  // Making the CA and the generated files takes a moment under load.
  if (!ReadLine(line, 60)) {
    Stop();
    return false;
  }
  const QJsonObject ready = ParseObject(line);
  fPort = ready["port"].toInt();
  fBaseUrl = S(ready["base_url"]);
  fCaFile = S(ready["ca"]);
  if (!ready["ready"].toBool() || fPort <= 0) {
    Stop();
    return false;
  }
  return true;
}

void MockCloudServer::Stop() {
  if (fPid <= 0) return;
  Command(QJsonObject{{"cmd", "quit"}}, nullptr, 5);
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

bool MockCloudServer::ReadLine(std::string& line, double timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int64_t>(timeoutSeconds * 1000));
  for (;;) {
    const size_t end = fPending.find('\n');
    if (end != std::string::npos) {
      line = fPending.substr(0, end);
      fPending.erase(0, end + 1);
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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

bool MockCloudServer::Command(const QJsonObject& command, QJsonObject* answer, double timeoutSeconds) {
  if (fControl < 0) return false;
  const std::string data = QJsonDocument(command).toJson(QJsonDocument::Compact).toStdString() + "\n";
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fControl, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  std::string line;
  if (!ReadLine(line, timeoutSeconds)) return false;
  const QJsonObject reply = ParseObject(line);
  if (answer != nullptr) *answer = reply;
  return reply["ok"].toBool();
}

bool MockCloudServer::SetFault(const std::string& route, const std::string& faultJson) {
  return Command(QJsonObject{{"cmd", "fault"},
                             {"route", QString::fromStdString(route)},
                             {"fault", ParseObject(QString::fromStdString(faultJson))}});
}

bool MockCloudServer::ClearFaults() { return Command(QJsonObject{{"cmd", "clear_faults"}}); }

bool MockCloudServer::SetAccounts(const std::string& accountsJson) {
  return Command(QJsonObject{{"cmd", "accounts"}, {"accounts", ParseObject(QString::fromStdString(accountsJson))}});
}

bool MockCloudServer::SetCatalogue(const std::string& catalogueJson) {
  return Command(
      QJsonObject{{"cmd", "catalogue"}, {"catalogue", ParseObject(QString::fromStdString(catalogueJson))}});
}

std::vector<std::string> MockCloudServer::Sessions() {
  std::vector<std::string> sessions;
  QJsonObject answer;
  if (!Command(QJsonObject{{"cmd", "sessions"}}, &answer)) return sessions;
  for (const QJsonValue& value : answer["sessions"].toArray()) sessions.push_back(S(value));
  return sessions;
}

bool MockCloudServer::ClearRequests() { return Command(QJsonObject{{"cmd", "clear_requests"}}); }

bool MockCloudServer::WaitForRequests(size_t count, double timeoutSeconds) {
  return Command(QJsonObject{{"cmd", "wait_requests"}, {"count", static_cast<double>(count)}, {"timeout", timeoutSeconds}},
                 nullptr, timeoutSeconds + 30);
}

std::vector<HttpRecordedRequest> MockCloudServer::Requests() {
  std::vector<HttpRecordedRequest> result;
  QJsonObject answer;
  if (!Command(QJsonObject{{"cmd", "requests"}}, &answer)) return result;
  for (const QJsonValue& value : answer["requests"].toArray()) {
    const QJsonObject r = value.toObject();
    HttpRecordedRequest request;
    request.method = S(r["method"]);
    request.target = S(r["target"]);
    request.path = S(r["path"]);
    request.query = S(r["query"]);
    request.version = S(r["version"]);
    for (const QJsonValue& h : r["headers"].toArray()) {
      const QJsonArray pair = h.toArray();
      request.headers.push_back({S(pair[0]), S(pair[1])});
    }
    request.body = QByteArray::fromBase64(r["body_base64"].toString().toLatin1()).toStdString();
    request.tls = r["tls"].toBool();
    request.connection = r["connection"].toInt();
    result.push_back(std::move(request));
  }
  return result;
}

}  // namespace VelmTest
