#pragma once
// C++ harness of the mock cloud service (velm_mock_cloud.py): starts it as a child
// process on a free port of 127.0.0.1 with its own test CA and state folder, scripts its
// accounts, catalogue and faults, and reads back the requests it received.
//
//     VelmTest::MockCloudServer mock;
//     ASSERT_TRUE(mock.Start(stateDir));
//     setenv("CURL_CA_BUNDLE", mock.CaFile().c_str(), 1);
//     api.setBaseURL(QString::fromStdString(mock.BaseUrl()));   // https://127.0.0.1:<port>/api
//     mock.SetFault("login", R"({"kind":"status","status":429})");
#include <QJsonObject>

#include <string>
#include <vector>

#include "TestHttpServer.h"
#include "TestServerProcess.h"

namespace VelmTest {

class MockCloudServer {
 public:
  MockCloudServer() = default;
  MockCloudServer(const MockCloudServer&) = delete;
  MockCloudServer& operator=(const MockCloudServer&) = delete;
  ~MockCloudServer();  // Stop()

  // Starts the mock with the catalogue and accounts files beside the script (or the given
  // ones); stateDir receives the test CA and the generated files. Installers are padded
  // with `padding` bytes (kept small for tests) and served without a rate limit.
  bool Start(const std::string& stateDir, const std::string& catalogueFile = "",
             const std::string& accountsFile = "", int padding = kTestPadding);
  void Stop();

  static constexpr int kTestPadding = 65536;

  int Port() const { return fPort; }
  const std::string& BaseUrl() const { return fBaseUrl; }  // "https://127.0.0.1:<port>/api"
  const std::string& CaFile() const { return fCaFile; }
  std::string Origin() const;                              // "https://127.0.0.1:<port>"
  std::string TelemetryUrl() const { return Origin() + "/telemetry"; }

  // A fault for one route ("login", "logout", "products", "files", "telemetry"), as the
  // JSON text of the script's fault description ("path" limits it to one path).
  bool SetFault(const std::string& route, const std::string& faultJson);
  bool ClearFaults();
  // Replace the accounts or the catalogue (JSON texts of the files' form).
  bool SetAccounts(const std::string& accountsJson);
  bool SetCatalogue(const std::string& catalogueJson);
  // Publishes a newer build of the named product (its build plus one, or the given one);
  // version receives the entry's new version.
  bool Publish(const std::string& name, int build = 0, std::string* version = nullptr);
  // The rate in bytes per second at which installers are served (0: no limit).
  bool SetRate(int bytesPerSecond);
  // Session tokens currently signed in.
  std::vector<std::string> Sessions();

  std::vector<HttpRecordedRequest> Requests();
  bool ClearRequests();
  bool WaitForRequests(size_t count, double timeoutSeconds);

  static std::string ScriptPath();
  // The catalogue of fault cases beside the script (fault_catalogue.json).
  static std::string FaultCatalogueFile();
  // The catalogue JSON with the named product at build (the version's fourth field), its
  // installer a new file made with the fake product's fault switch (null: none); empty when
  // the catalogue has no such product.
  static std::string CatalogueWithBuild(const std::string& catalogueJson, const QString& name, int build,
                                        const char* fault);

 private:
  // Sends a command; true when the answer says "ok".
  bool Command(const QJsonObject& command, QJsonObject* answer = nullptr, double timeoutSeconds = 60);

  TestServerProcess fProcess;
  int fPort = 0;
  std::string fBaseUrl;
  std::string fCaFile;
};

}  // namespace VelmTest
