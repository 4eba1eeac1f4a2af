/*
 * Builds KestoMenu objects and styles a whole menu tree. The recursion shares one visited set, so
 * each menu is styled once even when it is reached twice.
 */
#include "VelmStyledMenu.h"

#include <QAction>
#include <QSet>

#include "KestoFont.h"
#include "KestoMenu.h"

namespace {

// The menu, its child menus and the submenus of its actions, each once.
void StyleMenuTree(QMenu& menu, QSet<QMenu*>& done) {
  // A menu reached both as a child object and as an action's submenu, or through a cycle, is
  // skipped the second time.
  if (done.contains(&menu)) return;
  done.insert(&menu);
  menu.setFont(KestoFont::mainFont());
  menu.setLayoutDirection(Qt::LeftToRight);
  for (QMenu* child : menu.findChildren<QMenu*>()) StyleMenuTree(*child, done);
  for (QAction* action : menu.actions())
    if (QMenu* submenu = action->menu()) StyleMenuTree(*submenu, done);
}

}  // namespace

KestoMenu* VelmWidgetsCreateStyledMenu(const QString& title, QWidget* parent) {
  auto* menu = new KestoMenu(title, parent);
  VelmWidgetsInitStyledMenu(*menu);
  return menu;
}

void VelmWidgetsInitStyledMenu(QMenu& menu) {
  QSet<QMenu*> done;
  StyleMenuTree(menu, done);
}
