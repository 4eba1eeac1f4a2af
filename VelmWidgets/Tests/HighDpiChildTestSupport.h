#pragma once
// Runs some of this program's tests again in a child process on an off-screen display of
// device pixel ratio 2 (or of ratio 1 scaled by an environment setting such as
// QT_SCALE_FACTOR=2) with one 1440 x 900 logical-pixel screen.
#include <QFile>
#include <QString>

#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestRoot.h"

extern char** environ;

namespace VelmWidgetsTest {

// True in the child: the environment variable `marker` is set.
inline bool InHighDpiChild(const char* marker) { return std::getenv(marker) != nullptr; }

// Runs the tests matching `gtestFilter` in a child of this program whose environment is
// this one's with the "NAME=value" entries of `own` set over it; true when they passed.
inline bool RunSelfWithEnvironment(const std::vector<std::string>& own, const char* gtestFilter) {
  std::vector<std::string> env = own;
  for (char** entry = environ; *entry; ++entry) {
    const std::string item(*entry);
    const std::string name = item.substr(0, item.find('=') + 1);
    bool replaced = false;
    for (const std::string& set : own) replaced = replaced || set.rfind(name, 0) == 0;
    if (!replaced) env.push_back(item);
  }
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  return VelmTest::RunOwnTests(gtestFilter, envp.data());
}

// Runs the tests matching `gtestFilter` in a child with `marker` set and a screen called
// `screenName` of device pixel ratio `screenRatio`, with `extraEnv` ("NAME=value") added when
// given; true when they passed.
inline bool RunHighDpiChild(const char* marker, const char* screenName, const char* gtestFilter,
                            const char* extraEnv = nullptr, int screenRatio = 2) {
  const QString config = QString::fromStdString(VelmTest::TestRoot()) + QStringLiteral("/screens.json");
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QStringLiteral(R"({"screens": [{"name": "%1", "x": 0, "y": 0, "width": 1440, "height": 900,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": %2}]})")
                 .arg(QString::fromUtf8(screenName))
                 .arg(screenRatio)
                 .toUtf8());
  file.close();
  std::vector<std::string> own = {std::string(marker) + "=1",
                                  "QT_QPA_PLATFORM=offscreen:configfile=" + config.toStdString()};
  if (extraEnv != nullptr) own.emplace_back(extraEnv);
  return RunSelfWithEnvironment(own, gtestFilter);
}

}  // namespace VelmWidgetsTest
