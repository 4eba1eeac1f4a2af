#include "KestoButtonBase.h"

#include <QEvent>
#include <QKeySequence>

#include "KestoFont.h"

KestoButtonBase::KestoButtonBase(QWidget* parent) : QPushButton(parent) {
  setFont(KestoFont::mainFont());
  setAttribute(Qt::WA_LayoutUsesWidgetRect, true);
}

void KestoButtonBase::setText(const QString& text) {
  QPushButton::setText(text);
  setShortcut(QKeySequence());
}

void KestoButtonBase::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
}
