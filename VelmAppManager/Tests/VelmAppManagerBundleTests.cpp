// The program as built: laid out as a bundle with its frameworks, and it starts.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// The bundle's path, from the string-literal macro VELM_APPMGR_BUNDLE; every path below is
// relative to it.
const QString kBundle = QStringLiteral(VELM_APPMGR_BUNDLE);

TEST(VelmAppManagerBundle, HoldsTheProgramItsInfoAndItsFrameworks) {
  const char* const files[] = {
      "Contents/Info.plist",
      "Contents/MacOS/VelmAppManager",
      "Contents/Frameworks/libVelmPlatform.so",
      "Contents/Frameworks/libVelmCore18.so",
      "Contents/Frameworks/libVelmQtCoreLite.so",
      "Contents/Frameworks/libVelmWidgetsLite.so",
      "Contents/Frameworks/libVelmToolboxLite.so",
  };
  // Each missing file fails on its own and names itself; isFile is also false for a directory of
  // that name.
  for (const char* file : files) EXPECT_TRUE(QFileInfo(kBundle + QLatin1Char('/') + QLatin1String(file)).isFile()) << file;
  EXPECT_TRUE(QFileInfo(kBundle + QStringLiteral("/Contents/Resources")).isDir());
  EXPECT_TRUE(QFileInfo(kBundle + QStringLiteral("/Contents/MacOS/VelmAppManager")).isExecutable());
}

TEST(VelmAppManagerBundle, ProgramStartsAndKeepsRunning) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets the program start without a display.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(environment);
  // The program's output goes straight to the test's own output.
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(kBundle + QStringLiteral("/Contents/MacOS/VelmAppManager"), {QStringLiteral("-minimize")});
  ASSERT_TRUE(program.waitForStarted(120000));
  // Still running after two seconds: its libraries loaded and its event loop runs.
  EXPECT_FALSE(program.waitForFinished(2000)) << "exit code " << program.exitCode();
  // Killing, then waiting, reaps the program so it never outlives the test.
  program.kill();
  program.waitForFinished(120000);
}

}  // namespace
