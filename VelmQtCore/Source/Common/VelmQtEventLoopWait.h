#pragma once
// Waits on a local event loop until an object emits a signal or a time-out elapses,
// whichever comes first. The signal is named in Qt's string-connection form
// (SIGNAL(finished())). A signal emitted before exec starts is missed.
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT VelmQtEventLoopWait : public QObject {
  Q_OBJECT

 public:
  VelmQtEventLoopWait(int timeoutMs, const QObject* sender, const char* signal);
  // Uses the caller's timer, which becomes single-shot with the time-out as its interval.
  VelmQtEventLoopWait(QTimer& timer, int timeoutMs, const QObject* sender, const char* signal);
  ~VelmQtEventLoopWait() override;

  // flags: QEventLoop::ProcessEventsFlags for the loop.
  void exec(int flags);

 private:
  QTimer mInternalTimer;
  QTimer* mTimer;
  int mTimeout;
  const QObject* mSender;
  QString mSignal;
  QEventLoop mLoop;
};
