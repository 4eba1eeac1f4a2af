#pragma once
// Styled menus: made as KestoMenu and given the framework's menu font and a left-to-right
// layout, down through every submenu.
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class KestoMenu;
class QMenu;
class QWidget;

// A new styled menu; the caller or the parent owns it.
VELM_EXPORT KestoMenu* VelmWidgetsCreateStyledMenu(const QString& title, QWidget* parent);
// The main font and a left-to-right layout on the menu and every descendant menu.
VELM_EXPORT void VelmWidgetsInitStyledMenu(QMenu& menu);
