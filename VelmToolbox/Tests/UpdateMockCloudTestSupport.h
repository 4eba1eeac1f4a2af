#pragma once
// A suite fixture for the update checks against the mock cloud service: one server for the
// suite, trusted by curl (MockCloudTrust.h), holding the account whose token is the checker's anonymous one;
// faults and recorded requests cleared before every test.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "MockCloudServer.h"
#include "MockCloudTrust.h"
#include "TestRoot.h"
#include "ToolboxTestApp.h"
#include "AutoUpdate/UpdateChecker.h"

namespace VelmToolboxTest {

class UpdateMockCloudTest : public ::testing::Test {
 protected:
  // Starts the server in `folder` below the test root; call from SetUpTestSuite.
  static void StartMock(const char* folder) {
    App();
    sMock = new VelmTest::MockCloudServer();
    ASSERT_TRUE(sMock->Start(VelmTest::TestRoot() + folder));
    ASSERT_TRUE(TrustMock(*sMock));
    const QJsonObject account{{"email", "anonymous@example.com"}, {"password", "x"},
                              {"auth_token", QLatin1String(UpdateCheckerThread::kAnonymousAuth)}};
    ASSERT_TRUE(sMock->SetAccounts(
        QJsonDocument(QJsonObject{{"accounts", QJsonArray{account}}}).toJson(QJsonDocument::Compact).toStdString()));
  }
  static void TearDownTestSuite() {
    delete sMock;
    sMock = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(sMock, nullptr);
    ASSERT_TRUE(sMock->ClearFaults());
    ASSERT_TRUE(sMock->ClearRequests());
  }

  static inline VelmTest::MockCloudServer* sMock = nullptr;
};

}  // namespace VelmToolboxTest
