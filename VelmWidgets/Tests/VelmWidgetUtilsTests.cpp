// Widget utilities: double-resolution images, recoloured icons, screen descriptions, window
// placement, web pages and the native window operations. The double-resolution cases run in a child of
// this program on an off-screen display of ratio 2.
#include "VelmWidgetUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "HighDpiChildTestSupport.h"
#include "TestRoot.h"
#include "VelmDpiUtils.h"
#include "WebBrowserTestSupport.h"
#include "WidgetsTestApp.h"

namespace velm_widget_utils_tests {
namespace {

// Both InHighDpiChild and RunHighDpiChild pass this key to the shared support helpers, so that
// parent and child agree on which process is the child.
constexpr char kHighDpiChild[] = "VELM_WIDGETS_HIGH_DPI_CHILD";

bool InHighDpiChild() { return VelmWidgetsTest::InHighDpiChild(kHighDpiChild); }

// Every file these tests write goes under the test root directory.
QString Root() { return QString::fromStdString(VelmTest::TestRoot()); }

// A square PNG of one colour.
QString WritePng(const QString& name, int side, const QColor& color) {
  // ARGB32 keeps a real alpha channel, so the colour is saved as given.
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(color);
  const QString path = Root() + QLatin1Char('/') + name;
  // A failed save is reported but does not stop the test, and the path is returned regardless.
  EXPECT_TRUE(image.save(path, "PNG"));
  return path;
}

// Integer division picks the middle pixel; for a 4x4 image that is (2,2).
QColor Centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }
QColor Centre(const QPixmap& pixmap) { return Centre(pixmap.toImage()); }

// A 2-pixel-high strip whose columns have the alphas given, all in grey.
QImage AlphaStrip(const std::vector<int>& alphas) {
  // The width equals the number of alphas, so column x carries alphas[x]; red, green and blue are
  // fixed at 90, so only alpha varies across the strip.
  QImage image(static_cast<int>(alphas.size()), 2, QImage::Format_ARGB32);
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < 2; ++y) image.setPixelColor(x, y, QColor(90, 90, 90, alphas[static_cast<size_t>(x)]));
  return image;
}

// Runs the tests of VelmWidgetUtilsHighDpiChild again in a child on a display of ratio 2 with a
// screen of 1440 x 900 logical pixels; true when they passed.
bool RunHighDpiChild() {
  // The second argument describes the child's screen, and the filter makes the child run only the
  // VelmWidgetUtilsHighDpiChild tests, which skip themselves in the parent.
  return VelmWidgetsTest::RunHighDpiChild(kHighDpiChild, "Color LCD/1.0", "VelmWidgetUtilsHighDpiChild.*");
}

// The sizes must rise strictly, checked pair by pair; the pinned indices show the step growing,
// e.g. index 9 holds 10 and index 10 holds 15, index 17 holds 50 and index 18 holds 60.
TEST(VelmWidgetUtils, StandardBrushSizesRunFromOneTo2500) {
  const QList<int>& sizes = VelmWidgetUtils::kStandardBrushSizeValues;
  ASSERT_EQ(sizes.size(), 52);
  for (qsizetype i = 1; i < sizes.size(); ++i) EXPECT_LT(sizes[i - 1], sizes[i]);
  const int expectedRunStarts[][2] = {{0, 1}, {10, 15}, {18, 60}, {23, 125}, {27, 250}, {31, 500}, {51, 2500}};
  for (const auto& start : expectedRunStarts) EXPECT_EQ(sizes[start[0]], start[1]) << start[0];
  EXPECT_EQ(sizes[9], 10);
  EXPECT_EQ(sizes[17], 50);
  EXPECT_EQ(sizes[26], 200);
  EXPECT_EQ(sizes[30], 400);
}

// Every ".png" in the path gets "@2x" inserted before it, even inside directory names; the match
// is case sensitive, so ".PNG" and other extensions pass through unchanged.
TEST(VelmWidgetUtils, DoubleResolutionPathReplacesEveryPng) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {":/Images/check.png", ":/Images/check@2x.png"},
      {"/a.png/b.png", "/a@2x.png/b@2x.png"},
      {"/icons/Check.PNG", "/icons/Check.PNG"},
      {"/icons/check.jpg", "/icons/check.jpg"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VelmWidgetUtils::doubleResolutionPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected));
}

TEST(VelmWidgetUtils, SingleResolutionDisplayLoadsThePathItself) {
  // Skipped in the child, whose ratio-2 display would make the single-resolution expectations
  // false.
  if (InHighDpiChild()) GTEST_SKIP();
  VelmWidgetsTest::App();
  ASSERT_FALSE(VelmDpiUtils::canUseHighDpiImages());
  const QString path = WritePng(QStringLiteral("single.png"), 4, Qt::red);
  // The @2x file exists but must be ignored at ratio 1, so the image loaded is the 4-pixel red
  // one, not the 8-pixel blue one.
  WritePng(QStringLiteral("single@2x.png"), 8, Qt::blue);
  const QImage image = VelmWidgetsLoadImage(path);
  EXPECT_EQ(image.size(), QSize(4, 4));
  EXPECT_EQ(Centre(image), QColor(Qt::red));
  EXPECT_EQ(VelmWidgetsLoadPixmap(path).size(), QSize(4, 4));
  EXPECT_EQ(VelmWidgetsGetDevicePixelRatio(), 1);
  // A missing file yields a null image and a null pixmap.
  EXPECT_TRUE(VelmWidgetsLoadImage(Root() + QStringLiteral("/missing.png")).isNull());
  EXPECT_TRUE(VelmWidgetsLoadPixmap(Root() + QStringLiteral("/missing.png")).isNull());
}

TEST(VelmWidgetUtils, DoubleResolutionDisplayPrefersTheVariant) {
  if (InHighDpiChild()) GTEST_SKIP();
  VelmWidgetsTest::App();
  // Starts the child process and passes only when every child test passed there.
  EXPECT_TRUE(RunHighDpiChild());
}

TEST(VelmWidgetUtilsHighDpiChild, LoadsVariantsAndDescribesTheScreen) {
  // The reverse guard: this test does its work only inside the child that RunHighDpiChild starts.
  if (!InHighDpiChild()) GTEST_SKIP() << "runs in the child of DoubleResolutionDisplayPrefersTheVariant";
  VelmWidgetsTest::App();
  ASSERT_TRUE(VelmDpiUtils::canUseHighDpiImages());
  EXPECT_EQ(VelmWidgetsGetDevicePixelRatio(), 2);

  const QString both = WritePng(QStringLiteral("both.png"), 4, Qt::red);
  WritePng(QStringLiteral("both@2x.png"), 8, Qt::blue);
  // With both files present, a load of the 4x4 red path returns the 8x8 blue @2x variant.
  const QImage image = VelmWidgetsLoadImage(both);
  EXPECT_EQ(image.size(), QSize(8, 8));
  EXPECT_EQ(Centre(image), QColor(Qt::blue));
  EXPECT_EQ(VelmWidgetsLoadPixmap(both).size(), QSize(8, 8));

  // Only the single-resolution file: the image falls back, the pixmap does not.
  const QString single = WritePng(QStringLiteral("single.png"), 4, Qt::red);
  // With no @2x file, the image loader falls back to the plain file while the pixmap loader
  // returns null, so at ratio 2 the pixmap form needs the variant to exist.
  EXPECT_EQ(VelmWidgetsLoadImage(single).size(), QSize(4, 4));
  EXPECT_TRUE(VelmWidgetsLoadPixmap(single).isNull());

  // The screen description has the same form that screenInfo produces: the cleaned name, the
  // logical size and the ratio.
  EXPECT_EQ(VelmWidgetsScreenInfo(QGuiApplication::primaryScreen()), QStringLiteral("ColorLCD10-1440x900@2x"));
  // The second argument multiplies the side, so 16 times 3 gives 48 pixels, while the image's
  // devicePixelRatio still reports the display's 2.
  const QImage icon = VelmWidgetsGetAppIconAsImage(16, 3);
  EXPECT_EQ(icon.size(), QSize(48, 48));
  EXPECT_EQ(icon.devicePixelRatio(), 2.0);
}

// The tint replaces the colour while each pixel's alpha is kept within 1, checked from fully
// transparent 0 to opaque 255.
TEST(VelmWidgetUtils, GenerateColorPixmapKeepsTheAlphaOfEveryPixel) {
  VelmWidgetsTest::App();
  const std::vector<int> alphas = {0, 1, 64, 128, 200, 255};
  const QImage source = AlphaStrip(alphas);
  const QColor tint(20, 200, 120);
  const QImage result = VelmWidgetsGenerateColorPixmap(source, tint).toImage();
  ASSERT_EQ(result.size(), source.size());
  for (int x = 0; x < result.width(); ++x) {
    SCOPED_TRACE(x);
    const QColor pixel = result.pixelColor(x, 1);
    EXPECT_NEAR(pixel.alpha(), alphas[static_cast<size_t>(x)], 1);
    // Below alpha 64, premultiplied storage loses too much colour precision for the 3-unit
    // tolerance, so only alpha is checked there.
    if (pixel.alpha() < 64) continue;  // premultiplied storage rounds faint colours
    EXPECT_NEAR(pixel.red(), tint.red(), 3);
    EXPECT_NEAR(pixel.green(), tint.green(), 3);
    EXPECT_NEAR(pixel.blue(), tint.blue(), 3);
  }
  // A null source image gives a null pixmap.
  EXPECT_TRUE(VelmWidgetsGenerateColorPixmap(QImage(), tint).isNull());
}

TEST(VelmWidgetUtils, LoadIconFillsTheModesAndStatesAsked) {
  VelmWidgetsTest::App();
  const QString path = WritePng(QStringLiteral("icon.png"), 8, Qt::red);
  const QString onPath = WritePng(QStringLiteral("icon-on.png"), 8, Qt::green);
  const QSize size(8, 8);

  // With one path, only Normal mode in the Off state is filled and Selected stays empty.
  const QIcon plain = VelmWidgetsLoadIcon(path);
  EXPECT_EQ(plain.availableSizes(QIcon::Normal, QIcon::Off), QList<QSize>{size});
  EXPECT_TRUE(plain.availableSizes(QIcon::Selected, QIcon::Off).isEmpty());

  // The second path supplies the On state in Normal mode only; Disabled mode in both states shows
  // the Off image, which is red.
  const QIcon twoState = VelmWidgetsLoadIcon(path, onPath);
  EXPECT_EQ(Centre(twoState.pixmap(size, QIcon::Normal, QIcon::Off)), QColor(Qt::red));
  EXPECT_EQ(Centre(twoState.pixmap(size, QIcon::Normal, QIcon::On)), QColor(Qt::green));
  EXPECT_EQ(Centre(twoState.pixmap(size, QIcon::Disabled, QIcon::On)), QColor(Qt::red));
  EXPECT_EQ(Centre(twoState.pixmap(size, QIcon::Disabled, QIcon::Off)), QColor(Qt::red));

  const QColor normal(10, 20, 30);
  const QColor selected(200, 100, 50);
  const QColor disabled(128, 128, 128);
  // The three colours tint the one image for the Normal, Selected and Disabled modes.
  const QIcon tinted = VelmWidgetsLoadIcon(path, normal, selected, disabled);
  EXPECT_EQ(Centre(tinted.pixmap(size, QIcon::Normal, QIcon::Off)), normal);
  EXPECT_EQ(Centre(tinted.pixmap(size, QIcon::Selected, QIcon::Off)), selected);
  EXPECT_EQ(Centre(tinted.pixmap(size, QIcon::Disabled, QIcon::Off)), disabled);

  // Invalid colours leave their modes empty.
  const QIcon normalOnly = VelmWidgetsLoadIcon(path, normal, QColor());
  EXPECT_EQ(normalOnly.availableSizes(QIcon::Normal, QIcon::Off), QList<QSize>{size});
  EXPECT_TRUE(normalOnly.availableSizes(QIcon::Selected, QIcon::Off).isEmpty());
  EXPECT_TRUE(normalOnly.availableSizes(QIcon::Disabled, QIcon::Off).isEmpty());

  // Normal keeps the file's own colour and only Selected is tinted; an invalid colour leaves
  // Selected empty.
  const QIcon selectable = VelmWidgetsLoadSelectableIcon(path, selected);
  EXPECT_EQ(Centre(selectable.pixmap(size, QIcon::Normal, QIcon::Off)), QColor(Qt::red));
  EXPECT_EQ(Centre(selectable.pixmap(size, QIcon::Selected, QIcon::Off)), selected);
  EXPECT_TRUE(VelmWidgetsLoadSelectableIcon(path, QColor()).availableSizes(QIcon::Selected, QIcon::Off).isEmpty());
}

// The icon gets two Normal sizes, 8 and 16; the recoloured icon must keep both sizes, and each
// must be recoloured.
TEST(VelmWidgetUtils, IconsAreRecolouredAndSelectedLikeNormalAtEverySize) {
  VelmWidgetsTest::App();
  QIcon icon;
  for (int side : {8, 16}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::red);
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
  }
  const QColor blue(0, 0, 255);
  const QIcon colored = VelmWidgetsGenerateColorIcon(icon, blue);
  const QList<QSize> sizes = {QSize(8, 8), QSize(16, 16)};
  EXPECT_EQ(colored.availableSizes(QIcon::Normal, QIcon::Off), sizes);
  for (const QSize& size : sizes) EXPECT_EQ(Centre(colored.pixmap(size)), blue) << size.width();

  EXPECT_TRUE(icon.availableSizes(QIcon::Selected, QIcon::Off).isEmpty());
  // This call changes the icon passed in, adding Selected pixmaps that are pixel-identical copies
  // of the Normal ones at each size.
  VelmWidgetsGenerateIconSelectedPixmaps(icon);
  EXPECT_EQ(icon.availableSizes(QIcon::Selected, QIcon::Off), sizes);
  for (const QSize& size : sizes)
    EXPECT_EQ(icon.pixmap(size, QIcon::Selected).toImage(), icon.pixmap(size, QIcon::Normal).toImage());
}

TEST(VelmWidgetUtils, CenterOnParentUsesGlobalCoordinates) {
  VelmWidgetsTest::App();
  QWidget parent;
  parent.setGeometry(100, 100, 400, 300);
  QWidget dialog;
  dialog.resize(100, 50);
  VelmWidgetsCenterOnParent(&dialog, &parent);
  // The parent at (100,100), sized 400x300, has its centre at (300,250); a 100x50 dialog centred
  // on it sits at (300-50, 250-25) = (250,225) in global coordinates.
  EXPECT_EQ(dialog.pos(), QPoint(250, 225));

  // A child widget is placed in its own parent's coordinates.
  QWidget host;
  host.setGeometry(0, 0, 800, 600);
  QWidget target(&host);
  target.setGeometry(200, 100, 200, 100);
  QWidget child(&host);
  child.resize(50, 20);
  VelmWidgetsCenterOnParent(&child, &target);
  // The target spans x 200 to 400 and y 100 to 200, so its centre is (300,150); the 50x20 child
  // lands at (275,140) in host coordinates.
  EXPECT_EQ(child.geometry(), QRect(275, 140, 50, 20));

  // A null parent leaves the widget where it is.
  VelmWidgetsCenterOnParent(&child, nullptr);
  EXPECT_EQ(child.pos(), QPoint(275, 140));
}

// A web page goes to the browser; where none takes it, a box over the parent's window tells
// its address as plain text to select and copy. Anything but a web address goes nowhere.
TEST(VelmWidgetUtils, OpenWebPageShowsTheAddressWhereNoBrowserTakesIt) {
  VelmWidgetsTest::App();
  const QString generic = QStringLiteral("No web browser could be opened. The page is at this address:");
  const struct {
    const char* name;
    const char* link;
    bool browser;      // whether the browser takes the page
    const char* title;
    const char* text;  // "" for the default
    bool asked;        // whether the browser was asked
    const char* boxTitle;  // null: no box
    const char* boxText;
  } cases[] = {
      {"a browser takes it", "https://example.invalid/page", true, "Page", "", true, nullptr, nullptr},
      {"no browser", "https://example.invalid/page", false, "Page", "", true, "Page", nullptr},
      {"no browser, a text of its own", "http://example.invalid/help", false, "Help", "The help is here:", true, "Help",
       "The help is here:"},
      {"no browser, no title: the window's", "https://example.invalid/a?b=c", false, "", "", true, "Parent Window",
       nullptr},
      {"a file", "file:///etc/passwd", false, "Page", "", false, nullptr, nullptr},
      {"a script", "javascript:alert(1)", false, "Page", "", false, nullptr, nullptr},
      {"no host", "https://", false, "Page", "", false, nullptr, nullptr},
  };
  QWidget parent;
  parent.setWindowTitle(QStringLiteral("Parent Window"));
  parent.setGeometry(120, 80, 640, 480);
  parent.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VelmWidgetsTest::WebBrowserStandIn browser(c.browser);
    // It starts as the opposite of the expected result, so the check on opened proves that the
    // call set it.
    bool opened = !c.browser;
    const VelmWidgetsTest::SeenBox seen = VelmWidgetsTest::ReadBoxWhile([&] {
      opened = VelmWidgetsOpenWebPage(QString::fromLatin1(c.link), &parent, QString::fromLatin1(c.title),
                                      QString::fromLatin1(c.text));
    });
    // The call returns true only when the browser was asked and took the page; a box shown after a
    // refusal still gives false.
    EXPECT_EQ(opened, c.browser && c.asked);
    EXPECT_EQ(browser.asked, c.asked ? QList<QUrl>{QUrl(QString::fromLatin1(c.link))} : QList<QUrl>{});
    EXPECT_EQ(seen.shown, c.boxTitle != nullptr);
    if (!c.boxTitle) continue;
    EXPECT_EQ(seen.title, QString::fromLatin1(c.boxTitle));
    // With an empty text argument the box shows the generic sentence; the address itself appears
    // as plain text that can be selected with the mouse and the keyboard.
    EXPECT_TRUE(seen.text.contains(c.boxText ? QString::fromLatin1(c.boxText) : generic)) << seen.text.toStdString();
    EXPECT_EQ(seen.address, QString::fromLatin1(c.link));
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_TRUE(seen.flags.testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(seen.flags.testFlag(Qt::TextSelectableByKeyboard));
    // The box's centre must lie within 8 pixels, by Manhattan distance, of the parent window's
    // centre.
    EXPECT_LE((seen.centre - parent.geometry().center()).manhattanLength(), 8) << "over the window";
  }
  // The plain opener asks the same browser and shows nothing.
  for (const bool takes : {true, false}) {
    VelmWidgetsTest::WebBrowserStandIn browser(takes);
    bool opened = !takes;
    const VelmWidgetsTest::SeenBox seen =
        VelmWidgetsTest::ReadBoxWhile([&] { opened = VelmWidgetsOpenWebLink(QStringLiteral("https://example.invalid/")); });
    EXPECT_EQ(opened, takes);
    // Exactly one request reaches the browser whether or not it takes the page, and no box appears
    // either way.
    EXPECT_EQ(browser.asked.size(), 1);
    EXPECT_FALSE(seen.shown);
  }
}

TEST(VelmWidgetUtils, IsAncestorWidgetWalksTheParents) {
  VelmWidgetsTest::App();
  QWidget top;
  QWidget middle(&top);
  QWidget leaf(&middle);
  QWidget stranger;
  const struct {
    const QWidget* widget;
    const QWidget* ancestor;
    bool expected;
  } cases[] = {{&leaf, &middle, true}, {&leaf, &top, true},     {&leaf, &leaf, false},
               {&top, &leaf, false},   {&leaf, &stranger, false}, {nullptr, &top, false}};
  // A widget is not its own ancestor, a null widget has none, and an unrelated top-level widget
  // never matches; only the chain of parents counts.
  for (const auto& c : cases) EXPECT_EQ(VelmWidgetUtils::isAncestorWidget(c.widget, c.ancestor), c.expected);
}

TEST(VelmWidgetUtils, ScreenInfoDescribesNameSizeAndRatio) {
  VelmWidgetsTest::App();
  const struct {
    const char* name;
    QSize size;
    qreal ratio;
    const char* expected;
  } cases[] = {
      {"Color LCD", {1440, 900}, 2.0, "ColorLCD-1440x900@2x"},
      {"DELL U2715H/DP-1.2", {2560, 1440}, 1.5, "DELLU2715HDP-12-2560x1440@1.5x"},
      {"HDMI-1", {1920, 1080}, 1.0, "HDMI-1-1920x1080@1x"},
      {"", {800, 600}, 1.25, "-800x600@1.25x"},
  };
  // Spaces, slashes and dots are dropped from the name while hyphens stay; then come "-", width x
  // height, "@", and the ratio with no trailing ".0" (2.0 gives "2x"). An empty name leaves a
  // leading hyphen.
  for (const auto& c : cases)
    EXPECT_EQ(VelmWidgetUtils::screenInfo(QString::fromUtf8(c.name), c.size, c.ratio), QString::fromUtf8(c.expected));

  // A null screen gives "Undefined"; a null widget, and a child of a window that is not shown,
  // fall back to the primary screen.
  EXPECT_EQ(VelmWidgetsScreenInfo(static_cast<const QScreen*>(nullptr)), QStringLiteral("Undefined"));
  const QString primary = VelmWidgetsScreenInfo(QGuiApplication::primaryScreen());
  EXPECT_EQ(VelmWidgetsScreenInfo(static_cast<const QWidget*>(nullptr)), primary);
  QWidget unshown;
  QWidget inner(&unshown);
  EXPECT_EQ(VelmWidgetsScreenInfo(&inner), primary);
  unshown.show();
  EXPECT_EQ(VelmWidgetsScreenInfo(&inner), primary);
}

TEST(VelmWidgetUtils, DumpStyleStateNamesTheFlagsSet) {
  const struct {
    QStyle::State state;
    const char* expected;
  } cases[] = {
      {QStyle::State_None, "State_None"},
      {QStyle::State_Enabled, "State_Enabled"},
      {QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_MouseOver,
       "State_Enabled,State_Sunken,State_MouseOver"},
      {QStyle::State_On | QStyle::State_Mini, "State_On,State_Mini"},
  };
  // The flags that are set are named in the order shown, joined by commas with no spaces; an empty
  // state gives "State_None".
  for (const auto& c : cases) EXPECT_EQ(VelmWidgetsDumpStyleState(c.state), QString::fromUtf8(c.expected));
}

TEST(VelmWidgetUtils, GetStringReadsTheWholeFile) {
  const QString path = Root() + QStringLiteral("/text.qss");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The file is written as raw UTF-8 bytes, and the expectation holding U+00E9 shows that the
  // reader decodes them as UTF-8.
  file.write("QLabel { color: red; }\nQFrame { \xC3\xA9 }\n");
  file.close();
  EXPECT_EQ(VelmWidgetsGetString(path), QStringLiteral("QLabel { color: red; }\nQFrame { \u00E9 }\n"));
  // A file that cannot be opened gives an empty QString.
  EXPECT_EQ(VelmWidgetsGetString(Root() + QStringLiteral("/missing.qss")), QString());
}

TEST(VelmWidgetUtils, ChildWindowsAndLevelsUseQtWindows) {
  VelmWidgetsTest::App();
  QWidget parent;
  QWidget child;
  parent.show();
  child.show();
  const WId parentId = parent.winId();
  const WId childId = child.winId();

  // The child is linked as a transient child of the parent's QWindow; a removal that names the
  // child's own id as parent leaves the link in place, and only the real parent id removes it.
  VelmWidgetUtils::objcAddChildWindowToWindow(parentId, childId);
  EXPECT_EQ(child.windowHandle()->transientParent(), parent.windowHandle());
  VelmWidgetUtils::objcRemoveChildWindow(childId, childId);
  EXPECT_EQ(child.windowHandle()->transientParent(), parent.windowHandle());
  VelmWidgetUtils::objcRemoveChildWindow(parentId, childId);
  EXPECT_EQ(child.windowHandle()->transientParent(), nullptr);

  EXPECT_EQ(VelmWidgetUtils::objcLevel(childId), 0);
  // A level above 0 is kept and sets WindowStaysOnTopHint; setting level 0 clears the hint.
  VelmWidgetUtils::objcSetLevel(childId, 5);
  EXPECT_EQ(VelmWidgetUtils::objcLevel(childId), 5);
  EXPECT_TRUE(child.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  VelmWidgetUtils::objcSetLevel(childId, 0);
  EXPECT_EQ(VelmWidgetUtils::objcLevel(childId), 0);
  EXPECT_FALSE(child.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

  // Id 0 names no window: its level reads 0, and these calls must return without effect on the
  // parent, which stays visible.
  EXPECT_EQ(VelmWidgetUtils::objcLevel(0), 0);
  VelmWidgetUtils::objcSetLevel(0, 3);
  VelmWidgetUtils::objcSetTitleBarColor(parentId, Qt::black);
  VelmWidgetUtils::objcSetCollectionBehaviorFullScreenPrimary(parentId);
  EXPECT_TRUE(parent.isVisible());
}

TEST(VelmWidgetUtils, ActivateWindowOnlyWhileTheApplicationIsActive) {
  VelmWidgetsTest::App();
  QWidget first;
  QWidget inner(&first);
  QWidget second;
  first.show();
  second.show();
  second.activateWindow();
  QApplication::processEvents();
  // Activation depends on whether the application is active, so the expectation is chosen at run
  // time; the inner widget is passed, and its top-level window first is the one that should become
  // active.
  const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
  VelmWidgetsActivateWindow(&inner);
  QApplication::processEvents();
  if (active)
    EXPECT_EQ(QApplication::activeWindow(), &first);
  else
    EXPECT_NE(QApplication::activeWindow(), &first);
  // A null widget must be accepted.
  VelmWidgetsActivateWindow(nullptr);
}

// Records the widgets raised (their z-order changes), in order.
class RaiseRecorder : public QObject {
 public:
  std::vector<QObject*> raised;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter records the object and always lets the event through, so it observes without
    // changing the stacking.
    if (event->type() == QEvent::ZOrderChange) raised.push_back(watched);
    return false;
  }
};

// A window brought to the front raises the boxes it has open after itself, as a window
// manager keeps them over it (without one the window's raise alone covers them); a closed
// box and a child widget stay as they are.
TEST(VelmWidgetUtils, ActivatingAWindowKeepsItsOpenBoxesOverIt) {
  VelmWidgetsTest::App();
  QWidget window;
  QWidget inner(&window);
  QDialog open(&window);
  QDialog closed(&window);
  window.show();
  open.show();
  QApplication::processEvents();
  window.activateWindow();
  QApplication::processEvents();
  const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
  RaiseRecorder recorder;
  // The filters go in after the setup activation, so only raises caused by the call under test are
  // recorded.
  for (QObject* watched : std::initializer_list<QObject*>{&window, &inner, &open, &closed})
    watched->installEventFilter(&recorder);
  // Expected order: the window first, then its open dialog, while the hidden dialog and the child
  // widget are not raised; when the application is inactive, nothing is raised.
  VelmWidgetsActivateWindow(&inner);
  if (active)
    EXPECT_EQ(recorder.raised, (std::vector<QObject*>{&window, &open}));
  else
    EXPECT_TRUE(recorder.raised.empty());
}

TEST(VelmWidgetUtils, AppIconIsRenderedAtSizeTimesRatio) {
  VelmWidgetsTest::App();
  QPixmap red(16, 16);
  red.fill(Qt::red);
  // The icon is set only for this call and cleared right after, so later calls see no window icon.
  QGuiApplication::setWindowIcon(QIcon(red));
  // At ratio 1 the 16-pixel icon fills the whole 32x32 image, corners included; the image is
  // RGBA8888 and tagged with the device ratio.
  const QImage image = VelmWidgetsGetAppIconAsImage(32, 1);
  QGuiApplication::setWindowIcon(QIcon());
  ASSERT_EQ(image.size(), QSize(32, 32));
  EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
  EXPECT_EQ(image.devicePixelRatio(), VelmWidgetsGetDevicePixelRatio());
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(31, 31), QColor(Qt::red));

  // Without a ratio argument the side is multiplied by the device ratio; with no window icon the
  // image is fully transparent.
  EXPECT_EQ(VelmWidgetsGetAppIconAsImage(10).size(), QSize(10, 10) * VelmWidgetsGetDevicePixelRatio());
  EXPECT_EQ(VelmWidgetsGetAppIconAsImage(10).pixelColor(5, 5).alpha(), 0);  // no icon: transparent
  // A zero size or a zero ratio gives a null image.
  EXPECT_TRUE(VelmWidgetsGetAppIconAsImage(0, 1).isNull());
  EXPECT_TRUE(VelmWidgetsGetAppIconAsImage(8, 0).isNull());
}

TEST(VelmWidgetUtilsDeathTest, TestCrashReportEndsTheProcess) {
  // The threadsafe style runs the death test in a fresh execution of the binary, which suits a
  // process that already has Qt running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern accepts any output, so only the death of the process is checked.
  EXPECT_DEATH(VelmWidgetUtils::testCrashReport(), "");
}

}  // namespace
}  // namespace velm_widget_utils_tests
