/*
 * Asks Qt for the native menu bar at construction; otherwise a plain QMenuBar.
 */
#include "KestoMenuBar.h"

KestoMenuBar::KestoMenuBar(QWidget* parent) : QMenuBar(parent) { setNativeMenuBar(true); }
