/*
 * Paints combo boxes and gives their geometry. drawComplexControl hands a themed copy of the
 * option to the proxy as PE_PanelButtonTool; drawComboBoxShape fills the capsule, and
 * drawComboBoxLabel draws the current icon, text and down arrow between its ends. sizeFromContents
 * measures in the widest state and adds the padding and rounded ends. subControlRect places the
 * frame, field and arrow at that preferred size, and popupWidth measures each model row as a view
 * item.
 */
#include "KestoStyleHelperComboBox.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>

#include <algorithm>

#include "KestoStyle.h"
#include "KestoStyleOptionComboBox.h"
#include "KestoStyleTheme.h"

namespace {

int LeftRadius(const KestoCornerRadii& radii) { return std::max(radii.topLeft, radii.bottomLeft); }
int RightRadius(const KestoCornerRadii& radii) { return std::max(radii.topRight, radii.bottomRight); }

}  // namespace

void KestoStyleHelperComboBox::drawComplexControl(const KestoStyleOptionComboBox* option, QPainter* painter,
                                                  const QWidget* widget) const {
  if (option == nullptr || painter == nullptr) return;
  KestoStyleOptionComboBox copy(*option);
  fTheme.adjustFontAndColor(&copy, widget, false);
  fStyle->proxy()->drawPrimitive(QStyle::PE_PanelButtonTool, &copy, painter, widget);
}

void KestoStyleHelperComboBox::drawComboBoxShape(const KestoStyleOptionComboBox* option, QPainter* painter,
                                                 const QWidget*) const {
  if (option == nullptr || painter == nullptr) return;
  if (option->backgroundStyle == KestoComboBoxBase::BackgroundStyleNone) return;
  painter->setPen(Qt::NoPen);
  painter->setBrush(fTheme.comboBoxBrush(option));
  drawRoundedRect(painter, option->rect, fTheme.comboBoxRadii(option));
}

void KestoStyleHelperComboBox::drawComboBoxLabel(const KestoStyleOptionComboBox* option, QPainter* painter,
                                                 const QWidget* widget) const {
  if (option == nullptr || painter == nullptr) return;
  KestoStyleOptionComboBox copy(*option);
  const KestoCornerRadii radii = fTheme.comboBoxRadii(&copy);
  const QMargins padding = fTheme.comboBoxPadding();
  // Same side rule as the size hint: radius 14 with padding 8 insets that side by 14, and radius 0
  // insets it by 8.
  const int left = LeftRadius(radii) >= 1 ? LeftRadius(radii) : padding.left();
  const int right = RightRadius(radii) >= 1 ? RightRadius(radii) : padding.right();
  // An editable combo box's line edit shows the text: only the arrow is drawn, in its place.
  const bool editable = copy.editable;
  const QRect rect = editable ? subControlRect(&copy, QStyle::SC_ComboBoxArrow, widget)
                              : copy.rect.adjusted(left, 0, -right, 0);
  fTheme.adjustFontAndColor(&copy, widget, false);
  painter->save();
  painter->setFont(copy.font);
  drawIconTextArrow(copy.currentIcon, KestoIconPalette::NoIconTinting, copy.iconSize, copy.currentText,
                    Qt::AlignCenter, copy.fontMetrics, Qt::DownArrow, int(fTheme.comboBoxSpacing()), editable,
                    editable, false, rect, copy.state, copy.palette, QPalette::ButtonText, KestoPalette::Accent,
                    painter);
  painter->restore();
}

QSize KestoStyleHelperComboBox::sizeFromContents(const KestoStyleOptionComboBox* option, const QSize& contentsSize,
                                                 const QWidget* widget) const {
  if (option == nullptr) return QSize();
  KestoStyleOptionComboBox copy(*option);
  fTheme.adjustFontAndColor(&copy, widget, true);
  QSize size = iconTextArrowSize(copy.currentIcon, KestoIconPalette::NoIconTinting, copy.iconSize, copy.currentText,
                                 Qt::AlignCenter, copy.fontMetrics, Qt::DownArrow, int(fTheme.comboBoxSpacing()),
                                 false, false, false, 1.0);
  // A stock combo box passes its contents: the widest item, without the arrow.
  if (contentsSize.isValid())
    size = size.expandedTo(QSize(contentsSize.width() + int(fTheme.comboBoxSpacing()) + kArrowWidth, 0));
  // Worked through: a label of 80 by 20 with contents 90 and spacing 4 becomes 110 by 20. Padding
  // of 8 at each side and 4 above and below makes 126 by 28. If the theme rounds by half that
  // height, 14, each side grows by 14 minus 8, giving 138.
  size.setHeight(std::max(size.height(), copy.fontMetrics.height()));
  const QMargins padding = fTheme.comboBoxPadding();
  size += QSize(padding.left() + padding.right(), padding.top() + padding.bottom());
  // The ends are rounded by half the height: measured at this size's own height, so the
  // hint does not follow the widget's current one.
  copy.rect = QRect(0, 0, QWIDGETSIZE_MAX, size.height());
  const KestoCornerRadii radii = fTheme.comboBoxRadii(&copy);
  if (LeftRadius(radii) > 0) size.rwidth() += LeftRadius(radii) - padding.left();
  if (RightRadius(radii) > 0) size.rwidth() += RightRadius(radii) - padding.right();
  return size;
}

QRect KestoStyleHelperComboBox::subControlRect(const KestoStyleOptionComboBox* option, QStyle::SubControl subControl,
                                               const QWidget* widget) const {
  if (option == nullptr) return QRect();
  switch (subControl) {
    case QStyle::SC_ComboBoxFrame:
    case QStyle::SC_ComboBoxEditField:
    case QStyle::SC_ComboBoxArrow: {
      // sizeFromContents gets an invalid contents size here, so the rectangle is the label's own
      // preferred size, not the widest item's, and it does not follow the option's current width.
      const QRect preferred(option->rect.topLeft(), sizeFromContents(option, QSize(), widget));
      // A non-editable box, and any frame request, gets the whole preferred rectangle.
      if (!option->editable || subControl == QStyle::SC_ComboBoxFrame) return preferred;
      const KestoCornerRadii radii = fTheme.comboBoxRadii(option);
      // The arrow column reserves the right radius plus kArrowWidth, so radius 10 gives 26. For a
      // preferred rectangle 120 wide at x 0, right() is 119, so the arrow starts at 93 and the
      // edit field runs from the left radius to 93.
      const int right = RightRadius(radii) + kArrowWidth;
      if (subControl == QStyle::SC_ComboBoxArrow)
        return QRect(QPoint(preferred.right() - right, preferred.top()), preferred.bottomRight());
      return preferred.adjusted(LeftRadius(radii), 0, -right, 0);
    }
    case QStyle::SC_ComboBoxListBoxPopup:
      // The popup keeps the combo box's position and height; only its width is measured.
      return QRect(option->rect.left(), option->rect.top(), popupWidth(widget), option->rect.height());
    default:
      return option->rect;
  }
}

int KestoStyleHelperComboBox::popupWidth(const QWidget* widget) const {
  // The widget's minimum width is the floor. Without a combo box, view or model, only that floor
  // is returned, which is 0 when there is no widget.
  int width = widget != nullptr ? widget->minimumWidth() : 0;
  const auto* combo = qobject_cast<const QComboBox*>(widget);
  if (combo == nullptr || combo->view() == nullptr || combo->model() == nullptr) return std::max(width, 0);
  const QAbstractItemView* view = combo->view();
  const QAbstractItemModel* model = combo->model();
  const QStyle* style = fStyle->proxy();
  // The scroll bar's hinted width is reserved in every row, whether or not the bar is shown.
  const int scrollBarWidth = view->verticalScrollBar() != nullptr ? view->verticalScrollBar()->sizeHint().width() : 0;
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, 0);
    QStyleOptionViewItem item;
    item.font = combo->font();
    item.features = QStyleOptionViewItem::HasCheckIndicator;
    // Any check-state value that converts to true is measured as Checked.
    item.checkState = model->data(index, Qt::CheckStateRole).toBool() ? Qt::Checked : Qt::Unchecked;
    item.rect = QRect(QPoint(0, 0), combo->size());
    item.text = combo->itemText(row);
    item.icon = combo->itemIcon(row);
    item.fontMetrics = combo->fontMetrics();
    // A row's width is the larger of the view's icon width and the decoration rectangle, plus the
    // scroll bar, plus the larger of the text's bounding width and the text rectangle. Rows with
    // check-state data also add the check indicator. The widest row wins.
    int itemWidth = std::max(view->iconSize().width(),
                             style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, view).width());
    itemWidth += scrollBarWidth;
    itemWidth += std::max(item.fontMetrics.boundingRect(item.text).width(),
                          style->subElementRect(QStyle::SE_ItemViewItemText, &item, view).width());
    if (isUserCheckable(combo, row))
      itemWidth += style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, view).width();
    width = std::max(width, itemWidth);
  }
  return width;
}

bool KestoStyleHelperComboBox::isUserCheckable(const QComboBox* combo, int row) {
  if (combo == nullptr || combo->model() == nullptr) return false;
  const QModelIndex index = combo->model()->index(row, 0);
  if (!index.isValid()) return false;
  // A row is checkable as soon as it has any check-state data, even Unchecked; an invalid index or
  // a missing model gives false.
  return combo->model()->data(index, Qt::CheckStateRole).isValid();
}
