/*
 * Runs a nested event loop that quits on the watched signal or on the single-shot timer. Both are
 * wired to the loop only while exec runs.
 */
#include "VelmQtEventLoopWait.h"

// Here mTimer points at the object's own timer; the other constructor points it at the caller's.
VelmQtEventLoopWait::VelmQtEventLoopWait(int timeoutMs, const QObject* sender, const char* signal)
    : mTimer(&mInternalTimer),
      mTimeout(timeoutMs),
      mSender(sender),
      mSignal(QString::fromLocal8Bit(signal != nullptr ? signal : "")) {
  mTimer->setObjectName(QStringLiteral("mTimeoutTimer"));
  mInternalTimer.setObjectName(QStringLiteral("mInternalTimeoutTimer"));
}

VelmQtEventLoopWait::VelmQtEventLoopWait(QTimer& timer, int timeoutMs, const QObject* sender, const char* signal)
    : mTimer(&timer),
      mTimeout(timeoutMs),
      mSender(sender),
      mSignal(QString::fromLocal8Bit(signal != nullptr ? signal : "")) {
  mTimer->setObjectName(QStringLiteral("mTimeoutTimer"));
  mInternalTimer.setObjectName(QStringLiteral("mInternalTimeoutTimer"));
}

VelmQtEventLoopWait::~VelmQtEventLoopWait() = default;

void VelmQtEventLoopWait::exec(int flags) {
  // The timer starts before the connections are made, so a zero time-out quits the loop on its
  // first pass.
  mTimer->setSingleShot(true);
  mTimer->start(mTimeout);

  QMetaObject::Connection signalConnection;
  if (mSender != nullptr && !mSignal.isEmpty()) {
    const QByteArray signature = mSignal.toLocal8Bit();
    signalConnection = QObject::connect(mSender, signature.constData(), &mLoop, SLOT(quit()));
  }
  const QMetaObject::Connection timerConnection =
      QObject::connect(mTimer, &QTimer::timeout, &mLoop, &QEventLoop::quit);

  mLoop.exec(QEventLoop::ProcessEventsFlags(flags));

  // The connections are removed and the timer stopped, so a late signal or timer tick does not
  // quit mLoop during a later exec.
  if (signalConnection) QObject::disconnect(signalConnection);
  QObject::disconnect(timerConnection);
  if (mTimer->isActive()) mTimer->stop();
}
