#pragma once
// Reachability of the internet through the default route. Qt's network-information
// backend answers when one loads and knows the state; otherwise the IPv4 route table
// does: a default route that is up on an interface other than loopback means reachable.
// While its notifier runs, the monitor checks the state every poll interval (and at once
// when the backend reports a change) and emits reachabilityChanged when it differs from
// the last state seen, on the monitor's thread.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "VelmCore/VelmCoreExport.h"

class QNetworkInformation;

class VELM_EXPORT VelmReachabilityMonitor : public QObject {
  Q_OBJECT

 public:
  VelmReachabilityMonitor();
  ~VelmReachabilityMonitor() override;

  bool isReachable();
  void startNotifier();
  void stopNotifier();
  bool isNotifying() const { return fTimer.isActive(); }

  // The route table read by every monitor ("/proc/net/route"); tests use a fixture file.
  static void setRouteTablePath(const QString& path);
  static QString routeTablePath();
  // Milliseconds between checks while notifying (1000).
  static void setPollInterval(int milliseconds);
  static int pollInterval();
  // Whether Qt's network-information backend may be asked (true). Monitors made
  // afterwards follow the setting.
  static void setSystemMonitorEnabled(bool enabled);
  // Whether the text of a route table holds a default route that is up on an interface
  // other than loopback.
  static bool hasDefaultRoute(const QByteArray& routeTable);

 signals:
  void reachabilityChanged();

 private:
  void check();
  bool routeTableReachable() const;

  QTimer fTimer;
  bool fLastState = false;
  QNetworkInformation* fInfo = nullptr;  // process-wide backend, not owned
};
