// VelmHttpRedact: secrets leave log text, the shape of each line stays.
#include <gtest/gtest.h>

#include "VelmHttpRedact.h"

namespace {

struct RedactCase {
  const char* input;
  const char* expected;
};

TEST(VelmHttpRedact, HeaderLines) {
  const RedactCase cases[] = {
      {"Authorization: Basic YWxpY2U6czNjcmV0\r\n", "Authorization: Basic <redacted>\r\n"},
      {"authorization: Bearer abc.def\r\n", "authorization: Bearer <redacted>\r\n"},
      {"Authorization: opaque\r\n", "Authorization: <redacted>\r\n"},
      {"Proxy-Authorization: Basic eHk=\n", "Proxy-Authorization: Basic <redacted>\n"},
      {"Cookie: sid=1; theme=dark\r\n", "Cookie: <redacted>\r\n"},
      {"set-cookie: sid=1\r\n", "set-cookie: <redacted>\r\n"},
      {"X-Session-Token: t0k\r\n", "X-Session-Token: <redacted>\r\n"},
      {"X-Api-Key: k\r\n", "X-Api-Key: <redacted>\r\n"},
      {"Content-Type: text/plain\r\n", "Content-Type: text/plain\r\n"},
      {"GET /a?session=s1&x=2 HTTP/1.1\r\nHost: h\r\n\r\n", "GET /a?session=<redacted>&x=2 HTTP/1.1\r\nHost: h\r\n\r\n"},
      {"HTTP/1.1 200 OK\r\n", "HTTP/1.1 200 OK\r\n"},
      {"", ""},
  };
  for (const RedactCase& c : cases) {
    EXPECT_EQ(VelmHttpRedactHeaderLines(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
  }
}

TEST(VelmHttpRedact, Bodies) {
  const RedactCase cases[] = {
      {R"({"email":"a@b.c","passwd":"p\"w","api_version":1})", R"({"email":"a@b.c","passwd":"<redacted>","api_version":1})"},
      {R"({ "session" : "abc", "user_id": 7 })", R"({ "session" : "<redacted>", "user_id": 7 })"},
      {R"({"token":12345,"n":1})", R"({"token":<redacted>,"n":1})"},
      {R"({"refresh_token":"r","Password":"P"})", R"({"refresh_token":"<redacted>","Password":"<redacted>"})"},
      {"user=ann&password=a%20b&keep=1", "user=ann&password=<redacted>&keep=1"},
      {"client_secret=zz", "client_secret=<redacted>"},
      {R"({"name":"session"})", R"({"name":"session"})"},
      {R"({"auth":"tok-123","author":"Ann"})", R"({"auth":"<redacted>","author":"Ann"})"},
      {"GET /api/products?auth=tok-123&lang=en", "GET /api/products?auth=<redacted>&lang=en"},
      {"plain text with no secrets", "plain text with no secrets"},
  };
  for (const RedactCase& c : cases) {
    EXPECT_EQ(VelmHttpRedactBody(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
  }
}

TEST(VelmHttpRedact, SecretNames) {
  for (const char* name : {"Authorization", "Cookie", "Set-Cookie", "session", "X-Auth-Token", "passwd", "password",
                           "client_secret", "api_key", "X-API-Key", "credentials", "auth", "AUTH", "pass", "pwd"}) {
    EXPECT_TRUE(VelmHttpIsSecretName(name)) << name;
  }
  for (const char* name : {"Content-Type", "email", "name", "user_id", "machine_guid", "Host", "author", "passage"}) {
    EXPECT_FALSE(VelmHttpIsSecretName(name)) << name;
  }
  EXPECT_EQ(kVelmHttpRedacted, "<redacted>");
}

}  // namespace
