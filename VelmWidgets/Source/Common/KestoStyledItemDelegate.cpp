/*
 * Paints view rows through the style with the framework's own item option instead of Qt's default
 * delegate painting. paint builds that option in two passes: copyStyleOption carries over what the
 * view supplied, including the framework's extra fields, and initStyleOption then fills it from
 * the model index.
 */
#include "KestoStyledItemDelegate.h"

#include <QApplication>
#include <QWidget>

#include "KestoStyleOptionPromote.h"
#include "KestoStyleOptionViewItem.h"

KestoStyledItemDelegate::KestoStyledItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

KestoStyledItemDelegate::~KestoStyledItemDelegate() = default;

void KestoStyledItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  if (painter == nullptr) return;
  KestoStyleOptionViewItem item;
  // The copy comes before initStyleOption, so the model's data overwrites the view's fields, while
  // indentation and icon tinting survive from the source.
  copyStyleOption(item, option);
  initStyleOption(&item, index);
  // Options without a widget still paint, with the application style.
  const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);
}

void KestoStyledItemDelegate::copyStyleOption(KestoStyleOptionViewItem& target,
                                              const QStyleOptionViewItem& source) const {
  KestoStyleOptionViewItem scratch;
  // The scratch option gives the promotion somewhere to write its result when it needs one. It is
  // local, so the pointer is used only within this call.
  const KestoStyleOptionViewItem* promoted = qstyleoption_cast_promote(&source, scratch);
  if (promoted == nullptr) return;
  // Assigning through the base reference copies only the Qt item fields; the two framework fields
  // follow explicitly.
  static_cast<QStyleOptionViewItem&>(target) = *promoted;
  target.indented = promoted->indented;
  target.iconTintings = promoted->iconTintings;
}

void KestoStyledItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
}
