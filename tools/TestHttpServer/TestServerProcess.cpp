/*
 * Runs a server script as a child on a socket pair and trades compact JSON lines with it. Start
 * spawns the child, clears the buffer and waits for the ready line; Exchange writes one command
 * and reads one answer line; Stop sends quit, closes the channel, waits about five seconds and
 * then kills. fPending is shared by every ReadLine, so bytes after one line stay for the next
 * call. RecordedRequests decodes the answer to a "requests" command.
 */
#include "TestServerProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <chrono>
#include <thread>

#include "ChildProcess.h"
#include "TestHttpServer.h"

namespace VelmTest {

namespace {

std::string S(const QJsonValue& value) { return value.toString().toStdString(); }

}  // namespace

TestServerProcess::~TestServerProcess() { Stop(); }

bool TestServerProcess::Start(const std::vector<std::string>& args, double readyTimeoutSeconds,
                              QJsonObject* ready) {
  Stop();
  fPid = SpawnOnSocketPair(args, nullptr, &fControl);
  if (fPid < 0) return false;
  // Cleared after the spawn so leftover bytes from an earlier child cannot pass as this child's
  // ready line.
  fPending.clear();

  std::string line;
  if (!ReadLine(line, readyTimeoutSeconds)) {
    Stop();
    return false;
  }
  *ready = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
  return true;
}

void TestServerProcess::Stop() {
  // With no child this returns at once, so calling Stop twice, or from the destructor after Stop,
  // does nothing.
  if (fPid <= 0) return;
  QJsonObject answer;
  // The answer is ignored; closing the channel next gives the child end of file even if it missed
  // the command.
  Exchange(QJsonObject{{"cmd", "quit"}}, &answer, 5);
  close(fControl);
  fControl = -1;
  int status = 0;
  // Polls every 10 ms, 500 times, about five seconds; a waitpid error other than EINTR also counts
  // as the child being gone.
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
}

bool TestServerProcess::ReadLine(std::string& line, double timeoutSeconds) {
  // The deadline is fixed once, so interrupted or partial reads cannot stretch the total wait; a
  // timeout of 1.5 gives 1500 ms.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int64_t>(timeoutSeconds * 1000));
  for (;;) {
    const size_t end = fPending.find('\n');
    if (end != std::string::npos) {
      // The line is returned without its newline; anything after it stays buffered.
      line = fPending.substr(0, end);
      fPending.erase(0, end + 1);
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A timeout under 1 ms truncates to 0 (0.0005 * 1000 is 0), so it fails here unless a full
    // line was already buffered.
    if (left.count() <= 0) return false;
    pollfd pfd{fControl, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(fControl, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file (n == 0) means the child closed its end; buffered bytes are kept.
    if (n <= 0) return false;
    fPending.append(buffer, static_cast<size_t>(n));
  }
}

bool TestServerProcess::Exchange(const QJsonObject& command, QJsonObject* answer, double timeoutSeconds) {
  // After Stop fControl is -1, so every exchange fails without touching a descriptor.
  if (fControl < 0) return false;
  const std::string data = QJsonDocument(command).toJson(QJsonDocument::Compact).toStdString() + "\n";
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a write to an exited child into an EPIPE error instead of a SIGPIPE that
    // would end the test process; the loop resends after partial writes.
    const ssize_t n = send(fControl, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  std::string line;
  if (!ReadLine(line, timeoutSeconds)) return false;
  *answer = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
  // An answer line that is not a JSON object still returns true, with answer left as an empty
  // object, since QJsonDocument::fromJson yields a null document.
  return true;
}

// Fields missing from a request object become empty strings, false or 0; each header is a
// two-element [name, value] array and the body arrives base64-encoded.
std::vector<HttpRecordedRequest> TestServerProcess::RecordedRequests(const QJsonObject& answer) {
  std::vector<HttpRecordedRequest> result;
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
