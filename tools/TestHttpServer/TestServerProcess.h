#pragma once
// A test server script run as a child process and driven over its control channel: a
// socket pair that is the child's stdin and stdout, carrying one JSON object per line.
// The child prints a ready line first, then answers each command line with one line;
// {"cmd":"quit"} ends it. Used by HttpTestServer and MockCloudServer.
#include <sys/types.h>

#include <QJsonObject>

#include <string>
#include <vector>

namespace VelmTest {

struct HttpRecordedRequest;

class TestServerProcess {
 public:
  TestServerProcess() = default;
  TestServerProcess(const TestServerProcess&) = delete;
  TestServerProcess& operator=(const TestServerProcess&) = delete;
  ~TestServerProcess();  // Stop()

  // Spawns args (args[0] is the program's path) and reads its ready line into ready.
  // False, with the child ended, when it cannot be started or does not report in time.
  bool Start(const std::vector<std::string>& args, double readyTimeoutSeconds, QJsonObject* ready);
  // Asks the child to quit, waits for it a while, then kills it.
  void Stop();
  bool Running() const { return fPid > 0; }

  // Sends one command and reads the answer; false when the channel failed (the answer's
  // own "ok" is the caller's to check).
  bool Exchange(const QJsonObject& command, QJsonObject* answer, double timeoutSeconds);

  // The recorded requests of a "requests" answer.
  static std::vector<HttpRecordedRequest> RecordedRequests(const QJsonObject& answer);

 private:
  bool ReadLine(std::string& line, double timeoutSeconds);

  pid_t fPid = -1;
  int fControl = -1;     // our end of the socket pair
  std::string fPending;  // bytes read past the last line
};

}  // namespace VelmTest
