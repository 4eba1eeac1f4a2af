// The styled frame: corner shapes, radius and overlay as notified properties, the frame
// option it fills, help signals on pointer entry and exit, and its pixels through the style.
#include "KestoFrame.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleFactory>

#include <climits>
#include <vector>

#include "KestoStyleOptionFrame.h"
#include "KestoStyleOptionLineEdit.h"
#include "StylePainterTestSupport.h"

namespace kesto_frame_tests {
namespace {

using F = KestoFrame;
using P = KestoPalette;
using VelmWidgetsTest::RenderWidget;
using VelmWidgetsTest::ShowsColor;
using VelmWidgetsTest::Transparent;

// Re-exposes the protected initStyleOption and inherits the constructors so tests can fill options
// directly.
class OpenFrame : public KestoFrame {
 public:
  using KestoFrame::initStyleOption;
  using KestoFrame::KestoFrame;
};

// Records the shaped frames the widget asks it to draw.
class RecordingStyle : public QProxyStyle {
 public:
  RecordingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  struct Drawn {
    int version;
    F::CornerShapes shapes;
  };
  // Mutable because drawControl is const but must record each call.
  mutable std::vector<Drawn> drawn;

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    // Only CE_ShapedFrame is recorded. The option is read as the extended frame option only when
    // its version says so; otherwise shapes stays empty.
    if (element == CE_ShapedFrame) {
      F::CornerShapes shapes;
      if (KestoStyleOptionFrame::isExtendedVersion(option->version))
        shapes = static_cast<const KestoStyleOptionFrame*>(option)->cornerShapes;
      drawn.push_back({option->version, shapes});
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

class KestoFrameTest : public VelmWidgetsTest::StylePainterTest {};

// The radius starts at INT_MAX rather than a pixel value. RoundFull=15 means the four per-corner
// bits, and RoundLeft is the union of the two left corners.
TEST_F(KestoFrameTest, StartsSquareWithoutAChosenRadiusOrOverlay) {
  KestoFrame frame;
  EXPECT_EQ(frame.cornerShapes(), F::CornerShapeNone);
  EXPECT_EQ(frame.cornerRadius(), INT_MAX);
  EXPECT_FALSE(frame.hudOverlay());
  EXPECT_EQ(int(F::CornerShapeRoundFull), 15);
  EXPECT_EQ(F::CornerShapes(F::CornerShapeRoundTopLeft | F::CornerShapeRoundBottomLeft), F::CornerShapeRoundLeft);
}

// Besides notifying once per real change, the signal's single argument must equal the new value.
TEST_F(KestoFrameTest, ValuesArePropertiesNotifiedOnlyOnChange) {
  const struct {
    const char* property;
    const char* signal;
    QVariant value;
  } cases[] = {
      {"cornerShapes", SIGNAL(cornerShapesChanged(KestoFrame::CornerShapes)),
       QVariant::fromValue(F::CornerShapes(F::CornerShapeRoundTop))},
      {"cornerRadius", SIGNAL(cornerRadiusChanged(int)), QVariant(6)},
      {"hudOverlay", SIGNAL(hudOverlayChanged(bool)), QVariant(true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    KestoFrame frame;
    QSignalSpy spy(&frame, c.signal);
    ASSERT_TRUE(spy.isValid());
    ASSERT_TRUE(frame.setProperty(c.property, c.value));
    EXPECT_EQ(frame.property(c.property), c.value);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0), c.value);
    ASSERT_TRUE(frame.setProperty(c.property, c.value));
    EXPECT_EQ(spy.count(), 1);
  }
}

// A raised frame shadow shows up as State_Raised in the option state. Shape, radius and overlay
// are copied alongside it.
TEST_F(KestoFrameTest, FillsOnlyTheStylesFrameOption) {
  OpenFrame frame;
  frame.setFrameShape(QFrame::StyledPanel);
  frame.setFrameShadow(QFrame::Raised);
  frame.setCornerShapes(F::CornerShapeRoundRight);
  frame.setCornerRadius(7);
  frame.setHudOverlay(true);

  KestoStyleOptionFrame option;
  frame.initStyleOption(&option);
  EXPECT_EQ(option.frameShape, QFrame::StyledPanel);
  EXPECT_TRUE(option.state & QStyle::State_Raised);
  EXPECT_EQ(option.cornerShapes, F::CornerShapeRoundRight);
  EXPECT_EQ(option.cornerRadius, 7);
  EXPECT_TRUE(option.hudOverlay);

  // Options of the same Qt type that are not the frame option keep their own fields.
  QStyleOptionFrame plain;
  // A plain QStyleOptionFrame still gets Qt's frame fields such as frameShape.
  frame.initStyleOption(&plain);
  EXPECT_EQ(plain.frameShape, QFrame::StyledPanel);
  KestoStyleOptionLineEdit lineEdit;
  const KestoStyleOptionLineEdit pristine;
  // A line-edit option has the same Qt type but a different version. It keeps its own version, and
  // its borderStyle stays as in a default-constructed option, so the extended fields go only to
  // options whose version is the frame's.
  frame.initStyleOption(&lineEdit);
  EXPECT_EQ(lineEdit.version, int(KestoStyleOptionLineEdit::Version));
  EXPECT_EQ(lineEdit.borderStyle, pristine.borderStyle);
}

// The style is declared before the frame, so it outlives the widget that uses it.
TEST_F(KestoFrameTest, PaintsAsAShapedFrameWithItsOption) {
  RecordingStyle style;
  KestoFrame frame;
  frame.setStyle(&style);
  frame.setCornerShapes(F::CornerShapeRoundBottom);
  frame.resize(40, 20);
  (void)RenderWidget(frame);
  // One paint asks for exactly one shaped frame, carrying the extended option version and the
  // frame's corner shapes.
  ASSERT_EQ(style.drawn.size(), 1u);
  EXPECT_EQ(style.drawn[0].version, int(KestoStyleOptionFrame::Version));
  EXPECT_EQ(style.drawn[0].shapes, F::CornerShapeRoundBottom);
}

// The frame is 60x40 with radius 8. Its centre must show FrameBackground, or
// FrameOverlayBackground when hudOverlay is set, and a corner pixel is clear only when that corner
// is rounded; RoundTop clears (0,0) but not (59,39).
TEST_F(KestoFrameTest, RenderedCornersAndBackgroundFollowTheFrame) {
  const struct {
    F::CornerShapes shapes;
    bool overlay;
    P::PaletteRole role;
    bool topLeftClear, bottomRightClear;
  } cases[] = {
      {F::CornerShapeNone, false, P::FrameBackground, false, false},
      {F::CornerShapeRoundFull, false, P::FrameBackground, true, true},
      {F::CornerShapeRoundTop, false, P::FrameBackground, true, false},
      {F::CornerShapeRoundBottom, true, P::FrameOverlayBackground, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "shapes " << int(c.shapes) << " overlay " << c.overlay);
    KestoFrame frame;
    frame.setStyle(fStyle.get());
    frame.setFrameShape(QFrame::StyledPanel);
    frame.setCornerShapes(c.shapes);
    frame.setCornerRadius(8);
    frame.setHudOverlay(c.overlay);
    frame.resize(60, 40);
    const QImage image = RenderWidget(frame);
    EXPECT_TRUE(ShowsColor(image, 30, 20, Role(P::Normal, c.role)));
    EXPECT_EQ(Transparent(image, 0, 0), c.topLeftClear);
    EXPECT_EQ(Transparent(image, 59, 39), c.bottomRightClear);
  }
}

// An enter event emits showHelp once; the leave event that follows emits hideHelp once and no
// further showHelp.
TEST_F(KestoFrameTest, PointerEntryAndExitAskForHelp) {
  KestoFrame frame;
  QSignalSpy show(&frame, &KestoFrame::showHelp);
  QSignalSpy hide(&frame, &KestoFrame::hideHelp);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&frame, &enter);
  EXPECT_EQ(show.count(), 1);
  EXPECT_EQ(hide.count(), 0);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&frame, &leave);
  EXPECT_EQ(show.count(), 1);
  EXPECT_EQ(hide.count(), 1);
}

}  // namespace
}  // namespace kesto_frame_tests
