// The "Help Improve Velm Products" consent dialog: its widgets and texts, and the answer
// each way of closing it gives.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "Analytics/AnalyticsController.h"
#include "KestoLabel.h"
#include "Analytics/QueryImproveProductsDlg.h"
#include "ToolboxTestApp.h"
#include "Analytics/VelmAnalytics.h"
#include "WebBrowserTestSupport.h"

using VelmToolboxTest::App;

namespace {

// Runs action on the next modal consent dialog once it is shown.
void OnDialog(std::function<void(QueryImproveProductsDlg*)> action) {
  // Same polling as the crash tests, but it also waits until the dialog is visible so clicks and
  // keys reach a shown widget.
  auto* timer = new QTimer();
  QObject::connect(timer, &QTimer::timeout, [=]() {
    auto* dialog = qobject_cast<QueryImproveProductsDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    action(dialog);
  });
  timer->start(20);
}

// Looks the button up by object name; a wrong name gives a null pointer.
void Click(QueryImproveProductsDlg* dialog, const char* button) { dialog->findChild<QPushButton*>(button)->click(); }

TEST(QueryImproveProductsDlg, WidgetsAndTexts) {
  App();
  QueryImproveProductsDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), "Help Improve Velm Products");
  EXPECT_TRUE(dialog.isModal());
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
  EXPECT_EQ(dialog.layout()->sizeConstraint(), QLayout::SetFixedSize);
  EXPECT_EQ(dialog.layout()->contentsMargins().bottom(), 12);

  auto* thanks = dialog.findChild<KestoLabel*>("mThankYouLabel");
  auto* explanation = dialog.findChild<KestoLabel*>("mExplainationLabel");
  ASSERT_NE(thanks, nullptr);
  ASSERT_NE(explanation, nullptr);
  EXPECT_EQ(thanks->text(), "Thank You for Helping to Improve Velm's Products");
  EXPECT_TRUE(explanation->wordWrap());
  // Only the start and end of the long explanation are checked.
  EXPECT_TRUE(explanation->text().startsWith("At Velm, we work hard to build the best products for our customers.  You"));
  EXPECT_TRUE(explanation->text().endsWith("No personal information is collected and you will not be contacted."));

  ASSERT_NE(dialog.findChild<QWidget*>("mButtonsWidget"), nullptr);
  auto* swap = dialog.findChild<QWidget*>("mSwapButtonsWidget");
  ASSERT_NE(swap, nullptr);
  auto* learnMore = dialog.findChild<QPushButton*>("mLearnMoreButton");
  // Both answers are looked up inside the swap widget, so the test also proves they live there.
  auto* no = swap->findChild<QPushButton*>("mDontParticipateButton");
  auto* yes = swap->findChild<QPushButton*>("mParticipateButton");
  ASSERT_TRUE(learnMore && no && yes);
  EXPECT_EQ(learnMore->text(), "Learn More");
  EXPECT_EQ(no->text(), "Don't Participate");
  EXPECT_EQ(yes->text(), "Participate");
  EXPECT_EQ(learnMore->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(learnMore->autoDefault());
  EXPECT_FALSE(no->autoDefault());
  EXPECT_FALSE(no->isDefault());
  // Participate is the auto-default button, which is why Return gives the participate answer in
  // the cases below.
  EXPECT_TRUE(yes->autoDefault());
  // This build keeps the answers in reading order: Don't Participate, then Participate.
  EXPECT_EQ(swap->layoutDirection(), Qt::LeftToRight);
  dialog.show();
  // Left to right the row reads Learn More, Don't Participate, Participate.
  EXPECT_LT(no->x(), yes->x());
  EXPECT_LT(learnMore->mapTo(&dialog, QPoint()).x(), no->mapTo(&dialog, QPoint()).x());
}

// expected is what queryUserPrivacy returns: 0 for participating, 1 for the other cases.
struct AnswerCase {
  const char* name;
  std::function<void(QueryImproveProductsDlg*)> answer;
  int expected;
};

class ConsentAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ConsentAnswer, GivesParticipateOnlyForParticipate) {
  App();
  // The answer is scheduled first because queryUserPrivacy blocks while the dialog is shown.
  OnDialog(GetParam().answer);
  AnalyticsController controller;
  EXPECT_EQ(controller.queryUserPrivacy(nullptr), GetParam().expected);
  // The flat function answers the same way.
  __VelmAnalytics* analytics = VelmAnalyticsCreate();
  // A second answer is scheduled because the first timer deleted itself after answering.
  OnDialog(GetParam().answer);
  EXPECT_EQ(VelmAnalyticsQueryUserPrivacy(analytics, nullptr), GetParam().expected);
  VelmAnalyticsRelease(analytics);
}

// Escape and the close button give the same answer as Don't Participate; Return gives
// Participate's.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsentAnswer,
    ::testing::Values(AnswerCase{"participate", [](auto* d) { Click(d, "mParticipateButton"); }, 0},
                      AnswerCase{"dontParticipate", [](auto* d) { Click(d, "mDontParticipateButton"); }, 1},
                      AnswerCase{"closeButton", [](auto* d) { d->close(); }, 1},
                      AnswerCase{"escape", [](auto* d) { QTest::keyClick(d, Qt::Key_Escape); }, 1},
                      AnswerCase{"enterTakesTheDefault", [](auto* d) { QTest::keyClick(d, Qt::Key_Return); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Catches the URLs handed to the desktop services.
class UrlCatcher : public QObject {
  Q_OBJECT
 public slots:
  // The slot is found by the name "open" given to setUrlHandler, which needs Q_OBJECT and the moc
  // include at the end.
  void open(const QUrl& url) { urls.push_back(url); }

 public:
  std::vector<QUrl> urls;
};

TEST(QueryImproveProductsDlg, LearnMoreOpensTheWebPageAndKeepsAsking) {
  App();
  UrlCatcher catcher;
  // Both schemes go to the catcher, so no browser opens whichever one the page uses.
  QDesktopServices::setUrlHandler("https", &catcher, "open");
  QDesktopServices::setUrlHandler("http", &catcher, "open");
  bool stillOpen = false;
  // Learn More is clicked, visibility recorded, then Don't Participate ends the blocking query.
  OnDialog([&](QueryImproveProductsDlg* d) {
    Click(d, "mLearnMoreButton");
    stillOpen = d->isVisible();
    Click(d, "mDontParticipateButton");
  });
  AnalyticsController controller;
  EXPECT_EQ(controller.queryUserPrivacy(nullptr), 1);
  // The handlers point at a local object, so they are removed before any assertion can return
  // early.
  QDesktopServices::unsetUrlHandler("https");
  QDesktopServices::unsetUrlHandler("http");
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(catcher.urls.size(), 1u);
  EXPECT_EQ(catcher.urls[0], QueryImproveProductsDlg::learnMoreUrl());
  EXPECT_TRUE(catcher.urls[0].scheme() == "https" || catcher.urls[0].scheme() == "http");
}

// Where no browser takes the page, a box over the question tells its address, and the
// question stays.
TEST(QueryImproveProductsDlg, LearnMoreWithoutABrowserShowsTheAddress) {
  App();
  VelmWidgetsTest::WebBrowserStandIn browser(false);
  QueryImproveProductsDlg dialog;
  dialog.show();
  VelmWidgetsTest::SeenBox seen =
      VelmWidgetsTest::ReadBoxWhile([&] { dialog.findChild<QPushButton*>("mLearnMoreButton")->click(); });
  const QString address = QueryImproveProductsDlg::learnMoreUrl().toString();
  EXPECT_EQ(browser.asked, QList<QUrl>{QueryImproveProductsDlg::learnMoreUrl()});
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, QStringLiteral("Learn More"));
  EXPECT_EQ(seen.address, address);
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_TRUE(seen.flags.testFlag(Qt::TextSelectableByMouse));
  // The box centre must lie within 8 pixels, by Manhattan distance, of the dialog centre.
  EXPECT_LE((seen.centre - dialog.geometry().center()).manhattanLength(), 8) << "over the question";
  EXPECT_TRUE(dialog.isVisible());
}

}  // namespace

#include "QueryImproveProductsDlgTests.moc"
