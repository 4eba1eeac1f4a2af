// VelmHttp: what each request puts on the wire, which header lines persist, and the
// results read back from the object.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QUrlQuery>
#include <openssl/crypto.h>

#include <cstdlib>
#include <functional>
#include <unistd.h>

#include "HttpTestSupport.h"
#include "VelmHttp.h"
#include "VelmHttpPart.h"
#include "VelmCore/VelmProgress.h"

using VelmHttpTest::Url;
using VelmTest::HttpRecordedRequest;
using VelmTest::HttpReply;
using VelmTest::HttpTestServer;

namespace velm_http_tests {
namespace {

class VelmHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fServer.Start());
    HttpReply ok;
    ok.body = "done";
    ASSERT_TRUE(fServer.SetRoute("*", "/echo", ok));
  }

  HttpRecordedRequest OnlyRequest() {
    const auto requests = fServer.Requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? HttpRecordedRequest{} : requests.front();
  }

  HttpTestServer fServer;
};

struct RequestKindCase {
  const char* name;
  std::function<void(VelmHttp&)> run;
  const char* method;
  const char* body;
  bool hasContentLength;
};

TEST_F(VelmHttpTest, EachRequestKindGoesOutWithItsMethodAndBody) {
  static QByteArray uploadData("0123456789upload");
  const RequestKindCase cases[] = {
      {"post", [](VelmHttp& h) { h.post("{\"a\":1}"); }, "POST", "{\"a\":1}", true},
      {"patch", [](VelmHttp& h) { h.patch("patch-body"); }, "PATCH", "patch-body", true},
      {"deleteBytes", [](VelmHttp& h) { h.deleteBytes("gone"); }, "DELETE", "gone", true},
      {"get", [](VelmHttp& h) { h.get(); }, "GET", "", false},
      {"getBytes", [](VelmHttp& h) { h.getBytes("{\"q\":2}"); }, "GET", "{\"q\":2}", true},
      {"getBytes empty", [](VelmHttp& h) { h.getBytes(QByteArray()); }, "GET", "", true},
      {"put",
       [](VelmHttp& h) {
         QBuffer buffer(&uploadData);
         buffer.open(QIODevice::ReadOnly);
         h.put(&buffer, uploadData.size());
       },
       "PUT", "0123456789upload", true},
      {"put part of device",
       [](VelmHttp& h) {
         QBuffer buffer(&uploadData);
         buffer.open(QIODevice::ReadOnly);
         h.put(&buffer, 4);
       },
       "PUT", "0123", true},
  };
  for (const RequestKindCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fServer.ClearRequests());
    VelmHttp http;
    http.setUrl(Url(fServer, "/echo"));
    c.run(http);
    EXPECT_EQ(http.error(), 0);
    EXPECT_EQ(http.httpResultCode(), 200);
    EXPECT_EQ(http.readAllBytes(), "done");
    const HttpRecordedRequest request = OnlyRequest();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.body, c.body);
    EXPECT_EQ(request.HeaderCount("Content-Length"), c.hasContentLength ? 1 : 0);
    for (const auto& header : request.headers) {
      EXPECT_EQ(request.HeaderCount(header.name), 1) << header.name;
    }
    if (c.hasContentLength) {
      EXPECT_EQ(request.Header("Content-Length"), std::to_string(strlen(c.body)));
    }
  }
}

TEST_F(VelmHttpTest, UploadThatEndsBeforeItsSizeFails) {
  QByteArray shortData("abc");
  QBuffer buffer(&shortData);
  buffer.open(QIODevice::ReadOnly);
  VelmHttp http;
  http.setUrl(Url(fServer, "/echo"));
  http.put(&buffer, 10);
  EXPECT_EQ(http.error(), 26);  // libcurl's read error
  EXPECT_EQ(http.httpResultCode(), 0);

  VelmHttp noDevice;
  noDevice.setUrl(Url(fServer, "/echo"));
  noDevice.put(nullptr, 10);
  EXPECT_EQ(noDevice.error(), 1005);
}

TEST_F(VelmHttpTest, HeadersSetByTheCallerPersistAndAreSentOnce) {
  VelmHttp http;
  http.setUrl(Url(fServer, "/echo"));
  http.setHeader("X-Client", "one");
  http.setHeader("Accept", "text/plain");
  http.setHeader("x-client", "two");  // same name: replaces
  http.get();
  http.post("second");
  const auto requests = fServer.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const HttpRecordedRequest& r : requests) {
    EXPECT_EQ(r.HeaderCount("X-Client"), 1);
    EXPECT_EQ(r.Header("X-Client"), "two");
    EXPECT_EQ(r.HeaderCount("Accept"), 1);
    EXPECT_EQ(r.Header("Accept"), "text/plain");
  }
}

TEST_F(VelmHttpTest, HeaderLinesWithLineBreaksAreRefused) {
  VelmHttp http;
  http.setUrl(Url(fServer, "/echo"));
  http.setHeader("X-Evil", "a\r\nX-Injected: 1");
  http.setHeader("X-Bad\nName", "v");
  http.setHeader("X-Good", "fine");
  http.get();
  const HttpRecordedRequest request = OnlyRequest();
  EXPECT_FALSE(request.HasHeader("X-Injected"));
  EXPECT_FALSE(request.HasHeader("X-Evil"));
  EXPECT_EQ(request.Header("X-Good"), "fine");
}

TEST_F(VelmHttpTest, WhatOneRequestAddsDoesNotCarryOver) {
  QByteArray data("12345");
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);

  VelmHttp http;
  http.setUrl(Url(fServer, "/echo"));
  http.setHeader("Content-Type", "text/plain");
  http.setNextRequestHeader("Content-Type", "application/json; charset=utf-8");
  http.setNextRequestHeader("X-Once", "1");
  http.post("{}");
  http.put(&buffer, data.size());
  QUrlQuery query;
  query.addQueryItem("k", "v");
  http.postUrlFormEncoded(query);
  auto part = CoreRef<VelmHttpPart>::Adopt(new VelmHttpPart);
  part->setBody("p");
  http.addPart(part.get());
  http.postMultipart();
  http.post("last");

  const auto requests = fServer.Requests();
  ASSERT_EQ(requests.size(), 5u);
  // The one-request content type replaces the persistent one, once.
  EXPECT_EQ(requests[0].HeaderCount("Content-Type"), 1);
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(requests[0].Header("X-Once"), "1");
  // The upload's Content-Length is sent once, and only with the upload.
  EXPECT_FALSE(requests[1].HasHeader("X-Once"));
  EXPECT_EQ(requests[1].HeaderCount("Content-Length"), 1);
  EXPECT_EQ(requests[1].Header("Content-Length"), "5");
  EXPECT_EQ(requests[1].Header("Content-Type"), "text/plain");
  EXPECT_EQ(requests[2].HeaderCount("Content-Type"), 1);
  EXPECT_EQ(requests[2].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[3].HeaderCount("Content-Type"), 1);
  EXPECT_EQ(requests[3].Header("Content-Type").rfind("multipart/mixed; boundary=", 0), 0u);
  // The last request carries only the persistent lines again.
  EXPECT_EQ(requests[4].HeaderCount("Content-Type"), 1);
  EXPECT_EQ(requests[4].Header("Content-Type"), "text/plain");
  EXPECT_EQ(requests[4].Header("Content-Length"), "4");
  EXPECT_EQ(requests[4].body, "last");
}

TEST_F(VelmHttpTest, FormPostEncodesEveryField) {
  VelmHttp http;
  http.setUrl(Url(fServer, "/echo"));
  QUrlQuery query;
  query.addQueryItem("user", "a b+c");
  query.addQueryItem("note", "x&y=z%\xc3\xa9");
  http.postUrlFormEncoded(query);
  const HttpRecordedRequest request = OnlyRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, "user=a%20b%2Bc&note=x%26y%3Dz%25%C3%A9");
}

TEST_F(VelmHttpTest, BasicAuthenticationNeedsUserAndPassword) {
  struct Case {
    const char* user;
    const char* password;
    const char* expected;  // Authorization header, "" for none
  };
  const Case cases[] = {
      {"alice", "s3cret", "Basic YWxpY2U6czNjcmV0"},
      {"alice", "", ""},
      {"", "s3cret", ""},
      {"j\xc3\xb6rg", "p\xc3\xa4ss", "Basic asO2cmc6cMOkc3M="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    ASSERT_TRUE(fServer.ClearRequests());
    VelmHttp http;
    http.setUrl(Url(fServer, "/echo"));
    http.setBasicAuthentication(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
    http.get();
    const HttpRecordedRequest request = OnlyRequest();
    EXPECT_EQ(request.Header("Authorization"), c.expected);
    EXPECT_LE(request.HeaderCount("Authorization"), 1);
  }
}

TEST_F(VelmHttpTest, MultipartSendsEachPartWithItsHeadersInNameOrder) {
  VelmHttp http;
  http.setUrl(Url(fServer, "/echo"));
  const char* bodies[] = {"first body", "zweiter K\xc3\xb6rper", "{\"third\":3}"};
  std::vector<CoreRef<VelmHttpPart>> parts;
  for (int i = 0; i < 3; ++i) {
    auto part = CoreRef<VelmHttpPart>::Adopt(new VelmHttpPart);
    part->setHeader("X-Zeta", QString("z%1").arg(i));
    part->setHeader("Content-ID", QString("<part%1>").arg(i));
    part->setBody(QString::fromUtf8(bodies[i]));
    http.addPart(part.get());
    EXPECT_EQ(part->RefCount(), 2);  // ours and the client's
    parts.push_back(part);
  }
  http.postMultipart();
  EXPECT_EQ(http.error(), 0);
  for (const auto& part : parts) EXPECT_EQ(part->RefCount(), 1);  // the client let go

  const HttpRecordedRequest request = OnlyRequest();
  EXPECT_EQ(request.method, "POST");
  const std::string contentType = request.Header("Content-Type");
  ASSERT_EQ(contentType.rfind("multipart/mixed; boundary=", 0), 0u);
  const std::string boundary = "--" + contentType.substr(strlen("multipart/mixed; boundary="));
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const size_t start = request.body.find(boundary, at);
    ASSERT_NE(start, std::string::npos);
    const size_t next = request.body.find(boundary, start + boundary.size());
    ASSERT_NE(next, std::string::npos);
    const std::string section = request.body.substr(start, next - start);
    const std::string name = "name=\"FakeName " + std::to_string(i) + "\"";
    EXPECT_NE(section.find(name), std::string::npos) << section;
    const size_t contentId = section.find("Content-ID: <part" + std::to_string(i) + ">");
    const size_t zeta = section.find("X-Zeta: z" + std::to_string(i));
    ASSERT_NE(contentId, std::string::npos) << section;
    ASSERT_NE(zeta, std::string::npos) << section;
    EXPECT_LT(contentId, zeta);  // name order
    EXPECT_NE(section.find(std::string("\r\n\r\n") + bodies[i] + "\r\n"), std::string::npos) << section;
    at = next;
  }
  EXPECT_EQ(request.body.find(boundary + "--"), at);

  // The parts were used up: the next multipart request holds only the new one.
  ASSERT_TRUE(fServer.ClearRequests());
  auto last = CoreRef<VelmHttpPart>::Adopt(new VelmHttpPart);
  last->setBody("only me");
  http.addPart(last.get());
  http.postMultipart();
  const HttpRecordedRequest second = OnlyRequest();
  EXPECT_NE(second.body.find("only me"), std::string::npos);
  EXPECT_EQ(second.body.find("first body"), std::string::npos);
  EXPECT_NE(second.body.find("name=\"FakeName 0\""), std::string::npos);
}

TEST_F(VelmHttpTest, ResultsOfTheLastRequest) {
  HttpReply reply;
  reply.status = 404;
  reply.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"X-Trace-Id", "abc: def"}, {"X-Empty", ""}};
  reply.body = "missing";
  ASSERT_TRUE(fServer.SetRoute("GET", "/missing", reply));
  HttpReply bad;
  bad.body = std::string("ok \xff\xfe end");
  ASSERT_TRUE(fServer.SetRoute("GET", "/bad-utf8", bad));

  VelmHttp http;
  EXPECT_EQ(http.httpResultCode(), 0);
  EXPECT_EQ(http.error(), 0);
  http.setUrl(Url(fServer, "/missing"));
  EXPECT_EQ(http.url(), Url(fServer, "/missing"));
  EXPECT_EQ(http.get(), 0);
  EXPECT_EQ(http.error(), 0);  // an HTTP error status is no transport error
  EXPECT_EQ(http.httpResultCode(), 404);
  EXPECT_EQ(http.readAllBytesAsString(), "missing");
  EXPECT_EQ(http.replyContentType(), "text/html; charset=utf-8");
  EXPECT_TRUE(http.errorMsg().isEmpty());
  EXPECT_EQ(http.replyHeader("x-trace-id"), "abc: def");
  EXPECT_TRUE(http.hasReplyHeader("X-EMPTY"));
  EXPECT_EQ(http.replyHeader("X-Empty"), "");
  EXPECT_FALSE(http.hasReplyHeader("X-Absent"));
  EXPECT_EQ(http.replyHeader("X-Absent"), "");

  // The next reply's headers replace the previous ones.
  http.setUrl(Url(fServer, "/bad-utf8"));
  http.get();
  EXPECT_EQ(http.httpResultCode(), 200);
  EXPECT_FALSE(http.hasReplyHeader("X-Trace-Id"));
  EXPECT_TRUE(http.replyContentType().isEmpty());
  const QString text = http.readAllBytesAsString();
  EXPECT_TRUE(text.startsWith("ok "));
  EXPECT_TRUE(text.endsWith(" end"));
  EXPECT_TRUE(text.contains(QChar::ReplacementCharacter));
}

TEST_F(VelmHttpTest, ProgressObjectIsHeldOnce) {
  __VelmProgress* progress = VelmProgressCreate();
  {
    VelmHttp http;
    http.setProgress(progress);
    http.setProgress(progress);
    EXPECT_EQ(VelmProgressRetain(progress), 3);  // ours, the client's, this one
    VelmProgressRelease(progress);
    http.setProgress(nullptr);
    EXPECT_EQ(VelmProgressRetain(progress), 2);
    VelmProgressRelease(progress);
    http.setProgress(progress);
  }
  // The client released its reference when it went away.
  EXPECT_EQ(VelmProgressRetain(progress), 2);
  VelmProgressRelease(progress);
  EXPECT_EQ(VelmProgressRelease(progress), 0);
}

TEST_F(VelmHttpTest, ConstantsHaveTheirTexts) {
  EXPECT_EQ(kVelmHttpContentType, "Content-Type");
  EXPECT_EQ(kVelmHttpContentLength, "Content-Length");
  EXPECT_EQ(kVelmHttpContentRange, "Content-Range");
  EXPECT_EQ(kVelmHttpAcceptType, "Accept");
  EXPECT_EQ(kVelmHttpContentFormUrlEncoded, "application/x-www-form-urlencoded");
  EXPECT_EQ(kVelmHttpContentApplicationJson, "application/json; charset=UTF-8");
  EXPECT_EQ(kVelmHttpAuthorization, "Authorization");
  EXPECT_EQ(kVelmHttpContentApplicationHttp, "application/http");
  EXPECT_EQ(kVelmHttpContentTransferEncoding, "Content-Transfer-Encoding");
  EXPECT_EQ(kVelmHttpContentTransferEncodingBinary, "Binary");
  EXPECT_EQ(kVelmHttpContentID, "Content-ID");
  EXPECT_EQ(kVelmHttpUserAgent, "User-Agent");
}

TEST(VelmHttpGlobal, StartupAndShutdownAnswerLibcurl) {
  EXPECT_EQ(VelmHttp::startup(), 0);
  VelmHttp::shutdown();
  EXPECT_EQ(VelmHttp::startup(), 0);  // leave libcurl initialised for the other tests
}

// Run at exit after whatever registered itself later (OpenSSL's clean-up, if any): ends the
// process with 0 only if OpenSSL is still usable, i.e. no clean-up of it ran.
void EndTellingWhetherOpenSslWasCleanedUp() {
  ::_exit(OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1 ? 0 : 3);
}

// Whichever user starts OpenSSL first, exit() runs no clean-up of it, which would free its
// locks while a finished thread's thread-exit handler may still take them.
TEST(VelmHttpGlobal, OpenSslIsNeverCleanedUpAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: OpenSSL not yet started
  const struct {
    const char* starter;
    std::function<void()> start;
  } kCases[] = {
      {"libcurl's start", [] { VelmHttp::startup(); }},
      {"a transfer's handle", [] { VelmHttp http; }},
  };
  for (const auto& c : kCases) {
    EXPECT_EXIT(
        {
          std::atexit(EndTellingWhetherOpenSslWasCleanedUp);
          c.start();
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << c.starter;
  }
}

}  // namespace
}  // namespace velm_http_tests
