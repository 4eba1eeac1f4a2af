// The styled spin box: the label and emphasised range it hands the style, its size from the
// style, stepping by keys and by its arrows, and its rendering through the application style
// with a line edit that paints nothing.
#include "KestoSpinBox.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "KestoStyle.h"
#include "KestoStyleOptionSpinBox.h"
#include "StylePainterTestSupport.h"

namespace kesto_spin_box_tests {
namespace {

using namespace VelmWidgetsTest;

// Renders into an image the size of the widget, cleared to transparent so that every pixel the
// widget leaves unpainted keeps alpha 0. The default DrawChildren flag includes the child line
// edit. Passing {} leaves children out, which lets a test compare the two pictures.
QImage Render(QWidget& widget, QWidget::RenderFlags flags = QWidget::DrawChildren) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), flags);
  return image;
}

// Fixture that gives each test its own spin box drawn by its own KestoStyle. The range 0 to 100000
// holds every value the tests set, up to 99999.
class KestoSpinBoxTest : public ::testing::Test {
 protected:
  // The style is set before the range and the value. The 120 by 24 size is what the pixel loops in
  // the rendering test walk over.
  void SetUp() override {
    fStyle = std::make_unique<KestoStyle>();
    fSpin.setStyle(fStyle.get());
    fSpin.setRange(0, 100000);
    fSpin.setValue(1234);
    fSpin.resize(120, 24);
  }
  // Detaches the fixture's style from the spin box before the members are destroyed, so the widget
  // no longer points at the style.
  void TearDown() override { fSpin.setStyle(nullptr); }

  // The application and the theme come before the widget.
  const bool fThemeLoaded = (LoadTheme(), true);
  // Owned here because QWidget::setStyle does not take ownership of the style it is given.
  std::unique_ptr<KestoStyle> fStyle;
  KestoSpinBox fSpin;
};

// Emphasis is only reported under the pointer. Then a selection gives a half-open range, for
// example start 1 and length 2 give 1 to 3. With no selection the range is the whole "1234", 0 to
// 4. Away from the pointer both ends are -1 whatever is selected.
TEST_F(KestoSpinBoxTest, OptionCarriesTheTextAndTheEmphasisedRangeUnderThePointer) {
  const struct {
    bool underMouse;
    int selectionStart;  // -1: nothing selected
    int selectionLength;
    int expectedStart;
    int expectedEnd;
  } cases[] = {
      {false, -1, 0, -1, -1},
      {false, 1, 2, -1, -1},
      {true, -1, 0, 0, 4},  // nothing selected: the whole text
      {true, 1, 2, 1, 3},
      {true, 0, 4, 0, 4},
  };
  for (const auto& c : cases) {
    // Sets the attribute directly instead of moving a real pointer.
    fSpin.setAttribute(Qt::WA_UnderMouse, c.underMouse);
    QLineEdit* edit = fSpin.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // Clears the previous case's selection so that each row starts with nothing selected.
    edit->deselect();
    if (c.selectionStart >= 0) edit->setSelection(c.selectionStart, c.selectionLength);
    KestoStyleOptionSpinBox option;
    fSpin.initStyleOption(&option);
    EXPECT_EQ(option.labelText, QStringLiteral("1234"));
    // The streamed values name the failing row in the message.
    EXPECT_EQ(option.emphasisStart, c.expectedStart) << c.underMouse << " " << c.selectionStart;
    EXPECT_EQ(option.emphasisEnd, c.expectedEnd) << c.underMouse << " " << c.selectionStart;
  }
}

// When the option is built with 1, the spin box fills only Qt's fields. Under the pointer the
// label stays empty and both emphasis ends stay at 0, not -1.
TEST_F(KestoSpinBoxTest, PlainQtOptionGetsOnlyQtFields) {
  fSpin.setAttribute(Qt::WA_UnderMouse, true);
  KestoStyleOptionSpinBox option(1);
  fSpin.initStyleOption(&option);
  EXPECT_TRUE(option.state & QStyle::State_Enabled);
  EXPECT_TRUE(option.labelText.isEmpty());
  EXPECT_EQ(option.emphasisStart, 0);
  EXPECT_EQ(option.emphasisEnd, 0);
}

// Going from 1 to 99999 widens the hint by exactly the difference in text width, and the height
// stays the same. So the hint is a fixed frame plus the width of the shown value, and
// minimumSizeHint is that same size.
TEST_F(KestoSpinBoxTest, SizeHintMeasuresTheShownValue) {
  const QFontMetrics metrics(fSpin.font());
  fSpin.setValue(1);
  const QSize narrow = fSpin.sizeHint();
  fSpin.setValue(99999);
  const QSize wide = fSpin.sizeHint();
  EXPECT_EQ(wide.width() - narrow.width(),
            metrics.size(0, QStringLiteral("99999")).width() - metrics.size(0, QStringLiteral("1")).width());
  EXPECT_EQ(wide.height(), narrow.height());
  EXPECT_GE(wide.height(), metrics.height());
  EXPECT_EQ(fSpin.minimumSizeHint(), wide);
}

TEST_F(KestoSpinBoxTest, SteppingByKeysAndArrows) {
  // The spy is cleared after the setup calls, so only the four steps below are counted.
  QSignalSpy spy(&fSpin, qOverload<int>(&QSpinBox::valueChanged));
  fSpin.setRange(0, 10);
  fSpin.setValue(5);
  spy.clear();
  QTest::keyClick(&fSpin, Qt::Key_Up);
  EXPECT_EQ(fSpin.value(), 6);
  // From 6 with a step of 3: Up gives 9, the next Up would give 12 and stops at the maximum 10,
  // and Down gives 7.
  fSpin.setSingleStep(3);
  QTest::keyClick(&fSpin, Qt::Key_Up);
  EXPECT_EQ(fSpin.value(), 9);
  QTest::keyClick(&fSpin, Qt::Key_Up);  // clamped at the maximum
  EXPECT_EQ(fSpin.value(), 10);
  QTest::keyClick(&fSpin, Qt::Key_Down);
  EXPECT_EQ(fSpin.value(), 7);
  EXPECT_EQ(spy.count(), 4);

  // The rectangles are in the spin box's own coordinates, since their centres are clicked
  // directly. They are asserted non-empty first so that no test clicks an empty rectangle.
  const QRect up = fSpin.arrowRect(QStyle::SC_SpinBoxUp);
  const QRect down = fSpin.arrowRect(QStyle::SC_SpinBoxDown);
  ASSERT_FALSE(up.isEmpty());
  ASSERT_FALSE(down.isEmpty());
  EXPECT_LT(up.top(), down.top());
  EXPECT_TRUE(fSpin.rect().contains(up.center()));
  // With a step of 3, the down arrow takes 7 to 4 and the up arrow takes 4 back to 7.
  QTest::mouseClick(&fSpin, Qt::LeftButton, Qt::NoModifier, down.center());
  EXPECT_EQ(fSpin.value(), 4);
  QTest::mouseClick(&fSpin, Qt::LeftButton, Qt::NoModifier, up.center());
  EXPECT_EQ(fSpin.value(), 7);
}

TEST_F(KestoSpinBoxTest, StylePaintsCapsuleAndTextTheLineEditNothing) {
  // Pixel (60, 2) is near the top in the middle, inside the capsule. Text is searched for in rows
  // 4 to 19 across the full width.
  const QImage image = Render(fSpin);
  EXPECT_TRUE(ColorAt(image, 60, 2, ThemeColor(KestoPalette::Normal, KestoPalette::SpinBoxBackground)));
  EXPECT_FALSE(Painted(image, 0, 0));  // rounded corner
  const QColor text = ThemeColor(KestoPalette::Normal, KestoPalette::SpinBoxText);
  bool textPainted = false;
  for (int y = 4; y < 20 && !textPainted; ++y)
    for (int x = 0; x < 120 && !textPainted; ++x) textPainted = ColorAt(image, x, y, text);
  EXPECT_TRUE(textPainted);
  // The line edit child adds nothing to the picture.
  EXPECT_EQ(image, Render(fSpin, {}));

  // Under the pointer: the highlighted capsule and the emphasised (bold) text.
  fSpin.setAttribute(Qt::WA_UnderMouse, true);
  const QImage hovered = Render(fSpin);
  EXPECT_TRUE(ColorAt(hovered, 60, 2, ThemeColor(KestoPalette::Highlighted, KestoPalette::SpinBoxBackground)));
  // The ink counts compare the plain picture in the normal text colour with the hovered picture in
  // the highlighted text colour. Bold glyphs should cover more pixels.
  int plainInk = 0;
  int boldInk = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 120; ++x) {
      plainInk += ColorAt(image, x, y, text) ? 1 : 0;
      boldInk += ColorAt(hovered, x, y, ThemeColor(KestoPalette::Highlighted, KestoPalette::SpinBoxText)) ? 1 : 0;
    }
  EXPECT_GT(boldInk, plainInk);
}

}  // namespace
}  // namespace kesto_spin_box_tests
