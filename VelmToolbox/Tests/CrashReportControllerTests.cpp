// Crash reporting: identifier look-up at start-up, the launch filter, the confirmation
// dialog's decision with and without automatic sending, the user-info event, the
// attachments and the report delivered to a local server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <CoreFoundation/CFRef.h>

#include "CrashClient/CrashClient.h"
#include "CrashClient/CrashClientReport.pb-c.h"
#include "CrashReport/CrashReportController.h"
#include "CrashReport/CrashReportDialog.h"
#include "CrashReport/CrashReportSettings.h"
#include "LogCapture.h"
#include "TestHttpServer.h"
#include "TestRoot.h"
#include "ToolboxTestApp.h"
#include "VelmAppDidFinishLaunchingEvent.h"
#include "CrashReport/VelmCrashReport.h"
#include "VelmCrashUserInfoEvent.h"
#include "VelmCore/VelmProductConstants.h"
#include "VelmQtStringUtils.h"

using VelmToolboxTest::App;
using VelmToolboxTest::WaitFor;

namespace {

// The log file written in each test folder is named after this string plus " Log.txt", and the
// secret setting at 192 is keyed by it.
QString AppManagerName() { return VelmQtStringUtils::createQStringFromCFStringRef(kVelmProductAppManager); }

// Builds a directory URL for a POSIX path, which startup takes as the user app data folder; both
// Create calls follow the Core Foundation Create rule, so their results are taken with Adopt.
CFRef<CFURLRef> FolderUrl(const std::string& path) {
  const CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(
      CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
  return CFRef<CFURLRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, true));
}

// Records the crash-user-info events posted to the application object.
class UserInfoCatcher : public QObject {
 public:
  // Returns false so every event still reaches the application; only crash-user-info events are
  // recorded.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == VelmCrashUserInfoEvent::kEventType) {
      auto* info = static_cast<VelmCrashUserInfoEvent*>(event);
      events.push_back({info->userId(), info->userName(), info->userEmail()});
    }
    return false;
  }
  // One entry per event, in the order id, name, email, which the checks at 146 to 148 index as 0,
  // 1 and 2.
  std::vector<std::array<QString, 3>> events;
};

// Answers the next crash report dialog: fills its fields and presses Submit or Cancel.
void AnswerDialog(bool submit, const QString& name, const QString& email, const QString& description) {
  // The timer has no parent and deletes itself once it has answered; it polls every 20 ms because
  // the dialog only opens later, inside a modal loop started by the launch event.
  auto* timer = new QTimer();
  QObject::connect(timer, &QTimer::timeout, [=]() {
    auto* dialog = qobject_cast<CrashReportDialog*>(QApplication::activeModalWidget());
    // No modal widget yet, or one of another type: keep polling.
    if (dialog == nullptr) return;
    // Stopping before the click keeps later ticks from answering a second dialog.
    timer->stop();
    timer->deleteLater();
    dialog->findChild<QLineEdit*>("userNameEdit")->setText(name);
    dialog->findChild<QLineEdit*>("userEmailEdit")->setText(email);
    dialog->findChild<QTextEdit*>("descriptionEdit")->setPlainText(description);
    auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
    // The Ok button is the one labelled Submit, as the check at 93 shows.
    box->button(submit ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
  });
  timer->start(20);
}

}  // namespace

TEST(CrashReportController, UnknownProductLogsBothMissesAndNeverStarts) {
  App();
  LogCapture log;
  // The product has no entry in either identifier table, so startup logs two misses and installs
  // no event filter; the last argument is the auto-send flag, off here.
  VelmCrashReportStartup(CFSTR("uid"), kVelmProductAmbrel, 7, 9, false);
  CrashReportController& controller = CrashReportController::instance();
  EXPECT_FALSE(controller.hasEventFilter());
  EXPECT_NE(log.All().find("Could not find application identifier for"), std::string::npos);
  EXPECT_NE(log.All().find("Could not find bundle identifier for"), std::string::npos);
  VelmCrashReportShutdown();
  // The user id passed as "uid" does not outlive shutdown.
  EXPECT_TRUE(controller.userId().isEmpty());
}

TEST(CrashReportController, DialogTextsAndAttachmentNames) {
  App();
  CrashReportDialog dialog("Velm App Manager");
  EXPECT_EQ(dialog.windowTitle(), "Report a Problem");
  EXPECT_EQ(dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->text(), "Submit");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("userNameEdit")->placeholderText(), "Your Name (optional)");

  CrashReportController& controller = CrashReportController::instance();
  controller.setProductKey(CFSTR("Velm App Manager"));
  const QDateTime stamp(QDate(2024, 5, 1), QTime(10, 20, 30));
  // The name is the product key, a dot, the stamp as yyyy-MM-dd_hh-mm-ss and a trailing Z, with no
  // extension: 2024-05-01 10:20:30 gives "Velm App Manager.2024-05-01_10-20-30Z".
  EXPECT_EQ(controller.createFilePathWithoutExtension(stamp), "Velm App Manager.2024-05-01_10-20-30Z");
  // The controller is one process-wide instance, so the key is cleared for later tests.
  controller.setProductKey(nullptr);
}

// One confirmation outcome; name is also the case's folder and test-name suffix, and expectSent
// says whether the report reaches the server.
struct DecisionCase {
  const char* name;
  bool autoSend;
  bool submit;
  bool expectSent;
};

class CrashReportDecision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(CrashReportDecision, PendingReportIsConfirmedAttachedAndSent) {
  const DecisionCase& c = GetParam();
  App();
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(server.SetRoute("POST", "/crashes", VelmTest::HttpReply()));
  // Points the crash client at the local server's root; the route answers POST /crashes with a
  // default reply.
  CrashReportSettings::setServerUrl(QString::fromStdString(server.Url("/")));

  // A folder per case keeps one case's pending report from being seen by another.
  const std::string folder = VelmTest::TestRoot() + "/" + c.name;
  ASSERT_TRUE(VelmTest::MakeDirs(folder + "/CrashReports"));
  ASSERT_TRUE(VelmTest::WriteFile(folder + "/" + AppManagerName().toStdString() + " Log.txt", "log line\n"));
  // The crash file's name repeats its time_ms and pid; the same millisecond value is used at 164
  // to work out the attachment names.
  ASSERT_TRUE(VelmTest::WriteFile(folder + "/CrashReports/1714558830000-7.crash",
                                  "VelmCrashReport 1\ntime_ms=1714558830000\nsignal=11\npid=7\nbacktrace:\nend\n"));

  UserInfoCatcher catcher;
  App()->installEventFilter(&catcher);
  // The old name and a null email are what the user-info event must carry when the dialog is
  // cancelled and nothing is sent.
  VelmCrashReportSetUserName(CFSTR("Old Name"));
  VelmCrashReportSetUserEmail(nullptr);
  CrashReportController& controller = CrashReportController::instance();
  // Clears any path left by an earlier test so startup takes the given folder.
  controller.setUserAppDataPath(nullptr);
  VelmCrashReportStartupWithUserAppDataPath(CFSTR("analytics-uuid"), kVelmProductAppManager, 0, 1, c.autoSend,
                                            FolderUrl(folder));
  ASSERT_TRUE(controller.hasEventFilter());
  EXPECT_FALSE(controller.appSecret().isEmpty());
  EXPECT_EQ(controller.bundleIdentifier(), "com.zaduzorozorez.VelmAppMgr.standard");

  QMainWindow window;
  // The answer is scheduled before the launch event is posted, since the dialog runs modally while
  // that event is handled.
  AnswerDialog(c.submit, "New Name", "new@example.com", "Clicked export");
  QCoreApplication::postEvent(App(), new VelmAppDidFinishLaunchingEvent(&window), Qt::HighEventPriority);
  // The user-info event marks the end of the decision, so the remaining checks wait for it.
  ASSERT_TRUE(WaitFor([&] { return !catcher.events.empty(); }));
  App()->removeEventFilter(&catcher);

  // The cancelAutoSend case shows that auto-send still sends after Cancel.
  EXPECT_EQ(VelmCrashReportDidSendCrashReport(), c.expectSent);
  ASSERT_EQ(catcher.events.size(), 1u);
  EXPECT_EQ(catcher.events[0][0], "analytics-uuid");
  // The dialog's name and email are kept only when the report is sent; otherwise the null email
  // reads as an empty string.
  EXPECT_EQ(catcher.events[0][1], c.expectSent ? "New Name" : "Old Name");
  EXPECT_EQ(catcher.events[0][2], c.expectSent ? "new@example.com" : "");
  ASSERT_TRUE(CrashClient::shared().flush(20000));

  const auto requests = server.Requests();
  // The pending crash file is gone in every case, sent or not.
  EXPECT_EQ(access((folder + "/CrashReports/1714558830000-7.crash").c_str(), F_OK) == 0, false);
  if (!c.expectSent) {
    EXPECT_TRUE(requests.empty());
  } else {
    ASSERT_EQ(requests.size(), 1u);
    const std::string& body = requests[0].body;
    // The request body is a serialised crash report; a null allocator makes protobuf-c use its
    // default.
    VelmCrashClient__CrashReport* report =
        velm_crash_client__crash_report__unpack(nullptr, body.size(), reinterpret_cast<const uint8_t*>(body.data()));
    ASSERT_NE(report, nullptr);
    EXPECT_STREQ(report->user_id, "analytics-uuid");
    ASSERT_EQ(report->n_attachments, 2u);
    // The expected names come from the report's millisecond time taken as local time.
    const QString base = controller.createFilePathWithoutExtension(
        QDateTime::fromMSecsSinceEpoch(1714558830000LL).toLocalTime());
    // The log file comes first as .log, then the user and package text as .txt.
    EXPECT_EQ(QString(report->attachments[0]->file_name), base + ".log");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(report->attachments[0]->data.data),
                          report->attachments[0]->data.len),
              "log line\n");
    EXPECT_EQ(QString(report->attachments[1]->file_name), base + ".txt");
    const std::string info(reinterpret_cast<char*>(report->attachments[1]->data.data),
                           report->attachments[1]->data.len);
    EXPECT_NE(info.find("User ID: analytics-uuid\nUser Name: New Name\nUser Email: new@example.com\n"
                        "Description: Clicked export\n\n"),
              std::string::npos);
    EXPECT_NE(info.find("Package: com.zaduzorozorez.VelmAppMgr.standard\n"), std::string::npos);
    velm_crash_client__crash_report__free_unpacked(report, nullptr);
  }
  // Shutdown removes the event filter; name and email are cleared on the shared controller so the
  // next test starts without them.
  VelmCrashReportShutdown();
  EXPECT_FALSE(controller.hasEventFilter());
  controller.setUserName(QString());
  controller.setUserEmail(QString());
}

// Submit sends; Cancel sends only when auto-send is on; the generator names each test after its
// case.
INSTANTIATE_TEST_SUITE_P(Cases, CrashReportDecision,
                         ::testing::Values(DecisionCase{"submit", false, true, true},
                                           DecisionCase{"cancelAutoSend", true, false, true},
                                           DecisionCase{"cancel", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A secret stored in the settings under the product's name is used instead of the built-in one,
// then cleared with an empty string.
TEST(CrashReportController, SettingOverridesTheTableSecret) {
  App();
  CrashReportSettings::setAppSecret(AppManagerName(), "11111111-2222-3333-4444-555555555555");
  CrashReportController& controller = CrashReportController::instance();
  VelmCrashReportStartupWithUserAppDataPath(CFSTR("u"), kVelmProductAppManager, 0, 1, false,
                                            FolderUrl(VelmTest::TestRoot()));
  EXPECT_EQ(controller.appSecret(), "11111111-2222-3333-4444-555555555555");
  VelmCrashReportShutdown();
  CrashReportSettings::setAppSecret(AppManagerName(), QString());
}
