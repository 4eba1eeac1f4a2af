// The sign-in dialog against the mock cloud service: its form, the button's enabling, the
// request a press sends, the message of every kind of failure, Cancel, and a reply that
// arrives after the dialog is gone.
#include "AMSignInDlg.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <memory>

#include "AMCloudAPI.h"
#include "AMCloudTestSupport.h"
#include "KestoFont.h"
#include "KestoLabel.h"
#include "LogCapture.h"
#include "WebBrowserTestSupport.h"

using namespace AMCloudTest;

namespace {

// Receives the URLs the dialog opens, in place of the browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  // The opened URLs, in the order the dialog opened them.
  QList<QUrl> urls;

 public slots:
  // Must be a slot named open: QDesktopServices calls the handler by the name passed to
  // setUrlHandler.
  void open(const QUrl& url) { urls.append(url); }
};

// Each test gets a new AMCloudAPI aimed at the mock service and a shown sign-in dialog over it.
class AMSignInDlgTest : public MockCloudTest {
 protected:
  void SetUp() override {
    MockCloudTest::SetUp();
    // If the base setup failed fatally, the rest would build on a mock that is not there.
    if (HasFatalFailure()) return;
    // The channel is cleared, so a successful sign-in can be seen setting it to "release".
    Settings()->setChannel(QString());
    fApi = CoreRef<AMCloudAPI>::Adopt(new AMCloudAPI());
    ASSERT_EQ(fApi->initialize(0, QStringLiteral("en")), 0);
    fApi->setServiceURL(MockURL(), false);
    // The dialog keeps a raw pointer to the API, which is why TearDown destroys the dialog first.
    fDialog = std::make_unique<AMSignInDlg>(fApi.get(), nullptr);
    fDialog->show();
  }

  void TearDown() override {
    // The dialog goes first; shutdown then ends any job still running before the API is released.
    fDialog.reset();
    fApi->shutdown();
    fApi = nullptr;
  }

  template <typename T>
  T* Child(const char* name) {
    // Records a non-fatal failure naming the widget if it is missing, and returns null then.
    T* child = fDialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  QLineEdit* Email() { return Child<QLineEdit>("emailField"); }
  QLineEdit* Password() { return Child<QLineEdit>("passwordField"); }
  QPushButton* SignInButton() { return Child<QPushButton>("signInButton"); }
  QString ErrorText() { return Child<QLabel>("errorText")->text(); }

  // Types key by key, so the email validator and the button's enabling react as they do to a user.
  void Fill(const QString& email, const QString& password) {
    QTest::keyClicks(Email(), email);
    QTest::keyClicks(Password(), password);
  }

  // Presses Sign in and waits until every log-in job is done and its reply delivered.
  bool PressSignIn() {
    SignInButton()->click();
    // Fails after kWaitMs; processEvents then delivers the finished job's queued reply to the
    // dialog.
    if (!QTest::qWaitFor([this] { return fApi->jobCount() == 0; }, kWaitMs)) return false;
    QCoreApplication::processEvents();
    return true;
  }

  CoreRef<AMCloudAPI> fApi;
  std::unique_ptr<AMSignInDlg> fDialog;
  // Holds the log output, so tests can look for lines and check the password never appears.
  LogCapture fLog;
};

TEST_F(AMSignInDlgTest, StartsEmptyWithSignInDisabled) {
  EXPECT_FALSE(SignInButton()->isEnabled());
  EXPECT_TRUE(SignInButton()->isFlat());
  EXPECT_FALSE(SignInButton()->autoDefault());
  EXPECT_EQ(ErrorText(), QString());
  EXPECT_TRUE(Child<KestoLabel>("noInternetLabel")->isHidden());
  // The help-improve box starts checked.
  EXPECT_TRUE(Child<QCheckBox>("helpImproveCB")->isChecked());
  EXPECT_EQ(Password()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Email()->placeholderText(), QStringLiteral("Email Address"));
  EXPECT_EQ(Password()->placeholderText(), QStringLiteral("Password"));
  EXPECT_NE(Email()->validator(), nullptr);
  EXPECT_GE(Email()->minimumWidth(), 325);
  EXPECT_GE(Email()->minimumHeight(), 35);
  const QFont title = Child<KestoLabel>("signInLabel")->font();
  // The title uses twice the large-plus font size, at light weight.
  EXPECT_EQ(title.pointSize(), 2 * KestoFont::largeFontPlusSize());
  EXPECT_EQ(title.weight(), QFont::Light);
  EXPECT_EQ(SignInButton()->font().pointSize(), KestoFont::largeFontSize());
  // 0 before any attempt.
  EXPECT_EQ(fDialog->errorCode(), 0);
}

TEST_F(AMSignInDlgTest, OneCharacterInEachFieldEnablesSignIn) {
  QTest::keyClicks(Email(), QStringLiteral("a"));
  // Sign in needs text in both fields: email alone leaves it off, a password too turns it on, and
  // deleting either character turns it off again.
  EXPECT_FALSE(SignInButton()->isEnabled());
  QTest::keyClicks(Password(), QStringLiteral("b"));
  EXPECT_TRUE(SignInButton()->isEnabled());
  QTest::keyClick(Password(), Qt::Key_Backspace);
  EXPECT_FALSE(SignInButton()->isEnabled());
  QTest::keyClicks(Password(), QStringLiteral("c"));
  QTest::keyClick(Email(), Qt::Key_Backspace);
  EXPECT_FALSE(SignInButton()->isEnabled());
}

TEST_F(AMSignInDlgTest, EmailStandsTrimmedAndInLowerCase) {
  QTest::keyClicks(Email(), QStringLiteral("Dev@Example.COM "));
  // The validator drops the trailing space and lower-cases the text as it is typed.
  EXPECT_EQ(Email()->text(), QStringLiteral("dev@example.com"));
  EXPECT_TRUE(Email()->hasAcceptableInput());
}

TEST_F(AMSignInDlgTest, SignInSendsTheAccountAndAcceptsOnSuccess) {
  Fill(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  ASSERT_TRUE(PressSignIn());
  EXPECT_EQ(fDialog->result(), QDialog::Accepted);
  EXPECT_EQ(fDialog->errorCode(), 0);
  EXPECT_EQ(fDialog->email(), QString::fromLatin1(kEmail));
  EXPECT_EQ(fDialog->password(), QString::fromLatin1(kPassword));
  EXPECT_FALSE(fDialog->session().isEmpty());
  // The dialog's session is the one the API holds after the reply.
  EXPECT_EQ(fDialog->session(), fApi->session());
  EXPECT_EQ(fDialog->userid(), kUserId);
  EXPECT_EQ(fDialog->displayName(), QString::fromLatin1(kDisplayName));
  // The reply's channel lands in the settings; SetUp cleared it, so "release" came from this
  // sign-in.
  EXPECT_EQ(Settings()->channel(), QStringLiteral("release"));

  const auto requests = Mock()->Requests();
  // Exactly one request, to /api/login, with the account under email and passwd in a JSON body.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/login");
  const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
  EXPECT_EQ(body["email"].toString(), QString::fromLatin1(kEmail));
  EXPECT_EQ(body["passwd"].toString(), QString::fromLatin1(kPassword));
  // The password is never written to the log.
  EXPECT_EQ(fLog.All().find(kPassword), std::string::npos);
}

TEST_F(AMSignInDlgTest, ReturnInThePasswordFieldSignsInOnlyWithBothFields) {
  QTest::keyClicks(Password(), QString::fromLatin1(kPassword));
  QTest::keyClick(Password(), Qt::Key_Return);
  // Return with an empty email starts no job and sends nothing.
  EXPECT_EQ(fApi->jobCount(), 0);
  EXPECT_TRUE(Mock()->Requests().empty());

  QTest::keyClicks(Email(), QString::fromLatin1(kEmail));
  QTest::keyClick(Password(), Qt::Key_Return);
  // Return does not go through PressSignIn, so the test waits for the dialog's result itself.
  ASSERT_TRUE(QTest::qWaitFor([this] { return fDialog->result() == QDialog::Accepted; }, kWaitMs));
  EXPECT_EQ(Mock()->Requests().size(), 1u);
}

TEST_F(AMSignInDlgTest, FailedRepliesShowTheirMessageAndKeepTheDialogOpen) {
  struct Case {
    const char* name;
    const char* fault;      // login fault, or null
    const char* password;
    const char* message;    // the error line afterwards
    int errorCode;
    const char* logLine;    // null: none
    // With the default limits restored for every other case, short deadlines apply only where a
    // case asks for them.
    bool shortDeadlines = false;  // the client's deadlines: a first byte within 0.5 s, the whole reply 1.5 s
    bool systemTrust = false;     // the system's certificates only: the mock's is not trusted
  };
  // 70000 characters is more than the 64 KiB (65536 bytes) the client takes, so the reply is
  // refused for its size.
  const std::string longSession(70000, 's');
  const std::string bigReply =
      R"({"kind":"reply","body":{"api_version":1,"user_id":1,"name":"n","session":")" + longSession + R"("}})";
  // Error code 1089 follows the wrong password, the unknown statuses, unreadable replies, the
  // closed connection and the untrusted certificate; 404 and the two timeouts leave it at 0.
  const Case cases[] = {
      {"wrong password", nullptr, "wrong", "Password incorrect, please check your user id and password (-7)", 1089,
       "Login Error - Server return code  401.\n"},
      {"503", R"({"kind":"status","status":503})", kPassword,
       "Unknown return code 503, please contact support. (-13)", 1089, "Login Error - Server return code  503.\n"},
      {"429", R"({"kind":"status","status":429})", kPassword,
       "Unknown return code 429, please contact support. (-13)", 1089, "Login Error - Server return code  429.\n"},
      {"404", R"({"kind":"status","status":404})", kPassword, "The sign-in service was not found (HTTP 404).", 0,
       "Login Error - Server return code  404.\n"},
      {"200 without session", R"({"kind":"reply","status":200,"body":{"api_version":1}})", kPassword,
       "The sign-in service sent a reply that could not be read. Please contact support. (-13)", 1089, nullptr},
      {"200 with a control character in its session",
       R"({"kind":"reply","body":{"api_version":1,"user_id":1,"name":"n","session":"s\u0001"}})", kPassword,
       "The sign-in service sent a reply that could not be read. Please contact support. (-13)", 1089, nullptr},
      {"reply past its bound", bigReply.c_str(), kPassword,
       "The sign-in service sent a reply larger than 64 KiB, which was not taken. Please contact support. (-13)",
       1089, "Login Error - Server return code  0.\n"},
      {"never answered", R"({"kind":"stall"})", kPassword,
       "The sign-in failed: the service did not answer within 0.5 s. Please try again.", 0,
       "Login Error - Server return code  0.\n", true},
      {"dripped", R"({"kind":"drip","interval":0.2})", kPassword,
       "The sign-in failed: the service's reply did not end within 1.5 s. Please try again.", 0,
       "Login Error - Server return code  0.\n", true},
      {"closed without a reply", R"({"kind":"close"})", kPassword,
       "The sign-in failed: the service closed the connection without a reply. Please try again.", 1089,
       "exchange failed: the service closed the connection without a reply"},
      {"certificate not trusted", nullptr, kPassword,
       "The sign-in failed: the service's certificate is not trusted (ask your administrator to trust the authority "
       "that issued it). Please try again.",
       1089, "name the certificate authority to trust with CURL_CA_BUNDLE=<file> (see the README)", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog per case, so one case's error line and code cannot carry into the next.
    fDialog = std::make_unique<AMSignInDlg>(fApi.get(), nullptr);
    fDialog->show();
    // Clears the mock's login behaviour from the case before, so a case without one gets a normal
    // reply.
    ASSERT_TRUE(Mock()->ClearFaults());
    if (c.fault) {
      ASSERT_TRUE(Mock()->SetFault("login", c.fault));
    }
    VelmAppMgrAPI::t_Limits limits;
    if (c.shortDeadlines) {
      // 500 ms and 1500 ms, the 0.5 s and 1.5 s named in the expected messages.
      limits.firstByteTimeout = 500;
      limits.accountTimeout = 1500;
    }
    fApi->client()->setLimits(limits);
    fLog.Clear();
    const QByteArray bundle = qgetenv("CURL_CA_BUNDLE");
    // Without the bundle the client uses only the system's certificates, which do not include the
    // mock's.
    if (c.systemTrust) qunsetenv("CURL_CA_BUNDLE");
    Fill(QString::fromLatin1(kEmail), QString::fromLatin1(c.password));
    const bool pressed = PressSignIn();
    // Restored before the ASSERT, so a failed wait cannot leave the variable unset for later
    // cases.
    qputenv("CURL_CA_BUNDLE", bundle);
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(fDialog->isVisible());
    // 0 means the dialog was neither accepted nor rejected.
    EXPECT_EQ(fDialog->result(), 0);
    EXPECT_EQ(ErrorText(), QString::fromLatin1(c.message));
    EXPECT_EQ(fDialog->errorCode(), c.errorCode);
    EXPECT_FALSE(fApi->authenticated());
    const std::string log = fLog.All();
    if (c.logLine) {
      EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    } else {
      // The two readable-status replies that carry bad content are not logged as a login error.
      EXPECT_EQ(log.find("Login Error"), std::string::npos) << log;
    }
    // The button stays enabled for another try.
    EXPECT_TRUE(SignInButton()->isEnabled());
  }
}

TEST_F(AMSignInDlgTest, PressingAgainWhileAReplyNeverComesSignsInAtOnce) {
  // Deadlines far beyond the test's: only a new request can sign in in time.
  VelmAppMgrAPI::t_Limits limits;
  // One hour each, far past any wait in this test.
  limits.firstByteTimeout = 3600000;
  limits.accountTimeout = 3600000;
  fApi->client()->setLimits(limits);
  // The stall applies to one request only, so the next one is answered.
  ASSERT_TRUE(Mock()->SetFault("login", R"({"kind":"stall","times":1})"));
  Fill(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  SignInButton()->click();
  ASSERT_TRUE(Mock()->WaitForRequests(1, kWaitMs / 1000));
  // The first request is received but still waiting for its reply.
  EXPECT_EQ(fApi->jobCount(), 1);
  EXPECT_EQ(fDialog->result(), 0);

  ASSERT_TRUE(PressSignIn());  // the waiting request is cancelled, the new one answered
  EXPECT_EQ(fDialog->result(), QDialog::Accepted);
  // Two requests in all: the stalled one and the one that signed in.
  EXPECT_EQ(Mock()->Requests().size(), 2u);
  EXPECT_TRUE(fApi->authenticated());
  EXPECT_EQ(fDialog->session(), fApi->session());
  EXPECT_TRUE(ErrorText().isEmpty());
}

TEST_F(AMSignInDlgTest, UnknownReturnCodeIsShownAsPlainText) {
  EXPECT_TRUE(Mock()->SetFault("login", R"({"kind":"status","status":418})"));
  Fill(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  ASSERT_TRUE(PressSignIn());
  // The label shows the message as plain text, so whatever a reply puts in it is not read as
  // markup.
  EXPECT_EQ(Child<QLabel>("errorText")->textFormat(), Qt::PlainText);
}

TEST_F(AMSignInDlgTest, TheWholeErrorMessageShows) {
  const int before = fDialog->height();
  // Calls the reply slot directly with an HTTP 503, so no network is involved.
  fDialog->onLoginDoneSignal(VelmAppMgrAPI::kErrHttpFailure, 503, QString(), 0, QString());
  QCoreApplication::processEvents();
  auto* error = Child<QLabel>("errorText");
  // The label's required height divided by its line spacing gives the number of lines; two or more
  // means the text wraps.
  const int lines = error->heightForWidth(error->width()) / error->fontMetrics().lineSpacing();
  ASSERT_GE(lines, 2) << "the message wraps";
  EXPECT_GE(error->height(), error->heightForWidth(error->width()));
  // The whole label, down to its last line, lies inside the dialog.
  EXPECT_LE(error->geometry().bottom(), fDialog->rect().bottom());
  EXPECT_GT(fDialog->height(), before) << "the dialog grew";
}

TEST_F(AMSignInDlgTest, NoNetworkShowsTheConnectionMessageAndKeepsTheErrorCode) {
  Fill(QString::fromLatin1(kEmail), QStringLiteral("wrong"));
  ASSERT_TRUE(PressSignIn());
  // The wrong password sets 1089 first, so the next check shows a network failure leaves it as it
  // is.
  ASSERT_EQ(fDialog->errorCode(), 1089);

  // A name under .invalid never resolves, so the next press fails to connect.
  fApi->setServiceURL(QStringLiteral("https://no-such-host.invalid/api"), false);
  fLog.Clear();
  ASSERT_TRUE(PressSignIn());
  EXPECT_EQ(ErrorText(), QStringLiteral("Unable to connect to Internet, please check and try again. (-8)"));
  EXPECT_EQ(fDialog->errorCode(), 1089);
  EXPECT_NE(fLog.All().find("Login Error - Server return code  0.\n"), std::string::npos) << fLog.All();

  // A fresh dialog keeps its 0.
  fDialog = std::make_unique<AMSignInDlg>(fApi.get(), nullptr);
  fDialog->show();
  // The API still points at the unresolvable host, so the fresh dialog fails as well, yet its code
  // stays 0 and it is not accepted.
  Fill(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  ASSERT_TRUE(PressSignIn());
  EXPECT_EQ(fDialog->errorCode(), 0);
  EXPECT_EQ(fDialog->result(), 0);
}

TEST_F(AMSignInDlgTest, ReplyOf404SaysTheServiceWasNotFoundAndKeepsTheErrorCode) {
  // A 404 gives its own message and leaves the code at 0, but is logged like other failed replies.
  fDialog->onLoginDoneSignal(VelmAppMgrAPI::kErrHttpFailure, 404, QString(), 0, QString());
  EXPECT_EQ(ErrorText(), QStringLiteral("The sign-in service was not found (HTTP 404)."));
  EXPECT_EQ(fDialog->errorCode(), 0);
  EXPECT_NE(fLog.All().find("Login Error - Server return code  404.\n"), std::string::npos) << fLog.All();
  EXPECT_EQ(fDialog->result(), 0);
}

// With the ServiceURL setting refused, the client talks to the mode's own service: every
// failed sign-in names the refusal, the error code stays as the reply makes it.
TEST_F(AMSignInDlgTest, ARefusedServiceURLIsNamedInTheErrorLine) {
  const QString kept = Settings()->serviceURL();
  // The old value, saved above, is restored at the end.
  Settings()->setServiceURL(QStringLiteral("http://cloud.example.com/api"));
  const QString refused = AMCloudAPI::serviceURLRefusalShown(QStringLiteral("http://cloud.example.com/api"));
  const struct {
    int status;
    int http;
    int errorCode;
  } cases[] = {{VelmAppMgrAPI::kErrHostNotFound, 0, 0}, {VelmAppMgrAPI::kErrHttpFailure, 404, 0},
               {VelmAppMgrAPI::kErrUnauthorized, 401, 1089}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.http);
    fDialog = std::make_unique<AMSignInDlg>(fApi.get(), nullptr);
    fDialog->show();
    fDialog->onLoginDoneSignal(c.status, c.http, QString(), 0, QString());
    EXPECT_EQ(ErrorText(), refused);
    EXPECT_EQ(fDialog->errorCode(), c.errorCode);
    EXPECT_EQ(fDialog->result(), 0);
  }
  Settings()->setServiceURL(kept);
  // Without this check, an empty refusal text and an empty error line would make the comparisons
  // above pass trivially.
  ASSERT_FALSE(refused.isEmpty());
}

// The dialog shows over the middle of its parent's window while that shows (wherever it
// is), else over the middle of the screen.
TEST_F(AMSignInDlgTest, ShowsCentredOnTheParentsWindowOrTheScreen) {
  // The expected centre when the dialog has no parent, or the parent's window is hidden.
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  const struct {
    const char* name;
    bool parent;
    QRect window;  // the parent's window
    bool shown;
    bool child;  // the parent is a widget inside that window
  } cases[] = {
      {"visible window at the origin", true, QRect(0, 0, 800, 600), true, false},
      {"visible window moved", true, QRect(313, 171, 800, 600), true, false},
      {"a widget of a visible window", true, QRect(211, 97, 900, 640), true, true},
      {"hidden window", true, QRect(313, 171, 800, 600), false, false},
      {"no parent", false, QRect(), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.setGeometry(c.window);
    // Owned by the window, so it is deleted with it at the end of each case.
    QWidget* inside = new QWidget(&window);
    inside->setGeometry(0, 0, 40, 30);
    if (c.shown) {
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // No parent, the inner widget, or the window itself, as the case says.
    QWidget* parent = !c.parent ? nullptr : c.child ? inside : &window;
    AMSignInDlg dialog(fApi.get(), parent);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A shown window gives its own centre even when the parent is the inner widget; a hidden
    // window counts like no parent.
    const QPoint expected = c.shown ? window.geometry().center() : screenCentre;
    const QPoint off = dialog.geometry().center() - expected;
    // Two pixels of slack for rounding and window frames.
    EXPECT_TRUE(std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2)
        << dialog.geometry().x() << "," << dialog.geometry().y() << " " << dialog.width() << "x" << dialog.height();
  }
}

TEST_F(AMSignInDlgTest, NextPressClearsTheErrorLine) {
  Fill(QString::fromLatin1(kEmail), QStringLiteral("wrong"));
  ASSERT_TRUE(PressSignIn());
  ASSERT_FALSE(ErrorText().isEmpty());
  ASSERT_TRUE(Mock()->SetFault("login", R"({"kind":"stall"})"));
  // The stalled reply does not return, so the cleared line below comes from the press itself.
  SignInButton()->click();
  EXPECT_EQ(ErrorText(), QString());
  // The job is still waiting; TearDown's shutdown ends it.
  EXPECT_EQ(fApi->jobCount(), 1);
}

// The title bar names the dialog (an empty title would show the program's name).
TEST_F(AMSignInDlgTest, CancelRejectsAndTheTitleNamesTheDialog) {
  fDialog->hide();
  QString title = QStringLiteral("unset");
  // Queued to run inside run()'s event loop, once the dialog is shown and has its title.
  QTimer::singleShot(0, fDialog.get(), [this, &title] {
    title = fDialog->windowTitle();
    Child<QPushButton>("quitButton")->click();
  });
  EXPECT_FALSE(fDialog->run());
  EXPECT_EQ(title, QStringLiteral("Sign In"));
  EXPECT_EQ(fDialog->result(), QDialog::Rejected);
  // Cancel sends nothing to the service.
  EXPECT_TRUE(Mock()->Requests().empty());
}

TEST_F(AMSignInDlgTest, RunReturnsTrueAfterASuccessfulSignIn) {
  fDialog->hide();
  // The fields are filled and the button pressed from inside run()'s loop; run() returns once the
  // sign-in succeeds.
  QTimer::singleShot(0, fDialog.get(), [this] {
    Fill(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    SignInButton()->click();
  });
  EXPECT_TRUE(fDialog->run());
  EXPECT_EQ(fDialog->userid(), kUserId);
}

TEST_F(AMSignInDlgTest, ReplyAfterTheDialogIsGoneIsDropped) {
  ASSERT_TRUE(Mock()->SetFault("login", R"({"kind":"stall"})"));
  Fill(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
  SignInButton()->click();
  // Waits until the mock holds the request, so the job is really in flight when the dialog goes.
  ASSERT_TRUE(Mock()->WaitForRequests(1, 60));
  Child<QPushButton>("quitButton")->click();
  fDialog.reset();
  // Cancelling the stalled job makes its completion run now, with no dialog to reach.
  fApi->shutdown();
  // No job is left after shutdown.
  EXPECT_EQ(fApi->jobCount(), 0);
  // Delivers any queued completion; it must find no dialog to reach, and the API must stay signed
  // out.
  QCoreApplication::processEvents();
  EXPECT_FALSE(fApi->authenticated());
}

TEST_F(AMSignInDlgTest, LinksOpenTheirPages) {
  UrlCatcher catcher;
  // Routes https links to the catcher's open slot in place of the browser.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  QTest::mouseClick(Child<KestoLabel>("troubleLink"), Qt::LeftButton);
  QTest::mouseClick(Child<KestoLabel>("helpImprove"), Qt::LeftButton);
  // Removed before the checks, so a failed assertion does not leave the handler in place for later
  // tests.
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(catcher.urls.size(), 2);
  EXPECT_EQ(catcher.urls[0], QUrl(QString::fromLatin1(AMSignInDlg::kTroubleURL)));
  // The analytics link is checked only by its scheme and path.
  EXPECT_EQ(catcher.urls[1].path(), QStringLiteral("/go/analytics"));
  EXPECT_EQ(catcher.urls[1].scheme(), QStringLiteral("https"));
}

// Where no browser takes a link's page, a box titled with the link's text tells its
// address, over the dialog, as text to select and copy.
TEST_F(AMSignInDlgTest, LinksWithoutABrowserShowTheirAddress) {
  const struct {
    const char* link;
    const char* title;
    QString address;
  } links[] = {
      {"troubleLink", "Trouble signing-in?", QString::fromLatin1(AMSignInDlg::kTroubleURL)},
      {"helpImprove", "Help Improve Velm Products", QString::fromLatin1(AMSignInDlg::kAnalyticsURL)},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link.link);
    // Built with false; the checks below expect the box that shows when no browser opens the page,
    // while asked still records the URL that was requested.
    VelmWidgetsTest::WebBrowserStandIn browser(false);
    const VelmWidgetsTest::SeenBox seen =
        VelmWidgetsTest::ReadBoxWhile([&] { QTest::mouseClick(Child<KestoLabel>(link.link), Qt::LeftButton); });
    EXPECT_EQ(browser.asked, QList<QUrl>{QUrl(link.address)});
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QString::fromLatin1(link.title));
    EXPECT_TRUE(seen.text.contains(QStringLiteral("No web browser could be opened."))) << seen.text.toStdString();
    EXPECT_EQ(seen.address, link.address);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_TRUE(seen.flags.testFlag(Qt::TextSelectableByMouse));
    // The box's centre lies within 8 pixels (Manhattan) of the dialog's centre, and the dialog
    // stays open behind it.
    EXPECT_LE((seen.centre - fDialog->geometry().center()).manhattanLength(), 8) << "over the dialog";
    EXPECT_TRUE(fDialog->isVisible());
  }
}

}  // namespace

#include "AMSignInDlgTests.moc"
