// The styled combo box base: its properties, the option it hands the style (placeholder,
// background style), popup announcements and width, restoring the previewed highlight,
// disabled items, wheel and Tab handling, and its rendering through the application style.
#include "KestoComboBoxBase.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QWheelEvent>

#include <memory>
#include <string>
#include <vector>

#include "KestoComboBoxStyleItemDelegate.h"
#include "KestoFont.h"
#include "KestoStyle.h"
#include "KestoStyleOptionComboBox.h"
#include "MousePassThroughTestSupport.h"
#include "StylePainterTestSupport.h"

namespace {

using namespace VelmWidgetsTest;

QImage Render(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

QIcon RedIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::red);
  return QIcon(pixmap);
}

class KestoComboBoxBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fStyle = std::make_unique<KestoStyle>();
    fCombo.setStyle(fStyle.get());
    fCombo.view()->setStyle(fStyle.get());
    fCombo.addItems({QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large"),
                     QStringLiteral("Extra large")});
  }
  void TearDown() override {
    fCombo.hidePopup();
    fCombo.view()->setStyle(nullptr);
    fCombo.setStyle(nullptr);
  }

  // The application and the theme come before the widget.
  const bool fThemeLoaded = (LoadTheme(), true);
  std::unique_ptr<KestoStyle> fStyle;
  KestoComboBoxBase fCombo;
};

TEST_F(KestoComboBoxBaseTest, SetUpWithTheFrameworkDelegateFontAndPlainView) {
  EXPECT_NE(qobject_cast<KestoComboBoxStyleItemDelegate*>(fCombo.itemDelegate()), nullptr);
  EXPECT_EQ(fCombo.font(), KestoFont::mainFont());
  EXPECT_FALSE(fCombo.view()->alternatingRowColors());
  EXPECT_EQ(fCombo.view()->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(fCombo.view()->frameShadow(), QFrame::Plain);
  EXPECT_EQ(fCombo.backgroundStyle(), KestoComboBoxBase::BackgroundStyleStandard);
  EXPECT_FALSE(fCombo.popupCallback);

  fCombo.setEditable(true);
  ASSERT_NE(fCombo.lineEdit(), nullptr);
  EXPECT_EQ(fCombo.lineEdit()->font(), fCombo.font());
}

TEST_F(KestoComboBoxBaseTest, PropertiesAndBackgroundStyleChanged) {
  QSignalSpy spy(&fCombo, &KestoComboBoxBase::backgroundStyleChanged);
  ASSERT_TRUE(fCombo.setProperty("backgroundStyle", KestoComboBoxBase::BackgroundTransparent));
  ASSERT_TRUE(fCombo.setProperty("backgroundStyle", KestoComboBoxBase::BackgroundTransparent));
  EXPECT_EQ(fCombo.backgroundStyle(), KestoComboBoxBase::BackgroundTransparent);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<KestoComboBoxBase::BackgroundStyle>(), KestoComboBoxBase::BackgroundTransparent);

  ASSERT_TRUE(fCombo.setProperty("placeholderText", QStringLiteral("Choose")));
  EXPECT_EQ(fCombo.placeholderText(), QStringLiteral("Choose"));
  EXPECT_EQ(fCombo.property("placeholderText").toString(), QStringLiteral("Choose"));
  const QIcon icon = RedIcon();
  ASSERT_TRUE(fCombo.setProperty("placeholderIcon", icon));
  EXPECT_EQ(fCombo.placeholderIcon().cacheKey(), icon.cacheKey());
}

TEST_F(KestoComboBoxBaseTest, OptionShowsThePlaceholderWhileNoRowIsCurrent) {
  const QIcon icon = RedIcon();
  const QIcon itemIcon = RedIcon();
  fCombo.setItemIcon(1, itemIcon);
  const struct {
    int row;
    QString placeholder;
    bool withIcon;
    QString text;
    qint64 iconKey;
  } cases[] = {
      {-1, QStringLiteral("Choose"), true, QStringLiteral("Choose"), icon.cacheKey()},
      {-1, QStringLiteral("Choose"), false, QStringLiteral("Choose"), QIcon().cacheKey()},
      {-1, QString(), true, QString(), icon.cacheKey()},
      {1, QStringLiteral("Choose"), true, QStringLiteral("Medium"), itemIcon.cacheKey()},
  };
  for (const auto& c : cases) {
    fCombo.setCurrentIndex(c.row);
    fCombo.setPlaceholderText(c.placeholder);
    fCombo.setPlaceholderIcon(c.withIcon ? icon : QIcon());
    KestoStyleOptionComboBox option;
    fCombo.initStyleOption(&option);
    EXPECT_EQ(option.currentText, c.text) << c.row;
    EXPECT_EQ(option.currentIcon.cacheKey(), c.iconKey) << c.row;
  }
}

TEST_F(KestoComboBoxBaseTest, OptionCarriesTheBackgroundStyleOnlyInTheStylesOption) {
  fCombo.setBackgroundStyle(KestoComboBoxBase::BackgroundStyleNone);
  KestoStyleOptionComboBox extended;
  fCombo.initStyleOption(&extended);
  EXPECT_EQ(extended.backgroundStyle, KestoComboBoxBase::BackgroundStyleNone);
  KestoStyleOptionComboBox plain(1);
  fCombo.initStyleOption(&plain);
  EXPECT_EQ(plain.backgroundStyle, KestoComboBoxBase::BackgroundStyleStandard);
  EXPECT_EQ(plain.currentText, QStringLiteral("Small"));
}

TEST_F(KestoComboBoxBaseTest, CurrentIndexSettersWithAndWithoutSignals) {
  QSignalSpy spy(&fCombo, &QComboBox::currentIndexChanged);
  fCombo.setCurrentIndexAndBlockSignals(2);
  EXPECT_EQ(fCombo.currentIndex(), 2);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_FALSE(fCombo.signalsBlocked());
  ASSERT_TRUE(QMetaObject::invokeMethod(&fCombo, "setCurrentIndexTC", Q_ARG(int, 3)));
  EXPECT_EQ(fCombo.currentIndex(), 3);
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(KestoComboBoxBaseTest, ItemsDisabledOnlyInAStandardItemModel) {
  fCombo.setItemEnabled(2, false);
  EXPECT_FALSE(fCombo.itemEnabled(2));
  EXPECT_TRUE(fCombo.itemEnabled(1));
  EXPECT_FALSE(fCombo.model()->flags(fCombo.model()->index(2, 0)) & Qt::ItemIsEnabled);
  EXPECT_TRUE(fCombo.model()->flags(fCombo.model()->index(1, 0)) & Qt::ItemIsEnabled);
  fCombo.setItemEnabled(2, true);
  EXPECT_TRUE(fCombo.itemEnabled(2));
  fCombo.setItemEnabled(99, false);  // no such row
  EXPECT_FALSE(fCombo.itemEnabled(99));

  QStringListModel list({QStringLiteral("a"), QStringLiteral("b")});
  fCombo.setModel(&list);
  fCombo.setItemEnabled(0, false);
  EXPECT_FALSE(fCombo.itemEnabled(0));
  EXPECT_TRUE(list.flags(list.index(0, 0)) & Qt::ItemIsEnabled);
  fCombo.setModel(new QStandardItemModel(&fCombo));
}

TEST_F(KestoComboBoxBaseTest, SeparatorsAreRecognised) {
  fCombo.insertSeparator(1);
  EXPECT_TRUE(KestoComboBoxBase::isSeparator(fCombo.model()->index(1, 0)));
  EXPECT_FALSE(KestoComboBoxBase::isSeparator(fCombo.model()->index(0, 0)));
  EXPECT_FALSE(KestoComboBoxBase::isSeparator(QModelIndex()));
}

TEST_F(KestoComboBoxBaseTest, PopupIsAnnouncedInOrderAndAsWideAsItsWidestItem) {
  std::vector<std::string> calls;
  QObject receiver;  // ends the connections with this test
  fCombo.popupCallback = [&](KestoComboBoxBase* combo) {
    EXPECT_EQ(combo, &fCombo);
    calls.push_back("callback");
  };
  QObject::connect(&fCombo, &KestoComboBoxBase::aboutToShowPopup, &receiver, [&] { calls.push_back("about"); });
  QObject::connect(&fCombo, &KestoComboBoxBase::showingPopup, &receiver, [&] {
    EXPECT_TRUE(fCombo.view()->isVisible());
    calls.push_back("showing");
  });
  QObject::connect(&fCombo, &KestoComboBoxBase::hidingPopup, &receiver, [&] { calls.push_back("hiding"); });

  fCombo.resize(60, 24);
  const int narrow = fCombo.popupRect().width();
  fCombo.addItem(QStringLiteral("A considerably longer item than any other"));
  const int wide = fCombo.popupRect().width();
  EXPECT_GT(wide, narrow);
  fCombo.showPopup();
  EXPECT_EQ(fCombo.view()->minimumWidth(), wide);
  EXPECT_GE(fCombo.view()->width(), wide);
  fCombo.hidePopup();
  EXPECT_EQ(calls, (std::vector<std::string>{"callback", "about", "showing", "hiding"}));
  EXPECT_FALSE(fCombo.view()->isVisible());
  fCombo.popupCallback = nullptr;
}

TEST_F(KestoComboBoxBaseTest, DismissedPopupRestoresTheHighlightOfTheCurrentRow) {
  const struct {
    const char* name;
    bool pressOnRow;
    bool leaveAfterPress;
    bool restored;
  } cases[] = {
      {"moved over rows", false, false, true},
      {"pressed a row", true, false, false},
      {"pressed then left", true, true, false},
  };
  for (const auto& c : cases) {
    fCombo.setCurrentIndex(1);
    fCombo.showPopup();
    QSignalSpy spy(&fCombo, qOverload<int>(&QComboBox::highlighted));
    fCombo.view()->setCurrentIndex(fCombo.model()->index(2, 0));
    fCombo.view()->setCurrentIndex(fCombo.model()->index(3, 0));
    if (c.pressOnRow) emit fCombo.view()->pressed(fCombo.model()->index(3, 0));
    if (c.leaveAfterPress) {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(fCombo.view(), &leave);
    }
    ASSERT_GE(spy.count(), 2) << c.name;
    EXPECT_EQ(spy.last().at(0).toInt(), 3) << c.name;
    spy.clear();
    QFocusEvent focusOut(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(fCombo.view(), &focusOut);
    EXPECT_FALSE(fCombo.view()->isVisible()) << c.name;
    if (c.restored) {
      ASSERT_EQ(spy.count(), 1) << c.name;
      EXPECT_EQ(spy.at(0).at(0).toInt(), 1) << c.name;
    } else {
      EXPECT_EQ(spy.count(), 0) << c.name;
    }
    // A second focus loss without new highlights changes nothing.
    QCoreApplication::sendEvent(fCombo.view(), &focusOut);
    EXPECT_EQ(spy.count(), c.restored ? 1 : 0) << c.name;
  }
}

TEST_F(KestoComboBoxBaseTest, WheelNeverChangesTheSelection) {
  fCombo.setCurrentIndex(1);
  for (const int delta : {120, -120}) {
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&fCombo, &wheel);
    EXPECT_FALSE(wheel.isAccepted()) << delta;
    EXPECT_EQ(fCombo.currentIndex(), 1) << delta;
  }
}

TEST_F(KestoComboBoxBaseTest, TabIsTakenFromShortcuts) {
  const struct {
    Qt::Key key;
    bool autoRepeat;
    bool accepted;
  } cases[] = {
      {Qt::Key_Tab, false, true},
      {Qt::Key_Tab, true, false},
      {Qt::Key_A, false, false},
  };
  for (const auto& c : cases) {
    QKeyEvent override(QEvent::ShortcutOverride, c.key, Qt::NoModifier, QString(), c.autoRepeat);
    override.ignore();
    QCoreApplication::sendEvent(&fCombo, &override);
    EXPECT_EQ(override.isAccepted(), c.accepted) << c.key << " " << c.autoRepeat;
  }
}

TEST_F(KestoComboBoxBaseTest, DisabledComboBoxLetsClicksReachTheWidgetBeneath) {
  PressRecordingWindow window;
  auto* combo = new KestoComboBoxBase(&window);
  combo->addItem(QStringLiteral("One"));
  combo->setGeometry(20, 20, 120, 30);
  combo->setEnabled(false);
  EXPECT_TRUE(combo->testAttribute(Qt::WA_TransparentForMouseEvents));
  window.ClickThroughWindow(combo);
  EXPECT_EQ(window.presses, 1);
  combo->setEnabled(true);
  EXPECT_FALSE(combo->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(KestoComboBoxBaseTest, SizeHintFollowsTheShownTextThroughTheStyle) {
  fCombo.resize(200, 28);
  fCombo.setCurrentIndex(0);
  const QSize small = fCombo.sizeHint();
  fCombo.setCurrentIndex(3);
  const QSize large = fCombo.sizeHint();
  EXPECT_GT(large.width(), small.width());
  EXPECT_EQ(large.height(), small.height());
  fCombo.setCurrentIndex(-1);
  fCombo.setPlaceholderText(QStringLiteral("Please choose one of the sizes"));
  EXPECT_GT(fCombo.sizeHint().width(), large.width());
  EXPECT_EQ(fCombo.minimumSizeHint(), fCombo.sizeHint());
}

TEST_F(KestoComboBoxBaseTest, StylePaintsTheCapsuleLimitedToTheSizeHint) {
  fCombo.setCurrentIndex(0);
  // The capsule's rounded ends follow the height, so the hint is taken at the final height.
  fCombo.resize(400, 40);
  const QSize hint = fCombo.sizeHint();
  ASSERT_LT(hint.width(), 320);
  ASSERT_LT(hint.height(), 30);
  const QColor background = ThemeColor(KestoPalette::Normal, KestoPalette::ComboBoxBackground);
  const QImage image = Render(fCombo);
  EXPECT_TRUE(ColorAt(image, hint.width() / 2, 1, background));
  EXPECT_FALSE(Painted(image, 0, 0));  // rounded corner
  EXPECT_TRUE(PaintedBounds(image.copy(hint.width(), 0, 400 - hint.width(), 40)).isNull());
  EXPECT_TRUE(PaintedBounds(image.copy(0, hint.height(), 400, 40 - hint.height())).isNull());
  const QColor text = ThemeColor(KestoPalette::Normal, KestoPalette::ComboBoxText);
  EXPECT_TRUE(AreaHasRgb(image, QRect(0, 0, hint.width(), hint.height()), text));

  fCombo.setBackgroundStyle(KestoComboBoxBase::BackgroundStyleNone);
  const QImage bare = Render(fCombo);
  EXPECT_FALSE(Painted(bare, hint.width() / 2, 1));
  EXPECT_TRUE(AreaHasRgb(bare, QRect(0, 0, hint.width(), hint.height()), text));
}

TEST_F(KestoComboBoxBaseTest, PlaceholderIsPainted) {
  fCombo.setCurrentIndex(-1);
  fCombo.resize(200, 24);
  fCombo.setBackgroundStyle(KestoComboBoxBase::BackgroundStyleNone);
  const QImage empty = Render(fCombo);
  fCombo.setPlaceholderText(QStringLiteral("Choose"));
  fCombo.setPlaceholderIcon(RedIcon());
  fCombo.resize(fCombo.sizeHint());
  const QImage shown = Render(fCombo);
  EXPECT_TRUE(AreaHasRgb(shown, shown.rect(), QColor(Qt::red)));
  EXPECT_GT(PaintedBounds(shown).width(), PaintedBounds(empty).width());
}

}  // namespace
