// VelmAppMgrAPI against the mock cloud service: what each call puts on the wire, how
// every status and transport outcome maps to the call's result, and how catalogue
// entries are parsed.
#include "VelmAppMgrAPI.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "HttpTestSupport.h"
#include "MockCloudServer.h"
#include "TestRoot.h"
#include "UnansweredPeer.h"
#include "VelmPeerText.h"

using VelmTest::HttpRecordedRequest;
using VelmTest::HttpTestServer;
using VelmTest::MockCloudServer;
using Api = VelmAppMgrAPI;

namespace {

const char kEmail[] = "developer@example.com";
const char kPassword[] = "velm-mock";

// Parses a recorded request body as a JSON object. A body that is not a JSON object gives an empty
// object rather than an error, so the contains() checks below just come out false.
QJsonObject BodyOf(const HttpRecordedRequest& request) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

// Serialises without spaces. QJsonObject keeps its keys sorted, so an expected body built here
// matches the client's bytes only if the client also writes api_version, session and the rest in
// alphabetical order.
std::string Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// One mock cloud server is shared by every test of the suite and started once. Each test gets a
// fresh client and log capture, because gtest builds a new fixture object per test, and SetUp
// wipes the mock's faults and recorded requests.
class VelmAppMgrAPITest : public ::testing::Test {
 protected:
  // Runs once before the first test. The mock keeps its state under the test root. CURL_CA_BUNDLE
  // is set for the whole process so TLS to the mock verifies. It is not restored here; tests that
  // start their own mock put it back through TrustTheSharedMockAgain.
  static void SetUpTestSuite() {
    sMock = new MockCloudServer();
    ASSERT_TRUE(sMock->Start(VelmTest::TestRoot() + "/mock-cloud"));
    setenv("CURL_CA_BUNDLE", sMock->CaFile().c_str(), 1);
  }
  // Runs once after the last test. The pointer is nulled so that SetUp's check catches any later
  // use.
  static void TearDownTestSuite() {
    delete sMock;
    sMock = nullptr;
  }

  // The shared mock must exist, and its faults and request log must be empty, so Requests() counts
  // only this test's traffic: one login gives size 1u. The base URL is set per test because each
  // test's client starts without one.
  void SetUp() override {
    ASSERT_NE(sMock, nullptr);
    ASSERT_TRUE(sMock->ClearFaults());
    ASSERT_TRUE(sMock->ClearRequests());
    fApi.setBaseURL(QString::fromStdString(sMock->BaseUrl()));
  }

  // The client is made with new in the member initialiser and freed only here, through its
  // Release().
  void TearDown() override { fApi.Release(); }

  // Sends the shared mock's account with machine GUID "machine-1" and no progress object. It
  // returns the call's result code, which is 0 on success.
  int Login(Api::t_LoginResponse& response, const QString& password = kPassword) {
    return fApi.login({QString::fromLatin1(kEmail), password, QStringLiteral("machine-1")}, nullptr, response);
  }

  // Uses EXPECT rather than ASSERT because ASSERT cannot return a value from a non-void function.
  // A failed sign-in therefore yields an empty session, and the test carries on with it.
  QString SignIn() {
    Api::t_LoginResponse response;
    EXPECT_EQ(Login(response), 0);
    return response.session;
  }

  // Signs in and asks for the catalogue, which the mock answers with body: the call's result.
  int ProductsAnswering(const QByteArray& body, Api::t_ProductsResponse& response) {
    // The session is needed because the products route still checks the request before the
    // injected reply is sent.
    const QString session = SignIn();
    // The reply body travels as Base64 inside the fault's JSON, so any bytes reach the client
    // unchanged. This includes the invalid UTF-8 that TextThatIsNotUtf8DropsOnlyItsEntry sends.
    const std::string fault = R"({"kind":"reply","body_base64":")" + body.toBase64().toStdString() + R"("})";
    // -1 stands for "the mock refused the fault". Every caller asserts a result of 0, so a refused
    // fault fails the test there.
    if (!sMock->SetFault("products", fault)) return -1;
    return fApi.products({session, QString(), QStringLiteral("en")}, nullptr, response);
  }

  // Returns the mock's requests since the last ClearRequests, in arrival order; tests index them
  // as [0], [1] and so on.
  std::vector<HttpRecordedRequest> Requests() { return sMock->Requests(); }

  // Starts a mock of the test's own on state and points the API and the CA bundle at it.
  bool StartOwnMock(MockCloudServer& mock, const std::string& state) {
    // Start fails when another mock already runs on the same state folder. In that case neither
    // the CA bundle nor the base URL is changed.
    if (!mock.Start(state)) return false;
    // Each state folder has its own CA, so the bundle must follow the mock the client talks to, or
    // verification fails.
    setenv("CURL_CA_BUNDLE", mock.CaFile().c_str(), 1);
    fApi.setBaseURL(QString::fromStdString(mock.BaseUrl()));
    return true;
  }
  // Points the CA bundle back at the shared mock when it goes.
  struct TrustTheSharedMockAgain {
    // Needs sMock to be alive. Declared at the top of a test, it runs after every mock the test
    // started has gone, including when an ASSERT returns early.
    ~TrustTheSharedMockAgain() { setenv("CURL_CA_BUNDLE", sMock->CaFile().c_str(), 1); }
  };

  static MockCloudServer* sMock;
  // Every test therefore starts with the client's default limits, logging level and trailing-slash
  // setting.
  Api& fApi = *new Api();  // released in TearDown, as owners do
  // Registered for the fixture's whole life, so every line the client logs during the test is kept
  // and can be searched with All().
  VelmHttpTest::LogCapture fLog;
};

MockCloudServer* VelmAppMgrAPITest::sMock = nullptr;

// -- log-in ---------------------------------------------------------------------

TEST_F(VelmAppMgrAPITest, LoginSignsInAndPutsTheRequestOnTheWire) {
  Api::t_LoginResponse response;
  ASSERT_EQ(Login(response), 0);
  EXPECT_EQ(response.httpCode, 200);
  // The shared mock issues 32-character session tokens. The same token must appear in the mock's
  // list of live sessions.
  EXPECT_EQ(response.session.size(), 32);
  EXPECT_EQ(response.userId, 4242);
  EXPECT_EQ(response.displayName, QStringLiteral("Mock Developer"));
  EXPECT_EQ(response.channel, QStringLiteral("release"));
  EXPECT_TRUE(response.message.isEmpty());
  const auto sessions = sMock->Sessions();
  EXPECT_NE(std::find(sessions.begin(), sessions.end(), response.session.toStdString()), sessions.end());

  const auto requests = Requests();
  // Exactly one request: the client sends no retries and no extra requests before the login.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/login");
  EXPECT_TRUE(requests[0].tls);
  // One Content-Type header, not duplicated, carrying the JSON type and its charset.
  EXPECT_EQ(requests[0].HeaderCount("Content-Type"), 1);
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json; charset=utf-8");
  // The expected body shows the wire format: compact JSON, keys in alphabetical order, api_version
  // 1, and the password sent as "passwd".
  EXPECT_EQ(requests[0].body, R"({"api_version":1,"email":"developer@example.com","machine_guid":"machine-1",)"
                              R"("passwd":"velm-mock"})");

  // The success line keeps its shape; neither the session nor the password is logged.
  const std::string log = fLog.All();
  EXPECT_NE(log.find("Login Successful. Session ID: <redacted>"), std::string::npos) << log;
  EXPECT_EQ(log.find(response.session.toStdString()), std::string::npos);
  EXPECT_EQ(log.find(kPassword), std::string::npos);
}

TEST_F(VelmAppMgrAPITest, LoginCarriesTheAccountMessageAndAnEmptyMachineGuid) {
  Api::t_LoginResponse response;
  // The beta account, with an empty machine GUID. The mock answers with a message and the beta
  // channel.
  ASSERT_EQ(fApi.login({QStringLiteral("beta@example.com"), QStringLiteral("velm-beta"), QString()}, nullptr, response), 0);
  EXPECT_EQ(response.message, QStringLiteral("Welcome to the beta channel."));
  EXPECT_EQ(response.channel, QStringLiteral("beta"));
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  // An empty GUID is still sent as an empty string, not left out of the body.
  EXPECT_TRUE(BodyOf(requests[0]).contains("machine_guid"));
  EXPECT_EQ(BodyOf(requests[0])["machine_guid"].toString(), QString());
}

TEST_F(VelmAppMgrAPITest, TrailingSlashFollowsEveryPath) {
  // Set before any call, the flag applies to all three routes. The paths recorded below each end
  // in "/".
  fApi.appendTrailingSlash = true;
  const QString session = SignIn();
  Api::t_ProductsResponse products;
  ASSERT_EQ(fApi.products({session, QString(), QStringLiteral("en")}, nullptr, products), 0);
  int httpCode = 0;
  ASSERT_EQ(fApi.logout({session}, nullptr, httpCode), 0);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/api/login/");
  EXPECT_EQ(requests[1].path, "/api/products/");
  EXPECT_EQ(requests[2].path, "/api/logout/");
}

TEST_F(VelmAppMgrAPITest, MissingFieldsFailBeforeAnyTraffic) {
  Api::t_LoginResponse login;
  Api::t_ProductsResponse products;
  int httpCode = -1;
  // Result 1005 is what each missing required input gives: an empty email, an empty password, an
  // empty logout session, a products call with neither session nor auth token, and a products call
  // with no language.
  EXPECT_EQ(fApi.login({QString(), QStringLiteral("p"), QString()}, nullptr, login), 1005);
  EXPECT_EQ(fApi.login({QStringLiteral("a@b"), QString(), QString()}, nullptr, login), 1005);
  EXPECT_EQ(fApi.logout({QString()}, nullptr, httpCode), 1005);
  EXPECT_EQ(fApi.products({QString(), QString(), QStringLiteral("en")}, nullptr, products), 1005);
  EXPECT_EQ(fApi.products({QStringLiteral("s"), QString(), QString()}, nullptr, products), 1005);

  // Adopt takes the first reference, so this client is freed when the CoreRef goes out of scope.
  // It never gets a base URL, and every call returns 1034.
  const CoreRef<Api> unset = CoreRef<Api>::Adopt(new Api());
  EXPECT_EQ(unset->login({QStringLiteral("a@b"), QStringLiteral("p"), QString()}, nullptr, login), 1034);
  EXPECT_EQ(unset->logout({QStringLiteral("s")}, nullptr, httpCode), 1034);
  EXPECT_EQ(unset->products({QStringLiteral("s"), QString(), QStringLiteral("en")}, nullptr, products), 1034);

  // None of the eight refused calls reached the mock, and the logout's httpCode keeps its -1.
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(httpCode, -1);
  // The missing base URL is logged as a numbered event line.
  EXPECT_NE(fLog.All().find("Event (1034)"), std::string::npos);
}

// One row of a status table. The tests preload httpCode with -1, so an expected -1 means "the call
// never wrote a status".
struct StatusCase {
  const char* name;
  const char* fault;  // the mock's fault description
  int result;
  int httpCode;       // -1: the response's status is not set
};

// Results by case: 400, 401, 429 and 500 map to their own codes. 403 and 503 return 0 with the
// status left for the caller to read. A 404 on a POST counts as a failed exchange (1094). A 200
// whose body or content type is wrong gives 1003. A cut or closed reply gives 1094 with no status.
const StatusCase kLoginCases[] = {
    {"400", R"({"kind":"status","status":400})", 1103, 400},
    {"401", R"({"kind":"status","status":401})", 1089, 401},
    {"429", R"({"kind":"status","status":429})", 1096, 429},
    {"500", R"({"kind":"status","status":500})", 1102, 500},
    {"403 is the caller's", R"({"kind":"status","status":403})", 0, 403},
    {"503 is the caller's", R"({"kind":"status","status":503})", 0, 503},
    {"404 on a POST", R"({"kind":"status","status":404})", 1094, 404},
    {"api_version 2", R"({"kind":"reply","body":{"api_version":2,"session":"s","user_id":1,"name":"n"}})", 1003, 200},
    {"no session", R"({"kind":"reply","body":{"api_version":1,"user_id":1,"name":"n"}})", 1003, 200},
    {"no user id", R"({"kind":"reply","body":{"api_version":1,"session":"s","name":"n"}})", 1003, 200},
    {"no display name", R"({"kind":"reply","body":{"api_version":1,"session":"s","user_id":1}})", 1003, 200},
    {"wrong content type", R"({"kind":"content_type"})", 1003, 200},
    {"cut-off body", R"({"kind":"cut"})", 1094, -1},
    {"closed without reply", R"({"kind":"close"})", 1094, -1},
};

TEST_F(VelmAppMgrAPITest, LoginStatusTable) {
  // Faults are keyed by route, so each SetFault("login") replaces the previous row's fault.
  for (const StatusCase& c : kLoginCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sMock->SetFault("login", c.fault));
    Api::t_LoginResponse response;
    // The sentinels show whether the call wrote these fields at all.
    response.httpCode = -1;
    response.session = QStringLiteral("untouched");
    EXPECT_EQ(Login(response), c.result);
    EXPECT_EQ(response.httpCode, c.httpCode);
    // Whenever the status is not 200, the session keeps its sentinel: it is written only from a
    // 200 reply.
    if (c.httpCode != 200) {
      EXPECT_EQ(response.session, QStringLiteral("untouched"));
    }
  }
  // The log is not cleared between rows, so these lines may come from any row. Each missing-field
  // row has its own line.
  const std::string log = fLog.All();
  EXPECT_NE(log.find("Login HTTP Error: 429."), std::string::npos);
  EXPECT_NE(log.find("Login API is speaking a version we don't understand."), std::string::npos);
  EXPECT_NE(log.find("Login API did not return a session."), std::string::npos);
  EXPECT_NE(log.find("Login API did not return a user ID."), std::string::npos);
  EXPECT_NE(log.find("Login API did not return a display name."), std::string::npos);
}

TEST_F(VelmAppMgrAPITest, WrongPasswordIsUnauthorized) {
  Api::t_LoginResponse response;
  // The mock's own 401 for a wrong password, with no fault injected, maps to 1089 and leaves the
  // session empty.
  EXPECT_EQ(Login(response, QStringLiteral("wrong")), 1089);
  EXPECT_EQ(response.httpCode, 401);
  EXPECT_TRUE(response.session.isEmpty());
}

// -- log-out ------------------------------------------------------------------

TEST_F(VelmAppMgrAPITest, LogoutEndsTheSession) {
  // Logging level 1 is enough for this test's lines. NotFoundLinesAppearFromLoggingLevelOne shows
  // what the level adds.
  fApi.setLogging(1);
  const QString session = SignIn();
  int httpCode = 0;
  ASSERT_EQ(fApi.logout({session}, nullptr, httpCode), 0);
  EXPECT_EQ(httpCode, 200);
  // After the log-out, the mock no longer lists the session as live.
  for (const std::string& live : sMock->Sessions()) EXPECT_NE(live, session.toStdString());
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].path, "/api/logout");
  EXPECT_EQ(requests[1].HeaderCount("Content-Type"), 1);
  // The log-out body holds only api_version and the session, in key order.
  EXPECT_EQ(requests[1].body, Compact(QJsonObject{{"api_version", 1}, {"session", session}}));
  const std::string log = fLog.All();
  EXPECT_NE(log.find("Logout Successful. Session ID: <redacted>"), std::string::npos);
  EXPECT_EQ(log.find(session.toStdString()), std::string::npos);

  // The session is gone: the mock answers 401.
  EXPECT_EQ(fApi.logout({session}, nullptr, httpCode), 1089);
  // A second log-out of the same session gets the mock's 401.
  EXPECT_EQ(httpCode, 401);
}

// A restarted mock keeps the sessions of its state folder (never the tokens in the clear);
// a new folder starts without any, and a log-out ends a kept session.
TEST_F(VelmAppMgrAPITest, SessionsOutliveARestartOfTheMockInItsStateFolder) {
  const std::string folder = VelmTest::TestRoot() + "/mock-restarted";
  const std::string fresh = VelmTest::TestRoot() + "/mock-fresh";
  // Declared first, so it is destroyed last, after every mock this test starts below, including
  // `last`.
  TrustTheSharedMockAgain restoreCa;
  // Only the status is read. A 401 also gives a nonzero result, which is ignored here.
  auto catalogueStatus = [this](const QString& session) {
    Api::t_ProductsResponse response;
    fApi.products({session, QString(), QStringLiteral("en")}, nullptr, response);
    return response.httpCode;
  };

  QString session;
  {
    // Each inner scope stops its mock when it ends, so the next Start on the same folder is a
    // restart.
    MockCloudServer first;
    ASSERT_TRUE(StartOwnMock(first, folder));
    session = SignIn();
    ASSERT_FALSE(session.isEmpty());
  }
  // The mock keeps its sessions in sessions.json inside the state folder. The file must exist, but
  // must not hold the token's text.
  const std::string kept = VelmTest::ReadFile(folder + "/sessions.json");
  EXPECT_FALSE(kept.empty());
  EXPECT_EQ(kept.find(session.toStdString()), std::string::npos) << "the token is kept in the clear";

  {
    MockCloudServer again;
    ASSERT_TRUE(StartOwnMock(again, folder));
    // 200 with the old token shows the session survived the restart; a made-up token still gets
    // 401.
    EXPECT_EQ(catalogueStatus(session), 200);
    EXPECT_EQ(catalogueStatus(QStringLiteral("not-a-session")), 401);
  }
  {
    MockCloudServer other;
    // A mock on a different folder knows none of the first folder's sessions.
    ASSERT_TRUE(StartOwnMock(other, fresh));
    EXPECT_EQ(catalogueStatus(session), 401);
  }
  {
    MockCloudServer third;
    ASSERT_TRUE(StartOwnMock(third, folder));
    int httpCode = 0;
    // A log-out on a restarted mock ends a kept session. The final restart shows that the removal
    // was saved too.
    ASSERT_EQ(fApi.logout({session}, nullptr, httpCode), 0);
    EXPECT_EQ(httpCode, 200);
    EXPECT_EQ(catalogueStatus(session), 401);
  }
  MockCloudServer last;
  ASSERT_TRUE(StartOwnMock(last, folder));
  EXPECT_EQ(catalogueStatus(session), 401);
}

// A restarted mock serves the builds it published before, until a new catalogue is set;
// a second mock on a state folder in use ends without touching it, and the running one
// keeps answering over TLS.
TEST_F(VelmAppMgrAPITest, PublishedBuildsOutliveARestartOfTheMock) {
  const std::string folder = VelmTest::TestRoot() + "/mock-published";
  const QString name = QStringLiteral("Velm Quorvane 2024");
  TrustTheSharedMockAgain restoreCa;
  // The entry as served: version, installer path, MD5 and size; empty when not served.
  auto entry = [&]() -> std::vector<std::string> {
    Api::t_ProductsResponse response;
    if (fApi.products({QString(), QStringLiteral("mock-auth-token"), QStringLiteral("en")}, nullptr, response) != 0) {
      return {};
    }
    for (const Api::t_Product& product : response.products) {
      if (product.name != name) continue;
      return {product.version.toStdString(), QUrl(product.downloads.macUrl).path().toStdString(),
              product.downloads.macMd5.toStdString(), std::to_string(product.downloads.macSize)};
    }
    return {};
  };

  std::vector<std::string> original, published;
  {
    MockCloudServer first;
    ASSERT_TRUE(StartOwnMock(first, folder));
    original = entry();
    ASSERT_EQ(original.size(), 4u);
    std::string version;
    // Publish gives the new build's version through its out-parameter. The entry must then carry
    // that version and a different installer path.
    ASSERT_TRUE(first.Publish(name.toStdString(), 0, &version));
    published = entry();
    ASSERT_EQ(published.size(), 4u);
    EXPECT_EQ(published[0], version);
    EXPECT_NE(published[0], original[0]);
    EXPECT_NE(published[1], original[1]) << "a new installer for the new build";
  }
  {
    MockCloudServer again;
    ASSERT_TRUE(StartOwnMock(again, folder));
    // A new mock on the same folder serves the published build, not the original one.
    EXPECT_EQ(entry(), published) << "the published build outlived the restart";

    // Snapshots of the CA and control files, taken before the refused second start, so the checks
    // below can show it touched neither.
    const std::string ca = VelmTest::ReadFile(folder + "/certs/ca.pem");
    const std::string control = VelmTest::ReadFile(folder + "/control.json");
    ASSERT_FALSE(ca.empty());
    {
      MockCloudServer second;
      // A second mock on a folder already in use must refuse to start.
      EXPECT_FALSE(second.Start(folder)) << "one mock per state folder";
    }
    EXPECT_EQ(VelmTest::ReadFile(folder + "/certs/ca.pem"), ca) << "the certificates stay";
    EXPECT_EQ(VelmTest::ReadFile(folder + "/control.json"), control);
    // Points the bundle at the running mock's CA again. The check after it then rests on the
    // certificate files the refused start left in place.
    setenv("CURL_CA_BUNDLE", again.CaFile().c_str(), 1);
    EXPECT_EQ(entry(), published) << "the running mock still answers over TLS";

    // catalogue.json lives beside the mock's script: the script path up to its last '/'. Setting
    // it replaces the published build, and the final restart shows that replacement was saved.
    ASSERT_TRUE(again.SetCatalogue(VelmTest::ReadFile(MockCloudServer::ScriptPath().substr(
        0, MockCloudServer::ScriptPath().rfind('/')) + "/catalogue.json")));
    EXPECT_EQ(entry(), original) << "a new catalogue replaces what was published";
  }
  MockCloudServer last;
  ASSERT_TRUE(StartOwnMock(last, folder));
  EXPECT_EQ(entry(), original);
}

TEST_F(VelmAppMgrAPITest, LogoutStatusTable) {
  // Unlike the login table, a 404 on a log-out gives 1094 with no status written. 418 returns 0
  // with the status for the caller.
  const StatusCase cases[] = {
      {"400", R"({"kind":"status","status":400})", 1103, 400},
      {"429", R"({"kind":"status","status":429})", 1096, 429},
      {"500", R"({"kind":"status","status":500})", 1102, 500},
      {"418 is the caller's", R"({"kind":"status","status":418})", 0, 418},
      {"404 on a POST", R"({"kind":"status","status":404})", 1094, -1},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sMock->SetFault("logout", c.fault));
    int httpCode = -1;
    // The injected fault answers whatever session is sent, so a placeholder session does the job.
    EXPECT_EQ(fApi.logout({QStringLiteral("any")}, nullptr, httpCode), c.result);
    EXPECT_EQ(httpCode, c.httpCode);
  }
  EXPECT_NE(fLog.All().find("Logout HTTP Error: 418."), std::string::npos);
}

// -- catalogue ----------------------------------------------------------------

TEST_F(VelmAppMgrAPITest, CatalogueOfTheMockHasEveryProductWithItsFiles) {
  const QString session = SignIn();
  Api::t_ProductsResponse response;
  // Language "de" selects the German texts, such as the description checked below.
  ASSERT_EQ(fApi.products({session, QString(), QStringLiteral("de")}, nullptr, response), 0);
  EXPECT_EQ(response.httpCode, 200);
  // The mock's catalogue has 21 entries: the first is checked field by field, and the manager's
  // own entry comes last.
  ASSERT_EQ(response.products.size(), 21u);
  const Api::t_Product& first = response.products.front();
  EXPECT_EQ(first.name, QStringLiteral("Velm Quorvane 2024"));
  EXPECT_EQ(first.version, QStringLiteral("18.1.0.101"));  // the service's "<year - 2006>.minor.patch.build"
  EXPECT_EQ(first.description, QString::fromUtf8("Velm Quorvane 2024 für Fotografen."));
  EXPECT_TRUE(first.visible);
  EXPECT_EQ(first.downloads.macMd5.size(), 32);
  EXPECT_GT(first.downloads.macSize, 0);
  EXPECT_EQ(first.osMajor, 10);
  EXPECT_EQ(first.osMinor, 15);
  EXPECT_EQ(first.vram, 2048);
  EXPECT_FALSE(first.vulkanPresent);  // Windows requirements are not read here
  // The manager's own entry comes last; the lists' cases are among the others.
  const Api::t_Product& manager = response.products.back();
  EXPECT_EQ(manager.name, QStringLiteral("Velm Application Manager"));
  EXPECT_EQ(manager.sku, QStringLiteral("QZTK-APPMGR1"));
  EXPECT_EQ(manager.version, QStringLiteral("18.0.0.1"));
  EXPECT_TRUE(manager.visible);
  int mobile = 0, ignored = 0, prerelease = 0;
  for (const Api::t_Product& product : response.products) {
    mobile += product.mobile ? 1 : 0;
    // "ignored" counts entries whose visible flag is false. An entry's "ignore" field sets visible
    // to its opposite, as EveryCatalogueFieldIsRead shows.
    ignored += product.visible ? 0 : 1;
    prerelease += product.prerelease ? 1 : 0;
    if (product.mobile) {
      EXPECT_FALSE(product.downloads.iosUrl.isEmpty()) << product.name.toStdString();
    }
  }
  EXPECT_EQ(mobile, 2);
  EXPECT_EQ(ignored, 2);
  EXPECT_EQ(prerelease, 1);

  // The installer behind the URL is the one the catalogue describes.
  VelmHttp http;
  http.setUrl(QUrl(first.downloads.macUrl));
  http.get();
  ASSERT_EQ(http.httpResultCode(), 200);
  const QByteArray installer = http.readAllBytes();
  // The downloaded bytes match the catalogue's size and MD5, compared as lowercase hex.
  EXPECT_EQ(installer.size(), first.downloads.macSize);
  EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Md5).toHex()),
            first.downloads.macMd5);
  http.setUrl(QUrl(first.iconUrl));
  http.get();
  EXPECT_EQ(http.httpResultCode(), 200);
  // The icon starts with the PNG signature.
  EXPECT_TRUE(http.readAllBytes().startsWith("\x89PNG"));
}

TEST_F(VelmAppMgrAPITest, CatalogueRequestOnTheWire) {
  Api::t_ProductsResponse response;
  // An empty session with an auth token is accepted; "session" is still sent.
  ASSERT_EQ(fApi.products({QString(), QStringLiteral("mock-auth-token"), QStringLiteral("en")}, nullptr, response), 0);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/api/products");
  EXPECT_EQ(requests[0].body, R"({"api_version":1,"auth":"mock-auth-token","language":"en","session":""})");
  EXPECT_EQ(fLog.All().find("mock-auth-token"), std::string::npos);

  ASSERT_TRUE(sMock->ClearRequests());
  // With a session the mock does not know and no auth token, the call gets 1089. An empty auth
  // token is left out of the body entirely, unlike an empty session.
  ASSERT_EQ(fApi.products({QStringLiteral("s1"), QString(), QStringLiteral("en")}, nullptr, response), 1089);
  EXPECT_FALSE(BodyOf(Requests().at(0)).contains("auth"));
}

TEST_F(VelmAppMgrAPITest, EveryCatalogueFieldIsRead) {
  // The requirements travel as Base64-encoded JSON inside the entry.
  const QByteArray macRequirements =
      R"({"version":3,"vram":1024,"os":{"major":11,"minor":2,"patch":3}})";
  QJsonObject entry{
      {"product_type", "photo-editor"}, {"name", "Velm Kalvoren"}, {"ignore", false}, {"sku", "SKU-1"},
      {"free", true}, {"description", "Edit"}, {"tooltip", "Tip"}, {"version", "2024.2.0"},
      {"release_date", "2024-02-29"}, {"mobile", true}, {"developer", true}, {"prerelease", true},
      {"product_url", "https://p"}, {"tutorial_url", "https://t"}, {"icon_url", "https://i"},
      {"update_text", "Notes"}, {"updated", "2024-03-01T10:20:30Z"}, {"mac_url", "https://m"},
      {"mac_md5", "0123456789abcdef0123456789abcdef"}, {"mac_size", 5000000000.0}, {"win_url", "https://w"},
      {"win_md5", "fedcba"}, {"win_size", 7}, {"android_url", "https://a"}, {"ios_url", "https://o"},
      {"mac_requirements", QString::fromLatin1(macRequirements.toBase64())},
      {"win_requirements", QString::fromLatin1(QByteArray(R"({"version":9,"os":{"build":1}})").toBase64())}};
  Api::t_Product p;
  ASSERT_EQ(Api::productsFromJson(entry, p), 0);
  EXPECT_EQ(p.productType, QStringLiteral("photo-editor"));
  EXPECT_EQ(p.name, QStringLiteral("Velm Kalvoren"));
  EXPECT_TRUE(p.visible);
  EXPECT_EQ(p.sku, QStringLiteral("SKU-1"));
  EXPECT_TRUE(p.free);
  EXPECT_EQ(p.description, QStringLiteral("Edit"));
  EXPECT_EQ(p.tooltip, QStringLiteral("Tip"));
  EXPECT_EQ(p.version, QStringLiteral("2024.2.0"));
  // 29 February 2024 checks that a leap day parses as a valid date.
  EXPECT_EQ(p.releaseDate, QDate(2024, 2, 29));
  EXPECT_TRUE(p.mobile);
  EXPECT_TRUE(p.developer);
  EXPECT_TRUE(p.prerelease);
  EXPECT_EQ(p.productUrl, QStringLiteral("https://p"));
  EXPECT_EQ(p.tutorialUrl, QStringLiteral("https://t"));
  EXPECT_EQ(p.iconUrl, QStringLiteral("https://i"));
  EXPECT_EQ(p.updateText, QStringLiteral("Notes"));
  // The "Z" suffix gives a UTC QDateTime.
  EXPECT_EQ(p.updated, QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC));
  EXPECT_EQ(p.downloads.macUrl, QStringLiteral("https://m"));
  EXPECT_EQ(p.downloads.macMd5, QStringLiteral("0123456789abcdef0123456789abcdef"));
  EXPECT_EQ(p.downloads.macSize, 5000000000LL);
  EXPECT_EQ(p.downloads.winUrl, QStringLiteral("https://w"));
  EXPECT_EQ(p.downloads.winMd5, QStringLiteral("fedcba"));
  EXPECT_EQ(p.downloads.winSize, 7);
  EXPECT_EQ(p.downloads.androidUrl, QStringLiteral("https://a"));
  EXPECT_EQ(p.downloads.iosUrl, QStringLiteral("https://o"));
  // The Mac requirements apply on this build; the Windows ones are not read.
  EXPECT_EQ(p.reqVersion, 3);
  EXPECT_EQ(p.vram, 1024);
  EXPECT_EQ(p.osMajor, 11);
  EXPECT_EQ(p.osMinor, 2);
  EXPECT_EQ(p.osPatch, 3);
  // The Mac requirements have no build number, so osBuild stays 0. The Windows "build":1 is never
  // read.
  EXPECT_EQ(p.osBuild, 0);
  EXPECT_FALSE(p.vulkanPresent);
  EXPECT_EQ(p.directXMajor, 0);
}

TEST_F(VelmAppMgrAPITest, MissingOrMistypedFieldsGiveEmptyValues) {
  Api::t_Product p;
  // A string where a boolean is expected reads as false. A date in another format and an updated
  // field that is absent are both invalid. "%%%" cannot be Base64, so no requirement is filled.
  ASSERT_EQ(Api::productsFromJson(QJsonObject{{"name", "N"}, {"version", "1"}, {"free", "yes"},
                                              {"release_date", "29.02.2024"}, {"ignore", true},
                                              {"mac_requirements", "%%% not base64"}},
                                  p),
            0);
  EXPECT_FALSE(p.free);
  EXPECT_EQ(p.downloads.macSize, 0);
  EXPECT_FALSE(p.releaseDate.isValid());
  EXPECT_FALSE(p.updated.isValid());
  EXPECT_FALSE(p.visible);
  EXPECT_TRUE(p.sku.isEmpty());
  EXPECT_EQ(p.reqVersion, 0);
  EXPECT_EQ(p.osMajor, 0);

  Api::t_Product q;
  const QString notJson = QString::fromLatin1(QByteArray("not json").toBase64());
  // Valid Base64 that decodes to text that is not JSON also leaves every requirement at 0.
  ASSERT_EQ(Api::productsFromJson(QJsonObject{{"name", "N"}, {"version", "1"}, {"mac_requirements", notJson}}, q), 0);
  EXPECT_EQ(q.reqVersion, 0);
  EXPECT_EQ(q.vram, 0);

  Api::t_Product noName;
  // An entry without a name fails with 1003 before its sku is read. An entry without a version
  // fails before its release date is read. So name and version are checked ahead of the other
  // fields.
  EXPECT_EQ(Api::productsFromJson(QJsonObject{{"version", "1"}, {"sku", "S"}}, noName), 1003);
  EXPECT_TRUE(noName.sku.isEmpty());  // later fields untouched
  Api::t_Product noVersion;
  EXPECT_EQ(Api::productsFromJson(QJsonObject{{"name", "N"}, {"release_date", "2024-01-01"}}, noVersion), 1003);
  EXPECT_FALSE(noVersion.releaseDate.isValid());
}

TEST_F(VelmAppMgrAPITest, AnEntryWithABadFieldIsDroppedAlone) {
  // 2049 units, one past the 2048-unit bound on addresses, which the next-to-last rows use for
  // names, skus and icon URLs too.
  const QString longText(2049, QLatin1Char('x'));
  const struct {
    const char* name;
    QJsonObject extra;  // beside a good name and version
    int result;
    qint64 macSize;
  } cases[] = {
      {"no size", {}, 0, 0},
      {"positive size", {{"mac_size", 12345}}, 0, 12345},
      {"size as text", {{"mac_size", "20000000"}}, 1003, 0},
      {"size 0", {{"mac_size", 0}}, 1003, 0},
      {"negative size", {{"mac_size", -5}}, 1003, 0},
      {"fractional size", {{"mac_size", 2.5}}, 1003, 0},
      {"size true", {{"mac_size", true}}, 1003, 0},
      {"size as an object", {{"mac_size", QJsonObject{}}}, 1003, 0},
      {"address at its bound", {{"mac_url", QString(2048, QLatin1Char('u'))}}, 0, 0},
      {"address past its bound", {{"mac_url", longText}}, 1003, 0},
      {"name past its bound", {{"name", longText}}, 1003, 0},
      {"description at its bound", {{"description", QString(64 * 1024, QLatin1Char('d'))}}, 0, 0},
      {"sku past its bound", {{"sku", longText}}, 1003, 0},
      {"icon address past its bound", {{"icon_url", longText}}, 1003, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's fields override the base entry, so the "name past its bound" row replaces "N".
    QJsonObject entry{{"name", "N"}, {"version", "18.0.0.1"}};
    for (auto it = c.extra.begin(); it != c.extra.end(); ++it) entry[it.key()] = it.value();
    Api::t_Product p;
    EXPECT_EQ(Api::productsFromJson(entry, p), c.result);
    // The size is compared only for entries that were taken.
    if (c.result == 0) {
      EXPECT_EQ(p.downloads.macSize, c.macSize);
    }
  }
}

// A text of several lines past its bound is cut to it as it is read and the entry stays
// (the notes flagged as cut); requirements past theirs are not read; a field that names the
// product, past its bound, still drops the entry.
TEST_F(VelmAppMgrAPITest, ATextPastItsBoundIsCutAndTheEntryStays) {
  // A single camera emoji, which takes two UTF-16 units.
  const QString photo = QString::fromUtf16(u"\U0001F4F7");  // two UTF-16 units
  // Requirements whose JSON is padded with spaces: 4,080 Base64 characters, and 4,216.
  const auto requirements = [](int spaces) {
    return QString::fromLatin1(
        (R"({"version":3,"os":{"major":11,"minor":2,"patch":3})" + QByteArray(spaces, ' ') + "}").toBase64());
  };
  const struct {
    const char* field;
    QString text;
    qsizetype kept;  // the units kept
    bool notesCut;
  } cases[] = {
      {"update_text", QString(64 * 1024, QLatin1Char('n')), 64 * 1024, false},
      {"update_text", QString(64 * 1024 + 1, QLatin1Char('n')), 64 * 1024, true},
      {"update_text", QString("Faster previews\n").repeated(40000), 64 * 1024, true},  // 640,000 units
      // A character across the bound is not halved.
      {"update_text", QString(64 * 1024 - 1, QLatin1Char('n')) + photo.repeated(3), 64 * 1024 - 1, true},
      {"description", QString(64 * 1024 + 7, QLatin1Char('d')), 64 * 1024, false},
      {"tooltip", QString(4097, QLatin1Char('t')), 4096, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " of " + std::to_string(c.text.size()));
    QJsonObject entry{{"name", "Velm Lumatrix 2024"}, {"version", "18.0.0.1"}, {"mac_url", "https://m/a.zip"}};
    entry[QLatin1String(c.field)] = c.text;
    Api::t_Product p;
    QStringList cut;
    ASSERT_EQ(Api::productsFromJson(entry, p, &cut), 0);
    EXPECT_EQ(p.name, QStringLiteral("Velm Lumatrix 2024"));
    EXPECT_EQ(p.downloads.macUrl, QStringLiteral("https://m/a.zip"));
    // Chooses the product field that matches the row's JSON key.
    const QString& kept = std::string(c.field) == "update_text" ? p.updateText
                          : std::string(c.field) == "description" ? p.description
                                                                  : p.tooltip;
    EXPECT_EQ(kept.size(), c.kept);
    EXPECT_EQ(kept, c.text.left(c.kept));
    EXPECT_LE(kept.capacity(), c.kept + 64) << "the cut text holds the whole one's memory";
    EXPECT_EQ(p.updateTextCut, c.notesCut);
    // The cut list names the field whenever anything was cut, description and tooltip included,
    // and stays empty otherwise.
    EXPECT_EQ(cut, c.text.size() > c.kept ? QStringList{QLatin1String(c.field)} : QStringList());
  }

  // Requirements past their bound tell nothing: not read, the entry kept.
  Api::t_Product p;
  QStringList cut;
  ASSERT_GT(requirements(3110).size(), 4096);
  // Requirements over the bound are not read at all: the fields stay 0, the entry is kept, and
  // "mac_requirements" appears in the cut list.
  const QJsonObject pastBound{{"name", "N"}, {"version", "1"}, {"mac_requirements", requirements(3110)}};
  ASSERT_EQ(Api::productsFromJson(pastBound, p, &cut), 0);
  EXPECT_EQ(p.reqVersion, 0);
  EXPECT_EQ(p.osMajor, 0);
  EXPECT_EQ(cut, QStringList{QStringLiteral("mac_requirements")});
  Api::t_Product within;
  ASSERT_LE(requirements(3010).size(), 4096);
  const QJsonObject atBound{{"name", "N"}, {"version", "1"}, {"mac_requirements", requirements(3010)}};
  ASSERT_EQ(Api::productsFromJson(atBound, within), 0);
  EXPECT_EQ(within.reqVersion, 3) << "the requirements at their bound are read";
}

// Release notes of 630 KB offered with an update: the entry is taken with its notes cut, and
// the log says so once for the answer with a count of the others.
TEST_F(VelmAppMgrAPITest, AnUpdateWithLongNotesIsOfferedWithThemCut) {
  QJsonArray products;
  // Three entries with notes of 17 × 37,000 = 629,000 units, each over the 65,536-unit bound,
  // followed by one short entry.
  for (int i = 0; i < 3; ++i) {
    products.append(QJsonObject{{"name", QStringLiteral("Velm Lumatrix %1").arg(2022 + i)},
                                {"version", "18.0.0.2"},
                                {"update_text", QString("Faster previews.\n").repeated(37000)}});
  }
  products.append(QJsonObject{{"name", "Velm Short"}, {"version", "1"}, {"update_text", "Fixes"}});
  const QByteArray body =
      QJsonDocument(QJsonObject{{"api_version", 1}, {"products", products}}).toJson(QJsonDocument::Compact);
  Api::t_ProductsResponse response;
  ASSERT_EQ(ProductsAnswering(body, response), 0);
  ASSERT_EQ(response.products.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(response.products[i].name, QStringLiteral("Velm Lumatrix %1").arg(2022 + i));
    EXPECT_EQ(response.products[i].updateText.size(), 64 * 1024);
    EXPECT_TRUE(response.products[i].updateTextCut);
  }
  EXPECT_FALSE(response.products[3].updateTextCut);
  const std::string log = fLog.All();
  // Only the first cut entry is named, by its 1-based index. The other two are summed into one
  // count line. Since nothing was dropped, no "was not taken" line appears.
  EXPECT_NE(log.find("Products API entry 1 was taken with texts past their bounds cut or not read: update_text."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Products API: 2 more entries had texts past their bounds."), std::string::npos) << log;
  EXPECT_EQ(log.find("was not taken"), std::string::npos) << log;
}

TEST_F(VelmAppMgrAPITest, AFieldNamingSomethingThatBreaksItsLineSpoilsTheEntry) {
  // Each breaking or hidden character in each field that names something; the same
  // characters in a text of several lines, and other scripts in a name, stay.
  const struct {
    const char* name;
    const char16_t* text;
    bool breaks;
  } characters[] = {
      {"LF", u"Velm Quorvane\n2026-12-15 00:00:00 forged", true},
      {"CR", u"Velm\rQuorvane", true},
      {"ESC", u"Velm \x1B[31mQuorvane", true},
      {"DEL", u"Velm\x7FQuorvane", true},
      {"C1 NEL", u"Velm\x85Quorvane", true},
      {"C1 CSI", u"Velm\x9B" u"2J", true},
      {"line separator", u"Velm\u2028Quorvane", true},
      {"paragraph separator", u"Velm\u2029Quorvane", true},
      {"LRE", u"Velm\u202AQuorvane", true},
      {"RLO", u"Velm\u202Eenavrouq", true},
      {"LRI", u"Velm\u2066Quorvane", true},
      {"PDI", u"Velm\u2069Quorvane", true},
      {"ALM", u"Velm\u061CQuorvane", true},
      {"LRM", u"Velm\u200EQuorvane", true},
      {"RLM", u"Velm\u200FQuorvane", true},
      // Hidden: the name reads as "Velm Evil 2024".
      {"word joiner", u"Velm Evil\u2060 2024", true},
      {"byte order mark", u"Velm Evil\uFEFF 2024", true},
      {"soft hyphen", u"Velm Evil\u00AD 2024", true},
      {"zero-width space", u"Velm Evil\u200B 2024", true},
      {"zero-width joiner", u"Velm Evil\u200D 2024", true},
      {"tag characters", u"Velm Evil\U000E0001\U000E0065\U000E007F 2024", true},
      {"a selector after a letter", u"Velm Evil\uFE0F 2024", true},
      {"other scripts", u"Velm Caf\u00E9 \u65E5\u672C \U0001F4F7 \u05D0\u05D1", false},
      {"a non-joiner between Persian letters", u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", false},
      {"HTML", u"<h1 style='color:red'>Velm</h1><table width=3000>", false},
      {"family emoji, stacked marks", u"Velm \U0001F468\u200D\U0001F469\u200D\U0001F467 a\u0301\u0308\u0323", false},
  };
  // Fields that name something must hold no breaking or hidden character, or the entry fails with
  // 1003. The three long texts below accept every case in the table.
  const char* const naming[] = {"name",     "version",     "sku",     "product_type", "mac_url",
                                "mac_md5",  "win_url",     "win_md5", "icon_url",     "product_url",
                                "tutorial_url", "android_url", "ios_url", "release_date", "updated"};
  const char* const longTexts[] = {"description", "tooltip", "update_text"};
  for (const auto& c : characters) {
    const QString text = QString::fromUtf16(c.text);
    for (const char* field : naming) {
      SCOPED_TRACE(std::string(c.name) + " in " + field);
      QJsonObject entry{{"name", "N"}, {"version", "18.0.0.1"}};
      entry[QLatin1String(field)] = text;
      Api::t_Product p;
      // A version holding "/" is refused for that alone (it would make the installer's file a path).
      const bool path = std::string(field) == "version" && text.contains(u'/');
      EXPECT_EQ(Api::productsFromJson(entry, p), c.breaks || path ? 1003 : 0);
    }
    for (const char* field : longTexts) {
      SCOPED_TRACE(std::string(c.name) + " in " + field);
      QJsonObject entry{{"name", "N"}, {"version", "18.0.0.1"}};
      entry[QLatin1String(field)] = text;
      Api::t_Product p;
      EXPECT_EQ(Api::productsFromJson(entry, p), 0);
    }
  }
  // Names in other scripts are kept exactly as sent, with no normalisation.
  const QString otherScripts = QString::fromUtf16(u"Velm Caf\u00E9 \u65E5\u672C \u05D0\u05D1");
  Api::t_Product kept;
  ASSERT_EQ(Api::productsFromJson(QJsonObject{{"name", otherScripts}, {"version", "1"}}, kept), 0);
  EXPECT_EQ(kept.name, otherScripts);
}

TEST_F(VelmAppMgrAPITest, ANameUnderAPileOfMarksSpoilsTheEntryAndNotesKeepThem) {
  // One drawn character: a letter and its marks, at the bound and past it; in a name it
  // spoils the entry (drawing it costs seconds at each showing), in notes it stays, to be
  // bounded where they are shown.
  const QString mark(QChar(0x0301));
  // One cluster of exactly kMaxClusterUnits units (a V plus its combining marks) passes in a name.
  // A V with 1980 marks is past the bound.
  const QString atBound = "V" + mark.repeated(VelmPeerText::kMaxClusterUnits - 1);
  const QString pastBound = "V" + mark.repeated(1980);
  const struct {
    const char* field;
    QString text;
    int result;
  } cases[] = {
      {"name", "Velm " + atBound, 0},
      {"name", "Velm " + pastBound, 1003},
      {"version", "18.0.0.1" + pastBound, 1003},
      {"name", "Velm " + QString::fromUtf16(u"\U0001F468\u200D").repeated(20), 1003},
      {"update_text", "Faster " + pastBound, 0},
      {"description", pastBound.repeated(30), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " of " + std::to_string(c.text.size()));
    QJsonObject entry{{"name", "N"}, {"version", "18.0.0.1"}};
    entry[QLatin1String(c.field)] = c.text;
    Api::t_Product p;
    EXPECT_EQ(Api::productsFromJson(entry, p), c.result);
  }
}

TEST_F(VelmAppMgrAPITest, TextThatIsNotUtf8DropsOnlyItsEntry) {
  // Raw bytes: a lone continuation byte, an overlong form, a surrogate, a cut sequence.
  const QByteArray body = QByteArray("{\"api_version\":1,\"products\":[") +
                          "{\"name\":\"Good One\",\"version\":\"18.0.0.1\",\"description\":\"caf\xC3\xA9\"}," +
                          "{\"name\":\"Bad \x80 One\",\"version\":\"18.0.0.1\"}," +
                          "{\"name\":\"Overlong\",\"version\":\"18.0.0.1\",\"tooltip\":\"\xC0\xAF\"}," +
                          "{\"name\":\"Surrogate\",\"version\":\"18.0.0.1\",\"description\":\"\xED\xA0\x80\"}," +
                          "{\"name\":\"Good Two\",\"version\":\"18.0.0.1\",\"update_text\":\"\xF0\x9F\x93\xB7\"}," +
                          "{\"name\":\"Cut\",\"version\":\"18.0.0.1\",\"sku\":\"\xE2\x82\"}]}";
  Api::t_ProductsResponse response;
  ASSERT_EQ(ProductsAnswering(body, response), 0);
  ASSERT_EQ(response.products.size(), 2u);
  EXPECT_EQ(response.products[0].name, QStringLiteral("Good One"));
  EXPECT_EQ(response.products[0].description, QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_EQ(response.products[1].name, QStringLiteral("Good Two"));
  EXPECT_EQ(response.products[1].updateText, QString::fromUtf8("\xF0\x9F\x93\xB7"));
  // Entry 2 is the first bad one, by 1-based index. Its place is logged, not its text.
  EXPECT_NE(fLog.All().find("Products API entry 2 was not taken."), std::string::npos);
}

// The version and the installer's file name name the installer's file on disk: an entry
// whose version holds "/" or a backslash, or whose installer URL's last part holds a
// backslash or "..", is dropped as a bad entry, alone, and said once with a count. Dots of
// a version become "_" in that name, so ".." or a leading dot there makes no path.
TEST_F(VelmAppMgrAPITest, AnEntryWhoseVersionOrInstallerNameWouldMakeAPathDropsOnlyItself) {
  // A version that ends in a NUL character.
  const QString nul = QStringLiteral("18.1.0.101") + QChar(0);
  const struct {
    QString version;
    const char* file;
    bool taken;
  } cases[] = {
      {"18.1.0.101", "Installer.zip", true},
      {"18/1.0.101", "Installer.zip", false},
      {"18.1.0.101/..", "Installer.zip", false},
      {"../../../18.1.0.101", "Installer.zip", false},
      {"/18.1.0.101", "Installer.zip", false},
      {"18.1.0.101\\..\\x", "Installer.zip", false},
      {nul, "Installer.zip", false},
      {"18.1.0.101\x07", "Installer.zip", false},
      {"..", "Installer.zip", true},
      {".18.1.0.101", "Installer.zip", true},
      {"18.1.0.102", "..", false},
      {"18.1.0.102", "Installer..zip", false},
      {"18.1.0.102", "a\\b.zip", false},
      {"18.1.0.102", ".Installer.zip", true},
      {"18.1.0.103", "Installer.zip", true},
  };
  QJsonArray entries;
  QStringList taken;
  int dropped = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const QString name = QStringLiteral("Entry %1").arg(i + 1);
    entries.append(QJsonObject{{"name", name},
                               {"version", cases[i].version},
                               {"mac_url", QStringLiteral("https://127.0.0.1:1/files/") + cases[i].file}});
    if (cases[i].taken) taken << name;
    dropped += cases[i].taken ? 0 : 1;
  }
  // Default, indented JSON, so the check does not depend on compact output.
  const QByteArray body = QJsonDocument(QJsonObject{{"api_version", 1}, {"products", entries}}).toJson();
  Api::t_ProductsResponse response;
  ASSERT_EQ(ProductsAnswering(body, response), 0);
  QStringList names;
  for (const Api::t_Product& product : response.products) names << product.name;
  EXPECT_EQ(names, taken);
  EXPECT_NE(fLog.All().find("Products API entry 2 was not taken."), std::string::npos) << fLog.All();
  // dropped − 1 leaves out the entry named on its own line: 10 − 1 gives "9 more entries were not
  // taken."
  EXPECT_NE(fLog.All().find("Products API: " + std::to_string(dropped - 1) + " more entries were not taken."),
            std::string::npos)
      << fLog.All();
  // Said once, with a count: one entry's place and one trail, whatever the number of entries.
  const std::string log = fLog.All();
  size_t places = 0, trails = 0;
  // Each search resumes one character after the last hit. Both counts must be 1, however many
  // entries were dropped.
  for (size_t at = log.find("Products API entry "); at != std::string::npos; at = log.find("Products API entry ", at + 1))
    ++places;
  for (size_t at = log.find("Event (1003)"); at != std::string::npos; at = log.find("Event (1003)", at + 1)) ++trails;
  EXPECT_EQ(places, 1u) << log;
  EXPECT_EQ(trails, 1u) << log;
}

// Limits short enough for a test: a stalled exchange ends within about a second.
Api::t_Limits ShortLimits() {
  // Values are in milliseconds, as the logged "0.5 s" and "1.5 s" show. The catalogue and account
  // routes share the 1.5 s total.
  Api::t_Limits limits;
  limits.firstByteTimeout = 500;
  limits.accountTimeout = 1500;
  limits.catalogueTimeout = 1500;
  return limits;
}

TEST_F(VelmAppMgrAPITest, RepliesThatNeverComeOrDripEndAtTheirDeadlines) {
  const QString session = SignIn();
  // Set after the sign-in, so the sign-in itself ran with the default limits.
  fApi.setLimits(ShortLimits());
  // The fault, and the bound that passed as the log names it.
  const struct {
    const char* fault;
    const char* said;
  } faults[] = {
      {R"({"kind":"stall"})", "exchange failed: no reply began within 0.5 s.\n"},
      {R"({"kind":"drip","interval":0.2})", "exchange failed: the reply did not end within 1.5 s.\n"},
  };
  for (const auto& [fault, said] : faults) {
    for (const char* route : {"login", "products", "logout"}) {
      SCOPED_TRACE(std::string(route) + " " + fault);
      // Clearing first keeps the previous route's fault from lingering. Clearing the log makes the
      // line searched below belong to this call.
      ASSERT_TRUE(sMock->ClearFaults());
      ASSERT_TRUE(sMock->SetFault(route, fault));
      fLog.Clear();
      const auto start = std::chrono::steady_clock::now();
      int result = -1;
      if (std::string(route) == "login") {
        Api::t_LoginResponse response;
        result = Login(response);
        EXPECT_TRUE(response.session.isEmpty());
      } else if (std::string(route) == "products") {
        Api::t_ProductsResponse response;
        result = fApi.products({session, QString(), QStringLiteral("en")}, nullptr, response);
        EXPECT_TRUE(response.products.empty());
      } else {
        int httpCode = 0;
        result = fApi.logout({session}, nullptr, httpCode);
      }
      // A stall (no first byte within 0.5 s) and a drip (no end within 1.5 s) both return 1081.
      // The log names the bound that passed, not the connection bound.
      EXPECT_EQ(result, 1081);
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
      EXPECT_NE(fLog.All().find(std::string("/") + route + " " + said), std::string::npos) << fLog.All();
      EXPECT_EQ(fLog.All().find("connection bound"), std::string::npos) << fLog.All();
    }
  }
  // The service answering again is answered at once (the stalled sign-out ended the
  // session at the mock).
  ASSERT_TRUE(sMock->ClearFaults());
  // A new sign-in is needed because the stalled log-out still ended the first session at the mock.
  const QString again = SignIn();
  Api::t_ProductsResponse response;
  EXPECT_EQ(fApi.products({again, QString(), QStringLiteral("en")}, nullptr, response), 0);
  EXPECT_EQ(response.products.size(), 21u);
}

TEST_F(VelmAppMgrAPITest, ACallDoesNotWaitForAStalledOne) {
  const QString session = SignIn();
  // "times":1 stalls only the first catalogue request, so the second call below gets a normal
  // answer.
  ASSERT_TRUE(sMock->SetFault("products", R"({"kind":"stall","times":1})"));
  __VelmProgress* progress = VelmProgressCreate();
  std::atomic<int> stalled{-1};
  std::thread first([&] {
    Api::t_ProductsResponse response;
    stalled = fApi.products({session, QString(), QStringLiteral("en")}, progress, response);
  });
  // Two recorded requests (the sign-in and the stalled catalogue request) show the first thread is
  // already waiting on the mock.
  ASSERT_TRUE(sMock->WaitForRequests(2, 60));  // the sign-in and the stalled request
  Api::t_ProductsResponse response;
  EXPECT_EQ(fApi.products({session, QString(), QStringLiteral("en")}, nullptr, response), 0);
  EXPECT_EQ(response.products.size(), 21u);
  // The atomic still holds -1, so the first call has not returned. Cancelling through its progress
  // object then ends it with 1007.
  EXPECT_EQ(stalled, -1);  // still waiting for its reply
  VelmProgressSetCancel(progress, true);
  first.join();
  EXPECT_EQ(stalled, 1007);
  VelmProgressRelease(progress);
}

TEST_F(VelmAppMgrAPITest, RepliesPastTheirBoundAreRefusedWhole) {
  const QString session = SignIn();
  Api::t_Limits limits;
  limits.accountReplyBytes = 4096;
  limits.catalogueReplyBytes = 4096;  // the mock's catalogue is larger
  fApi.setLimits(limits);
  // A 5000-character session makes the login reply larger than the 4096-byte limit. The whole
  // reply is refused (1094 with kReplyTooLarge), and no session is taken.
  const std::string bigSession(5000, 's');
  ASSERT_TRUE(sMock->SetFault("login", R"({"kind":"reply","body":{"api_version":1,"session":")" + bigSession +
                                           R"(","user_id":1,"name":"n"}})"));
  Api::t_LoginResponse login;
  EXPECT_EQ(Login(login), 1094);
  EXPECT_EQ(login.refusal, Api::kReplyTooLarge);
  EXPECT_TRUE(login.session.isEmpty());
  Api::t_ProductsResponse products;
  EXPECT_EQ(fApi.products({session, QString(), QStringLiteral("en")}, nullptr, products), 1094);
  EXPECT_EQ(products.refusal, Api::kReplyTooLarge);
  EXPECT_TRUE(products.products.empty());
  EXPECT_NE(fLog.All().find("reply passed its limit of 4096 bytes and was not taken."), std::string::npos);
  // Within their bounds, both are taken.
  fApi.setLimits(Api::t_Limits());
  ASSERT_TRUE(sMock->ClearFaults());
  EXPECT_EQ(Login(login), 0);
  EXPECT_EQ(login.refusal, Api::kNotRefused);
  EXPECT_EQ(fApi.products({session, QString(), QStringLiteral("en")}, nullptr, products), 0);
}

TEST_F(VelmAppMgrAPITest, SignInFieldsPastTheirBoundsRefuseTheReply) {
  const struct {
    const char* name;
    QJsonObject reply;
    int result;
  } cases[] = {
      {"session at its bound", {{"session", QString(1024, QLatin1Char('s'))}}, 0},
      {"session past its bound", {{"session", QString(1025, QLatin1Char('s'))}}, 1003},
      {"session with a line break", {{"session", "abc\ndef"}}, 1003},
      {"name at its bound", {{"name", QString(256, QLatin1Char('n'))}}, 0},
      {"name past its bound", {{"name", QString(257, QLatin1Char('n'))}}, 1003},
      {"name with a control character", {{"name", QString::fromLatin1("a\x01z")}}, 1003},
      {"name with a C1 control", {{"name", QString::fromUtf16(u"Ann\u0085Admin")}}, 1003},
      {"name with a line separator", {{"name", QString::fromUtf16(u"Ann\u2028Admin")}}, 1003},
      {"name with a bidirectional override", {{"name", QString::fromUtf16(u"Ann\u202Enimda")}}, 1003},
      {"name with a right-to-left mark", {{"name", QString::fromUtf16(u"Ann\u200F")}}, 1003},
      {"name under a pile of marks", {{"name", "A" + QString(200, QChar(0x0301))}}, 1003},
      {"name in other scripts", {{"name", QString::fromUtf16(u"J\u00F6rg \u65E5\u672C \u05D0\u05D1")}}, 0},
      {"channel with a paragraph separator", {{"channel", QString::fromUtf16(u"beta\u2029")}}, 1003},
      {"channel with a C1 control", {{"channel", QString::fromUtf16(u"beta\u009B")}}, 1003},
      {"channel past its bound", {{"channel", QString(65, QLatin1Char('c'))}}, 1003},
      {"message past its bound", {{"message", QString(4097, QLatin1Char('m'))}}, 1003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A valid base reply; each row overrides one field.
    QJsonObject body{{"api_version", 1}, {"session", "s"}, {"user_id", 7}, {"name", "N"}, {"channel", "release"}};
    for (auto it = c.reply.begin(); it != c.reply.end(); ++it) body[it.key()] = it.value();
    ASSERT_TRUE(sMock->SetFault("login", R"({"kind":"reply","body":)" + Compact(body) + "}"));
    Api::t_LoginResponse response;
    EXPECT_EQ(Login(response), c.result);
    // The status is 200 in every row. A refused field yields kFieldRefused and leaves both the
    // session and the display name empty.
    EXPECT_EQ(response.httpCode, 200);
    EXPECT_EQ(response.refusal, c.result == 0 ? Api::kNotRefused : Api::kFieldRefused);
    EXPECT_EQ(response.session.isEmpty(), c.result != 0);
    EXPECT_EQ(response.displayName.isEmpty(), c.result != 0);
  }
  // The log names the field, never its text.
  const std::string log = fLog.All();
  // The log gives the field's length, never its text.
  EXPECT_NE(log.find("Login API returned a session of 1025 characters"), std::string::npos);
  EXPECT_EQ(log.find(std::string(1025, 's')), std::string::npos);
}

TEST_F(VelmAppMgrAPITest, EntriesWithoutNameOrVersionAreSkipped) {
  // Entries missing a name or version, with an empty name, or that are not objects are skipped
  // without failing the call. An entry with "ignore":true is kept but not visible.
  ASSERT_TRUE(sMock->SetCatalogue(R"({"products":[
      {"name":"A","version":"1"},
      {"name":"B"},
      {"version":"2"},
      {"name":"","version":"3"},
      "not an object",
      {"name":"C","version":"4","ignore":true}]})"));
  const QString session = SignIn();
  Api::t_ProductsResponse response;
  ASSERT_EQ(fApi.products({session, QString(), QStringLiteral("en")}, nullptr, response), 0);
  ASSERT_EQ(response.products.size(), 2u);
  EXPECT_EQ(response.products[0].name, QStringLiteral("A"));
  EXPECT_TRUE(response.products[0].visible);
  EXPECT_EQ(response.products[1].name, QStringLiteral("C"));
  EXPECT_FALSE(response.products[1].visible);
  // Restore the mock's catalogue for later tests of this process.
  ASSERT_TRUE(sMock->SetCatalogue(VelmTest::ReadFile(MockCloudServer::ScriptPath().substr(
      0, MockCloudServer::ScriptPath().rfind('/')) + "/catalogue.json")));
}

TEST_F(VelmAppMgrAPITest, CatalogueStatusTable) {
  const QString session = SignIn();
  // A 404 here means "no products", with result 0. 502 is left to the caller. A missing products
  // member and an empty list both give 0. The cut row's status is not compared.
  const StatusCase cases[] = {
      {"400", R"({"kind":"status","status":400})", 1103, 400},
      {"401", R"({"kind":"status","status":401})", 1089, 401},
      {"429", R"({"kind":"status","status":429})", 1096, 429},
      {"500", R"({"kind":"status","status":500})", 1102, 500},
      {"404 is no products", R"({"kind":"status","status":404})", 0, 404},
      {"502 is the caller's", R"({"kind":"status","status":502})", 0, 502},
      {"api_version 2", R"({"kind":"reply","body":{"api_version":2,"products":[{"name":"A","version":"1"}]}})", 1003, 200},
      {"no entries", R"({"kind":"reply","body":{"api_version":1,"products":[]}})", 0, 200},
      {"no products member", R"({"kind":"reply","body":{"api_version":1}})", 0, 200},
      {"wrong content type", R"({"kind":"content_type"})", 1003, 200},
      {"cut-off body", R"({"kind":"cut"})", 1094, 0},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sMock->SetFault("products", c.fault));
    Api::t_ProductsResponse response;
    EXPECT_EQ(fApi.products({session, QString(), QStringLiteral("en")}, nullptr, response), c.result);
    if (c.result != 1094) {
      EXPECT_EQ(response.httpCode, c.httpCode);
    }
    // No row, including those that return 0, yields any product.
    EXPECT_TRUE(response.products.empty());
  }
  const std::string log = fLog.All();
  EXPECT_NE(log.find("No products were found."), std::string::npos);
  EXPECT_NE(log.find("Products HTTP Error: 502."), std::string::npos);
  EXPECT_NE(log.find("Products API returned no entries."), std::string::npos);
  EXPECT_NE(log.find("Products API is speaking a version we don't understand."), std::string::npos);
}

TEST_F(VelmAppMgrAPITest, NotFoundLinesAppearFromLoggingLevelOne) {
  ASSERT_TRUE(sMock->SetFault("products", R"({"kind":"status","status":404})"));
  ASSERT_TRUE(sMock->SetFault("login", R"({"kind":"status","status":404})"));
  Api::t_ProductsResponse products;
  Api::t_LoginResponse login;
  EXPECT_EQ(fApi.products({QStringLiteral("s"), QString(), QStringLiteral("en")}, nullptr, products), 0);
  EXPECT_EQ(Login(login), 1094);
  // At the default logging level no 404 line is logged. Level 1 adds one for the catalogue and one
  // for the login.
  EXPECT_EQ(fLog.All().find("404 from URL"), std::string::npos);
  fApi.setLogging(1);
  EXPECT_EQ(fApi.products({QStringLiteral("s"), QString(), QStringLiteral("en")}, nullptr, products), 0);
  EXPECT_EQ(Login(login), 1094);
  const std::string log = fLog.All();
  EXPECT_NE(log.find("HTTP 404 from URL: /api/products"), std::string::npos);
  EXPECT_NE(log.find("404 from URL: /api/login"), std::string::npos);
}

TEST_F(VelmAppMgrAPITest, RequestTracesKeepSecretsOut) {
  // Level 2 logs each request's method, URL and body. The password, session and auth token appear
  // as "<redacted>", while the email is shown.
  fApi.setLogging(2);
  const QString session = SignIn();
  Api::t_ProductsResponse products;
  ASSERT_EQ(fApi.products({session, QStringLiteral("mock-auth-token"), QStringLiteral("en")}, nullptr, products), 0);
  int httpCode = 0;
  ASSERT_EQ(fApi.logout({session}, nullptr, httpCode), 0);
  const std::string log = fLog.All();
  // BaseUrl() already ends in the "/api" prefix, so the route follows it directly.
  EXPECT_NE(log.find("\nPOST " + sMock->BaseUrl() + "/login\n"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("passwd":"<redacted>")"), std::string::npos);
  EXPECT_NE(log.find(R"("email":"developer@example.com")"), std::string::npos);
  EXPECT_NE(log.find("\nGET " + sMock->BaseUrl() + "/products\n"), std::string::npos);
  EXPECT_NE(log.find(R"("auth":"<redacted>")"), std::string::npos);
  EXPECT_NE(log.find(R"("session":"<redacted>")"), std::string::npos);
  for (const std::string& secret : {std::string(kPassword), session.toStdString(), std::string("mock-auth-token")}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

// -- transport ------------------------------------------------------------------

TEST_F(VelmAppMgrAPITest, UnknownHostIsHostNotFound) {
  // The .invalid top-level domain is reserved and never resolves. The call returns 1105 without
  // writing a status.
  fApi.setBaseURL(QStringLiteral("https://no-such-host.invalid/api"));
  Api::t_LoginResponse response;
  response.httpCode = -1;
  EXPECT_EQ(Login(response), 1105);
  EXPECT_EQ(response.httpCode, -1);
  Api::t_ProductsResponse products;
  EXPECT_EQ(fApi.products({QStringLiteral("s"), QString(), QStringLiteral("en")}, nullptr, products), 1105);
}

TEST_F(VelmAppMgrAPITest, PeerThatNeverAnswersTheHandshakeTimesOut) {
  // A listening socket that nobody accepts from: TCP connects, TLS never starts.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed address has port 0, so the kernel picks a free port; getsockname reads it back.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  fApi.setBaseURL(QStringLiteral("https://127.0.0.1:%1/api").arg(ntohs(address.sin_port)));

  Api::t_LoginResponse response;
  EXPECT_EQ(Login(response), 1081);  // after the client's 4000 ms connect time-out
  close(listener);
  // The bound that fired is named, not the reply's.
  EXPECT_EQ(response.failure.cause, VelmHttpFailure::kHandshakeTimeout);
  EXPECT_EQ(response.failure.boundMs, 4000);
  const std::string log = fLog.All();
  EXPECT_NE(log.find("/api/login exchange failed: the TLS handshake did not finish within the 4 s connection bound"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("20 s"), std::string::npos) << log;
  EXPECT_EQ(log.find("60000"), std::string::npos) << log;
}

// A service address that never answers the connection (its SYNs dropped): every call ends
// at the connection bound, named as such, not at the reply's bounds. The bound is set to
// 1 s here (the default 4 s is waited out by the handshake test above).
TEST_F(VelmAppMgrAPITest, AServiceThatNeverAnswersTheConnectionEndsAtTheConnectionBound) {
  VelmTest::UnansweredPeer peer;
  // Full() must report that the peer's connection attempts go unanswered, or the test's premise
  // fails.
  ASSERT_TRUE(peer.Full()) << "connection attempts were answered";
  fApi.setBaseURL(QStringLiteral("https://127.0.0.1:%1/api").arg(peer.Port()));
  // The default connection bound is 4000 ms. The limits set next use 1000 ms, with every other
  // value left at its default.
  EXPECT_EQ(fApi.limits().connectTimeout, 4000);
  Api::t_Limits limits;
  limits.connectTimeout = 1000;
  fApi.setLimits(limits);
  for (const char* route : {"login", "products", "logout"}) {
    SCOPED_TRACE(route);
    fLog.Clear();
    int result = -1;
    VelmHttpFailure failure;
    if (std::string(route) == "login") {
      Api::t_LoginResponse response;
      result = Login(response);
      failure = response.failure;
    } else if (std::string(route) == "products") {
      Api::t_ProductsResponse response;
      result = fApi.products({QStringLiteral("s"), QString(), QStringLiteral("en")}, nullptr, response);
      failure = response.failure;
    } else {
      int httpCode = 0;
      result = fApi.logout({QStringLiteral("s")}, nullptr, httpCode);
    }
    EXPECT_EQ(result, 1081);
    // A log-out has no response object, so only its result and log line are checked.
    if (std::string(route) != "logout") {
      EXPECT_EQ(failure.cause, VelmHttpFailure::kConnectTimeout);
      EXPECT_EQ(failure.boundMs, 1000);
    }
    const std::string log = fLog.All();
    EXPECT_NE(log.find(std::string("/api/") + route + " exchange failed: no connection within the 1 s connection bound"),
              std::string::npos)
        << log;
  }
}

// A service whose certificate is not trusted, and one that is gone: the response and the
// log say so, the first with the remedy.
TEST_F(VelmAppMgrAPITest, UntrustedOrGoneServicesAreSaidWithTheirCause) {
  const VelmTest::TestCertificates& certs = VelmHttpTest::Certificates();
  ASSERT_TRUE(certs.ok);
  HttpTestServer untrusted;  // signed by the tests' CA, which the mock's bundle does not hold
  ASSERT_TRUE(untrusted.StartTls(certs.serverCert, certs.serverKey));
  HttpTestServer gone;
  // Started and then stopped to get a port that nothing listens on, so connecting to it is
  // refused.
  ASSERT_TRUE(gone.Start());
  const int gonePort = gone.Port();
  gone.Stop();
  const struct {
    const char* name;
    QString url;
    int status;
    VelmHttpFailure::Cause cause;
    const char* said;
  } cases[] = {
      {"untrusted", QStringLiteral("https://127.0.0.1:%1/api").arg(untrusted.Port()), 1094,
       VelmHttpFailure::kUntrusted, "exchange failed: the service's certificate is not trusted; name the certificate "
                                    "authority to trust with CURL_CA_BUNDLE=<file> (see the README)"},
      {"gone", QStringLiteral("https://127.0.0.1:%1/api").arg(gonePort), 1094, VelmHttpFailure::kRefused,
       "exchange failed: the service refused the connection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fLog.Clear();
    fApi.setBaseURL(c.url);
    Api::t_LoginResponse login;
    // Both cases return 1094; the failure's cause tells them apart. The untrusted case's log line
    // names CURL_CA_BUNDLE as the remedy.
    EXPECT_EQ(Login(login), c.status);
    EXPECT_EQ(login.failure.cause, c.cause);
    Api::t_ProductsResponse products;
    EXPECT_EQ(fApi.products({QStringLiteral("s"), QString(), QStringLiteral("en")}, nullptr, products), c.status);
    EXPECT_EQ(products.failure.cause, c.cause);
    const std::string log = fLog.All();
    EXPECT_NE(log.find(std::string("/api/login ") + c.said), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("/api/products ") + c.said), std::string::npos) << log;
  }
}

TEST_F(VelmAppMgrAPITest, CancelThroughTheProgressObjectEndsAStalledCall) {
  ASSERT_TRUE(sMock->SetFault("login", R"({"kind":"stall"})"));
  __VelmProgress* progress = VelmProgressCreate();
  // Cancels only once the mock has recorded the stalled login, so the cancel hits a call that is
  // already waiting.
  std::thread canceller([progress]() {
    if (sMock->WaitForRequests(1, 60)) VelmProgressSetCancel(progress, true);
  });
  Api::t_LoginResponse response;
  EXPECT_EQ(fApi.login({QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QString()}, progress, response), 1007);
  canceller.join();
  // A cancel returns 1007 but is not logged as an event.
  EXPECT_EQ(fLog.All().find("Event (1007)"), std::string::npos);

  // The next call without a progress object does not inherit the cancelled one.
  VelmProgressRelease(progress);
  ASSERT_TRUE(sMock->ClearFaults());
  // With the faults cleared, a call without a progress object succeeds, so the cancel did not
  // carry over.
  EXPECT_EQ(Login(response), 0);
}

TEST_F(VelmAppMgrAPITest, CallsFromSeveralThreadsShareOneClient) {
  const QString session = SignIn();
  std::vector<std::thread> threads;
  std::vector<int> results(4, -1);
  std::vector<size_t> counts(4, 0);
  for (size_t i = 0; i < results.size(); ++i) {
    // Four threads share one client. Each writes only its own slot, and every thread is joined
    // before the slots are read.
    threads.emplace_back([&, i]() {
      Api::t_ProductsResponse response;
      results[i] = fApi.products({session, QString(), QStringLiteral("en")}, nullptr, response);
      counts[i] = response.products.size();
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i], 0);
    EXPECT_EQ(counts[i], 21u);
  }
}

}  // namespace
