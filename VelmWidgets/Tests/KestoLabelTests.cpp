// Labels: styles and built-in images, style properties, clicks, press-and-hold on the shared
// timer, the label's own tooltip, pass-through while disabled, size hints and eliding.
#include "KestoLabel.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "HighDpiChildTestSupport.h"
#include "KestoFont.h"
#include "KestoGroupLabel.h"
#include "KestoPictureWidget.h"
#include "TestRoot.h"
#include "VelmDpiUtils.h"
#include "VelmMouseHoldInfo.h"
#include "WidgetsTestApp.h"

namespace kesto_label_tests {
namespace {

// Environment variable that marks the child process of the high-DPI test.
constexpr char kHighDpiChild[] = "VELM_LABELS_HIGH_DPI_CHILD";

bool InHighDpiChild() { return VelmWidgetsTest::InHighDpiChild(kHighDpiChild); }

// Runs the KestoLabelHighDpiChild tests again in a child on an off-screen display of ratio 2;
// true when they passed.
bool RunHighDpiChild() {
  // Re-runs only the KestoLabelHighDpiChild suite in a child process and reports whether it
  // passed.
  return VelmWidgetsTest::RunHighDpiChild(kHighDpiChild, "Retina", "KestoLabelHighDpiChild.*");
}

class KestoLabelTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmWidgetsTest::App(); }
};

// A widget under the label that counts the presses reaching it.
class PressCounter : public QWidget {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    // Accepting the press stops it from travelling on to the window.
    event->accept();
  }
};

TEST_F(KestoLabelTest, StartsAsAStandardTextLabelInTheMainFont) {
  KestoLabel label;
  EXPECT_EQ(label.labelStyle(), KestoLabel::StandardStyle);
  EXPECT_EQ(label.labelImage(), KestoLabel::NoImage);
  EXPECT_EQ(label.elideMode(), Qt::ElideNone);
  EXPECT_EQ(label.font().pointSize(), KestoFont::mainFontSize());
  EXPECT_EQ(label.indent(), 0);
  EXPECT_FALSE(label.isHoldEnabled());
  EXPECT_TRUE(label.toolTip().isEmpty());
  EXPECT_FALSE(label.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// Each property is found by name. Its notify signal must have the expected name, writing the
// current value must stay silent, and a new value is notified once. Enum values are written as
// plain ints.
TEST_F(KestoLabelTest, StylePropertiesNotifyOnlyOnChange) {
  struct Case {
    const char* property;
    const char* notify;
    int changed;
  };
  const Case cases[] = {
      {"labelStyle", "labelStyleChanged", KestoLabel::HeaderStyle},
      {"labelImage", "labelImageChanged", KestoLabel::WarningImage},
      {"elideMode", "elideModeChanged", Qt::ElideRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    KestoLabel label;
    const QMetaObject* meta = label.metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(c.property));
    ASSERT_TRUE(property.isValid());
    ASSERT_TRUE(property.hasNotifySignal());
    EXPECT_EQ(QByteArray(property.notifySignal().name()), QByteArray(c.notify));
    QSignalSpy spy(&label, property.notifySignal());
    const QVariant initial = property.read(&label);
    ASSERT_TRUE(property.write(&label, initial));
    EXPECT_EQ(spy.count(), 0);
    ASSERT_TRUE(property.write(&label, c.changed));
    EXPECT_EQ(property.read(&label).toInt(), c.changed);
    EXPECT_EQ(spy.count(), 1);
    ASSERT_TRUE(property.write(&label, c.changed));
    EXPECT_EQ(spy.count(), 1);
  }
}

// Both the notification badge and the image style clear the text, turn eliding off and force
// centre alignment.
TEST_F(KestoLabelTest, BadgeAndImageStylesClearTheTextAndCentre) {
  for (auto style : {KestoLabel::NotificationStyle, KestoLabel::LabelImageStyle}) {
    KestoLabel label;
    label.setText("some text");
    label.setElideMode(Qt::ElideMiddle);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.setLabelStyle(style);
    EXPECT_TRUE(label.text().isEmpty());
    EXPECT_EQ(label.elideMode(), Qt::ElideNone);
    EXPECT_EQ(label.alignment(), Qt::AlignCenter);
  }
  // The button badge then sets its number.
  KestoLabel badge;
  // Text set after the style change is kept, which is how a badge shows its number.
  badge.setLabelStyle(KestoLabel::NotificationStyle);
  badge.setText("7");
  EXPECT_EQ(badge.text(), "7");
  EXPECT_EQ(badge.labelStyle(), KestoLabel::NotificationStyle);
}

// Header style keeps the text but switches to the bold font of KestoFont::fontPlusSize.
TEST_F(KestoLabelTest, HeaderStyleIsTheBoldPlusFont) {
  KestoLabel label;
  label.setText("Header");
  label.setLabelStyle(KestoLabel::HeaderStyle);
  EXPECT_EQ(label.text(), "Header");
  EXPECT_EQ(label.font().pointSize(), KestoFont::fontPlusSize());
  EXPECT_EQ(label.font().weight(), QFont::Bold);
}

// Every image from GettingStarted01Image to WarningImage maps to a PNG in the VelmWidgets
// resources with an @2x twin of exactly twice the size. NoImage and LabelImage(16) both map to an
// empty path.
TEST_F(KestoLabelTest, EveryBuiltInImageLoadsAndFixesTheLabelSize) {
  EXPECT_TRUE(KestoLabel::labelImagePath(KestoLabel::NoImage).isEmpty());
  EXPECT_TRUE(KestoLabel::labelImagePath(KestoLabel::LabelImage(16)).isEmpty());
  for (int value = KestoLabel::GettingStarted01Image; value <= KestoLabel::WarningImage; ++value) {
    SCOPED_TRACE(value);
    const auto image = KestoLabel::LabelImage(value);
    const QString path = KestoLabel::labelImagePath(image);
    ASSERT_TRUE(path.startsWith(":/VelmWidgets/") && path.endsWith(".png"));
    const QImage expected(path);
    ASSERT_FALSE(expected.isNull());
    // The high-resolution twin exists at twice the size.
    const QImage twin(QString(path).replace(".png", "@2x.png"));
    ASSERT_FALSE(twin.isNull());
    EXPECT_EQ(twin.size(), expected.size() * 2);

    // Setting an image switches to LabelImageStyle, drops the text and fixes both the minimum and
    // the maximum size to the image's size.
    KestoLabel label;
    label.setText("replaced");
    label.setLabelImage(image);
    EXPECT_EQ(label.labelImage(), image);
    EXPECT_EQ(label.labelStyle(), KestoLabel::LabelImageStyle);
    EXPECT_TRUE(label.text().isEmpty());
    ASSERT_FALSE(label.pixmap().isNull());
    EXPECT_EQ(label.minimumSize(), expected.size());
    EXPECT_EQ(label.maximumSize(), expected.size());
    // The size hint must be at least the image size in both directions.
    EXPECT_EQ(label.minimumSizeHint().expandedTo(expected.size()), label.minimumSizeHint());
  }
}

TEST_F(KestoLabelTest, ShowsTheImageAsItsRenderedOutput) {
  KestoLabel label;
  label.setLabelImage(KestoLabel::LearnMoreBackgroundImage);
  const QImage expected =
      QImage(KestoLabel::labelImagePath(KestoLabel::LearnMoreBackgroundImage)).convertToFormat(QImage::Format_RGB32);
  label.resize(label.minimumSize());
  const QImage shown = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), expected.size());
  for (const QPoint& p : {QPoint(0, 0), QPoint(expected.width() / 2, 60), QPoint(expected.width() - 1, 119)})
    EXPECT_EQ(shown.pixel(p), expected.pixel(p)) << p.x() << "," << p.y();
}

TEST_F(KestoLabelTest, BackToStandardStyleRemovesTheImageAndFreesTheSize) {
  KestoLabel label;
  label.setLabelImage(KestoLabel::PhoneImage);
  ASSERT_FALSE(label.pixmap().isNull());
  QSignalSpy images(&label, &KestoLabel::labelImageChanged);
  // Leaving the image style clears the pixmap, resets the image to NoImage with one notification,
  // and restores Qt's free sizes, 0 to QWIDGETSIZE_MAX.
  label.setLabelStyle(KestoLabel::StandardStyle);
  EXPECT_TRUE(label.pixmap().isNull());
  EXPECT_EQ(label.labelImage(), KestoLabel::NoImage);
  EXPECT_EQ(images.count(), 1);
  EXPECT_EQ(label.minimumSize(), QSize(0, 0));
  EXPECT_EQ(label.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  label.setText("text again");
  EXPECT_EQ(label.text(), "text again");

  // A pixmap put on the label directly goes too.
  label.setPixmap(QPixmap(4, 4));
  // Any style change away from the image style also drops a pixmap set directly with setPixmap.
  label.setLabelStyle(KestoLabel::HeaderStyle);
  EXPECT_TRUE(label.pixmap().isNull());
}

TEST_F(KestoLabelTest, TextHintLeavesRoomForAThirdOfTheFontHeight) {
  KestoLabel label;
  label.setText("Text");
  const int height = QFontMetrics(label.font()).height();
  // The height hint adds a third of the font height, rounded up: a 16 px font gives at least 16 +
  // 6 = 22.
  EXPECT_GE(label.minimumSizeHint().height(), height + (height + 2) / 3);
}

TEST_F(KestoLabelTest, DisabledLabelLetsClicksThroughAndStaysSilent) {
  // The label lies over a sibling; a press reaches the sibling only through the label.
  QWidget window;
  window.resize(200, 100);
  auto* below = new PressCounter;
  below->setParent(&window);
  below->setGeometry(0, 0, 200, 100);
  auto* label = new KestoLabel(&window);
  label->setText("click");
  label->setGeometry(10, 10, 100, 40);
  label->raise();
  QSignalSpy clicks(label, &KestoLabel::clicked);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // Window point (30,20) lies inside the label's 10..110 x 10..50 area, so the enabled label takes
  // the press and the sibling gets none.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(below->presses, 0);

  label->setEnabled(false);
  // Disabling makes the label transparent for mouse events, so the press falls to the sibling and
  // no click is emitted.
  EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(below->presses, 1);

  label->setEnabled(true);
  EXPECT_FALSE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Disabling an ancestor disables the label as well.
  window.setEnabled(false);
  // The attribute follows the effective enabled state, so disabling an ancestor sets it too.
  EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// A release of any button emits clicked: right, middle, and a left release far outside the label
// make three. A double click is reported separately.
TEST_F(KestoLabelTest, ReleaseOfAnyButtonClicksAndDoubleClickIsReported) {
  KestoLabel label;
  label.resize(80, 30);
  label.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
  QSignalSpy clicks(&label, &KestoLabel::clicked);
  QSignalSpy doubles(&label, &KestoLabel::doubleClicked);
  QTest::mouseClick(&label, Qt::RightButton);
  QTest::mouseClick(&label, Qt::MiddleButton);
  // Released outside the label still counts.
  QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(500, 500));
  EXPECT_EQ(clicks.count(), 3);
  QTest::mouseDClick(&label, Qt::LeftButton);
  EXPECT_EQ(doubles.count(), 1);

  label.hide();
  // A click sent to the hidden label adds nothing.
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 3);
}

// With hold enabled, a left press starts the shared 500 ms timer. When it fires, holdLabelPressed
// is emitted; the later release emits clicked and holdLabelReleased once each and stops the timer.
TEST_F(KestoLabelTest, PressHeldForTheIntervalEmitsPressedThenReleased) {
  KestoLabel label;
  label.setHoldEnabled(true);
  label.resize(80, 30);
  label.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
  ASSERT_NE(KestoLabel::mMouseHoldInfo, nullptr);
  EXPECT_EQ(KestoLabel::mMouseHoldInfo->holdInterval(), 500);
  QSignalSpy pressed(&label, &KestoLabel::holdLabelPressed);
  QSignalSpy released(&label, &KestoLabel::holdLabelReleased);
  QSignalSpy clicks(&label, &KestoLabel::clicked);

  QElapsedTimer clock;
  clock.start();
  QTest::mousePress(&label, Qt::LeftButton);
  ASSERT_TRUE(pressed.wait(5000));
  EXPECT_GE(clock.elapsed(), 450);  // coarse timers may fire up to 5% early
  EXPECT_EQ(released.count(), 0);
  QTest::mouseRelease(&label, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(released.count(), 1);
  EXPECT_EQ(pressed.count(), 1);
  EXPECT_FALSE(KestoLabel::mMouseHoldInfo->timer()->isActive());
}

// A left release before the interval ends, and any right-button press, never emit
// holdLabelPressed. The 800 ms wait is longer than the 500 ms interval. Each release still emits
// clicked and holdLabelReleased.
TEST_F(KestoLabelTest, EarlyReleaseOrOtherButtonsNeverEmitPressed) {
  KestoLabel label;
  label.setHoldEnabled(true);
  label.resize(80, 30);
  label.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
  QSignalSpy pressed(&label, &KestoLabel::holdLabelPressed);
  QSignalSpy released(&label, &KestoLabel::holdLabelReleased);
  QSignalSpy clicks(&label, &KestoLabel::clicked);

  QTest::mousePress(&label, Qt::LeftButton);
  QTest::mouseRelease(&label, Qt::LeftButton);
  QTest::mousePress(&label, Qt::RightButton);
  EXPECT_FALSE(KestoLabel::mMouseHoldInfo->timer()->isActive());
  QTest::mouseRelease(&label, Qt::RightButton);
  EXPECT_FALSE(pressed.wait(800));
  EXPECT_EQ(clicks.count(), 2);
  EXPECT_EQ(released.count(), 2);

  // Without hold, a press does not start the timer and a release reports no hold.
  label.setHoldEnabled(false);
  QTest::mousePress(&label, Qt::LeftButton);
  EXPECT_FALSE(KestoLabel::mMouseHoldInfo->timer()->isActive());
  QTest::mouseRelease(&label, Qt::LeftButton);
  EXPECT_EQ(released.count(), 2);
}

// Every label shares one VelmMouseHoldInfo, counted by reference. It is created with the first
// label, and the timer is a single-shot "Mouse Hold Timer" with no parent. It is deleted when the
// last label goes and made again by the next.
TEST_F(KestoLabelTest, HoldTimerIsSharedAndLivesWhileLabelsDo) {
  // Labels of other suites may still exist; count from theirs.
  const int others = KestoLabel::mMouseHoldInfo ? KestoLabel::mMouseHoldInfo->RefCount() : 0;
  {
    auto first = std::make_unique<KestoLabel>();
    VelmMouseHoldInfo* shared = KestoLabel::mMouseHoldInfo;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->RefCount(), others + 1);
    EXPECT_EQ(shared->timer()->objectName(), "Mouse Hold Timer");
    EXPECT_TRUE(shared->timer()->isSingleShot());
    EXPECT_EQ(shared->timer()->parent(), nullptr);
    {
      // A KestoGroupLabel joins the same shared object and raises the count while it lives.
      KestoGroupLabel second;
      EXPECT_EQ(KestoLabel::mMouseHoldInfo, shared);
      EXPECT_EQ(shared->RefCount(), others + 2);
    }
    EXPECT_EQ(shared->RefCount(), others + 1);
    first.reset();
    if (others == 0) {
      // Only when no label from elsewhere remains can the shared object be expected to be gone.
      EXPECT_EQ(KestoLabel::mMouseHoldInfo, nullptr);
    }
  }
  KestoLabel again;
  ASSERT_NE(KestoLabel::mMouseHoldInfo, nullptr);
  EXPECT_EQ(KestoLabel::mMouseHoldInfo->RefCount(), others + 1);
}

// The label keeps its tooltip text itself, so QWidget::toolTip stays empty and no delayed Qt
// tooltip is triggered. An enter event shows the text at once.
TEST_F(KestoLabelTest, OwnTooltipShowsAtOnceOnEnter) {
  KestoLabel label;
  label.resize(80, 30);
  label.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
  label.setToolTip("Right away");
  EXPECT_EQ(label.toolTip(), "Right away");
  EXPECT_TRUE(label.QWidget::toolTip().isEmpty());
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(label.mapToGlobal(QPoint(5, 5))));
  QApplication::sendEvent(&label, &enter);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Right away");
  // The tooltip is hidden so later tests do not start with one visible.
  QToolTip::hideText();
}

// The static helper works on any QLabel. Text too wide for 60 px is cut at the right with the
// U+2026 ellipsis to fit the width, and the full text becomes the tooltip; text that fits is set
// unchanged.
TEST_F(KestoLabelTest, ElidedTextFitsTheAdjustedWidthAndKeepsTheFullTextAsTooltip) {
  QLabel label;
  label.resize(60, 20);
  const QString text = "A rather long text that cannot fit";
  KestoLabel::setElidedText(&label, text, Qt::ElideRight);
  EXPECT_NE(label.text(), text);
  EXPECT_TRUE(label.text().endsWith(QChar(0x2026)));
  EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), 60);
  EXPECT_EQ(label.toolTip(), text);
  KestoLabel::setElidedText(&label, "Fits", Qt::ElideRight);
  EXPECT_EQ(label.text(), "Fits");

  struct Case {
    int indent;
    QFrame::Shape shape;
    bool adjusted;
  };
  // The width is reduced only when the indent is -1 and a frame is drawn. The reduction is half
  // the advance of 'x': if 'x' is 7 px wide, 100 becomes 97.
  const Case cases[] = {{-1, QFrame::Box, true}, {0, QFrame::Box, false}, {-1, QFrame::NoFrame, false}};
  for (const Case& c : cases) {
    QLabel framed;
    framed.setIndent(c.indent);
    framed.setFrameShape(c.shape);
    const int half = framed.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    EXPECT_EQ(KestoLabel::adjustWidthForIndentAndFrameWidth(&framed, 100), c.adjusted ? 100 - half : 100);
  }
}

// The group label starts in the large font and keeps it when a KestoFont of size 17 is set on its
// root.
TEST_F(KestoLabelTest, GroupLabelUsesTheLargeFontAndKeepsIt) {
  QWidget root;
  auto* group = new KestoGroupLabel(&root);
  EXPECT_EQ(group->font().pointSize(), KestoFont::largeFontSize());
  KestoFont::setFont(KestoFont(17), &root);
  EXPECT_EQ(group->font().pointSize(), KestoFont::largeFontSize());
}

TEST_F(KestoLabelTest, HighResolutionImagesKeepTheLogicalSize) {
  // In the child this test is skipped, so it does not start another child.
  if (InHighDpiChild()) GTEST_SKIP();
  EXPECT_TRUE(RunHighDpiChild());
}

// Run only in the child, on a display of ratio 2.
TEST(KestoLabelHighDpiChild, ImagesComeFromTheDoubleFilesAtHalfTheirPixelSize) {
  if (!InHighDpiChild()) GTEST_SKIP();
  VelmWidgetsTest::App();
  ASSERT_TRUE(VelmDpiUtils::canUseHighDpiImages());
  const QString path = KestoLabel::labelImagePath(KestoLabel::WarningImage);
  const QSize logical = QImage(path).size();

  KestoLabel label;
  label.setLabelImage(KestoLabel::WarningImage);
  ASSERT_FALSE(label.pixmap().isNull());
  EXPECT_EQ(label.pixmap().size(), logical * 2);
  EXPECT_EQ(label.pixmap().devicePixelRatio(), 2.0);
  EXPECT_EQ(label.minimumSize(), logical);
  EXPECT_EQ(label.maximumSize(), logical);

  KestoPictureWidget picture;
  // The picture widget, given the base path, also loads the double-size file.
  picture.setPixmap(path);
  EXPECT_EQ(picture.pixmap().size(), logical * 2);
}

}  // namespace
}  // namespace kesto_label_tests
