#pragma once
// The platform part of VelmQtNetwork: watches the reachability of the default route
// through a VelmReachabilityMonitor and hands every change to its callback, on the
// monitor's thread.
#include <QMetaObject>

#include <functional>

#include "VelmCore/VelmCoreExport.h"

class VelmReachabilityMonitor;

class VelmQtNetworkApple {
 public:
  VelmQtNetworkApple() = default;
  VelmQtNetworkApple(const VelmQtNetworkApple&) = delete;
  VelmQtNetworkApple& operator=(const VelmQtNetworkApple&) = delete;
  ~VelmQtNetworkApple();

  void setCallback(std::function<void(bool)> callback) { fCallback = std::move(callback); }
  // Makes the monitor when missing and answers its current state.
  bool isReachable();
  // Observes the monitor's change notification and starts its notifier. A second call
  // without stopListening adds a second observer; only the newest is kept for removal.
  int startListening();
  // Stops the notifier and removes the newest observer.
  void stopListening();

  VelmReachabilityMonitor* monitor();

 private:
  std::function<void(bool)> fCallback;
  QMetaObject::Connection fObserver;
  VelmReachabilityMonitor* fMonitor = nullptr;
};
