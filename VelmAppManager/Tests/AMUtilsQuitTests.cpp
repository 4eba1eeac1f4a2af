// Asking a running product to quit: the port and process id from the product's
// ServerData.plist, and the GET of /quit against a local server.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "AMCloudTestSupport.h"
#include "AMUtils.h"
#include "TestHttpServer.h"
#include "TestRoot.h"

namespace {

// The registry's Brastic product keeps its server data here.
std::string ServerDataFile() {
  // The folder name carries the year, matching the registry name that getICPPort looks up for
  // "Velm Brastic 2024".
  return std::string(std::getenv("XDG_DATA_HOME")) + "/Velm/Velm Brastic 2024/ServerData.plist";
}

// Writes a minimal plist. The pid key is written only for a non-zero pid, so pid 0 gives a file
// with a port and no process id.
bool WriteServerData(int port, int pid) {
  std::string plist = "<plist version=\"1.0\"><dict><key>listen_port</key><integer>" + std::to_string(port) +
                      "</integer>";
  if (pid != 0) plist += "<key>pid</key><integer>" + std::to_string(pid) + "</integer>";
  return VelmTest::WriteFile(ServerDataFile(), plist + "</dict></plist>");
}

// Only the display name and the version take part in the lookup; version 0 matches any year, as
// the first test's table shows.
AMProductDB::t_Product Record(const char* name, int version) {
  AMProductDB::t_Product product;
  product.displayName = QString::fromUtf8(name);
  product.version = version;
  return product;
}

class AMUtilsQuit : public ::testing::Test {
 protected:
  void SetUp() override {
    AMCloudTest::App();
    // Each test gets its own server, whose /quit answers with a default reply until a test changes
    // the route.
    ASSERT_TRUE(server.Start());
    VelmTest::HttpReply ok;
    ASSERT_TRUE(server.SetRoute("GET", "/quit", ok));
  }
  // Removing the server data keeps one test's port and pid away from the next test.
  void TearDown() override { std::remove(ServerDataFile().c_str()); }

  // Counts only /quit requests among everything the server recorded.
  size_t QuitRequests() {
    size_t count = 0;
    for (const auto& request : server.Requests()) count += request.path == "/quit" ? 1 : 0;
    return count;
  }

  VelmTest::HttpTestServer server;
};

// The table shows name matching ignores case and an edition name resolves to the plain product.
// Another year, a name without the year, or an unknown product finds nothing.
TEST_F(AMUtilsQuit, PortAndPidComeFromTheMatchingRegistryProduct) {
  ASSERT_TRUE(WriteServerData(40123, 4321));
  struct Case {
    const char* name;
    int version;
    unsigned int pid;
    unsigned short port;
  } cases[] = {
      {"Velm Brastic 2024", 2024, 4321, 40123},
      {"velm brastic 2024", 0, 4321, 40123},          // case ignored; version 0 matches any
      {"Velm Brastic Vantor 2024", 2024, 4321, 40123},  // the edition uses the plain name
      {"Velm Brastic 2024", 2023, 0, 0},              // another year
      {"Velm Brastic", 2024, 0, 0},              // the registry name carries the year
      {"Velm Nothing 2024", 2024, 0, 0},
  };
  for (const Case& c : cases) {
    // Both outputs start at 7, so the zero cases prove getICPPort writes 0 when nothing matches,
    // while still returning 0.
    unsigned int pid = 7;
    unsigned short port = 7;
    EXPECT_EQ(AMUtils::getICPPort(Record(c.name, c.version), pid, port), 0) << c.name;
    EXPECT_EQ(pid, c.pid) << c.name << " " << c.version;
    EXPECT_EQ(port, c.port) << c.name << " " << c.version;
  }
}

TEST_F(AMUtilsQuit, RunningProductIsSentTheQuitRequest) {
  ASSERT_TRUE(WriteServerData(server.Port(), 4321));
  // The edition's record finds the plain product's server data, so the request reaches the test
  // server on its recorded port.
  EXPECT_EQ(AMUtils::sendQuitHTTP(Record("Velm Brastic Vantor 2024", 2024)), 0);
  ASSERT_EQ(QuitRequests(), 1u);
  EXPECT_EQ(server.Requests()[0].method, "GET");
}

// With no pid recorded, and then with no file at all, nothing is sent and 0 is still returned.
TEST_F(AMUtilsQuit, NoRecordedProcessIdSendsNothing) {
  ASSERT_TRUE(WriteServerData(server.Port(), 0));
  EXPECT_EQ(AMUtils::sendQuitHTTP(Record("Velm Brastic 2024", 2024)), 0);
  std::remove(ServerDataFile().c_str());
  EXPECT_EQ(AMUtils::sendQuitHTTP(Record("Velm Brastic 2024", 2024)), 0) << "no server data at all";
  EXPECT_EQ(QuitRequests(), 0u);
}

// A 500 status, a closed connection and a hang all give 1001. For the hang case, sendQuitHTTP must
// give up on its own and return.
TEST_F(AMUtilsQuit, AnyNetworkErrorIsAFailure) {
  VelmTest::HttpReply refused;
  refused.status = 500;
  VelmTest::HttpReply closed;
  closed.action = VelmTest::HttpReply::Action::kClose;
  VelmTest::HttpReply hang;
  hang.action = VelmTest::HttpReply::Action::kHang;
  for (const VelmTest::HttpReply* reply : {&refused, &closed, &hang}) {
    ASSERT_TRUE(server.SetRoute("GET", "/quit", *reply));
    EXPECT_EQ(AMUtils::sendQuitHTTP(server.Port()), 1001) << static_cast<int>(reply->action);
  }
  ASSERT_TRUE(server.SetRoute("GET", "/quit", refused));
  ASSERT_TRUE(WriteServerData(server.Port(), 4321));
  // The record overload passes the port call's failure up unchanged.
  EXPECT_EQ(AMUtils::sendQuitHTTP(Record("Velm Brastic 2024", 2024)), 1001) << "status passed up";
  // Port 0 is also answered with 1001.
  EXPECT_EQ(AMUtils::sendQuitHTTP(0), 1001);
}

// After Stop nothing listens on the port, so the connection fails and 1001 comes back.
TEST_F(AMUtilsQuit, NothingListeningIsAFailure) {
  const int port = server.Port();
  server.Stop();
  EXPECT_EQ(AMUtils::sendQuitHTTP(port), 1001);
}

// The child only waits for signals. sendQuit has to deliver SIGTERM, whose default action ends the
// child, and waitpid then sees that signal as the cause of death.
TEST(AMUtilsSendQuit, AsksTheProcessToTerminate) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;) pause();
  }
  EXPECT_EQ(AMUtils::sendQuit(child), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
