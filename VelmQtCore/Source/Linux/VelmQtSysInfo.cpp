/*
 * Answers system questions on Linux by reading text files under /proc, /sys and /etc, with each
 * such path prefixed by a settable system root so that a directory tree can stand in for the real
 * system. Platform flags are fixed answers. Graphics details come from the cards under
 * /sys/class/drm, named through the pci.ids database, and screen figures come from the primary
 * QScreen. The root sits behind a mutex, so any thread may set or read it.
 */
#include "VelmQtSysInfo.h"

#include <CoreFoundation/CFRef.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHostInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>
#include <QVersionNumber>

#include "VelmCoreImage/VelmCoreImageHardwareInfo.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmKeySequence.h"
#include "VelmCore/VelmProcess.h"
#include "VelmQtStringUtils.h"

namespace {

// Function-local statics are built on first use, so the mutex and the root exist even when a
// static initialiser in another file calls in.
QMutex& RootMutex() {
  static QMutex mutex;
  return mutex;
}

QString& RootStorage() {
  static QString root;
  return root;
}

// A whole system file below the system root; empty when it cannot be read.
QByteArray ReadSystemFile(const QString& path) {
  QFile file(VelmQtSysInfo::systemRoot() + path);
  // A missing or unreadable file gives an empty array, which callers treat as an unknown value.
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();  // files under /proc and /sys report no size
}

QString ReadSystemLine(const QString& path) { return QString::fromUtf8(ReadSystemFile(path)).trimmed(); }

// The value of KEY=value in os-release text, quotes removed.
QString OsReleaseValue(const QString& key) {
  const QString text = QString::fromUtf8(ReadSystemFile(QStringLiteral("/etc/os-release")));
  const QString prefix = key + QLatin1Char('=');
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    // The first line that starts with KEY= wins; NAME does not match a PRETTY_NAME line because
    // the line must start with the key.
    if (!line.startsWith(prefix)) continue;
    QString value = line.mid(prefix.size());
    // Quotes are removed only when both ends carry the same quote: NAME="Example OS" gives Example
    // OS, while a lone opening quote is kept.
    if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
        value.endsWith(value.front())) {
      value = value.mid(1, value.size() - 2);
    }
    return value;
  }
  return QString();
}

// The name of a PCI device from the pci.ids database, or empty.
QString PciDeviceName(const QString& vendorId, const QString& deviceId) {
  QFile file(QStringLiteral("/usr/share/misc/pci.ids"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QByteArray vendor = vendorId.toLatin1();
  const QByteArray device = deviceId.toLatin1();
  QString vendorName;
  bool inVendor = false;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // pci.ids lists each vendor on an unindented line as "id  name", its devices below it on lines
    // with one tab, and subsystems on lines with two tabs, which the line[1] != '\t' test skips.
    if (line[0] != '\t') {
      // A vendor's device lines end at the next unindented line, so the search stops there.
      if (inVendor) break;
      if (line.startsWith(vendor + "  ")) {
        inVendor = true;
        vendorName = QString::fromUtf8(line.mid(vendor.size() + 2)).trimmed();
      }
    } else if (inVendor && line.size() > 1 && line[1] != '\t' && line.mid(1).startsWith(device + "  ")) {
      // For example, the vendor line "abcd  Vendor Co" and the device line "\t1234  Device X" give
      // "Vendor Co Device X".
      return vendorName + QLatin1Char(' ') + QString::fromUtf8(line.mid(1 + device.size() + 2)).trimmed();
    }
  }
  return QString();
}

struct GraphicsCard {
  QString name;    // "card0"
  QString driver;  // kernel driver, may be empty
  QString vendorId, deviceId;  // four hexadecimal digits, may be empty
};

// Cards under /sys/class/drm, by name.
QList<GraphicsCard> GraphicsCards() {
  QList<GraphicsCard> cards;
  const QDir drm(VelmQtSysInfo::systemRoot() + QStringLiteral("/sys/class/drm"));
  for (const QString& entry : drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    // Entries like "card0-HDMI-A-1" are connectors of a card, not cards, and are skipped.
    if (!entry.startsWith(QLatin1String("card")) || entry.contains(QLatin1Char('-'))) continue;
    GraphicsCard card;
    card.name = entry;
    const QString device = QStringLiteral("/sys/class/drm/") + entry + QStringLiteral("/device/");
    // "0x1234" in sysfs becomes "1234", the form that pci.ids uses.
    card.vendorId = ReadSystemLine(device + QStringLiteral("vendor")).remove(QLatin1String("0x"));
    card.deviceId = ReadSystemLine(device + QStringLiteral("device")).remove(QLatin1String("0x"));
    for (const QString& line : QString::fromUtf8(ReadSystemFile(device + QStringLiteral("uevent"))).split('\n')) {
      // The driver comes from the DRIVER= line of uevent; mid(7) skips those seven characters.
      if (line.startsWith(QLatin1String("DRIVER="))) card.driver = line.mid(7).trimmed();
    }
    cards.append(card);
  }
  return cards;
}

QString CardTitle(const GraphicsCard& card) {
  QString title = PciDeviceName(card.vendorId, card.deviceId);
  // Falls back to vendor:device, then to the driver, then to the card name, so the title is never
  // empty.
  if (title.isEmpty() && !card.vendorId.isEmpty()) title = card.vendorId + QLatin1Char(':') + card.deviceId;
  if (title.isEmpty()) title = card.driver;
  if (title.isEmpty()) title = card.name;
  return title;
}

}  // namespace

// Fixed answers; nothing here is probed.
bool VelmQtSysInfo::isMacPlatform() { return true; }
bool VelmQtSysInfo::isWinPlatform() { return false; }
bool VelmQtSysInfo::isReleaseBuild() { return true; }
bool VelmQtSysInfo::isDebugBuild() { return false; }
bool VelmQtSysInfo::windowOpacitySupported() { return true; }
bool VelmQtSysInfo::windowsXPOrLess() { return false; }
bool VelmQtSysInfo::systemUsingLargeFonts() { return false; }
bool VelmQtSysInfo::highSierraOrGreater() { return true; }
bool VelmQtSysInfo::catalinaOrGreater() { return false; }

QKeySequence VelmQtSysInfo::minimizeScreenKeySequence() { return VelmKeySequence::kMinimizeMacPlatform; }
QKeySequence VelmQtSysInfo::fullScreenKeySequence() { return VelmKeySequence::kFullScreenMacPlatform; }

QString VelmQtSysInfo::localHostName() { return QHostInfo::localHostName(); }

QString VelmQtSysInfo::osName() {
  const QString name = OsReleaseValue(QStringLiteral("NAME"));
  return name.isEmpty() ? QStringLiteral("Linux") : name;
}

QString VelmQtSysInfo::osVersion() {
  // A missing part reads as 0, so VERSION_ID 22.04 gives 22.4.0 and a missing VERSION_ID gives
  // 0.0.0.
  const QVersionNumber version = QVersionNumber::fromString(OsReleaseValue(QStringLiteral("VERSION_ID")));
  return QStringLiteral("%1.%2.%3").arg(version.majorVersion()).arg(version.minorVersion()).arg(version.microVersion());
}

QString VelmQtSysInfo::osBuildVersion() { return ReadSystemLine(QStringLiteral("/proc/sys/kernel/osrelease")); }

QString VelmQtSysInfo::osPlatform() { return QStringLiteral("Linux"); }

int VelmQtSysInfo::cpuDescription(QString& out) {
  const QString text = QString::fromUtf8(ReadSystemFile(QStringLiteral("/proc/cpuinfo")));
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // Only the first "model name" line is used; without one, out is left untouched and an error is
    // returned.
    if (!line.startsWith(QLatin1String("model name"))) continue;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0) continue;
    out = line.mid(colon + 1).trimmed();
    return kVelmNoErr;
  }
  return kVelmErrCannotOperate;
}

QString VelmQtSysInfo::hwModel() {
  CFRef<CFStringRef> model = CFRef<CFStringRef>::Adopt(VelmProcessGetCopyHWMachineModel());
  return VelmQtStringUtils::createQStringFromCFStringRef(model.get());
}

QString VelmQtSysInfo::hwManufacture() {
  const QString vendor = ReadSystemLine(QStringLiteral("/sys/class/dmi/id/sys_vendor"));
  return vendor.isEmpty() ? QStringLiteral("Unknown") : vendor;
}

QString VelmQtSysInfo::resolution() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return QStringLiteral("0x0");
  const QSize size = screen->geometry().size();
  // geometry() is in device-independent pixels, so a scaled screen reports less than its panel
  // resolution.
  return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

double VelmQtSysInfo::refreshRate() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->refreshRate() : 0.0;
}

QString VelmQtSysInfo::openGLVendor() { return VelmCoreImageHardwareInfo::openGLVendor(); }

QString VelmQtSysInfo::openGLVersion() { return VelmCoreImageHardwareInfo::openGLVersionEx(); }

QString VelmQtSysInfo::videoCard() {
  const QList<GraphicsCard> cards = GraphicsCards();
  // Only the first card by name is described.
  return cards.isEmpty() ? QString() : CardTitle(cards.first());
}

QString VelmQtSysInfo::videoDescription() {
  QString text;
  for (const GraphicsCard& card : GraphicsCards()) {
    text += QStringLiteral("%1: %2\n").arg(card.name, CardTitle(card));
    if (!card.driver.isEmpty()) text += QStringLiteral("  Driver: %1\n").arg(card.driver);
    if (!card.vendorId.isEmpty()) text += QStringLiteral("  PCI ID: %1:%2\n").arg(card.vendorId, card.deviceId);
    const QDir drm(systemRoot() + QStringLiteral("/sys/class/drm"));
    for (const QString& connector :
         drm.entryList({card.name + QStringLiteral("-*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      const QString base = QStringLiteral("/sys/class/drm/") + connector + QLatin1Char('/');
      const QString status = ReadSystemLine(base + QStringLiteral("status"));
      const QStringList modes = ReadSystemLine(base + QStringLiteral("modes")).split('\n', Qt::SkipEmptyParts);
      // The connector name loses its card prefix, so "card0-HDMI-A-1" shows as "HDMI-A-1",
      // followed by its status and first mode.
      text += QStringLiteral("  %1: %2").arg(connector.mid(card.name.size() + 1), status);
      if (!modes.isEmpty()) text += QStringLiteral(", %1").arg(modes.first());
      text += QLatin1Char('\n');
    }
  }
  // The text starts with a newline, followed by one block per card.
  return QStringLiteral("\n%1").arg(text);
}

QString VelmQtSysInfo::videoDriverVersion() { return QStringLiteral("Unknown"); }

void VelmQtSysInfo::setSystemRoot(const QString& root) {
  QMutexLocker lock(&RootMutex());
  RootStorage() = root;
}

// An empty root, the starting value, leaves paths unchanged, so the real system is read.
QString VelmQtSysInfo::systemRoot() {
  QMutexLocker lock(&RootMutex());
  return RootStorage();
}
