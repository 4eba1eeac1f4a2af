// Theme loading and merging, state colours of the controls, metrics, and a themed label as drawn.
#include "KestoStyleTheme.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QTabBar>

#include "KestoFont.h"
#include "KestoStyleOptionButton.h"
#include "KestoStyleOptionComboBox.h"
#include "KestoStyleOptionFramePane.h"
#include "KestoStyleOptionLineEdit.h"
#include "KestoStyleOptionSlider.h"
#include "KestoStyleOptionTab.h"
#include "KestoStyleOptionToolButton.h"
#include "KestoStyleOptionViewItem.h"
#include "TestRoot.h"
#include "VelmDpiUtils.h"
#include "WidgetsTestApp.h"

namespace kesto_style_theme_tests {
namespace {

using P = KestoPalette;
using VelmTest::TestRoot;
using VelmTest::WriteFile;
const QColor kRed(Qt::red);

QColor Color(P::PaletteGroup group, P::PaletteRole role) { return KestoColorPalette::color(group, role); }

QString ThemeFile(const char* name) { return QStringLiteral(":/VelmWidgets/Themes/%1.json").arg(name); }

class KestoStyleThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelmWidgetsTest::App();
    KestoColorPalette::mBrushes.clear();
    ASSERT_TRUE(KestoStyleTheme::loadConfig("base", "blue"));
  }
  KestoStyleTheme& theme = KestoStyleTheme::instance();
};

TEST_F(KestoStyleThemeTest, BaseAndBlueFillTheTable) {
  EXPECT_EQ(KestoColorPalette::mBrushes.size(), 165);
  EXPECT_EQ(Color(P::Normal, P::Accent), QColor(4, 122, 255));
  EXPECT_EQ(Color(P::Disabled, P::ButtonBackground), QColor(35, 35, 35));
  EXPECT_EQ(Color(P::Highlighted, P::PaneBackground), QColor(53, 56, 61));
  EXPECT_EQ(Color(P::Normal, P::FrameOverlayBackground), QColor(0, 0, 0, 179));
  EXPECT_EQ(Color(P::Normal, P::LineEditBackgroundNone), QColor(0, 0, 0, 0));
  EXPECT_EQ(Color(P::Normal, P::ViewItemBackground), kRed);  // the themes have no entry
  EXPECT_EQ(&KestoStyleTheme::instance(), &KestoStyleTheme::sInstance);
}

TEST_F(KestoStyleThemeTest, AnotherAccentChangesOnlyAccentColours) {
  const QHash<KestoColorPalette::Key, QBrush> blue = KestoColorPalette::mBrushes;
  ASSERT_TRUE(KestoStyleTheme::loadConfig("base", "green"));
  EXPECT_EQ(Color(P::Normal, P::Accent), QColor(31, 202, 116));
  EXPECT_EQ(Color(P::Highlighted, P::PaneLine), QColor(46, 51, 50));
  EXPECT_EQ(Color(P::Highlighted, P::SubPaneHeaderText), QColor(122, 131, 128));
  int changed = 0;
  for (auto it = blue.constBegin(); it != blue.constEnd(); ++it) {
    if (KestoColorPalette::mBrushes.value(it.key()) != it.value()) ++changed;
  }
  // The base theme's entries that name one of the five accent aliases.
  EXPECT_EQ(changed, 18);
  EXPECT_EQ(Color(P::Normal, P::ButtonText), QColor(170, 170, 170));
}

TEST_F(KestoStyleThemeTest, BaseAloneLeavesAccentColoursMissing) {
  KestoColorPalette::mBrushes.clear();
  EXPECT_TRUE(theme.loadConfigImpl(ThemeFile("base"), ThemeFile("base")));
  EXPECT_EQ(Color(P::Normal, P::Accent), kRed);
  EXPECT_EQ(Color(P::Normal, P::WindowText), QColor(170, 170, 170));
}

TEST_F(KestoStyleThemeTest, MissingOrBrokenFilesFail) {
  EXPECT_FALSE(KestoStyleTheme::loadConfig("base", "teal"));
  EXPECT_FALSE(KestoStyleTheme::loadConfig("nothing", "blue"));
  EXPECT_EQ(Color(P::Normal, P::Accent), QColor(4, 122, 255));

  const std::string broken = TestRoot() + "/broken.json";
  WriteFile(broken, "{ not json");
  EXPECT_FALSE(theme.loadConfigImpl(QString::fromStdString(broken), ThemeFile("blue")));
  EXPECT_EQ(Color(P::Normal, P::Accent), QColor(4, 122, 255));
}

TEST_F(KestoStyleThemeTest, MergeAppendsEntriesAndOverridesAliases) {
  QJsonObject base = QJsonDocument::fromJson(R"({
    "color_aliases": {"A": [1], "B": [2]},
    "color_palette": [{"role": "Accent", "group": "Normal", "color": "A"}],
    "font_palette": [{"role": "ButtonText", "group": "Normal", "size": 11}]})").object();
  QJsonObject accent = QJsonDocument::fromJson(R"({
    "color_aliases": {"A": [3], "C": [4]},
    "color_palette": [{"role": "Accent", "group": "Normal", "color": "C"}],
    "font_palette": []})").object();
  EXPECT_TRUE(KestoStyleTheme::mergeConfigImpl(base, accent));
  EXPECT_EQ(base["color_palette"].toArray().size(), 2);
  EXPECT_EQ(base["color_palette"].toArray()[1].toObject()["color"].toString(), "C");
  const QJsonObject aliases = base["color_aliases"].toObject();
  EXPECT_EQ(aliases["A"].toArray(), QJsonArray{3});
  EXPECT_EQ(aliases["B"].toArray(), QJsonArray{2});
  EXPECT_EQ(aliases["C"].toArray(), QJsonArray{4});
  EXPECT_EQ(base["font_palette"].toArray().size(), 1);
}

TEST_F(KestoStyleThemeTest, SavedThemeLoadsBack) {
  const QString path = QString::fromStdString(TestRoot() + "/saved.json");
  ASSERT_TRUE(theme.saveConfigImpl(path));
  const QHash<KestoColorPalette::Key, QBrush> before = KestoColorPalette::mBrushes;
  KestoColorPalette::mBrushes.clear();
  EXPECT_TRUE(theme.loadConfigImpl(path, path));
  for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
    const QColor c = it.value().color();
    EXPECT_EQ(KestoColorPalette::mBrushes.value(it.key()).color(), QColor(c.red(), c.green(), c.blue()));
  }
  EXPECT_FALSE(theme.saveConfigImpl(QString::fromStdString(TestRoot() + "/no/such/dir/x.json")));
}

TEST_F(KestoStyleThemeTest, ButtonBackgroundByStyleAndState) {
  const QStyle::State on = QStyle::State_Enabled;
  struct Case {
    KestoButton::ButtonStyle style;
    QStyle::State state;
    P::PaletteRole backgroundRole;
    P::PaletteGroup group;
    P::PaletteRole role;
  };
  const Case cases[] = {
      {KestoButton::LeftAndRightCapButtonStyle, on, P::DefaultRole, P::Normal, P::ButtonBackground},
      {KestoButton::LeftCapButtonStyle, on | QStyle::State_MouseOver, P::DefaultRole, P::Highlighted, P::ButtonBackground},
      {KestoButton::NoCapButtonStyle, QStyle::State_On, P::DefaultRole, P::Disabled, P::ButtonBackground},
      {KestoButton::LeftAndRightCapButtonAccentStyle, on | QStyle::State_On, P::DefaultRole, P::Highlighted,
       P::AccentButtonBackground},
      {KestoButton::LeftAndRightCapTabButtonStyle, on | QStyle::State_On, P::DefaultRole, P::Highlighted,
       P::TabButtonBackground},
      {KestoButton::LeftAndRightCapTabButtonStyle, on | QStyle::State_MouseOver, P::DefaultRole, P::Normal,
       P::TabButtonBackground},
      {KestoButton::TextOnlyStyle, on, P::DefaultRole, P::Disabled, P::ButtonBackground},
      {KestoButton::LinkButtonStyle, on | QStyle::State_MouseOver, P::DefaultRole, P::Disabled, P::ButtonBackground},
      {KestoButton::LeftAndRightCapButtonStyle, on | QStyle::State_MouseOver, P::GreenAccentButtonBackground,
       P::Highlighted, P::GreenAccentButtonBackground},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    KestoStyleOptionButton option;
    option.buttonStyle = c.style;
    option.state = c.state;
    option.backgroundRole = c.backgroundRole;
    EXPECT_EQ(theme.buttonBackgroundBrush(&option).color(), Color(c.group, c.role));
  }
}

TEST_F(KestoStyleThemeTest, OtherControlColours) {
  KestoStyleOptionLineEdit lineEdit;
  lineEdit.borderStyle = KestoLineEditBase::BorderStandard;
  lineEdit.state = QStyle::State_None;  // disabled
  EXPECT_EQ(theme.lineEditBackgroundBrush(&lineEdit).color(), Color(P::Normal, P::TokenBoxBackground));
  lineEdit.borderStyle = KestoLineEditBase::BorderHighlight;
  lineEdit.state = QStyle::State_Enabled | QStyle::State_MouseOver;
  EXPECT_EQ(theme.lineEditBackgroundBrush(&lineEdit).color(), Color(P::Highlighted, P::LineEditBackground));

  KestoStyleOptionComboBox combo;
  combo.backgroundStyle = KestoComboBoxBase::BackgroundTransparent;
  EXPECT_EQ(theme.comboBoxBrush(&combo).color().alpha(), 0);

  KestoStyleOptionToolButton tool;
  tool.state = QStyle::State_Enabled | QStyle::State_On;
  EXPECT_EQ(theme.toolButtonBackgroundBrush(&tool).style(), Qt::NoBrush);
  tool.backgroundStyle = KestoToolButton::BackgroundStyleTobButton;
  EXPECT_EQ(theme.toolButtonBackgroundBrush(&tool).color(), Color(P::Highlighted, P::TobButtonBackground));
  tool.backgroundStyle = KestoToolButton::BackgroundStyleToolButton;
  tool.buttonStyle = KestoToolButton::IconGroupModuleStyle;
  EXPECT_EQ(KestoStyleTheme::toolButtonTextRole(&tool), P::ModuleToolButtonText);
  tool.state = QStyle::State_Enabled | QStyle::State_MouseOver;
  EXPECT_EQ(KestoStyleTheme::toolButtonTextRole(&tool), P::ToolButtonText);
  tool.backgroundStyle = KestoToolButton::BackgroundStyleComboBoxNone;
  EXPECT_EQ(KestoStyleTheme::toolButtonTextRole(&tool), P::ComboBoxText);

  KestoStyleOptionFramePane pane;
  pane.state = QStyle::State_None;
  pane.paneBorderStyle = KestoFramePane::PaneBorderStyleStandard;
  pane.paneState = KestoFramePane::PaneStateSelected;
  EXPECT_EQ(theme.paneBackgroundColor(&pane), Color(P::Highlighted, P::PaneBackground));
  EXPECT_EQ(theme.paneLineColor(&pane), Color(P::Disabled, P::PaneLine));  // standard and not expanded
  pane.paneState |= KestoFramePane::PaneStateExpanded;
  EXPECT_EQ(theme.paneLineColor(&pane), Color(P::Highlighted, P::PaneLine));

  KestoStyleOptionSlider slider;
  slider.state = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
  EXPECT_EQ(theme.sliderHandleBrush(&slider).color(), Color(P::Highlighted, P::SliderHandle));
  slider.grooveGradientStops = {{0.0, QColor(200, 100, 50)}, {1.0, QColor(10, 20, 30)}};
  const QBrush groove = theme.sliderGrooveBrush(&slider, QRectF(0, 0, 10, 4));
  ASSERT_NE(groove.gradient(), nullptr);
  EXPECT_EQ(groove.gradient()->stops().first().second, QColor(200, 100, 50).darker(130));

  QMenu menu;
  QStyleOption inMenu;
  inMenu.state = QStyle::State_Enabled | QStyle::State_Selected;
  inMenu.styleObject = &menu;
  EXPECT_EQ(theme.checkboxColor(&inMenu), Color(P::Highlighted, P::Checkmark));
  inMenu.styleObject = nullptr;
  EXPECT_EQ(theme.checkboxColor(&inMenu), Color(P::Normal, P::Checkbox));

  EXPECT_EQ(theme.accentColor(QPalette::Inactive), theme.accentColor(QPalette::Active));
  EXPECT_EQ(theme.accentColor(QPalette::Disabled), QColor(53, 56, 61));
}

TEST_F(KestoStyleThemeTest, RestingTabsOfATabBarTakeDisabledColours) {
  QTabBar bar;
  for (const int hovered : {-1, 2}) {
    for (int index = 0; index < 3; ++index) {
      KestoStyleOptionTab tab;
      tab.state = QStyle::State_Enabled;
      tab.tabIndex = index;
      tab.hoveredTabIndex = hovered;
      const bool hot = index == hovered;
      EXPECT_EQ(KestoStyleTheme::tabTextGroup(&tab, &bar), hot ? P::Highlighted : P::Disabled);
      theme.adjustFontAndColor(&tab, nullptr, &bar, false);
      EXPECT_EQ(tab.palette.color(QPalette::Active, QPalette::ButtonText),
                Color(hot ? P::Highlighted : P::Disabled, P::TabBarText));
    }
  }
  KestoStyleOptionTab plain;
  plain.state = QStyle::State_Enabled;
  EXPECT_EQ(KestoStyleTheme::tabTextGroup(&plain, nullptr), P::Normal);
}

TEST_F(KestoStyleThemeTest, ButtonFontIsMeasuredForItsWidestState) {
  QLabel widget;
  widget.setFont(QFont("Roboto", 30, QFont::Light));
  KestoStyleOptionButton option;
  option.state = QStyle::State_Enabled;
  theme.adjustFontAndColor(&option, &widget, true);
  EXPECT_EQ(option.font.pointSize(), VelmDpiUtils::scaleFontPointSize(11));
  EXPECT_EQ(option.font.weight(), QFont::Black);
  EXPECT_EQ(option.palette.color(QPalette::Active, QPalette::ButtonText), QColor(170, 170, 170));
  theme.adjustFontAndColor(&option, &widget, false);
  EXPECT_EQ(option.font.weight(), QFont::Normal);
}

TEST_F(KestoStyleThemeTest, Metrics) {
  KestoStyleOptionButton button;
  button.rect = QRect(0, 0, 80, 21);
  struct Radii {
    KestoButton::ButtonStyle style;
    KestoCornerRadii radii;
  };
  const Radii radii[] = {
      {KestoButton::LeftAndRightCapButtonStyle, KestoCornerRadii(10)},
      {KestoButton::LeftCapButtonStyle, KestoCornerRadii(10, 0, 10, 0)},
      {KestoButton::RightCapButtonStyle, KestoCornerRadii(0, 10, 0, 10)},
      {KestoButton::NoCapButtonStyle, KestoCornerRadii(0)},
      {KestoButton::LeftAndRightCapTabButtonStyle, KestoCornerRadii(5, 5, 0, 0)},
      {KestoButton::LeftCapTabButtonStyle, KestoCornerRadii(5, 0, 0, 0)},
      {KestoButton::RightCapTabButtonStyle, KestoCornerRadii(0, 5, 0, 0)},
      {KestoButton::LinkButtonStyle, KestoCornerRadii(0)},
  };
  for (const Radii& r : radii) {
    button.buttonStyle = r.style;
    EXPECT_EQ(theme.buttonRadii(&button), r.radii) << int(r.style);
  }
  button.buttonStyle = KestoButton::TextOnlyStyle;
  EXPECT_EQ(theme.buttonPadding(&button), QMargins(0, 4, 0, 4));

  KestoStyleOptionLineEdit lineEdit;
  lineEdit.rect = QRect(0, 0, 100, 23);
  EXPECT_EQ(theme.lineEditLeftRadius(&lineEdit), 3);
  lineEdit.borderStyle = KestoLineEditBase::BorderStandard;
  EXPECT_EQ(theme.lineEditRightRadius(&lineEdit), 11);

  KestoStyleOptionToolButton tool;
  tool.backgroundStyle = KestoToolButton::BackgroundStyleComboBoxStandard;
  EXPECT_EQ(theme.toolButtonPadding(&tool), QMargins(4, 4, 4, 4));
  tool.backgroundStyle = KestoToolButton::BackgroundStyleToolButton;
  EXPECT_EQ(theme.toolButtonPadding(&tool), QMargins(0, 0, 0, 0));

  KestoStyleOptionFramePane pane;
  EXPECT_EQ(theme.paneRadius(&pane), 5);
  pane.paneStyle = KestoFramePane::PaneStyleList;
  EXPECT_EQ(theme.paneRadius(&pane), 0);

  KestoStyleOptionViewItem item;
  EXPECT_EQ(theme.viewItemIndent(&item), 0);
  item.indented = true;
  EXPECT_EQ(theme.viewItemIndent(&item), 10);
  EXPECT_EQ(theme.arrowSize(true), QSizeF(10, 5.46));
  EXPECT_EQ(theme.tabBarRadii(), KestoCornerRadii(5));
  EXPECT_EQ(theme.checkboxOuterSize(), 12);
  EXPECT_EQ(theme.presetBrowserFont().weight(), QFont::Medium);
}

TEST_F(KestoStyleThemeTest, ThemedLabelIsDrawnInTheThemeColour) {
  ASSERT_TRUE(KestoFont::loadApplicationFonts());
  QLabel label("HHHH");
  label.setAutoFillBackground(true);
  QPalette palette = label.palette();
  palette.setColor(QPalette::Window, Qt::black);
  label.setPalette(palette);
  theme.adjustFontAndTextColor(P::Normal, P::PaneHeaderText, &label);
  EXPECT_EQ(label.font().weight(), QFont::Black);
  EXPECT_EQ(label.font().pointSize(), VelmDpiUtils::scaleFontPointSize(14));
  label.resize(label.sizeHint());
  const QImage image = label.grab().toImage();
  int brightest = 0;
  QColor brightestColor;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > brightest) brightest = c.red(), brightestColor = c;
    }
  }
  EXPECT_EQ(brightestColor, QColor(238, 238, 238));
  KestoFont::unloadApplicationFonts();
}

}  // namespace
}  // namespace kesto_style_theme_tests
