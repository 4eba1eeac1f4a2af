#include "KestoButton.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

#include "KestoFont.h"
#include "KestoLabel.h"
#include "KestoStyleOptionButton.h"
#include "KestoStyleTheme.h"

KestoButton::KestoButton(QWidget* parent) : KestoButtonBase(parent) {}

KestoButton::~KestoButton() { delete fBadge.data(); }

void KestoButton::updateTabButtonStyles(const QList<KestoButton*>& buttons) {
  QList<KestoButton*> visible;
  for (KestoButton* button : buttons)
    if (button != nullptr && !button->isHidden()) visible.append(button);
  if (visible.size() == 1) {
    visible.front()->setButtonStyle(LeftAndRightCapTabButtonStyle);
    return;
  }
  for (qsizetype index = 0; index < visible.size(); ++index) {
    ButtonStyle style = NoCapTabButtonStyle;
    if (index == 0)
      style = LeftCapTabButtonStyle;
    else if (index == visible.size() - 1)
      style = RightCapTabButtonStyle;
    visible[index]->setButtonStyle(style);
  }
}

void KestoButton::setButtonStyle(ButtonStyle style) {
  if (style == fButtonStyle) return;
  const bool wasTextOnly = textOnlyButtonStyle();
  fButtonStyle = style;
  setFont(KestoFont::mainFont());
  setAttribute(Qt::WA_LayoutUsesWidgetRect, style == TextOnlyStyle);
  updateGeometry();
  repaint();
  emit buttonStyleChanged(style);
  if (wasTextOnly != textOnlyButtonStyle()) emit textOnlyButtonStyleChanged(textOnlyButtonStyle());
}

void KestoButton::setTextOnlyButtonStyle(bool textOnly) {
  setButtonStyle(textOnly ? TextOnlyStyle : LeftAndRightCapButtonStyle);
}

void KestoButton::setAlignment(Qt::Alignment alignment) {
  if (alignment == fAlignment) return;
  fAlignment = alignment;
  repaint();
  emit alignmentChanged(alignment);
}

void KestoButton::setBackgroundButtonRole(KestoPalette::PaletteRole role) {
  if (role == fBackgroundButtonRole) return;
  fBackgroundButtonRole = role;
  repaint();
  emit backgroundButtonRoleChanged(role);
}

void KestoButton::setNotificationBadgeEnabled(bool enabled) {
  if (enabled == notificationBadgeEnabled()) return;
  if (enabled) {
    fBadge = new KestoLabel(parentWidget());
    fBadge->setLabelStyle(KestoLabel::NotificationStyle);
    fBadgeCount = 0;
    updateNotificationBadgeVisibility();
  } else {
    KestoLabel* badge = fBadge.data();
    fBadge.clear();
    badge->setParent(nullptr);
    delete badge;
    fBadgeCount = 0;
  }
  emit notificationBadgeEnabledChanged();
}

KestoLabel* KestoButton::notificationBadge() const { return fBadge.data(); }

void KestoButton::setNotificationBadgeCount(int count) {
  if (fBadge.isNull()) return;
  if (count != fBadgeCount) {
    fBadgeCount = count;
    fBadge->setText(QString::number(count));
    emit notificationBadgeCountChanged();
  }
  updateNotificationBadgeVisibility();
}

void KestoButton::updateNotificationBadgeVisibility() {
  if (fBadge.isNull()) return;
  fBadge->setVisible(isVisible() && fBadgeCount > 0);
}

void KestoButton::initStyleOption(QStyleOptionButton* option) const {
  KestoButtonBase::initStyleOption(option);
  option->text.replace(QLatin1Char('&'), QLatin1String("&&"));
  if (option->type != QStyleOption::SO_Button || !KestoStyleOptionButton::isExtendedVersion(option->version)) return;
  auto* button = static_cast<KestoStyleOptionButton*>(option);
  button->font = font();
  button->buttonStyle = fButtonStyle;
  button->textAlignment = fAlignment;
  button->backgroundRole = fBackgroundButtonRole;
}

void KestoButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  KestoStyleOptionButton option;
  initStyleOption(&option);
  style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
  if (fBadge.isNull()) return;
  placeNotificationBadge();
  updateNotificationBadgeVisibility();
}

void KestoButton::placeNotificationBadge() {
  const QPoint corner = mapToParent(rect().topRight());
  const int width = fBadge->width();
  const int height = fBadge->height();
  fBadge->move(corner.x() - width / 2, mapToParent(QPoint(0, 0)).y() + (height / 3 - height) / 2);
}

QSize KestoButton::sizeAtHeight(int height) const {
  ensurePolished();
  KestoStyleOptionButton option;
  initStyleOption(&option);
  option.rect = height > 0 ? QRect(0, 0, QWIDGETSIZE_MAX, height) : QRect();
  return style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(), this);
}

QSize KestoButton::sizeHint() const {
  // The style rounds the ends by half the option's height; measured in the widget's current
  // rectangle, the hint would grow with every resize. Measure at the hint's own height.
  return sizeAtHeight(sizeAtHeight(0).height());
}

int KestoButton::widthForText(int height) const {
  ensurePolished();
  KestoStyleOptionButton option;
  initStyleOption(&option);
  option.rect = QRect(0, 0, QWIDGETSIZE_MAX, height);
  // The style draws the label between the rounded ends, or inside the padding where a side
  // is square.
  const KestoStyleTheme& theme = KestoStyleTheme::instance();
  const KestoCornerRadii radii = theme.buttonRadii(&option);
  const QMargins padding = theme.buttonPadding(&option);
  const int left = std::max(radii.topLeft, radii.bottomLeft);
  const int right = std::max(radii.topRight, radii.bottomRight);
  return fontMetrics().horizontalAdvance(text()) + (left > 0 ? left : padding.left()) +
         (right > 0 ? right : padding.right());
}

void KestoButton::fitMaximumWidthToText(int formMaximumWidth) {
  const int height = std::clamp(sizeHint().height(), minimumHeight(), maximumHeight());
  setMaximumWidth(std::max(formMaximumWidth, widthForText(height)));
}

void KestoButton::showEvent(QShowEvent* event) {
  KestoButtonBase::showEvent(event);
  updateNotificationBadgeVisibility();
}

void KestoButton::hideEvent(QHideEvent* event) {
  KestoButtonBase::hideEvent(event);
  updateNotificationBadgeVisibility();
}
