/*
 * Multi-line text field that looks like the framework's line edit. The style paints the panel
 * behind the viewport. The text colour is recomputed from hover and enabled state on enter, leave
 * and enable changes, and focus toggles an underline on the font. Return, and tabbing or clicking
 * away, emit editingFinished; focus in selects all, and focus out returns the cursor to the start.
 */
#include "KestoTextEdit.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTextCursor>

#include "KestoLineEditStyling.h"
#include "KestoStyleOptionLineEdit.h"

KestoTextEdit::KestoTextEdit(QWidget* parent) : QTextEdit(parent) {
  setFrameShape(QFrame::NoFrame);
  setAcceptRichText(false);
  // Tab moves focus instead of typing a tab character; focusOutEvent also relies on this flag.
  setTabChangesFocus(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void KestoTextEdit::setBorderStyle(KestoLineEditBase::BorderStyle style) {
  if (mBorderStyle == style) return;
  mBorderStyle = style;
  viewport()->update();
  emit borderStyleChanged(style);
}

void KestoTextEdit::initStyleOption(QStyleOptionFrame* option) const {
  QTextEdit::initStyleOption(option);
  const bool disabled = !(option->state & QStyle::State_Enabled);
  const bool highlighted = (option->state & QStyle::State_MouseOver) != 0;
  // Hovered, disabled and normal text each get their own brush from the shared line edit styling.
  option->palette.setBrush(QPalette::Text, KestoLineEditStyling::textBrush(highlighted, disabled));
}

void KestoTextEdit::keyPressEvent(QKeyEvent* event) {
  const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (returnKey && hasFocus() && !isReadOnly()) {
    // The newline always goes at the end of the document, not at the cursor. The event is then
    // ignored, so it also propagates to the parent.
    if (mNewlineWithModifier && (event->modifiers() & Qt::MetaModifier)) {
      QTextCursor end(document());
      end.movePosition(QTextCursor::End);
      end.insertText(QStringLiteral("\n"));
      event->ignore();
    } else {
      // Accepting without calling the base means Return never types a newline.
      emit editingFinished();
      event->accept();
    }
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void KestoTextEdit::changeEvent(QEvent* event) {
  QTextEdit::changeEvent(event);
  // A state colour already applied follows the enabled state.
  if (event->type() == QEvent::EnabledChange && testAttribute(Qt::WA_SetPalette)) {
    setPaletteTextColor(underMouse(), !isEnabled());
  }
}

void KestoTextEdit::enterEvent(QEnterEvent* event) {
  QTextEdit::enterEvent(event);
  setPaletteTextColor(true, !isEnabled());
}

void KestoTextEdit::leaveEvent(QEvent* event) {
  QTextEdit::leaveEvent(event);
  setPaletteTextColor(false, !isEnabled());
}

void KestoTextEdit::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  // Read-only fields keep their selection; editable ones select everything so typing replaces the
  // text.
  if (!isReadOnly()) selectAll();
  setFontUnderlining(true);
}

void KestoTextEdit::focusOutEvent(QFocusEvent* event) {
  if (!isReadOnly()) {
    moveCursor(QTextCursor::Start);
    const Qt::FocusReason reason = event->reason();
    // Switching windows or an unspecified focus change does not count as finishing the edit; tab,
    // click and other explicit reasons do.
    if (tabChangesFocus() && reason != Qt::ActiveWindowFocusReason && reason != Qt::OtherFocusReason) {
      emit editingFinished();
    }
  }
  setFontUnderlining(false);
  QTextEdit::focusOutEvent(event);
}

void KestoTextEdit::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(viewport());
    KestoStyleOptionLineEdit option;
    initStyleOption(&option);
    // The painter is on the viewport: the panel fills it.
    option.rect = viewport()->rect();
    option.borderStyle = mBorderStyle;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
  }
  QTextEdit::paintEvent(event);
}

void KestoTextEdit::setFontUnderlining(bool isUnderlined) {
  setFont(KestoLineEditStyling::underlined(font(), isUnderlined));
}

void KestoTextEdit::setPaletteTextColor(bool isHighlighted, bool isDisabled) {
  setPalette(KestoLineEditStyling::paletteWithTextBrush(palette(), isHighlighted, isDisabled));
}
