#pragma once
// Styled single-line text field. Its panel is drawn by the application style from a
// KestoStyleOptionLineEdit carrying the border style; its text takes the theme's
// LineEditText colour for the state (normal, highlighted under the pointer, disabled) and is
// underlined while the field has focus. Typed group separators of the application's locale
// are kept out, and Return and Tab are claimed from the shortcut system.
#include <QLineEdit>
#include <QSize>

#include "VelmCore/VelmCoreExport.h"

class QStyleOptionFrame;

class VELM_EXPORT KestoLineEditBase : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(BorderStyle borderStyle READ borderStyle WRITE setBorderStyle NOTIFY borderStyleChanged)
  Q_PROPERTY(bool excludeLocaleGroupSeparator READ excludeLocaleGroupSeparator WRITE
                 setExcludeLocaleGroupSeparator NOTIFY excludeLocaleGroupSeparatorChanged)

 public:
  enum BorderStyle { BorderNone = 0, BorderHighlight = 1, BorderStandard = 2 };
  Q_ENUM(BorderStyle)

  explicit KestoLineEditBase(QWidget* parent = nullptr);

  BorderStyle borderStyle() const { return mBorderStyle; }
  // Stores the style and repaints; nothing when unchanged.
  void setBorderStyle(BorderStyle style);

  bool excludeLocaleGroupSeparator() const { return mExcludeLocaleGroupSeparator; }
  void setExcludeLocaleGroupSeparator(bool exclude);

  bool selectAllOnFocus() const { return mSelectAllOnFocus; }
  void setSelectAllOnFocus(bool selectAll) { mSelectAllOnFocus = selectAll; }

  // The tight bounds of "99999.9" in the widget's font.
  QSize sizeHint() const override;

  // Qt's frame option without the sunken state, its text brush the state colour.
  void initStyleOption(QStyleOptionFrame* option) const override;

 signals:
  void borderStyleChanged(KestoLineEditBase::BorderStyle borderStyle);
  void excludeLocaleGroupSeparatorChanged(bool excludeLocaleGroupSeparator);

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void setFontUnderlining(bool isUnderlined);
  void setPaletteTextColor(bool isHighlighted, bool isDisabled);

 private:
  BorderStyle mBorderStyle = BorderNone;
  bool mExcludeLocaleGroupSeparator = true;
  bool mSelectAllOnFocus = false;
};
