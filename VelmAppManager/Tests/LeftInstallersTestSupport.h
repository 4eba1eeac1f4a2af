#pragma once
// The installers an earlier run left, for the tests of what a start takes over: processes of
// the test's own, each with the marker an earlier run writes beside its installer.
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AMInstallMgr.h"
#include "TestRoot.h"
#include "VelmQtPath.h"

// The installers an earlier run left, stood in for by processes of our own (session
// leaders), and the shared install manager that takes them over at its start. When this goes
// the manager is shut down, then every process still running killed and reaped. For a child
// process of a test only: the shared manager starts once.
class LeftInstallers {
 public:
  LeftInstallers() = default;
  LeftInstallers(const LeftInstallers&) = delete;
  LeftInstallers& operator=(const LeftInstallers&) = delete;
  ~LeftInstallers() {
    if (fInstalls) fInstalls->shutdown();
    while (!fRunning.empty()) reap(fRunning.back());
  }

  // An installer that runs until killed; 0 when it cannot start.
  pid_t running() {
    const pid_t pid = Spawn("sleep", "60");
    if (pid > 0) fRunning.push_back(pid);
    return pid;
  }
  // The pid of an installer that has ended; 0 when it cannot start.
  static pid_t ended() {
    const pid_t pid = Spawn("true", nullptr);
    return pid > 0 && ::waitpid(pid, nullptr, 0) == pid ? pid : 0;
  }
  // Ends a running one.
  void reap(pid_t pid) {
    fRunning.erase(std::remove(fRunning.begin(), fRunning.end(), pid), fRunning.end());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  // Writes the marker an earlier run leaves beside the installer of a product's first
  // installation of this build; false when it cannot.
  static bool leave(const QString& name, int year, pid_t pid, quint64 start, const QString& macUrl) {
    const QJsonObject marker{{"name", name},
                             {"year", year},
                             {"uninstall", false},
                             {"pid", static_cast<qint64>(pid)},
                             {"start", QString::number(start)},
                             {"cache_key", QString()},
                             {"version", QStringLiteral("18.1.0.150")},
                             {"mac_url", macUrl}};
    return VelmTest::WriteFile(
        QStringLiteral("%1/Running Installs/%2-%3.json").arg(Support()).arg(pid).arg(start).toStdString(),
        QJsonDocument(marker).toJson().toStdString());
  }
  // Starts the shared install manager over the support folder: 0, or its error.
  int startInstalls() {
    fInstalls = AMInstallMgr::sharedInstance();
    fInstalls->setIdleWaitMs(200);
    fInstalls->setInstallerSettleMs(300);
    return fInstalls->initialize(VelmQtPath(Support(), true));
  }
  AMInstallMgr* installs() const { return fInstalls; }

 private:
  static QString Support() { return QString::fromStdString(VelmTest::TestRoot() + "/support"); }
  static pid_t Spawn(const char* program, const char* argument) {
    std::string name = program;
    std::string value = argument ? argument : "";
    char* argv[] = {name.data(), argument ? value.data() : nullptr, nullptr};
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : 0;
  }

  std::vector<pid_t> fRunning;
  AMInstallMgr* fInstalls = nullptr;
};
