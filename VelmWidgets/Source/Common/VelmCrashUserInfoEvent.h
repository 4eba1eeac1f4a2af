#pragma once
// Carries the crash-report identity the user entered: identifier, name and e-mail address.
// Note the argument order (identifier, name, e-mail): the name goes second.
#include <QString>

#include "VelmCore/VelmCoreExport.h"
#include "VelmUserEmailEvent.h"

class VELM_EXPORT VelmCrashUserInfoEvent : public VelmUserEmailEvent {
 public:
  // Registered with Qt when the library loads; 0 before that, constant afterwards.
  static int kEventType;

  VelmCrashUserInfoEvent(const QString& userId, const QString& userName, const QString& userEmail);
  ~VelmCrashUserInfoEvent() override;

  const QString& userName() const { return fUserName; }

 private:
  QString fUserName;
};
