#pragma once
// Base of an application's main window. It records itself as the process-wide active main
// window that dialogs, the progress manager and message boxes anchor to; keeps a registry of
// the shortcuts of registered menus and QShortcuts so that the menu owning a shortcut emits
// aboutToShow() just before the shortcut triggers; tracks whether the window is on its way to
// a maximised state; and toggles full screen.
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QMap>

#include <cstdint>
#include <memory>

#include "IVelmShortcutManagerListener.h"
#include "VelmCore/VelmCoreExport.h"

class QMenu;
class QShortcut;
class QKeyEvent;
class Ui_KestoMainWindow;

class VELM_EXPORT KestoMainWindow : public QMainWindow, public IVelmShortcutManagerListener {
  Q_OBJECT

 public:
  // Holds a native window id; nothing to do on this platform.
  class VELM_EXPORT WindowsBringToFrontHack {
   public:
    explicit WindowsBringToFrontHack(uint64_t windowId);
    uint64_t windowId() const;

   private:
    uint64_t fWindowId;
  };

  explicit KestoMainWindow(QWidget* parent = nullptr);
  ~KestoMainWindow() override;

  static QWidget* sActiveWindow;
  static QWidget* activeWindow();
  static void setActiveWindow(QWidget* window);

  bool isMaximizingWindow() const;
  void setMaximizingWindow(bool maximizing);

  // Registers the menu and its submenus (call after filling them) or one shortcut. The first
  // registration of a sequence keeps its action or shortcut; later ones are logged.
  void registerAboutToTriggerShortcut(QMenu* menu);
  void registerAboutToTriggerShortcut(QShortcut* shortcut);
  void unregisterAboutToTriggerShortcut(QMenu* menu);
  void unregisterAboutToTriggerShortcut(QShortcut* shortcut);
  // Logs every sequence still registered, then forgets them.
  void verifyUnregisteredAboutToTriggerShortcuts();

  // Triggers the registered action (after the about-to-trigger signal) or activates the
  // registered shortcut of the sequence.
  void triggerActionOrShortcut(const QKeySequence& sequence);
  void emitAboutToTriggerShortcut(const QKeySequence& sequence);
  void emitAboutToTriggerShortcut(const QKeySequence& sequence, QMenu* menu);

  // The menu and all its descendant menus; the descendants only.
  static QList<QMenu*> getMenus(QMenu* menu);
  static QList<QMenu*> getChildMenus(QMenu* menu);
  void insertIntoKeySequenceToMenuMap(const QKeySequence& sequence, QMenu* menu);
  QMenu* takeFromKeySequenceToMenuMap(const QKeySequence& sequence);

  // Read-only views of the registry.
  QMap<QKeySequence, QMenu*> keySequenceToMenuMap() const;
  QMap<QKeySequence, QMenu*> metaShortcutMap() const;
  QMap<QKeySequence, QObject*> keySequenceToActionOrShortcutMap() const;

  void bringToFront();
  bool isFullScreen() const;
  void toggleFullScreenOnSnowLeopardAndWindows();
  void objcToggleFullScreen();
  bool objcIsFullScreen() const;
  void objcTurnOffSpecialCharactersMenuItem();
  void notifyAllMenusThatUseTheMetaModifierInShortcutsOnTheMac(int unused);

  void keySequenceChanged(const QKeySequence& oldSequence, const QKeySequence& newSequence) override;

 signals:
  void aboutToTriggerShortcut(QKeySequence keySequence);

 public slots:
  virtual void toggleFullScreen();

 protected:
  bool event(QEvent* event) override;
  void tabletEvent(QTabletEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
  virtual void shortcutOverrideEvent(QKeyEvent* keyEvent);

 private:
  static bool usesMeta(const QKeySequence& sequence);

  std::unique_ptr<Ui_KestoMainWindow> fUi;
  Qt::WindowStates fStateBeforeFullScreen = Qt::WindowNoState;
  QMap<QKeySequence, QMenu*> fKeySequenceToMenuMap;
  QMap<QKeySequence, QMenu*> fMetaShortcutMap;
  QMap<QKeySequence, QObject*> fKeySequenceToActionOrShortcutMap;
  QList<QMenu*> fRegisteredMenus;
  QList<QShortcut*> fRegisteredShortcuts;
  bool fMaximizing = false;
};
