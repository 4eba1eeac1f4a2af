#pragma once
// Styled combo box base. The application style paints the box from a
// KestoStyleOptionComboBox carrying the background style, and sizes it. While no row is
// current it shows a placeholder text and icon. It announces its popup before, while and
// after showing it, puts the previewed highlight back on the row that was current when a
// popup is dismissed without a choice, ignores the mouse wheel and keeps Tab from shortcuts.
#include <QComboBox>
#include <QIcon>
#include <QModelIndex>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyle>

#include <functional>

#include "VelmCore/VelmCoreExport.h"

class QStyleOptionComboBox;

class VELM_EXPORT KestoComboBoxBase : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(BackgroundStyle backgroundStyle READ backgroundStyle WRITE setBackgroundStyle NOTIFY
                 backgroundStyleChanged)
  Q_PROPERTY(QString placeholderText READ placeholderText WRITE setPlaceholderText)
  Q_PROPERTY(QIcon placeholderIcon READ placeholderIcon WRITE setPlaceholderIcon)

 public:
  enum BackgroundStyle { BackgroundStyleNone = 0, BackgroundStyleStandard = 1, BackgroundTransparent = 2 };
  Q_ENUM(BackgroundStyle)

  explicit KestoComboBoxBase(QWidget* parent = nullptr);
  ~KestoComboBoxBase() override;

  // Called with this combo box when a popup is about to open; empty by default.
  std::function<void(KestoComboBoxBase*)> popupCallback;

  BackgroundStyle backgroundStyle() const { return fBackgroundStyle; }
  // Stores the style, repaints and announces it; nothing when unchanged.
  void setBackgroundStyle(BackgroundStyle style);

  // Shown while no row is current (the text when not empty, the icon when not null).
  QString placeholderText() const { return fPlaceholderText; }
  void setPlaceholderText(const QString& text);
  QIcon placeholderIcon() const { return fPlaceholderIcon; }
  void setPlaceholderIcon(const QIcon& icon);

  void setCurrentIndexAndBlockSignals(int index);

  // The row's item-enabled flag when the model is a QStandardItemModel; otherwise nothing
  // (and false).
  void setItemEnabled(int row, bool enabled);
  bool itemEnabled(int row) const;

  // Whether the index's accessible description reads "separator" (QComboBox::insertSeparator).
  static bool isSeparator(const QModelIndex& index);

  // The base behaviour; an editable box's line edit takes the combo box's font.
  void setEditable(bool editable);

  // The style's rectangles of the popup list, the arrow and the edit field.
  QRect popupRect() const;
  QRect arrowRect() const;
  QRect editFieldRect() const;
  // The popup view's minimum width becomes the width of the combo box's popup rectangle.
  static void adjustMinimumViewWidth(KestoComboBoxBase* comboBox);

  // Remembers the current row, calls the popup callback, emits aboutToShowPopup(), widens
  // the view, opens the popup and emits showingPopup().
  void showPopup() override;
  // Emits hidingPopup(), then closes the popup.
  void hidePopup() override;

  // The style's combo-box size from the filled option and the base hint.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  void initStyleOption(QStyleOptionComboBox* option) const override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  void setCurrentIndexTC(int index);

 signals:
  void backgroundStyleChanged(KestoComboBoxBase::BackgroundStyle backgroundStyle);
  void aboutToShowPopup();
  void showingPopup();
  void hidingPopup();

 protected:
  bool event(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private slots:
  void onPressed(const QModelIndex& index);
  void onHighlighted(int index);

 private:
  // After a popup closes: when the highlight moved away from the pressed row, highlights the
  // row that was current when the popup opened again; then forgets both rows.
  void resetIndexes();
  QRect subControlRect(QStyle::SubControl subControl) const;
  QSize styledSize(const QSize& baseHint) const;

  int fLastHighlightedRow = -1;
  int fPressedRow = -1;
  int fPopupRow = -1;
  QString fPlaceholderText;
  QIcon fPlaceholderIcon;
  BackgroundStyle fBackgroundStyle = BackgroundStyleStandard;
};
