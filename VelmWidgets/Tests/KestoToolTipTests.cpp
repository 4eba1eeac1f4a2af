// Rich tooltips: the filter that replaces a tool button's tooltip with one panel and removes
// it once the pointer has left, the panel's placement, its content and HTML, its frame, and
// the fade and drop-shadow transitions.
#include "KestoToolTip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QHelpEvent>
#include <QLayout>
#include <QMovie>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <memory>
#include <vector>

#include "CommonTransition.h"
#include "KestoLabel.h"
#include "KestoToolTipContent.h"
#include "KestoToolTipFilter.h"
#include "StylePainterTestSupport.h"

namespace {

using T = KestoToolButton;
using VelmWidgetsTest::RenderWidget;
using VelmWidgetsTest::Transparent;

// Records the addresses handed to the desktop's browser.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

std::vector<KestoToolTip*> VisiblePanels() {
  std::vector<KestoToolTip*> panels;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* panel = qobject_cast<KestoToolTip*>(widget); panel != nullptr && panel->isVisible())
      panels.push_back(panel);
  return panels;
}

// Sends a tooltip event at the button's centre; true when something took it.
bool SendToolTipEvent(QWidget* button) {
  const QPoint local = button->rect().center();
  QHelpEvent event(QEvent::ToolTip, local, button->mapToGlobal(local));
  return QApplication::sendEvent(button, &event);
}

class KestoToolTipTest : public VelmWidgetsTest::ThemedTest {
 protected:
  void SetUp() override {
    ThemedTest::SetUp();
    fWindow = std::make_unique<QWidget>();
    fWindow->setGeometry(100, 100, 600, 400);
    for (KestoToolButton*& button : fButtons) {
      button = new KestoToolButton(fWindow.get());
      button->setToolTipImage(QStringLiteral(":/VelmWidgets/Tips/Crop.gif"));
      button->setToolTip(QStringLiteral("Crop"));
      button->setToolTipDetailed(QStringLiteral("Trims the picture."));
      button->setToolTipUrl(QStringLiteral("https://example.com/crop"));
    }
    fButtons[0]->setGeometry(280, 180, 32, 32);
    fButtons[1]->setGeometry(20, 20, 32, 32);
    fWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
  }
  void TearDown() override {
    // Leave the shared filter without a panel.
    QCursor::setPos(-5000, -5000);
    Filter()->onToolTipTimeout();
    FlushDeletes();
  }
  static KestoToolTipFilter* Filter() { return KestoToolTipFilter::sharedInstance(); }

  std::unique_ptr<QWidget> fWindow;  // made once the application exists
  KestoToolButton* fButtons[2] = {};
};

TEST_F(KestoToolTipTest, AButtonWithoutTooltipImageKeepsQtsTooltip) {
  fButtons[0]->setToolTipImage(QString());
  fButtons[0]->setToolTip(QStringLiteral("Plain words"));
  EXPECT_TRUE(SendToolTipEvent(fButtons[0]));
  EXPECT_EQ(Filter()->toolTip(), nullptr);
  EXPECT_TRUE(VisiblePanels().empty());
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Plain words"));
  QToolTip::hideText();

  // Other events and other objects pass.
  QEvent other(QEvent::Enter);
  EXPECT_FALSE(Filter()->eventFilter(fButtons[1], &other));
  QHelpEvent onWindow(QEvent::ToolTip, QPoint(), QPoint());
  EXPECT_FALSE(Filter()->eventFilter(fWindow.get(), &onWindow));
}

TEST_F(KestoToolTipTest, RepeatedEventsShowOnePanelAndAnotherButtonReplacesIt) {
  EXPECT_TRUE(SendToolTipEvent(fButtons[0]));
  QPointer<KestoToolTip> first = Filter()->toolTip();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(Filter()->toolButton(), fButtons[0]);
  EXPECT_TRUE(Filter()->isChecking());
  EXPECT_FALSE(QToolTip::isVisible());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(SendToolTipEvent(fButtons[0]));
  EXPECT_EQ(Filter()->toolTip(), first.data());
  EXPECT_EQ(VisiblePanels(), std::vector<KestoToolTip*>{first.data()});

  EXPECT_TRUE(SendToolTipEvent(fButtons[1]));
  EXPECT_NE(Filter()->toolTip(), first.data());
  EXPECT_EQ(Filter()->toolButton(), fButtons[1]);
  FlushDeletes();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(VisiblePanels(), std::vector<KestoToolTip*>{Filter()->toolTip()});

  // A panel destroyed from outside counts as absent: the next event makes a new one.
  delete Filter()->toolTip();
  EXPECT_EQ(Filter()->toolTip(), nullptr);
  EXPECT_TRUE(SendToolTipEvent(fButtons[1]));
  EXPECT_NE(Filter()->toolTip(), nullptr);
}

TEST_F(KestoToolTipTest, PanelShowsTheButtonsTextsBesideIt) {
  fButtons[0]->setToolTipDirection(T::ToolTipDirectionRight);
  SendToolTipEvent(fButtons[0]);
  KestoToolTip* panel = Filter()->toolTip();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->minimumSize(), panel->sizeHint());
  EXPECT_EQ(panel->maximumSize(), panel->sizeHint());
  EXPECT_EQ(panel->findChild<KestoLabel*>(QStringLiteral("mTitleLabel"))->text(), QStringLiteral("Crop"));
  EXPECT_TRUE(panel->findChild<KestoLabel*>(QStringLiteral("mContentLabel"))
                  ->text()
                  .contains(QStringLiteral("Trims the picture.")));
  const QRect button(fButtons[0]->mapToGlobal(QPoint(0, 0)), fButtons[0]->size());
  EXPECT_EQ(panel->pos(), QPoint(button.right(), button.top()));
  EXPECT_EQ(panel->pos(), KestoToolTip::placement(T::ToolTipDirectionRight, button, panel->size(),
                                                  fWindow->frameGeometry(), button.center()));
}

TEST_F(KestoToolTipTest, PanelGoesOnceThePointerHasLeftButtonAndPanel) {
  SendToolTipEvent(fButtons[0]);
  QPointer<KestoToolTip> panel = Filter()->toolTip();
  ASSERT_FALSE(panel.isNull());
  const QRect button(fButtons[0]->mapToGlobal(QPoint(0, 0)), fButtons[0]->size());
  const struct {
    const char* where;
    QPoint cursor;
    bool kept;
  } cases[] = {
      {"over the button", button.center(), true},
      {"over the panel", panel->frameGeometry().center(), true},
      {"on the button's last pixel", button.bottomRight(), true},
      {"elsewhere in the window", fWindow->mapToGlobal(QPoint(5, 390)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    QCursor::setPos(c.cursor);
    ASSERT_EQ(QCursor::pos(), c.cursor);
    Filter()->onToolTipTimeout();
    FlushDeletes();
    EXPECT_EQ(!panel.isNull(), c.kept);
    EXPECT_EQ(Filter()->isChecking(), c.kept);
    EXPECT_EQ(Filter()->toolButton() != nullptr, c.kept);
  }
  EXPECT_TRUE(VisiblePanels().empty());
  // Without a panel the check only stops.
  Filter()->onToolTipTimeout();
  EXPECT_FALSE(Filter()->isChecking());
}

TEST(KestoToolTipPlacement, CandidatesByDirectionInsideTheWindow) {
  const QRect window(0, 0, 800, 600);
  const QSize panel(200, 150);
  const QRect middle(400, 300, 32, 32);  // right 431, bottom 331
  const QRect low(400, 500, 32, 32);     // bottom 531
  const QRect rightEdge(700, 300, 32, 32);
  const QRect bottomEdge(400, 560, 32, 32);  // bottom 591
  const struct {
    const char* name;
    T::ToolTipDirection direction;
    QRect button;
    QRect allowed;
    QPoint cursor;
    QPoint expected;
  } cases[] = {
      {"left", T::ToolTipDirectionLeft, middle, window, {}, {200, 300}},
      {"left, low: bottom-aligned", T::ToolTipDirectionLeft, low, window, {}, {200, 381}},
      {"left at the left edge", T::ToolTipDirectionLeft, QRect(100, 300, 32, 32), window, {}, {0, 0}},
      {"right", T::ToolTipDirectionRight, middle, window, {}, {431, 300}},
      {"right, low: bottom-aligned", T::ToolTipDirectionRight, low, window, {}, {431, 381}},
      {"right at the right edge", T::ToolTipDirectionRight, rightEdge, window, {}, {0, 0}},
      {"below", T::ToolTipDirectionBelow, middle, window, {}, {400, 331}},
      {"below at the right edge: right-aligned", T::ToolTipDirectionBelow, rightEdge, window, {}, {531, 331}},
      {"below at the bottom edge", T::ToolTipDirectionBelow, bottomEdge, window, {}, {0, 0}},
      {"above", T::ToolTipDirectionAbove, middle, window, {}, {400, 150}},
      {"above at the right edge: right-aligned", T::ToolTipDirectionAbove, rightEdge, window, {}, {531, 150}},
      {"above at the top edge", T::ToolTipDirectionAbove, QRect(400, 10, 32, 32), window, {}, {0, 0}},
      {"window elsewhere on the desktop", T::ToolTipDirectionBelow, QRect(1400, 1300, 32, 32),
       QRect(1000, 1000, 800, 600), {}, {1400, 1331}},
      // Automatic: every candidate fits; the nearest to the cursor wins, the earlier on a tie.
      {"auto, tie goes to below", T::ToolTipDirectionAuto, middle, window, {410, 310}, {400, 331}},
      {"auto, cursor at the right", T::ToolTipDirectionAuto, middle, window, {431, 300}, {431, 300}},
      {"auto, cursor at the top-left", T::ToolTipDirectionAuto, middle, window, {398, 298}, {400, 331}},
      {"auto, cursor far above", T::ToolTipDirectionAuto, middle, window, {400, 100}, {400, 150}},
      {"auto, cursor far left", T::ToolTipDirectionAuto, middle, window, {150, 310}, {200, 300}},
      // Low in the window the candidates below do not fit; of the rest the nearest wins.
      {"auto, low", T::ToolTipDirectionAuto, low, window, {405, 505}, {431, 381}},
      {"auto, nothing fits", T::ToolTipDirectionAuto, middle, QRect(0, 0, 100, 100), {410, 310}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KestoToolTip::placement(c.direction, c.button, panel, c.allowed, c.cursor), c.expected);
  }
}

TEST_F(KestoToolTipTest, FadeInEndsOpaqueAfter150Milliseconds) {
  SendToolTipEvent(fButtons[0]);
  KestoToolTip* panel = Filter()->toolTip();
  ASSERT_NE(panel, nullptr);
  QPointer<QPropertyAnimation> fade = panel->findChild<QPropertyAnimation*>();
  ASSERT_FALSE(fade.isNull());
  EXPECT_EQ(fade->propertyName(), QByteArrayLiteral("windowOpacity"));
  EXPECT_EQ(fade->duration(), 150);
  EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::Linear);
  fade->setCurrentTime(75);
  EXPECT_NEAR(panel->windowOpacity(), 0.5, 0.01);
  fade->setCurrentTime(150);
  EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);
  FlushDeletes();
  EXPECT_TRUE(fade.isNull());  // deleted once stopped
}

TEST_F(KestoToolTipTest, FadeOutAndDropShadow) {
  QWidget widget;
  CommonTransition::fadeOut(&widget, 300);
  auto* fade = widget.findChild<QPropertyAnimation*>();
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->duration(), 300);
  EXPECT_EQ(fade->startValue().toDouble(), 1.0);
  EXPECT_EQ(fade->endValue().toDouble(), 0.0);
  EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
  fade->setCurrentTime(300);
  EXPECT_DOUBLE_EQ(widget.windowOpacity(), 0.0);

  CommonTransition::addDropShadow(&widget);
  auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect());
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->parent(), &widget);
  EXPECT_EQ(shadow->color(), QColor(25, 25, 25, 255));
  EXPECT_EQ(shadow->blurRadius(), 16.0);
  EXPECT_EQ(shadow->offset(), QPointF(0, 1));
}

TEST_F(KestoToolTipTest, ContentFillsTheTemplateInOnePassWithEscapedTexts) {
  EXPECT_STREQ(kToolTipHTML,
               "<div>\n\t<div>\n\t%1\n\t</div>\n\n\t<div align=\"right\">\n\t\t<a style=\"color: %2\" href=\"%3\" "
               "align=right>%4</a>\n\t</div>\n\t<br>\n</div>");
  const QString color = KestoStyleTheme::instance().windowTextColor(QPalette::Normal).name();
  ASSERT_EQ(color.size(), 7);
  // The template with each marker replaced once, scanning left to right.
  const auto html = [&](const QString& detailed, const QString& link) {
    const QString values[] = {detailed, color, link, QStringLiteral("Learn how")};
    const QString pattern = QString::fromLatin1(kToolTipHTML);
    QString result;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1] >= QLatin1Char('1') &&
          pattern[i + 1] <= QLatin1Char('4')) {
        result += values[pattern[i + 1].unicode() - '1'];
        ++i;
      } else {
        result += pattern[i];
      }
    }
    return result;
  };
  const struct {
    const char* detailed;
    const char* link;
    QString expected;
  } cases[] = {
      {"Trims the picture.", "https://example.com/a", html("Trims the picture.", "https://example.com/a")},
      {"Uses <b>bold</b> words", "https://example.com/a", html("Uses <b>bold</b> words", "https://example.com/a")},
      {"1 < 2 & 3", "https://example.com/?a=1&b=\"2\"",
       html("1 &lt; 2 &amp; 3", "https://example.com/?a=1&amp;b=&quot;2&quot;")},
      {"Keeps %2 and %4", "https://example.com/%3", html("Keeps %2 and %4", "https://example.com/%3")},
  };
  QWidget host;
  KestoToolTipContent content(&host);
  auto* label = host.findChild<KestoLabel*>(QStringLiteral("mContentLabel"));
  ASSERT_NE(label, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detailed);
    content.setToolTip(QStringLiteral("/images/tip.gif"), QStringLiteral("Title & more"), QString::fromUtf8(c.detailed),
                       QString::fromUtf8(c.link));
    EXPECT_EQ(label->text(), c.expected);
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(host.findChild<KestoLabel*>(QStringLiteral("mTitleLabel"))->text(), QStringLiteral("Title & more"));
  }
}

TEST_F(KestoToolTipTest, ImageIsTheDoubleResolutionFileAndKeepsItsAnimation) {
  QWidget host;
  KestoToolTipContent content(&host);
  auto* movieLabel = host.findChild<KestoLabel*>(QStringLiteral("mMovieLabel"));
  ASSERT_NE(movieLabel, nullptr);
  const struct {
    const char* path;
    const char* file;
  } cases[] = {
      {":/tips/Crop.gif", ":/tips/Crop@2x.gif"},
      {"/images/a.b/Mask.png", "/images/a.b/Mask@2x.png"},
      {"/images/NoSuffix", "/images/NoSuffix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    content.setToolTipImage(QString::fromUtf8(c.path));
    QPointer<QMovie> movie = movieLabel->movie();
    ASSERT_FALSE(movie.isNull());
    EXPECT_EQ(movie->fileName(), QString::fromUtf8(c.file));
    content.setToolTipImage(QString::fromUtf8(c.path));
    EXPECT_EQ(movieLabel->movie(), movie.data());  // the same file keeps its animation
  }
  QPointer<QMovie> last = movieLabel->movie();
  content.setToolTipImage(QStringLiteral(":/tips/Other.gif"));
  EXPECT_TRUE(last.isNull());  // the previous animation is deleted
}

TEST_F(KestoToolTipTest, LinksOpenOnlyWhenTheyAreWebAddresses) {
  UrlRecorder recorder;
  const char* schemes[] = {"http", "https", "file", "ftp", "javascript"};
  for (const char* scheme : schemes) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
  QWidget host;
  KestoToolTipContent content(&host);
  auto* label = host.findChild<KestoLabel*>(QStringLiteral("mContentLabel"));
  const struct {
    const char* link;
    bool opened;
  } cases[] = {
      {"https://example.com/learn", true},      {"http://example.com/learn", true},
      {"file:///etc/passwd", false},            {"ftp://example.com/x", false},
      {"javascript:alert(1)", false},           {"https:///no-host", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    recorder.opened.clear();
    emit label->linkActivated(QString::fromUtf8(c.link));
    ASSERT_EQ(recorder.opened.size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(recorder.opened[0], QUrl(QString::fromUtf8(c.link)));
    }
  }
  for (const char* scheme : schemes) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(KestoToolTipTest, FormsKeepTheirNamesSizesAndFlags) {
  KestoToolTip panel;
  EXPECT_EQ(panel.objectName(), QStringLiteral("KestoToolTipContentFrame"));
  EXPECT_EQ(int(panel.windowFlags()), 0x80F);
  EXPECT_EQ(panel.minimumSize(), QSize(200, 200));
  EXPECT_EQ(panel.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
  EXPECT_EQ(panel.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
  EXPECT_EQ(panel.windowTitle(), QStringLiteral("Filter Style Preview"));
  EXPECT_EQ(panel.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(panel.windowModality(), Qt::NonModal);
  EXPECT_EQ(panel.frameShape(), QFrame::Panel);
  for (const Qt::WidgetAttribute attribute :
       {Qt::WA_NoSystemBackground, Qt::WA_TranslucentBackground, Qt::WA_ShowWithoutActivating})
    EXPECT_TRUE(panel.testAttribute(attribute)) << int(attribute);
  const struct {
    const char* layout;
    int spacing;
    QMargins margins;
  } layouts[] = {{"main_layout", 0, QMargins(8, 8, 8, 8)}, {"frame_layout", 0, QMargins(2, 2, 2, 2)}};
  for (const auto& l : layouts) {
    auto* layout = panel.findChild<QLayout*>(QString::fromLatin1(l.layout));
    ASSERT_NE(layout, nullptr) << l.layout;
    EXPECT_EQ(layout->spacing(), l.spacing);
    EXPECT_EQ(layout->contentsMargins(), l.margins);
  }
  ASSERT_NE(panel.body(), nullptr);
  EXPECT_EQ(panel.body()->objectName(), QStringLiteral("body"));
  EXPECT_EQ(panel.content()->parent(), panel.body());

  auto* content = panel.findChild<KestoLabel*>(QStringLiteral("mContentLabel"));
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(int(content->textInteractionFlags()), 13);
  EXPECT_TRUE(content->wordWrap());
  EXPECT_FALSE(content->openExternalLinks());  // links go through the web-address check
  EXPECT_EQ(content->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(panel.findChild<KestoLabel*>(QStringLiteral("mMovieLabel"))->hasScaledContents());
  auto* column = qobject_cast<QBoxLayout*>(panel.findChild<QLayout*>(QStringLiteral("verticalLayout")));
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->sizeConstraint(), QLayout::SetFixedSize);
  EXPECT_EQ(column->stretch(1), 100);
  EXPECT_EQ(panel.body()->windowTitle(), QStringLiteral("Form"));
}

TEST_F(KestoToolTipTest, FrameIsPaintedWithRoundCorners) {
  KestoStyle style;
  KestoToolTipContentFrame frame;
  frame.setStyle(&style);
  frame.resize(200, 200);
  const QImage image = RenderWidget(frame);
  EXPECT_FALSE(Transparent(image, 100, 100));
  for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 199), QPoint(199, 199)})
    EXPECT_TRUE(Transparent(image, corner.x(), corner.y())) << corner.x() << "," << corner.y();
  EXPECT_FALSE(Transparent(image, 10, 0));  // past the radius of 10 the edge is drawn
}

}  // namespace

#include "KestoToolTipTests.moc"
