#pragma once
// C++ harness of the scriptable test HTTP(S) server (velm_test_http_server.py).
//
// The server runs as a child process bound to 127.0.0.1 on a free port; the harness
// scripts its routes and reads back every request it received:
//
//     VelmTest::HttpTestServer server;
//     ASSERT_TRUE(server.Start());
//     VelmTest::HttpReply reply;
//     reply.status = 201;
//     reply.headers = {{"Content-Type", "application/json"}};
//     reply.body = R"({"a":1})";
//     server.SetRoute("POST", "/items", reply);
//     ... run the client against server.Url("/items") ...
//     auto requests = server.Requests();
//     EXPECT_EQ(requests[0].Header("content-type"), "application/json");
//
// TLS: MakeCertificates writes a throw-away CA and certificates (openssl tool); StartTls
// serves one of them. Clients trust the CA through CURL_CA_BUNDLE=<caFile>.
#include <QJsonObject>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TestServerProcess.h"

namespace VelmTest {

struct HttpHeader {
  std::string name;
  std::string value;
};

// What the server does for a route. Without a body source the body is empty.
struct HttpReply {
  enum class Action {
    kReply,  // status line, headers, body
    kClose,  // read the request, then close the connection without a reply
    kHang,   // read the request, then keep the connection open without a reply until Stop
    kRaw     // send `raw` as it is, then close
  };

  Action action = Action::kReply;
  int status = 200;
  std::string reason;                // empty: the standard reason phrase
  std::vector<HttpHeader> headers;   // sent in this order; duplicates allowed
  std::string body;                  // bytes of the body
  std::string bodyFile;              // non-empty: the body is this file's contents
  int64_t bodySize = -1;             // >= 0: a body of this many bytes repeating bodyPattern
  std::string bodyPattern;           // default "0123456789abcdef"
  bool contentLength = true;         // add Content-Length unless a header gives one; when
                                     // false the body ends with the connection
  double delaySeconds = 0;           // wait before the status line
  size_t trickleBytes = 0;           // > 0: send the body in pieces of this size ...
  double trickleIntervalSeconds = 0; // ... with this pause after each piece
  std::string raw;                   // kRaw only
  int times = 0;                     // > 0: answer this many requests, then the route is gone
};

// One request as the server received it.
struct HttpRecordedRequest {
  std::string method;
  std::string target;   // as on the request line
  std::string path;     // target up to "?"
  std::string query;    // after "?"
  std::string version;  // "HTTP/1.1"
  std::vector<HttpHeader> headers;  // every header line, in order, names as sent
  std::string body;     // decoded from chunked transfer coding when it was used
  bool tls = false;
  int connection = 0;   // number of the connection that carried it (1, 2, ...)

  // First value of the header (name compared without case); empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // How many lines carry this header name.
  int HeaderCount(std::string_view name) const;
};

// Paths of the files MakeCertificates writes.
struct TestCertificates {
  bool ok = false;
  std::string caFile;                            // the test CA (trust anchor)
  std::string serverCert, serverKey;             // for 127.0.0.1 and localhost, issued by the CA
  std::string otherHostCert, otherHostKey;       // for "other-host.example", issued by the CA
  std::string selfSignedCert, selfSignedKey;     // for 127.0.0.1, not issued by the CA
  std::string expiredCert, expiredKey;           // for 127.0.0.1, issued by the CA, expired in 2020
  std::string futureCert, futureKey;             // for 127.0.0.1, issued by the CA, valid from 2099
};

class HttpTestServer {
 public:
  HttpTestServer() = default;
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;
  ~HttpTestServer();  // Stop()

  // Starts the server (plain HTTP, or TLS with a PEM certificate and key). False when the
  // child could not be started or did not report its port.
  bool Start();
  bool StartTls(const std::string& certFile, const std::string& keyFile);
  // Ends the child: hanging connections are closed, the process is waited for.
  void Stop();

  bool Running() const { return fProcess.Running(); }
  int Port() const { return fPort; }
  // "http://127.0.0.1:<port>" (or https) followed by path.
  std::string Url(std::string_view path = "/") const;

  // Routes match the path exactly (query ignored); method "*" matches any method. A route
  // replaces an earlier one for the same method and path. A route with reply.times set is
  // queued instead: counted routes answer first, in the order added, then the plain one.
  // Unrouted requests get 404.
  bool SetRoute(std::string_view method, std::string_view path, const HttpReply& reply);
  bool ClearRoutes();

  // Every request received so far, in order of arrival (recorded once its body was read).
  std::vector<HttpRecordedRequest> Requests();
  bool ClearRequests();
  // Waits until at least count requests were recorded.
  bool WaitForRequests(size_t count, double timeoutSeconds);

  // Writes a test CA and certificates into dir (created when missing).
  static TestCertificates MakeCertificates(const std::string& dir);
  // The Python interpreter and the server script the harness runs.
  static std::string PythonPath();
  static std::string ScriptPath();

 private:
  bool Launch(const std::vector<std::string>& extraArgs);
  // Sends a command; true when the answer says "ok".
  bool Command(const QJsonObject& command, QJsonObject* answer = nullptr, double timeoutSeconds = 30);

  TestServerProcess fProcess;
  int fPort = 0;
  std::string fScheme = "http";
};

}  // namespace VelmTest
