/*
 * Saves a widget's updates-enabled state (and its visibility in HideWidget mode) before changing
 * them; the destructor restores both in reverse order.
 */
#include "VelmQtUpdatesBlocker.h"

#include <QWidget>

VelmQtUpdatesBlocker::VelmQtUpdatesBlocker(QWidget* widget, BlockingMode mode) : fMode(mode), fWidget(widget) {
  // A null widget makes both constructor and destructor do nothing.
  if (fWidget == nullptr) return;
  fWasEnabled = fWidget->updatesEnabled();
  fWidget->setUpdatesEnabled(false);
  if (fMode == HideWidget) {
    fWasVisible = fWidget->isVisible();
    fWidget->hide();
  }
}

VelmQtUpdatesBlocker::~VelmQtUpdatesBlocker() {
  if (fWidget == nullptr) return;
  if (fMode == HideWidget) fWidget->setVisible(fWasVisible);
  fWidget->setUpdatesEnabled(fWasEnabled);
}
