/*
 * Drives a mock cloud server that runs as a child Python process in control mode, talking to it
 * through JSON command objects over fProcess. Start launches the script and reads a ready object
 * carrying the port, base URL and CA file; Stop ends the process and clears the port. Each setter
 * and query wraps one command through Command, which succeeds only when the reply has "ok" set to
 * true. CatalogueWithBuild is a pure helper that rewrites catalogue JSON before it is sent with
 * SetCatalogue.
 */
#include "MockCloudServer.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace VelmTest {

namespace {

// Text that is not valid JSON, or not a JSON object, yields an empty object, so the command is
// still sent, with an empty payload.
QJsonObject ParseObject(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

std::string S(const QJsonValue& value) { return value.toString().toStdString(); }

}  // namespace

MockCloudServer::~MockCloudServer() { Stop(); }

std::string MockCloudServer::ScriptPath() { return VELM_MOCK_CLOUD_SCRIPT; }

// After Stop, or before a successful Start, fPort is 0 and the origin ends in ":0".
std::string MockCloudServer::Origin() const { return "https://127.0.0.1:" + std::to_string(fPort); }

std::string MockCloudServer::CatalogueWithBuild(const std::string& catalogueJson, const QString& name, int build,
                                                const char* fault) {
  QJsonObject catalogue = QJsonDocument::fromJson(QByteArray::fromStdString(catalogueJson)).object();
  QJsonArray products = catalogue["products"].toArray();
  bool found = false;
  // toArray returns a copy, so each edited entry is written back through the reference, and the
  // array is stored into the catalogue again after the loop.
  for (QJsonValueRef value : products) {
    QJsonObject entry = value.toObject();
    if (entry["name"].toString() != name) continue;
    QStringList version = entry["version"].toString().split(u'.');
    if (version.size() != 4) return std::string();
    version[3] = QString::number(build);
    entry["version"] = version.join(u'.');
    const QString tag = fault ? QString::fromLatin1(fault) : QStringLiteral("sound");
    entry["mac_file"] = QStringLiteral("installers/build-%1-%2.zip").arg(build).arg(tag);
    // This replaces the whole "installer" object, so any other keys it held are dropped.
    entry["installer"] = QJsonObject{{"faults", fault ? QJsonArray{QString::fromLatin1(fault)} : QJsonArray()}};
    value = entry;
    found = true;
  }
  catalogue["products"] = products;
  return found ? QJsonDocument(catalogue).toJson().toStdString() : std::string();
}

std::string MockCloudServer::FaultCatalogueFile() {
  const std::string script = ScriptPath();
  return script.substr(0, script.rfind('/')) + "/fault_catalogue.json";
}

bool MockCloudServer::Start(const std::string& stateDir, const std::string& catalogueFile,
                            const std::string& accountsFile, int padding) {
  // Stopping first lets Start be called again to replace a running server.
  Stop();
  std::vector<std::string> args = {HttpTestServer::PythonPath(), ScriptPath(), "--control", "--state", stateDir,
                                   "--padding", std::to_string(padding)};
  if (!catalogueFile.empty()) args.insert(args.end(), {"--catalogue", catalogueFile});
  if (!accountsFile.empty()) args.insert(args.end(), {"--accounts", accountsFile});
  QJsonObject ready;
  // Making the CA and the generated files takes a moment under load.
  if (!fProcess.Start(args, 60, &ready)) return false;
  fPort = ready["port"].toInt();
  fBaseUrl = S(ready["base_url"]);
  fCaFile = S(ready["ca"]);
  // The fields are read before this check, but Stop resets fPort to 0 when the server does not
  // report ready.
  if (!ready["ready"].toBool() || fPort <= 0) {
    Stop();
    return false;
  }
  return true;
}

void MockCloudServer::Stop() {
  fProcess.Stop();
  fPort = 0;
}

bool MockCloudServer::Command(const QJsonObject& command, QJsonObject* answer, double timeoutSeconds) {
  QJsonObject reply;
  if (!fProcess.Exchange(command, &reply, timeoutSeconds)) return false;
  // The answer is filled even when "ok" is false, so callers can inspect a refused reply.
  if (answer != nullptr) *answer = reply;
  return reply["ok"].toBool();
}

bool MockCloudServer::SetFault(const std::string& route, const std::string& faultJson) {
  return Command(QJsonObject{{"cmd", "fault"},
                             {"route", QString::fromStdString(route)},
                             {"fault", ParseObject(QString::fromStdString(faultJson))}});
}

bool MockCloudServer::ClearFaults() { return Command(QJsonObject{{"cmd", "clear_faults"}}); }

bool MockCloudServer::SetAccounts(const std::string& accountsJson) {
  return Command(QJsonObject{{"cmd", "accounts"}, {"accounts", ParseObject(QString::fromStdString(accountsJson))}});
}

bool MockCloudServer::SetCatalogue(const std::string& catalogueJson) {
  return Command(
      QJsonObject{{"cmd", "catalogue"}, {"catalogue", ParseObject(QString::fromStdString(catalogueJson))}});
}

bool MockCloudServer::Publish(const std::string& name, int build, std::string* version) {
  QJsonObject command{{"cmd", "publish"}, {"name", QString::fromStdString(name)}};
  // When build is zero or negative, the field is left out and the script chooses the build.
  if (build > 0) command["build"] = build;
  QJsonObject answer;
  if (!Command(command, &answer)) return false;
  if (version != nullptr) *version = S(answer["version"]);
  return true;
}

bool MockCloudServer::SetRate(int bytesPerSecond) {
  return Command(QJsonObject{{"cmd", "rate"}, {"rate", bytesPerSecond}});
}

std::vector<std::string> MockCloudServer::Sessions() {
  std::vector<std::string> sessions;
  QJsonObject answer;
  // A failed command returns an empty list, which looks the same as having no sessions.
  if (!Command(QJsonObject{{"cmd", "sessions"}}, &answer)) return sessions;
  for (const QJsonValue& value : answer["sessions"].toArray()) sessions.push_back(S(value));
  return sessions;
}

bool MockCloudServer::ClearRequests() { return Command(QJsonObject{{"cmd", "clear_requests"}}); }

bool MockCloudServer::WaitForRequests(size_t count, double timeoutSeconds) {
  // The count is sent as a double because QJsonValue has no size_t constructor. The exchange waits
  // 30 seconds longer than the server-side wait, so the server's reply arrives before the client
  // gives up.
  return Command(QJsonObject{{"cmd", "wait_requests"}, {"count", static_cast<double>(count)}, {"timeout", timeoutSeconds}},
                 nullptr, timeoutSeconds + 30);
}

std::vector<HttpRecordedRequest> MockCloudServer::Requests() {
  QJsonObject answer;
  if (!Command(QJsonObject{{"cmd", "requests"}}, &answer)) return {};
  return TestServerProcess::RecordedRequests(answer);
}

}  // namespace VelmTest
