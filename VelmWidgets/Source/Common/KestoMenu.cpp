/*
 * A QMenu subclass whose two constructors only forward to QMenu.
 */
#include "KestoMenu.h"

KestoMenu::KestoMenu(QWidget* parent) : QMenu(parent) {}

KestoMenu::KestoMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}
