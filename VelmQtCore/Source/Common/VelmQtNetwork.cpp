/*
 * Keeps one process-wide network object, never deleted, that creates its platform part on first
 * use and forwards reachability questions and changes through it.
 */
#include "VelmQtNetwork.h"

#include "VelmQtNetworkApple.h"

VelmQtNetwork* VelmQtNetwork::sharedInstance() {
  static VelmQtNetwork* const instance = new VelmQtNetwork();
  return instance;
}

VelmQtNetworkApple* VelmQtNetwork::platform() {
  if (fPlatform == nullptr) fPlatform = new VelmQtNetworkApple();
  return fPlatform;
}

bool VelmQtNetwork::isReachable() { return platform()->isReachable(); }

int VelmQtNetwork::startListening() {
  VelmQtNetworkApple* part = platform();
  // The callback is set before listening starts, and the current state is emitted once afterwards
  // so listeners get a first value.
  part->setCallback([this](bool state) { doEmit(state); });
  const int result = part->startListening();
  emit reachabilityChanged(isReachable());
  return result;
}

void VelmQtNetwork::stopListening() {
  if (fPlatform != nullptr) fPlatform->stopListening();
}

void VelmQtNetwork::doEmit(bool inState) { emit reachabilityChanged(inState); }
