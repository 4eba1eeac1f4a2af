// VelmHttpOp::processReply: which exchanges count as a success, what is parsed, and the
// message of a failure.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "HttpTestSupport.h"
#include "VelmHttp.h"
#include "VelmHttpOp.h"

using VelmTest::HttpReply;
using VelmTest::HttpTestServer;

namespace {

struct ReplyCase {
  const char* name;
  int status;
  const char* contentType;  // nullptr: no Content-Type header
  const char* body;
  bool alwaysParseJson;
  bool result;
  const char* objectJson;  // expected object, compact
  bool documentNull;
};

TEST(VelmHttpOp, ProcessReplyFollowsStatusAndContentType) {
  HttpTestServer server;
  ASSERT_TRUE(server.Start());
  const ReplyCase cases[] = {
      {"500 html", 500, "text/html", "<p>oops</p>", false, false, "{}", true},
      {"200 plain", 200, "text/plain", "hello", false, true, "{}", true},
      {"404 json object", 404, "application/json", R"({"a":1})", false, true, R"({"a":1})", false},
      {"200 json in capitals", 200, "APPLICATION/JSON", R"({"a":1})", false, true, "{}", true},
      {"401 json in capitals", 401, "APPLICATION/JSON", R"({"a":1})", false, false, "{}", true},
      {"200 broken json", 200, "application/json", "{nope", false, true, "{}", true},
      {"401 broken json", 401, "application/json; charset=utf-8", "{nope", false, false, "{}", true},
      {"201 javascript", 201, "text/javascript", R"({"b":2})", false, true, R"({"b":2})", false},
      {"403 plain, parse anyway", 403, "text/plain", R"({"c":3})", true, true, R"({"c":3})", false},
      {"403 no type, parse anyway", 403, nullptr, R"({"c":3})", true, true, R"({"c":3})", false},
      {"204 json, empty body", 204, "application/json", "", false, true, "{}", true},
      {"400 json array", 400, "application/json", "[1,2]", false, true, "{}", false},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReply reply;
    reply.status = c.status;
    if (c.contentType) reply.headers = {{"Content-Type", c.contentType}};
    reply.body = c.body;
    ASSERT_TRUE(server.SetRoute("GET", "/r", reply));

    VelmHttp http;
    const QUrl url = VelmHttpTest::Url(server, "/r");
    http.setUrl(url);
    http.get();
    VelmHttpOp op;
    op.alwaysParseJson = c.alwaysParseJson;
    EXPECT_EQ(op.processReply(http), c.result);
    EXPECT_EQ(op.httpCode, c.status);
    EXPECT_EQ(op.error, 0);
    EXPECT_EQ(QJsonDocument(op.object).toJson(QJsonDocument::Compact), QByteArray(c.objectJson));
    EXPECT_EQ(op.document.isNull(), c.documentNull);
    const QString failure = QString("Error: 0 -  HttpCode: %1 Url: %2").arg(c.status).arg(url.toString());
    EXPECT_EQ(op.message, c.result ? QString() : failure);
  }
}

TEST(VelmHttpOp, TransportFailureIsNoSuccess) {
  VelmHttp http;
  http.setUrl(QUrl("http://no-such-host.invalid/x"));
  http.get();
  VelmHttpOp op;
  op.alwaysParseJson = true;
  EXPECT_FALSE(op.processReply(http));
  EXPECT_EQ(op.error, 1105);
  EXPECT_EQ(op.httpCode, 0);
  EXPECT_EQ(op.message, "Error: 1105 -  HttpCode: 0 Url: http://no-such-host.invalid/x");
}

TEST(VelmHttpOp, MessageKeepsThePreviousTextAndHidesUrlPasswords) {
  HttpTestServer server;
  ASSERT_TRUE(server.Start());
  HttpReply reply;
  reply.status = 500;
  ASSERT_TRUE(server.SetRoute("GET", "/fail", reply));
  VelmHttp http;
  http.setUrl(QUrl(QString("http://ann:pw-secret@127.0.0.1:%1/fail").arg(server.Port())));
  http.get();
  VelmHttpOp op;
  op.message = "earlier";
  EXPECT_FALSE(op.processReply(http));
  EXPECT_EQ(op.message, QString("Error: 0 - earlier HttpCode: 500 Url: http://ann@127.0.0.1:%1/fail").arg(server.Port()));
}

TEST(VelmHttpOp, LaterRepliesReplaceTheDocument) {
  HttpTestServer server;
  ASSERT_TRUE(server.Start());
  HttpReply first;
  first.headers = {{"Content-Type", "application/json"}};
  first.body = R"({"n":1})";
  ASSERT_TRUE(server.SetRoute("GET", "/one", first));
  HttpReply second = first;
  second.body = R"({"n":2,"m":3})";
  ASSERT_TRUE(server.SetRoute("GET", "/two", second));
  VelmHttp http;
  VelmHttpOp op;
  http.setUrl(VelmHttpTest::Url(server, "/one"));
  http.get();
  EXPECT_TRUE(op.processReply(http));
  EXPECT_EQ(op.object.value("n").toInt(), 1);
  http.setUrl(VelmHttpTest::Url(server, "/two"));
  http.get();
  EXPECT_TRUE(op.processReply(http));
  EXPECT_EQ(op.object.value("n").toInt(), 2);
  EXPECT_EQ(op.object.value("m").toInt(), 3);
  EXPECT_EQ(op.document.object(), op.object);
}

}  // namespace
