/*
 * Wraps a monitor made on first use and passes each change signal to the stored callback along
 * with the current state.
 */
#include "VelmQtNetworkApple.h"

#include "VelmReachabilityMonitor.h"

VelmQtNetworkApple::~VelmQtNetworkApple() {
  // Stopping first halts the notifier and drops the connection before the monitor it refers to is
  // deleted.
  stopListening();
  delete fMonitor;
}

VelmReachabilityMonitor* VelmQtNetworkApple::monitor() {
  if (fMonitor == nullptr) fMonitor = new VelmReachabilityMonitor();
  return fMonitor;
}

bool VelmQtNetworkApple::isReachable() { return monitor()->isReachable(); }

int VelmQtNetworkApple::startListening() {
  VelmReachabilityMonitor* source = monitor();
  // Direct connection: the handler runs on the thread that posts the change.
  fObserver = QObject::connect(
      source, &VelmReachabilityMonitor::reachabilityChanged, source,
      [this, source]() {
        // The state is read anew when the signal fires.
        if (fCallback) fCallback(source->isReachable());
      },
      Qt::DirectConnection);
  source->startNotifier();
  return 0;
}

void VelmQtNetworkApple::stopListening() {
  if (fMonitor == nullptr) return;
  fMonitor->stopNotifier();
  if (fObserver) QObject::disconnect(fObserver);
  fObserver = QMetaObject::Connection();
}
