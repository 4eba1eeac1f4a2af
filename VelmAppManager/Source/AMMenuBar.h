#pragma once
// The application's menu bar: File (an optional test crash, Refresh, Sign-Out..., Exit) and
// Edit (Cut, Copy and Paste, disabled, and the Language sub-menu of the eleven languages,
// the stored one checked when the menu opens). It lives in the main window, which owns it
// through Qt. GUI thread only.
#include <QList>
#include <QObject>

class AMMainWindow;
class KestoMenuBar;
class QAction;
class QMenu;

class AMMenuBar : public QObject {
  Q_OBJECT

 public:
  AMMenuBar();
  ~AMMenuBar() override;

  // Makes the menu bar in the window and builds both menus.
  void initialize(AMMainWindow* window);
  void buildFileMenu(AMMainWindow* window);
  void buildEditMenu(AMMainWindow* window);
  void buildLanguageMenu(QMenu* menu, AMMainWindow* window);

  KestoMenuBar* menuBar() const { return fMenuBar; }
  const QList<QAction*>& languageActions() const { return fLanguageActions; }

 public slots:
  void onValidateFileMenu();
  void onValidateEditMenu();

 private:
  KestoMenuBar* fMenuBar = nullptr;  // owned by the window
  QList<QAction*> fLanguageActions;
};
