#include "KestoComboBoxStyleItemDelegate.h"

#include <QApplication>
#include <QFrame>
#include <QStyleOption>
#include <QWidget>

KestoComboBoxStyleItemDelegate::KestoComboBoxStyleItemDelegate(QObject* parent) : KestoStyledItemDelegate(parent) {}

KestoComboBoxStyleItemDelegate::~KestoComboBoxStyleItemDelegate() = default;

bool KestoComboBoxStyleItemDelegate::isSeparator(const QModelIndex& index) {
  return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

void KestoComboBoxStyleItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  if (painter == nullptr) return;
  if (!isSeparator(index)) {
    KestoStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionFrame frame;
  frame.state = option.state;
  frame.direction = option.direction;
  frame.rect = option.rect;
  frame.fontMetrics = option.fontMetrics;
  frame.palette = option.palette;
  frame.styleObject = option.styleObject;
  frame.frameShape = QFrame::HLine;
  const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ShapedFrame, &frame, painter, option.widget);
}

QSize KestoComboBoxStyleItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (isSeparator(index)) size.setHeight(kSeparatorHeight);
  return size;
}
