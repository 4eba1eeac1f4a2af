#pragma once
// Platform, build, operating-system and hardware descriptions of the running machine.
//
// This build takes the Mac side of every platform decision (isMacPlatform), with Linux
// facts underneath: the system's name and version come from /etc/os-release, the kernel
// release stands for the build version, and the hardware and display descriptions are
// read from /proc/cpuinfo, /sys/class/dmi/id, /sys/class/drm and Qt's screens. Nothing
// starts a program.
#include <QKeySequence>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT VelmQtSysInfo {
 public:
  VelmQtSysInfo() = delete;

  static bool isMacPlatform();  // true
  static bool isWinPlatform();  // false
  static bool isReleaseBuild();
  static bool isDebugBuild();
  static bool windowOpacitySupported();
  static bool windowsXPOrLess();
  static bool systemUsingLargeFonts();
  // True: every system this build runs on stands for a current macOS.
  static bool highSierraOrGreater();
  // False: there is no read-only system volume here.
  static bool catalinaOrGreater();

  static QKeySequence minimizeScreenKeySequence();
  static QKeySequence fullScreenKeySequence();

  static QString localHostName();
  // NAME of /etc/os-release ("Linux" without one).
  static QString osName();
  // VERSION_ID of /etc/os-release as major.minor.micro ("12" gives "12.0.0").
  static QString osVersion();
  // The kernel release.
  static QString osBuildVersion();
  // "Linux".
  static QString osPlatform();
  // The processor's model name from /proc/cpuinfo: 0, or 1003 with out untouched.
  static int cpuDescription(QString& out);
  // The core's machine model (DMI product name, else the device-tree model or the
  // processor architecture).
  static QString hwModel();
  // The machine's vendor (DMI); "Unknown" when unknown.
  static QString hwManufacture();
  // "<width>x<height>" of the primary screen in pixels; "0x0" without one.
  static QString resolution();
  // The primary screen's refresh rate; 0 without one.
  static double refreshRate();
  static QString openGLVendor();
  static QString openGLVersion();
  // The first graphics card's name; empty when there is none.
  static QString videoCard();
  // "\n" followed by one block per graphics card (driver, ids, connectors and modes).
  static QString videoDescription();
  static QString videoDriverVersion();  // "Unknown"

  // Root under which /etc, /proc and /sys are read ("" for the real ones); tests point
  // it at a fixture tree.
  static void setSystemRoot(const QString& root);
  static QString systemRoot();
};
