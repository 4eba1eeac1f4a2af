#pragma once
// Item delegate of combo-box popups: items paint through the style like the framework's
// other views, and the separators that QComboBox::insertSeparator marks are drawn as
// horizontal frame lines in low rows.
#include "KestoStyledItemDelegate.h"
#include "VelmCore/VelmCoreExport.h"

class KestoComboBoxStyleItemDelegate : public KestoStyledItemDelegate {
  Q_OBJECT

 public:
  // Height of a separator row.
  static constexpr int kSeparatorHeight = 5;

  explicit KestoComboBoxStyleItemDelegate(QObject* parent = nullptr);
  ~KestoComboBoxStyleItemDelegate() override;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  // Whether the row is a separator: its accessible description is "separator".
  static bool isSeparator(const QModelIndex& index);
};
