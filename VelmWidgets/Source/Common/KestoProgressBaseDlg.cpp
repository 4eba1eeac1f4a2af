/*
 * Holds the cancelled flag shared by every progress dialog, plus the two window-flag sets. Setting
 * the flag to true announces it through progressCanceled; clearing it stays silent.
 */
#include "KestoProgressBaseDlg.h"

const Qt::WindowFlags KestoProgressBaseDlg::DEFAULT_WINDOW_FLAGS = Qt::WindowFlags::fromInt(0x0A001003);
const Qt::WindowFlags KestoProgressBaseDlg::NO_TITLE_BAR_BUTTONS_WINDOW_FLAGS = Qt::WindowFlags::fromInt(0x02001003);

KestoProgressBaseDlg::KestoProgressBaseDlg(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

KestoProgressBaseDlg::~KestoProgressBaseDlg() = default;

void KestoProgressBaseDlg::setCanceled(bool canceled) {
  fCanceled = canceled;
  if (canceled) emit progressCanceled();
}

bool KestoProgressBaseDlg::canceled() const { return fCanceled; }
