// The libcurl transport: error mapping, time-outs, TLS verification, cancel and
// progress across threads, large bodies, and a trace log without secrets.
#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestSupport.h"
#include "UnansweredPeer.h"
#include "VelmHttp.h"
#include "HttpBodyTestSupport.h"
#include "VelmCore/VelmProgress.h"

using VelmHttpTest::Certificates;
using VelmHttpTest::LogCapture;
using VelmHttpTest::ScopedCaBundle;
using VelmHttpTest::Url;
using VelmTest::HttpReply;
using VelmTest::HttpTestServer;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A TCP socket on 127.0.0.1 in listening state that never accepts: the kernel completes
// connections into its queue (VelmTest::UnansweredPeer is one whose queue is full).
class LoopbackListener {
 public:
  LoopbackListener() {
    fSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fSocket, reinterpret_cast<sockaddr*>(&addr), &length);
    fPort = ntohs(addr.sin_port);
    listen(fSocket, 0);
  }
  ~LoopbackListener() {
    if (fSocket >= 0) close(fSocket);
  }
  int Port() const { return fPort; }
  // Closes the listening socket: the port then refuses connections.
  void Close() {
    close(fSocket);
    fSocket = -1;
  }

 private:
  int fSocket = -1;
  int fPort = 0;
};

// A peer on 127.0.0.1 that accepts each connection, reads the request, sends `head` (the
// start of a reply, or nothing) and resets the connection (SO_LINGER 0 makes close send
// RST): the client's next read fails with ECONNRESET. Its thread looks at the stop flag
// every 50 ms, and a request that never ends is given up after 10 s.
class ResettingPeer {
 public:
  explicit ResettingPeer(std::string head) : fHead(std::move(head)) {
    fSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fSocket, reinterpret_cast<sockaddr*>(&addr), &length);
    fPort = ntohs(addr.sin_port);
    listen(fSocket, 4);
    fThread = std::thread([this] { Serve(); });
  }
  ~ResettingPeer() {
    fStop = true;
    fThread.join();
    close(fSocket);
  }
  int Port() const { return fPort; }
  int Resets() const { return fResets; }

 private:
  bool Readable(int fd, int ms) {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, ms) == 1;
  }
  void Serve() {
    while (!fStop) {
      if (!Readable(fSocket, 50)) continue;
      const int peer = accept(fSocket, nullptr, nullptr);
      if (peer < 0) continue;
      std::string request;
      char buffer[4096];
      const auto giveUp = Clock::now() + std::chrono::seconds(10);
      while (request.find("\r\n\r\n") == std::string::npos && !fStop && Clock::now() < giveUp) {
        if (!Readable(peer, 50)) continue;
        const ssize_t got = recv(peer, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<size_t>(got));
      }
      if (!fHead.empty()) {
        send(peer, fHead.data(), fHead.size(), MSG_NOSIGNAL);
        // The reset follows the head the client's side has taken (nothing left unsent).
        int unsent = 1;
        while (!fStop && Clock::now() < giveUp && ioctl(peer, SIOCOUTQ, &unsent) == 0 && unsent > 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ++fResets;  // before the reset, so the client that sees it sees the count
      const linger reset{1, 0};
      setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      close(peer);
    }
  }

  const std::string fHead;
  int fSocket = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::atomic<int> fResets{0};
  std::thread fThread;
};

// A pattern of prime length, so that a piece of a body put in the wrong place shows.
constexpr char kBodyPattern[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXY";

// size bytes repeating kBodyPattern, as the server sends a reply with bodyPattern set.
std::string PatternBody(size_t size) {
  std::string body;
  body.reserve(size);
  while (body.size() < size) body.append(kBodyPattern, std::min(sizeof kBodyPattern - 1, size - body.size()));
  return body;
}

// body in the chunked transfer coding, in pieces of piece bytes.
std::string Chunked(const std::string& body, size_t piece) {
  std::string coded;
  char size[32];
  for (size_t at = 0; at < body.size(); at += piece) {
    const size_t length = std::min(piece, body.size() - at);
    snprintf(size, sizeof size, "%zx\r\n", length);
    coded += size;
    coded.append(body, at, length);
    coded += "\r\n";
  }
  return coded + "0\r\n\r\n";
}

class VelmHttpImplCurlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fServer.Start()); }
  HttpTestServer fServer;
};

TEST_F(VelmHttpImplCurlTest, TransportFailuresMapToTheirCodes) {
  LoopbackListener refused;
  refused.Close();
  HttpReply closeReply;
  closeReply.action = HttpReply::Action::kClose;
  ASSERT_TRUE(fServer.SetRoute("GET", "/close", closeReply));

  struct Case {
    const char* name;
    QString url;
    int error;
  };
  const Case cases[] = {
      {"host not found", "http://no-such-host.invalid/", 1105},
      {"connection refused", QString("http://127.0.0.1:%1/").arg(refused.Port()), 7},
      {"closed without reply", QString::fromStdString(fServer.Url("/close")), 52},
      {"file URL", "file:///etc/hostname", 1},
      {"ftp URL", QString("ftp://127.0.0.1:%1/").arg(fServer.Port()), 1},
      {"no URL", QString(), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelmHttp http;
    http.setUrl(QUrl(c.url));
    EXPECT_EQ(http.get(), 0);
    EXPECT_EQ(http.error(), c.error);
    EXPECT_EQ(http.httpResultCode(), 0);
    EXPECT_TRUE(http.readAllBytes().isEmpty());
    EXPECT_TRUE(http.errorMsg().isEmpty());
  }
}

// Each failure names its cause, and a time-out the bound that fired: a service that
// refuses, resets the connection before or during its reply, cannot be routed to, closes,
// cuts its reply off, never answers, presents a certificate that is not trusted, or accepts
// the connection and never finishes the TLS handshake.
TEST_F(VelmHttpImplCurlTest, FailuresNameTheirCauseAndTheBoundThatPassed) {
  using F = VelmHttpFailure;
  const VelmTest::TestCertificates& certs = Certificates();
  ASSERT_TRUE(certs.ok);
  LoopbackListener refused;
  refused.Close();
  LoopbackListener silent;  // connects (the kernel accepts), never reads nor answers
  VelmTest::UnansweredPeer full;  // connection attempts get no answer
  ASSERT_TRUE(full.Full());
  HttpReply closeReply;
  closeReply.action = HttpReply::Action::kClose;
  ASSERT_TRUE(fServer.SetRoute("GET", "/close", closeReply));
  HttpReply hang;
  hang.action = HttpReply::Action::kHang;
  ASSERT_TRUE(fServer.SetRoute("GET", "/hang", hang));
  HttpReply cut;  // announces 100 bytes, sends 5 and closes
  cut.action = HttpReply::Action::kRaw;
  cut.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort";
  ASSERT_TRUE(fServer.SetRoute("GET", "/cut", cut));
  HttpReply drip;
  drip.bodySize = 40;
  drip.trickleBytes = 1;
  drip.trickleIntervalSeconds = 0.1;
  ASSERT_TRUE(fServer.SetRoute("GET", "/drip", drip));
  HttpTestServer tls;
  ASSERT_TRUE(tls.StartTls(certs.serverCert, certs.serverKey));
  HttpReply secure;
  secure.body = "secure";
  ASSERT_TRUE(tls.SetRoute("GET", "/", secure));
  ASSERT_TRUE(fServer.SetRoute("GET", "/ok", secure));
  ResettingPeer resetAtOnce("");  // reads the request and resets without a reply
  ResettingPeer resetMidReply("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nthe first bytes");

  const QString local = QStringLiteral("127.0.0.1:%1");
  struct Case {
    const char* name;
    QString url;
    std::string caBundle;  // CURL_CA_BUNDLE; empty: the system store
    int connect, firstByte, total;  // bounds in ms, 0: none
    int error;
    F::Cause cause;
    int boundMs;
    const char* said;      // in the log text
    const char* notSaid;   // nowhere in it (nullptr: nothing checked)
  };
  const Case cases[] = {
      {"closed without reply", "http://" + local.arg(fServer.Port()) + "/close", "", 0, 0, 0, 52, F::kClosed, 0,
       "closed the connection without a reply", nullptr},
      {"refused", "http://" + local.arg(refused.Port()) + "/", "", 4000, 20000, 60000, 7, F::kRefused, 0,
       "refused the connection", "within"},
      {"reset before the reply", "http://" + local.arg(resetAtOnce.Port()) + "/", "", 4000, 20000, 60000, 56,
       F::kReset, 0, "the connection was reset", "within"},
      {"reset mid-reply", "http://" + local.arg(resetMidReply.Port()) + "/", "", 4000, 20000, 60000, 56, F::kReset,
       0, "the connection was reset", "within"},
      // TCP to a broadcast address: the kernel refuses the connect at once (ENETUNREACH), and
      // nothing is sent.
      {"no route", "http://255.255.255.255:9/", "", 4000, 20000, 60000, 7, F::kNoRoute, 0,
       "there is no route to the service", "within"},
      {"reply cut off", "http://" + local.arg(fServer.Port()) + "/cut", "", 0, 0, 0, 18, F::kCutOff, 0,
       "before the whole reply", nullptr},
      {"no connection", "http://" + local.arg(full.Port()) + "/", "", 300, 20000, 60000, 1081, F::kConnectTimeout, 300,
       "no connection within the 0.3 s connection bound", "20 s"},
      {"accepted, TLS never answered", "https://" + local.arg(silent.Port()) + "/", certs.caFile, 300, 20000, 60000,
       1081, F::kHandshakeTimeout, 300, "the TLS handshake did not finish within the 0.3 s connection bound", "60 s"},
      {"no reply", "http://" + local.arg(fServer.Port()) + "/hang", "", 4000, 500, 60000, 1081, F::kFirstByteTimeout,
       500, "no reply began within 0.5 s", "connection bound"},
      {"reply never ends", "http://" + local.arg(fServer.Port()) + "/drip", "", 4000, 3000, 700, 1081,
       F::kTotalTimeout, 700, "the reply did not end within 0.7 s", "connection bound"},
      {"certificate not trusted", "https://" + local.arg(tls.Port()) + "/", "", 4000, 20000, 60000, 60, F::kUntrusted,
       0, "CURL_CA_BUNDLE=<file> (see the README)", nullptr},
      {"trust not readable", "https://" + local.arg(tls.Port()) + "/", "/nonexistent/ca.pem", 4000, 20000, 60000, 77,
       F::kTrustUnreadable, 0, "(CURL_CA_BUNDLE) could not be read", nullptr},
      {"trusted", "https://" + local.arg(tls.Port()) + "/", certs.caFile, 4000, 20000, 60000, 0, F::kNone, 0, "",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedCaBundle bundle(c.caBundle);
    VelmHttp http;
    http.setUrl(QUrl(c.url));
    http.setConnectTimeout(c.connect);
    http.setReplyDeadlines(c.firstByte, c.total);
    http.get();
    EXPECT_EQ(http.error(), c.error);
    const VelmHttpFailure failure = http.failure();
    EXPECT_EQ(failure.cause, c.cause);
    EXPECT_EQ(failure.boundMs, c.boundMs);
    const std::string text = failure.text().toStdString();
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    if (c.notSaid) {
      EXPECT_EQ(text.find(c.notSaid), std::string::npos) << text;
    }
    EXPECT_EQ(text.empty(), c.cause == F::kNone) << text;
  }
  // The reset mid-reply came after the head and the first bytes of the body.
  VelmHttp midReply;
  midReply.setUrl(QUrl("http://" + local.arg(resetMidReply.Port()) + "/"));
  midReply.get();
  EXPECT_EQ(midReply.failure().cause, F::kReset);
  EXPECT_EQ(midReply.readAllBytes(), QByteArray("the first bytes"));
  EXPECT_EQ(resetAtOnce.Resets(), 1) << "the resets came from the peers";
  EXPECT_EQ(resetMidReply.Resets(), 2);
  // A later request that succeeds clears the cause.
  VelmHttp http;
  http.setUrl(QUrl("http://" + local.arg(refused.Port()) + "/"));
  http.get();
  EXPECT_EQ(http.failure().cause, F::kRefused);
  http.setUrl(Url(fServer, "/ok"));
  http.get();
  EXPECT_EQ(http.failure().cause, F::kNone);
}

// A certificate refused for another host or its dates is told apart from one not trusted;
// a reply that breaks HTTP is malformed, not a reset; a header block past libcurl's bound is
// not "out of memory". libcurl's own text, which may quote the peer (a certificate's name,
// a header), reaches the log text on one line.
TEST_F(VelmHttpImplCurlTest, CertificateAndReplyFaultsNameTheRealCause) {
  using F = VelmHttpFailure;
  const VelmTest::TestCertificates& certs = Certificates();
  ASSERT_TRUE(certs.ok);
  struct Served {
    std::string cert, key;
  };
  const Served served[] = {{certs.otherHostCert, certs.otherHostKey},
                           {certs.expiredCert, certs.expiredKey},
                           {certs.futureCert, certs.futureKey},
                           {certs.selfSignedCert, certs.selfSignedKey}};
  std::vector<std::unique_ptr<HttpTestServer>> tls;
  for (const Served& s : served) {
    tls.push_back(std::make_unique<HttpTestServer>());
    ASSERT_TRUE(tls.back()->StartTls(s.cert, s.key));
  }
  const auto raw = [this](const char* path, const std::string& bytes) {
    HttpReply reply;
    reply.action = HttpReply::Action::kRaw;
    reply.raw = bytes;
    return fServer.SetRoute("GET", path, reply);
  };
  ASSERT_TRUE(raw("/bad-hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"));
  ASSERT_TRUE(raw("/long-size",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\nabc\r\n0\r\n\r\n"));
  ASSERT_TRUE(raw("/nul-header", std::string("HTTP/1.1 200 OK\r\nX-A: a") + '\0' + "b\r\nContent-Length: 2\r\n\r\nok"));
  ASSERT_TRUE(raw("/no-status-line", "hello there, no status line\n"));
  ASSERT_TRUE(raw("/bad-length", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\nok"));
  ASSERT_TRUE(raw("/huge-header",
                  "HTTP/1.1 200 OK\r\nX-Big: " + std::string(400 * 1024, 'a') + "\r\nContent-Length: 2\r\n\r\nok"));

  const QString local = QStringLiteral("127.0.0.1:%1");
  const struct {
    const char* name;
    QString url;
    F::Cause cause;
    const char* said;  // in the log text
  } cases[] = {
      {"certificate for another host", "https://" + local.arg(tls[0]->Port()) + "/", F::kNameMismatch,
       "names another host"},
      {"expired certificate", "https://" + local.arg(tls[1]->Port()) + "/", F::kExpired, "has expired"},
      {"certificate not yet valid", "https://" + local.arg(tls[2]->Port()) + "/", F::kNotYetValid, "not yet valid"},
      {"self-signed certificate", "https://" + local.arg(tls[3]->Port()) + "/", F::kUntrusted,
       "CURL_CA_BUNDLE=<file> (see the README)"},
      {"bad chunk size", Url(fServer, "/bad-hex").toString(), F::kMalformed, "was malformed"},
      {"chunk size too long", Url(fServer, "/long-size").toString(), F::kMalformed, "was malformed"},
      {"NUL in a header", Url(fServer, "/nul-header").toString(), F::kMalformed, "was malformed"},
      {"no status line", Url(fServer, "/no-status-line").toString(), F::kMalformed, "was malformed"},
      {"bad Content-Length", Url(fServer, "/bad-length").toString(), F::kMalformed, "was malformed"},
      {"header block too large", Url(fServer, "/huge-header").toString(), F::kHeadersTooLarge, "headers passed"},
  };
  ScopedCaBundle bundle(certs.caFile);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VelmHttp http;
    http.setUrl(QUrl(c.url));
    http.setConnectTimeout(4000);
    http.setReplyDeadlines(20000, 60000);
    http.get();
    EXPECT_NE(http.error(), 0);
    const VelmHttpFailure failure = http.failure();
    EXPECT_EQ(failure.cause, c.cause) << failure.text().toStdString();
    const std::string text = failure.text().toStdString();
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
  }
  // libcurl's text quotes a certificate's name as the peer wrote it: the log text keeps one line.
  VelmHttpFailure named;
  named.cause = F::kNameMismatch;
  named.detail = QString::fromUtf8("SSL: no alternative certificate subject name matches target host name 'a\n"
                                   "2026-12-15 00:00:00 Installation of Velm Quorvane 2024 succeeded.\r\x1B[2J\u202E'");
  const std::string text = named.text().toStdString();
  for (const char* raw : {"\n", "\r", "\x1B", "\u202E"}) EXPECT_EQ(text.find(raw), std::string::npos) << text;
  EXPECT_NE(text.find("'a\\x0A2026-12-15"), std::string::npos) << text;
}

TEST_F(VelmHttpImplCurlTest, RedirectIsAnsweredNotFollowed) {
  HttpReply redirect;
  redirect.status = 302;
  redirect.headers = {{"Location", fServer.Url("/target")}};
  redirect.body = "moved";
  ASSERT_TRUE(fServer.SetRoute("GET", "/old", redirect));
  VelmHttp http;
  http.setUrl(Url(fServer, "/old"));
  http.get();
  EXPECT_EQ(http.error(), 0);
  EXPECT_EQ(http.httpResultCode(), 302);
  EXPECT_EQ(http.replyHeader("location"), QString::fromStdString(fServer.Url("/target")));
  EXPECT_EQ(http.readAllBytes(), "moved");
  EXPECT_EQ(fServer.Requests().size(), 1u);
}

TEST_F(VelmHttpImplCurlTest, ReplyHeaderLinesAreParsedLeniently) {
  HttpReply raw;
  raw.action = HttpReply::Action::kRaw;
  raw.raw =
      "HTTP/1.1 200 OK\r\n"
      "X-Tight:value\r\n"
      "X-Padded:   spaced out  \r\n"
      "X-Colons: a: b: c\r\n"
      "X-Trailing: \r\n"
      "x-dup: first\r\n"
      "X-Dup: second\r\n"
      "Content-Type: application/json\r\n"
      "Connection: close\r\n"
      "\r\n"
      "body until close";
  ASSERT_TRUE(fServer.SetRoute("GET", "/raw", raw));
  VelmHttp http;
  http.setUrl(Url(fServer, "/raw"));
  http.get();
  EXPECT_EQ(http.error(), 0);
  EXPECT_EQ(http.httpResultCode(), 200);
  EXPECT_EQ(http.readAllBytes(), "body until close");
  struct Case {
    const char* name;
    const char* value;
  };
  const Case cases[] = {{"X-Tight", "value"}, {"x-padded", "spaced out"}, {"X-COLONS", "a: b: c"},
                        {"X-Trailing", ""},   {"X-Dup", "second"},      {"content-type", "application/json"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(http.hasReplyHeader(c.name)) << c.name;
    EXPECT_EQ(http.replyHeader(c.name), c.value) << c.name;
  }
  EXPECT_FALSE(http.hasReplyHeader("HTTP/1.1 200 OK"));
  EXPECT_EQ(http.replyContentType(), "application/json");
}

TEST_F(VelmHttpImplCurlTest, QueuedAnswersDelaysAndBodiesEndingWithTheConnection) {
  HttpReply busy;
  busy.status = 503;
  busy.times = 2;
  busy.body = "busy";
  HttpReply ready;
  ready.delaySeconds = 0.2;
  ready.contentLength = false;
  ready.body = "ready";
  ASSERT_TRUE(fServer.SetRoute("GET", "/job", ready));
  ASSERT_TRUE(fServer.SetRoute("GET", "/job", busy));
  VelmHttp http;
  http.setUrl(Url(fServer, "/job"));
  for (int expected : {503, 503, 200}) {
    const auto start = Clock::now();
    http.get();
    EXPECT_EQ(http.error(), 0);
    EXPECT_EQ(http.httpResultCode(), expected);
    EXPECT_EQ(http.readAllBytes(), expected == 200 ? "ready" : "busy");
    if (expected == 200) {
      EXPECT_GE(SecondsSince(start), 0.2);
    }
  }
  EXPECT_TRUE(fServer.WaitForRequests(3, 5));
}

TEST_F(VelmHttpImplCurlTest, ConnectTimeOutGives1081) {
  VelmTest::UnansweredPeer full;
  ASSERT_TRUE(full.Full());
  VelmHttp http;
  http.setUrl(QUrl(QString("http://127.0.0.1:%1/").arg(full.Port())));
  http.setConnectTimeout(300);
  const auto start = Clock::now();
  http.get();
  EXPECT_EQ(http.error(), 1081);
  EXPECT_EQ(http.httpResultCode(), 0);
  EXPECT_LT(SecondsSince(start), 10.0);
}

TEST_F(VelmHttpImplCurlTest, ReplyDeadlinesEndRepliesThatNeverComeOrDrip) {
  HttpReply hang;
  hang.action = HttpReply::Action::kHang;
  ASSERT_TRUE(fServer.SetRoute("GET", "/hang", hang));
  HttpReply late;  // the status line after 1 s, then the body at once
  late.delaySeconds = 1.0;
  late.body = "late";
  ASSERT_TRUE(fServer.SetRoute("GET", "/late", late));
  HttpReply drip;  // the head at once, then one byte every 0.1 s: 2 s in all
  drip.bodySize = 20;
  drip.trickleBytes = 1;
  drip.trickleIntervalSeconds = 0.1;
  ASSERT_TRUE(fServer.SetRoute("GET", "/drip", drip));

  const struct {
    const char* path;
    int firstByte, total;  // ms
    int error;
    double atLeast;  // seconds the request takes at least
  } cases[] = {
      {"/hang", 500, 0, 1081, 0.45},    // no first byte
      {"/hang", 0, 700, 1081, 0.65},    // the whole reply's deadline alone
      {"/drip", 500, 700, 1081, 0.65},  // the head came, the body drips past the end
      {"/late", 3000, 0, 0, 0.9},       // late, but within the first-byte deadline
      {"/drip", 500, 0, 0, 1.5},        // the first byte came: the body may take its time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.firstByte) + "/" + std::to_string(c.total));
    VelmHttp http;
    http.setUrl(Url(fServer, c.path));
    http.setReplyDeadlines(c.firstByte, c.total);
    const auto start = Clock::now();
    http.get();
    const double took = SecondsSince(start);
    EXPECT_EQ(http.error(), c.error);
    EXPECT_EQ(http.httpResultCode(), c.error == 0 ? 200 : 0);
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, 10.0);  // liveness only
  }
  // The deadlines hold for later requests of the object too, and 0 removes them.
  VelmHttp http;
  http.setReplyDeadlines(300, 0);
  http.setUrl(Url(fServer, "/hang"));
  http.get();
  EXPECT_EQ(http.error(), 1081);
  http.get();
  EXPECT_EQ(http.error(), 1081);
  http.setReplyDeadlines(0, 0);
  http.setUrl(Url(fServer, "/late"));
  http.get();
  EXPECT_EQ(http.error(), 0);
  EXPECT_EQ(http.readAllBytes(), QByteArray("late"));
}

TEST_F(VelmHttpImplCurlTest, WithoutProgressObjectAmountsStayUntouched) {
  HttpReply reply;
  reply.bodySize = 100000;
  ASSERT_TRUE(fServer.SetRoute("GET", "/data", reply));
  VelmHttp http;
  size_t total = 7, received = 7;
  EXPECT_EQ(http.transferAmounts(total, received), 0);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(received, 0u);
  http.setUrl(Url(fServer, "/data"));
  http.get();
  EXPECT_EQ(http.readAllBytes().size(), 100000);
  http.transferAmounts(total, received);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(received, 0u);
}

// The amounts of a download read from another thread while it arrives grow to its size. An
// error answer's body (a service's error page) is no share of the download: its bytes count as
// received (the transfer lives) but nothing is expected, while it arrives nor once it has.
TEST_F(VelmHttpImplCurlTest, ProgressAmountsCanBeReadFromAnotherThread) {
  constexpr int64_t kSize = 256 * 1024;
  for (const int status : {200, 404, 500}) {
    SCOPED_TRACE(status);
    HttpReply reply;
    reply.status = status;
    reply.bodySize = kSize;
    reply.trickleBytes = 32 * 1024;
    reply.trickleIntervalSeconds = 0.03;
    ASSERT_TRUE(fServer.SetRoute("GET", "/slow", reply));
    const size_t expected = status == 200 ? static_cast<size_t>(kSize) : 0;

    __VelmProgress* progress = VelmProgressCreate();
    VelmHttp http;
    http.setProgress(progress);
    http.setUrl(Url(fServer, "/slow"));

    std::atomic<bool> done{false};
    std::vector<std::pair<size_t, size_t>> samples;
    std::thread reader([&] {
      while (!done.load()) {
        size_t total = 0, received = 0;
        http.transferAmounts(total, received);
        samples.emplace_back(total, received);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    http.get();
    done = true;
    reader.join();

    EXPECT_EQ(http.error(), 0);
    EXPECT_EQ(http.httpResultCode(), status);
    EXPECT_EQ(http.readAllBytes().size(), kSize);
    size_t total = 0, received = 0;
    http.transferAmounts(total, received);
    EXPECT_EQ(total, expected);
    EXPECT_EQ(received, static_cast<size_t>(kSize));
    // The reader saw the download grow, never shrink, never beyond the total.
    size_t previous = 0;
    bool sawPartial = false;
    for (const auto& [t, r] : samples) {
      EXPECT_GE(r, previous);
      if (t != 0) {
        EXPECT_LE(r, t);
      }
      EXPECT_TRUE(t == 0 || t == expected) << t;
      sawPartial = sawPartial || (r > 0 && r < static_cast<size_t>(kSize));
      previous = r;
    }
    EXPECT_TRUE(sawPartial);
    VelmProgressRelease(progress);
  }
}

TEST_F(VelmHttpImplCurlTest, CancelThroughTheProgressObjectEndsTheTransfer) {
  HttpReply trickle;
  trickle.bodySize = 4 * 1024 * 1024;
  trickle.trickleBytes = 16 * 1024;
  trickle.trickleIntervalSeconds = 0.05;  // about 13 s for the whole body
  ASSERT_TRUE(fServer.SetRoute("GET", "/trickle", trickle));
  HttpReply hang;
  hang.action = HttpReply::Action::kHang;
  ASSERT_TRUE(fServer.SetRoute("GET", "/hang", hang));

  for (const char* path : {"/trickle", "/hang"}) {
    SCOPED_TRACE(path);
    __VelmProgress* progress = VelmProgressCreate();
    VelmHttp http;
    http.setProgress(progress);
    http.setUrl(Url(fServer, path));
    const bool waitForData = std::string(path) == "/trickle";
    std::thread canceller([&] {
      for (int i = 0; i < 500 && waitForData; ++i) {
        size_t total = 0, received = 0;
        http.transferAmounts(total, received);
        if (received > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      VelmProgressSetCancel(progress, true);
    });
    const auto start = Clock::now();
    http.get();
    canceller.join();
    EXPECT_EQ(http.error(), 1007);
    EXPECT_EQ(http.httpResultCode(), 0);
    EXPECT_LT(SecondsSince(start), 8.0);
    VelmProgressRelease(progress);
  }
}

TEST_F(VelmHttpImplCurlTest, HundredMegabyteDownloadArrivesIntact) {
  constexpr qsizetype kSize = 100 * 1024 * 1024;
  QByteArray data(kSize, Qt::Uninitialized);
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (qsizetype i = 0; i + 8 <= kSize; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    memcpy(data.data() + i, &state, 8);
  }
  const std::string path = VelmTest::TestRoot() + "/download.bin";
  {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), kSize);
  }
  const QByteArray expected = QCryptographicHash::hash(data, QCryptographicHash::Md5);
  data = QByteArray();

  HttpReply reply;
  reply.bodyFile = path;
  reply.headers = {{"Content-Type", "application/octet-stream"}};
  ASSERT_TRUE(fServer.SetRoute("GET", "/big.bin", reply));

  __VelmProgress* progress = VelmProgressCreate();
  VelmHttp http;
  http.setProgress(progress);
  http.setUrl(Url(fServer, "/big.bin"));
  http.getBytes(QByteArray());
  EXPECT_EQ(http.error(), 0);
  EXPECT_EQ(http.httpResultCode(), 200);
  const QByteArray body = http.readAllBytes();
  EXPECT_EQ(body.size(), kSize);
  EXPECT_EQ(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex(), expected.toHex());
  size_t total = 0, received = 0;
  http.transferAmounts(total, received);
  EXPECT_EQ(received, static_cast<size_t>(kSize));
  VelmProgressRelease(progress);
}

TEST_F(VelmHttpImplCurlTest, ReplyBodiesStopAtTheirLimit) {
  constexpr qint64 kLimit = 64 * 1024;
  struct Case {
    const char* path;
    int64_t bodySize;    // -1: the raw reply below
    bool contentLength;  // announced, or ended by the connection
    int error;
  };
  // A header that announces one byte too many, then the connection closes: only libcurl's
  // own check of the announced length reports it as too long (a transfer that counted the
  // body alone would end as cut short).
  HttpReply announced;
  announced.action = HttpReply::Action::kRaw;
  announced.raw = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kLimit + 1) + "\r\n\r\n";
  ASSERT_TRUE(fServer.SetRoute("GET", "/announced", announced));
  const Case cases[] = {
      {"/exact", kLimit, true, 0},
      {"/exact-unannounced", kLimit, false, 0},
      {"/over", kLimit + 1, true, VelmHttp::kErrReplyTooLarge},
      {"/over-unannounced", kLimit + 1, false, VelmHttp::kErrReplyTooLarge},
      {"/long-unannounced", 32 << 20, false, VelmHttp::kErrReplyTooLarge},  // bounded even were the limit lost
      {"/announced", -1, true, VelmHttp::kErrReplyTooLarge},
  };
  VelmHttp http;  // one object: each request starts afresh
  http.setMaxReplyBytes(kLimit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.bodySize >= 0) {
      HttpReply reply;
      reply.bodySize = c.bodySize;
      reply.contentLength = c.contentLength;
      ASSERT_TRUE(fServer.SetRoute("GET", c.path, reply));
    }
    http.setUrl(Url(fServer, c.path));
    http.get();
    EXPECT_EQ(http.error(), c.error);
    EXPECT_EQ(http.httpResultCode(), c.error == 0 ? 200 : 0);
    EXPECT_EQ(http.readAllBytes().size(), c.error == 0 ? kLimit : 0);
  }

  // Without a limit (0, or less) the longer body arrives whole.
  for (qint64 none : {qint64(0), qint64(-1)}) {
    http.setMaxReplyBytes(none);
    http.setUrl(Url(fServer, "/over-unannounced"));
    http.get();
    EXPECT_EQ(http.error(), 0);
    EXPECT_EQ(http.readAllBytes().size(), kLimit + 1);
  }
}

// A sink takes every body as it arrives, whatever the status, and nothing of it is kept; the
// body limit counts what it took; a refusal ends the transfer with kErrSinkFailed.
TEST_F(VelmHttpImplCurlTest, ASinkTakesTheBodyAsItArrivesAndCanEndIt) {
  constexpr qint64 kLimit = 3 << 20;
  struct Case {
    const char* path;
    int64_t bodySize;
    bool contentLength;
    int status;
    qint64 refuseAfter;  // the sink refuses the piece that would take it past this; -1: never
    int error;
    int64_t taken;       // bytes the sink took
  };
  const Case cases[] = {
      {"/announced", 2 << 20, true, 200, -1, 0, 2 << 20},
      {"/unannounced", 2 << 20, false, 200, -1, 0, 2 << 20},
      {"/not-found", 5000, true, 404, -1, 0, 5000},
      {"/exact-unannounced", kLimit, false, 200, -1, 0, kLimit},
      {"/over-unannounced", kLimit + 1, false, 200, -1, VelmHttp::kErrReplyTooLarge, -1},
      {"/refused", 2 << 20, false, 200, 1 << 20, VelmHttp::kErrSinkFailed, -1},
      {"/refused-at-once", 2 << 20, true, 200, 0, VelmHttp::kErrSinkFailed, 0},
  };
  VelmHttp http;  // one object: each request starts afresh
  http.setMaxReplyBytes(kLimit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpReply reply;
    reply.status = c.status;
    reply.bodySize = c.bodySize;
    reply.contentLength = c.contentLength;
    ASSERT_TRUE(fServer.SetRoute("GET", c.path, reply));
    QCryptographicHash taken(QCryptographicHash::Md5);
    qint64 count = 0;
    http.setReplySink([&](const char* data, qint64 size) {
      if (c.refuseAfter >= 0 && count + size > c.refuseAfter) return false;
      taken.addData(QByteArrayView(data, size));
      count += size;
      return true;
    });
    http.setUrl(Url(fServer, c.path));
    http.get();
    EXPECT_EQ(http.error(), c.error);
    EXPECT_EQ(http.httpResultCode(), c.error == 0 ? c.status : 0);
    EXPECT_TRUE(http.readAllBytes().isEmpty()) << "nothing is kept";
    if (c.taken >= 0) {
      EXPECT_EQ(count, c.taken);
    }
    if (c.error == 0) {
      QCryptographicHash sent(QCryptographicHash::Md5);
      const QByteArray pattern("0123456789abcdef");
      QByteArray body;
      while (body.size() < c.bodySize) body.append(pattern);
      body.truncate(c.bodySize);
      sent.addData(body);
      EXPECT_EQ(taken.result().toHex(), sent.result().toHex()) << "every byte, in order";
    }
  }
  // Without a sink bodies are kept in memory again.
  http.setReplySink(nullptr);
  http.setUrl(Url(fServer, "/announced"));
  http.get();
  EXPECT_EQ(http.error(), 0);
  EXPECT_EQ(http.readAllBytes().size(), 2 << 20);
}

// Every reply body arrives byte for byte, over HTTP and HTTPS, whether its length is
// announced, right or wrong, or not. Bodies of a few MiB take the reservation on 2 MiB pages
// (its minimum lowered to them); a refused huge-page advice leaves an ordinary reservation.
TEST_F(VelmHttpImplCurlTest, BodiesArriveWholeWhateverTheirAnnouncedLength) {
  constexpr int64_t kSize = 5 * 1024 * 1024 + 123;  // over two 2 MiB pages, not whole ones
  constexpr int64_t kShort = 3 * 1024 * 1024 + 5;
  constexpr int kPartialFile = 18;  // libcurl: the transfer ended before the announced length
  const std::string body = PatternBody(kSize);
  const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";

  struct Case {
    const char* name;
    HttpReply reply;
    bool refuseAdvice;
    bool overTls;   // also over HTTPS (the body's end does not depend on the connection's)
    int error;
    int64_t kept;   // bytes of body kept: the first ones sent
  };
  auto sized = [](int64_t size, bool contentLength) {
    HttpReply reply;
    reply.bodySize = size;
    reply.bodyPattern = kBodyPattern;
    reply.contentLength = contentLength;
    return reply;
  };
  auto raw = [](std::string bytes) {
    HttpReply reply;
    reply.action = HttpReply::Action::kRaw;
    reply.raw = std::move(bytes);
    return reply;
  };
  const Case cases[] = {
      {"announced", sized(kSize, true), false, true, 0, kSize},
      {"announced, advice refused", sized(kSize, true), true, true, 0, kSize},
      {"announced, small", sized(1000, true), false, true, 0, 1000},
      {"chunked", raw(head + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(body, 1024 * 1024 + 7)), false, true, 0,
       kSize},
      {"ended by the connection", sized(kSize, false), false, false, 0, kSize},
      {"announced too short", raw(head + "Content-Length: " + std::to_string(kShort) + "\r\n\r\n" + body), false,
       false, 0, kShort},
      {"announced too long",
       raw(head + "Content-Length: " + std::to_string(kSize + 2 * 1024 * 1024) + "\r\n\r\n" + body), false, false,
       kPartialFile, kSize},
      {"empty, announced", sized(0, true), false, true, 0, 0},
      {"empty, ended by the connection", sized(0, false), false, false, 0, 0},
  };

  const VelmTest::TestCertificates& certs = Certificates();
  ASSERT_TRUE(certs.ok);
  HttpTestServer tls;
  ASSERT_TRUE(tls.StartTls(certs.serverCert, certs.serverKey));
  ScopedCaBundle bundle(certs.caFile);
  for (HttpTestServer* server : {&fServer, &tls}) {
    VelmHttp http;  // one object: each request starts with a new body
    for (const Case& c : cases) {
      if (server == &tls && !c.overTls) continue;
      SCOPED_TRACE(std::string(c.name) + (server == &tls ? " over HTTPS" : " over HTTP"));
      VelmHttpBody::Options options;
      options.hugeMinimum = VelmHttpBody::kHugePageBytes;
      options.refuseAdvice = c.refuseAdvice;
      ScopedBodyOptions scoped(options);
      ASSERT_TRUE(server->SetRoute("GET", "/body", c.reply));
      http.setUrl(Url(*server, "/body"));
      http.get();
      EXPECT_EQ(http.error(), c.error);
      EXPECT_EQ(http.httpResultCode(), c.error == 0 ? 200 : 0);
      const QByteArray got = http.readAllBytes();
      ASSERT_EQ(got.size(), c.kept);
      EXPECT_TRUE(got == QByteArray::fromRawData(body.data(), c.kept));
    }
  }
}

struct TlsCase {
  const char* name;
  bool trustTestCa;   // CURL_CA_BUNDLE names the test CA
  int certificate;    // 0 server (127.0.0.1), 1 other host, 2 self-signed
  bool ignoreSSLErrors;
  const char* host;
  int error;
};

TEST_F(VelmHttpImplCurlTest, TlsPeersAreVerifiedHostNameIncluded) {
  const VelmTest::TestCertificates& certs = Certificates();
  ASSERT_TRUE(certs.ok);
  constexpr int kNotVerified = 60;  // libcurl: peer certificate cannot be authenticated
  const TlsCase cases[] = {
      {"trusted", true, 0, false, "127.0.0.1", 0},
      {"trusted by name", true, 0, false, "localhost", 0},
      {"trusted, ignore set", true, 0, true, "127.0.0.1", 0},
      {"other host", true, 1, false, "127.0.0.1", kNotVerified},
      {"other host, ignore set", true, 1, true, "127.0.0.1", kNotVerified},
      {"self-signed, ignore set", true, 2, true, "127.0.0.1", kNotVerified},
      {"test CA not trusted", false, 0, true, "127.0.0.1", kNotVerified},
  };
  for (const TlsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string* cert[] = {&certs.serverCert, &certs.otherHostCert, &certs.selfSignedCert};
    const std::string* key[] = {&certs.serverKey, &certs.otherHostKey, &certs.selfSignedKey};
    HttpTestServer tls;
    ASSERT_TRUE(tls.StartTls(*cert[c.certificate], *key[c.certificate]));
    HttpReply reply;
    reply.body = "secure";
    ASSERT_TRUE(tls.SetRoute("GET", "/", reply));

    ScopedCaBundle bundle(c.trustTestCa ? certs.caFile : std::string());  // else the system store
    VelmHttp http;
    http.setIgnoreSSLErrors(c.ignoreSSLErrors);
    http.setUrl(QUrl(QString("https://%1:%2/").arg(c.host).arg(tls.Port())));
    http.get();
    EXPECT_EQ(http.error(), c.error);
    EXPECT_EQ(http.httpResultCode(), c.error == 0 ? 200 : 0);
    EXPECT_EQ(http.readAllBytes(), c.error == 0 ? QByteArray("secure") : QByteArray());
    if (c.error == 0) {
      const auto requests = tls.Requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_TRUE(requests[0].tls);
    }
  }
}

TEST_F(VelmHttpImplCurlTest, TraceLogHoldsNoSecret) {
  HttpReply reply;
  reply.headers = {{"Content-Type", "application/json"},
                   {"Set-Cookie", "sid=cookie-secret-5; Path=/"}};
  reply.body = R"({"session":"sess-secret-4","user_id":12,"name":"Ann"})";
  ASSERT_TRUE(fServer.SetRoute("POST", "/login", reply));

  LogCapture capture;
  VelmHttp::sLog = true;
  {
    VelmHttp http;
    VelmHttp::sLog = false;
    http.setUrl(Url(fServer, "/login?token=query-secret-6&page=2"));
    http.setBasicAuthentication("ann", "pw-secret-1");
    http.setHeader("X-Session-Token", "tok-secret-3");
    http.setNextRequestHeader("Content-Type", "application/json; charset=utf-8");
    http.post(R"({"email":"ann@example.com","passwd":"pw-secret-2","machine_guid":"g-1"})");
    EXPECT_EQ(http.error(), 0);
    EXPECT_EQ(http.httpResultCode(), 200);
    // The reply itself is untouched.
    EXPECT_TRUE(http.readAllBytesAsString().contains("sess-secret-4"));
  }
  const std::string log = capture.All();
  EXPECT_NE(log.find("Begin Curl"), std::string::npos);
  EXPECT_NE(log.find("End Curl"), std::string::npos);
  for (const char* secret : {"pw-secret-1", "pw-secret-2", "tok-secret-3", "sess-secret-4", "cookie-secret-5",
                             "query-secret-6", "YW5uOnB3LXNlY3JldC0x" /* base64 of ann:pw-secret-1 */}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
  // Lines keep their shape.
  for (const char* shape : {"Authorization: Basic <redacted>", "X-Session-Token: <redacted>",
                            "\"passwd\":\"<redacted>\"", "\"session\":\"<redacted>\"", "Set-Cookie: <redacted>",
                            "token=<redacted>&page=2", "\"email\":\"ann@example.com\""}) {
    EXPECT_NE(log.find(shape), std::string::npos) << shape;
  }
}

TEST_F(VelmHttpImplCurlTest, QuietObjectsLogNothing) {
  HttpReply reply;
  reply.body = "x";
  ASSERT_TRUE(fServer.SetRoute("GET", "/quiet", reply));
  LogCapture capture;
  VelmHttp http;
  http.setUrl(Url(fServer, "/quiet"));
  http.setBasicAuthentication("ann", "pw-secret-1");
  http.get();
  EXPECT_EQ(http.error(), 0);
  EXPECT_TRUE(capture.Lines().empty());
}

}  // namespace
