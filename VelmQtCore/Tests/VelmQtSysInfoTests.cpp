/*
 * Tests that VelmQtSysInfo reads OS, CPU, vendor and GPU facts from a fake system tree set with
 * setSystemRoot, and that its platform questions give fixed answers. Each test gets a folder of
 * its own under the test root. SetUp empties that folder and points the class at it, and TearDown
 * clears the root again. Tests write files only through Write, which takes system paths such as
 * "/etc/os-release" and places them under that folder.
 */
#include "VelmQtSysInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "QtTestApp.h"
#include "TestRoot.h"
#include "VelmKeySequence.h"

namespace {

// A fixture tree standing in for /etc, /proc and /sys.
class VelmQtSysInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelmQtTest::App();
    // The folder is named after the running test, e.g. ".../system-ProcessorDescription", so no
    // two tests share files.
    fRoot = VelmTest::TestRoot() + "/system-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::error_code ignored;  // a fresh tree, also when the test runs again in the process
    // The error_code overload does not throw when the folder is missing. A file left by an earlier
    // run, such as a cpuinfo, would otherwise break checks like "no file".
    std::filesystem::remove_all(fRoot, ignored);
    VelmQtSysInfo::setSystemRoot(QString::fromStdString(fRoot));
  }
  // Every test sets the root in SetUp and clears it here, so no test sees another's tree.
  void TearDown() override { VelmQtSysInfo::setSystemRoot(QString()); }

  // ASSERT_TRUE in a void helper returns only from the helper when the write fails. The path is
  // appended to fRoot, so it must start with "/".
  void Write(const std::string& path, const std::string& text) { ASSERT_TRUE(VelmTest::WriteFile(fRoot + path, text)); }

  std::string fRoot;
};

// The build under test answers every platform question as a Mac release build, yet reports "Linux"
// as the OS platform and "Unknown" as the video driver version.
TEST_F(VelmQtSysInfoTest, PlatformDecisionsTakeTheMacSide) {
  EXPECT_TRUE(VelmQtSysInfo::isMacPlatform());
  EXPECT_FALSE(VelmQtSysInfo::isWinPlatform());
  EXPECT_TRUE(VelmQtSysInfo::isReleaseBuild());
  EXPECT_FALSE(VelmQtSysInfo::isDebugBuild());
  EXPECT_TRUE(VelmQtSysInfo::windowOpacitySupported());
  EXPECT_FALSE(VelmQtSysInfo::windowsXPOrLess());
  EXPECT_FALSE(VelmQtSysInfo::systemUsingLargeFonts());
  EXPECT_TRUE(VelmQtSysInfo::highSierraOrGreater());
  EXPECT_FALSE(VelmQtSysInfo::catalinaOrGreater());
  EXPECT_EQ(VelmQtSysInfo::osPlatform(), QStringLiteral("Linux"));
  EXPECT_EQ(VelmQtSysInfo::videoDriverVersion(), QStringLiteral("Unknown"));
  EXPECT_EQ(VelmQtSysInfo::minimizeScreenKeySequence(), VelmKeySequence::kMinimizeMacPlatform);
  EXPECT_EQ(VelmQtSysInfo::fullScreenKeySequence(), VelmKeySequence::kFullScreenMacPlatform);
  EXPECT_FALSE(VelmQtSysInfo::localHostName().isEmpty());
}

// Quotes, double or single, are stripped from values, and versions are padded to three parts: "12"
// gives "12.0.0" and "39.1" gives "39.1.0". Without NAME and VERSION_ID the answers are "Linux"
// and "0.0.0". The same file is rewritten for each case, so each call reads it again.
TEST_F(VelmQtSysInfoTest, OperatingSystemFromOsRelease) {
  struct Case {
    const char* osRelease;
    const char* name;
    const char* version;
  } cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
       "Debian GNU/Linux", "12.0.0"},
      {"NAME=Fedora\nVERSION_ID=39.1\n", "Fedora", "39.1.0"},
      {"NAME='Alpine Linux'\nVERSION_ID=3.19.1\n", "Alpine Linux", "3.19.1"},
      {"ID=unknown\n", "Linux", "0.0.0"},
  };
  for (const Case& c : cases) {
    Write("/etc/os-release", c.osRelease);
    EXPECT_EQ(VelmQtSysInfo::osName().toStdString(), c.name);
    EXPECT_EQ(VelmQtSysInfo::osVersion().toStdString(), c.version);
  }
  // The kernel release is returned without its trailing newline.
  Write("/proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
  EXPECT_EQ(VelmQtSysInfo::osBuildVersion(), QStringLiteral("6.1.0-18-amd64"));
}

TEST_F(VelmQtSysInfoTest, ProcessorDescription) {
  QString cpu = QStringLiteral("untouched");
  // Both a missing file and a file without a "model name" line return 1003 and leave the output
  // string as it was.
  EXPECT_EQ(VelmQtSysInfo::cpuDescription(cpu), 1003);  // no file
  Write("/proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\n");
  EXPECT_EQ(VelmQtSysInfo::cpuDescription(cpu), 1003);  // no model name
  EXPECT_EQ(cpu, QStringLiteral("untouched"));
  Write("/proc/cpuinfo", "processor\t: 0\nmodel name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz  \nprocessor\t: 1\n");
  // On success the result is 0, and the trailing spaces after the model name are trimmed.
  EXPECT_EQ(VelmQtSysInfo::cpuDescription(cpu), 0);
  EXPECT_EQ(cpu, QStringLiteral("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"));
}

// With an empty tree, the vendor is "Unknown", the card is empty and the description is a lone
// newline. With files, the "0x" prefixes are dropped and the IDs joined as "1234:abcd". The uevent
// PCI_ID is lowercased. The connector folder "card0-HDMI-A-1" is listed by the part after "card0-"
// with its first mode, and renderD128, which has no device folder, does not appear.
TEST_F(VelmQtSysInfoTest, HardwareAndDisplays) {
  EXPECT_EQ(VelmQtSysInfo::hwManufacture(), QStringLiteral("Unknown"));
  EXPECT_TRUE(VelmQtSysInfo::videoCard().isEmpty());
  EXPECT_EQ(VelmQtSysInfo::videoDescription(), QStringLiteral("\n"));

  Write("/sys/class/dmi/id/sys_vendor", "LENOVO\n");
  Write("/sys/class/drm/card0/device/vendor", "0x1234\n");
  Write("/sys/class/drm/card0/device/device", "0xabcd\n");
  Write("/sys/class/drm/card0/device/uevent", "DRIVER=fakegpu\nPCI_ID=1234:ABCD\n");
  Write("/sys/class/drm/card0-HDMI-A-1/status", "connected\n");
  Write("/sys/class/drm/card0-HDMI-A-1/modes", "1920x1080\n1280x720\n");
  Write("/sys/class/drm/renderD128/dev", "226:128\n");
  EXPECT_EQ(VelmQtSysInfo::hwManufacture(), QStringLiteral("LENOVO"));
  EXPECT_EQ(VelmQtSysInfo::videoCard(), QStringLiteral("1234:abcd"));  // not in the PCI database
  EXPECT_EQ(VelmQtSysInfo::videoDescription(),
            QStringLiteral("\ncard0: 1234:abcd\n  Driver: fakegpu\n  PCI ID: 1234:abcd\n  HDMI-A-1: connected, 1920x1080\n"));

  // The offscreen platform has one screen.
  EXPECT_FALSE(VelmQtSysInfo::resolution().isEmpty());
  // Only the shape is checked, e.g. "1024x768", since the size depends on the offscreen screen.
  EXPECT_TRUE(VelmQtSysInfo::resolution().contains(QLatin1Char('x')));
  EXPECT_GE(VelmQtSysInfo::refreshRate(), 0.0);
  EXPECT_FALSE(VelmQtSysInfo::hwModel().isEmpty());
  EXPECT_TRUE(VelmQtSysInfo::openGLVendor().isEmpty());  // nothing validated OpenGL
}

}  // namespace
