// The compiled-in resources of the application: images (both resolutions), the agreement
// and the translations, and what the agreement dialog and the language table make of them.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cstdlib>

#include "AMApplication.h"
#include "AMCloudTestSupport.h"
#include "AMEulaDlg.h"
#include "KestoButton.h"
#include "KestoTextEdit.h"

namespace {

// Each test registers the compiled-in resources first, so the resource paths are there even when
// it runs by itself.
TEST(AMShellResources, EveryCompiledInImageLoads) {
  AMApplication::initializeResources();
  // The width is also the expected height; each @2x image is twice its base, 64 to 128 and 22 to
  // 44.
  const struct {
    const char* path;
    int width;
  } images[] = {
      {":/VelmAppManager/VelmLogo.png", 64},           {":/VelmAppManager/VelmLogo@2x.png", 128},
      {":/VelmAppManager/AMBadgeLight.png", 22},       {":/VelmAppManager/AMBadgeLight@2x.png", 44},
      {":/VelmAppManager/AMBadgeLightNotify.png", 22}, {":/VelmAppManager/AMBadgeLightNotify@2x.png", 44},
  };
  for (const auto& image : images) {
    SCOPED_TRACE(image.path);
    const QImage loaded(QString::fromLatin1(image.path));
    // A null image ends the test here, before width and height are read from it.
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.width(), image.width);
    EXPECT_EQ(loaded.height(), image.width);
    EXPECT_TRUE(loaded.hasAlphaChannel());
  }
  // The notify badge differs from the plain one.
  EXPECT_NE(QImage(QStringLiteral(":/VelmAppManager/AMBadgeLight.png")),
            QImage(QStringLiteral(":/VelmAppManager/AMBadgeLightNotify.png")));
}

TEST(AMShellResources, EveryLanguageOfTheTableHasBothTranslations) {
  AMApplication::initializeResources();
  AMCloudTest::App();
  int nonEnglish = 0;
  // Every entry of the language table is checked, and each lookup must point back to that very
  // entry.
  for (const AMApplication::t_Language& language : AMApplication::kLanguages) {
    SCOPED_TRACE(QLocale::languageToString(language.language).toStdString());
    // Comparing addresses also catches a duplicate row, since the lookup would return the earlier
    // one.
    EXPECT_EQ(AMApplication::languageEntry(language.language), &language);
    if (language.language == QLocale::English) {
      EXPECT_EQ(language.qtResource, nullptr);
      EXPECT_EQ(language.coreCode, nullptr);
      continue;
    }
    ++nonEnglish;
    // The Qt catalogue and the application's own one must both load and hold entries.
    for (const char* resource : {language.qtResource, language.ownResource}) {
      QTranslator translator;
      EXPECT_TRUE(translator.load(QString::fromLatin1(resource), QString(), QString(), QString())) << resource;
      EXPECT_FALSE(translator.isEmpty()) << resource;
    }
  }
  // Ten non-English entries, the same number as the translated languages in the settings tests.
  EXPECT_EQ(nonEnglish, 10);
  // A language outside the table gives no entry at all.
  EXPECT_EQ(AMApplication::languageEntry(QLocale::Swedish), nullptr);

  // The application's own catalogue really translates its texts.
  QTranslator german;
  ASSERT_TRUE(german.load(QStringLiteral(":Localization/VelmAppManager_de"), QString(), QString(), QString()));
  EXPECT_EQ(german.translate("AMMenuBar", "File"), QStringLiteral("Datei"));
  EXPECT_EQ(german.translate("AMMainWindow", "Not connected to the internet."),
            QStringLiteral("Keine Verbindung zum Internet."));
}

TEST(AMEulaDlg, ShowsTheCompiledInAgreementAndReportsTheButtonPressed) {
  AMApplication::initializeResources();
  AMCloudTest::App();
  const QByteArray eula = AMEulaDlg::getEULA();
  // The agreement has to hold the marker text checked next.
  ASSERT_FALSE(eula.isEmpty());
  EXPECT_TRUE(eula.contains("DEVELOPMENT TEXT"));

  // The button to press and what run() must return after it.
  const struct {
    const char* button;
    bool accepted;
  } cases[] = {{"mAccept", true}, {"mDecline", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // A new dialog for each button, so one case cannot affect the next.
    AMEulaDlg dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("AMEulaDlg"));
    auto* text = dialog.findChild<KestoTextEdit*>(QStringLiteral("mTextEdit"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("End-User License Agreement")));
    auto* button = dialog.findChild<KestoButton*>(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr);
    // Focus starts on Accept, not on the text, which would be drawn underlined.
    EXPECT_EQ(dialog.focusWidget(), dialog.findChild<KestoButton*>(QStringLiteral("mAccept")));
    dialog.show();
    // Checked after show, so the state the user sees is the one tested.
    EXPECT_FALSE(text->font().underline());
    // run() blocks in its own event loop, so the click is queued to happen inside that loop rather
    // than before it starts.
    QTimer::singleShot(0, button, &QAbstractButton::click);
    EXPECT_EQ(dialog.run(), c.accepted);
  }
}

// The agreement opens the start in the middle of the screen, where the sign-in and the
// main window that follow it show.
TEST(AMEulaDlg, ShowsCentredOnTheScreen) {
  AMApplication::initializeResources();
  AMCloudTest::App();
  AMEulaDlg dialog;
  dialog.show();
  // Waits until the window is really placed before its geometry is read.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QRect room = dialog.screen()->availableGeometry();
  const QPoint off = dialog.geometry().center() - room.center();
  // One pixel of slack either way allows for rounding when the two centres are halved.
  EXPECT_LE(std::abs(off.x()), 1) << off.x() << "," << off.y();
  EXPECT_LE(std::abs(off.y()), 1) << off.x() << "," << off.y();
}

}  // namespace
