// The framework's tool button: its constructors, the built-in images at both resolutions,
// the values it hands to the style's option and their pixels, the window-wide shortcut, the
// shortcut tooltip, double clicks and clicks while disabled.
#include "KestoToolButton.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "HighDpiChildTestSupport.h"
#include "KestoFont.h"
#include "KestoStyleOptionToolButton.h"
#include "MousePassThroughTestSupport.h"
#include "StylePainterTestSupport.h"
#include "VelmDpiUtils.h"
#include "VelmKeySequence.h"
#include "VelmWidgetUtils.h"

namespace kesto_tool_button_tests {
namespace {

using T = KestoToolButton;
using P = KestoPalette;
using VelmWidgetsTest::RenderWidget;
using VelmWidgetsTest::ShowsColor;

// Name given to the high-DPI child helpers; it marks the re-run process that holds the
// scaled-display test.
constexpr char kScaledChild[] = "VELM_TOOL_BUTTON_SCALED_CHILD";
// The tinting flags that both the image constructor and setButtonImage leave on the button;
// several tests expect exactly this value.
constexpr unsigned kImageTintings = 0xFF000;

// Exposes the option the button fills.
class OpenToolButton : public KestoToolButton {
 public:
  using KestoToolButton::KestoToolButton;
  using KestoToolButton::initStyleOption;
};

// Takes a 24×24 pixmap at the given ratio (48×48 pixels at ratio 2), checks the ratio it reports,
// then resets the ratio and format so that == with a Stored image compares pixels alone.
QImage IconImage(const QAbstractButton& button, QIcon::Mode mode, QIcon::State state, qreal ratio = 1.0) {
  QImage image = button.icon().pixmap(QSize(24, 24), ratio, mode, state).toImage();
  EXPECT_EQ(image.devicePixelRatio(), ratio);
  image.setDevicePixelRatio(1.0);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The image's pixels, as a pixmap stores them.
QImage Stored(const QString& path) {
  // Uses the same ratio and format normalisation as IconImage, so a resource file compares equal
  // to the pixmap made from it.
  QImage image(path);
  image.setDevicePixelRatio(1.0);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The StylePainterTest base supplies fStyle, the style used for size hints and rendering below.
class KestoToolButtonTest : public VelmWidgetsTest::StylePainterTest {};

// The three constructors differ: the default one keeps its own icon size and has no size limits,
// the icon one is fixed at 32×32 with a 24×24 icon, and the image one takes the image's 20×18 as
// its minimum and grows horizontally.
TEST_F(KestoToolButtonTest, ConstructorsSetUpTheirKindOfButton) {
  QImage image(20, 18, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::red);

  KestoToolButton plain;
  KestoToolButton withIcon{QIcon(pixmap)};
  KestoToolButton withImage(image);
  const struct {
    const char* name;
    const KestoToolButton& button;
    T::ButtonStyle style;
    unsigned tintings;
    QSize iconSize;
    QSize minimum;
    QSize maximum;
    QSizePolicy::Policy horizontal;
    QSizePolicy::Policy vertical;
  } cases[] = {
      {"parent", plain, T::IconStyle, 0xF0, plain.iconSize(), QSize(0, 0), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
       QSizePolicy::Fixed, QSizePolicy::Fixed},
      {"icon", withIcon, T::IconStyle, 0xF0, QSize(24, 24), QSize(32, 32), QSize(32, 32), QSizePolicy::Fixed,
       QSizePolicy::Fixed},
      {"image", withImage, T::IconOnOffStyle, kImageTintings, QSize(24, 24), QSize(20, 18),
       QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), QSizePolicy::Preferred, QSizePolicy::Fixed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.button.isCheckable());
    EXPECT_EQ(c.button.toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(c.button.buttonStyle(), c.style);
    EXPECT_EQ(unsigned(c.button.iconTinting()), c.tintings);
    EXPECT_EQ(c.button.iconSize(), c.iconSize);
    EXPECT_EQ(c.button.minimumSize(), c.minimum);
    EXPECT_EQ(c.button.maximumSize(), c.maximum);
    EXPECT_EQ(c.button.sizePolicy().horizontalPolicy(), c.horizontal);
    EXPECT_EQ(c.button.sizePolicy().verticalPolicy(), c.vertical);
    EXPECT_EQ(c.button.font(), KestoFont::mainFont());
    EXPECT_EQ(c.button.buttonImage(), T::NoImage);
    EXPECT_EQ(c.button.backgroundStyle(), T::BackgroundStyleToolButton);
    EXPECT_EQ(c.button.toolTipDirection(), T::ToolTipDirectionAuto);
    EXPECT_TRUE(c.button.toolTipImage().isEmpty());
    EXPECT_TRUE(c.button.toolName().isEmpty());
    EXPECT_TRUE(c.button.supportNestedSetCurrentToolButton());
  }
  // The image shows in both states.
  EXPECT_EQ(IconImage(withImage, QIcon::Normal, QIcon::On).pixelColor(10, 9), QColor(Qt::white));
  EXPECT_EQ(IconImage(withImage, QIcon::Normal, QIcon::Off).pixelColor(10, 9), QColor(Qt::white));
}

// initOnOffStyle emits iconTintingChanged once, carrying the new value, and the on and off images
// appear unchanged in Normal, Active and Disabled modes.
TEST_F(KestoToolButtonTest, OnAndOffImagesShowInEveryMode) {
  QImage on(24, 24, QImage::Format_ARGB32);
  on.fill(Qt::green);
  QImage off(24, 24, QImage::Format_ARGB32);
  off.fill(Qt::blue);
  KestoToolButton button;
  QSignalSpy tinting(&button, &KestoToolButton::iconTintingChanged);
  button.initOnOffStyle(on, off, KestoIconPalette::IconTintings(0x1000));
  EXPECT_EQ(button.buttonStyle(), T::IconOnOffStyle);
  ASSERT_EQ(tinting.count(), 1);
  EXPECT_EQ(unsigned(tinting[0][0].value<KestoIconPalette::IconTintings>()), 0x1000u);
  for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled}) {
    SCOPED_TRACE(int(mode));
    EXPECT_EQ(IconImage(button, mode, QIcon::On).pixelColor(12, 12), QColor(Qt::green));
    EXPECT_EQ(IconImage(button, mode, QIcon::Off).pixelColor(12, 12), QColor(Qt::blue));
  }
}

TEST_F(KestoToolButtonTest, EveryBuiltInImageShowsInBothStates) {
  KestoToolButton button;
  // The map holds 38 entries and leaves out NoImage; the loop below walks every value from
  // DualModeImage to DeleteImage, and the empty-resource assert fails if any value in that span
  // has no entry.
  ASSERT_EQ(T::sButtonImageToResourceUrlMap.size(), 38);
  EXPECT_FALSE(T::sButtonImageToResourceUrlMap.contains(T::NoImage));
  EXPECT_EQ(T::sButtonImageToResourceUrlMap.value(T::PrintLandscape),
            QStringLiteral(":/VelmWidgets/Print/PrintLandscape.png"));
  for (int value = T::DualModeImage; value <= T::DeleteImage; ++value) {
    const auto image = T::ButtonImage(value);
    const QString resource = T::sButtonImageToResourceUrlMap.value(image);
    SCOPED_TRACE(resource.toStdString());
    ASSERT_FALSE(resource.isEmpty());
    const QImage expected = Stored(resource);
    ASSERT_EQ(expected.size(), QSize(24, 24));
    // Each built-in image needs a 24×24 file plus a 48×48 double-resolution file beside it.
    EXPECT_EQ(QImage(VelmWidgetUtils::doubleResolutionPath(resource)).size(), QSize(48, 48));

    button.setButtonImage(image);
    EXPECT_EQ(button.buttonImage(), image);
    EXPECT_EQ(button.buttonStyle(), T::IconOnOffStyle);
    EXPECT_EQ(unsigned(button.iconTinting()), kImageTintings);
    EXPECT_EQ(button.minimumSize(), QSize(24, 24));
    EXPECT_TRUE(IconImage(button, QIcon::Normal, QIcon::On) == expected);
    EXPECT_TRUE(IconImage(button, QIcon::Normal, QIcon::Off) == expected);
    // A fully transparent resource would still match its own pixmap, so the image must also have
    // some visible pixels.
    EXPECT_FALSE(VelmWidgetsTest::AreaTransparent(expected, expected.rect()));
  }
  // The application's own tool-button images sit beside them.
  for (const char* name : {"Preferences", "Help", "Settings"}) {
    const QString path = QStringLiteral(":/VelmWidgets/ToolButtons/%1.png").arg(QLatin1String(name));
    EXPECT_EQ(QImage(path).size(), QSize(24, 24)) << name;
    EXPECT_EQ(QImage(VelmWidgetUtils::doubleResolutionPath(path)).size(), QSize(48, 48)) << name;
  }
}

// Setting the image it already has changes nothing: the red replacement icon and NoIconTinting set
// after the first call both survive the repeat.
TEST_F(KestoToolButtonTest, SettingTheSameImageAgainDoesNothing) {
  KestoToolButton button;
  button.setButtonImage(T::AddImage);
  QPixmap replacement(24, 24);
  replacement.fill(Qt::red);
  button.setIcon(QIcon(replacement));
  button.setIconTinting(KestoIconPalette::NoIconTinting);
  button.setButtonImage(T::AddImage);
  EXPECT_EQ(IconImage(button, QIcon::Normal, QIcon::Off).pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(button.iconTinting(), KestoIconPalette::IconTintings(KestoIconPalette::NoIconTinting));
  // NoImage is stored and leaves the icon as it is.
  button.setButtonImage(T::NoImage);
  EXPECT_EQ(button.buttonImage(), T::NoImage);
  EXPECT_EQ(IconImage(button, QIcon::Normal, QIcon::Off).pixelColor(0, 0), QColor(Qt::red));
}

// Each property is set twice with the same value; for the notified ones, the spy must see exactly
// one emission carrying that value.
TEST_F(KestoToolButtonTest, StyleValuesAreNotifiedOnlyOnChange) {
  const struct {
    const char* property;
    const char* signal;
    QVariant value;
  } cases[] = {
      {"backgroundStyle", SIGNAL(backgroundStyleChanged(KestoToolButton::BackgroundStyle)),
       QVariant::fromValue(T::BackgroundStyleAccentButton)},
      {"iconTinting", SIGNAL(iconTintingChanged(KestoIconPalette::IconTintings)),
       QVariant::fromValue(KestoIconPalette::IconTintings(0x1100))},
      {"buttonStyle", nullptr, QVariant::fromValue(T::IconGroupTopStyle)},
      {"buttonImage", nullptr, QVariant::fromValue(T::TextBold)},
      {"toolTipImage", nullptr, QVariant(QStringLiteral(":/tip.gif"))},
      {"toolTipDetailed", nullptr, QVariant(QStringLiteral("More"))},
      {"toolTipUrl", nullptr, QVariant(QStringLiteral("https://example.com/"))},
      {"toolTipDirection", nullptr, QVariant::fromValue(T::ToolTipDirectionAbove)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    KestoToolButton button;
    std::unique_ptr<QSignalSpy> spy;
    if (c.signal != nullptr) {
      spy = std::make_unique<QSignalSpy>(&button, c.signal);
      ASSERT_TRUE(spy->isValid());
    }
    // QObject::setProperty returns true only for declared properties, so this also checks that
    // each name is a real property rather than a dynamic one.
    ASSERT_TRUE(button.setProperty(c.property, c.value));
    EXPECT_EQ(button.property(c.property), c.value);
    ASSERT_TRUE(button.setProperty(c.property, c.value));
    if (spy) {
      ASSERT_EQ(spy->count(), 1);
      EXPECT_EQ(spy->at(0).at(0), c.value);
    }
  }
}

// A single & would be taken as a mnemonic marker, so the button doubles it in the option text it
// hands to the style.
TEST_F(KestoToolButtonTest, FillsTheStylesOptionAndDoublesAmpersands) {
  OpenToolButton button;
  button.setText(QStringLiteral("Cut & Paste"));
  button.setButtonStyle(T::IconGroupBottomStyle);
  button.setBackgroundStyle(T::BackgroundStyleComboBoxStandard);
  button.setIconTinting(KestoIconPalette::IconTintings(0x2200));

  KestoStyleOptionToolButton option;
  button.initStyleOption(&option);
  EXPECT_EQ(option.text, QStringLiteral("Cut && Paste"));
  EXPECT_EQ(option.buttonStyle, T::IconGroupBottomStyle);
  EXPECT_EQ(option.backgroundStyle, T::BackgroundStyleComboBoxStandard);
  EXPECT_EQ(unsigned(option.iconTintings), 0x2200u);

  // A plain Qt option gets the doubled text and nothing else.
  QStyleOptionToolButton plain;
  button.initStyleOption(&plain);
  EXPECT_EQ(plain.text, QStringLiteral("Cut && Paste"));
  // A plain option keeps version 1, so the button writes only the text into it and none of the
  // extended fields.
  EXPECT_EQ(plain.version, 1);

  // The size hint is the style's size for that option.
  button.setStyle(fStyle.get());
  KestoStyleOptionToolButton sized;
  button.initStyleOption(&sized);
  // sizeHint must equal the style's size for a fully filled extended option with an empty contents
  // size.
  EXPECT_EQ(button.sizeHint(), fStyle->sizeFromContents(QStyle::CT_ToolButton, &sized, QSize(), &button));
}

// Each case renders AddImage at 32×32: untinted it keeps the images' grey; tinted, it takes the
// tool-button text colour when off and the accent when checked; the button backgrounds bring their
// own text and fill colours.
TEST_F(KestoToolButtonTest, TintingAndBackgroundReachThePixels) {
  const QColor grey(0xB4, 0xB4, 0xB4);  // the images' own colour
  const struct {
    const char* name;
    unsigned tintings;
    T::BackgroundStyle background;
    bool checked;
    QColor icon;
    QColor ground;  // transparent: nothing drawn behind the icon
  } cases[] = {
      {"untinted", 0xF0, T::BackgroundStyleToolButton, false, grey, Qt::transparent},
      {"off tint", kImageTintings, T::BackgroundStyleToolButton, false, Role(P::Normal, P::ToolButtonText),
       Qt::transparent},
      {"on tint", kImageTintings, T::BackgroundStyleToolButton, true, Role(P::Normal, P::Accent), Qt::transparent},
      {"button ground", kImageTintings, T::BackgroundStyleButton, false, Role(P::Normal, P::ButtonText),
       Role(P::Normal, P::ButtonBackground)},
      {"accent ground", kImageTintings, T::BackgroundStyleAccentButton, false, Role(P::Normal, P::AccentButtonText),
       Role(P::Normal, P::AccentButtonBackground)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KestoToolButton button;
    button.setStyle(fStyle.get());
    button.setButtonImage(T::AddImage);
    button.setIconTinting(KestoIconPalette::IconTintings(c.tintings));
    button.setBackgroundStyle(c.background);
    button.setChecked(c.checked);
    button.resize(32, 32);
    const QImage image = RenderWidget(button);
    // The plus sign's centre, then a point of the ground beside its arms.
    EXPECT_TRUE(ShowsColor(image, 16, 16, c.icon));
    EXPECT_TRUE(ShowsColor(image, 10, 10, c.ground));
  }
}

// The tooltip becomes "name (keys)" only when both the tool name and the key are set; otherwise
// the earlier tooltip is left alone.
TEST_F(KestoToolButtonTest, ShortcutTooltipNamesTheToolAndTheKeys) {
  const struct {
    const char* toolName;
    QKeySequence key;
    const char* tooltip;
  } cases[] = {
      {"Crop", QKeySequence(Qt::Key_C), "Crop (C)"},
      {"Zoom", QKeySequence(Qt::SHIFT | Qt::Key_Z), "Zoom (Shift+Z)"},
      {"Crop", QKeySequence(), "before"},
      {"", QKeySequence(Qt::Key_C), "before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tooltip);
    KestoToolButton button;
    button.setToolTip(QStringLiteral("before"));
    button.setToolName(QString::fromUtf8(c.toolName));
    button.setShortcut(c.key);
    EXPECT_EQ(button.shortcut(), c.key);
    EXPECT_EQ(button.toolTip(), QString::fromUtf8(c.tooltip));
  }
}

// Enabling shortcut activation moves the key off the button and into
// kToolButtonKeySequenceProperty; the key then emits shortcutActivated with the button and never
// presses it, and disabling hands the key back.
TEST_F(KestoToolButtonTest, ShortcutActivationReportsInsteadOfClicking) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* button = new KestoToolButton;
  layout->addWidget(button);
  const QKeySequence key(Qt::Key_K);
  button->setShortcut(key);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QSignalSpy activated(button, &KestoToolButton::shortcutActivated);
  QSignalSpy pressed(button, &QAbstractButton::pressed);

  button->setShortcutActivatedEnabled(true);
  EXPECT_TRUE(button->shortcutActivatedEnabled());
  EXPECT_TRUE(button->shortcut().isEmpty());
  EXPECT_EQ(button->property(kToolButtonKeySequenceProperty).value<QKeySequence>(), key);
  QTest::keyClick(&window, Qt::Key_K);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated[0][0].value<KestoToolButton*>(), button);
  EXPECT_EQ(pressed.count(), 0);
  EXPECT_FALSE(button->isDown());
  // A second enable while already on must keep the key working, so the activation count reaches 2.
  button->setShortcutActivatedEnabled(true);  // already on: the same shortcut object serves
  QTest::keyClick(&window, Qt::Key_K);
  EXPECT_EQ(activated.count(), 2);

  button->setShortcutActivatedEnabled(false);
  EXPECT_FALSE(button->shortcutActivatedEnabled());
  EXPECT_EQ(button->shortcut(), key);
  QTest::keyClick(&window, Qt::Key_K);
  EXPECT_EQ(activated.count(), 2);
  EXPECT_EQ(pressed.count(), 1);  // the button's own shortcut clicks it again
}

// Two buttons on J: exactly one of the two emits the ambiguity signal, carrying itself; which one
// is not fixed, so the test looks it up.
TEST_F(KestoToolButtonTest, TwoButtonsOnOneKeyReportAmbiguity) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  KestoToolButton* buttons[2] = {new KestoToolButton, new KestoToolButton};
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  for (KestoToolButton* button : buttons) {
    layout->addWidget(button);
    button->setShortcut(QKeySequence(Qt::Key_J));
    button->setShortcutActivatedEnabled(true);
    spies.push_back(std::make_unique<QSignalSpy>(button, &KestoToolButton::shortuctActivatedAmbiguously));
  }
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_J);
  EXPECT_EQ(spies[0]->count() + spies[1]->count(), 1);
  const int which = spies[0]->count() == 1 ? 0 : 1;
  ASSERT_EQ(spies[which]->count(), 1);
  EXPECT_EQ(spies[which]->at(0).at(0).value<KestoToolButton*>(), buttons[which]);
}

// The plain QToolButton shows the press a double click normally causes; this button only emits
// buttonDoubleClicked and is left not down.
TEST_F(KestoToolButtonTest, DoubleClickNeverReachesTheToolButton) {
  // A plain tool button takes a double click as another press; this one only reports it.
  const auto doubleClick = [](QWidget* widget) {
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  };
  QToolButton plain;
  plain.resize(24, 24);
  QSignalSpy plainPressed(&plain, &QAbstractButton::pressed);
  doubleClick(&plain);
  EXPECT_EQ(plainPressed.count(), 1);

  KestoToolButton button;
  button.resize(24, 24);
  QSignalSpy pressed(&button, &QAbstractButton::pressed);
  QSignalSpy doubled(&button, &KestoToolButton::buttonDoubleClicked);
  doubleClick(&button);
  EXPECT_EQ(pressed.count(), 0);
  EXPECT_EQ(doubled.count(), 1);
  EXPECT_FALSE(button.isDown());
}

// The helper checks that clicks on the disabled button reach the window beneath it.
TEST_F(KestoToolButtonTest, DisabledButtonLetsClicksReachTheWidgetBeneath) {
  VelmWidgetsTest::PressRecordingWindow window;
  auto* button = new KestoToolButton(&window);
  button->setGeometry(20, 20, 32, 32);
  VelmWidgetsTest::ExpectClicksPassThroughWhileDisabled(button, window);
}

// The normal run re-runs the binary with QT_SCALE_FACTOR=2, limited to the child suite; inside
// that child, this test skips itself.
TEST_F(KestoToolButtonTest, ScaledDisplayUsesTheDoubleResolutionImages) {
  if (VelmWidgetsTest::InHighDpiChild(kScaledChild)) GTEST_SKIP();
  EXPECT_TRUE(VelmWidgetsTest::RunHighDpiChild(kScaledChild, "Scaled", "KestoToolButtonScaledChild.*",
                                               "QT_SCALE_FACTOR=2", 1));
}

// Run only in the child, on a display scaled by QT_SCALE_FACTOR=2.
TEST(KestoToolButtonScaledChild, ImagesComeFromTheDoubleFilesAtTheirLogicalSize) {
  // Runs only in the child: for each of the three images, the pixmap at ratio 2 must equal the
  // 48×48 double file in both states, while the minimum size stays at the logical 24×24.
  if (!VelmWidgetsTest::InHighDpiChild(kScaledChild)) GTEST_SKIP();
  VelmWidgetsTest::App();
  ASSERT_TRUE(VelmDpiUtils::canUseHighDpiImages());
  KestoToolButton button;
  for (const T::ButtonImage image : {T::PrintLandscape, T::DualModeImage, T::DeleteImage}) {
    button.setButtonImage(image);
    const QString resource = T::sButtonImageToResourceUrlMap.value(image);
    SCOPED_TRACE(resource.toStdString());
    const QImage expected = Stored(VelmWidgetUtils::doubleResolutionPath(resource));
    ASSERT_EQ(expected.size(), QSize(48, 48));
    for (const QIcon::State state : {QIcon::On, QIcon::Off})
      EXPECT_TRUE(IconImage(button, QIcon::Normal, state, 2.0) == expected) << int(state);
    EXPECT_EQ(button.minimumSize(), QSize(24, 24));
  }
}

}  // namespace
}  // namespace kesto_tool_button_tests
