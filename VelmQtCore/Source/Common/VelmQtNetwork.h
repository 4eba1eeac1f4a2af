#pragma once
// Whether the internet can be reached, on request and, once listening, as a signal
// whenever that changes. The process-wide object is made by sharedInstance on first use
// (on the GUI thread, before other threads use it) and lives for the process.
#include <QObject>

#include "VelmCore/VelmCoreExport.h"

class VelmQtNetworkApple;

class VELM_EXPORT VelmQtNetwork : public QObject {
  Q_OBJECT

 public:
  static VelmQtNetwork* sharedInstance();

  bool isReachable();
  // Emits reachabilityChanged with the current state at once, then on every change.
  int startListening();
  void stopListening();
  void doEmit(bool inState);

 signals:
  void reachabilityChanged(bool inState);

 private:
  VelmQtNetwork() = default;
  VelmQtNetworkApple* platform();

  VelmQtNetworkApple* fPlatform = nullptr;
};
