// The styled push button: its style values as notified properties, the style option it
// fills, badges, tab groups, its size from the style, and its pixels through the style.
#include "KestoButton.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleFactory>

#include <memory>
#include <vector>

#include "KestoFont.h"
#include "KestoLabel.h"
#include "KestoStyleOptionButton.h"
#include "StylePainterTestSupport.h"

namespace {

using B = KestoButton;
using P = KestoPalette;
using VelmWidgetsTest::RenderWidget;
using VelmWidgetsTest::ShowsColor;
using VelmWidgetsTest::Transparent;

// Exposes the option the button fills.
class OpenButton : public KestoButton {
 public:
  using KestoButton::KestoButton;
  using KestoButton::initStyleOption;
};

// Records the push buttons the widget asks it to draw.
class RecordingStyle : public QProxyStyle {
 public:
  RecordingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  struct Drawn {
    int version;
    QString text;
    bool smooth;
  };
  mutable std::vector<Drawn> drawn;

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_PushButton)
      drawn.push_back({option->version, static_cast<const QStyleOptionButton*>(option)->text,
                       painter->testRenderHint(QPainter::SmoothPixmapTransform)});
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

class KestoButtonTest : public VelmWidgetsTest::StylePainterTest {};

TEST_F(KestoButtonTest, StartsWithTheDocumentedValues) {
  KestoButton button;
  EXPECT_EQ(button.buttonStyle(), B::LeftAndRightCapButtonStyle);
  EXPECT_FALSE(button.textOnlyButtonStyle());
  EXPECT_EQ(button.alignment(), Qt::AlignCenter);
  EXPECT_EQ(int(button.alignment()), 0x84);
  EXPECT_EQ(button.backgroundButtonRole(), P::DefaultRole);
  EXPECT_FALSE(button.notificationBadgeEnabled());
  EXPECT_EQ(button.notificationBadgeCount(), 0);
  EXPECT_EQ(button.font(), KestoFont::mainFont());
}

TEST_F(KestoButtonTest, StyleValuesArePropertiesNotifiedOnlyOnChange) {
  const struct {
    const char* property;
    const char* signal;
    QVariant value;
  } cases[] = {
      {"buttonStyle", SIGNAL(buttonStyleChanged(KestoButton::ButtonStyle)), QVariant::fromValue(B::NoCapButtonStyle)},
      {"textOnlyButtonStyle", SIGNAL(textOnlyButtonStyleChanged(bool)), QVariant(true)},
      {"alignment", SIGNAL(alignmentChanged(Qt::Alignment)),
       QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter))},
      {"backgroundButtonRole", SIGNAL(backgroundButtonRoleChanged(KestoPalette::PaletteRole)),
       QVariant::fromValue(P::GreenAccentButtonBackground)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    KestoButton button;
    QSignalSpy spy(&button, c.signal);
    ASSERT_TRUE(spy.isValid());
    ASSERT_TRUE(button.setProperty(c.property, c.value));
    EXPECT_EQ(button.property(c.property), c.value);
    EXPECT_EQ(spy.count(), 1);
    ASSERT_TRUE(button.setProperty(c.property, c.value));
    EXPECT_EQ(spy.count(), 1);
  }
}

TEST_F(KestoButtonTest, TextOnlyStyleSwitchesTheLayoutRectangleAndReadsAsAnInteger) {
  KestoButton button;
  QSignalSpy textOnly(&button, &KestoButton::textOnlyButtonStyleChanged);
  button.setFont(KestoFont::smallFont());
  button.setTextOnlyButtonStyle(true);
  EXPECT_EQ(button.buttonStyle(), B::TextOnlyStyle);
  EXPECT_TRUE(button.textOnlyButtonStyle());
  EXPECT_TRUE(button.testAttribute(Qt::WA_LayoutUsesWidgetRect));
  EXPECT_EQ(button.font(), KestoFont::mainFont());  // the style change restores the main font
  // The font helper reads the style by name as an integer.
  EXPECT_EQ(button.property("buttonStyle").toInt(), 4);

  button.setButtonStyle(B::LeftCapButtonStyle);
  EXPECT_FALSE(button.testAttribute(Qt::WA_LayoutUsesWidgetRect));
  button.setButtonStyle(B::RightCapButtonStyle);  // text-only state unchanged: no signal
  button.setTextOnlyButtonStyle(false);
  EXPECT_EQ(button.buttonStyle(), B::LeftAndRightCapButtonStyle);
  EXPECT_EQ(textOnly.count(), 2);
}

TEST_F(KestoButtonTest, FillsTheStylesOptionAndDoublesAmpersands) {
  OpenButton button;
  button.setText(QStringLiteral("Save & Close"));
  button.setButtonStyle(B::RightCapTabButtonStyle);
  button.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  button.setBackgroundButtonRole(P::RedAccentButtonBackground);
  QFont font = KestoFont::fontPlus();
  button.setFont(font);

  KestoStyleOptionButton option;
  button.initStyleOption(&option);
  EXPECT_EQ(option.text, QStringLiteral("Save && Close"));
  EXPECT_EQ(option.font, font);
  EXPECT_EQ(option.buttonStyle, B::RightCapTabButtonStyle);
  EXPECT_EQ(option.textAlignment, Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(option.backgroundRole, P::RedAccentButtonBackground);
  EXPECT_EQ(option.version, int(KestoStyleOptionButton::Version));

  // A plain Qt option gets the doubled text and nothing beyond its own fields.
  QStyleOptionButton plain;
  button.initStyleOption(&plain);
  EXPECT_EQ(plain.text, QStringLiteral("Save && Close"));
  EXPECT_EQ(plain.version, 1);
}

TEST_F(KestoButtonTest, PaintsThroughTheStyleWithTheExtendedOption) {
  RecordingStyle style;
  KestoButton button;
  button.setStyle(&style);
  button.setText(QStringLiteral("A&B"));
  button.resize(80, 24);
  (void)RenderWidget(button);
  ASSERT_EQ(style.drawn.size(), 1u);
  EXPECT_EQ(style.drawn[0].version, int(KestoStyleOptionButton::Version));
  EXPECT_EQ(style.drawn[0].text, QStringLiteral("A&&B"));
  EXPECT_TRUE(style.drawn[0].smooth);
}

TEST_F(KestoButtonTest, RenderedShapeFollowsButtonStyleAndRole) {
  const struct {
    B::ButtonStyle style;
    P::PaletteRole backgroundRole;
    bool enabled;
    bool drawn;
    P::PaletteGroup group;
    P::PaletteRole role;
    bool cornersClear;
  } cases[] = {
      {B::LeftAndRightCapButtonStyle, P::DefaultRole, true, true, P::Normal, P::ButtonBackground, true},
      {B::NoCapButtonStyle, P::DefaultRole, true, true, P::Normal, P::ButtonBackground, false},
      {B::LeftAndRightCapButtonStyle, P::DefaultRole, false, true, P::Disabled, P::ButtonBackground, true},
      {B::LeftAndRightCapButtonAccentStyle, P::DefaultRole, true, true, P::Normal, P::AccentButtonBackground, true},
      {B::LeftAndRightCapButtonStyle, P::GreenAccentButtonBackground, true, true, P::Normal,
       P::GreenAccentButtonBackground, true},
      {B::NoCapTabButtonStyle, P::DefaultRole, true, true, P::Normal, P::TabButtonBackground, false},
      {B::TextOnlyStyle, P::DefaultRole, true, false, P::Normal, P::ButtonBackground, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " role " << int(c.backgroundRole));
    KestoButton button;
    button.setStyle(fStyle.get());
    button.setButtonStyle(c.style);
    button.setBackgroundButtonRole(c.backgroundRole);
    button.setEnabled(c.enabled);
    button.resize(80, 24);
    const QImage image = RenderWidget(button);
    if (!c.drawn) {
      EXPECT_TRUE(VelmWidgetsTest::AreaTransparent(image, image.rect()));
      continue;
    }
    EXPECT_TRUE(ShowsColor(image, 40, 12, Role(c.group, c.role)));
    EXPECT_EQ(Transparent(image, 0, 0), c.cornersClear);
    EXPECT_EQ(Transparent(image, 79, 23), c.cornersClear);
  }
}

TEST_F(KestoButtonTest, AnAmpersandIsPaintedAsText) {
  const auto textPixels = [this](const QString& text) {
    KestoButton button;
    button.setStyle(fStyle.get());
    button.setButtonStyle(B::TextOnlyStyle);
    button.setText(text);
    button.resize(80, 24);
    const QImage image = RenderWidget(button);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    return count;
  };
  EXPECT_EQ(textPixels(QString()), 0);
  EXPECT_GT(textPixels(QStringLiteral("&")), 0);
  // "a & b" shows more than "a b": the ampersand is drawn, not taken as a mnemonic marker.
  EXPECT_GT(textPixels(QStringLiteral("a & b")), textPixels(QStringLiteral("a  b")));
}

TEST_F(KestoButtonTest, SizeHintIsTheStylesSizeAtItsOwnHeight) {
  const struct {
    B::ButtonStyle style;
    const char* text;
  } cases[] = {
      {B::LeftAndRightCapButtonStyle, "Continue"},
      {B::TextOnlyStyle, "Continue"},
      {B::LeftCapButtonStyle, "Fish & Chips"},
      {B::LeftAndRightCapTabButtonStyle, "Tab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    KestoButton button;
    button.setStyle(fStyle.get());
    button.setButtonStyle(c.style);
    button.setText(QString::fromUtf8(c.text));
    const QSize hint = button.sizeHint();
    // The same option built here, as a capsule of the hint's height.
    KestoStyleOptionButton expected;
    expected.text = QString::fromUtf8(c.text).replace(QLatin1Char('&'), QLatin1String("&&"));
    expected.font = button.font();
    expected.fontMetrics = button.fontMetrics();
    expected.buttonStyle = c.style;
    expected.state = QStyle::State_Enabled;
    expected.rect = QRect(0, 0, 10000, hint.height());
    EXPECT_EQ(hint, fStyle->sizeFromContents(QStyle::CT_PushButton, &expected, QSize(), &button));
    EXPECT_GT(hint.width(), button.fontMetrics().horizontalAdvance(QString::fromUtf8(c.text)));
    // The hint does not follow the widget's current size.
    for (const QSize size : {QSize(640, 480), QSize(80, 24), QSize(10, 10)}) {
      button.resize(size);
      EXPECT_EQ(button.sizeHint(), hint);
    }
  }
}

// A capsule of 20 pixels rounds its ends by 10 each: the text needs its own width plus 20,
// no more than the hint at the hint's own height. The maximum width follows the text where
// it needs more than the form's maximum.
TEST_F(KestoButtonTest, WidthForTextAndAMaximumThatFollowsTheText) {
  KestoButton button;
  button.setStyle(fStyle.get());
  button.setMinimumSize(60, 20);
  button.setMaximumSize(60, 20);
  const struct {
    const char* text;
    int maximum;  // 0: the text's own width at 20 high
  } cases[] = {{"OK", 60}, {"Aktualisieren und noch viel mehr", 0}, {"Go", 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    button.setText(QString::fromUtf8(c.text));
    const int needed = button.widthForText(20);
    EXPECT_EQ(needed, button.fontMetrics().horizontalAdvance(QString::fromUtf8(c.text)) + 20);
    EXPECT_LE(needed, button.sizeHint().width());
    button.fitMaximumWidthToText(60);
    EXPECT_EQ(button.maximumWidth(), c.maximum ? c.maximum : needed);
    if (c.maximum) {
      EXPECT_LE(needed, c.maximum);
    } else {
      EXPECT_GT(needed, 60);
    }
    EXPECT_EQ(button.minimumWidth(), 60);
    EXPECT_EQ(button.maximumHeight(), 20);
  }
}

TEST_F(KestoButtonTest, TabGroupsCapTheirVisibleEnds) {
  QWidget parent;
  std::vector<KestoButton*> all;
  for (int i = 0; i < 5; ++i) all.push_back(new KestoButton(&parent));
  all[2]->hide();
  all[2]->setButtonStyle(B::LinkButtonStyle);
  KestoButton::updateTabButtonStyles({all.begin(), all.end()});
  EXPECT_EQ(all[0]->buttonStyle(), B::LeftCapTabButtonStyle);
  EXPECT_EQ(all[1]->buttonStyle(), B::NoCapTabButtonStyle);
  EXPECT_EQ(all[2]->buttonStyle(), B::LinkButtonStyle);
  EXPECT_EQ(all[3]->buttonStyle(), B::NoCapTabButtonStyle);
  EXPECT_EQ(all[4]->buttonStyle(), B::RightCapTabButtonStyle);

  KestoButton::updateTabButtonStyles({all[0], all[2]});
  EXPECT_EQ(all[0]->buttonStyle(), B::LeftAndRightCapTabButtonStyle);
  KestoButton::updateTabButtonStyles({all[1], all[3]});
  EXPECT_EQ(all[1]->buttonStyle(), B::LeftCapTabButtonStyle);
  EXPECT_EQ(all[3]->buttonStyle(), B::RightCapTabButtonStyle);
  KestoButton::updateTabButtonStyles({});
}

TEST_F(KestoButtonTest, BadgeIsALabelInTheParentShownForPositiveCounts) {
  QWidget window;
  window.resize(200, 100);
  auto* button = new KestoButton(&window);
  button->setGeometry(40, 30, 80, 24);
  QSignalSpy enabledSpy(button, &KestoButton::notificationBadgeEnabledChanged);
  QSignalSpy countSpy(button, &KestoButton::notificationBadgeCountChanged);

  button->setNotificationBadgeCount(5);  // no badge: nothing
  EXPECT_EQ(button->notificationBadgeCount(), 0);
  EXPECT_EQ(countSpy.count(), 0);

  button->setNotificationBadgeEnabled(true);
  button->setNotificationBadgeEnabled(true);
  EXPECT_EQ(enabledSpy.count(), 1);
  ASSERT_TRUE(button->notificationBadgeEnabled());
  KestoLabel* badge = button->notificationBadge();
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->parentWidget(), &window);
  EXPECT_EQ(badge->labelStyle(), KestoLabel::NotificationStyle);
  EXPECT_EQ(button->notificationBadgeCount(), 0);

  window.show();
  EXPECT_FALSE(badge->isVisible());  // count 0
  button->setNotificationBadgeCount(3);
  EXPECT_TRUE(badge->isVisible());
  EXPECT_EQ(badge->text(), QStringLiteral("3"));
  EXPECT_EQ(button->notificationBadgeCount(), 3);
  button->setNotificationBadgeCount(3);
  EXPECT_EQ(countSpy.count(), 1);

  button->hide();
  EXPECT_FALSE(badge->isVisible());
  button->show();
  EXPECT_TRUE(badge->isVisible());
  button->setNotificationBadgeCount(0);
  EXPECT_FALSE(badge->isVisible());
  EXPECT_EQ(countSpy.count(), 2);

  QPointer<KestoLabel> watched(badge);
  button->setNotificationBadgeEnabled(false);
  EXPECT_TRUE(watched.isNull());
  EXPECT_FALSE(button->notificationBadgeEnabled());
  EXPECT_EQ(button->notificationBadge(), nullptr);
  EXPECT_EQ(enabledSpy.count(), 2);
}

TEST_F(KestoButtonTest, PaintingCentresTheBadgeOnTheTopRightCorner) {
  QWidget window;
  window.resize(200, 100);
  auto* button = new KestoButton(&window);
  button->setGeometry(40, 30, 80, 24);
  button->setNotificationBadgeEnabled(true);
  KestoLabel* badge = button->notificationBadge();
  badge->resize(17, 16);
  button->setNotificationBadgeCount(7);
  (void)window.grab();
  const QPoint corner = button->geometry().topRight();
  EXPECT_EQ(badge->x(), corner.x() - 17 / 2);
  EXPECT_EQ(badge->y(), 30 + (16 / 3 - 16) / 2);
  EXPECT_EQ(badge->y(), 25);
}

TEST_F(KestoButtonTest, DestroyingTheButtonDeletesItsBadge) {
  QWidget window;
  auto* button = new KestoButton(&window);
  button->setNotificationBadgeEnabled(true);
  QPointer<KestoLabel> badge(button->notificationBadge());
  delete button;
  EXPECT_TRUE(badge.isNull());

  // Deleting the parent deletes both, in either order, exactly once.
  auto* parent = new QWidget;
  auto* first = new KestoButton(parent);
  first->setNotificationBadgeEnabled(true);
  delete parent;

  auto* oldParent = new QWidget;
  QWidget newParent;
  auto* moved = new KestoButton(oldParent);
  moved->setNotificationBadgeEnabled(true);
  moved->setParent(&newParent);
  delete oldParent;  // takes the badge with it
  EXPECT_FALSE(moved->notificationBadgeEnabled());
  EXPECT_EQ(moved->notificationBadge(), nullptr);
}

}  // namespace
