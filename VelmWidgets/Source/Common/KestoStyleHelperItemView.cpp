/*
 * Paints and measures item-view items from a theme and the owning style. layout places the parts
 * of an item left to right: padding, decoration, check indicator, then text up to the right
 * padding. subElementRect reads those rectangles from layout. drawControl asks the style's proxy
 * for each rectangle, so a proxy that overrides subElementRect moves the painting with it.
 * sizeFromContents measures the same parts on a font-adjusted copy of the option. drawItem and
 * drawItemRow share one background fill, and drawControl starts by drawing PE_PanelItemViewItem
 * through the proxy.
 */
#include "KestoStyleHelperItemView.h"

#include <QListView>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

#include "KestoStyle.h"
#include "KestoStyleOptionViewItem.h"
#include "KestoStyleTheme.h"

namespace {

// An item counts as decorated only when it has the feature flag and a non-null icon. An item
// flagged with an empty icon gets no icon rectangle and no icon width, and its text starts at the
// indent.
bool HasDecoration(const QStyleOptionViewItem* option) {
  return (option->features & QStyleOptionViewItem::HasDecoration) && !option->icon.isNull();
}

bool HasCheckIndicator(const QStyleOptionViewItem* option) {
  return option->features & QStyleOptionViewItem::HasCheckIndicator;
}

// Maps the item's check state to the state bit that the indicator primitive reads; any value other
// than checked or partially checked becomes State_Off.
QStyle::State CheckStateBit(Qt::CheckState checkState) {
  switch (checkState) {
    case Qt::Checked: return QStyle::State_On;
    case Qt::PartiallyChecked: return QStyle::State_NoChange;
    case Qt::Unchecked:
    default: return QStyle::State_Off;
  }
}

}  // namespace

// ---- Layout ----------------------------------------------------------------------------------

KestoStyleHelperItemView::Layout KestoStyleHelperItemView::layout(const KestoStyleOptionViewItem* option,
                                                                  const QWidget* widget) const {
  // x is the running left edge, advanced past each part that is present. Example: rect left 0,
  // left padding 4, a 16x16 decoration, spacing 6 and a 16-pixel indicator give a decoration at x
  // 4..25, an indicator at 31..46 and text starting at 52.
  Layout out;
  const QRect& rect = option->rect;
  const QMargins padding = fTheme.viewItemPadding();
  const int spacing = fTheme.viewItemSpacing();
  int x = rect.left() + padding.left();

  const bool decorated = HasDecoration(option);
  if (decorated) {
    const QSize size = option->decorationSize;
    const int top = rect.top() + (rect.height() - size.height()) / 2;
    // The decoration is the decoration width plus 6 pixels wide (x to x+width+5 inclusive) and
    // vertically centred; x moves to its right edge.
    out.decoration = QRect(QPoint(x, top), QPoint(x + size.width() + 5, top + size.height() - 1));
    x = out.decoration.right();
  }
  const bool checkable = HasCheckIndicator(option);
  if (checkable) {
    const QStyle* style = fStyle->proxy();
    const int width = style->pixelMetric(QStyle::PM_IndicatorWidth, option, widget);
    const int height = style->pixelMetric(QStyle::PM_IndicatorHeight, option, widget);
    // Spacing separates the indicator from a decoration only; without a decoration it sits right
    // after the left padding.
    const int left = decorated ? x + spacing : x;
    out.checkIndicator = QRect(left, rect.top() + (rect.height() - height) / 2, width, height);
    x = out.checkIndicator.right();
  }
  // Text after a decoration or indicator is separated by the spacing; bare text is moved in by the
  // theme's indent for this option instead.
  const int gap = (decorated || checkable) ? spacing : fTheme.viewItemIndent(option);
  out.text = QRect(QPoint(x + gap, rect.top()), QPoint(rect.right() - padding.right(), rect.bottom()));
  return out;
}

QRect KestoStyleHelperItemView::subElementRect(QStyle::SubElement element, const KestoStyleOptionViewItem* option,
                                               const QWidget* widget) const {
  // Without an option every element is an invalid rectangle.
  if (option == nullptr) return QRect();
  const Layout parts = layout(option, widget);
  switch (element) {
    case QStyle::SE_ItemViewItemCheckIndicator: return parts.checkIndicator;
    case QStyle::SE_ItemViewItemDecoration: return parts.decoration;
    case QStyle::SE_ItemViewItemText: return parts.text;
    default: return QRect();
  }
}

QSize KestoStyleHelperItemView::sizeFromContents(const KestoStyleOptionViewItem* option, const QSize&,
                                                 const QWidget* widget) const {
  if (option == nullptr) return QSize();
  // Measures a copy, so the theme's font and colour adjustment never changes the caller's option;
  // the font is set before fontMetrics measures the text.
  KestoStyleOptionViewItem copy(*option);
  fTheme.adjustFontAndColor(&copy, widget, true);
  const int spacing = fTheme.viewItemSpacing();
  const QSize decoration = copy.decorationSize;
  int width = 0;
  int height = 0;
  // Each present part adds its width through combinedElementSize with the spacing, while the
  // height is the tallest part; the decoration counts 6 pixels wider than its size and text 4
  // pixels wider.
  if (HasDecoration(&copy)) {
    width = combinedElementSize(width, decoration.width() + 6, spacing);
    height = std::max(height, decoration.height());
  }
  if (HasCheckIndicator(&copy)) {
    const QStyle* style = fStyle->proxy();
    width = combinedElementSize(width, style->pixelMetric(QStyle::PM_IndicatorWidth, &copy, widget), spacing);
    height = std::max(height, style->pixelMetric(QStyle::PM_IndicatorHeight, &copy, widget));
  }
  if (!copy.text.isEmpty()) {
    const QSize text = copy.fontMetrics.size(0, copy.text);
    width = combinedElementSize(width, text.width() + 4, spacing);
    height = std::max(height, text.height());
  }
  const QMargins padding = fTheme.viewItemPadding();
  width += padding.left() + padding.right();
  height += padding.top() + padding.bottom();
  // A width or height still zero or less after padding falls back to the decoration width plus 6
  // and the decoration height.
  if (width <= 0) width = decoration.width() + 6;
  if (height <= 0) height = decoration.height();
  return QSize(width, height);
}

// ---- Backgrounds and indicators --------------------------------------------------------------

void KestoStyleHelperItemView::drawBackground(const KestoStyleOptionViewItem* option, QPainter* painter) const {
  if (option == nullptr || painter == nullptr) return;
  // An explicit background brush wins over the selection colour, so a selected item with its own
  // brush shows that brush.
  if (option->backgroundBrush.style() != Qt::NoBrush) {
    painter->fillRect(option->rect, option->backgroundBrush);
  } else if (option->state & QStyle::State_Selected) {
    painter->fillRect(option->rect, fTheme.viewItemBrush(option));
  }
}

void KestoStyleHelperItemView::drawItem(const KestoStyleOptionViewItem* option, QPainter* painter,
                                        const QWidget*) const {
  drawBackground(option, painter);
}

void KestoStyleHelperItemView::drawItemRow(const KestoStyleOptionViewItem* option, QPainter* painter,
                                           const QWidget*) const {
  drawBackground(option, painter);
}

void KestoStyleHelperItemView::drawItemDrop(const QStyleOption* option, QPainter* painter, const QWidget*) const {
  if (option == nullptr || painter == nullptr) return;
  // save and restore keep the pen set by drawBottomLine from reaching later painting.
  painter->save();
  drawBottomLine(painter, option->rect, fTheme.viewItemDropLineColor(), fTheme.viewItemDropLineWidth());
  painter->restore();
}

void KestoStyleHelperItemView::drawIndicatorBranch(const KestoStyleOptionViewItem* option, QPainter* painter,
                                                   const QWidget* widget) const {
  if (option == nullptr || painter == nullptr) return;
  // Items without children get no arrow, open or closed.
  if (!(option->state & QStyle::State_Children)) return;
  const QStyle::PrimitiveElement arrow =
      (option->state & QStyle::State_Open) ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight;
  // Drawn through the proxy, so whatever draws the style's arrows also draws the branch.
  fStyle->proxy()->drawPrimitive(arrow, option, painter, widget);
}

// ---- The item --------------------------------------------------------------------------------

void KestoStyleHelperItemView::drawControl(const KestoStyleOptionViewItem* option, QPainter* painter,
                                           const QWidget* widget) const {
  if (option == nullptr || painter == nullptr) return;
  const QStyle* style = fStyle->proxy();
  KestoStyleOptionViewItem copy(*option);
  // The copy carries the adjusted font and colours used by every step below; the caller's option
  // stays unchanged.
  fTheme.adjustFontAndColor(&copy, widget, false);
  const bool enabled = copy.state & QStyle::State_Enabled;
  const bool selected = copy.state & QStyle::State_Selected;

  painter->save();
  painter->setFont(copy.font);
  // IntersectClip keeps any clip already on the painter and stops the parts from painting outside
  // the item.
  painter->setClipRect(copy.rect, Qt::IntersectClip);

  // The panel goes first so the indicator, icon and text paint over it; through the proxy it
  // reaches drawItem.
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &copy, painter, widget);

  if (HasCheckIndicator(&copy)) {
    const QRect checkRect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &copy, widget);
    if (qobject_cast<const QListView*>(widget) != nullptr) {
      // Lists show a tick for a checked item only.
      if (copy.checkState == Qt::Checked) {
        painter->save();
        drawCheckMark(painter, checkRect, fTheme.checkMarkColor(copy.state));
        painter->restore();
      }
    } else {
      KestoStyleOptionViewItem check(copy);
      check.rect = checkRect;
      // Focus is cleared so the indicator draws no focus of its own, and the check state becomes
      // On, NoChange or Off on the indicator's option.
      check.state &= ~QStyle::State_HasFocus;
      check.state |= CheckStateBit(copy.checkState);
      style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    }
  }

  if (HasDecoration(&copy)) {
    const QRect iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &copy, widget);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Disabled takes precedence over selected; State_Open picks the icon's On image, as for an
    // expanded tree node.
    const QIcon::Mode mode = !enabled ? QIcon::Disabled : (selected ? QIcon::Selected : QIcon::Normal);
    const QIcon::State iconState = (copy.state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
    // Without a paint device the pixmap is made at ratio 1.
    const double ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    const QColor textColor = copy.palette.color((enabled || selected) ? QPalette::Active : QPalette::Disabled,
                                                QPalette::Text);
    const QPixmap pixmap = fTheme.tintedPixmap(copy.icon, iconRect.size(), ratio, mode, iconState, copy.iconTintings,
                                               textColor, fTheme.accentColor(QPalette::Active));
    style->drawItemPixmap(painter, iconRect, int(copy.decorationAlignment), pixmap);
  }

  if (!copy.text.isEmpty()) {
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &copy, widget);
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    // Enabled text uses Active colours when selected and Inactive otherwise; disabled selected
    // text keeps HighlightedText in the window's active group; other disabled text uses the
    // Disabled group.
    if (enabled) {
      group = selected ? QPalette::Active : QPalette::Inactive;
      role = selected ? QPalette::HighlightedText : QPalette::Text;
    } else if (selected) {
      group = (copy.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
      role = QPalette::HighlightedText;
    } else {
      group = QPalette::Disabled;
      role = QPalette::Text;
    }
    // While editing, a one-pixel outline in the group's Text colour is drawn just inside the text
    // rectangle.
    if (copy.state & QStyle::State_Editing) {
      painter->setPen(copy.palette.color(group, QPalette::Text));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(textRect.adjusted(0, 0, -1, -1));
    } else {
      painter->setPen(copy.palette.color(group, role));
    }
    // Elision allows 5 pixels more than the text rectangle's width.
    const QString elided = copy.fontMetrics.elidedText(copy.text, copy.textElideMode, textRect.width() + 5);
    style->drawItemText(painter, textRect, int(copy.displayAlignment), copy.palette, enabled, elided, QPalette::Text);
  }

  // Undoes the font, clip, pen, brush and render hint set above.
  painter->restore();
}
