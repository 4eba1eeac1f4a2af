#pragma once
// Item delegate that paints through the style with the framework's item option, so that
// views draw their rows with the style's item-view painter (tinted icons, indentation).
#include <QStyledItemDelegate>

#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionViewItem;

class KestoStyledItemDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit KestoStyledItemDelegate(QObject* parent = nullptr);
  ~KestoStyledItemDelegate() override;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The item part of `source`, with its indentation and icon tinting when it is the
  // framework's own option (a plain Qt option gives no tinting and no indentation).
  void copyStyleOption(KestoStyleOptionViewItem& target, const QStyleOptionViewItem& source) const;
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
