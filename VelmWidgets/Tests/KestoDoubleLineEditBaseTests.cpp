// The numeric line edit: formatting, clamping and validation of values, the signals while
// typing and when editing ends, and stepping with held Up and Down keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "KestoDoubleLineEditBase.h"
#include "LineEditTestSupport.h"
#include "WidgetsTestApp.h"

namespace {

// Opens the held-key increment for any held time.
class SteppedEdit : public KestoDoubleLineEditBase {
 public:
  using KestoDoubleLineEditBase::keyPressIncrementAfter;
};

// Both helpers deliver events synchronously through sendEvent. Tests can drive focus loss and key
// handling without a shown window or real keyboard focus.
class KestoDoubleLineEditBaseTest : public VelmWidgetsTest::EnglishLocaleTest {
 protected:
  static void FocusOut(QWidget& widget) {
    QFocusEvent focus(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&widget, &focus);
  }
  // The autoRepeat flag lets tests tell the repeated press and release pairs of a held key apart
  // from a real release.
  static void Key(QWidget& widget, QEvent::Type type, int key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&widget, &event);
  }
};

// A fresh edit has range 1..100, 2 decimals and a step of 10^-2 = 0.01. The validator is owned by
// the edit. Setting minimum, maximum and decimals as properties must reach the same validator, so
// the setters keep it in step with the edit.
TEST_F(KestoDoubleLineEditBaseTest, DefaultsAndProperties) {
  KestoDoubleLineEditBase edit;
  EXPECT_DOUBLE_EQ(edit.minimum(), 1.0);
  EXPECT_DOUBLE_EQ(edit.maximum(), 100.0);
  EXPECT_EQ(edit.decimals(), 2);
  EXPECT_DOUBLE_EQ(edit.keyPressIncrement(), 0.01);
  EXPECT_FALSE(edit.isKeyPressElapsedTimerRunning());
  const auto* validator = qobject_cast<const QDoubleValidator*>(edit.validator());
  ASSERT_NE(validator, nullptr);
  EXPECT_EQ(validator->parent(), &edit);
  EXPECT_EQ(validator->notation(), QDoubleValidator::StandardNotation);

  const QMetaProperty user = edit.metaObject()->userProperty();
  EXPECT_STREQ(user.name(), "value");
  EXPECT_EQ(user.notifySignal().name(), "valueChanged");
  ASSERT_TRUE(edit.setProperty("minimum", -5.0));
  ASSERT_TRUE(edit.setProperty("maximum", 5.0));
  ASSERT_TRUE(edit.setProperty("decimals", 3));
  EXPECT_DOUBLE_EQ(validator->bottom(), -5.0);
  EXPECT_DOUBLE_EQ(validator->top(), 5.0);
  EXPECT_EQ(validator->decimals(), 3);
  ASSERT_TRUE(edit.setProperty("value", 2.5));
  EXPECT_DOUBLE_EQ(edit.property("value").toDouble(), 2.5);
}

// Shown text is clamped to the range, cut to the decimals rather than rounded, and has no trailing
// zeros: 12.5 shows "12.5", 150 shows "100", 0.5 shows "1". The signal carries the clamped but
// uncut value, so 12.7 with 0 decimals shows "12" yet signals 12.7, and 0.1 + 0.2 shows "0.3".
TEST_F(KestoDoubleLineEditBaseTest, SetValueClampsFormatsAndSignals) {
  struct Case {
    double minimum, maximum;
    int decimals;
    double value;
    const char* text;
    double signalled;
  };
  const Case cases[] = {
      {1, 100, 2, 12.5, "12.5", 12.5},
      {1, 100, 2, 12, "12", 12},
      {1, 100, 2, 150, "100", 100},
      {1, 100, 2, 0.5, "1", 1},
      {1, 100, 2, 12.345, "12.34", 12.345},  // cut, not rounded
      {1, 100, 2, 10.05, "10.05", 10.05},
      {0, 1, 2, 0.1 + 0.2, "0.3", 0.1 + 0.2},
      {0, 100, 1, 10, "10", 10},
      {0, 100, 0, 12, "12", 12},
      {0, 100, 0, 12.7, "12", 12.7},
      {-10, 10, 2, -2.5, "-2.5", -2.5},
      {0, 1000, 8, 10, "10", 10},  // more decimals than the formatting carries
      {0, 1000, 8, 0.125, "0.125", 0.125},
  };
  for (const Case& c : cases) {
    KestoDoubleLineEditBase edit;
    edit.setMinimum(c.minimum);
    edit.setMaximum(c.maximum);
    edit.setDecimals(c.decimals);
    QSignalSpy changed(&edit, &KestoDoubleLineEditBase::valueChanged);
    edit.setValue(c.value);
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.text)) << c.value << " decimals " << c.decimals;
    // Each setValue on a fresh edit emits exactly one valueChanged, whether or not the value was
    // clamped.
    ASSERT_EQ(changed.count(), 1) << c.value;
    EXPECT_DOUBLE_EQ(changed[0][0].toDouble(), c.signalled);
  }
}

// Text is written and read in the default locale. Under German rules 12.5 becomes "12,5", large
// values get no group separator, and text that does not parse reads as 0.
TEST_F(KestoDoubleLineEditBaseTest, FormatsAndReadsWithTheApplicationLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  KestoDoubleLineEditBase edit;
  edit.setMaximum(100000);
  edit.setValue(12.5);
  EXPECT_EQ(edit.text(), QStringLiteral("12,5"));
  EXPECT_DOUBLE_EQ(edit.value(), 12.5);
  edit.setValue(12345.75);
  EXPECT_EQ(edit.text(), QStringLiteral("12345,75"));  // no group separator
  edit.setText(QStringLiteral("abc"));
  EXPECT_DOUBLE_EQ(edit.value(), 0.0);
}

// The call with 0.0 is clamped to 1 and signals once. The first 42.5 signals again and the repeat
// does not, giving a count of 2. setValueAndBlockSignals updates the text silently and leaves
// signal blocking off afterwards.
TEST_F(KestoDoubleLineEditBaseTest, SettingTheShownValueAgainDoesNothing) {
  KestoDoubleLineEditBase edit;
  QSignalSpy changed(&edit, &KestoDoubleLineEditBase::valueChanged);
  edit.setValue(0.0);  // empty text: the value is set even though value() reads 0
  EXPECT_EQ(edit.text(), QStringLiteral("1"));
  edit.setValue(42.5);
  edit.setValue(42.5);
  EXPECT_EQ(changed.count(), 2);
  edit.setValueAndBlockSignals(7);
  EXPECT_EQ(edit.text(), QStringLiteral("7"));
  EXPECT_EQ(changed.count(), 2);
  EXPECT_FALSE(edit.signalsBlocked());
}

// isTextValid takes the text by reference and may rewrite it. Only the empty string changes, to
// the minimum "1". The trailing point in "12." passes as text still being typed. Out-of-range text
// and text with extra decimals fail and are left as typed.
TEST_F(KestoDoubleLineEditBaseTest, TextValidity) {
  struct Case {
    const char* text;
    bool valid;
    const char* after;
  };
  const Case cases[] = {
      {"", true, "1"},  // an empty field counts as the minimum
      {"50", true, "50"},
      {"100", true, "100"},
      {"1", true, "1"},
      {"0.5", false, "0.5"},
      {"150", false, "150"},
      {"12.345", false, "12.345"},
      {"12.", true, "12."},
      {"-", false, "-"},
      {"x", false, "x"},
  };
  KestoDoubleLineEditBase edit;
  for (const Case& c : cases) {
    QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(edit.isTextValid(text), c.valid) << c.text;
    EXPECT_EQ(text, QString::fromLatin1(c.after));
  }
}

// keyClicks types one character at a time, and valueChanging fires for each text that parses
// inside the range. "42.25" gives the texts 4, 42, 42., 42.2 and 42.25, so 42 is reported twice,
// once for "42" and once for "42.".
TEST_F(KestoDoubleLineEditBaseTest, TypingReportsValidValuesAsTheyChange) {
  KestoDoubleLineEditBase edit;
  QSignalSpy changing(&edit, &KestoDoubleLineEditBase::valueChanging);
  QTest::keyClicks(&edit, QStringLiteral("0.5"));  // 0, 0. and 0.5 are below the minimum
  EXPECT_EQ(changing.count(), 0);
  edit.clear();
  QTest::keyClicks(&edit, QStringLiteral("42.25"));
  QList<double> values;
  for (const QList<QVariant>& emitted : changing) values.append(emitted[0].toDouble());
  EXPECT_EQ(values, (QList<double>{4, 42, 42, 42.2, 42.25}));
}

// On focus loss, out-of-range text is clamped. valueOutOfRange reports the typed text, the
// minimum, maximum and decimals, and valueChanged follows with the clamped value. In-range and
// empty text produce no report.
TEST_F(KestoDoubleLineEditBaseTest, LeavingWithOutOfRangeTextClampsAndReports) {
  struct Case {
    const char* typed;
    const char* text;
    int outOfRange;
  };
  const Case cases[] = {
      {"0.5", "1", 1},
      {"150", "100", 1},
      {"42", "42", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    KestoDoubleLineEditBase edit;
    edit.setText(QString::fromLatin1(c.typed));
    QSignalSpy outOfRange(&edit, &KestoDoubleLineEditBase::valueOutOfRange);
    QSignalSpy changed(&edit, &KestoDoubleLineEditBase::valueChanged);
    // The held-key timer is started first, so the check after focus loss shows that leaving the
    // field stops it.
    edit.startKeyPressElapsedTimer();
    FocusOut(edit);
    EXPECT_FALSE(edit.isKeyPressElapsedTimerRunning());
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.text)) << c.typed;
    ASSERT_EQ(outOfRange.count(), c.outOfRange) << c.typed;
    if (c.outOfRange == 0) continue;
    EXPECT_EQ(outOfRange[0][0].toString(), QString::fromLatin1(c.typed));
    EXPECT_DOUBLE_EQ(outOfRange[0][1].toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(outOfRange[0][2].toDouble(), 100.0);
    EXPECT_EQ(outOfRange[0][3].toInt(), 2);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_DOUBLE_EQ(changed.last()[0].toDouble(), edit.value());
  }
}

// Each press moves the value by one step of 10^-decimals and stays inside the range: "50" goes up
// to "50.01", while "100" up and "1" down stay put. A read-only edit ignores the key and never
// starts the timer.
TEST_F(KestoDoubleLineEditBaseTest, UpAndDownStepWithinTheRange) {
  struct Case {
    int decimals;
    double start;
    int key;
    const char* text;
  };
  const Case cases[] = {
      {2, 50, Qt::Key_Up, "50.01"},   {2, 50, Qt::Key_Down, "49.99"}, {2, 100, Qt::Key_Up, "100"},
      {2, 1, Qt::Key_Down, "1"},      {0, 50, Qt::Key_Up, "51"},      {1, 50, Qt::Key_Down, "49.9"},
  };
  for (const Case& c : cases) {
    KestoDoubleLineEditBase edit;
    edit.setDecimals(c.decimals);
    edit.setValue(c.start);
    Key(edit, QEvent::KeyPress, c.key);
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.text)) << c.start << " key " << c.key;
    EXPECT_TRUE(edit.isKeyPressElapsedTimerRunning());
  }
  KestoDoubleLineEditBase readOnly;
  readOnly.setValue(50);
  readOnly.setReadOnly(true);
  Key(readOnly, QEvent::KeyPress, Qt::Key_Up);
  EXPECT_EQ(readOnly.text(), QStringLiteral("50"));
  EXPECT_FALSE(readOnly.isKeyPressElapsedTimerRunning());
}

// Auto-repeat release events do not end the hold. The repeated press steps again, 50 → 50.01 →
// 50.02, and only the release without auto-repeat stops the timer. Application deactivation stops
// it as well, and the application object does not report that event as handled.
TEST_F(KestoDoubleLineEditBaseTest, HeldKeyTimerEndsOnRealReleaseAndDeactivation) {
  KestoDoubleLineEditBase edit;
  edit.setValue(50);
  Key(edit, QEvent::KeyPress, Qt::Key_Up);
  Key(edit, QEvent::KeyRelease, Qt::Key_Up, true);  // auto-repeat: still held
  EXPECT_TRUE(edit.isKeyPressElapsedTimerRunning());
  Key(edit, QEvent::KeyPress, Qt::Key_Up, true);
  EXPECT_EQ(edit.text(), QStringLiteral("50.02"));
  Key(edit, QEvent::KeyRelease, Qt::Key_Up);
  EXPECT_FALSE(edit.isKeyPressElapsedTimerRunning());

  Key(edit, QEvent::KeyPress, Qt::Key_Down);
  ASSERT_TRUE(edit.isKeyPressElapsedTimerRunning());
  QEvent deactivate(QEvent::ApplicationDeactivate);
  EXPECT_FALSE(QApplication::sendEvent(QApplication::instance(), &deactivate));
  EXPECT_FALSE(edit.isKeyPressElapsedTimerRunning());
}

// Below 1000 ms held, the increment is the plain step. From 1000 ms it is 0.2 for each whole 500
// ms: 1000 → 0.4, 4999 → 9 × 0.2 = 1.8. It never drops below the step: with 0 decimals, 2499 ms
// gives 0.8 but reads 1.0. For range 1..100 it stops at 2.475 from 6500 ms on, where 13 × 0.2 =
// 2.6 would exceed it.
TEST_F(KestoDoubleLineEditBaseTest, HeldKeyIncrementGrowsEveryHalfSecond) {
  struct Case {
    double minimum, maximum;
    int decimals;
    qint64 heldMs;
    double increment;
  };
  const Case cases[] = {
      {1, 100, 2, 0, 0.01},      {1, 100, 2, 999, 0.01},     {1, 100, 2, 1000, 0.4},
      {1, 100, 2, 1500, 0.6},    {1, 100, 2, 2000, 0.8},     {1, 100, 2, 6000, 2.4},
      {1, 100, 2, 6500, 2.475},  {1, 100, 2, 60000, 2.475},  // a quarter of the range times 0.1
      {0, 2, 2, 5000, 0.1},      {0, 1000, 0, 999, 1.0},     {0, 1000, 0, 2499, 1.0},
      {0, 1000, 0, 4999, 1.8},   {0, 1000, 0, 5000, 2.0},    {0, 1000, 0, 6000, 2.4},
      {0, 1000, 3, 500, 0.001},
  };
  for (const Case& c : cases) {
    SteppedEdit edit;
    edit.setMinimum(c.minimum);
    edit.setMaximum(c.maximum);
    edit.setDecimals(c.decimals);
    EXPECT_NEAR(edit.keyPressIncrementAfter(c.heldMs), c.increment, 1e-12)
        << c.heldMs << " ms, decimals " << c.decimals << ", range " << c.minimum << ".." << c.maximum;
  }
}

// A negative decimals count is stored as 0. The step is always 10^-decimals: 0 → 1, 1 → 0.1, 3 →
// 0.001.
TEST_F(KestoDoubleLineEditBaseTest, DecimalsSetTheStep) {
  struct Case {
    int decimals;
    int stored;
    double step;
  };
  const Case cases[] = {{0, 0, 1.0}, {1, 1, 0.1}, {3, 3, 0.001}, {-2, 0, 1.0}};
  for (const Case& c : cases) {
    KestoDoubleLineEditBase edit;
    edit.setDecimals(c.decimals);
    EXPECT_EQ(edit.decimals(), c.stored);
    EXPECT_DOUBLE_EQ(edit.keyPressIncrement(), c.step) << c.decimals;
  }
}

// With 0 decimals, the '.' key is dropped and the following digits still land, so typing "12.5"
// yields "125".
TEST_F(KestoDoubleLineEditBaseTest, PeriodIsSwallowedWithoutDecimals) {
  for (int decimals : {0, 2}) {
    KestoDoubleLineEditBase edit;
    edit.setDecimals(decimals);
    QTest::keyClicks(&edit, QStringLiteral("12.5"));
    EXPECT_EQ(edit.text(), decimals == 0 ? QStringLiteral("125") : QStringLiteral("12.5"));
  }
}

// The window must really be shown and active for focus to move. The second edit gives Return
// somewhere to send the focus.
TEST_F(KestoDoubleLineEditBaseTest, ReturnGivesUpTheFocusAndReportsTheValue) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new KestoDoubleLineEditBase;
  auto* other = new KestoDoubleLineEditBase;
  layout->addWidget(edit);
  layout->addWidget(other);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(edit->hasFocus());
  // Lets any queued focus handling run before the selection is read. Entering by Tab into an empty
  // field leaves nothing selected.
  QApplication::processEvents();
  EXPECT_EQ(edit->selectedText(), QString());
  QSignalSpy changed(edit, &KestoDoubleLineEditBase::valueChanged);
  QTest::keyClicks(edit, QStringLiteral("33.5"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(edit->hasFocus());
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_DOUBLE_EQ(changed.last()[0].toDouble(), 33.5);

  edit->setFocus(Qt::OtherFocusReason);  // a reason for which Qt's line edit selects nothing
  QApplication::processEvents();
  EXPECT_EQ(edit->selectedText(), QStringLiteral("33.5"));  // focus selects all
}

}  // namespace
