#pragma once
// Shared by the end-to-end, launch and kill tests: the real application run by the driver
// program (VelmAppManagerDriver) in its own process and its own root (HOME and every XDG
// folder), offscreen, against the mock cloud service, with the network decided by a route
// table the test writes. Commands and answers are JSON lines (see the driver's header).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "MockCloudServer.h"
#include "TestRoot.h"

extern char** environ;

namespace AMRoad {

inline constexpr char kEmail[] = "developer@example.com";
inline constexpr char kPassword[] = "velm-mock";
// Limits that only catch a hang: the sanitised application at a load of 20 on 2 cores
// takes minutes where an idle machine takes seconds.
inline constexpr int kCommandLimitMs = 240000;  // the driver's limit of a command that names none
inline constexpr double kAnswerSeconds = 300;   // above the driver's command limit
inline constexpr double kExitSeconds = 240;
// The application saves Installed.db and its settings after the state the driver answers with
// has changed: a test that reads what such a change wrote waits for the file, this long at most.
inline constexpr double kSavedSeconds = 60;

// Polls condition every 50 ms until it holds or seconds have passed; whether it holds.
inline bool WaitFor(const std::function<bool()>& condition, double seconds = kExitSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// A /proc/net/route text with or without a default route.
inline std::string RouteTable(bool online) {
  std::string table = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
  if (online) table += "eth0\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  return table;
}

// The mock for the whole test process, with small installers served without a limit.
inline VelmTest::MockCloudServer* Mock() {
  static VelmTest::MockCloudServer* const mock = [] {
    auto* server = new VelmTest::MockCloudServer();
    if (!server->Start(VelmTest::TestRoot() + "/mock-cloud")) return static_cast<VelmTest::MockCloudServer*>(nullptr);
    return server;
  }();
  return mock;
}

// The mock's own catalogue, the file beside its script.
inline std::string MainCatalogue() {
  const std::string script = VelmTest::MockCloudServer::ScriptPath();
  return script.substr(0, script.rfind('/')) + "/catalogue.json";
}

// A fixture whose tests start with the mock's faults cleared and leave it with its own
// catalogue back.
template <class Base>
class MockReset : public Base {
 protected:
  void SetUp() override {
    ASSERT_NE(Mock(), nullptr);
    ASSERT_TRUE(Mock()->ClearFaults());
  }
  void TearDown() override {
    Mock()->ClearFaults();
    Mock()->SetCatalogue(VelmTest::ReadFile(MainCatalogue()));
  }
};

// One root for one run of the application (kept across restarts of the same root).
class Root {
 public:
  explicit Root(const std::string& name) : fPath(VelmTest::TestRoot() + "/road-" + name) {
    QDir(QString::fromStdString(fPath)).removeRecursively();
    VelmTest::MakeDirs(fPath + "/runtime");
    ::chmod((fPath + "/runtime").c_str(), 0700);
    SetOnline(true);
  }
  const std::string& Path() const { return fPath; }
  std::string Config() const { return fPath + "/config"; }
  std::string Data() const { return fPath + "/data"; }
  std::string AppData() const { return Data() + "/Velm/Velm Application Manager"; }
  std::string InstalledDb() const { return AppData() + "/Installed.db"; }
  std::string Log() const { return AppData() + "/Velm Application Manager Log.txt"; }
  std::string RouteFile() const { return fPath + "/route"; }
  QString SettingsFile() const { return QString::fromStdString(Config() + "/velm.com/VelmApplicationManager.conf"); }

  void SetOnline(bool online) {
    // Whole or not at all: the driver reads it while it runs.
    const std::string temp = RouteFile() + ".tmp";
    VelmTest::WriteFile(temp, RouteTable(online));
    ::rename(temp.c_str(), RouteFile().c_str());
  }

  // Settings of the application (General) and of the toolbox, written before a start.
  void Set(const QString& key, const QVariant& value) {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.setValue(key, value);
  }
  QVariant Get(const QString& key) const {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    return settings.value(key);
  }
  // The service and telemetry of the mock, and the usual answers of a returning user.
  void UseMock(bool accepted, int privacy = 1) {
    Set(QStringLiteral("AppMode"), 42);
    Set(QStringLiteral("ServiceURL"), QString::fromStdString(Mock()->BaseUrl()));
    if (accepted) Set(QStringLiteral("AcceptedEULA"), true);
    if (privacy >= 0) Set(QStringLiteral("AnalyticsPrivacyState"), privacy);
    QSettings toolbox(QString::fromStdString(Config() + "/velm.com/VelmToolbox.conf"), QSettings::IniFormat);
    toolbox.setValue(QStringLiteral("CrashReport/ServerURL"), QString::fromStdString(Mock()->TelemetryUrl()));
  }

  std::string ReadLog() const { return VelmTest::ReadFile(Log()); }

 private:
  std::string fPath;
};

// The application in its own process.
class App {
 public:
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App() { Kill(); }

  // Starts the driver in the root; true once it reported ready.
  bool Start(const Root& root, std::map<std::string, std::string> extraEnv = {},
             std::vector<std::string> args = {}) {
    std::vector<std::string> entries = Environment(root, extraEnv);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    args.insert(args.begin(), VELM_APPMGR_DRIVER);
    fPid = VelmTest::SpawnOnSocketPair(args, envp.data(), &fControl);
    if (fPid < 0) return false;
    const QJsonObject ready = ReadObject(kAnswerSeconds);
    return ready.value(QStringLiteral("ready")).toBool();
  }

  // The environment of a run in the root: this process's, with HOME and every XDG folder
  // in the root, offscreen, and the mock's trust.
  static std::vector<std::string> Environment(const Root& root, const std::map<std::string, std::string>& extraEnv) {
    const std::string base = root.Path();
    std::map<std::string, std::string> env = {
        {"HOME", base + "/home"},
        {"XDG_CONFIG_HOME", root.Config()},
        {"XDG_DATA_HOME", root.Data()},
        {"XDG_CACHE_HOME", base + "/cache"},
        {"XDG_STATE_HOME", base + "/state"},
        {"XDG_DATA_DIRS", base + "/shared"},
        {"XDG_CONFIG_DIRS", base + "/config-dirs"},
        {"XDG_RUNTIME_DIR", base + "/runtime"},
        {"TMPDIR", base + "/tmp"},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"CURL_CA_BUNDLE", Mock()->CaFile()},
        {"VELM_DRIVER_ROUTE_TABLE", root.RouteFile()},
    };
    for (const auto& [key, value] : extraEnv) env[key] = value;
    for (const char* folder : {"/home", "/cache", "/state", "/shared", "/config-dirs", "/tmp"}) {
      VelmTest::MakeDirs(base + folder);
    }
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      if (env.count(entry.substr(0, entry.find('='))) == 0) entries.push_back(entry);
    }
    for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
    return entries;
  }

  pid_t Pid() const { return fPid; }

  // Sends a command and waits for its answer; an empty object when none came.
  QJsonObject Run(QJsonObject command) {
    QByteArray line = QJsonDocument(WithLimit(command)).toJson(QJsonDocument::Compact) + '\n';
    if (fControl < 0 || ::send(fControl, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL) != line.size()) {
      return QJsonObject();
    }
    return ReadObject(kAnswerSeconds);
  }
  // Sends a command without waiting for its answer.
  bool Send(QJsonObject command) {
    QByteArray line = QJsonDocument(WithLimit(command)).toJson(QJsonDocument::Compact) + '\n';
    return fControl >= 0 &&
           ::send(fControl, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL) == line.size();
  }
  // A command that must succeed; its answer.
  QJsonObject Must(QJsonObject command) {
    const QJsonObject answer = Run(command);
    EXPECT_TRUE(answer.value(QStringLiteral("ok")).toBool())
        << QJsonDocument(command).toJson().toStdString() << " -> " << QJsonDocument(answer).toJson().toStdString();
    return answer;
  }

  // The launch of a returning user: agreement (unless accepted) and the sign-in.
  void SignIn(bool agreement) {
    if (agreement) Must({{"cmd", "eula"}, {"accept", true}});
    Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
  }

  // Waits for the process to end; its exit status, or -1 when it did not end in time.
  int WaitExit(double seconds = kExitSeconds) {
    if (fPid <= 0) return fStatus;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t done = ::waitpid(fPid, &status, WNOHANG);
      if (done == fPid) {
        fPid = -1;
        close(fControl);
        fControl = -1;
        fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return fStatus;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  void Signal(int signal) {
    if (fPid > 0) ::kill(fPid, signal);
  }
  void Kill() {
    if (fPid <= 0) return;
    ::kill(fPid, SIGKILL);
    WaitExit(30);
  }

 private:
  // The command with kCommandLimitMs unless it names its own limit.
  static QJsonObject WithLimit(QJsonObject command) {
    if (!command.contains(QStringLiteral("limit_ms"))) command[QStringLiteral("limit_ms")] = kCommandLimitMs;
    return command;
  }

  QJsonObject ReadObject(double seconds) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
      const size_t end = fPending.find('\n');
      if (end != std::string::npos) {
        line = fPending.substr(0, end);
        fPending.erase(0, end + 1);
        const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (object.contains(QStringLiteral("exit"))) continue;  // the driver's last word
        return object;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || fControl < 0) return QJsonObject();
      pollfd pfd{fControl, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0) continue;
      char bytes[4096];
      const ssize_t got = ::read(fControl, bytes, sizeof bytes);
      if (got <= 0) return QJsonObject();
      fPending.append(bytes, static_cast<size_t>(got));
    }
  }

  pid_t fPid = -1;
  int fControl = -1;
  int fStatus = -1;
  std::string fPending;
};

// Serves the main catalogue with the named product at build, its installer made with the
// fake product's fault switches (null: a sound one).
inline bool ServeBuild(const char* name, int build, const char* fault) {
  const std::string catalogue = VelmTest::MockCloudServer::CatalogueWithBuild(
      VelmTest::ReadFile(MainCatalogue()), QString::fromUtf8(name), build, fault);
  return !catalogue.empty() && Mock()->SetCatalogue(catalogue);
}

// The fake product's hold files in the root (see tools/FakeProduct): Hold stops its installer
// or uninstaller at the step (forgetting an earlier run's arrival), Release lets it go on,
// Reached is the pid held there (0 before it got there).
inline std::string HoldFolder(const Root& root) { return root.Path() + "/home/fake-hold"; }
inline void Hold(const Root& root, const std::string& step) {
  VelmTest::MakeDirs(HoldFolder(root));
  ::unlink((HoldFolder(root) + "/" + step + ".reached").c_str());
  VelmTest::WriteFile(HoldFolder(root) + "/" + step, "");
}
inline void Release(const Root& root, const std::string& step) { ::unlink((HoldFolder(root) + "/" + step).c_str()); }
inline pid_t Reached(const Root& root, const std::string& step) {
  return std::atoi(VelmTest::ReadFile(HoldFolder(root) + "/" + step + ".reached").c_str());
}
// Presses the product's row in the Available section, its installer to be held at its start;
// the held installer's pid once it got there, 0 when it did not within the bound.
inline pid_t PressWithTheInstallerHeld(App& app, const Root& root, const char* name) {
  app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
  Hold(root, "install-before");
  app.Must({{"cmd", "press"}, {"name", name}});
  WaitFor([&] { return Reached(root, "install-before") > 0; });
  return Reached(root, "install-before");
}
// Whether the process runs (not a zombie).
inline bool Running(pid_t pid) {
  const std::string stat = VelmTest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// The descriptors open in a process: number -> what it names.
inline std::map<int, std::string> OpenDescriptors(pid_t pid) {
  std::map<int, std::string> open;
  const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
    char target[4096] = {};
    const ssize_t size = ::readlink((folder + u'/' + name).toUtf8().constData(), target, sizeof target - 1);
    open[name.toInt()] = size > 0 ? std::string(target, static_cast<size_t>(size)) : std::string("?");
  }
  return open;
}

// Such descriptors, a line each, for a failure's message.
inline std::string Listing(const std::map<int, std::string>& open) {
  std::string listing;
  for (const auto& [fd, target] : open) listing += std::to_string(fd) + " -> " + target + "\n";
  return listing;
}

// Installed.db's entries by name (an empty map for a file that does not parse), and whether
// it parsed.
// An empty file (the one the application creates when there is none) holds no entries.
inline std::map<std::string, QJsonObject> InstalledEntries(const std::string& path, bool* parsed = nullptr) {
  std::map<std::string, QJsonObject> entries;
  const QByteArray bytes = QByteArray::fromStdString(VelmTest::ReadFile(path));
  if (bytes.trimmed().isEmpty()) {
    if (parsed) *parsed = true;
    return entries;
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  const bool ok = error.error == QJsonParseError::NoError && document.isObject() &&
                  document.object().value(QStringLiteral("installed")).isArray();
  if (parsed) *parsed = ok;
  if (!ok) return entries;
  for (const QJsonValue& value : document.object().value(QStringLiteral("installed")).toArray()) {
    entries[value.toObject().value(QStringLiteral("name")).toString().toStdString()] = value.toObject();
  }
  return entries;
}

// Runs the program itself (not the driver) in the root with the arguments; its exit status,
// or -1 when it did not end within the time (it is killed then).
inline int RunProgram(const Root& root, std::vector<std::string> args, double seconds) {
  std::vector<std::string> entries = App::Environment(root, {});
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  args.insert(args.begin(), VELM_APPMGR_PROGRAM);
  const pid_t pid = VelmTest::SpawnChild(args, envp.data(), -1, -1);
  if (pid < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The Exit question's text once it shows (another modal, such as the installed scan's
// progress dialog, may come first); empty when it never does.
inline std::string ExitQuestion(App& app) {
  std::string asked;
  WaitFor([&] {
    asked = app.Run({{"cmd", "state"}}).value("modalTextShown").toString().toStdString();
    return asked.find("Quit anyway?") != std::string::npos;
  });
  return asked;
}

// Every text a user can read, once one of them holds needle (another modal, such as the
// installed scan's progress dialog, may show first); the last read when none did in time.
inline QJsonObject TextsHolding(App& app, const std::string& needle, double seconds = kExitSeconds) {
  QJsonObject texts;
  WaitFor(
      [&] {
        texts = app.Run({{"cmd", "texts"}});
        return QJsonDocument(texts).toJson().toStdString().find(needle) != std::string::npos;
      },
      seconds);
  return texts;
}

inline bool SignInShows(App& app) { return app.Run({{"cmd", "state"}}).value("signInDialog").toBool(); }
// A 401 from the service at the next catalogue fetch, Refresh pressed until one comes (a press
// while another modal shows, such as the installed scan's progress dialog, reaches nothing):
// whether the sign-in dialog it brings shows.
inline bool SignInAfterA401(App& app) {
  if (!Mock()->SetFault("products", R"({"kind":"status","status":401,"times":1})")) return false;
  return WaitFor([&] {
    if (SignInShows(app)) return true;
    app.Run({{"cmd", "refresh"}, {"limit_ms", 1000}});
    return SignInShows(app);
  });
}

inline size_t RequestCount(const std::string& path) {
  size_t count = 0;
  for (const auto& request : Mock()->Requests()) count += request.path == path;
  return count;
}

}  // namespace AMRoad
