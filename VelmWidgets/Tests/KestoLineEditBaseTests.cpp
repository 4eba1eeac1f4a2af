// The styled line edit: its style properties, the option it hands the style, state colours,
// focus underline and select-all, the locale's group separator and claimed shortcut keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include "KestoLineEditBase.h"
#include "LineEditTestSupport.h"
#include "WidgetsTestApp.h"

namespace {

using VelmWidgetsTest::PanelRecorderStyle;
using VelmWidgetsTest::ScopedLineEditColors;

// The fixture derives from the English-locale test base and holds a ScopedLineEditColors member
// for the whole of each test. The expected kNormal, kHighlighted and kDisabled colours come from
// it.
class KestoLineEditBaseTest : public VelmWidgetsTest::EnglishLocaleTest {
 protected:
  // Reads the Text role from one palette colour group, Active unless another is given.
  static QColor TextColor(const QWidget& widget, QPalette::ColorGroup group = QPalette::Active) {
    return widget.palette().color(group, QPalette::Text);
  }
  // Enter and Leave send the events straight to the widget, so hover state changes without any
  // real pointer movement.
  static void Enter(QWidget& widget) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&widget, &enter);
  }
  static void Leave(QWidget& widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
  }
  // Focus sends a bare focus event with Tab as the default reason, so focus handling runs without
  // activating a window.
  static void Focus(QWidget& widget, QEvent::Type type, Qt::FocusReason reason = Qt::TabFocusReason) {
    QFocusEvent focus(type, reason);
    QApplication::sendEvent(&widget, &focus);
  }

  ScopedLineEditColors mColors;
};

// Sequence: Standard emits, a second Standard does not, and Highlight set through setProperty
// emits. That gives two emissions, each carrying the new value.
TEST_F(KestoLineEditBaseTest, BorderStyleIsAPropertyThatSignalsOnlyChanges) {
  KestoLineEditBase edit;
  EXPECT_EQ(edit.borderStyle(), KestoLineEditBase::BorderNone);
  const QMetaProperty property = edit.metaObject()->property(edit.metaObject()->indexOfProperty("borderStyle"));
  ASSERT_TRUE(property.isValid());
  ASSERT_TRUE(property.hasNotifySignal());
  EXPECT_EQ(property.notifySignal().name(), "borderStyleChanged");

  QSignalSpy spy(&edit, &KestoLineEditBase::borderStyleChanged);
  edit.setBorderStyle(KestoLineEditBase::BorderStandard);
  edit.setBorderStyle(KestoLineEditBase::BorderStandard);
  ASSERT_TRUE(edit.setProperty("borderStyle", QVariant::fromValue(KestoLineEditBase::BorderHighlight)));
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy[0][0].value<KestoLineEditBase::BorderStyle>(), KestoLineEditBase::BorderStandard);
  EXPECT_EQ(spy[1][0].value<KestoLineEditBase::BorderStyle>(), KestoLineEditBase::BorderHighlight);
  EXPECT_EQ(edit.borderStyle(), KestoLineEditBase::BorderHighlight);
}

// The default is true, so setting true emits nothing, false emits once and a repeated false emits
// nothing: one emission, carrying false.
TEST_F(KestoLineEditBaseTest, GroupSeparatorExclusionIsAPropertyThatSignalsOnlyChanges) {
  KestoLineEditBase edit;
  EXPECT_TRUE(edit.excludeLocaleGroupSeparator());
  const QMetaProperty property =
      edit.metaObject()->property(edit.metaObject()->indexOfProperty("excludeLocaleGroupSeparator"));
  ASSERT_TRUE(property.hasNotifySignal());
  EXPECT_EQ(property.notifySignal().name(), "excludeLocaleGroupSeparatorChanged");
  QSignalSpy spy(&edit, &KestoLineEditBase::excludeLocaleGroupSeparatorChanged);
  edit.setExcludeLocaleGroupSeparator(true);
  edit.setExcludeLocaleGroupSeparator(false);
  edit.setExcludeLocaleGroupSeparator(false);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_FALSE(spy[0][0].toBool());
}

// Only the locale's group separator is dropped while typing; the decimal separator always stays.
// In German the roles swap, so "1.234,5" loses the dot and becomes "1234,5".
TEST_F(KestoLineEditBaseTest, TypedGroupSeparatorOfTheLocaleIsKeptOut) {
  struct Case {
    QLocale::Language language;
    QLocale::Country country;
    bool exclude;
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {QLocale::English, QLocale::UnitedStates, true, "1,234.5", "1234.5"},
      {QLocale::English, QLocale::UnitedStates, false, "1,234.5", "1,234.5"},
      {QLocale::German, QLocale::Germany, true, "1.234,5", "1234,5"},
      {QLocale::German, QLocale::Germany, false, "1.234,5", "1.234,5"},
  };
  for (const Case& c : cases) {
    // The default locale is switched before each edit is built, so the edit sees the case's locale
    // both at construction and while keys are typed.
    QLocale::setDefault(QLocale(c.language, c.country));
    KestoLineEditBase edit;
    edit.setExcludeLocaleGroupSeparator(c.exclude);
    QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.expected)) << c.typed << " exclude " << c.exclude;
  }
}

// Accepting a ShortcutOverride claims the key for the widget, ahead of any shortcut. Return and a
// fresh Tab are claimed, while an auto-repeated Tab and F5 are left for shortcuts.
TEST_F(KestoLineEditBaseTest, ReturnAndTabAreClaimedFromShortcuts) {
  struct Case {
    int key;
    bool autoRepeat;
    bool claimed;
  };
  const Case cases[] = {
      {Qt::Key_Return, false, true},
      {Qt::Key_Tab, false, true},
      {Qt::Key_Tab, true, false},
      {Qt::Key_F5, false, false},
  };
  for (const Case& c : cases) {
    KestoLineEditBase edit;
    QKeyEvent override(QEvent::ShortcutOverride, c.key, Qt::NoModifier, QString(), c.autoRepeat);
    // A QEvent starts out accepted, so it is ignored first; isAccepted is then true only if the
    // edit accepted it.
    override.ignore();
    QApplication::sendEvent(&edit, &override);
    EXPECT_EQ(override.isAccepted(), c.claimed) << c.key << " repeat " << c.autoRepeat;
  }
}

// Hover and enabled state are combined into one text colour, and disabled wins, so both disabled
// cases expect kDisabled. The option is never sunken and uses the style's default frame width.
TEST_F(KestoLineEditBaseTest, StyleOptionIsNotSunkenAndCarriesTheStateTextColour) {
  struct Case {
    bool enabled;
    bool underMouse;
    QColor expected;
  };
  const Case cases[] = {
      {true, false, ScopedLineEditColors::kNormal},
      {true, true, ScopedLineEditColors::kHighlighted},
      {false, false, ScopedLineEditColors::kDisabled},
      {false, true, ScopedLineEditColors::kDisabled},
  };
  for (const Case& c : cases) {
    KestoLineEditBase edit;
    edit.setEnabled(c.enabled);
    // WA_UnderMouse is set directly to simulate hovering without sending enter events.
    edit.setAttribute(Qt::WA_UnderMouse, c.underMouse);
    QStyleOptionFrame option;
    edit.initStyleOption(&option);
    EXPECT_FALSE(option.state & QStyle::State_Sunken);
    EXPECT_EQ(option.palette.color(QPalette::Text), c.expected) << c.enabled << c.underMouse;
    EXPECT_EQ(option.lineWidth, edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit));
  }
}

// Hovering writes the highlight colour into all three colour groups, so the text keeps it
// whichever group is painted.
TEST_F(KestoLineEditBaseTest, PointerPassingOverSetsTheStateColourInEveryGroup) {
  KestoLineEditBase edit;
  Enter(edit);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    EXPECT_EQ(TextColor(edit, group), ScopedLineEditColors::kHighlighted) << group;
  }
  Leave(edit);
  EXPECT_EQ(TextColor(edit), ScopedLineEditColors::kNormal);

  edit.setEnabled(false);
  EXPECT_EQ(TextColor(edit), ScopedLineEditColors::kDisabled);
  Enter(edit);
  EXPECT_EQ(TextColor(edit), ScopedLineEditColors::kDisabled);  // disabled wins over the pointer
  Leave(edit);
  edit.setEnabled(true);
  EXPECT_EQ(TextColor(edit), ScopedLineEditColors::kNormal);
}

TEST_F(KestoLineEditBaseTest, FocusUnderlinesTheTextAndMaySelectAll) {
  for (bool selectAll : {false, true}) {
    KestoLineEditBase edit;
    edit.setText(QStringLiteral("12.5"));
    edit.setSelectAllOnFocus(selectAll);
    EXPECT_FALSE(edit.font().underline());
    // The explicit reason makes any selection seen later come from the selectAllOnFocus setting
    // alone.
    Focus(edit, QEvent::FocusIn, Qt::OtherFocusReason);  // Qt's line edit selects nothing for it
    EXPECT_TRUE(edit.font().underline());
    // The selection is checked only after pending events run, so a select-all deferred to the
    // event loop is still counted.
    QApplication::processEvents();
    EXPECT_EQ(edit.selectedText(), selectAll ? QStringLiteral("12.5") : QString()) << selectAll;
    Focus(edit, QEvent::FocusOut);
    EXPECT_FALSE(edit.font().underline());
  }
}

// The hint is exactly the tight bounding box of "99999.9" in the current font; at 20 points it
// follows the font change.
TEST_F(KestoLineEditBaseTest, SizeHintIsTheTightBoundsOfTheSampleNumber) {
  KestoLineEditBase edit;
  QFont font = edit.font();
  font.setPointSize(20);
  edit.setFont(font);
  EXPECT_EQ(edit.sizeHint(), QFontMetrics(font).tightBoundingRect(QStringLiteral("99999.9")).size());
}

// grab() forces a paint offscreen, and the recording style captures the panel option that the edit
// passes to it.
TEST_F(KestoLineEditBaseTest, PaintAsksTheStyleForThePanelWithTheBorderStyle) {
  PanelRecorderStyle style;
  KestoLineEditBase edit;
  edit.setStyle(&style);
  edit.resize(120, 24);
  edit.setBorderStyle(KestoLineEditBase::BorderStandard);
  edit.grab();
  ASSERT_FALSE(style.panels.isEmpty());
  const PanelRecorderStyle::Panel& panel = style.panels.first();
  // The version tag identifies the extended line-edit option, through which the style receives the
  // border style.
  EXPECT_EQ(panel.version, int(KestoStyleOptionLineEdit::Version));
  EXPECT_EQ(panel.borderStyle, KestoLineEditBase::BorderStandard);
  EXPECT_FALSE(panel.state & QStyle::State_Sunken);
  EXPECT_EQ(panel.rect, edit.rect());
  EXPECT_EQ(panel.text.color(), ScopedLineEditColors::kNormal);
}

}  // namespace
