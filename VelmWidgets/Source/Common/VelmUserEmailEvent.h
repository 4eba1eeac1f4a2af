#pragma once
// Carries a user's identifier and e-mail address to the application object.
#include <QEvent>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT VelmUserEmailEvent : public QEvent {
 public:
  // Registered with Qt when the library loads; 0 before that, constant afterwards.
  static int kEventType;

  VelmUserEmailEvent(const QString& userId, const QString& userEmail);
  // The same with an explicit event type, for derived events.
  VelmUserEmailEvent(QEvent::Type type, const QString& userId, const QString& userEmail);
  ~VelmUserEmailEvent() override;

  const QString& userId() const { return fUserId; }
  const QString& userEmail() const { return fUserEmail; }

 private:
  QString fUserId;
  QString fUserEmail;
};
