// The crash-report client: crash capture in a child process, pending reports confirmed,
// encoded and POSTed to a local server, and analytics events sent only once started.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "CrashClient/CrashClient.h"
#include "CrashClient/CrashClientCapture.h"
#include "CrashClient/CrashClientReport.pb-c.h"
#include "TestHttpServer.h"
#include "TestRoot.h"

using VelmTest::MakeDirs;
using VelmTest::TestRoot;
using VelmTest::WriteFile;

namespace {

std::string PendingText(long long timeMs) {
  return "VelmCrashReport 1\ntime_ms=" + std::to_string(timeMs) +
         "\nsignal=11\npid=42\nexception=St13runtime_error\nbacktrace:\n#0 frame\n#1 frame\nend\n";
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class AttachingDelegate : public CrashClientDelegate {
 public:
  bool shouldProcessErrorReport(const CrashClientReport&) override { return true; }
  std::vector<CrashClientAttachment> attachmentsForErrorReport(const CrashClientReport& report) override {
    return {{report.reportId + ".log", std::string("log\0bytes", 9), "application/octet-stream", false},
            {report.reportId + ".txt", "User Name: A\n", "text/plain", true}};
  }
};

}  // namespace

TEST(CrashClientCapture, CrashInChildLeavesOneParsablePendingReport) {
  const std::string folder = TestRoot() + "/capture";
  ASSERT_TRUE(VelmTest::MakeEmptyDir(folder));  // no report of an earlier run is pending
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!CrashClientCaptureInstall(folder)) _exit(3);
    try {
      throw std::runtime_error("boom");
    } catch (const std::exception&) {
    }
    CrashClient client;
    client.generateTestCrash();
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTRAP);

  const std::vector<CrashClientReport> reports = CrashClientCaptureReadPending(folder);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].signal, SIGTRAP);
  EXPECT_EQ(reports[0].processId, child);
  EXPECT_GT(reports[0].errorTimeMs, 1700000000000LL);
  EXPECT_FALSE(reports[0].backtrace.empty());
  // The throw went through the toolbox's throw entry point.
  EXPECT_EQ(reports[0].exceptionType, "std::runtime_error");
  EXPECT_FALSE(reports[0].throwBacktrace.empty());
}

TEST(CrashClientCapture, ParseRejectsDamagedReports) {
  CrashClientReport report;
  EXPECT_TRUE(CrashClientCaptureParse(PendingText(1000), "r", report));
  EXPECT_EQ(report.exceptionType, "std::runtime_error");
  EXPECT_EQ(report.backtrace.size(), 2u);
  const std::string damaged[] = {"", "garbage", "VelmCrashReport 1\ntime_ms=12\n" /* no end */,
                                 "VelmCrashReport 1\ntime_ms=x\nend\n", "VelmCrashReport 1\nsignal=1\nend\n"};
  for (const std::string& text : damaged) EXPECT_FALSE(CrashClientCaptureParse(text, "r", report)) << text;
}

TEST(CrashClient, ServerUrlMustBeHttpOrHttps) {
  CrashClient client;
  EXPECT_TRUE(client.setServerUrl("http://127.0.0.1:1"));
  EXPECT_FALSE(client.setServerUrl("file:///etc/passwd"));
  EXPECT_FALSE(client.setServerUrl("ftp://127.0.0.1/"));
  EXPECT_EQ(client.serverUrl(), "http://127.0.0.1:1");
  EXPECT_TRUE(client.setServerUrl(""));
  EXPECT_FALSE(client.startCrashService());  // not configured
}

struct PendingCase {
  const char* name;
  bool userSends;
  int serverStatus;
  bool expectPosted;
  bool expectFileKept;
};

class CrashClientPending : public ::testing::TestWithParam<PendingCase> {};

TEST_P(CrashClientPending, ConfirmedReportsArePostedAndRemovedOnlyWhenDelivered) {
  const PendingCase& c = GetParam();
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  VelmTest::HttpReply reply;
  reply.status = c.serverStatus;
  ASSERT_TRUE(server.SetRoute("POST", "/api/crashes", reply));

  const std::string folder = TestRoot() + "/pending-" + c.name;
  ASSERT_TRUE(MakeDirs(folder));
  ASSERT_TRUE(WriteFile(folder + "/1714558830000-42.crash", PendingText(1714558830000LL)));

  CrashClient client;
  AttachingDelegate delegate;
  int handlerCalls = 0;
  client.configure("00000000-1111-2222-3333-444444444444");
  ASSERT_TRUE(client.setServerUrl(server.Url("/api/")));
  client.setReportsFolder(folder);
  client.setDelegate(&delegate);
  client.setUserId("user-1");
  client.setCountryCode("DE");
  client.setUserConfirmationHandler([&](const std::vector<CrashClientReport>& reports) {
    ++handlerCalls;
    EXPECT_EQ(reports.size(), 1u);
    client.notifyUserConfirmation(c.userSends ? CrashClientUserConfirmation::kSend
                                              : CrashClientUserConfirmation::kDontSend);
    return c.userSends;
  });
  ASSERT_TRUE(client.startCrashService());
  EXPECT_EQ(handlerCalls, 1);
  ASSERT_TRUE(client.flush(20000));

  const auto requests = server.Requests();
  EXPECT_EQ(Exists(folder + "/1714558830000-42.crash"), c.expectFileKept);
  if (!c.expectPosted) {
    EXPECT_TRUE(requests.empty());
    return;
  }
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("content-type"), "application/x-protobuf");
  EXPECT_EQ(requests[0].Header("x-app-secret"), "00000000-1111-2222-3333-444444444444");
  const std::string& body = requests[0].body;
  VelmCrashClient__CrashReport* report =
      velm_crash_client__crash_report__unpack(nullptr, body.size(), reinterpret_cast<const uint8_t*>(body.data()));
  ASSERT_NE(report, nullptr);
  EXPECT_STREQ(report->report_id, "1714558830000-42");
  EXPECT_EQ(report->error_time_ms, 1714558830000LL);
  EXPECT_EQ(report->signal, 11);
  EXPECT_STREQ(report->user_id, "user-1");
  EXPECT_STREQ(report->country_code, "DE");
  EXPECT_STREQ(report->exception_type, "std::runtime_error");
  ASSERT_EQ(report->n_attachments, 2u);
  EXPECT_STREQ(report->attachments[0]->file_name, "1714558830000-42.log");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(report->attachments[0]->data.data), report->attachments[0]->data.len),
            std::string("log\0bytes", 9));
  EXPECT_FALSE(report->attachments[0]->text);
  EXPECT_TRUE(report->attachments[1]->text);
  velm_crash_client__crash_report__free_unpacked(report, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashClientPending,
                         ::testing::Values(PendingCase{"sent", true, 200, true, false},
                                           PendingCase{"declined", false, 200, false, false},
                                           PendingCase{"serverError", true, 500, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrashClient, EventsWaitForTheAnalyticsServiceThenTravelInOrder) {
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(server.SetRoute("POST", "/events", VelmTest::HttpReply()));
  CrashClient client;
  ASSERT_TRUE(client.setServerUrl(server.Url("/")));
  client.trackEvent("Early");
  EXPECT_FALSE(client.startAnalyticsService());  // not configured
  client.configure("secret");
  client.trackEvent("Import", {{"Source", "Mass Storage"}, {"Kind", "Raw"}});
  ASSERT_TRUE(client.flush(5000));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(client.queuedEventCount(), 2u);

  ASSERT_TRUE(client.startAnalyticsService());
  ASSERT_TRUE(client.flush(20000));
  client.trackEvent("Late");
  ASSERT_TRUE(client.flush(20000));
  std::vector<std::string> names;
  for (const auto& request : server.Requests()) {
    EXPECT_EQ(request.path, "/events");
    VelmCrashClient__EventBatch* batch = velm_crash_client__event_batch__unpack(
        nullptr, request.body.size(), reinterpret_cast<const uint8_t*>(request.body.data()));
    ASSERT_NE(batch, nullptr);
    for (size_t i = 0; i < batch->n_events; ++i) {
      names.push_back(batch->events[i]->name);
      if (names.back() == "Import") {
        ASSERT_EQ(batch->events[i]->n_properties, 2u);
        EXPECT_STREQ(batch->events[i]->properties[0]->key, "Source");
        EXPECT_STREQ(batch->events[i]->properties[0]->value, "Mass Storage");
      }
    }
    velm_crash_client__event_batch__free_unpacked(batch, nullptr);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Early", "Import", "Late"}));
  EXPECT_EQ(client.queuedEventCount(), 0u);
}
