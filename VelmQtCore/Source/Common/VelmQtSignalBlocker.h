#pragma once
// Blocks an object's signals for the guard's lifetime and then restores the earlier state.
#include "VelmCore/VelmCoreExport.h"

class QObject;

class VELM_EXPORT VelmQtSignalBlocker {
 public:
  explicit VelmQtSignalBlocker(QObject* object);
  VelmQtSignalBlocker(const VelmQtSignalBlocker&) = delete;
  VelmQtSignalBlocker& operator=(const VelmQtSignalBlocker&) = delete;
  virtual ~VelmQtSignalBlocker();

 private:
  QObject* fObject;
  bool fWasBlocked;
};
