#pragma once
// Styled multi-line plain-text field. Its panel is drawn by the application style from a
// KestoStyleOptionLineEdit carrying the border style; its text colour and focus underline
// follow the line edit's. Return ends the editing (editingFinished) instead of typing a
// newline, as does tabbing out; Tab moves the focus.
#include <QTextEdit>

#include "KestoLineEditBase.h"
#include "VelmCore/VelmCoreExport.h"

class QStyleOptionFrame;

class VELM_EXPORT KestoTextEdit : public QTextEdit {
  Q_OBJECT
  Q_PROPERTY(KestoLineEditBase::BorderStyle borderStyle READ borderStyle WRITE setBorderStyle NOTIFY
                 borderStyleChanged)

 public:
  explicit KestoTextEdit(QWidget* parent = nullptr);

  KestoLineEditBase::BorderStyle borderStyle() const { return mBorderStyle; }
  // Stores the style and repaints; nothing when unchanged.
  void setBorderStyle(KestoLineEditBase::BorderStyle style);

  // With the flag set, Meta+Return appends a newline instead of ending the editing.
  bool newlineWithModifier() const { return mNewlineWithModifier; }
  void setNewlineWithModifier(bool allow) { mNewlineWithModifier = allow; }

  // The frame's option, its text brush the state colour.
  void initStyleOption(QStyleOptionFrame* option) const override;

 signals:
  void editingFinished();
  void borderStyleChanged(KestoLineEditBase::BorderStyle borderStyle);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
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
  bool mNewlineWithModifier = false;
  KestoLineEditBase::BorderStyle mBorderStyle = KestoLineEditBase::BorderNone;
};
