/*
 * Builds the main window's menu bar: a File menu with Refresh, Sign-Out and Exit (and Crash when
 * the debug setting is above zero), and an Edit menu with Cut, Copy and Paste plus a Language
 * sub-menu. initialize must run before the build methods, which add their menus to fMenuBar. Each
 * language action keeps its QLocale::Language as int data and calls the window's changeLocale when
 * chosen. When the Edit menu is about to show, onValidateEditMenu checks the action whose data
 * matches the stored language.
 */
#include "AMMenuBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <stdexcept>

#include "AMApplication.h"
#include "AMMainWindow.h"
#include "AMSettings.h"
#include "KestoMenu.h"
#include "KestoMenuBar.h"
#include "KestoProgressMgr.h"
#include "VelmKeySequence.h"
#include "VelmStyledMenu.h"

namespace {

// title is untranslated source text; QT_TRANSLATE_NOOP marks it for extraction under the
// "AMMenuBar" context, and tr translates it when the menu is built.
struct t_LanguageItem {
  const char* title;
  QLocale::Language language;
};

// Menu order of the Language sub-menu.
constexpr t_LanguageItem kLanguageItems[] = {
    {QT_TRANSLATE_NOOP("AMMenuBar", "English"), QLocale::English},
    {QT_TRANSLATE_NOOP("AMMenuBar", "German"), QLocale::German},
    {QT_TRANSLATE_NOOP("AMMenuBar", "Spanish"), QLocale::Spanish},
    {QT_TRANSLATE_NOOP("AMMenuBar", "French"), QLocale::French},
    {QT_TRANSLATE_NOOP("AMMenuBar", "Italian"), QLocale::Italian},
    {QT_TRANSLATE_NOOP("AMMenuBar", "Dutch"), QLocale::Dutch},
    {QT_TRANSLATE_NOOP("AMMenuBar", "Portuguese"), QLocale::Portuguese},
    {QT_TRANSLATE_NOOP("AMMenuBar", "Japanese"), QLocale::Japanese},
    {QT_TRANSLATE_NOOP("AMMenuBar", "Korean"), QLocale::Korean},
    {QT_TRANSLATE_NOOP("AMMenuBar", "Russian"), QLocale::Russian},
    {QT_TRANSLATE_NOOP("AMMenuBar", "Chinese"), QLocale::Chinese},
};

}  // namespace

AMMenuBar::AMMenuBar() = default;

AMMenuBar::~AMMenuBar() = default;

void AMMenuBar::initialize(AMMainWindow* window) {
  // In the window on this platform: there is no global menu bar to hand it to.
  fMenuBar = new KestoMenuBar(window);
  fMenuBar->setObjectName(QStringLiteral("AMMenuBar"));
  fMenuBar->setNativeMenuBar(true);
  window->setMenuBar(fMenuBar);
  buildFileMenu(window);
  buildEditMenu(window);
}

void AMMenuBar::buildFileMenu(AMMainWindow* window) {
  KestoMenu* menu = VelmWidgetsCreateStyledMenu(tr("File"), fMenuBar);
  menu->setObjectName(QStringLiteral("mFileMenu"));
  connect(menu, &QMenu::aboutToShow, this, &AMMenuBar::onValidateFileMenu);
  const AMSettings* settings = AMSettings::sharedInstance();
  if (settings && settings->debug() > 0) {
    QAction* crash = menu->addAction(tr("Crash"));
    crash->setObjectName(QStringLiteral("mCrashAction"));
    // Added only when the debug setting is above zero; triggering it throws an exception from the
    // slot that nothing here catches.
    connect(crash, &QAction::triggered, [] { throw std::overflow_error("test"); });
  }
  menu->addSeparator();
  QAction* refresh = menu->addAction(tr("Refresh"));
  refresh->setObjectName(QStringLiteral("mRefreshAction"));
  connect(refresh, &QAction::triggered, window, &AMMainWindow::onRefresh);
  menu->addSeparator();
  QAction* signOut = menu->addAction(tr("Sign-Out..."));
  signOut->setObjectName(QStringLiteral("mSignOutAction"));
  connect(signOut, &QAction::triggered, window, &AMMainWindow::onSignOut);
  QAction* exit = menu->addAction(tr("Exit"));
  exit->setObjectName(QStringLiteral("mExitAction"));
  exit->setShortcut(VelmKeySequence::kExit);
  // If the application object is not an AMApplication, the cast yields null and Exit does nothing.
  connect(exit, &QAction::triggered, [] {
    if (auto* app = qobject_cast<AMApplication*>(QCoreApplication::instance())) app->quitAppMgr();
  });
  // Ctrl+Q is taken while a progress dialog ("Logging Out...", "Checking Installed") holds
  // the window's input: the dialog carries the action.
  KestoProgressMgr::sharedInstance()->setDialogActions({exit});
  fMenuBar->addMenu(menu);
}

void AMMenuBar::buildEditMenu(AMMainWindow* window) {
  KestoMenu* menu = VelmWidgetsCreateStyledMenu(tr("Edit"), fMenuBar);
  menu->setObjectName(QStringLiteral("mEditMenu"));
  connect(menu, &QMenu::aboutToShow, this, &AMMenuBar::onValidateEditMenu);
  // shortcut is a reference to VelmKeySequence's objects, so the table holds no copies;
  // setShortcut takes its own.
  const struct {
    const char* title;
    const QKeySequence& shortcut;
  } editItems[] = {{QT_TRANSLATE_NOOP("AMMenuBar", "Cut"), VelmKeySequence::kCut},
                   {QT_TRANSLATE_NOOP("AMMenuBar", "Copy"), VelmKeySequence::kCopy},
                   {QT_TRANSLATE_NOOP("AMMenuBar", "Paste"), VelmKeySequence::kPaste}};
  for (const auto& item : editItems) {
    QAction* action = menu->addAction(tr(item.title));
    action->setShortcut(item.shortcut);
    // Nothing in this file enables these three actions, since onValidateEditMenu touches only the
    // language actions.
    action->setEnabled(false);
  }
  menu->addSeparator();
  KestoMenu* languages = VelmWidgetsCreateStyledMenu(tr("Language"), menu);
  languages->setObjectName(QStringLiteral("mLanguageMenu"));
  buildLanguageMenu(languages, window);
  menu->addMenu(languages);
  fMenuBar->addMenu(menu);
}

void AMMenuBar::buildLanguageMenu(QMenu* menu, AMMainWindow* window) {
  // A repeated build then lists only the new actions, so validation skips actions left in an older
  // menu.
  fLanguageActions.clear();
  for (const t_LanguageItem& item : kLanguageItems) {
    QAction* action = menu->addAction(tr(item.title));
    // Stored as int so that onValidateEditMenu can compare it with the stored language.
    action->setData(static_cast<int>(item.language));
    const QLocale::Language language = item.language;
    // With the window as context, the connection ends when the window is destroyed; language is
    // captured by value for each action.
    connect(action, &QAction::triggered, window, [window, language] { window->changeLocale(language); });
    fLanguageActions.append(action);
  }
}

// Empty: showing the File menu changes nothing.
void AMMenuBar::onValidateFileMenu() {}

void AMMenuBar::onValidateEditMenu() {
  const AMSettings* settings = AMSettings::sharedInstance();
  // Without a settings instance English counts as stored, so English gets the check.
  const int stored = settings ? static_cast<int>(settings->language()) : static_cast<int>(QLocale::English);
  for (QAction* action : fLanguageActions) {
    // Checkable is set again at each show; exactly one action is checked when the stored language
    // is listed, none otherwise (stored German checks only German).
    action->setCheckable(true);
    action->setChecked(action->data().toInt() == stored);
  }
}
