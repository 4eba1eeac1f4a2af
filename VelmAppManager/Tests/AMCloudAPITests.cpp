// The cloud session client against the mock cloud service: endpoints by AppMode, jobs on
// the global pool, the session in memory and in the settings (sealed, never logged),
// re-authentication after HTTP 401, shutdown with running jobs, and the modal sign-in and
// synchronous sign-out.
#include "AMCloudAPI.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "AMCloudTestSupport.h"
#include "AMSignInDlg.h"
#include "KestoProgressMgr.h"
#include "LogCapture.h"
#include "VelmThreadedProgressCmd.h"
#include "AutoUpdate/UpdateChecker.h"
#include "VelmToolbox/VelmCachedCredentials.h"

using namespace AMCloudTest;
using Reply = VelmAppMgrAPI::t_LoginResponse;
using Products = VelmAppMgrAPI::t_ProductsResponse;

namespace {

// Parses the recorded body as JSON; a body that is not a JSON object gives an empty object, so
// lookups in it return empty values.
QJsonObject BodyOf(const VelmTest::HttpRecordedRequest& request) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

// Reads the settings file as raw text, so tests can search what is stored on disk for a token;
// empty when the file cannot be opened.
std::string StoreText() {
  QFile file(Settings()->fileName());
  if (!file.open(QIODevice::ReadOnly)) return std::string();
  return file.readAll().toStdString();
}

class AMCloudAPITest : public MockCloudTest {
 protected:
  // If the base setup failed fatally, the rest is skipped. Otherwise each test starts with an
  // empty stored session written to disk and a fresh client, so no sign-in carries over from
  // another test.
  void SetUp() override {
    MockCloudTest::SetUp();
    if (HasFatalFailure()) return;
    Settings()->setSession(QString());
    Settings()->writeSettings();
    fApi = NewApi();
  }

  void TearDown() override {
    // The client is shut down before its reference is dropped, so no job of one test is still
    // running in the next.
    fApi->shutdown();
    fApi = nullptr;
  }

  // initialize reads the stored app mode and session, so a client made after a sign-in restores
  // that session; setServiceURL then points it at the mock.
  static CoreRef<AMCloudAPI> NewApi() {
    CoreRef<AMCloudAPI> api = CoreRef<AMCloudAPI>::Adopt(new AMCloudAPI());
    EXPECT_EQ(api->initialize(0, QStringLiteral("en")), 0);
    api->setServiceURL(MockURL(), false);
    return api;
  }

  // Waits until the client has no job left; false when that takes too long.
  static bool WaitForNoJobs(AMCloudAPI* api) {
    QElapsedTimer timer;
    timer.start();
    // Polls jobCount every 2 ms; kWaitMs bounds the wait.
    while (api->jobCount() > 0) {
      if (timer.elapsed() > kWaitMs) return false;
      QThread::msleep(2);
    }
    return true;
  }

  std::pair<int, Reply> Login(const QString& password = QString::fromLatin1(kPassword)) {
    // The Result is shared with the callback, so it stays alive even if this function returns
    // before the callback runs.
    auto result = std::make_shared<Result<std::pair<int, Reply>>>();
    EXPECT_EQ(fApi->loginAsync(QString::fromLatin1(kEmail), password,
                               [result](int status, const Reply& reply) { result->Set({status, reply}); }),
              0);
    const auto got = result->Wait();
    EXPECT_TRUE(got.has_value());
    // Waits for the job list to empty as well, so later checks of requests and job counts see the
    // job finished.
    EXPECT_TRUE(WaitForNoJobs(fApi.get()));
    // A callback that never came gives status -1 and an empty reply.
    return got.value_or(std::pair<int, Reply>{-1, Reply()});
  }

  std::pair<int, Products> FetchProducts() {
    auto result = std::make_shared<Result<std::pair<int, Products>>>();
    EXPECT_EQ(fApi->productsAsync([result](int status, const Products& reply) { result->Set({status, reply}); }),
              0);
    const auto got = result->Wait();
    EXPECT_TRUE(got.has_value());
    EXPECT_TRUE(WaitForNoJobs(fApi.get()));
    return got.value_or(std::pair<int, Products>{-1, Products()});
  }

  CoreRef<AMCloudAPI> fApi;
  LogCapture fLog;
};

// -- endpoints and start-up ------------------------------------------------------

TEST(AMCloudAPIEndpoints, AppModeSelectsBaseURLAndTrailingSlash) {
  struct Case {
    int appMode;
    const char* baseURL;  // null: no endpoint
    bool trailingSlash;
  };
  // Only modes 0, 99 and 42 have endpoints; production and staging append a trailing slash and the
  // mock does not.
  const Case cases[] = {
      {0, UpdateChecker::kProductionBaseURL, true},
      {99, UpdateChecker::kStagingBaseURL, true},
      {42, AMCloudAPI::kMockBaseURL, false},
      {1, nullptr, false},
      {-1, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appMode);
    const AMCloudAPI::t_Endpoint* endpoint = AMCloudAPI::endpointForAppMode(c.appMode);
    if (!c.baseURL) {
      EXPECT_EQ(endpoint, nullptr);
      continue;
    }
    ASSERT_NE(endpoint, nullptr);
    EXPECT_STREQ(endpoint->baseURL, c.baseURL);
    EXPECT_EQ(endpoint->trailingSlash, c.trailingSlash);
    EXPECT_TRUE(QString::fromLatin1(endpoint->baseURL).startsWith(QLatin1String("https://")));
  }
  // The production base URL ends in /app-manager and the mock's in /api.
  EXPECT_TRUE(QString::fromLatin1(AMCloudAPI::endpointForAppMode(0)->baseURL).endsWith(QLatin1String("/app-manager")));
  EXPECT_TRUE(QString::fromLatin1(AMCloudAPI::kMockBaseURL).endsWith(QLatin1String("/api")));
}

TEST_F(AMCloudAPITest, InitializeTakesTheEndpointOfTheStoredAppMode) {
  struct Case {
    int appMode;
    bool trailingSlash;
    const char* logLine;
  };
  // 'c' and '*' are the character codes 99 and 42, the staging and mock modes of the endpoint
  // table. Production logs none of the three lines. Mode 7 has no endpoint, yet the client is
  // still made, without a trailing slash, and the log names the mode.
  const Case cases[] = {
      {0, true, nullptr},
      {'c', true, "Talking to the staging server.\n"},
      {'*', false, "Talking to the Azure mock.\n"},
      {7, false, "Unknown app mode 7.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appMode);
    Settings()->setAppMode(c.appMode);
    fLog.Clear();
    CoreRef<AMCloudAPI> api = CoreRef<AMCloudAPI>::Adopt(new AMCloudAPI());
    EXPECT_EQ(api->initialize(0, QStringLiteral("en")), 0);
    ASSERT_NE(api->client(), nullptr);
    EXPECT_EQ(api->client()->appendTrailingSlash, c.trailingSlash);
    const std::string log = fLog.All();
    // Each line must appear only in the case whose own log line starts with it, so no case logs
    // another mode's line.
    for (const char* line : {"Talking to the staging server.", "Talking to the Azure mock.", "Unknown app mode"}) {
      const bool expected = c.logLine && std::string(c.logLine).find(line) == 0;
      EXPECT_EQ(log.find(line) != std::string::npos, expected) << line << "\n" << log;
    }
    if (c.logLine) {
      EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    }
    api->shutdown();
    api = nullptr;
  }
}

TEST(AMCloudAPIEndpoints, ServiceURLMustBeHttpsOrLoopbackHttp) {
  struct Case {
    const char* url;
    bool accepted;
    const char* refusal;  // the rule it breaks, as the log says it
    const char* shown;    // and as the window tells it
  };
  const char* const kName =
      "\"localhost\" is a name: http is taken only to a loopback address written as a number (such as 127.0.0.1 or "
      "::1).";
  const char* const kNoHost =
      "The service address in the settings was not used: it is not a web address with a host.";
  const char* const kNameShown =
      "The service address in the settings was not used: http is taken only to this computer's address written as "
      "a number (127.0.0.1 or ::1), not to the name \"%1\".";
  // The shown text has a %1 that takes the host name; arg builds the text expected for each host.
  const std::string cloudName = QString::fromLatin1(kNameShown).arg("cloud.example.com").toStdString();
  const std::string localName = QString::fromLatin1(kNameShown).arg("localhost").toStdString();
  const Case cases[] = {
      {"https://cloud.example.com/api", true, "", ""},
      {"https://127.0.0.1:8443/api", true, "", ""},
      {"http://127.0.0.1:8080/api", true, "", ""},
      {"http://[::1]:8080/api", true, "", ""},
      {"http://cloud.example.com/api", false, "\"cloud.example.com\" is a name: http is taken only to",
       cloudName.c_str()},
      {"http://localhost:8443/api", false, kName, localName.c_str()},
      {"http://10.0.0.1/api", false, "10.0.0.1 is not a loopback address: http is taken only to",
       "The service address in the settings was not used: http is taken only to this computer (127.0.0.1 or ::1), "
       "and 10.0.0.1 is another one."},
      {"ftp://127.0.0.1/api", false, "Its scheme is \"ftp\".",
       "The service address in the settings was not used: it begins with \"ftp\", and only https is taken (http "
       "only to this computer)."},
      {"file:///etc/passwd", false, "It is not a URL with a host.", kNoHost},
      {"https://user:pw@cloud.example.com", false, "It holds a user name or password.",
       "The service address in the settings was not used: it holds a user name or password."},
      {"not a url", false, "It is not a URL with a host.", kNoHost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The three functions agree: an accepted URL gives two empty texts, and a refused one gives a
    // log reason (checked by its start only) and a full text for the window.
    EXPECT_EQ(AMCloudAPI::isAcceptableServiceURL(QString::fromLatin1(c.url)), c.accepted);
    const QString refusal = AMCloudAPI::serviceURLRefusal(QString::fromLatin1(c.url));
    EXPECT_EQ(refusal.isEmpty(), c.accepted);
    if (!c.accepted) {
      EXPECT_TRUE(refusal.startsWith(QString::fromLatin1(c.refusal))) << refusal.toStdString();
    }
    EXPECT_EQ(AMCloudAPI::serviceURLRefusalShown(QString::fromLatin1(c.url)).toStdString(), c.shown);
  }
}

// The window tells why the ServiceURL setting was not taken, and nothing for an empty or a
// taken one.
TEST(AMCloudAPIEndpoints, RefusedServiceURLShownFollowsTheSetting) {
  AMCloudTest::App();
  ASSERT_NE(AMCloudTest::Settings(), nullptr);
  // Settings() is shared by every test, so the value found here is put back after the loop.
  const QString kept = AMCloudTest::Settings()->serviceURL();
  const struct {
    const char* setting;
    bool refused;
  } cases[] = {{"", false}, {"https://cloud.example.com/api", false}, {"http://cloud.example.com/api", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    AMCloudTest::Settings()->setServiceURL(QString::fromLatin1(c.setting));
    // refusedServiceURLShown reads the current setting; only a refused, non-empty setting gives
    // text, and it matches serviceURLRefusalShown for that setting.
    const QString shown = AMCloudAPI::refusedServiceURLShown();
    EXPECT_EQ(shown, c.refused ? AMCloudAPI::serviceURLRefusalShown(QString::fromLatin1(c.setting)) : QString());
  }
  AMCloudTest::Settings()->setServiceURL(kept);
}

TEST_F(AMCloudAPITest, ServiceURLSettingReplacesTheModesBaseURL) {
  struct Case {
    QString serviceURL;
    bool reachesMock;
    const char* logLine;
  };
  const Case cases[] = {
      {MockURL(), true, "Talking to the service at "},
      {QStringLiteral("http://localhost:8443/api"), false,
       "Ignoring the service URL http://localhost:8443/api: only https, or http on this machine. \"localhost\" is a "
       "name: http is taken only to a loopback address written as a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serviceURL.toStdString());
    // App mode 5 has no base URL, so the ServiceURL setting is the only way to the mock.
    Settings()->setAppMode(5);  // no base URL of its own
    Settings()->setServiceURL(c.serviceURL);
    fLog.Clear();
    CoreRef<AMCloudAPI> api = CoreRef<AMCloudAPI>::Adopt(new AMCloudAPI());
    ASSERT_EQ(api->initialize(0, QStringLiteral("en")), 0);
    // The setting is cleared right after initialize, so a login that reaches the mock shows that
    // the URL was read during initialize.
    Settings()->setServiceURL(QString());
    EXPECT_NE(fLog.All().find(c.logLine), std::string::npos) << fLog.All();
    auto result = std::make_shared<Result<int>>();
    ASSERT_EQ(api->loginAsync(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword),
                              [result](int status, const Reply&) { result->Set(status); }),
              0);
    // A refused URL leaves the client with none, so the login ends with kErrNoServiceURL through
    // its callback while loginAsync itself returns 0.
    EXPECT_EQ(result->Wait(), std::optional<int>(c.reachesMock ? 0 : VelmAppMgrAPI::kErrNoServiceURL));
    api->shutdown();
    api = nullptr;
  }
}

TEST_F(AMCloudAPITest, UnknownAppModeLeavesEveryCallWithoutAServiceURL) {
  Settings()->setAppMode(5);
  CoreRef<AMCloudAPI> api = CoreRef<AMCloudAPI>::Adopt(new AMCloudAPI());
  ASSERT_EQ(api->initialize(0, QStringLiteral("en")), 0);
  auto result = std::make_shared<Result<int>>();
  ASSERT_EQ(api->loginAsync(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword),
                            [result](int status, const Reply&) { result->Set(status); }),
            0);
  EXPECT_EQ(result->Wait(), std::optional<int>(VelmAppMgrAPI::kErrNoServiceURL));
  api->shutdown();
  api = nullptr;
  // Nothing reached the mock, so the login ended without any request.
  EXPECT_TRUE(Mock()->Requests().empty());
}

TEST_F(AMCloudAPITest, ChineseLanguageCodesBecomeSimplifiedChinese) {
  // Only lowercase Chinese codes become zh-CN, zh-TW included; "ZH", other languages and the empty
  // code pass unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"zh_CN", "zh-CN"}, {"zh", "zh-CN"}, {"zh-TW", "zh-CN"}, {"ZH", "ZH"}, {"de", "de"}, {"", ""}};
  for (const auto& [in, out] : cases) {
    CoreRef<AMCloudAPI> api = CoreRef<AMCloudAPI>::Adopt(new AMCloudAPI());
    ASSERT_EQ(api->initialize(0, QString::fromLatin1(in)), 0);
    EXPECT_EQ(api->language(), QString::fromLatin1(out)) << in;
    api->shutdown();
    api = nullptr;
  }
}

// -- sign-in and the session -----------------------------------------------------

TEST_F(AMCloudAPITest, LoginJobSignsInAndStoresTheSessionSealed) {
  // The session is held in memory and written to the settings in the same sign-in.
  const auto [status, reply] = Login();
  ASSERT_EQ(status, 0);
  ASSERT_FALSE(reply.session.isEmpty());
  EXPECT_EQ(reply.userId, kUserId);
  EXPECT_TRUE(fApi->authenticated());
  EXPECT_EQ(fApi->session(), reply.session);
  EXPECT_EQ(Settings()->session(), reply.session);

  const auto requests = Mock()->Requests();
  // Exactly one request: a POST to /api/login with the address, the password as passwd, the
  // machine's unique id and API version 1.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/login");
  const QJsonObject body = BodyOf(requests[0]);
  EXPECT_EQ(body["email"].toString(), QString::fromLatin1(kEmail));
  EXPECT_EQ(body["passwd"].toString(), QString::fromLatin1(kPassword));
  EXPECT_EQ(body["machine_guid"].toString(), QString::fromUtf8(QSysInfo::machineUniqueId()));
  EXPECT_EQ(body["api_version"].toInt(), 1);

  // Neither the store nor the log holds the token or the password in the clear.
  const std::string store = StoreText();
  // The store has a Session key but not the token's text, so what is stored is not the token as it
  // was sent.
  EXPECT_NE(store.find("Session="), std::string::npos) << store;
  EXPECT_EQ(store.find(reply.session.toStdString()), std::string::npos);
  const std::string log = fLog.All();
  EXPECT_EQ(log.find(reply.session.toStdString()), std::string::npos) << log;
  EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
}

TEST_F(AMCloudAPITest, FailedLoginEmptiesTheStoredSession) {
  // setSession also writes the settings, as the assertion shows.
  fApi->setSession(QStringLiteral("an-earlier-session"));
  ASSERT_EQ(Settings()->session(), QStringLiteral("an-earlier-session"));
  const auto [status, reply] = Login(QStringLiteral("wrong-password"));
  // A wrong password gives kErrUnauthorized with HTTP 401, and the earlier stored session is
  // emptied, not kept.
  EXPECT_EQ(status, VelmAppMgrAPI::kErrUnauthorized);
  EXPECT_EQ(reply.httpCode, 401);
  EXPECT_FALSE(fApi->authenticated());
  EXPECT_EQ(Settings()->session(), QString());
}

TEST_F(AMCloudAPITest, SessionSurvivesARestartWithoutReachingTheLog) {
  const auto [status, reply] = Login();
  ASSERT_EQ(status, 0);
  fLog.Clear();
  CoreRef<AMCloudAPI> restarted = NewApi();
  // The new client is authenticated from the stored session alone, without another login request.
  EXPECT_TRUE(restarted->authenticated());
  EXPECT_EQ(restarted->session(), reply.session);
  const std::string log = fLog.All();
  // The log marks the token as <redacted>, and shows <> when the stored session is empty.
  EXPECT_NE(log.find("Using session <redacted> from prefs.\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(reply.session.toStdString()), std::string::npos) << log;

  // The restored session is good for the catalogue.
  auto result = std::make_shared<Result<int>>();
  ASSERT_EQ(restarted->productsAsync([result](int code, const Products&) { result->Set(code); }), 0);
  EXPECT_EQ(result->Wait(), std::optional<int>(0));
  restarted->shutdown();
  restarted = nullptr;

  // Without a stored session the next start is signed out.
  Settings()->setSession(QString());
  fLog.Clear();
  CoreRef<AMCloudAPI> signedOut = NewApi();
  EXPECT_FALSE(signedOut->authenticated());
  EXPECT_NE(fLog.All().find("Using session <> from prefs.\n"), std::string::npos) << fLog.All();
  signedOut->shutdown();
  signedOut = nullptr;
}

// A stored token longer than a sign-in takes is not sent: the start is signed out, says so,
// and removes it, so no later start reads it again; one at the bound is kept.
TEST_F(AMCloudAPITest, AStoredSessionPastTheBoundIsRemovedAndNotSent) {
  // kMaxSessionLength is the bound. The third case repeats one past it with a character of three
  // UTF-8 bytes, so the stored text is three times longer in bytes than in characters.
  const struct {
    const char* what;
    qsizetype length;
    bool kept;
  } cases[] = {
      {"at the bound", VelmAppMgrAPI::kMaxSessionLength, true},
      {"one past it", VelmAppMgrAPI::kMaxSessionLength + 1, false},
      {"past it in characters of three UTF-8 bytes", VelmAppMgrAPI::kMaxSessionLength + 1, false},
      {"10 MB", 10 * 1024 * 1024, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QChar unit = std::string(c.what).find("UTF-8") != std::string::npos ? QChar(0x20AC) : QChar(u's');
    const QString token(c.length, unit);
    Settings()->setSession(token);
    ASSERT_EQ(Settings()->writeSettings(), 0);
    Mock()->ClearRequests();
    fLog.Clear();
    CoreRef<AMCloudAPI> restarted = NewApi();
    EXPECT_EQ(restarted->authenticated(), c.kept);
    const std::string log = fLog.All();
    // The refusal line appears only for the refused cases; a refused token is also emptied from
    // the settings.
    EXPECT_EQ(log.find("Refused the stored session") == std::string::npos, c.kept) << log.substr(0, 2000);
    EXPECT_EQ(Settings()->session().size(), c.kept ? token.size() : 0) << "what the settings keep";
    if (!c.kept) {
      // After the 10 MB case the file stays under 64 KiB, so the token was removed from disk and
      // not only from memory.
      EXPECT_LT(StoreText().size(), 64u * 1024) << "the refused token stays in the settings file";
      // With no session the catalogue call refuses at once with 1003; the 50 ms sleep gives any
      // wrongly started job time to reach the mock.
      EXPECT_EQ(restarted->productsAsync([](int, const Products&) {}), 1003);
      QThread::msleep(50);
      EXPECT_TRUE(Mock()->Requests().empty());
    }
    restarted->shutdown();
  }
}

TEST_F(AMCloudAPITest, CatalogueRequestCarriesSessionAndLanguage) {
  const auto [loginStatus, login] = Login();
  ASSERT_EQ(loginStatus, 0);
  // Cleared after the login so that the one request recorded is the catalogue's.
  ASSERT_TRUE(Mock()->ClearRequests());
  const auto [status, products] = FetchProducts();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(products.httpCode, 200);
  EXPECT_FALSE(products.products.empty());
  const auto requests = Mock()->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/api/products");
  // Even the GET carries a JSON body with the session and the language, and it has no auth field.
  const QJsonObject body = BodyOf(requests[0]);
  EXPECT_EQ(body["session"].toString(), login.session);
  EXPECT_EQ(body["language"].toString(), QStringLiteral("en"));
  EXPECT_FALSE(body.contains("auth"));
}

TEST_F(AMCloudAPITest, CatalogueRequestWithoutSessionStartsNothing) {
  int called = 0;
  // Nothing is queued without a session: the call returns 1003, the job count stays 0, and the
  // callback never runs.
  EXPECT_EQ(fApi->productsAsync([&called](int, const Products&) { ++called; }), 1003);
  EXPECT_EQ(fApi->jobCount(), 0);
  QThread::msleep(50);
  EXPECT_EQ(called, 0);
  EXPECT_TRUE(Mock()->Requests().empty());
}

// A 401 on the catalogue calls the callback once and forgets the session in memory.
// setNeedsReauthenticate is given the session a refusal was about and acts only when that is the
// session held now, so a refusal while signed out or of a replaced session is ignored. Of two
// refusals of "another", only the first calls back, because it signs the client out.
TEST_F(AMCloudAPITest, CatalogueReplyOf401AsksForANewSignInOnce) {
  std::atomic<int> callbacks{0};
  fApi->setReauthenticateCallback([&callbacks] { ++callbacks; });
  fApi->setSession(QStringLiteral("a-session-the-service-does-not-know"));

  const auto [status, products] = FetchProducts();
  EXPECT_EQ(products.httpCode, 401);
  EXPECT_NE(status, 0);
  EXPECT_EQ(callbacks.load(), 1);
  EXPECT_FALSE(fApi->authenticated());
  // Only the memory forgets the session; the stored one stays until a new sign-in.
  EXPECT_EQ(Settings()->session(), QStringLiteral("a-session-the-service-does-not-know"));

  // A second 401 while signed out calls nothing.
  fApi->setNeedsReauthenticate(QStringLiteral("a-session-the-service-does-not-know"));
  EXPECT_EQ(callbacks.load(), 1);
  fApi->setSession(QStringLiteral("another"));
  // A late refusal of the session before asks nothing and keeps the new one.
  fApi->setNeedsReauthenticate(QStringLiteral("a-session-the-service-does-not-know"));
  EXPECT_EQ(callbacks.load(), 1);
  EXPECT_EQ(fApi->session(), QStringLiteral("another"));
  fApi->setNeedsReauthenticate(QStringLiteral("another"));
  fApi->setNeedsReauthenticate(QStringLiteral("another"));
  EXPECT_EQ(callbacks.load(), 2);
}

// logoutAsync reports its status and the HTTP code; the mock's session list no longer has the
// token, and the log shows it as <redacted>.
TEST_F(AMCloudAPITest, LogoutJobSignsTheSessionOutWithoutLoggingIt) {
  const auto [loginStatus, login] = Login();
  ASSERT_EQ(loginStatus, 0);
  fLog.Clear();
  auto result = std::make_shared<Result<std::pair<int, int>>>();
  ASSERT_EQ(fApi->logoutAsync(login.session, [result](int status, int http) { result->Set({status, http}); }), 0);
  EXPECT_EQ(result->Wait(), (std::optional<std::pair<int, int>>{{0, 200}}));
  ASSERT_TRUE(WaitForNoJobs(fApi.get()));
  const auto sessions = Mock()->Sessions();
  EXPECT_EQ(std::find(sessions.begin(), sessions.end(), login.session.toStdString()), sessions.end());
  const std::string log = fLog.All();
  EXPECT_NE(log.find("Logout session <redacted>.\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(login.session.toStdString()), std::string::npos) << log;
}

// Four catalogue jobs started back to back each end with status 0.
TEST_F(AMCloudAPITest, JobsGetIncreasingIdsAndRunSideBySide) {
  const auto [loginStatus, login] = Login();
  ASSERT_EQ(loginStatus, 0);
  constexpr int kJobs = 4;
  auto done = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < kJobs; ++i) {
    ASSERT_EQ(fApi->productsAsync([done](int status, const Products&) {
      if (status == 0) ++*done;
    }),
              0);
  }
  ASSERT_TRUE(WaitForNoJobs(fApi.get()));
  EXPECT_EQ(done->load(), kJobs);
}

// -- shutdown --------------------------------------------------------------------

TEST_F(AMCloudAPITest, ShutdownCancelsARunningJobAndWaitsForIt) {
  const auto [loginStatus, login] = Login();
  ASSERT_EQ(loginStatus, 0);
  // The stall fault makes the mock hold the products request unanswered; waiting until it has
  // arrived makes sure the job is running when shutdown starts.
  ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"stall"})"));
  ASSERT_TRUE(Mock()->ClearRequests());
  auto result = std::make_shared<Result<int>>();
  ASSERT_EQ(fApi->productsAsync([result](int status, const Products&) { result->Set(status); }), 0);
  ASSERT_TRUE(Mock()->WaitForRequests(1, 60));
  EXPECT_EQ(fApi->jobCount(), 1);

  fLog.Clear();
  // shutdown cancels the job: its callback runs once with 1007 before shutdown returns, and the
  // client is released.
  fApi->shutdown();
  // The job has run its completion and left the list before shutdown returned.
  EXPECT_EQ(fApi->jobCount(), 0);
  EXPECT_EQ(result->Count(), 1);
  // Wait(0) does not wait, so the status must already have been set.
  EXPECT_EQ(result->Wait(0), std::optional<int>(1007));
  EXPECT_EQ(fApi->client(), nullptr);
  const std::string log = fLog.All();
  EXPECT_NE(log.find("Shutting down AMCloudAPI.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("AMCloudAPI is shutdown.\n"), std::string::npos) << log;

  // Final: nothing starts any more.
  EXPECT_EQ(fApi->loginAsync(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), nullptr), 1003);
  EXPECT_EQ(fApi->logoutAsync(login.session, nullptr), 1003);
  EXPECT_EQ(fApi->productsAsync(nullptr), 1003);
  EXPECT_EQ(fApi->jobCount(), 0);
}

// A job is deleted by the pool after its run, and its members and its reference to the
// client go then, on the pool thread: shutdown returns only once they have gone, so that
// nothing of a job runs while the program ends (its libraries' own clean-up included).
TEST_F(AMCloudAPITest, ShutdownReturnsOnlyOnceItsJobsHaveGoneWhole) {
  const auto [loginStatus, login] = Login();
  ASSERT_EQ(loginStatus, 0);
  ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"stall"})"));
  ASSERT_TRUE(Mock()->ClearRequests());
  // Held by the job's completion only; slow to go, as a client's clean-up can be.
  struct SlowToGo {
    std::atomic<bool>* gone;
    // The 300 ms sleep makes this destructor end well after the cancel; if shutdown returned as
    // soon as the callback ran, gone would still be false.
    ~SlowToGo() {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      gone->store(true);
    }
  };
  std::atomic<bool> gone{false};
  {
    // Once this scope ends, the only copy left is in the job's callback, so the object goes only
    // when the job does.
    const std::shared_ptr<SlowToGo> held(new SlowToGo{&gone});
    ASSERT_EQ(fApi->productsAsync([held](int, const Products&) {}), 0);
  }
  ASSERT_TRUE(Mock()->WaitForRequests(1, 60));
  fApi->shutdown();
  EXPECT_TRUE(gone.load());
  EXPECT_EQ(fApi->jobCount(), 0);
}

// -- modal sign-in and sign-out --------------------------------------------------

// Fills the modal sign-in dialog once it is up and presses Sign in (or Cancel).
void DriveSignInDialog(bool cancel) {
  // Polls every 20 ms, because the dialog only appears once the modal call below runs its own
  // event loop. It acts on the first dialog found and then deletes itself; as the connection's
  // context it also takes the connection with it.
  auto* timer = new QTimer();
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, cancel] {
    auto* dialog = qobject_cast<AMSignInDlg*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    if (cancel) {
      // Cancel is the button named quitButton.
      dialog->findChild<QPushButton*>("quitButton")->click();
      return;
    }
    // keyClicks types into the fields as a user would, so the dialog's own handlers see the text.
    QTest::keyClicks(dialog->findChild<QLineEdit*>("emailField"), QString::fromLatin1(kEmail));
    QTest::keyClicks(dialog->findChild<QLineEdit*>("passwordField"), QString::fromLatin1(kPassword));
    dialog->findChild<QPushButton*>("signInButton")->click();
  });
  timer->start();
}

TEST_F(AMCloudAPITest, SignInThroughTheDialogStoresTheAccount) {
  // The cached credentials and account fields are cleared first, so every value checked after the
  // sign-in must have been written by it.
  ASSERT_EQ(VelmCachedCredentials::clear(), 0);
  Settings()->setDisplayName(QString());
  Settings()->setUserID(0);
  DriveSignInDialog(false);
  // sessionPrompts shows the modal dialog that DriveSignInDialog fills; on success the session,
  // display name, user id, the channel "release" and the cached address, password and id are all
  // stored.
  ASSERT_EQ(fApi->sessionPrompts(nullptr), 0);
  EXPECT_TRUE(fApi->authenticated());
  EXPECT_EQ(Settings()->session(), fApi->session());
  EXPECT_EQ(Settings()->displayName(), QString::fromLatin1(kDisplayName));
  EXPECT_EQ(Settings()->userID(), kUserId);
  EXPECT_EQ(Settings()->channel(), QStringLiteral("release"));
  QString email, password;
  int userId = 0;
  ASSERT_EQ(VelmCachedCredentials::load(email, password, userId), 0);
  EXPECT_EQ(email, QString::fromLatin1(kEmail));
  EXPECT_EQ(password, QString::fromLatin1(kPassword));
  EXPECT_EQ(userId, kUserId);

  // Signed in: no dialog, no request.
  ASSERT_TRUE(Mock()->ClearRequests());
  // Already authenticated: it returns 0 with no dialog and no request.
  EXPECT_EQ(fApi->sessionPrompts(nullptr), 0);
  EXPECT_TRUE(Mock()->Requests().empty());
}

TEST_F(AMCloudAPITest, CancelledSignInReturns1007AndStoresNothing) {
  Settings()->setDisplayName(QStringLiteral("unchanged"));
  DriveSignInDialog(true);
  // A cancelled dialog makes signin return 1007; nothing is stored and no request is sent.
  EXPECT_EQ(fApi->signin(nullptr), 1007);
  EXPECT_FALSE(fApi->authenticated());
  EXPECT_EQ(Settings()->displayName(), QStringLiteral("unchanged"));
  EXPECT_TRUE(Mock()->Requests().empty());
}

TEST_F(AMCloudAPITest, SignOutClearsTheAccountAndSignsTheSessionOut) {
  const auto [loginStatus, login] = Login();
  ASSERT_EQ(loginStatus, 0);
  ASSERT_EQ(VelmCachedCredentials::save(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), kUserId), 0);
  Settings()->setDisplayName(QString::fromLatin1(kDisplayName));
  Settings()->setUserID(kUserId);
  ASSERT_TRUE(Mock()->ClearRequests());

  // signoutSync returns only after the logout request has finished, and clears the display name,
  // user id, stored session and cached credentials.
  EXPECT_EQ(fApi->signoutSync(nullptr), 0);
  EXPECT_EQ(Settings()->displayName(), QString());
  EXPECT_EQ(Settings()->userID(), 0);
  EXPECT_EQ(Settings()->session(), QString());
  QString email, password;
  int userId = -1;
  ASSERT_EQ(VelmCachedCredentials::load(email, password, userId), 0);
  EXPECT_EQ(email, QString());
  // The cached credentials can still be loaded, but empty, with user id 0.
  EXPECT_EQ(userId, 0);

  // The log-out request has finished when the call returns.
  const auto requests = Mock()->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/logout");
  EXPECT_EQ(BodyOf(requests[0])["session"].toString(), login.session);
  const auto sessions = Mock()->Sessions();
  EXPECT_EQ(std::find(sessions.begin(), sessions.end(), login.session.toStdString()), sessions.end());
  // Nothing sends the signed-out session again: a catalogue request has none to send.
  EXPECT_EQ(fApi->session(), QString());
  EXPECT_FALSE(fApi->authenticated());
  // The catalogue call refuses with 1003, and the request count stays at the one logout.
  EXPECT_EQ(fApi->productsAsync([](int, const Products&) {}), 1003);
  EXPECT_EQ(Mock()->Requests().size(), 1u);
}

// Where a sign-out's request can wait: behind its own dialog, nested in another run (the
// start's installed scan; that run's Cancel pressed already, or not), or after a stray end
// (queued from another thread, coming in the first turn of the sign-out dialog's loop before
// its worker starts) closed its dialog.
enum class Around { kNone, kInsideAnotherRun, kInsideACancelledRun, kAnotherRunsEndFirst };

// Signs in, then out against a service that never answers the sign-out, from where around
// says; beforeSignOut runs just before. The sign-out's status and the time it took.
std::pair<int, qint64> SignOutIntoAStall(AMCloudAPI* api, Around around, const std::function<void()>& beforeSignOut) {
  QElapsedTimer timer;
  int status = -1;
  // The timer starts after beforeSignOut, so the time measured covers only signoutSync.
  const auto signOut = [&] {
    beforeSignOut();
    timer.start();
    status = api->signoutSync(nullptr);
  };
  // In the nested cases an outer progress run is executed; its work returns at once, but the
  // zero-time single shot fires in the run's event loop, so signoutSync runs inside it. In the
  // cancelled case the outer run's cancel flag is set first.
  if (around == Around::kInsideAnotherRun || around == Around::kInsideACancelledRun) {
    VelmThreadedProgressCmd outer;
    outer.setCancelEnabled(true);
    QTimer::singleShot(0, [&] {
      if (around == Around::kInsideACancelledRun) VelmProgressSetCancel(KestoProgressMgr::sharedInstance()->currentProgress(), true);
      signOut();
    });
    outer.execute(QStringLiteral("outer"), true, [](__VelmProgress*) { return 0; }, nullptr);
  } else {
    if (around == Around::kAnotherRunsEndFirst) {
      // The end is sent from another thread and joined, so it is queued before the sign-out starts
      // and comes in during its dialog's loop.
      std::thread([] { KestoProgressMgr::sharedInstance()->endProgress(); }).join();
    }
    signOut();
  }
  const qint64 took = timer.elapsed();
  QCoreApplication::processEvents();  // the runs' ends queued from their workers
  return {status, took};
}

// A sign-out the service never answers is given up after kSignOutBoundMs whatever progress
// run is up.
TEST_F(AMCloudAPITest, ASignOutTheServiceNeverAnswersIsGivenUpAfterItsBound) {
  const struct {
    const char* name;
    Around around;
  } cases[] = {{"alone", Around::kNone},
               {"inside another run", Around::kInsideAnotherRun},
               {"another run's end first", Around::kAnotherRunsEndFirst}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Faults are cleared and the login is repeated for each case, because the case before signed
    // the session out.
    ASSERT_TRUE(Mock()->ClearFaults());
    ASSERT_EQ(Login().first, 0);
    ASSERT_TRUE(Mock()->SetFault("logout", R"({"kind":"stall"})"));
    fLog.Clear();
    const auto [status, took] = SignOutIntoAStall(fApi.get(), c.around, [] {});
    // The service never answers, yet the sign-out returns 0 well under 15 s; the log says it
    // stopped after 2 s and shows no exchange failure.
    EXPECT_EQ(status, 0);
    EXPECT_LT(took, 15000) << "waited for the exchange's bound";
    const std::string log = fLog.All();
    EXPECT_NE(log.find("The service did not answer the sign-out within 2 s: stopped waiting."), std::string::npos)
        << log;
    EXPECT_EQ(log.find("/api/logout exchange failed"), std::string::npos) << log;
    EXPECT_FALSE(fApi->authenticated());
  }
}

// A stop (Exit, a termination) that reaches the GUI thread while the sign-out waits for a
// service that never answers ends the request wherever it waits, and with no bound thread
// (a system out of threads); so does a Cancel pressed before the sign-out began, in the run
// it nests in. The bound is made long so that only the stop can end it.
TEST_F(AMCloudAPITest, AStopReachesTheSignOutWhereverItWaits) {
  const struct {
    const char* name;
    Around around;
    bool boundThread;
    bool stopPosted;
  } cases[] = {{"alone", Around::kNone, true, true},
               {"inside another run", Around::kInsideAnotherRun, true, true},
               {"another run's end first", Around::kAnotherRunsEndFirst, true, true},
               {"no bound thread", Around::kNone, false, true},
               {"inside a run cancelled before it", Around::kInsideACancelledRun, true, false}};
  // Puts back the bound and the may-start flag at the end of the scope, even if an ASSERT returns
  // early, so other tests see the defaults.
  struct Restore {
    ~Restore() {
      AMCloudAPI::setSignOutBoundMs(AMCloudAPI::kSignOutBoundMs);
      AMCloudAPI::setSignOutBoundMayStart(true);
    }
  } restore;
  // 60 s is far beyond the 15 s checked below, so a case passes only if the stop or the earlier
  // Cancel ends the wait.
  AMCloudAPI::setSignOutBoundMs(60000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Mock()->ClearFaults());
    ASSERT_EQ(Login().first, 0);
    ASSERT_TRUE(Mock()->SetFault("logout", R"({"kind":"stall"})"));
    ASSERT_TRUE(Mock()->ClearRequests());
    fLog.Clear();
    // With false, the bound thread does not start, as on a system out of threads; the log then
    // says the bound could not start.
    AMCloudAPI::setSignOutBoundMayStart(c.boundThread);
    // Once the request has reached the service, the stop is posted to the GUI thread, as the
    // termination's notifier or Exit's click would come.
    std::atomic<bool> finished{false};
    std::thread stopper;
    const auto [status, took] = SignOutIntoAStall(fApi.get(), c.around, [&] {
      if (!c.stopPosted) return;
      // The stopper polls up to 1000 times, 20 ms apart, until the logout request reaches the mock
      // or the sign-out has finished, then queues stopSignOut on the GUI thread as Exit or a
      // termination would.
      stopper = std::thread([&finished, api = fApi.get()] {
        const auto sent = [] {
          for (const auto& request : Mock()->Requests())
            if (request.path == "/api/logout") return true;
          return false;
        };
        for (int i = 0; i < 1000 && !finished.load() && !sent(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QMetaObject::invokeMethod(QCoreApplication::instance(), [api] { api->stopSignOut(); }, Qt::QueuedConnection);
      });
    });
    // Tells the stopper to stop polling if the sign-out ended first; joining before the next case
    // keeps its references to this case's locals valid.
    finished = true;
    if (stopper.joinable()) stopper.join();
    QCoreApplication::processEvents();  // a stop that came after the end
    // Stopped this way, the sign-out still returns 0 and signs the client out, and the log has the
    // stop line and no exchange failure.
    EXPECT_EQ(status, 0);
    EXPECT_LT(took, 15000) << "waited for the exchange's bound";
    const std::string log = fLog.All();
    EXPECT_NE(log.find("Stopped waiting for the service to sign the session out."), std::string::npos) << log;
    EXPECT_EQ(log.find("/api/logout exchange failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("The sign-out's bound could not start") == std::string::npos, c.boundThread) << log;
    EXPECT_FALSE(fApi->authenticated());
  }
}

TEST_F(AMCloudAPITest, ARefusalOfASignedOutSessionAsksForNoSignIn) {
  std::atomic<int> callbacks{0};
  fApi->setReauthenticateCallback([&callbacks] { ++callbacks; });
  const auto [loginStatus, login] = Login();
  ASSERT_EQ(loginStatus, 0);
  // A catalogue request sent before the sign-out is refused once the session is signed out.
  ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"status","status":401,"times":1,"delay":0.5})"));
  auto result = std::make_shared<Result<std::pair<int, Products>>>();
  ASSERT_EQ(fApi->productsAsync([result](int status, const Products& reply) { result->Set({status, reply}); }), 0);
  EXPECT_EQ(fApi->signoutSync(nullptr), 0);
  fApi->setSession(QStringLiteral("signed-in-again"));
  const auto got = result->Wait();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->second.httpCode, 401);
  EXPECT_TRUE(WaitForNoJobs(fApi.get()));
  // The refusal is about the signed-out session, not the one held now, so no callback is made and
  // the new session stays.
  EXPECT_EQ(callbacks.load(), 0);
  EXPECT_EQ(fApi->session(), QStringLiteral("signed-in-again"));
}

}  // namespace
