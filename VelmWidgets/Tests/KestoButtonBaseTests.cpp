// The push-button base: main font, layout by the widget rectangle, clicks passed through
// while disabled, and texts whose ampersands never become mnemonics.
#include "KestoButtonBase.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "KestoFont.h"
#include "MousePassThroughTestSupport.h"
#include "WidgetsTestApp.h"

namespace {

class KestoButtonBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmWidgetsTest::App(); }
};

TEST_F(KestoButtonBaseTest, StartsOnTheMainFontAndLaysOutByTheWidgetRectangle) {
  KestoButtonBase button;
  EXPECT_EQ(button.font(), KestoFont::mainFont());
  EXPECT_TRUE(button.testAttribute(Qt::WA_LayoutUsesWidgetRect));
  EXPECT_FALSE(button.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(KestoButtonBaseTest, DisabledButtonLetsClicksReachTheWidgetBeneath) {
  VelmWidgetsTest::PressRecordingWindow window;
  auto* button = new KestoButtonBase(&window);
  button->setGeometry(20, 20, 80, 30);
  VelmWidgetsTest::ExpectClicksPassThroughWhileDisabled(button, window);
}

TEST_F(KestoButtonBaseTest, DisablingTheParentAlsoPassesClicksThrough) {
  VelmWidgetsTest::PressRecordingWindow window;
  auto* holder = new QWidget(&window);
  holder->setGeometry(0, 0, 200, 100);
  auto* button = new KestoButtonBase(holder);
  button->setGeometry(20, 20, 80, 30);
  holder->setEnabled(false);
  EXPECT_TRUE(button->testAttribute(Qt::WA_TransparentForMouseEvents));
  holder->setEnabled(true);
  EXPECT_FALSE(button->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(KestoButtonBaseTest, AmpersandsNeverBecomeMnemonics) {
  for (const char* text : {"Save & Close", "&Open", "R&&D"}) {
    SCOPED_TRACE(text);
    KestoButtonBase button;
    button.setText(QString::fromUtf8(text));
    EXPECT_EQ(button.text(), QString::fromUtf8(text));
    EXPECT_TRUE(button.shortcut().isEmpty());
  }
}

}  // namespace
