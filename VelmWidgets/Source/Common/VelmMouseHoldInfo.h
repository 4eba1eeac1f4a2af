#pragma once
// The press-and-hold timer that all labels share: one single-shot timer, connected to the
// label being held while its press lasts. Reference-counted: one reference per label.
// GUI thread only.
#include <QObject>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"

class KestoLabel;
class QTimer;

class VelmMouseHoldInfo : public QObject, public CBaseCore {
 public:
  VelmMouseHoldInfo();
  ~VelmMouseHoldInfo() override;

  // Connects the timer to the label's hold slot and starts it with the hold interval.
  void startTimer(KestoLabel* label);
  // Stops the timer and removes its connection to the label.
  void stopTimer(KestoLabel* label);

  int holdInterval() const { return fHoldInterval; }
  void setHoldInterval(int milliseconds) { fHoldInterval = milliseconds; }
  QTimer* timer() const { return fTimer; }

 private:
  int fHoldInterval = 500;
  QTimer* fTimer = nullptr;
};
