// The styled text edit: its set-up, border style, the option it hands the style, Return and
// focus changes ending the editing, state colours and the focus underline.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "KestoTextEdit.h"
#include "LineEditTestSupport.h"
#include "WidgetsTestApp.h"

namespace {

using VelmWidgetsTest::PanelRecorderStyle;
using VelmWidgetsTest::ScopedLineEditColors;

// Each test first makes sure the shared application exists; mColors lives for the whole test, and
// the state-colour checks compare against ScopedLineEditColors' kNormal, kHighlighted and
// kDisabled constants.
class KestoTextEditTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmWidgetsTest::App(); }

  // Sends the focus event straight to the widget, so its focus-in or focus-out handling runs with
  // the chosen reason even though the widget is never shown and never really gains or loses focus.
  static void Focus(QWidget& widget, QEvent::Type type, Qt::FocusReason reason) {
    QFocusEvent focus(type, reason);
    QApplication::sendEvent(&widget, &focus);
  }

  ScopedLineEditColors mColors;
};

// A shown, active window with the text edit focused, and a second field to move to.
class FocusedTextEdit {
 public:
  // Adding both edits to the layout reparents them into window, so window deletes them; window is
  // declared first, so it is built before the initialiser list runs.
  FocusedTextEdit() : edit(new KestoTextEdit), other(new KestoTextEdit) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    // Key clicks and real focus moves need an active window, so tests assert active before relying
    // on them.
    active = QTest::qWaitForWindowActive(&window);
    edit->setFocus(Qt::OtherFocusReason);
  }

  QWidget window;
  KestoTextEdit* edit;
  KestoTextEdit* other;
  bool active = false;
};

TEST_F(KestoTextEditTest, PlainTextWithoutFrameTabMovesTheFocus) {
  KestoTextEdit edit;
  EXPECT_EQ(edit.frameShape(), QFrame::NoFrame);
  EXPECT_FALSE(edit.acceptRichText());
  EXPECT_TRUE(edit.tabChangesFocus());
  EXPECT_EQ(edit.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(edit.newlineWithModifier());
  EXPECT_EQ(edit.borderStyle(), KestoLineEditBase::BorderNone);
}

// BorderNone is already the default, so the first set emits nothing; the first BorderHighlight
// emits once and the repeat emits nothing, giving a count of 1.
TEST_F(KestoTextEditTest, BorderStyleIsAPropertyThatSignalsOnlyChanges) {
  KestoTextEdit edit;
  const QMetaProperty property = edit.metaObject()->property(edit.metaObject()->indexOfProperty("borderStyle"));
  ASSERT_TRUE(property.hasNotifySignal());
  EXPECT_EQ(property.notifySignal().name(), "borderStyleChanged");
  QSignalSpy spy(&edit, &KestoTextEdit::borderStyleChanged);
  edit.setBorderStyle(KestoLineEditBase::BorderNone);
  edit.setBorderStyle(KestoLineEditBase::BorderHighlight);
  edit.setBorderStyle(KestoLineEditBase::BorderHighlight);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(property.read(&edit).value<KestoLineEditBase::BorderStyle>(), KestoLineEditBase::BorderHighlight);
}

// Plain Return, keypad Enter and Meta+Return all end the editing while newlineWithModifier is off;
// with it on, plain Return still ends it but Meta+Return types a newline, giving "ab\n"; a
// read-only edit never emits.
TEST_F(KestoTextEditTest, ReturnEndsTheEditingWithoutANewline) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool newlineFlag;
    bool readOnly;
    int finished;
    const char* text;
  };
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, false, false, 1, "ab"},
      {Qt::Key_Enter, Qt::KeypadModifier, false, false, 1, "ab"},
      {Qt::Key_Return, Qt::MetaModifier, false, false, 1, "ab"},
      {Qt::Key_Return, Qt::NoModifier, true, false, 1, "ab"},
      {Qt::Key_Return, Qt::MetaModifier, true, false, 0, "ab\n"},
      {Qt::Key_Return, Qt::NoModifier, false, true, 0, "ab"},
  };
  for (const Case& c : cases) {
    // A fresh window is built for each case, so focus or text left over from one case cannot
    // affect the next.
    FocusedTextEdit field;
    ASSERT_TRUE(field.active);
    ASSERT_TRUE(field.edit->hasFocus());
    field.edit->setPlainText(QStringLiteral("ab"));
    field.edit->setNewlineWithModifier(c.newlineFlag);
    field.edit->setReadOnly(c.readOnly);
    QSignalSpy finished(field.edit, &KestoTextEdit::editingFinished);
    QTest::keyClick(field.edit, Qt::Key(c.key), c.modifiers);
    EXPECT_EQ(finished.count(), c.finished) << c.key << " flag " << c.newlineFlag << " ro " << c.readOnly;
    EXPECT_EQ(field.edit->toPlainText(), QString::fromLatin1(c.text));
  }
}

// Without focus the same Return only types a line break and never signals, so ending the editing
// depends on the field having focus.
TEST_F(KestoTextEditTest, ReturnWithoutFocusTypesANewline) {
  KestoTextEdit edit;
  QSignalSpy finished(&edit, &KestoTextEdit::editingFinished);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(&edit, &press);
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("\n"));
}

// Only Tab, Backtab and mouse focus-outs end the editing; window activation and other reasons do
// not, and a read-only edit never does.
TEST_F(KestoTextEditTest, LeavingByTabOrClickEndsTheEditingButWindowChangesDoNot) {
  struct Case {
    Qt::FocusReason reason;
    bool readOnly;
    int finished;
  };
  const Case cases[] = {
      {Qt::TabFocusReason, false, 1},         {Qt::BacktabFocusReason, false, 1},
      {Qt::MouseFocusReason, false, 1},       {Qt::ActiveWindowFocusReason, false, 0},
      {Qt::OtherFocusReason, false, 0},       {Qt::TabFocusReason, true, 0},
  };
  for (const Case& c : cases) {
    KestoTextEdit edit;
    edit.setPlainText(QStringLiteral("one\ntwo"));
    edit.moveCursor(QTextCursor::End);
    edit.setReadOnly(c.readOnly);
    QSignalSpy finished(&edit, &KestoTextEdit::editingFinished);
    Focus(edit, QEvent::FocusOut, c.reason);
    EXPECT_EQ(finished.count(), c.finished) << c.reason << " ro " << c.readOnly;
    // An editable edit moves its cursor to 0 on focus-out; a read-only one keeps it at the end of
    // "one\ntwo", which is 7 characters long.
    EXPECT_EQ(edit.textCursor().position(), c.readOnly ? 7 : 0);
  }
}

// tabChangesFocus makes Tab move on to other rather than type a tab, and leaving that way emits
// editingFinished once.
TEST_F(KestoTextEditTest, TabbingOutOfAFocusedFieldEndsTheEditing) {
  FocusedTextEdit field;
  ASSERT_TRUE(field.active);
  QSignalSpy finished(field.edit, &KestoTextEdit::editingFinished);
  QTest::keyClick(field.edit, Qt::Key_Tab);
  EXPECT_TRUE(field.other->hasFocus());
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(field.edit->toPlainText(), QString());  // Tab moved the focus, typed nothing
}

// The underline comes with focus either way; selecting all happens only when the edit is editable.
TEST_F(KestoTextEditTest, FocusSelectsAllWhenEditableAndUnderlines) {
  for (bool readOnly : {false, true}) {
    KestoTextEdit edit;
    edit.setPlainText(QStringLiteral("some text"));
    edit.setReadOnly(readOnly);
    Focus(edit, QEvent::FocusIn, Qt::TabFocusReason);
    EXPECT_TRUE(edit.font().underline());
    EXPECT_EQ(edit.textCursor().selectedText(), readOnly ? QString() : QStringLiteral("some text"));
    Focus(edit, QEvent::FocusOut, Qt::TabFocusReason);
    EXPECT_FALSE(edit.font().underline());
  }
}

// An enter event puts the highlighted colour both in the edit's Inactive text role and in the
// viewport's palette; a leave restores the normal colour, and once disabled, even an enter gives
// the disabled colour.
TEST_F(KestoTextEditTest, PointerPassingOverSetsTheStateColour) {
  KestoTextEdit edit;
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&edit, &enter);
  EXPECT_EQ(edit.palette().color(QPalette::Inactive, QPalette::Text), ScopedLineEditColors::kHighlighted);
  EXPECT_EQ(edit.viewport()->palette().color(QPalette::Text), ScopedLineEditColors::kHighlighted);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&edit, &leave);
  EXPECT_EQ(edit.palette().color(QPalette::Text), ScopedLineEditColors::kNormal);
  edit.setEnabled(false);
  QApplication::sendEvent(&edit, &enter);
  EXPECT_EQ(edit.palette().color(QPalette::Text), ScopedLineEditColors::kDisabled);
}

// Setting WA_UnderMouse directly makes the option pick the highlighted text colour without a real
// pointer over the widget.
TEST_F(KestoTextEditTest, StyleOptionKeepsTheFrameStateWithTheStateTextColour) {
  KestoTextEdit edit;
  edit.setAttribute(Qt::WA_UnderMouse, true);
  QStyleOptionFrame option;
  edit.initStyleOption(&option);
  EXPECT_TRUE(option.state & QStyle::State_Sunken);  // NoFrame keeps the default sunken shadow
  EXPECT_EQ(option.frameShape, QFrame::NoFrame);
  EXPECT_EQ(option.palette.color(QPalette::Text), ScopedLineEditColors::kHighlighted);
}

// processEvents lets the first paint after show finish, and the panels are then cleared, so only
// the explicit viewport repaint is counted and it must draw exactly one panel.
TEST_F(KestoTextEditTest, PaintAsksTheStyleForTheLineEditPanelOnTheViewport) {
  PanelRecorderStyle style;
  KestoTextEdit edit;
  edit.setStyle(&style);
  edit.resize(160, 60);
  edit.setBorderStyle(KestoLineEditBase::BorderStandard);
  edit.show();
  QApplication::processEvents();
  style.panels.clear();
  edit.viewport()->repaint();
  ASSERT_EQ(style.panels.size(), 1);
  const PanelRecorderStyle::Panel& panel = style.panels.first();
  EXPECT_EQ(panel.version, int(KestoStyleOptionLineEdit::Version));
  EXPECT_EQ(panel.borderStyle, KestoLineEditBase::BorderStandard);
  EXPECT_EQ(panel.rect, edit.viewport()->rect());
  // The expected colour follows whether the real pointer happens to be over the shown edit.
  EXPECT_EQ(panel.text.color(), edit.underMouse() ? ScopedLineEditColors::kHighlighted : ScopedLineEditColors::kNormal);
}

}  // namespace
