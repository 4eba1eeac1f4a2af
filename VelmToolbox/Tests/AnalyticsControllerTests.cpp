// Usage analytics: feature-code rules and their warnings, timed and once-per-run features,
// values, the "System" event and the service secret, observed as the events a local
// server receives from the client.
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>

#include "Analytics/AnalyticsController.h"
#include "AnalyticsTestEvents.h"
#include "Identifiers/CrashAppIdentiferMap.h"
#include "CrashClient/CrashClient.h"
#include "CrashReport/CrashReportSettings.h"
#include "LogCapture.h"
#include "TestHttpServer.h"
#include "TestRoot.h"
#include "ToolboxTestApp.h"
#include "VelmCore/VelmProcess.h"
#include "VelmCore/VelmProductConstants.h"
#include "VelmQtStringUtils.h"

using VelmToolboxTest::App;
using VelmToolboxTest::FolderUrl;
using VelmToolboxTest::SentEvent;
using VelmToolboxTest::SentEvents;
using VelmToolboxTest::TextDictionary;

namespace {

typedef std::map<std::string, std::string> Props;

CFRef<CFStringRef> CF(const char* text) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
}

// A started controller whose events go to a local server.
class AnalyticsEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.SetRoute("POST", "/events", VelmTest::HttpReply()));
    CrashReportSettings::setServerUrl(QString::fromStdString(server.Url("/")));
    controller.startup(kVelmProductAppManager, 0, 1, FolderUrl(VelmTest::TestRoot()));
  }
  void TearDown() override {
    controller.shutdown();
    CrashClient::shared().flush(20000);
  }

  VelmTest::HttpTestServer server;
  AnalyticsController controller;
};

struct CodeCase {
  const char* name;
  const char* code;
  Props properties;
  bool recorded;
  const char* event;
  Props expected;
  const char* warning;
};

class FeatureCodes : public AnalyticsEvents, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(FeatureCodes, AreRecordedSplitOrRejected) {
  const CodeCase& c = GetParam();
  LogCapture log;
  const CFRef<CFDictionaryRef> properties = c.properties.empty() ? CFRef<CFDictionaryRef>() : TextDictionary(c.properties);
  controller.trackFeature(CF(c.code), properties);
  const std::vector<SentEvent> events = SentEvents(server);
  if (!c.recorded) {
    EXPECT_TRUE(events.empty());
    EXPECT_NE(log.All().find(std::string("WARNING feature code '") + c.code + "' " + c.warning), std::string::npos)
        << log.All();
    EXPECT_NE(log.All().find("Analytics"), std::string::npos);
    return;
  }
  EXPECT_EQ(log.All().find("WARNING"), std::string::npos);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, c.event);
  EXPECT_EQ(events[0].properties, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FeatureCodes,
    ::testing::Values(
        CodeCase{"plain", "Editing", {}, true, "Editing", {}, ""},
        CodeCase{"plainWithProperties", "Editing", {{"Mode", "Auto"}}, true, "Editing", {{"Mode", "Auto"}}, ""},
        CodeCase{"oneDot", "Editing.Tool", {}, false, "", {}, "should have none or more than one '.'"},
        CodeCase{"endsWithDot", "Editing.Tool.", {}, false, "", {}, "should not end with a '.'"},
        CodeCase{"split", "Editing.Tool.Crop.Fast", {}, true, "Editing", {{"Tool", "Crop.Fast"}}, ""},
        CodeCase{"splitKeepsTrailingDotAfterThird", "Editing.Tool.Crop.", {}, true, "Editing", {{"Tool", "Crop."}}, ""},
        CodeCase{"splitReplacesKey",
                 "Import.Source.Mass Storage",
                 {{"Source", "Old"}, {"Kind", "Raw"}},
                 true,
                 "Import",
                 {{"Source", "Mass Storage"}, {"Kind", "Raw"}},
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsEvents, NullCodesRecordNothing) {
  controller.trackFeature(nullptr, nullptr);
  controller.trackFeatureOncePerRun(nullptr);
  controller.trackFeatureStart(nullptr, nullptr);
  controller.trackFeatureStop(nullptr, nullptr);
  controller.trackFeatureValue(nullptr, 3);
  EXPECT_TRUE(SentEvents(server).empty());
}

TEST_F(AnalyticsEvents, TimedFeatureRestartStopAndUnknownStop) {
  controller.trackFeatureStop(CFSTR("Never"), nullptr);
  controller.trackFeatureStart(CFSTR("Export"), TextDictionary({{"Format", "JPEG"}}));
  controller.trackFeatureStart(CFSTR("Export"), nullptr);
  EXPECT_TRUE(controller.isTimedFeatureRunning(CFSTR("Export")));
  controller.trackFeatureStop(CFSTR("Export"), TextDictionary({{"Count", "3"}}));
  EXPECT_FALSE(controller.isTimedFeatureRunning(CFSTR("Export")));
  controller.trackFeatureStop(CFSTR("Export"), nullptr);

  const std::vector<SentEvent> events = SentEvents(server);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].name, "ExportStart");
  EXPECT_EQ(events[0].properties, (Props{{"Format", "JPEG"}}));
  EXPECT_EQ(events[1].name, "ExportEnd");
  ASSERT_EQ(events[1].properties.size(), 1u);
  EXPECT_TRUE(events[1].properties.count("time"));
  EXPECT_EQ(events[2].name, "ExportStart");
  EXPECT_TRUE(events[2].properties.empty());
  EXPECT_EQ(events[3].name, "ExportEnd");
  EXPECT_EQ(events[3].properties.at("interrupted"), "false");
  EXPECT_EQ(events[3].properties.at("Count"), "3");
  EXPECT_GE(std::stoll(events[3].properties.at("time")), 0);
}

TEST_F(AnalyticsEvents, TimedFeatureReportsElapsedMilliseconds) {
  controller.trackFeatureStart(CFSTR("Slide Show"), nullptr);
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 60) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  controller.trackFeatureStop(CFSTR("Slide Show"), nullptr);
  const std::vector<SentEvent> events = SentEvents(server);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_GE(std::stoll(events[1].properties.at("time")), 60);
}

TEST_F(AnalyticsEvents, ShutdownEndsRunningFeaturesAsInterrupted) {
  controller.trackFeatureStart(CFSTR("Beta"), nullptr);
  controller.trackFeatureStart(CFSTR("Alpha"), nullptr);
  controller.trackFeatureOncePerRun(CFSTR("Once"));
  controller.shutdown();
  EXPECT_FALSE(controller.isTimedFeatureRunning(CFSTR("Alpha")));
  EXPECT_EQ(controller.oncePerRunCount(CFSTR("Once")), 0);

  const std::vector<SentEvent> events = SentEvents(server);
  ASSERT_EQ(events.size(), 5u);
  // Map order of the codes, with only the elapsed time and the interruption.
  EXPECT_EQ(events[3].name, "AlphaEnd");
  EXPECT_EQ(events[4].name, "BetaEnd");
  for (size_t i = 3; i < 5; ++i) {
    EXPECT_EQ(events[i].properties.size(), 2u);
    EXPECT_EQ(events[i].properties.at("interrupted"), "true");
  }
}

TEST_F(AnalyticsEvents, OncePerRunRecordsFirstAndCountsTheRest) {
  for (int i = 0; i < 3; ++i) controller.trackFeatureOncePerRun(CFSTR("Search"));
  controller.trackFeatureOncePerRun(CFSTR("Search.Kind.Text"));
  controller.trackFeatureOncePerRun(CFSTR("Bad.Code"));
  EXPECT_EQ(controller.oncePerRunCount(CFSTR("Search")), 3);
  EXPECT_EQ(controller.oncePerRunCount(CFSTR("Bad.Code")), 0);
  const std::vector<SentEvent> events = SentEvents(server);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "Search");
  EXPECT_EQ(events[1].name, "Search");
  EXPECT_EQ(events[1].properties, (Props{{"Kind", "Text"}}));
}

TEST_F(AnalyticsEvents, ValuesAreDecimalAndCodesAreNotSplit) {
  controller.trackFeatureValue(CFSTR("Zoom"), 42);
  controller.trackFeatureValue(CFSTR("Merge.Brackets.5"), -9000000000LL);
  controller.trackFeatureValue(CFSTR("Bad.Code"), 1);
  const std::vector<SentEvent> events = SentEvents(server);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "Zoom");
  EXPECT_EQ(events[0].properties, (Props{{"value", "42"}}));
  EXPECT_EQ(events[1].name, "Merge.Brackets.5");
  EXPECT_EQ(events[1].properties, (Props{{"value", "-9000000000"}}));
}

TEST_F(AnalyticsEvents, StartupSendsTheSystemEvent) {
  std::vector<SentEvent> system;
  for (const SentEvent& event : SentEvents(server, true)) {
    if (event.name == "System") system.push_back(event);
  }
  // Events a setting-less start-up left waiting may travel with this one: check the last.
  ASSERT_GE(system.size(), 1u);
  const Props& p = system.back().properties;
  for (const char* key :
       {"OperatingSystemVersion", "PrimaryScreenResolution", "PrimaryScreenRefreshRate", "Memory", "VRAM",
        "VRAMDedicated", "VRAMDedicatedSystemMemory", "VRAMSharedSystemMemory", "OpenGLVendor", "OpenGLRenderer",
        "OpenGLVersion", "OpenGLVersionEx", "OpenGLShadingLanguageVersion", "OpenGLMaxTextureSize",
        "KeyboardLocale"}) {
    EXPECT_TRUE(p.count(key)) << key;
  }
  EXPECT_EQ(p.size(), 15u);
  EXPECT_EQ(p.at("Memory"), AnalyticsController::memoryText(VelmProcessGetActualPhysicalMem()).toStdString());
  EXPECT_EQ(p.at("VRAMSharedSystemMemory"), "0MB");
  EXPECT_GE(std::stoi(p.at("VRAM")), 1024);
  EXPECT_EQ(p.at("OpenGLVendor"), "Invalid");  // OpenGL was never validated in this process
  EXPECT_GT(std::stoi(p.at("OpenGLMaxTextureSize")), 0);
  EXPECT_NE(p.at("OperatingSystemVersion"), "");
}

TEST(AnalyticsController, NothingLeavesBeforeStartup) {
  App();
  if (CrashClient::shared().analyticsServiceStarted()) GTEST_SKIP() << "the service runs already in this process";
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(server.SetRoute("POST", "/events", VelmTest::HttpReply()));
  CrashReportSettings::setServerUrl(QString::fromStdString(server.Url("/")));
  AnalyticsController controller;
  controller.trackFeature(CFSTR("Early"), nullptr);
  controller.trackFeatureStart(CFSTR("Timed"), nullptr);
  EXPECT_FALSE(CrashClient::shared().analyticsServiceStarted());
  EXPECT_TRUE(SentEvents(server, true).empty());
  EXPECT_TRUE(server.Requests().empty());
  // With consent the service starts; the client sends what waited, then the rest.
  controller.startup(kVelmProductAppManager, 0, 1, FolderUrl(VelmTest::TestRoot()));
  controller.trackFeature(CFSTR("Late"), nullptr);
  std::vector<std::string> names;
  for (const SentEvent& event : SentEvents(server, true)) names.push_back(event.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Early", "TimedStart", "System", "Late"}));
}

TEST(AnalyticsController, MemoryIsRoundedToWholeGigabytes) {
  struct Case {
    unsigned long long bytes;
    const char* text;
  };
  const Case cases[] = {{17179869184ULL, "16GB"}, {(3ULL << 30) / 2, "2GB"}, {0, "0GB"}, {(1ULL << 29) - 1, "0GB"},
                        {1ULL << 29, "1GB"}};
  for (const Case& c : cases) EXPECT_EQ(AnalyticsController::memoryText(c.bytes), c.text) << c.bytes;
}

TEST(AnalyticsController, SegmentationHelpers) {
  struct Case {
    const char* code;
    bool segmented;
    const char* event;
  };
  const Case cases[] = {{"Editing", false, "Editing"}, {"A.B", false, "A"}, {"A.B.C", true, "A"}, {".B.C", true, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(AnalyticsController::hasSegmentation(CF(c.code)), c.segmented) << c.code;
    const CFRef<CFStringRef> event = CFRef<CFStringRef>::Adopt(AnalyticsController::eventFromFeatureCodeCreateCopy(CF(c.code)));
    EXPECT_EQ(VelmQtStringUtils::createQStringFromCFStringRef(event).toStdString(), c.event) << c.code;
  }
  EXPECT_EQ(AnalyticsController::segmentationFromFeatureCodeCreate(CFSTR("A.B"), nullptr), nullptr);
}

TEST(AnalyticsController, SecretFromTableSettingOrNone) {
  App();
  const QString product = VelmQtStringUtils::createQStringFromCFStringRef(kVelmProductAppManager);
  const CrashAppIdentiferKey key(kVelmProductAppManager, 0, 1, kCrashAppIdentiferKeyPlatformThis);
  ASSERT_TRUE(CrashAppIdentiferMap::instance().contains(key));
  const QString tableSecret =
      VelmQtStringUtils::createQStringFromCFStringRef(CrashAppIdentiferMap::instance().value(key));
  CrashReportSettings::setServerUrl(QString());
  {
    AnalyticsController controller;
    controller.startup(kVelmProductAppManager, 0, 1, FolderUrl(VelmTest::TestRoot()));
    EXPECT_EQ(controller.appSecret(), tableSecret);
    EXPECT_TRUE(CrashClient::shared().isConfigured());
    EXPECT_TRUE(CrashClient::shared().analyticsServiceStarted());
  }
  {
    CrashReportSettings::setAppSecret(product, "11111111-2222-3333-4444-555555555555");
    AnalyticsController controller;
    controller.startup(kVelmProductAppManager, 0, 1, nullptr);
    EXPECT_EQ(controller.appSecret(), "11111111-2222-3333-4444-555555555555");
    EXPECT_NE(controller.userAppDataPath(), nullptr);
    CrashReportSettings::setAppSecret(product, QString());
  }
  {
    LogCapture log;
    AnalyticsController controller;
    controller.startup(kVelmProductAmbrel, 7, 9, FolderUrl(VelmTest::TestRoot()));
    EXPECT_TRUE(controller.appSecret().isEmpty());
    EXPECT_NE(log.All().find("Could not find application identifier for Velm Ambrel AI, product type: 7, product "
                             "edition type: 9"),
              std::string::npos)
        << log.All();
  }
}

}  // namespace
