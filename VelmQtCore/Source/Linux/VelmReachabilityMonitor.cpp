/*
 * Implements the monitor. The backend is loaded once and shared by every monitor, and the
 * route-table path, poll interval and backend switch are process-wide settings. A timer calls
 * check(), which compares isReachable() with the state stored by startNotifier and signals only
 * when they differ; the backend's own change signal calls check() only while the timer runs. Start
 * and stop calls from other threads are queued to the monitor's thread, where its timer lives.
 */
#include "VelmReachabilityMonitor.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInformation>
#include <QThread>

#include <atomic>

namespace {

// The up bit in the Flags column of the route table.
constexpr unsigned kRouteFlagUp = 0x1;

QMutex& SettingsMutex() {
  static QMutex mutex;
  return mutex;
}

QString& RouteTablePathStorage() {
  static QString path = QStringLiteral("/proc/net/route");
  return path;
}

// Plain values are kept atomic; the path is a QString and needs the mutex.
std::atomic<int> gPollInterval{1000};
std::atomic<bool> gSystemMonitorEnabled{true};

// The process's network-information backend, loaded once; null when none loads.
QNetworkInformation* SystemMonitor() {
  // Loaded once under thread-safe static initialisation; a failed load is cached as null as well,
  // so later monitors never retry it.
  static QNetworkInformation* const info = []() -> QNetworkInformation* {
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return nullptr;
    return QNetworkInformation::instance();
  }();
  return info;
}

}  // namespace

VelmReachabilityMonitor::VelmReachabilityMonitor() {
  fTimer.setObjectName(QStringLiteral("mReachabilityTimer"));
  connect(&fTimer, &QTimer::timeout, this, &VelmReachabilityMonitor::check);
  if (gSystemMonitorEnabled.load()) {
    fInfo = SystemMonitor();
    if (fInfo != nullptr) {
      connect(fInfo, &QNetworkInformation::reachabilityChanged, this, [this]() {
        if (fTimer.isActive()) check();
      });
    }
  }
}

VelmReachabilityMonitor::~VelmReachabilityMonitor() = default;

void VelmReachabilityMonitor::setRouteTablePath(const QString& path) {
  QMutexLocker lock(&SettingsMutex());
  RouteTablePathStorage() = path;
}

QString VelmReachabilityMonitor::routeTablePath() {
  QMutexLocker lock(&SettingsMutex());
  return RouteTablePathStorage();
}

// Zero or a negative value becomes 1 ms; a new interval takes effect at the next startNotifier.
void VelmReachabilityMonitor::setPollInterval(int milliseconds) { gPollInterval = milliseconds > 0 ? milliseconds : 1; }

int VelmReachabilityMonitor::pollInterval() { return gPollInterval.load(); }

void VelmReachabilityMonitor::setSystemMonitorEnabled(bool enabled) { gSystemMonitorEnabled = enabled; }

bool VelmReachabilityMonitor::hasDefaultRoute(const QByteArray& routeTable) {
  const QList<QByteArray> lines = routeTable.split('\n');
  // The first line names the columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> fields = lines[i].simplified().split(' ');
    // Lines with too few fields or with unparsable hex, such as the empty last line, are skipped.
    if (fields.size() < 8) continue;
    bool flagsOk = false, destinationOk = false, maskOk = false;
    const unsigned flags = fields[3].toUInt(&flagsOk, 16);
    const unsigned destination = fields[1].toUInt(&destinationOk, 16);
    const unsigned mask = fields[7].toUInt(&maskOk, 16);
    if (!flagsOk || !destinationOk || !maskOk) continue;
    if (fields[0] == "lo") continue;
    // For example, the line "eth0 00000000 ... 0003 ... 00000000" has destination 0, mask 0 and
    // the up bit set in flags 3, so it counts.
    if (destination == 0 && mask == 0 && (flags & kRouteFlagUp) != 0) return true;
  }
  return false;
}

bool VelmReachabilityMonitor::routeTableReachable() const {
  QFile file(routeTablePath());
  if (!file.open(QIODevice::ReadOnly)) return false;
  // /proc files report no size: read until the end.
  return hasDefaultRoute(file.readAll());
}

bool VelmReachabilityMonitor::isReachable() {
  if (fInfo != nullptr) {
    switch (fInfo->reachability()) {
      case QNetworkInformation::Reachability::Online:
        return true;
      // Unknown defers to the route table; every other state except Online means unreachable.
      case QNetworkInformation::Reachability::Unknown:
        break;
      default:
        return false;
    }
  }
  return routeTableReachable();
}

void VelmReachabilityMonitor::startNotifier() {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this]() { startNotifier(); }, Qt::QueuedConnection);
    return;
  }
  // Because the last state is seeded here, the first tick signals only if the state changed after
  // the start.
  fLastState = isReachable();
  fTimer.start(gPollInterval.load());
}

void VelmReachabilityMonitor::stopNotifier() {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this]() { stopNotifier(); }, Qt::QueuedConnection);
    return;
  }
  fTimer.stop();
}

void VelmReachabilityMonitor::check() {
  const bool state = isReachable();
  if (state == fLastState) return;
  fLastState = state;
  emit reachabilityChanged();
}
