#pragma once
// Shared by the cloud session and sign-in tests: the offscreen application, the mock cloud
// service for the whole test process, the manager's settings and a bounded wait for a
// completion that runs on a pool thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "AMSettings.h"
#include "KestoFont.h"
#include "KestoStyle.h"
#include "KestoStyleTheme.h"
#include "MockCloudServer.h"
#include "TestRoot.h"
#include "VelmCore/VelmProduct.h"

namespace AMCloudTest {

inline constexpr char kEmail[] = "developer@example.com";
inline constexpr char kPassword[] = "velm-mock";
inline constexpr int kUserId = 4242;
inline constexpr char kDisplayName[] = "Mock Developer";
inline constexpr int kWaitMs = 120000;  // catches a hang only: sanitizers at a load of 20 on 2 cores

// The process's application, offscreen; made once.
inline QApplication* App() {
  static QApplication* const app = []() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "VelmAppManagerTests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return app;
}

// The program's own style, theme and font while it lives (texts measured as the program
// draws them); the previous style and font come back at its end.
class ProgramStyle {
 public:
  ProgramStyle() : fStyle(QApplication::style()->name()), fFont(QApplication::font()) {
    App();
    KestoFont::loadApplicationFonts();
    KestoStyleTheme::loadConfig(QStringLiteral("base"), QStringLiteral("blue"));
    QApplication::setStyle(new KestoStyle());
    QApplication::setFont(KestoFont::mainFont());
  }
  ~ProgramStyle() {
    QApplication::setStyle(fStyle);
    QApplication::setFont(fFont);
    KestoFont::unloadApplicationFonts();
  }
  ProgramStyle(const ProgramStyle&) = delete;
  ProgramStyle& operator=(const ProgramStyle&) = delete;

 private:
  QString fStyle;
  QFont fFont;
};

// The mock service, started on first use and kept for the process; null when it fails.
inline VelmTest::MockCloudServer* Mock() {
  static VelmTest::MockCloudServer* const mock = []() -> VelmTest::MockCloudServer* {
    auto* server = new VelmTest::MockCloudServer();
    if (!server->Start(VelmTest::TestRoot() + "/mock-cloud")) return nullptr;
    setenv("CURL_CA_BUNDLE", server->CaFile().c_str(), 1);
    return server;
  }();
  return mock;
}

// Points the HTTP client's trust at the mock's CA again (other suites in the process may
// have pointed it elsewhere).
inline void TrustMock() { setenv("CURL_CA_BUNDLE", Mock()->CaFile().c_str(), 1); }

inline QString MockURL() { return QString::fromStdString(Mock()->BaseUrl()); }

// The manager's shared settings.
inline AMSettings* Settings() {
  if (!AMSettings::sharedInstance()) {
    AMSettings::initialize(VelmProductGetProductByID(VelmProductIDType::kVelmProductAppManager, nullptr));
  }
  return AMSettings::sharedInstance();
}

// A test against the mock service: the application, the mock trusted with its faults and
// recorded requests cleared, and the settings in every AppMode.
class MockCloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_NE(Mock(), nullptr);
    TrustMock();
    ASSERT_TRUE(Mock()->ClearFaults());
    ASSERT_TRUE(Mock()->ClearRequests());
    ASSERT_NE(Settings(), nullptr);
    Settings()->setAppMode('*');
  }
};

// One value handed over from another thread, waited for with a time limit.
template <typename T>
class Result {
 public:
  void Set(T value) {
    std::lock_guard<std::mutex> lock(fMutex);
    fValue = std::move(value);
    ++fCount;
    fReady.notify_all();
  }
  // The value, or nothing when none came within the limit.
  std::optional<T> Wait(int timeoutMs = kWaitMs) {
    std::unique_lock<std::mutex> lock(fMutex);
    fReady.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return fValue.has_value(); });
    return fValue;
  }
  int Count() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fCount;
  }

 private:
  std::mutex fMutex;
  std::condition_variable fReady;
  std::optional<T> fValue;
  int fCount = 0;
};

}  // namespace AMCloudTest
