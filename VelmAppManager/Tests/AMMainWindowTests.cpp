// The main window's set-up, menu bar and close policy in the test process (the launch
// sequence itself runs in its own processes: AMApplicationRoadTests).
#include "AMMainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QListWidgetItem>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <QTranslator>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <vector>

#include "AMApplication.h"
#include "AMCloudTestSupport.h"
#include "AMInstalledModel.h"
#include "AMMenuBar.h"
#include "AMSectionsListWidget.h"
#include "KestoButton.h"
#include "KestoMenuBar.h"
#include "KestoMessageBox.h"
#include "AMSettings.h"
#include "AMUtils.h"
#include "FilePermissions.h"
#include "StylePainterTestSupport.h"
#include "WebBrowserTestSupport.h"

namespace {

class AMMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AMApplication::initializeResources();
    AMCloudTest::App();
    ASSERT_NE(AMCloudTest::Settings(), nullptr);
  }

  static QStringList Titles(const QMenu* menu) {
    QStringList titles;
    for (const QAction* action : menu->actions()) titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
  }
};

TEST(AMApplicationArguments, MinimizeFlagIsTheExactWordAfterTheProgramName) {
  const struct {
    std::vector<const char*> argv;
    bool minimize;
  } cases[] = {
      {{"VelmAppManager"}, false},
      {{"VelmAppManager", "-minimize"}, true},
      {{"VelmAppManager", "-style", "fusion", "-minimize"}, true},
      {{"-minimize"}, false},  // the program's own name
      {{"VelmAppManager", "--minimize"}, false},
      {{"VelmAppManager", "-Minimize"}, false},
      {{"VelmAppManager", "-minimized"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AMApplication::hasMinimizeFlag(static_cast<int>(c.argv.size()), c.argv.data()), c.minimize)
        << c.argv.back();
  }
}

TEST(AMMainWindowBuildDate, DayOfYearOfTheCompilerDate) {
  const struct {
    const char* date;
    int day;
  } cases[] = {{"Jan  5 2024", 5}, {"Jan 1 2023", 1}, {"Oct 31 2023", 304}, {"Dec 31 2024", 366},
               {"Mar  1 2023", 60}, {"Feb 29 2023", 0}, {"garbage", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(AMMainWindow::buildDayOfYear(QString::fromLatin1(c.date)), c.day);
  }
  EXPECT_GT(AMMainWindow::buildDayOfYear(QStringLiteral(__DATE__)), 0);
}

// Refresh is 60 by 20 as the form gives it, and wider where a language needs more room for
// its text ("Перезагрузить"), so that no language's text is cut off.
TEST_F(AMMainWindowTest, RefreshKeepsItsFormSizeAndGrowsToHoldItsTextInEveryLanguage) {
  const AMCloudTest::ProgramStyle style;
  for (const AMApplication::t_Language& language : AMApplication::kLanguages) {
    SCOPED_TRACE(QLocale::languageToString(language.language).toStdString());
    QTranslator translator;
    if (language.ownResource) {
      ASSERT_TRUE(translator.load(QString::fromLatin1(language.ownResource), QString(), QString(), QString()));
      QCoreApplication::installTranslator(&translator);
    }
    {
      AMMainWindow window;
      ASSERT_EQ(window.setupUI(false), 0);
      window.show();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      auto* refresh = window.findChild<KestoButton*>(QStringLiteral("mRefreshBtn"));
      ASSERT_NE(refresh, nullptr);
      EXPECT_EQ(refresh->minimumSize(), QSize(60, 20));
      EXPECT_EQ(refresh->height(), 20);
      EXPECT_EQ(refresh->width(), std::max(60, refresh->widthForText(20))) << refresh->text().toStdString();
      // The rounded ends take half the height each; the text has the rest.
      EXPECT_LE(refresh->fontMetrics().horizontalAdvance(refresh->text()), refresh->width() - refresh->height());
      window.hide();
    }
    QCoreApplication::removeTranslator(&translator);
  }
}

// Rows left from an earlier load keep the list's scroll bar; under the overlay it neither
// shows nor takes clicks, and it comes back with the overlay's end.
TEST_F(AMMainWindowTest, TheOverlayCoversTheListsScrollBarsUntilItGoes) {
  AMMainWindow window;
  ASSERT_EQ(window.setupUI(false), 0);
  window.resize(900, 600);
  window.show();
  auto* list = window.findChild<QListWidget*>(QStringLiteral("mContents"));
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 300; ++i) list->addItem(QStringLiteral("Row %1").arg(i));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  QScrollBar* bar = list->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  const QPoint inBar = bar->mapTo(list, bar->rect().center());

  for (int round = 0; round < 2; ++round) {  // a second overlay after the first is gone too
    SCOPED_TRACE(round);
    // Posted layouts only: the window's own checks would end the overlay at their will.
    window.enableMessageOverlay(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* overlay = list->findChild<QWidget*>(QStringLiteral("mOverlay"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(bar->isVisible());
    QWidget* top = list->childAt(inBar);
    EXPECT_TRUE(top == overlay || overlay->isAncestorOf(top)) << (top ? top->metaObject()->className() : "none");
    EXPECT_EQ(overlay->geometry(), list->rect());

    window.enableMessageOverlay(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(bar->isVisible());
  }
  window.hide();
}

TEST_F(AMMainWindowTest, FormMenusAndCrashItemFollowTheDebugSetting) {
  for (const int debug : {0, 1}) {
    SCOPED_TRACE(debug);
    AMCloudTest::Settings()->setDebug(debug);
    AMMainWindow window;
    ASSERT_EQ(window.setupUI(false), 0);
    EXPECT_EQ(window.objectName(), QStringLiteral("AMMainWindow"));
    EXPECT_EQ(window.minimumSize(), QSize(800, 600));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Velm Application Manager "))) << window.windowTitle().toStdString();
    for (const char* name : {"mVelmLogo", "mSettingsBtn", "mHelpBtn", "mSections", "mRefreshBtn", "mContents"}) {
      EXPECT_NE(window.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
    ASSERT_NE(window.trayIcon(), nullptr);
    EXPECT_FALSE(window.trayIcon()->icon().isNull());
    EXPECT_FALSE(window.windowIcon().isNull());

    auto* file = window.findChild<QMenu*>(QStringLiteral("mFileMenu"));
    ASSERT_NE(file, nullptr);
    QStringList expected = {QStringLiteral("-"), QStringLiteral("Refresh"), QStringLiteral("-"),
                            QStringLiteral("Sign-Out..."), QStringLiteral("Exit")};
    if (debug) expected.prepend(QStringLiteral("Crash"));
    EXPECT_EQ(Titles(file), expected);
    EXPECT_EQ(file->actions().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    auto* edit = window.findChild<QMenu*>(QStringLiteral("mEditMenu"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Titles(edit), (QStringList{QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"),
                                         QStringLiteral("-"), QStringLiteral("Language")}));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(edit->actions().at(i)->isEnabled());
  }
  AMCloudTest::Settings()->setDebug(0);
}

TEST_F(AMMainWindowTest, LanguageMenuChecksTheStoredLanguageOnly) {
  AMMainWindow window;
  ASSERT_EQ(window.setupUI(false), 0);
  const QList<QAction*>& actions = window.menu()->languageActions();
  ASSERT_EQ(actions.size(), 11);
  const int order[] = {75, 94, 270, 85, 119, 72, 231, 120, 142, 239, 58};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(actions.at(i)->data().toInt(), order[i]);

  for (const QLocale::Language stored : {QLocale::German, QLocale::Chinese}) {
    SCOPED_TRACE(QLocale::languageToString(stored).toStdString());
    AMCloudTest::Settings()->setLanguage(stored, false);
    window.menu()->onValidateEditMenu();
    for (const QAction* action : actions) {
      EXPECT_TRUE(action->isCheckable());
      EXPECT_EQ(action->isChecked(), action->data().toInt() == stored) << action->text().toStdString();
    }
  }
  AMCloudTest::Settings()->setLanguage(QLocale::English, false);
}

TEST_F(AMMainWindowTest, TheSettingsMenuWelcomesTheStoredNameAsPlainText) {
  AMMainWindow window;
  ASSERT_EQ(window.setupUI(false), 0);
  const struct {
    QString stored;
    QString shown;
  } cases[] = {
      {QStringLiteral("Ann"), QStringLiteral("Welcome Ann")},
      {QStringLiteral("Tom & Jerry"), QStringLiteral("Welcome Tom && Jerry")},
      // Stored before the sign-in refused them.
      {QString::fromUtf16(u"Ann\u202E\u2028\u0085\u200F\nAdmin"), QStringLiteral("Welcome AnnAdmin")},
  };
  for (const auto& c : cases) {
    AMCloudTest::Settings()->setDisplayName(c.stored);
    window.onSettings();
    auto* menu = window.findChild<QMenu*>(QStringLiteral("mSettingsMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().value(0)->text(), c.shown);
    delete menu;
  }
  AMCloudTest::Settings()->setDisplayName(QString());
}

// The desktop's tray as a test chooses it, and the real answer back at the end.
class TrayAvailable {
 public:
  explicit TrayAvailable(bool available) { AMMainWindow::sTrayAvailable = [available] { return available; }; }
  ~TrayAvailable() { AMMainWindow::sTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); }; }
};

TEST_F(AMMainWindowTest, WithATrayCloseKeepsTheWindowUnlessQuitting) {
  TrayAvailable tray(true);
  AMMainWindow window;
  ASSERT_EQ(window.setupUI(false), 0);
  window.show();
  QCloseEvent keep;
  QCoreApplication::sendEvent(&window, &keep);
  EXPECT_FALSE(keep.isAccepted());
  EXPECT_TRUE(window.isHidden());
  EXPECT_FALSE(window.quitting());

  window.aboutToQuit();
  EXPECT_TRUE(window.quitting());
  QCloseEvent really;
  QCoreApplication::sendEvent(&window, &really);
  EXPECT_TRUE(really.isAccepted());
}

// Without a tray a hidden window could not be brought back: the user's close (from the
// window system) quits; the program's own closes (after a failed launch sequence, and on
// VelmQuitEvent: both call close()) minimise into the task bar and keep the process.
TEST_F(AMMainWindowTest, WithoutATrayOnlyTheUsersCloseQuits) {
  TrayAvailable tray(false);
  const struct {
    const char* name;
    bool user;
  } cases[] = {{"the title bar's close", true}, {"the program's close", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AMMainWindow window;
    ASSERT_EQ(window.setupUI(false), 0);
    EXPECT_FALSE(window.hasTray());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (c.user) {
      // As the window system delivers it: a spontaneous close event to the window.
      QCloseEvent close;
      QSpontaneKeyEvent::setSpontaneous(&close);
      QCoreApplication::sendEvent(window.windowHandle(), &close);
      EXPECT_TRUE(close.isAccepted()) << "nothing would bring a hidden window back";
      EXPECT_TRUE(window.quitting());
    } else {
      EXPECT_FALSE(window.close());
      EXPECT_FALSE(window.quitting());
      EXPECT_TRUE(window.isVisible()) << "still in the task bar";
      EXPECT_TRUE(window.isMinimized());
      window.restoreMainWindow();
      EXPECT_FALSE(window.isMinimized()) << "a bring-to-front shows it again";
    }
  }
}

// A minimised start (the autostart entry) closes into the tray; without one the window
// stays on screen.
TEST_F(AMMainWindowTest, MinimiseClosesIntoTheTrayOnlyWhenThereIsOne) {
  for (const bool available : {true, false}) {
    SCOPED_TRACE(available);
    TrayAvailable tray(available);
    AMMainWindow window;
    window.show();
    ASSERT_EQ(window.setupUI(true), 0);
    EXPECT_FALSE(window.quitting()) << "a minimised start never quits";
    EXPECT_EQ(window.isVisible(), !available);
    EXPECT_FALSE(window.isMinimized());
  }
}

// The launch picks Installed or Available only while the user has chosen no section: a
// click stands through the launch's rebuild, loading's end, a hide and show and a
// bring-to-front.
TEST_F(AMMainWindowTest, UsersSectionChoiceStands) {
  TrayAvailable tray(true);
  AMMainWindow window;
  ASSERT_EQ(window.setupUI(false), 0);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* sections = window.findChild<AMSectionsListWidget*>(QStringLiteral("mSections"));
  ASSERT_NE(sections, nullptr);
  // The program's own selections and rebuilds, with the list focused, are no choice.
  window.rebuildUI();
  sections->setFocus();
  window.helpTheUser();
  window.rebuildUI();
  const int picked = AMInstalledModel::sharedInstance()->count() > 0 ? 1 : 2;
  window.helpTheUser();
  ASSERT_EQ(window.section(), picked) << "with no choice of the user's the launch picks";

  const int chosen = picked == 1 ? 2 : 1;
  QListWidgetItem* item = sections->item(chosen - 1);
  ASSERT_EQ(item->data(AMSectionsListWidget::kSectionRole).toInt(), chosen);
  QTest::mouseClick(sections->viewport(), Qt::LeftButton, {}, sections->visualItemRect(item).center());
  ASSERT_EQ(window.section(), chosen);

  const struct {
    const char* what;
    std::function<void()> act;
  } steps[] = {{"the launch's rebuild", [&] { window.rebuildUI(); }},
               {"loading's end", [&] {
                  window.onUpdateTimer();
                  window.helpTheUser();
                }},
               {"hide and show", [&] {
                  window.hide();
                  window.show();
                }},
               {"bring-to-front", [&] { window.restoreMainWindow(); }}};
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(window.section(), chosen) << step.what;
  }
  window.bringToFrontTimer().stop();
}

// Whether two centres lie within rounding of each other, each way.
bool Near(QPoint a, QPoint b, int slack = 2) { return std::abs(a.x() - b.x()) <= slack && std::abs(a.y() - b.y()) <= slack; }

// Help and My Account open their pages; where no browser takes one, a box tells its
// address as text to select and copy, over the window.
TEST_F(AMMainWindowTest, LinksWithoutABrowserTellWhereThePageIs) {
  const struct {
    const char* name;
    const char* url;
    std::function<void(AMMainWindow&)> click;
    const char* title;
    const char* text;
  } links[] = {
      {"Help", AMMainWindow::kUserGuideURL, [](AMMainWindow& w) { w.onHelp(); }, "Help",
       "No web browser could be opened. The help is at this address:"},
      {"My Account", AMMainWindow::kAccountURL, [](AMMainWindow& w) { w.onMyAccount(); }, "My Account",
       "No web browser could be opened. The page is at this address:"},
  };
  for (const auto& link : links) {
    const QString page = QString::fromLatin1(link.url);
    for (const bool opens : {true, false}) {
      SCOPED_TRACE(std::string(link.name) + (opens ? ", a browser" : ", no browser"));
      VelmWidgetsTest::WebBrowserStandIn browser(opens);
      AMMainWindow window;
      ASSERT_EQ(window.setupUI(false), 0);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      const VelmWidgetsTest::SeenBox seen = VelmWidgetsTest::ReadBoxWhile([&] { link.click(window); });
      ASSERT_EQ(browser.asked.size(), 1);
      EXPECT_EQ(browser.asked.first(), QUrl(page));
      EXPECT_EQ(seen.shown, !opens);
      if (opens) continue;
      EXPECT_EQ(seen.title, QString::fromLatin1(link.title));
      EXPECT_TRUE(seen.text.contains(QString::fromLatin1(link.text))) << seen.text.toStdString();
      EXPECT_EQ(seen.address, page);
      EXPECT_EQ(seen.format, Qt::PlainText);
      EXPECT_TRUE(seen.flags.testFlag(Qt::TextSelectableByMouse));
      EXPECT_TRUE(seen.flags.testFlag(Qt::TextSelectableByKeyboard));
      EXPECT_TRUE(Near(seen.centre, window.geometry().center(), 4)) << "over the window";
    }
  }
}

// A language chosen takes effect at the next start: a box says so, titled for what it is
// about (not a question it offers no answer to), with OK alone; the choice is stored.
TEST_F(AMMainWindowTest, ChangingTheLanguageSaysItTakesEffectAtTheNextStart) {
  AMSettings* settings = AMCloudTest::Settings();
  const QLocale::Language before = settings->language();
  AMMainWindow window;
  ASSERT_EQ(window.setupUI(false), 0);
  const VelmWidgetsTest::SeenBox seen = VelmWidgetsTest::ReadBoxWhile([&] { window.changeLocale(QLocale::German); });
  const QLocale::Language stored = settings->language();
  settings->setLanguage(before, false);
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, QStringLiteral("Language"));
  EXPECT_TRUE(seen.text.contains(
      QStringLiteral("Changing the language will only take effect when the application is restarted.")))
      << seen.text.toStdString();
  EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(stored, QLocale::German);
}

// A language that cannot be saved (the settings folder is read-only) is said at once, in the
// window's language, naming the folder and the system's reason; nothing promises the change.
TEST_F(AMMainWindowTest, ALanguageThatCannotBeSavedIsSaidAtOnce) {
  AMSettings* settings = AMCloudTest::Settings();
  const QLocale::Language before = settings->language();
  const QString folder = QFileInfo(settings->fileName()).absolutePath();
  for (const char* resource : {static_cast<const char*>(nullptr), ":Localization/VelmAppManager_de"}) {
    SCOPED_TRACE(resource ? resource : "English");
    QTranslator translator;
    if (resource) {
      ASSERT_TRUE(translator.load(QString::fromLatin1(resource), QString(), QString(), QString()));
      QCoreApplication::installTranslator(&translator);
    }
    AMMainWindow window;
    ASSERT_EQ(window.setupUI(false), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    VelmWidgetsTest::SeenBox seen;
    {
      VelmTest::FilePermissionsApply permissions;
      seen = VelmWidgetsTest::ReadBoxWhile([&] { window.changeLocale(QLocale::German); });
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    settings->setLanguage(before, false);
    EXPECT_EQ(settings->writeSettings(), 0);
    const QString said = QCoreApplication::translate("AMMainWindow", "The language could not be saved.") +
                         QLatin1Char(' ') + AMUtils::folderWriteError(folder, EACCES);
    const QString title = QCoreApplication::translate("AMMainWindow", "Language");
    QCoreApplication::removeTranslator(&translator);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, title);
    EXPECT_EQ(resource != nullptr, !said.startsWith(QStringLiteral("The language could not be saved.")));
    EXPECT_TRUE(seen.text.contains(said)) << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains(folder)) << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << seen.text.toStdString();
    EXPECT_FALSE(seen.text.contains(QStringLiteral("restarted")));
    EXPECT_EQ(seen.buttons.size(), 1);
  }
}

// The window has a place of its own before it first shows, centred on the screen, so that
// a window manager does not move it from under the dialogs centred on it at the start.
TEST_F(AMMainWindowTest, StartsCentredOnTheScreen) {
  TrayAvailable tray(true);
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  AMMainWindow window;
  ASSERT_EQ(window.setupUI(false), 0);
  EXPECT_TRUE(window.testAttribute(Qt::WA_Moved)) << "placed by the window manager after it maps";
  EXPECT_TRUE(Near(window.geometry().center(), room.center()))
      << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(Near(window.geometry().center(), room.center()));
}

TEST_F(AMMainWindowTest, TheWindowIconIsTheApplicationsIconThatMessageBoxesShow) {
  QGuiApplication::setWindowIcon(QIcon());
  AMMainWindow window;
  ASSERT_EQ(window.setupUI(false), 0);
  ASSERT_FALSE(window.windowIcon().isNull());
  EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), window.windowIcon().cacheKey());
  // "Language" and "Confirm Sign-Out" draw it in their icon column.
  KestoMessageBox box(QStringLiteral("Language"), QStringLiteral("Text"), QMessageBox::Ok, &window, false);
  const QImage icon = box.iconPixmap().toImage();
  ASSERT_FALSE(icon.isNull());
  EXPECT_TRUE(VelmWidgetsTest::PaintedBounds(icon).isValid()) << "an empty icon column";
}

}  // namespace
