/*
 * Holds the main window's bookkeeping. Three maps form a shortcut registry: sequence to owning
 * menu (null for a lone QShortcut), the subset using Meta on the Mac platform, and sequence to the
 * first action or shortcut claiming it. fRegisteredMenus and fRegisteredShortcuts let
 * keySequenceChanged rebuild all three. On ShortcutOverride the pressed combination is looked up,
 * and the owning menu's aboutToShow is briefly chained to aboutToTriggerShortcut. fMaximizing is
 * set on paths toward maximised or full screen and cleared by the next window-state change.
 */
#include "KestoMainWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QShortcut>

#include "ui_KestoMainWindow.h"
#include "VelmCore/VelmLog.h"
#include "VelmQtSysInfo.h"
#include "VelmQtUpdatesBlocker.h"
#include "VelmQtWholeSettings.h"
#include "VelmWidgetUtils.h"

// The destructor clears the pointer only when it still points at that window; setActiveWindow can
// point it at any widget.
QWidget* KestoMainWindow::sActiveWindow = nullptr;

namespace {

// The user-defaults key that turns off the system's special-characters menu item.
const char kDisabledCharacterPaletteKey[] = "NSDisabledCharacterPaletteMenuItem";

// Gives the sequence's portable text, such as Ctrl+Shift+S, in local 8-bit encoding for log lines.
QByteArray PortableText(const QKeySequence& sequence) {
  return sequence.toString(QKeySequence::PortableText).toLocal8Bit();
}

}  // namespace

KestoMainWindow::WindowsBringToFrontHack::WindowsBringToFrontHack(uint64_t windowId) : fWindowId(windowId) {}

uint64_t KestoMainWindow::WindowsBringToFrontHack::windowId() const { return fWindowId; }

KestoMainWindow::KestoMainWindow(QWidget* parent) : QMainWindow(parent), fUi(std::make_unique<Ui_KestoMainWindow>()) {
  VelmWidgetsSetHasBorderInFullScreen(this, true);
  fUi->setupUi(this);
  // winId() makes sure a native window exists before its handle is passed on.
  if (VelmQtSysInfo::isMacPlatform()) VelmWidgetUtils::objcSetCollectionBehaviorFullScreenPrimary(winId());
  // Runs for every main window built, so the setting is rewritten each time.
  objcTurnOffSpecialCharactersMenuItem();
  // The newest main window becomes the active one.
  setActiveWindow(this);
}

KestoMainWindow::~KestoMainWindow() {
  fKeySequenceToMenuMap.clear();
  fMetaShortcutMap.clear();
  fKeySequenceToActionOrShortcutMap.clear();
  // Comparing with this keeps a later window's registration when an older window is destroyed.
  if (sActiveWindow == this) sActiveWindow = nullptr;
}

QWidget* KestoMainWindow::activeWindow() { return sActiveWindow; }

void KestoMainWindow::setActiveWindow(QWidget* window) { sActiveWindow = window; }

bool KestoMainWindow::isMaximizingWindow() const { return fMaximizing; }

void KestoMainWindow::setMaximizingWindow(bool maximizing) { fMaximizing = maximizing; }

bool KestoMainWindow::usesMeta(const QKeySequence& sequence) {
  // Off the Mac platform nothing counts as Meta, so fMetaShortcutMap stays empty there.
  if (!VelmQtSysInfo::isMacPlatform()) return false;
  static const QString meta = QKeySequence(Qt::META).toString(QKeySequence::PortableText);
  // The Meta text is computed once. Any sequence whose portable text contains it is counted as
  // Meta.
  return sequence.toString(QKeySequence::PortableText).contains(meta, Qt::CaseSensitive);
}

void KestoMainWindow::insertIntoKeySequenceToMenuMap(const QKeySequence& sequence, QMenu* menu) {
  // QMap::insert overwrites, so the last menu registered for a sequence is kept here, while
  // fKeySequenceToActionOrShortcutMap keeps the first.
  fKeySequenceToMenuMap.insert(sequence, menu);
  if (usesMeta(sequence)) fMetaShortcutMap.insert(sequence, menu);
}

QMenu* KestoMainWindow::takeFromKeySequenceToMenuMap(const QKeySequence& sequence) {
  if (usesMeta(sequence)) fMetaShortcutMap.remove(sequence);
  // take() returns null for a sequence that is not registered.
  return fKeySequenceToMenuMap.take(sequence);
}

// Returned by value; Qt's implicit sharing defers the copy until one side changes.
QMap<QKeySequence, QMenu*> KestoMainWindow::keySequenceToMenuMap() const { return fKeySequenceToMenuMap; }

QMap<QKeySequence, QMenu*> KestoMainWindow::metaShortcutMap() const { return fMetaShortcutMap; }

QMap<QKeySequence, QObject*> KestoMainWindow::keySequenceToActionOrShortcutMap() const {
  return fKeySequenceToActionOrShortcutMap;
}

QList<QMenu*> KestoMainWindow::getMenus(QMenu* menu) {
  QList<QMenu*> menus;
  if (menu == nullptr) return menus;
  menus.append(menu);
  // findChildren searches recursively, so File with child Recent with child More gives File,
  // Recent, More; only QObject children are found.
  menus.append(getChildMenus(menu));
  return menus;
}

QList<QMenu*> KestoMainWindow::getChildMenus(QMenu* menu) {
  return menu != nullptr ? menu->findChildren<QMenu*>() : QList<QMenu*>();
}

void KestoMainWindow::registerAboutToTriggerShortcut(QMenu* menu) {
  if (menu == nullptr) return;
  // This list is what keySequenceChanged replays. The contains check keeps a repeated registration
  // from adding the menu twice.
  if (!fRegisteredMenus.contains(menu)) fRegisteredMenus.append(menu);
  for (QMenu* owner : getMenus(menu)) {
    for (QAction* action : owner->actions()) {
      for (const QKeySequence& sequence : action->shortcuts()) {
        if (sequence.isEmpty()) continue;
        // Each sequence maps to the menu that directly holds the action, not to the menu passed
        // in; emitAboutToTriggerShortcut later climbs one level from it.
        insertIntoKeySequenceToMenuMap(sequence, owner);
        // First wins: a second action with the same sequence is only logged, and
        // triggerActionOrShortcut never reaches it.
        if (!fKeySequenceToActionOrShortcutMap.contains(sequence)) {
          fKeySequenceToActionOrShortcutMap.insert(sequence, action);
        } else {
          VelmLogUTF8("KestoMainWindow::registerAboutToTriggerShortcut(), mKeySequenceToActionOrShortcutMap "
                      "contains (%s, %s)",
                      PortableText(sequence).constData(), action->text().toLocal8Bit().constData());
        }
      }
    }
  }
}

void KestoMainWindow::registerAboutToTriggerShortcut(QShortcut* shortcut) {
  if (shortcut == nullptr) return;
  if (!fRegisteredShortcuts.contains(shortcut)) fRegisteredShortcuts.append(shortcut);
  const QKeySequence key = shortcut->key();
  // The null menu still lets shortcutOverrideEvent find the sequence and emit the signal, with no
  // menu connected. It also replaces any menu entry already stored for the same sequence.
  insertIntoKeySequenceToMenuMap(key, nullptr);
  if (fKeySequenceToActionOrShortcutMap.contains(key)) {
    VelmLogUTF8("KestoMainWindow::registerAboutToTriggerShortcut(), mKeySequenceToActionOrShortcutMap contains (%s)",
                PortableText(key).constData());
  } else {
    fKeySequenceToActionOrShortcutMap.insert(key, shortcut);
  }
}

void KestoMainWindow::unregisterAboutToTriggerShortcut(QMenu* menu) {
  if (menu == nullptr) return;
  for (QMenu* owner : getMenus(menu)) {
    for (QAction* action : owner->actions()) {
      for (const QKeySequence& sequence : action->shortcuts()) {
        if (sequence.isEmpty()) continue;
        // Entries are removed by sequence alone, so one made for the same sequence by another menu
        // or shortcut goes too.
        takeFromKeySequenceToMenuMap(sequence);
        fKeySequenceToActionOrShortcutMap.remove(sequence);
      }
    }
  }
  // Only the menu passed in was listed; its submenus were reached through getMenus.
  fRegisteredMenus.removeOne(menu);
}

void KestoMainWindow::unregisterAboutToTriggerShortcut(QShortcut* shortcut) {
  if (shortcut == nullptr) return;
  takeFromKeySequenceToMenuMap(shortcut->key());
  fKeySequenceToActionOrShortcutMap.remove(shortcut->key());
  fRegisteredShortcuts.removeOne(shortcut);
}

void KestoMainWindow::verifyUnregisteredAboutToTriggerShortcuts() {
  for (auto it = fKeySequenceToMenuMap.cbegin(); it != fKeySequenceToMenuMap.cend(); ++it) {
    // QShortcut entries have no menu and are logged as NULL.
    const QByteArray title = it.value() != nullptr ? it.value()->title().toLocal8Bit() : QByteArray("NULL");
    VelmLogUTF8("KestoMainWindow::verifyUnregisteredAboutToTriggerShortcuts(), mKeySequenceToMenuMap contains (%s, %s)",
                PortableText(it.key()).constData(), title.constData());
  }
  // The action map and the registered lists are kept, so keySequenceChanged can still rebuild the
  // menu maps.
  fKeySequenceToMenuMap.clear();
  fMetaShortcutMap.clear();
}

void KestoMainWindow::keySequenceChanged(const QKeySequence&, const QKeySequence&) {
  // Both sequence arguments are ignored: any change rebuilds the whole registry from the
  // registered lists, picking up each action's current shortcuts.
  fKeySequenceToMenuMap.clear();
  fMetaShortcutMap.clear();
  fKeySequenceToActionOrShortcutMap.clear();
  // Copies: registering appends nothing new, but keep the walk independent of the lists.
  const QList<QMenu*> menus = fRegisteredMenus;
  for (QMenu* menu : menus) registerAboutToTriggerShortcut(menu);
  const QList<QShortcut*> shortcuts = fRegisteredShortcuts;
  for (QShortcut* shortcut : shortcuts) registerAboutToTriggerShortcut(shortcut);
}

void KestoMainWindow::emitAboutToTriggerShortcut(const QKeySequence& sequence) {
  QMenu* menu = fKeySequenceToMenuMap.value(sequence, nullptr);
  // Unknown sequences and QShortcut-only sequences notify nothing through this form.
  if (menu == nullptr) return;
  emitAboutToTriggerShortcut(sequence, menu);
}

void KestoMainWindow::emitAboutToTriggerShortcut(const QKeySequence& sequence, QMenu* menu) {
  if (menu != nullptr) {
    // This climbs exactly one level: an action in Recent under File notifies File, one in More
    // under Recent notifies Recent.
    if (auto* parentMenu = qobject_cast<QMenu*>(menu->parent())) menu = parentMenu;
  }
  QMetaObject::Connection connection;
  // Chaining the signal to aboutToShow makes the menu's listeners run within the emit below. The
  // connection is removed right after, so later emits for other sequences do not reach this menu.
  if (menu != nullptr) connection = connect(this, &KestoMainWindow::aboutToTriggerShortcut, menu, &QMenu::aboutToShow);
  emit aboutToTriggerShortcut(sequence);
  if (connection) disconnect(connection);
}

void KestoMainWindow::triggerActionOrShortcut(const QKeySequence& sequence) {
  QObject* target = fKeySequenceToActionOrShortcutMap.value(sequence, nullptr);
  if (auto* action = qobject_cast<QAction*>(target)) {
    // The menu's aboutToShow listeners run before the action fires. A QShortcut gets activated()
    // directly, without the about-to-trigger signal; an unknown sequence does nothing.
    emitAboutToTriggerShortcut(sequence);
    action->trigger();
  } else if (auto* shortcut = qobject_cast<QShortcut*>(target)) {
    emit shortcut->activated();
  }
}

void KestoMainWindow::shortcutOverrideEvent(QKeyEvent* keyEvent) {
  // Auto-repeats return here, so a held key notifies once.
  if (fKeySequenceToMenuMap.isEmpty() || keyEvent->isAutoRepeat()) return;
  const int key = keyEvent->key();
  // A bare modifier press cannot complete a single-key sequence, so it is not looked up.
  const bool isModifier = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt;
  if (!isModifier) {
    const Qt::KeyboardModifiers modifiers =
        keyEvent->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const QKeySequence sequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
    const auto found = fKeySequenceToMenuMap.constFind(sequence);
    if (found != fKeySequenceToMenuMap.cend()) emitAboutToTriggerShortcut(sequence, found.value());
  } else if (VelmQtSysInfo::isMacPlatform() && key == Qt::Key_Meta) {
    // Meta alone on the Mac platform notifies every menu with a Meta shortcut at once, since the
    // next key may complete any of them.
    notifyAllMenusThatUseTheMetaModifierInShortcutsOnTheMac(0);
  }
}

void KestoMainWindow::notifyAllMenusThatUseTheMetaModifierInShortcutsOnTheMac(int) {
  QList<QMenu*> notified;
  // A copy: a slot on aboutToShow may change the registry.
  const QMap<QKeySequence, QMenu*> metaShortcuts = fMetaShortcutMap;
  for (auto it = metaShortcuts.cbegin(); it != metaShortcuts.cend(); ++it) {
    // Each menu is notified once even if several sequences map to it. A parent reached through two
    // different submenus can still be notified twice.
    if (notified.contains(it.value())) continue;
    notified.append(it.value());
    emitAboutToTriggerShortcut(it.key(), it.value());
  }
}

bool KestoMainWindow::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::NonClientAreaMouseButtonDblClick:
      // A title-bar double-click on a window that isn't maximised is taken as the start of
      // maximising.
      if (!isMaximized()) fMaximizing = true;
      break;
    case QEvent::WindowStateChange:
      // Any state change ends the stretch, so fMaximizing is true only between a request and the
      // change it causes.
      fMaximizing = false;
      break;
    case QEvent::ShortcutOverride:
      // The event is never accepted here: the window only notifies, and QMainWindow handles the
      // override as usual.
      shortcutOverrideEvent(static_cast<QKeyEvent*>(event));
      break;
    default:
      break;
  }
  return QMainWindow::event(event);
}

void KestoMainWindow::tabletEvent(QTabletEvent* event) { QWidget::tabletEvent(event); }

bool KestoMainWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  return QWidget::nativeEvent(eventType, message, result);
}

bool KestoMainWindow::isFullScreen() const {
  // Both branches end in QWidget::isFullScreen, since objcIsFullScreen returns it.
  if (VelmQtSysInfo::highSierraOrGreater()) return objcIsFullScreen();
  return QWidget::isFullScreen();
}

void KestoMainWindow::toggleFullScreen() {
  // The blocker lasts until this function returns, covering the state change.
  VelmQtUpdatesBlocker blocker(this);
  // Entering full screen counts as maximising; leaving it sets the flag only in
  // toggleFullScreenOnSnowLeopardAndWindows.
  if (!isFullScreen()) fMaximizing = true;
  if (VelmQtSysInfo::highSierraOrGreater()) {
    objcToggleFullScreen();
  } else {
    toggleFullScreenOnSnowLeopardAndWindows();
  }
}

void KestoMainWindow::toggleFullScreenOnSnowLeopardAndWindows() {
  if (!isFullScreen()) {
    // The full-screen bit is removed so that leaving can restore the state: a maximised window
    // stores WindowMaximized and is maximised again.
    fStateBeforeFullScreen = windowState() & ~Qt::WindowFullScreen;
    showFullScreen();
  } else {
    showNormal();
    if (fStateBeforeFullScreen == Qt::WindowMaximized) {
      // showNormal's state change cleared the flag, so it is set again before the second change.
      fMaximizing = true;
      showMaximized();
    }
  }
}

// The window manager's full-screen state is the window's own: Qt's state change is the
// native toggle here.
void KestoMainWindow::objcToggleFullScreen() { toggleFullScreenOnSnowLeopardAndWindows(); }

bool KestoMainWindow::objcIsFullScreen() const { return QWidget::isFullScreen(); }

void KestoMainWindow::objcTurnOffSpecialCharactersMenuItem() {
  // The application's own settings file, replaced whole.
  QSettings settings(VelmQtWholeSettingsFormat(), QSettings::UserScope, VelmQtWholeSettingsDefaultOrganization(),
                     QCoreApplication::applicationName());
  // Sets the key to true in the application's user-scope settings.
  settings.setValue(kDisabledCharacterPaletteKey, true);
}

void KestoMainWindow::bringToFront() {
  // The window is reshown in its current mode, with fMaximizing raised before the show on the
  // full-screen and maximised paths.
  if (isFullScreen()) {
    fMaximizing = true;
    showFullScreen();
  } else if (isMaximized()) {
    fMaximizing = true;
    showMaximized();
  } else {
    showNormal();
  }
  // winId() makes sure a native window exists before raise and activation.
  winId();
  raise();
  activateWindow();
}
