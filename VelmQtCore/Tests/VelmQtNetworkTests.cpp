/*
 * Tests reachability reporting. VelmReachabilityMonitor decides from route table text whether a
 * usable default route exists. VelmQtNetwork, a shared singleton, answers isReachable and emits
 * reachabilityChanged while listening. SetUp turns the system monitor off and points the monitor
 * at a route file under the test root, polled every 20 ms, so rewriting that file drives the
 * state. TearDown stops listening on the shared instance because it outlives each test.
 * VelmQtNetworkApple is also exercised directly.
 */
#include "VelmQtNetwork.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "QtTestApp.h"
#include "TestRoot.h"
#include "VelmQtNetworkApple.h"
#include "VelmReachabilityMonitor.h"

namespace {

const char kHeader[] = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
const char kDefaultRoute[] = "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
const char kLocalRoute[] = "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";

// The table text is the header line followed by each route line in order; an empty list gives the
// header alone.
std::string Table(std::initializer_list<const char*> routes) {
  std::string table = kHeader;
  for (const char* r : routes) table += r;
  return table;
}

class VelmQtNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelmQtTest::App();
    // The state comes from the fixture's route table only.
    VelmReachabilityMonitor::setSystemMonitorEnabled(false);
    fTable = VelmTest::TestRoot() + "/route";
    // Starting with only a local route means the state begins unreachable.
    ASSERT_TRUE(VelmTest::WriteFile(fTable, Table({kLocalRoute})));
    VelmReachabilityMonitor::setRouteTablePath(QString::fromStdString(fTable));
    VelmReachabilityMonitor::setPollInterval(20);
  }
  void TearDown() override { VelmQtNetwork::sharedInstance()->stopListening(); }

  std::string fTable;
};

TEST_F(VelmQtNetworkTest, RouteTableDecidesReachability) {
  // Only the table holding kDefaultRoute is reachable. The variants marked not up and loopback, a
  // header alone, an empty text and unparseable lines all read as unreachable.
  struct Case {
    std::string table;
    bool reachable;
  } cases[] = {
      {Table({}), false},
      {Table({kLocalRoute}), false},
      {Table({kLocalRoute, kDefaultRoute}), true},
      {Table({"eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"}), false},  // not up
      {Table({"lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"}), false},       // loopback
      {"", false},
      {"garbage\nmore garbage\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VelmReachabilityMonitor::hasDefaultRoute(QByteArray::fromStdString(c.table)), c.reachable) << c.table;
  }
}

TEST_F(VelmQtNetworkTest, IsReachableWorksWithoutListening) {
  VelmQtNetwork* network = VelmQtNetwork::sharedInstance();
  EXPECT_EQ(network, VelmQtNetwork::sharedInstance());
  EXPECT_FALSE(network->isReachable());
  ASSERT_TRUE(VelmTest::WriteFile(fTable, Table({kDefaultRoute})));
  // The rewrite is seen on the next call without any listening, and a route path that names no
  // file reads as unreachable.
  EXPECT_TRUE(network->isReachable());
  VelmReachabilityMonitor::setRouteTablePath(QString::fromStdString(VelmTest::TestRoot() + "/missing"));
  EXPECT_FALSE(network->isReachable());
}

TEST_F(VelmQtNetworkTest, ListeningReportsTheStateAtOnceAndEveryChange) {
  VelmQtNetwork* network = VelmQtNetwork::sharedInstance();
  QSignalSpy spy(network, &VelmQtNetwork::reachabilityChanged);
  // startListening returns 0 and reports the current state at once, so one signal carrying false
  // is already recorded before any wait.
  EXPECT_EQ(network->startListening(), 0);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_FALSE(spy.takeFirst().at(0).toBool());

  // Nothing changes: nothing more is reported.
  QTest::qWait(100);
  EXPECT_EQ(spy.count(), 0);

  ASSERT_TRUE(VelmTest::WriteFile(fTable, Table({kLocalRoute, kDefaultRoute})));
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_TRUE(spy.takeFirst().at(0).toBool());

  ASSERT_TRUE(VelmTest::WriteFile(fTable, Table({kLocalRoute})));
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_FALSE(spy.takeFirst().at(0).toBool());

  // After stopListening, a change in the file is no longer reported.
  network->stopListening();
  ASSERT_TRUE(VelmTest::WriteFile(fTable, Table({kDefaultRoute})));
  QTest::qWait(100);
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(VelmQtNetworkTest, StopBeforeStartDoesNothing) {
  // stopListening on a platform object that never started must not fail, and such an object
  // reports unreachable.
  VelmQtNetworkApple platform;
  platform.stopListening();
  EXPECT_FALSE(platform.isReachable());
  VelmQtNetwork::sharedInstance()->stopListening();
}

TEST_F(VelmQtNetworkTest, SecondStartReplacesTheCallback) {
  VelmQtNetworkApple platform;
  int first = 0, second = 0;
  platform.setCallback([&first](bool) { ++first; });
  platform.startListening();
  platform.setCallback([&second](bool) { ++second; });
  platform.startListening();
  ASSERT_TRUE(VelmTest::WriteFile(fTable, Table({kDefaultRoute})));
  EXPECT_TRUE(QTest::qWaitFor([&second]() { return second > 0; }, 5000));
  // Both observers call the newest callback.
  EXPECT_EQ(first, 0);
  // The single file change reaches the newest callback twice, one call per start.
  EXPECT_EQ(second, 2);
  platform.stopListening();
}

}  // namespace
