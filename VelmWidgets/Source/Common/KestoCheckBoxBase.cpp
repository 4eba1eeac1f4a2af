#include "KestoCheckBoxBase.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "VelmQtSignalBlocker.h"

KestoCheckBoxBase::KestoCheckBoxBase(QWidget* parent) : QCheckBox(parent) {
  setAttribute(Qt::WA_LayoutUsesWidgetRect, true);
}

void KestoCheckBoxBase::setCheckStateAndBlockSignals(Qt::CheckState state) {
  const VelmQtSignalBlocker blocker(this);
  setCheckState(state);
}

void KestoCheckBoxBase::setElideTextEnabled(bool enabled) {
  if (enabled == fElideTextEnabled) return;
  fElideTextEnabled = enabled;
  update();
  emit elideTextEnabledChanged(enabled);
}

QSize KestoCheckBoxBase::minimumSizeHint() const {
  QSize hint = QCheckBox::minimumSizeHint();
  const int fontHeight = fontMetrics().height();
  hint.setHeight(qMax(hint.height(), fontHeight + (fontHeight + 1) / 2));
  return hint;
}

void KestoCheckBoxBase::changeEvent(QEvent* event) {
  QCheckBox::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
}

void KestoCheckBoxBase::paintEvent(QPaintEvent* event) {
  if (!fElideTextEnabled) {
    QCheckBox::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  QStyleOptionButton option;
  initStyleOption(&option);
  const int width = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).width();
  const QString elided = option.fontMetrics.elidedText(option.text, Qt::ElideRight, width);
  if (elided != option.text) option.text = elided;
  style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
}
