/*
 * Paints and drives the styled line edit. paintEvent asks the application style to draw the panel
 * from a KestoStyleOptionLineEdit carrying mBorderStyle, then lets QLineEdit draw the text and
 * cursor over it. The text colour comes from KestoLineEditStyling in two ways: initStyleOption
 * puts the state brush into the option, and the enter, leave and enabled-change handlers write it
 * into the widget palette. Focus turns an underline on the font on and off, and can select all
 * text. event() claims Return and Tab during shortcut override, and drops key presses whose text
 * is the locale's group separator while mExcludeLocaleGroupSeparator is set.
 */
#include "KestoLineEditBase.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include "KestoLineEditStyling.h"
#include "KestoStyleOptionLineEdit.h"
#include "VelmQtLocale.h"

namespace {

// sizeHint measures only the inked glyphs of this string, so the hint has no frame or margin
// added.
const QString kSizeHintText = QStringLiteral("99999.9");

}  // namespace

KestoLineEditBase::KestoLineEditBase(QWidget* parent) : QLineEdit(parent) {}

void KestoLineEditBase::setBorderStyle(BorderStyle style) {
  // An equal value returns before update() and the signal, so re-setting the current style neither
  // repaints nor notifies.
  if (mBorderStyle == style) return;
  mBorderStyle = style;
  update();
  emit borderStyleChanged(style);
}

void KestoLineEditBase::setExcludeLocaleGroupSeparator(bool exclude) {
  // No repaint is needed: the flag is read only when a later key press reaches event().
  if (mExcludeLocaleGroupSeparator == exclude) return;
  mExcludeLocaleGroupSeparator = exclude;
  emit excludeLocaleGroupSeparatorChanged(exclude);
}

QSize KestoLineEditBase::sizeHint() const { return QFontMetrics(font()).tightBoundingRect(kSizeHintText).size(); }

void KestoLineEditBase::initStyleOption(QStyleOptionFrame* option) const {
  QLineEdit::initStyleOption(option);
  // Clearing Sunken means the style is never asked for a sunken panel, whatever QLineEdit set.
  option->state &= ~QStyle::State_Sunken;
  // Disabled is checked before hover in textBrush, so a disabled field under the pointer still
  // gets the Disabled colour.
  const bool disabled = !(option->state & QStyle::State_Enabled);
  const bool highlighted = (option->state & QStyle::State_MouseOver) != 0;
  option->palette.setBrush(QPalette::Text, KestoLineEditStyling::textBrush(highlighted, disabled));
}

bool KestoLineEditBase::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Accepting the override makes Qt deliver the key to this field as a KeyPress instead of
    // firing a shortcut on Return or Tab. Auto-repeats are not accepted, so a held key can still
    // reach shortcuts.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Tab) && !key->isAutoRepeat()) event->accept();
  } else if (event->type() == QEvent::KeyPress && mExcludeLocaleGroupSeparator) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString separator = VelmQtLocale().groupSeparator();
    // The isEmpty test keeps keys with empty text, such as bare modifiers, from matching a locale
    // without a separator. Returning true ends the event before QLineEdit inserts anything, so
    // with separator "," typing 1,000 leaves 1000.
    if (!separator.isEmpty() && key->text() == separator) return true;
  }
  return QLineEdit::event(event);
}

void KestoLineEditBase::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  // A state colour already applied follows the enabled state, so a field disabled after the
  // pointer passed over it does not keep its enabled colour.
  if (event->type() == QEvent::EnabledChange && testAttribute(Qt::WA_SetPalette)) {
    // WA_SetPalette is set by the first setPalette call, so a field the pointer has never entered
    // keeps its inherited palette here.
    setPaletteTextColor(underMouse(), !isEnabled());
  }
}

void KestoLineEditBase::enterEvent(QEnterEvent* event) {
  QLineEdit::enterEvent(event);
  setPaletteTextColor(true, !isEnabled());
}

void KestoLineEditBase::leaveEvent(QEvent* event) {
  setPaletteTextColor(false, !isEnabled());
  QLineEdit::leaveEvent(event);
}

void KestoLineEditBase::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  setFontUnderlining(true);
  // The selection is deferred to the event loop so it runs after the rest of the focusing input is
  // handled. Binding the timer to this drops it if the field is destroyed first.
  if (mSelectAllOnFocus) QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void KestoLineEditBase::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  setFontUnderlining(false);
}

void KestoLineEditBase::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    KestoStyleOptionLineEdit option;
    initStyleOption(&option);
    // QStyleOptionFrame has no border field, so the style reads it from the
    // KestoStyleOptionLineEdit.
    option.borderStyle = mBorderStyle;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
  }
  QLineEdit::paintEvent(event);
}

void KestoLineEditBase::setFontUnderlining(bool isUnderlined) {
  setFont(KestoLineEditStyling::underlined(font(), isUnderlined));
}

void KestoLineEditBase::setPaletteTextColor(bool isHighlighted, bool isDisabled) {
  setPalette(KestoLineEditStyling::paletteWithTextBrush(palette(), isHighlighted, isDisabled));
}
