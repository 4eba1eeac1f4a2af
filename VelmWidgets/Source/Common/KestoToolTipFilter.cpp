#include "KestoToolTipFilter.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHelpEvent>

#include "KestoToolButton.h"
#include "KestoToolTip.h"

namespace {

constexpr int kCheckMilliseconds = 1000;

}  // namespace

KestoToolTipFilter* KestoToolTipFilter::sharedInstance() {
  static KestoToolTipFilter filter;
  return &filter;
}

KestoToolTipFilter::KestoToolTipFilter() : fTimer(this) {
  fTimer.setInterval(kCheckMilliseconds);
  connect(&fTimer, &QTimer::timeout, this, &KestoToolTipFilter::onToolTipTimeout);
  // The panel goes with the event loop, while widgets can still be deleted.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    connect(app, &QCoreApplication::aboutToQuit, this, [this]() {
      fTimer.stop();
      delete fToolTip.data();
      fToolButton.clear();
    });
  }
}

KestoToolTipFilter::~KestoToolTipFilter() {
  // Widgets go only while the application object still exists.
  if (QCoreApplication::instance() != nullptr) delete fToolTip.data();
}

KestoToolTip* KestoToolTipFilter::toolTip() const { return fToolTip.data(); }

KestoToolButton* KestoToolTipFilter::toolButton() const { return fToolButton.data(); }

bool KestoToolTipFilter::eventFilter(QObject* object, QEvent* event) {
  if (event->type() != QEvent::ToolTip) return false;
  auto* button = qobject_cast<KestoToolButton*>(object);
  if (button == nullptr || button->toolTipImage().isEmpty()) return false;
  if (button == fToolButton && !fToolTip.isNull()) return true;

  fToolButtonRect = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
  dismiss();
  fToolTip = new KestoToolTip(nullptr);
  fToolTip->showAndPosition(button->toolTipImage(), button->toolTip(), button->toolTipDetailed(),
                            button->toolTipUrl(), static_cast<QHelpEvent*>(event)->globalPos(), button);
  fTimer.start();
  fToolButton = button;
  return true;
}

void KestoToolTipFilter::onToolTipTimeout() {
  if (!fToolTip.isNull()) {
    const QPoint cursor = QCursor::pos();
    if (fToolTip->frameGeometry().contains(cursor) || fToolButtonRect.contains(cursor)) return;
  }
  dismiss();
}

void KestoToolTipFilter::dismiss() {
  fTimer.stop();
  if (!fToolTip.isNull()) {
    fToolTip->hide();
    fToolTip->deleteLater();
  }
  fToolTip.clear();
  fToolButton.clear();
}
