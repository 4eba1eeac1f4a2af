/*
 * Paints tool buttons and sizes them. drawComplexControl draws only when SC_ToolButton is
 * requested. It passes a theme-adjusted copy of the option through the style's proxy, first as the
 * panel and then as the label. The panel step fills the background for every style except
 * BackgroundStyleToolButton, and highlights a checked icon. The label step insets the rectangle by
 * radii or padding and draws icon, text and arrow, or a small rounded square when none is drawn.
 * sizeFromContents measures with the same insets and the grown icon size.
 */
#include "KestoStyleHelperToolButton.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "KestoStyle.h"
#include "KestoStyleOptionToolButton.h"
#include "KestoStyleTheme.h"

namespace {

// A growing icon is scaled to 125% while hovered.
constexpr double kHoverIconScale = 1.25;
constexpr double kEmptyButtonRadius = 3.0;

// Each side is rounded to the nearest integer: 16 becomes 20, and 18 (22.5) becomes 23.
QSize Grown(const QSize& size) {
  return QSize(int(std::lround(size.width() * kHoverIconScale)), int(std::lround(size.height() * kHoverIconScale)));
}

int LeftRadius(const KestoCornerRadii& radii) { return std::max(radii.topLeft, radii.bottomLeft); }
int RightRadius(const KestoCornerRadii& radii) { return std::max(radii.topRight, radii.bottomRight); }

}  // namespace

void KestoStyleHelperToolButton::drawComplexControl(const KestoStyleOptionToolButton* option, QPainter* painter,
                                                    const QWidget* widget) const {
  // Without SC_ToolButton, neither the panel nor the label is drawn.
  if (!(option->subControls & QStyle::SC_ToolButton)) return;
  KestoStyleOptionToolButton copy(*option);
  fTheme.adjustFontAndColor(&copy, widget, false);
  fStyle->proxy()->drawPrimitive(QStyle::PE_PanelButtonTool, &copy, painter, widget);
  fStyle->proxy()->drawControl(QStyle::CE_ToolButtonLabel, &copy, painter, widget);
}

void KestoStyleHelperToolButton::drawToolButtonShape(const KestoStyleOptionToolButton* option, QPainter* painter,
                                                     const QWidget*) const {
  // BackgroundStyleToolButton gets no fill here; the other styles fill only when the theme returns
  // an actual brush.
  if (option->backgroundStyle != KestoToolButton::BackgroundStyleToolButton) {
    const QBrush brush = fTheme.toolButtonBackgroundBrush(option);
    if (brush.style() != Qt::NoBrush) {
      painter->save();
      painter->setPen(Qt::NoPen);
      painter->setBrush(brush);
      drawRoundedRect(painter, option->rect, fTheme.toolButtonRadii(option));
      painter->restore();
    }
  }
  // The highlight is drawn only for a checked IconStyle button that has an icon.
  if (!option->icon.isNull() && option->buttonStyle == KestoToolButton::IconStyle &&
      (option->state & QStyle::State_On)) {
    const double radius = fTheme.toolButtonIconBackgroundRadius();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(fTheme.toolButtonIconBackgroundBrush(option));
    painter->setPen(Qt::NoPen);
    painter->drawRoundedRect(QRectF(option->rect), radius, radius);
    painter->restore();
  }
}

void KestoStyleHelperToolButton::drawToolButtonLabel(const KestoStyleOptionToolButton* option, QPainter* painter,
                                                     const QWidget*) const {
  const bool iconOnly = option->toolButtonStyle == Qt::ToolButtonIconOnly;
  const KestoCornerRadii radii = fTheme.toolButtonRadii(option);
  const QMargins padding = fTheme.toolButtonPadding(option);
  // Icon-only buttons always inset by the padding and ignore the radii, just as sizeFromContents
  // skips the radius widening for them.
  const int left = (LeftRadius(radii) > 0 && !iconOnly) ? LeftRadius(radii) : padding.left();
  const int right = (RightRadius(radii) > 0 && !iconOnly) ? RightRadius(radii) : padding.right();
  const QRect rect = option->rect.adjusted(left, 0, -right, 0);
  const bool hovered = option->state & QStyle::State_MouseOver;
  // The icon grows only while hovered, but the size hint always reserves room for the grown size.
  const QSize iconSize = (option->growIconOnHover && hovered) ? Grown(option->iconSize) : option->iconSize;

  painter->save();
  painter->setFont(option->font);
  const bool drew = drawIconTextArrow(
      option->icon, option->iconTintings, iconSize, option->text, Qt::AlignCenter, option->fontMetrics,
      option->arrowType, int(fTheme.toolButtonSpacing(option)), iconOnly,
      option->toolButtonStyle == Qt::ToolButtonTextOnly, option->toolButtonStyle == Qt::ToolButtonTextUnderIcon, rect,
      option->state, option->palette, QPalette::ButtonText, option->tintRole, painter);
  // When drawIconTextArrow reports that nothing was drawn, a placeholder square is painted in the
  // label rectangle instead.
  if (!drew) {
    // Nothing to show: a rounded square, outlined, or filled when checked.
    const QBrush brush = fTheme.toolButtonIconBackgroundBrush(option);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (option->state & QStyle::State_On) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(brush);
      painter->drawRoundedRect(QRectF(rect), kEmptyButtonRadius, kEmptyButtonRadius);
    } else {
      painter->setBrush(Qt::NoBrush);
      painter->setPen(QPen(brush.color(), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
      // The half-pixel inset centres the antialiased 1-pixel outline on whole pixels inside the
      // rectangle.
      painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kEmptyButtonRadius, kEmptyButtonRadius);
    }
    painter->restore();
  }
  painter->restore();
}

QRect KestoStyleHelperToolButton::subControlRect(const KestoStyleOptionToolButton* option, QStyle::SubControl,
                                                 const QWidget*) const {
  return option->rect;
}

QSize KestoStyleHelperToolButton::sizeFromContents(const KestoStyleOptionToolButton* option, const QSize&,
                                                   const QWidget* widget) const {
  KestoStyleOptionToolButton copy(*option);
  fTheme.adjustFontAndColor(&copy, widget, true);
  const bool iconOnly = copy.toolButtonStyle == Qt::ToolButtonIconOnly;
  // The grown size is used whether or not the button is hovered, so the hint already covers the
  // hover state; a 16×16 icon reserves 20×20.
  const QSize iconSize = copy.growIconOnHover ? Grown(copy.iconSize) : copy.iconSize;
  QSize size = iconTextArrowSize(copy.icon, copy.iconTintings, iconSize, copy.text, Qt::AlignCenter, copy.fontMetrics,
                                 copy.arrowType, int(fTheme.toolButtonSpacing(&copy)), iconOnly,
                                 copy.toolButtonStyle == Qt::ToolButtonTextOnly,
                                 copy.toolButtonStyle == Qt::ToolButtonTextUnderIcon, 1.0);
  // An empty measurement falls back to the un-grown icon size, before padding is added.
  if (size.width() <= 0) size.setWidth(copy.iconSize.width());
  if (size.height() <= 0) size.setHeight(copy.iconSize.height());
  const QMargins padding = fTheme.toolButtonPadding(&copy);
  size.rwidth() += padding.left() + padding.right();
  size.rheight() += padding.top() + padding.bottom();
  // Only buttons that are not icon-only have a rounded side's padding replaced by its radius.
  if (!iconOnly) {
    const KestoCornerRadii radii = fTheme.toolButtonRadii(&copy);
    if (LeftRadius(radii) > 0) size.rwidth() += LeftRadius(radii) - padding.left();
    if (RightRadius(radii) > 0) size.rwidth() += RightRadius(radii) - padding.right();
  }
  // A 18×24 result becomes 24×24, so the button is never narrower than it is tall.
  size.setWidth(std::max(size.width(), size.height()));
  return size;
}
