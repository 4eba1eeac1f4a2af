/*
 * Paints tab-bar tabs and sizes them. drawControl goes through the style's proxy for both steps:
 * the tab shape first, then the label after the theme has set the painter's font and colour. This
 * lets a proxy style replace either step. drawTabShape fills the rectangle with rounded corners.
 * drawTabLabel insets the rectangle by each side's larger corner radius, or by the padding on a
 * square side, and sizeFromContents adds those same insets to the measured label.
 */
#include "KestoStyleHelperTab.h"

#include <QPainter>

#include <algorithm>

#include "KestoStyle.h"
#include "KestoStyleOptionTab.h"
#include "KestoStyleTheme.h"

namespace {

// Each side uses its larger corner, so the content clears the rounder one.
int LeftRadius(const KestoCornerRadii& radii) { return std::max(radii.topLeft, radii.bottomLeft); }
int RightRadius(const KestoCornerRadii& radii) { return std::max(radii.topRight, radii.bottomRight); }

}  // namespace

void KestoStyleHelperTab::drawControl(const KestoStyleOptionTab* option, QPainter* painter,
                                      const QWidget* widget) const {
  // The proxy calls receive a copy, so whatever the theme changes in it stays out of the caller's
  // option.
  KestoStyleOptionTab copy(*option);
  fStyle->proxy()->drawControl(QStyle::CE_TabBarTabShape, &copy, painter, widget);
  // save and restore limit the label's font and colour to the label step, after the shape has
  // already been drawn.
  painter->save();
  fTheme.adjustFontAndColor(&copy, painter, widget, false);
  fStyle->proxy()->drawControl(QStyle::CE_TabBarTabLabel, &copy, painter, widget);
  painter->restore();
}

void KestoStyleHelperTab::drawTabShape(const KestoStyleOptionTab* option, QPainter* painter, const QWidget*) const {
  painter->save();
  painter->setBrush(fTheme.tabBarBackgroundBrush(option));
  drawRoundedRect(painter, option->rect, fTheme.tabBarRadii());
  painter->restore();
}

void KestoStyleHelperTab::drawTabLabel(const KestoStyleOptionTab* option, QPainter* painter, const QWidget*) const {
  const KestoCornerRadii radii = fTheme.tabBarRadii();
  const QMargins padding = fTheme.tabBarPadding();
  // A side with a zero radius falls back to its padding.
  const int left = LeftRadius(radii) > 0 ? LeftRadius(radii) : padding.left();
  const int right = RightRadius(radii) > 0 ? RightRadius(radii) : padding.right();
  painter->save();
  drawIconTextArrow(option->icon, KestoIconPalette::NoIconTinting, option->iconSize, option->text, Qt::AlignCenter,
                    option->fontMetrics, Qt::NoArrow, int(fTheme.tabBarSpacing()), false, false, false,
                    option->rect.adjusted(left, 0, -right, 0), option->state, option->palette, QPalette::ButtonText,
                    KestoPalette::Accent, painter);
  painter->restore();
}

QRect KestoStyleHelperTab::subElementRect(QStyle::SubElement, const KestoStyleOptionTab* option,
                                          const QWidget*) const {
  return option->rect;
}

QSize KestoStyleHelperTab::sizeFromContents(const KestoStyleOptionTab* option, const QSize&,
                                            const QWidget* widget) const {
  KestoStyleOptionTab copy(*option);
  // The copy is only measured, so no painter is passed.
  fTheme.adjustFontAndColor(&copy, nullptr, widget, true);
  QSize size = iconTextArrowSize(copy.icon, KestoIconPalette::NoIconTinting, copy.iconSize, copy.text, Qt::AlignCenter,
                                 copy.fontMetrics, Qt::NoArrow, int(fTheme.tabBarSpacing()), false, false, false, 1.0);
  const QMargins padding = fTheme.tabBarPadding();
  // A 50×16 label with padding 4 on every side becomes 58×24; left and right radii of 5 then add 1
  // each, giving 60×24, which matches drawTabLabel's inset of 5.
  size.rwidth() += padding.left() + padding.right();
  size.rheight() += padding.top() + padding.bottom();
  const KestoCornerRadii radii = fTheme.tabBarRadii();
  if (LeftRadius(radii) > 0) size.rwidth() += LeftRadius(radii) - padding.left();
  if (RightRadius(radii) > 0) size.rwidth() += RightRadius(radii) - padding.right();
  return size;
}
