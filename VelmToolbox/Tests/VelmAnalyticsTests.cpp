// The flat analytics interface over a local server, its null-handle behaviour, and the
// exported feature-code constants.
#include <gtest/gtest.h>

#include <set>

#include "Analytics/AnalyticsController.h"
#include "AnalyticsTestEvents.h"
#include "CrashReport/CrashReportSettings.h"
#include "LogCapture.h"
#include "TestHttpServer.h"
#include "TestRoot.h"
#include "ToolboxTestApp.h"
#include "Analytics/VelmAnalytics.h"
#include "VelmCore/VelmProductConstants.h"
#include "VelmQtStringUtils.h"

using VelmToolboxTest::App;
using VelmToolboxTest::FolderUrl;
using VelmToolboxTest::SentEvent;
using VelmToolboxTest::SentEvents;
using VelmToolboxTest::TextDictionary;

namespace {

// Event properties as plain strings, so whole property sets compare with `==`.
typedef std::map<std::string, std::string> Props;

TEST(VelmAnalytics, FlatFunctionsRecordThroughTheHandle) {
  App();
  VelmTest::HttpTestServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(server.SetRoute("POST", "/events", VelmTest::HttpReply()));
  // Events reach the local server through the crash-report server URL, as the events collected
  // below show.
  CrashReportSettings::setServerUrl(QString::fromStdString(server.Url("/")));

  __VelmAnalytics* analytics = VelmAnalyticsCreate();
  ASSERT_NE(analytics, nullptr);
  VelmAnalyticsStartupUserAppDataPath(analytics, kVelmProductAppManager, 0, 1, FolderUrl(VelmTest::TestRoot()));
  VelmAnalyticsTrackFeature(analytics, kVelmAnalyticsCrashReportDidSendCrashReport);
  // The constant's text "Import.Source.Mass Storage" becomes the event "Import" with the property
  // Source = Mass Storage.
  VelmAnalyticsTrackFeature(analytics, kVelmAnalyticsImportSourceMassStorage);
  VelmAnalyticsTrackFeatureWithProperties(analytics, kVelmAnalyticsTetherShootTakePicture,
                                          TextDictionary({{"Camera", "X1"}}));
  VelmAnalyticsTrackFeatureOncePerRun(analytics, CFSTR("Favorites"));
  // The repeated once-per-run call records nothing, so "Favorites" appears only once.
  VelmAnalyticsTrackFeatureOncePerRun(analytics, CFSTR("Favorites"));
  VelmAnalyticsTrackFeatureStart(analytics, CFSTR("Edit"));
  VelmAnalyticsTrackFeatureStop(analytics, CFSTR("Edit"));
  VelmAnalyticsTrackFeatureStartWithProperties(analytics, CFSTR("Print"), TextDictionary({{"Copies", "2"}}));
  VelmAnalyticsTrackFeatureStopWithProperties(analytics, CFSTR("Print"), TextDictionary({{"Done", "yes"}}));
  // A value becomes a "value" property, 7 sent as the text "7".
  VelmAnalyticsTrackFeatureValue(analytics, CFSTR("Layers"), 7);
  // Browse is started and never stopped; the shutdown ends it with interrupted set to "true".
  VelmAnalyticsTrackFeatureStart(analytics, CFSTR("Browse"));
  VelmAnalyticsShutdown(analytics);
  VelmAnalyticsTrackFeatureStart(analytics, CFSTR("Late"));
  VelmAnalyticsRelease(analytics);

  const std::vector<SentEvent> events = SentEvents(server);
  std::vector<std::string> names;
  for (const SentEvent& event : events) names.push_back(event.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Crash Report", "Import", "Tethered Shooting", "Favorites", "EditStart",
                                             "EditEnd", "PrintStart", "PrintEnd", "Layers", "BrowseStart", "BrowseEnd",
                                             "LateStart", "LateEnd"}));
  ASSERT_EQ(events.size(), 13u);
  EXPECT_EQ(events[1].properties, (Props{{"Source", "Mass Storage"}}));
  EXPECT_EQ(events[2].properties, (Props{{"Camera", "X1"}}));
  EXPECT_EQ(events[6].properties, (Props{{"Copies", "2"}}));
  // An explicit stop keeps the given properties and adds interrupted set to "false".
  EXPECT_EQ(events[7].properties.at("Done"), "yes");
  EXPECT_EQ(events[7].properties.at("interrupted"), "false");
  EXPECT_EQ(events[8].properties, (Props{{"value", "7"}}));
  EXPECT_EQ(events[10].properties.at("interrupted"), "true");
  // Release shuts the handle down: the feature started after the shutdown ends interrupted.
  EXPECT_EQ(events[12].properties.at("interrupted"), "true");
}

TEST(VelmAnalytics, NullHandleIsLoggedAndIgnored) {
  App();
  LogCapture log;
  VelmAnalyticsRelease(nullptr);
  VelmAnalyticsStartup(nullptr, kVelmProductAppManager, 0, 1);
  VelmAnalyticsStartupUserAppDataPath(nullptr, kVelmProductAppManager, 0, 1, nullptr);
  VelmAnalyticsShutdown(nullptr);
  // A null handle still answers the privacy query with 1.
  EXPECT_EQ(VelmAnalyticsQueryUserPrivacy(nullptr, nullptr), 1);
  VelmAnalyticsTrackFeature(nullptr, CFSTR("A"));
  VelmAnalyticsTrackFeatureWithProperties(nullptr, CFSTR("A"), nullptr);
  VelmAnalyticsTrackFeatureOncePerRun(nullptr, CFSTR("A"));
  VelmAnalyticsTrackFeatureStart(nullptr, CFSTR("A"));
  VelmAnalyticsTrackFeatureStartWithProperties(nullptr, CFSTR("A"), nullptr);
  VelmAnalyticsTrackFeatureStop(nullptr, CFSTR("A"));
  VelmAnalyticsTrackFeatureStopWithProperties(nullptr, CFSTR("A"), nullptr);
  VelmAnalyticsTrackFeatureValue(nullptr, CFSTR("A"), 1);
  size_t events = 0;
  // Thirteen calls are made above, and the test expects twelve log lines carrying this marker.
  for (const std::string& line : log.Lines()) events += line.find("Event (1005)") != std::string::npos;
  EXPECT_EQ(events, 12u);
}

// Pairs each constant's macro name with the address of its value, so null constants can be told
// apart from ones with text.
struct ConstantRow {
  const char* name;
  const CFStringRef* value;
};

// Each entry of the list header expands into one row, whichever of the two macros it uses.
const ConstantRow kRows[] = {
#define VELM_ANALYTICS_CODE(name, text) {#name, &kVelmAnalytics##name},
#define VELM_ANALYTICS_NO_CODE(name) {#name, &kVelmAnalytics##name},
#include "Analytics/VelmAnalyticsConstantsList.h"
#undef VELM_ANALYTICS_CODE
#undef VELM_ANALYTICS_NO_CODE
};

// Converts through a QString to UTF-8 text for comparing and printing.
std::string Text(CFStringRef text) { return VelmQtStringUtils::createQStringFromCFStringRef(text).toStdString(); }

TEST(VelmAnalyticsConstants, CountsNamedRowsAndValidCodes) {
  App();
  EXPECT_EQ(std::size(kRows), 186u);
  size_t withText = 0;
  std::set<std::string> names, texts;
  AnalyticsController controller;
  LogCapture log;
  for (const ConstantRow& row : kRows) {
    // Each macro name may appear only once.
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    // Null constants are counted as rows, but they have no text to check.
    if (*row.value == nullptr) continue;
    ++withText;
    const std::string text = Text(*row.value);
    // Two constants must never share a text.
    EXPECT_TRUE(texts.insert(text).second) << text;
    // Formats are filled before tracking; fill them here as a product would.
    QString filled = QString::fromStdString(text);
    // For example, "%d" becomes "3" and "%@" becomes "Name" before validation.
    filled.replace("%d", "3").replace("%@", "Name");
    // Adopt takes ownership of the created string, so it is released when `code` goes out of
    // scope.
    const CFRef<CFStringRef> code = CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(filled));
    // A result of 0 counts as a valid feature code.
    EXPECT_EQ(controller.validateFeatureCode(code), 0) << text;
  }
  EXPECT_EQ(withText, 91u);
  // Validating all the codes must log no warning.
  EXPECT_EQ(log.All().find("WARNING"), std::string::npos);
  EXPECT_EQ(Text(kVelmAnalyticsCrashReportDidSendCrashReport), "Crash Report");
  EXPECT_EQ(Text(kVelmAnalyticsTetherShootTakePicture), "Tethered Shooting");
  EXPECT_EQ(Text(kVelmAnalyticsImportSourceMassStorage), "Import.Source.Mass Storage");
}

}  // namespace
