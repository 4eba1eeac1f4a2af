#include "VelmMouseHoldInfo.h"

#include <QTimer>

#include "KestoLabel.h"

VelmMouseHoldInfo::VelmMouseHoldInfo() : fTimer(new QTimer) {
  fTimer->setSingleShot(true);
  fTimer->setObjectName(QStringLiteral("Mouse Hold Timer"));
}

VelmMouseHoldInfo::~VelmMouseHoldInfo() { delete fTimer; }

void VelmMouseHoldInfo::startTimer(KestoLabel* label) {
  if (fTimer == nullptr || label == nullptr) return;
  // Unique: a second press before the release must not emit twice.
  connect(fTimer, &QTimer::timeout, label, &KestoLabel::heldMousePressTimeoutSlot, Qt::UniqueConnection);
  fTimer->start(fHoldInterval);
}

void VelmMouseHoldInfo::stopTimer(KestoLabel* label) {
  if (fTimer == nullptr) return;
  fTimer->stop();
  if (label != nullptr) disconnect(fTimer, &QTimer::timeout, label, &KestoLabel::heldMousePressTimeoutSlot);
}
