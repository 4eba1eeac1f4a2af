// The main window base: its form and active-window record, the shortcut registry and the
// about-to-show notifications it sends, the maximising flag and full screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QShortcut>
#include <QSignalSpy>

#include <memory>

#include "KestoMainWindow.h"
#include "WidgetsTestApp.h"

namespace {

// Each test gets a fresh window with File, containing a Recent submenu, and Edit menus parented to
// it. Their actions carry Ctrl+S, Ctrl+Shift+R and Ctrl+C, and destroying the window at teardown
// deletes the child menus.
class KestoMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelmWidgetsTest::App();
    fWindow = std::make_unique<KestoMainWindow>();
    fFile = new QMenu("File", fWindow.get());
    fRecent = fFile->addMenu("Recent");  // a submenu: a QObject child of File
    fEdit = new QMenu("Edit", fWindow.get());
    fSave = fFile->addAction("Save");
    fSave->setShortcut(QKeySequence("Ctrl+S"));
    fReopen = fRecent->addAction("Reopen");
    fReopen->setShortcut(QKeySequence("Ctrl+Shift+R"));
    fCopy = fEdit->addAction("Copy");
    fCopy->setShortcut(QKeySequence("Ctrl+C"));
  }

  // A shortcut-override event as the window receives it.
  bool Override(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false) {
    // The return value is the window's event() result; the tests rely on the signal spies rather
    // than on it.
    QKeyEvent event(QEvent::ShortcutOverride, key, modifiers, QString(), autoRepeat);
    return QApplication::sendEvent(fWindow.get(), &event);
  }

  std::unique_ptr<KestoMainWindow> fWindow;
  QMenu* fFile = nullptr;
  QMenu* fRecent = nullptr;
  QMenu* fEdit = nullptr;
  QAction* fSave = nullptr;
  QAction* fReopen = nullptr;
  QAction* fCopy = nullptr;
};

// activeWindow follows the most recently constructed window, and destroying that window resets it
// to null rather than to the earlier one. After construction the default QSettings holds true
// under the character-palette key.
TEST_F(KestoMainWindowTest, FormAndActiveWindow) {
  EXPECT_EQ(fWindow->objectName(), "KestoMainWindow");
  EXPECT_EQ(fWindow->size(), QSize(561, 430));
  ASSERT_NE(fWindow->centralWidget(), nullptr);
  EXPECT_EQ(fWindow->centralWidget()->objectName(), "centralwidget");
  EXPECT_EQ(fWindow->windowTitle(), "MainWindow");
  EXPECT_EQ(KestoMainWindow::activeWindow(), fWindow.get());
  EXPECT_TRUE(QSettings().value("NSDisabledCharacterPaletteMenuItem").toBool());
  EXPECT_FALSE(fWindow->isMaximizingWindow());

  auto second = std::make_unique<KestoMainWindow>();
  second->setObjectName("Second");
  EXPECT_EQ(second->objectName(), "Second");
  EXPECT_EQ(KestoMainWindow::activeWindow(), second.get());  // the newest one
  second.reset();
  EXPECT_EQ(KestoMainWindow::activeWindow(), nullptr);  // never left dangling
  KestoMainWindow::setActiveWindow(fWindow.get());
  EXPECT_EQ(KestoMainWindow::activeWindow(), fWindow.get());
}

TEST_F(KestoMainWindowTest, MenusAreListedWithTheirDescendants) {
  // getMenus lists the menu itself followed by its descendant menus, getChildMenus lists only the
  // descendants, and a null menu gives an empty list.
  EXPECT_EQ(KestoMainWindow::getMenus(fFile), (QList<QMenu*>{fFile, fRecent}));
  EXPECT_EQ(KestoMainWindow::getChildMenus(fFile), QList<QMenu*>{fRecent});
  EXPECT_TRUE(KestoMainWindow::getMenus(nullptr).isEmpty());
}

// When two registered menus share Ctrl+S, the menu map takes the last one registered, while the
// action map keeps the first action. Unregistering File removes its sequences outright, even the
// one Other also uses.
TEST_F(KestoMainWindowTest, RegistryKeepsTheFirstActionAndTheLastMenuOfASequence) {
  QMenu other("Other", fWindow.get());
  QAction* duplicate = other.addAction("Also save");
  duplicate->setShortcut(QKeySequence("Ctrl+S"));
  fWindow->registerAboutToTriggerShortcut(fFile);
  fWindow->registerAboutToTriggerShortcut(&other);
  const auto menus = fWindow->keySequenceToMenuMap();
  const auto targets = fWindow->keySequenceToActionOrShortcutMap();
  EXPECT_EQ(menus.value(QKeySequence("Ctrl+S")), &other);
  // Recent's shortcut is found although only File was registered, which shows that registration
  // walks submenus.
  EXPECT_EQ(menus.value(QKeySequence("Ctrl+Shift+R")), fRecent);
  EXPECT_EQ(targets.value(QKeySequence("Ctrl+S")), fSave);
  EXPECT_EQ(targets.value(QKeySequence("Ctrl+Shift+R")), fReopen);
  // Registering again takes the menu back; the first action stays.
  fWindow->registerAboutToTriggerShortcut(fFile);
  EXPECT_EQ(fWindow->keySequenceToMenuMap().value(QKeySequence("Ctrl+S")), fFile);
  EXPECT_EQ(fWindow->keySequenceToActionOrShortcutMap().value(QKeySequence("Ctrl+S")), fSave);

  fWindow->unregisterAboutToTriggerShortcut(fFile);
  EXPECT_FALSE(fWindow->keySequenceToMenuMap().contains(QKeySequence("Ctrl+S")));
  EXPECT_FALSE(fWindow->keySequenceToActionOrShortcutMap().contains(QKeySequence("Ctrl+Shift+R")));
  fWindow->unregisterAboutToTriggerShortcut(&other);
  EXPECT_TRUE(fWindow->keySequenceToMenuMap().isEmpty());
}

// Cases accumulate counts: Ctrl+Shift+R shows File, not Recent, and Ctrl+C shows Edit even with
// the keypad bit set. Auto-repeat, unknown sequences and a bare modifier add nothing.
TEST_F(KestoMainWindowTest, ShortcutOverrideInASubmenuNotifiesItsParentMenu) {
  fWindow->registerAboutToTriggerShortcut(fFile);
  fWindow->registerAboutToTriggerShortcut(fEdit);
  QSignalSpy fileShows(fFile, &QMenu::aboutToShow);
  QSignalSpy recentShows(fRecent, &QMenu::aboutToShow);
  QSignalSpy editShows(fEdit, &QMenu::aboutToShow);
  QSignalSpy aboutToTrigger(fWindow.get(), &KestoMainWindow::aboutToTriggerShortcut);

  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    int file, edit, emitted;
  };
  const Case cases[] = {
      {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, false, 1, 0, 1},  // Recent's parent, File
      {Qt::Key_C, Qt::ControlModifier | Qt::KeypadModifier, false, 1, 1, 2},  // keypad bit ignored
      {Qt::Key_C, Qt::ControlModifier, true, 1, 1, 2},                        // auto-repeat: nothing
      {Qt::Key_Q, Qt::ControlModifier, false, 1, 1, 2},                       // unknown sequence
      {Qt::Key_Control, Qt::ControlModifier, false, 1, 1, 2},                 // a modifier alone
  };
  for (const Case& c : cases) {
    Override(c.key, c.modifiers, c.autoRepeat);
    EXPECT_EQ(fileShows.count(), c.file);
    EXPECT_EQ(editShows.count(), c.edit);
    EXPECT_EQ(aboutToTrigger.count(), c.emitted);
  }
  EXPECT_EQ(recentShows.count(), 0);
  // The first emission carries the sequence that matched.
  EXPECT_EQ(aboutToTrigger.first().first().value<QKeySequence>(), QKeySequence("Ctrl+Shift+R"));
  // The connection lasts only for the notification.
  emit fWindow->aboutToTriggerShortcut(QKeySequence("Ctrl+C"));
  EXPECT_EQ(editShows.count(), 1);
}

// File's Meta+S and Edit's Meta+V and Meta+Shift+V make three meta entries. Pressing Meta alone
// shows each owning menu once, not once per shortcut, and unregistering Edit leaves one entry.
TEST_F(KestoMainWindowTest, MetaAloneNotifiesEachMenuWithAMetaShortcutOnce) {
  QAction* extra = fEdit->addAction("Paste special");
  extra->setShortcut(QKeySequence("Meta+V"));
  QAction* extra2 = fEdit->addAction("Paste plain");
  extra2->setShortcut(QKeySequence("Meta+Shift+V"));
  fSave->setShortcuts({QKeySequence("Ctrl+S"), QKeySequence("Meta+S")});
  fWindow->registerAboutToTriggerShortcut(fFile);
  fWindow->registerAboutToTriggerShortcut(fEdit);
  EXPECT_EQ(fWindow->metaShortcutMap().size(), 3);
  QSignalSpy fileShows(fFile, &QMenu::aboutToShow);
  QSignalSpy editShows(fEdit, &QMenu::aboutToShow);
  Override(Qt::Key_Meta, Qt::MetaModifier);
  EXPECT_EQ(fileShows.count(), 1);
  EXPECT_EQ(editShows.count(), 1);
  fWindow->unregisterAboutToTriggerShortcut(fEdit);
  EXPECT_EQ(fWindow->metaShortcutMap().size(), 1);
}

// For an action, its menu's aboutToShow runs before triggered. The window signal has fired once
// after both calls, so the Ctrl+K shortcut path only activates and adds no emission, and an
// unknown sequence does nothing.
TEST_F(KestoMainWindowTest, TriggeringAnActionNotifiesItsMenuFirstAShortcutOnlyActivates) {
  QShortcut shortcut(QKeySequence("Ctrl+K"), fWindow.get());
  fWindow->registerAboutToTriggerShortcut(fEdit);
  fWindow->registerAboutToTriggerShortcut(&shortcut);
  QList<QString> order;
  QObject::connect(fEdit, &QMenu::aboutToShow, [&order]() { order << "show"; });
  QObject::connect(fCopy, &QAction::triggered, [&order]() { order << "triggered"; });
  QSignalSpy activated(&shortcut, &QShortcut::activated);
  QSignalSpy aboutToTrigger(fWindow.get(), &KestoMainWindow::aboutToTriggerShortcut);
  fWindow->triggerActionOrShortcut(QKeySequence("Ctrl+C"));
  EXPECT_EQ(order, (QList<QString>{"show", "triggered"}));
  fWindow->triggerActionOrShortcut(QKeySequence("Ctrl+K"));
  EXPECT_EQ(activated.count(), 1);
  EXPECT_EQ(aboutToTrigger.count(), 1);
  fWindow->triggerActionOrShortcut(QKeySequence("Ctrl+J"));  // nothing registered
  EXPECT_EQ(aboutToTrigger.count(), 1);

  // A second shortcut of the same key is ignored; unregistering forgets it.
  QShortcut again(QKeySequence("Ctrl+K"), fWindow.get());
  fWindow->registerAboutToTriggerShortcut(&again);
  EXPECT_EQ(fWindow->keySequenceToActionOrShortcutMap().value(QKeySequence("Ctrl+K")), &shortcut);
  fWindow->unregisterAboutToTriggerShortcut(&shortcut);
  EXPECT_FALSE(fWindow->keySequenceToActionOrShortcutMap().contains(QKeySequence("Ctrl+K")));
}

// keySequenceChanged moves Copy's entries from the old sequence to the new one, and after
// verification both the menu map and the meta map are empty.
TEST_F(KestoMainWindowTest, ChangedBindingsRebuildAndVerifyForgets) {
  fWindow->registerAboutToTriggerShortcut(fEdit);
  fCopy->setShortcut(QKeySequence("Ctrl+Alt+C"));
  fWindow->keySequenceChanged(QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Alt+C"));
  EXPECT_FALSE(fWindow->keySequenceToMenuMap().contains(QKeySequence("Ctrl+C")));
  EXPECT_EQ(fWindow->keySequenceToMenuMap().value(QKeySequence("Ctrl+Alt+C")), fEdit);
  EXPECT_EQ(fWindow->keySequenceToActionOrShortcutMap().value(QKeySequence("Ctrl+Alt+C")), fCopy);
  fWindow->verifyUnregisteredAboutToTriggerShortcuts();
  EXPECT_TRUE(fWindow->keySequenceToMenuMap().isEmpty());
  EXPECT_TRUE(fWindow->metaShortcutMap().isEmpty());
}

// A title-bar double-click sets the maximizing flag, and any window state change event clears it;
// on an already maximised window the double-click leaves the flag false.
TEST_F(KestoMainWindowTest, TitleBarDoubleClickSetsMaximizingUnlessMaximised) {
  auto doubleClick = [this]() {
    QMouseEvent event(QEvent::NonClientAreaMouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fWindow.get(), &event);
  };
  doubleClick();
  EXPECT_TRUE(fWindow->isMaximizingWindow());
  QWindowStateChangeEvent change(Qt::WindowNoState);
  QApplication::sendEvent(fWindow.get(), &change);
  EXPECT_FALSE(fWindow->isMaximizingWindow());

  fWindow->showMaximized();
  EXPECT_FALSE(fWindow->isMaximizingWindow());  // the state change cleared it
  doubleClick();
  EXPECT_FALSE(fWindow->isMaximizingWindow());
}

// Toggling twice restores whichever state preceded full screen, normal or maximised.
TEST_F(KestoMainWindowTest, ToggleFullScreenReturnsToTheStateBefore) {
  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised);
    if (maximised) fWindow->showMaximized(); else fWindow->showNormal();
    fWindow->toggleFullScreen();
    EXPECT_TRUE(fWindow->isFullScreen());
    EXPECT_TRUE(fWindow->updatesEnabled());  // blocked only while toggling
    fWindow->toggleFullScreen();
    EXPECT_FALSE(fWindow->isFullScreen());
    EXPECT_EQ(fWindow->isMaximized(), maximised);
  }
  // The final loop pass left the window maximised, so bringToFront must show it without leaving
  // that state.
  fWindow->bringToFront();
  EXPECT_TRUE(fWindow->isVisible());
  EXPECT_TRUE(fWindow->isMaximized());
}

}  // namespace
